/*
 * Reads and writes ini files made of sections and Key=Value lines, matching names without regard
 * to ASCII case. Every read loads the whole file anew, so it sees what other processes wrote; a
 * detached object reads as empty and writes nothing. A change that goes ahead takes the
 * process-wide write mutex, loads the lines again, edits the vector and replaces the file through
 * SaveLines. A name that appears in several sections or lines is read from its first occurrence in
 * file order.
 */
#include "uIniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Writes of this process are read-modify-write of the whole file: one at a time, or two threads
// writing different keys would lose one of them.
std::mutex GWriteMutex;

std::string Trim(const std::string& aText) {
    // Blank means spaces, tabs and CR; a line of only these trims to empty.
    const auto first = aText.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = aText.find_last_not_of(" \t\r");
    return aText.substr(first, last - first + 1);
}

// Section and key names compare without regard to ASCII case, as in the ini files of Windows.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The file as lines; a missing or unreadable file is empty.
std::vector<std::string> LoadLines(const std::string& aFileName) {
    std::vector<std::string> lines;
    // Binary mode keeps a CR, which is stripped below so that CR LF files read like LF ones; a
    // missing file gives no lines.
    std::ifstream in(aFileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // A UTF-8 byte-order mark would otherwise become part of the first section or key name.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF"))
        lines.front().erase(0, 3);
    return lines;
}

bool IsSectionLine(const std::string& aLine, std::string* aName = nullptr) {
    const std::string t = Trim(aLine);
    // "[]" is a section line with an empty name, and "[ Main ]" yields "Main".
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    if (aName)
        *aName = Trim(t.substr(1, t.size() - 2));
    return true;
}

// Splits "Key=Value"; false for comments, blank lines and lines without '='.
bool SplitKeyLine(const std::string& aLine, std::string& aKey, std::string& aValue) {
    const std::string t = Trim(aLine);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    // The first '=' splits the line: "a=b=c" has key "a" and value "b=c", while "=x" has an empty
    // key and is no key line.
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    aKey = Trim(t.substr(0, eq));
    aValue = Trim(t.substr(eq + 1));
    return !aKey.empty();
}

// The lines [aBegin, aEnd) of each occurrence of a section's body.
struct TSpan {
    // Header is the section line, Begin the line after it, and End the next section line or the
    // line count.
    size_t Header, Begin, End;
};

std::vector<TSpan> FindSection(const std::vector<std::string>& aLines, const std::string& aSection) {
    std::vector<TSpan> spans;
    for (size_t i = 0; i < aLines.size(); ++i) {
        std::string name;
        if (!IsSectionLine(aLines[i], &name) || !SameName(name, aSection))
            continue;
        size_t end = i + 1;
        // Blank and comment lines belong to the body, up to the next section line.
        while (end < aLines.size() && !IsSectionLine(aLines[end]))
            ++end;
        spans.push_back({i, i + 1, end});
    }
    return spans;
}

bool FindValue(const std::vector<std::string>& aLines, const std::string& aSection, const std::string& aKey,
               std::string* aValue, size_t* aLine = nullptr) {
    // Spans are searched in file order and the first matching key wins, across repeated sections
    // too.
    for (const TSpan& span : FindSection(aLines, aSection))
        for (size_t i = span.Begin; i < span.End; ++i) {
            std::string key, value;
            if (SplitKeyLine(aLines[i], key, value) && SameName(key, aKey)) {
                if (aValue)
                    *aValue = value;
                if (aLine)
                    *aLine = i;
                return true;
            }
        }
    return false;
}

// Replaces the file as a whole: the new text goes to a temporary file beside it, reaches the disk,
// and is renamed over the old one, so a crash leaves either the old or the new file, never half.
void SaveLines(const std::string& aFileName, const std::vector<std::string>& aLines) {
    std::string text;
    // Every line ends in LF, so a CR LF file is rewritten with LF and the byte-order mark that
    // LoadLines removed is gone.
    for (const std::string& line : aLines)
        text += line + "\n";
    // The process id in the name keeps two processes from writing the same temporary file; within
    // a process, GWriteMutex serialises the callers.
    const std::string temp = aFileName + ".~" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Write of " + aFileName);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::system_error(error, std::generic_category(), "Write of " + aFileName);
        }
        done += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close, which could change it, so a failed fsync reports its own error.
    const int error = errno;
    ::close(fd);
    if (!synced || ::rename(temp.c_str(), aFileName.c_str()) != 0) {
        // rename replaces the old file in one step; on failure the temporary file is removed and
        // the old file stays as it was.
        const int cause = synced ? errno : error;
        ::unlink(temp.c_str());
        throw std::system_error(cause, std::generic_category(), "Write of " + aFileName);
    }
}

} // namespace

