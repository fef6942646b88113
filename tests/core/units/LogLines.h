// Reads a log of the run back: checks the byte-order mark and the line ends, and gives the lines
// as UTF-8 without their CR LF.
#pragma once

#include "TempFolder.h"
#include "uUtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string> ReadLogLines(const std::string& aFileName) {
    const std::string bytes = TTempFolder::ReadAll(aFileName);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(Utf16ToUtf8(text.substr(start, end - start)));
    EXPECT_EQ(start, text.size()) << "the log ends inside a line";
    return lines;
}
