// History files for the tests of the data tools (merge, statistics, export, find), written through
// the record file's own header writers with raw samples chosen per row and channel.
#pragma once

#include "TempFolder.h"
#include "uRecFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TTestFileLayout {
    int Chans = 2;
    int Interval = 10;
    uint16_t Version = 1;
    TDateTime Start = TDateTime::Encode(2021, 3, 4, 12, 0, 0);
    int Rows = 30;
    std::string UnitName = "Vantel-S10";
    // Channel c spans Low[c] … Range[c] tenths (point counts 1) and shows Point decimals.
    std::vector<int32_t> Low = {0, -500};
    std::vector<int32_t> Range = {1000, 500};
    uint16_t Point = 1;
};

// The raw code of a row and channel.
using TRawCodes = std::function<uint16_t(int aRow, int aChan)>;

inline TChanInfo TestChanInfo(const TTestFileLayout& aLayout, int aChan) {
    TChanInfo c{};
    StrToFixed("CH" + std::to_string(aChan + 1), c.ChanName);
    StrToFixed("mV", c.UnitName);
    const size_t i = static_cast<size_t>(aChan) % aLayout.Low.size();
    c.Low = aLayout.Low[i];
    c.Range = aLayout.Range[i];
    c.Low_point = c.Range_point = 1;
    c.Point = aLayout.Point;
    c.LineX = 2;
    c.Display = 1;
    return c;
}

// Writes the file: unit and record header (end time = time of the last row), channels, an
// accumulation record with one entry, and the rows. An existing file is replaced.
inline void WriteTestFile(const std::string& aFileName, const TTestFileLayout& aLayout,
                          const TRawCodes& aCodes) {
    std::filesystem::remove(aFileName);
    TRecFile f(aFileName);
    TUnitInfo ui{};
    StrToFixed("KRO", ui.ProductName);
    StrToFixed(aLayout.UnitName, ui.UnitName);
    ui.ChanNum = static_cast<uint16_t>(aLayout.Chans);
    ui.RecInterval = static_cast<uint16_t>(aLayout.Interval);
    ui.Version = aLayout.Version;
    f.SetUnitInfo(ui);
    TRecInfo ri{};
    ri.StartTime = DateTimeToMark(aLayout.Start);
    ri.EndTime =
        DateTimeToMark(aLayout.Start.AddSeconds(int64_t(aLayout.Interval) * std::max(aLayout.Rows - 1, 0)));
    ri.RecCount = static_cast<uint32_t>(aLayout.Rows);
    f.SetRecInfo(ri);
    for (int c = 0; c < aLayout.Chans; ++c)
        f.SetChanInfo(c, TestChanInfo(aLayout, c));
    TSumData sum{};
    sum.SumNum = 1;
    sum.Accums[0] = {float(aLayout.Rows), 1.5f};
    f.SetSumData(sum);
    std::vector<uint16_t> codes(static_cast<size_t>(aLayout.Chans) * static_cast<size_t>(aLayout.Rows));
    for (int r = 0; r < aLayout.Rows; ++r)
        for (int c = 0; c < aLayout.Chans; ++c)
            codes[static_cast<size_t>(r * aLayout.Chans + c)] = aCodes(r, c);
    f.WriteX(codes.data(), int64_t(codes.size()) * 2, DataOffset(aLayout.Chans));
}

// Opens a history file with its headers, and its rows when aLoadData.
inline std::unique_ptr<TRecFile> LoadTestFile(const std::string& aFileName, bool aLoadData = true) {
    auto f = std::make_unique<TRecFile>(aFileName);
    f->LoadFileInfo(aLoadData);
    return f;
}

// The raw samples of rows aFirst … aFirst + aCount - 1 of a history file of aChans channels.
inline std::string RawRows(const std::string& aFileName, int aChans, int aFirst, int aCount) {
    const std::string bytes = TTempFolder::ReadAll(aFileName);
    const size_t off = static_cast<size_t>(RowOffset(aChans, aFirst));
    return bytes.substr(off, 2 * size_t(aChans) * size_t(aCount));
}