TIniFile::TIniFile(std::string aFileName) : FFileName(std::move(aFileName)) {}

bool TIniFile::Readable(std::string* aReason) const {
    const auto fail = [aReason](int aError) {
        if (aReason)
            *aReason = std::generic_category().message(aError);
        return false;
    };
    struct stat st {};
    if (::stat(FFileName.c_str(), &st) != 0) {
        const int error = errno;
        // Missing reads as empty; a link to nothing is a file the user made and cannot be read.
        struct stat link {};
        // stat fails both for a missing file and for a link whose target is missing, and lstat
        // tells them apart: nothing at all reads as empty, while a dangling link fails with stat's
        // error.
        return ::lstat(FFileName.c_str(), &link) != 0 || fail(error);
    }
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) // a device or a pipe: reading it could block or never end
        return fail(EINVAL);
    const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    char buffer[4096];
    ssize_t n;
    // Reads to the end so that an error partway through the file is reported, not only one at
    // open; interrupted reads are repeated.
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
    }
    ::close(fd);
    return true;
}

bool TIniFile::ReadOnly() const {
    struct stat st {};
    if (::stat(FFileName.c_str(), &st) != 0)
        return false; // a missing file is made by the first write
    // The mode bits are checked as well as access(), so a file without write bits counts as
    // read-only even for a process that access() lets write, such as one run by root.
    return ::access(FFileName.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool TIniFile::MayWrite(const std::string& aSection, const std::string& aKey) const {
    if (FDetached)
        return false;
    if (!ReadOnly())
        return true;
    // The handler learns which section and key were refused; EraseSection passes an empty key.
    if (FRefused)
        FRefused(*this, aSection, aKey);
    return false;
}

std::vector<std::string> TIniFile::Lines() const {
    return FDetached ? std::vector<std::string>() : LoadLines(FFileName);
}

std::string TIniFile::ReadString(const std::string& aSection, const std::string& aKey,
                                 const std::string& aDefault) const {
    std::string value;
    return FindValue(Lines(), aSection, aKey, &value) ? value : aDefault;
}

int TIniFile::ReadInteger(const std::string& aSection, const std::string& aKey, int aDefault) const {
    std::string text = ReadString(aSection, aKey, "");
    bool negative = false;
    // The sign is taken off first so that a hex prefix after it is recognised: "-0x10" gives -16.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    int base = 10;
    if (text.starts_with("$")) {
        base = 16;
        text.erase(0, 1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.erase(0, 2);
    }
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // Empty text, no digits, or trailing characters such as "12kg" give aDefault.
    if (text.empty() || ec != std::errc() || ptr != end)
        return aDefault;
    if (negative)
        value = -value;
    // Hex values from INT_MAX+1 to UINT_MAX become the negative int with the same bits, so
    // "$80000000" gives INT_MIN; decimal 4294967295 stays out of range and returns aDefault.
    if (base == 16 && !negative && value > INT_MAX && value <= UINT_MAX) // "$FFFFFFFF" is -1
        value = static_cast<int>(static_cast<unsigned>(value));
    if (value < INT_MIN || value > INT_MAX)
        return aDefault;
    return static_cast<int>(value);
}

bool TIniFile::ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault) const {
    const std::string text = ReadString(aSection, aKey, "");
    // Only 1, 0, true and false in any case are recognised; "yes" or an absent key gives aDefault.
    if (text == "1" || SameName(text, "true"))
        return true;
    if (text == "0" || SameName(text, "false"))
        return false;
    return aDefault;
}

double TIniFile::ReadFloat(const std::string& aSection, const std::string& aKey, double aDefault) const {
    // from_chars reads the point as the decimal separator whatever the process locale says.
    const std::string text = ReadString(aSection, aKey, "");
    double value = 0;
    // A leading '+' is skipped because from_chars does not accept it; "1,5" stops at the comma and
    // gives aDefault.
    const char* begin = text.data() + (text.starts_with("+") ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return (begin == end || ec != std::errc() || ptr != end) ? aDefault : value;
}

void TIniFile::WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) {
    // A value that is there already is no change: the file is left as it is (settings saved
    // whole at exit touch neither a read-only file nor the user).
    if (std::string old; FindValue(Lines(), aSection, aKey, &old) && old == aValue)
        return;
    if (!MayWrite(aSection, aKey))
        return;
    // The file is loaded again under the mutex, since the earlier look happened without it and
    // another thread may have written since.
    std::lock_guard guard(GWriteMutex);
    std::vector<std::string> lines = LoadLines(FFileName);
    size_t at = 0;
    if (FindValue(lines, aSection, aKey, nullptr, &at)) {
        std::string key, old;
        SplitKeyLine(lines[at], key, old);
        // The key keeps the spelling it has in the file, but its indentation and the spaces around
        // '=' are not kept.
        lines[at] = key + "=" + aValue;
    } else {
        const auto spans = FindSection(lines, aSection);
        if (spans.empty()) {
            // A blank line separates the new section from the last line, unless the file is empty
            // or already ends with a blank line.
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.emplace_back();
            lines.push_back("[" + aSection + "]");
            lines.push_back(aKey + "=" + aValue);
        } else {
            // After the section's last key, before the blank lines that separate it from the next.
            size_t pos = spans.front().End;
            while (pos > spans.front().Begin && Trim(lines[pos - 1]).empty())
                --pos;
            // The key goes into the first occurrence of the section: with a body of "a=1" and a
            // blank line before the next header, it lands after "a=1".
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), aKey + "=" + aValue);
        }
    }
    SaveLines(FFileName, lines);
}

