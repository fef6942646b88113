/*
 * Converts numbers and colours to and from attribute text with std::to_chars and std::from_chars,
 * which ignore the locale, and escapes stray ampersands in the tree file's text. Each reader trims
 * blanks and refuses text it cannot parse to its end, leaving its output untouched. The colour
 * reader reuses the integer reader, so a colour accepts every integer form.
 */
#include "DevTreeText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string_view Trim(std::string_view aText) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!aText.empty() && isBlank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && isBlank(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.';
}

// The length of the reference that begins at aText[0] == '&', or 0 when it begins none.
size_t ReferenceLength(std::string_view aText) {
    // Scans from just after the '&'. A numeric reference needs at least one digit, and only a
    // lower-case 'x' marks hexadecimal. A named reference must begin like a name. Both must end in
    // ';', which is counted in the length: "&#x41;" gives 6, "&amp" gives 0.
    size_t i = 1;
    if (i < aText.size() && aText[i] == '#') {
        ++i;
        bool hex = i < aText.size() && aText[i] == 'x';
        if (hex)
            ++i;
        const size_t first = i;
        while (i < aText.size() && (hex ? IsHexDigit(aText[i]) : IsDigit(aText[i])))
            ++i;
        if (i == first)
            return 0;
    } else {
        if (i >= aText.size() || !IsNameStart(aText[i]))
            return 0;
        while (i < aText.size() && IsNameChar(aText[i]))
            ++i;
    }
    return i < aText.size() && aText[i] == ';' ? i + 1 : 0;
}

} // namespace

std::string FloatToAttr(double aValue) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, aValue);
    return std::string(buf, res.ptr);
}

bool TryAttrToFloat(std::string_view aText, double& aValue) {
    aText = Trim(aText);
    if (!aText.empty() && aText.front() == '+')
        aText.remove_prefix(1);
    if (aText.empty() || aText.size() > 60)
        return false;
    std::string text(aText);
    // Only the first comma becomes the point: "1,5" reads as 1.5, while "1,2,3" turns into
    // "1.2,3", which the character check below refuses.
    if (const auto comma = text.find(','); comma != std::string::npos) {
        if (text.find('.') != std::string::npos)
            return false; // "1.000,5": a grouped number is not a value this file holds
        text[comma] = '.';
    }
    // from_chars would also take "inf" and "nan"; a period is a plain decimal number.
    for (char c : text)
        if (!IsDigit(c) && c != '.' && c != '-' && c != 'e' && c != 'E' && c != '+')
            return false;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // A parse error, leftover characters or a non-finite value refuses the text and leaves aValue
    // as it was.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    aValue = value;
    return true;
}

bool TryAttrToInt(std::string_view aText, int& aValue) {
    aText = Trim(aText);
    bool negative = false;
    // The sign comes before any base prefix, so "-$10" reads as -16.
    if (!aText.empty() && (aText.front() == '-' || aText.front() == '+')) {
        negative = aText.front() == '-';
        aText.remove_prefix(1);
    }
    int base = 10;
    if (!aText.empty() && aText.front() == '$') {
        base = 16;
        aText.remove_prefix(1);
    } else if (aText.size() > 1 && aText[0] == '0' && (aText[1] == 'x' || aText[1] == 'X')) {
        base = 16;
        aText.remove_prefix(2);
    }
    if (aText.empty() || (base == 16 && aText.size() > 8))
        return false;
    uint64_t magnitude = 0;
    const auto res = std::from_chars(aText.data(), aText.data() + aText.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != aText.data() + aText.size())
        return false;
    int64_t value;
    if (base == 16) {
        // The hexadecimal digits are a 32-bit pattern, sign-extended before the sign applies:
        // "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    } else {
        // Decimal magnitudes up to 2147483648 pass here so that "-2147483648" reads; "2147483648"
        // without a minus is refused by the range check below.
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
        value = static_cast<int64_t>(magnitude);
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    aValue = static_cast<int>(value);
    return true;
}

std::string ColorToAttr(uint32_t aColor) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "$00000000";
    // Writes one hexadecimal digit per step, from the last character back to the one after the
    // '$': 0xC0C0C0 becomes "$00C0C0C0".
    for (int i = 8; i >= 1; --i, aColor >>= 4)
        text[i] = digits[aColor & 0xF];
    return text;
}

bool TryAttrToColor(std::string_view aText, uint32_t& aColor) {
    int value = 0;
    if (!TryAttrToInt(aText, value))
        return false;
    // A negative integer keeps its bit pattern: "-1" gives 0xFFFFFFFF.
    aColor = static_cast<uint32_t>(value);
    return true;
}

std::string EscapeBareAmpersands(std::string_view aXml) {
    std::string out;
    out.reserve(aXml.size() + 16);
    for (size_t i = 0; i < aXml.size(); ++i) {
        // Each character is copied, and a '&' that begins no complete reference gets "amp;" after
        // it: "a & b" becomes "a &amp; b", while "&#10;" stays as it is.
        out += aXml[i];
        if (aXml[i] == '&' && ReferenceLength(aXml.substr(i)) == 0)
            out += "amp;";
    }
    return out;
}
