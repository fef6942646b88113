// TIniFile: the settings file in the plain ini layout ("[Section]", "Key=Value", booleans 1/0).
//
// Nothing is cached across reads: every read looks at the file as it is now, and every write goes
// to the file at once, so two processes (the station and kro-cli) see each other's changes and a
// crash never loses a setting. A missing file reads as empty: every key gives its default, and
// the first write creates the file.
#pragma once

#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string aFileName);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& aSection, const std::string& aKey,
                           const std::string& aDefault) const;
    // Integers accept decimal and "$"/"0x" hexadecimal; anything else gives the default.
    int ReadInteger(const std::string& aSection, const std::string& aKey, int aDefault) const;
    // "1"/"0" as written by WriteBool; also "true"/"false" (any case); anything else the default.
    bool ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault) const;
    double ReadFloat(const std::string& aSection, const std::string& aKey, double aDefault) const;

    void WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue);
    void WriteInteger(const std::string& aSection, const std::string& aKey, int aValue);
    void WriteBool(const std::string& aSection, const std::string& aKey, bool aValue);
    void WriteFloat(const std::string& aSection, const std::string& aKey, double aValue);

    bool SectionExists(const std::string& aSection) const;
    bool ValueExists(const std::string& aSection, const std::string& aKey) const;
    std::vector<std::string> ReadSection(const std::string& aSection) const; // the keys, in file order
    std::vector<std::string> ReadSections() const;
    void EraseSection(const std::string& aSection);
    void DeleteKey(const std::string& aSection, const std::string& aKey);

private:
    std::string FFileName;
};
