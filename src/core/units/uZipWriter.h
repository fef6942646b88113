// A zip archive written as a stream into a regular file: one entry after the other, stored or
// deflated (zlib), its data never held whole in memory. Each local header is written with room
// for the sizes and patched by seeking back when its entry ends; the central directory follows
// the last entry. ZIP64 records are written only where a size, an offset or the number of
// entries does not fit the classic fields, so small archives stay readable by every tool.
//
// A failed write is kept, not raised (callers write from row visitors that would swallow an
// exception): every later call does nothing, and Close answers false with the system's message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Deflate level of every deflated entry: the fastest, since what is zipped here is repetitive
// text that level 1 already shrinks to a fraction, and the time to write a workbook counts more
// than the last percent of its size.
inline constexpr int cZipDeflateLevel = 1;

// From which value on a size or offset, and from which number on the entries, need ZIP64 records.
// The format's own limits unless a test wants to see ZIP64 archives without writing gigabytes.
struct TZipLimits {
    uint64_t Size = 0xFFFFFFFFu;
    uint64_t Entries = 0xFFFFu;
};

class TZipWriter {
public:
    explicit TZipWriter(TZipLimits aLimits = {});
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Creates (or truncates) aFileName. False when it cannot be made (Reason tells why).
    bool Create(const std::string& aFileName);
    // Starts the entry aName (a path with '/' separators, UTF-8), deflated or stored; an entry
    // still open is ended first.
    void BeginEntry(const std::string& aName, bool aDeflate = true);
    // Appends to the open entry.
    void Write(std::string_view aData);
    void EndEntry();
    // A whole entry at once.
    void AddEntry(const std::string& aName, std::string_view aData, bool aDeflate = true);
    // Ends the open entry, writes the central directory and closes the file. False when anything
    // written since Create failed.
    bool Close();

    bool Failed() const { return FError != 0; }
    // The system's message for the first failure; empty without one.
    std::string Reason() const;

private:
    struct TEntry {
        std::string Name;
        bool Deflate = true;
        uint32_t Crc = 0;
        uint64_t Packed = 0;
        uint64_t Size = 0;
        uint64_t Offset = 0;
    };

    bool Big(uint64_t aValue) const { return aValue >= FLimits.Size; }
    void Fail(int aError);
    void Put(std::string_view aBytes);
    void Flush();
    void Deflate(int aFlush);
    void PatchLocalHeader(const TEntry& aEntry);
    void WriteCentralDirectory();
    void CloseFile();

    TZipLimits FLimits;
    int FFile = -1;
    int FError = 0;
    uint64_t FPos = 0; // bytes written to the file plus those in FOut
    std::vector<char> FOut;
    size_t FOutUsed = 0;
    std::vector<TEntry> FEntries;
    bool FOpen = false; // an entry is open: the last of FEntries
    struct TDeflater;
    std::unique_ptr<TDeflater> FZ; // made at the first deflated entry
    uint16_t FDosTime = 0;
    uint16_t FDosDate = 0;
};
