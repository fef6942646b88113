/*
 * Converts between UTF-8 and UTF-16 by way of code points. DecodeUtf8 reads one code point at a
 * time for Utf8ToUtf16, which splits code points above U+FFFF into surrogate pairs. Utf16ToUtf8
 * joins valid pairs back and encodes each code point in one to four bytes, and Utf16ToLeBytes lays
 * the units out low byte first.
 */
#include "uUtf.h"

#include <cstdint>

namespace {

constexpr char32_t cReplacement = 0xFFFD;

// Decodes one code point at aPos and advances it; overlong forms, surrogates and values past
// U+10FFFF are malformed.
char32_t DecodeUtf8(const std::string& aText, size_t& aPos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(aText[i]); };
    const uint8_t lead = byte(aPos);
    if (lead < 0x80) {
        ++aPos;
        return lead;
    }
    // extra is the count of continuation bytes and min the smallest code point that length may
    // carry, so C1 81 (decoding to 0x41, below 0x80) is overlong and becomes U+FFFD.
    int extra;
    char32_t cp;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        // A stray continuation byte or a lead byte F8 to FF consumes just one byte, so the
        // caller's loop always moves forward.
        ++aPos;
        return cReplacement;
    }
    size_t i = aPos + 1;
    for (int k = 0; k < extra; ++k, ++i) {
        // A short or broken sequence stops at the offending byte without consuming it: for E2 41
        // the result is U+FFFD with aPos on 41, which is then decoded as 'A'.
        if (i >= aText.size() || (byte(i) & 0xC0) != 0x80) {
            aPos = i;
            return cReplacement;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    aPos = i;
    // Checked only after the whole sequence is consumed, so a malformed value still skips all of
    // its bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return cReplacement;
    return cp;
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& aText) {
    std::u16string result;
    // Each byte yields at most one unit, so the input size is an upper bound.
    result.reserve(aText.size());
    size_t pos = 0;
    while (pos < aText.size()) {
        const char32_t cp = DecodeUtf8(aText, pos);
        // For U+1F600: cp - 0x10000 = 0xF600, the top ten bits 0x3D give D83D and the low ten
        // 0x200 give DE00.
        if (cp >= 0x10000) {
            result += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            result += static_cast<char16_t>(cp);
        }
    }
    return result;
}

std::string Utf16ToUtf8(const std::u16string& aText) {
    std::string result;
    result.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        char32_t cp = aText[i];
        // Only a high surrogate directly followed by a low one is merged; any other surrogate unit
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
            aText[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (aText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = cReplacement;
        }
        if (cp < 0x80) {
            result += static_cast<char>(cp);
        } else if (cp < 0x800) {
            result += static_cast<char>(0xC0 | (cp >> 6));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            result += static_cast<char>(0xE0 | (cp >> 12));
            result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (cp >> 18));
            result += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return result;
}

std::string Utf16ToLeBytes(const std::u16string& aText) {
    std::string bytes;
    bytes.reserve(aText.size() * 2);
    for (const char16_t unit : aText) {
        // Low byte first by arithmetic, not by copying memory, so the host's byte order never
        // shows.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}
