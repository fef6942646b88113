// The document of a test: a new sample recording opened as a document, for the core's document
// tests and the view tests alike.
#pragma once

#include "uRecFile.h"
#include "uRecView.h"

#include <string>

// A document on a new sample recording aFileName of aRows rows (channel j holds values
// 100 j + 5 … 100 j + 75), one row each aInterval seconds. The caller frees it (or its last view).
inline TRecDocMgr* NewDoc(const std::string& aFileName, int aRows, int aChannels = 4, int aInterval = 1) {
    auto* doc = new TRecDocMgr(aFileName);
    TTestDataOptions options;
    options.Rows = aRows;
    options.Channels = aChannels;
    options.Interval = aInterval;
    doc->Data().NewTestData(options);
    return doc;
}
