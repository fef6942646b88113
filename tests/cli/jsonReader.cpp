/*
 * A strict JSON reader for checking kro-cli's output. TJsonParser walks one string_view with a
 * single advancing position, descending recursively from ParseValue, and throws std::runtime_error
 * naming the offset at the first error. Numbers are kept as their source text, so tests can
 * compare exact formatting such as "0.000". Object members are kept in document order as key–value
 * pairs, so Keys reports that order and duplicates survive. Lookups return the first match and
 * throw when the kind, key or index does not fit.
 */
#include "jsonReader.h"

#include "uUtf.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Holds a view, not a copy, so the text must live until parsing ends. ParseJson parses at once,
// which meets this.
class TJsonParser {
public:
    explicit TJsonParser(std::string_view aText) : FText(aText) {}

    // Blanks after the value are allowed; anything else fails. For example, "1 2" fails with "text
    // after the value".
    TJsonValue ParseDocument() {
        TJsonValue v = ParseValue();
        SkipBlanks();
        if (FPos != FText.size())
            Fail("text after the value");
        return v;
    }

private:
    // The offset is FPos at the moment of failure, which can already be past the offending
    // character.
    [[noreturn]] void Fail(const std::string& aWhat) const {
        throw std::runtime_error("JSON: " + aWhat + " at offset " + std::to_string(FPos));
    }
    void SkipBlanks() {
        while (FPos < FText.size() &&
               (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t'))
            ++FPos;
    }
    // Skips blanks first, and fails at end of text, so callers may index FText[FPos] right after
    // it.
    char Peek() {
        SkipBlanks();
        if (FPos >= FText.size())
            Fail("unexpected end");
        return FText[FPos];
    }
    void Expect(std::string_view aWord) {
        if (FText.substr(FPos, aWord.size()) != aWord)
            Fail("expected " + std::string(aWord));
        FPos += aWord.size();
    }

    // Chooses the kind from the first non-blank character. A "null" literal leaves the
    // default-constructed value as it is.
    TJsonValue ParseValue() {
        TJsonValue v;
        const char c = Peek();
        if (c == '{') {
            v.Kind = TJsonValue::jkObject;
            ++FPos;
            if (Peek() == '}') {
                ++FPos;
                return v;
            }
            for (;;) {
                if (Peek() != '"')
                    Fail("expected a key");
                std::string key = ParseString();
                if (Peek() != ':')
                    Fail("expected ':'");
                ++FPos;
                v.Members.push_back({std::move(key), ParseValue()});
                // The separator is consumed before it is checked. A trailing comma as in {"a":1,}
                // then fails with "expected a key".
                const char sep = Peek();
                ++FPos;
                if (sep == '}')
                    return v;
                if (sep != ',')
                    Fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.Kind = TJsonValue::jkArray;
            ++FPos;
            if (Peek() == ']') {
                ++FPos;
                return v;
            }
            for (;;) {
                v.Items.push_back(ParseValue());
                // "[1,]" fails because ParseValue meets ']' and ParseNumber reports "expected a
                // digit".
                const char sep = Peek();
                ++FPos;
                if (sep == ']')
                    return v;
                if (sep != ',')
                    Fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.Kind = TJsonValue::jkString;
            v.Text = ParseString();
        } else if (c == 't' || c == 'f') {
            v.Kind = TJsonValue::jkBool;
            v.BoolValue = c == 't';
            // The whole word is matched, so "tru" fails.
            Expect(v.BoolValue ? "true" : "false");
        } else if (c == 'n') {
            Expect("null");
        } else {
            // Any other character ends up here and fails as "expected a digit".
            v.Kind = TJsonValue::jkNumber;
            v.Text = ParseNumber();
        }
        return v;
    }

    // Accepts an optional '-', an integer part, an optional fraction with at least one digit and
    // an optional signed exponent. "-0.5e+3" passes, while "01", "1." and "+1" fail. The text is
    // returned unchanged.
    std::string ParseNumber() {
        const size_t start = FPos;
        const auto digits = [&] {
            const size_t from = FPos;
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
                ++FPos;
            if (FPos == from)
                Fail("expected a digit");
            return FPos - from;
        };
        if (FText[FPos] == '-')
            ++FPos;
        const bool leadingZero = FPos < FText.size() && FText[FPos] == '0';
        // A leading '0' followed by more digits, as in "05", is rejected; a lone "0" is allowed.
        if (digits() > 1 && leadingZero)
            Fail("leading zero");
        if (FPos < FText.size() && FText[FPos] == '.') {
            ++FPos;
            digits();
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
                ++FPos;
            digits();
        }
        return std::string(FText.substr(start, FPos - start));
    }

    // Reads exactly four hex digits of either case; for example, "00e9" gives 0xE9.
    unsigned Hex4() {
        if (FPos + 4 > FText.size())
            Fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = FText[FPos++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= h - '0';
            else if (h >= 'a' && h <= 'f')
                v |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                v |= h - 'A' + 10;
            else
                Fail("bad \\u escape");
        }
        return v;
    }

    // Called with FPos on the opening quote. Bytes from 0x20 up, other than the quote and
    // backslash, are copied unchanged, so UTF-8 text passes straight through.
    std::string ParseString() {
        ++FPos; // the opening quote
        std::string out;
        for (;;) {
            if (FPos >= FText.size())
                Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(FText[FPos++]);
            if (c == '"')
                return out;
            if (c < 0x20)
                Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (FPos >= FText.size())
                Fail("unterminated escape");
            const char e = FText[FPos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::u16string units(1, static_cast<char16_t>(Hex4()));
                if (units[0] >= 0xD800 && units[0] <= 0xDBFF) {
                    Expect("\\u");
                    units += static_cast<char16_t>(Hex4());
                    if (units[1] < 0xDC00 || units[1] > 0xDFFF)
                        Fail("lone surrogate");
                } else if (units[0] >= 0xDC00 && units[0] <= 0xDFFF) {
                    Fail("lone surrogate");
                }
                out += Utf16ToUtf8(units);
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    std::string_view FText;
    size_t FPos = 0;
};

} // namespace

// Only objects get Members from the parser, so this is false for every other kind.
bool TJsonValue::Has(const std::string& aKey) const {
    for (const auto& m : Members)
        if (m.first == aKey)
            return true;
    return false;
}

// Returns the first member with the key. It throws for a non-object or a missing key rather than
// returning a null value.
const TJsonValue& TJsonValue::operator[](const std::string& aKey) const {
    if (Kind != jkObject)
        throw std::runtime_error("JSON: not an object when looking up \"" + aKey + "\"");
    for (const auto& m : Members)
        if (m.first == aKey)
            return m.second;
    throw std::runtime_error("JSON: no member \"" + aKey + "\"");
}

const TJsonValue& TJsonValue::operator[](size_t aIndex) const {
    if (Kind != jkArray || aIndex >= Items.size())
        throw std::runtime_error("JSON: no item " + std::to_string(aIndex));
    return Items[aIndex];
}

// The text was checked by ParseNumber, so strtod reads the whole of it.
double TJsonValue::Number() const {
    if (Kind != jkNumber)
        throw std::runtime_error("JSON: not a number");
    return std::strtod(Text.c_str(), nullptr);
}

// Keys come in document order, with duplicates included, which lets CliTest compare the exact key
// order.
std::vector<std::string> TJsonValue::Keys() const {
    std::vector<std::string> keys;
    for (const auto& m : Members)
        keys.push_back(m.first);
    return keys;
}

TJsonValue ParseJson(std::string_view aText) {
    return TJsonParser(aText).ParseDocument();
}
