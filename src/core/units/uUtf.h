// Conversions between the core's UTF-8 strings and UTF-16 (the log file's encoding).
// Malformed input never throws: each bad sequence becomes U+FFFD.
#pragma once

#include <string>

std::u16string Utf8ToUtf16(const std::string& aText);
std::string Utf16ToUtf8(const std::u16string& aText);
// The UTF-16 code units as little-endian bytes, whatever the byte order of the machine.
std::string Utf16ToLeBytes(const std::u16string& aText);