void TIniFile::WriteInteger(const std::string& aSection, const std::string& aKey, int aValue) {
    WriteString(aSection, aKey, std::to_string(aValue));
}

void TIniFile::WriteBool(const std::string& aSection, const std::string& aKey, bool aValue) {
    WriteString(aSection, aKey, aValue ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& aSection, const std::string& aKey, double aValue) {
    char text[64];
    // to_chars writes the shortest text that reads back as the same double, with '.' whatever the
    // locale, so 0.1 becomes "0.1".
    const auto [ptr, ec] = std::to_chars(text, text + sizeof text, aValue);
    WriteString(aSection, aKey, std::string(text, ec == std::errc() ? ptr : text));
}

bool TIniFile::SectionExists(const std::string& aSection) const {
    return !FindSection(Lines(), aSection).empty();
}

bool TIniFile::ValueExists(const std::string& aSection, const std::string& aKey) const {
    return FindValue(Lines(), aSection, aKey, nullptr);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& aSection) const {
    const std::vector<std::string> lines = Lines();
    std::vector<std::string> keys;
    for (const TSpan& span : FindSection(lines, aSection))
        for (size_t i = span.Begin; i < span.End; ++i) {
            std::string key, value;
            // Collects the keys of every occurrence of the section, each listed once under its
            // first spelling, in file order.
            if (SplitKeyLine(lines[i], key, value) &&
                std::none_of(keys.begin(), keys.end(),
                             [&](const std::string& k) { return SameName(k, key); }))
                keys.push_back(key);
        }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> sections;
    for (const std::string& line : Lines()) {
        std::string name;
        // Repeated sections are listed once, under the spelling of their first header.
        if (IsSectionLine(line, &name) &&
            std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& s) { return SameName(s, name); }))
            sections.push_back(name);
    }
    return sections;
}

void TIniFile::EraseSection(const std::string& aSection) {
    // Checked before the lookup, so on a read-only file the refusal is reported even when the
    // section is absent.
    if (!MayWrite(aSection, {}))
        return;
    std::lock_guard guard(GWriteMutex);
    std::vector<std::string> lines = LoadLines(FFileName);
    const auto spans = FindSection(lines, aSection);
    if (spans.empty())
        return;
    // Removed from the last occurrence back, so the indices of the earlier spans stay valid; each
    // removal runs from the header through the trailing blank lines.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->Header),
                    lines.begin() + static_cast<std::ptrdiff_t>(span->End));
    SaveLines(FFileName, lines);
}

void TIniFile::DeleteKey(const std::string& aSection, const std::string& aKey) {
    if (!MayWrite(aSection, aKey))
        return;
    std::lock_guard guard(GWriteMutex);
    std::vector<std::string> lines = LoadLines(FFileName);
    size_t at = 0;
    if (!FindValue(lines, aSection, aKey, nullptr, &at))
        return;
    // Only the first matching line is removed; a later line with the same key then becomes the
    // value read.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    SaveLines(FFileName, lines);
}
