// Conversion between the UTF-8 text of the station and the GBK (code page 936) bytes of the text
// fields that recorders write into history files and send over the wire.
//
// Recorders have no notion of Unicode: their names are 8-bit text in the Chinese ANSI code page.
// Everything in memory is UTF-8; only the fixed-length fields of the file layout carry GBK.
#pragma once

#include <cstddef>
#include <string>

// GBK bytes to UTF-8. A byte sequence that is not GBK becomes "?" for each byte that cannot be read,
// so a damaged name still shows what can be read of it.
std::string GbkToUtf8(const char* aBytes, size_t aCount);
inline std::string GbkToUtf8(const std::string& aGbk) {
    return GbkToUtf8(aGbk.data(), aGbk.size());
}

// UTF-8 to GBK bytes. A character that GBK cannot represent (or an invalid UTF-8 byte) becomes "?".
std::string Utf8ToGbk(const std::string& aText);

// The longest prefix of the GBK bytes aGbk that is at most aMax bytes long and does not end in the
// middle of a double-byte character: a field is cut before a character that does not fit whole.
size_t GbkFitLength(const std::string& aGbk, size_t aMax);
