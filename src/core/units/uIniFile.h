// TIniFile: the settings file in the plain ini layout ("[Section]", "Key=Value", booleans 1/0).
//
// Nothing is cached across reads: every read looks at the file as it is now, and every write goes
// to the file at once, so two processes (the station and kro-cli) see each other's changes and a
// crash never loses a setting. A missing file reads as empty: every key gives its default, and
// the first write creates the file.
//
// A file that exists is never replaced against its user's will: a write to a read-only file is
// refused (the refusal hook says so), and a file found unreadable can be detached, after which the
// object runs on defaults and leaves the file alone.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string aFileName);

    const std::string& FileName() const { return FFileName; }

    // Whether the file can be read as it is now: true when it is missing (it reads as empty) or a
    // regular file that opens and reads; false with the system's reason in aReason otherwise (a
    // folder of that name, no permission, a read error).
    bool Readable(std::string* aReason = nullptr) const;
    // Whether the file exists and is read-only to us: not writable to this user, or, for the
    // superuser whom permissions do not stop, without any write permission bit (read-only on purpose).
    bool ReadOnly() const;
    // From here on every read gives its default and every write is dropped: the settings of a file
    // that could not be read are not known, so none of them may be written over it. False attaches
    // the file again.
    void SetDetached(bool aDetached) { FDetached = aDetached; }
    bool Detached() const { return FDetached; }
    // Called (outside any lock, in the writing thread) with the section and key of each write that
    // a read-only file refused; the value is not saved anywhere.
    using TRefusedHook =
        std::function<void(const TIniFile& aIni, const std::string& aSection, const std::string& aKey)>;
    void SetRefusedHook(TRefusedHook aHook) { FRefused = std::move(aHook); }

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
    // False (after telling the refusal hook) when the write of aKey must not touch the file.
    bool MayWrite(const std::string& aSection, const std::string& aKey) const;
    std::vector<std::string> Lines() const;

    std::string FFileName;
    std::atomic<bool> FDetached{false};
    TRefusedHook FRefused;
};
