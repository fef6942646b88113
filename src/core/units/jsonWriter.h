// TJsonWriter: a small streaming JSON writer: the machine-readable output of kro-cli and the MQTT
// payloads of recorded rows.
//
// It appends to a string and keeps track of commas and indentation itself, so commands only say
// what they write. Strings are UTF-8: valid sequences pass through unchanged, control characters
// are escaped, and bytes that are not valid UTF-8 become U+FFFD so the output always parses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJsonWriter {
public:
    // aIndent 0 writes everything on one line; otherwise each member on its own line.
    explicit TJsonWriter(std::string& aOut, int aIndent = 2);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member; only inside an object.
    void Key(std::string_view aName);

    void String(std::string_view aText);
    void Int(int64_t aValue);
    void UInt(uint64_t aValue);
    void Bool(bool aValue);
    void Null();
    // A number already in JSON form (an exact decimal, say); the caller vouches for its syntax.
    void RawNumber(std::string_view aNumber);
    // The shortest text that reads back as the same float; null for NaN and infinities,
    // which JSON cannot carry.
    void Float(float aValue);
    // The same for a double.
    void Double(double aValue);

    // Key and value in one call, for the members of an object.
    void StringMember(std::string_view aKey, std::string_view aText);
    void UIntMember(std::string_view aKey, uint64_t aValue);

    // True when every opened object and array has been closed.
    bool Complete() const { return FStack.empty() && FHasRoot; }

private:
    struct TLevel {
        bool IsObject;
        bool HasItems;
    };
    void BeforeValue();
    void NewLine();
    void Close(bool aObject);

    std::string& FOut;
    int FIndent;
    std::vector<TLevel> FStack;
    bool FAfterKey = false;
    bool FHasRoot = false;
};

// aText as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view aText);
