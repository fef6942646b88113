/*
 * Writes a zip archive in one pass over a file. Each entry gets a local header with zero CRC and
 * sizes, its data goes stored or raw-deflated through a 256 KiB buffer, and when the entry ends
 * the header is patched in place with pwrite. FPos is the archive offset of every byte handed to
 * Put or produced by deflate, including bytes still buffered, so entry offsets are known before
 * they reach the file. Close appends the central directory and the end records, switching to ZIP64
 * fields wherever Big or the entry limit says a plain field cannot hold the value. The first error
 * is kept and makes later steps do nothing; Close returns false and Reason names it.
 */
#include "uZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr uint32_t cLocalSig = 0x04034b50;
constexpr uint32_t cCentralSig = 0x02014b50;
constexpr uint32_t cEndSig = 0x06054b50;
constexpr uint32_t cEnd64Sig = 0x06064b50;
constexpr uint32_t cEnd64LocatorSig = 0x07064b50;

// The id of the extra field that holds 64-bit sizes and offsets, in the patched local header and
// in the central directory.
constexpr uint16_t cZip64ExtraId = 0x0001;
// The room kept in every local header for the ZIP64 sizes. While it is not needed it stays an
// open packaging growth hint, the padding field meant for exactly this; readers skip it.
constexpr uint16_t cGrowthHintId = 0xA220;
constexpr uint16_t cGrowthHintSig = 0xA028;
// With its 4-byte id and length the local extra field is 20 bytes either way, padding or ZIP64, so
// patching it never moves the entry's data.
constexpr uint16_t cLocalExtraData = 16; // two 64-bit sizes
// The fixed part of a local header before the name; the extra field starts this far plus the
// name's length from the entry's offset.
constexpr uint16_t cLocalHeaderSize = 30;

constexpr uint16_t cVersionPlain = 20;
constexpr uint16_t cVersionZip64 = 45;
constexpr uint16_t cMadeByUnix = 3 << 8;
constexpr uint16_t cFlagUtf8Name = 0x0800;
constexpr uint16_t cMethodStored = 0;
constexpr uint16_t cMethodDeflated = 8;
// Octal regular-file mode rw-r--r--, stored in the upper 16 bits of the external attributes.
constexpr uint32_t cRegularFileMode = 0100644;

constexpr size_t cOutSize = 256 * 1024;

// Every zip field is little-endian.
void Put16(std::string& aOut, uint16_t aValue) {
    aOut += static_cast<char>(aValue & 0xFF);
    aOut += static_cast<char>(aValue >> 8);
}

void Put32(std::string& aOut, uint32_t aValue) {
    Put16(aOut, static_cast<uint16_t>(aValue & 0xFFFF));
    Put16(aOut, static_cast<uint16_t>(aValue >> 16));
}

void Put64(std::string& aOut, uint64_t aValue) {
    Put32(aOut, static_cast<uint32_t>(aValue & 0xFFFFFFFFu));
    Put32(aOut, static_cast<uint32_t>(aValue >> 32));
}

// aValue in a 32-bit field: the value, or the mark that the ZIP64 extra field holds it.
uint32_t Field32(uint64_t aValue, bool aBig) {
    return aBig ? 0xFFFFFFFFu : static_cast<uint32_t>(aValue);
}

} // namespace

struct TZipWriter::TDeflater {
    z_stream Z{};
    bool Ready = false;
    // deflateEnd only for a stream whose init succeeded.
    ~TDeflater() {
        if (Ready)
            deflateEnd(&Z);
    }
};

TZipWriter::TZipWriter(TZipLimits aLimits) : FLimits(aLimits) {}

TZipWriter::~TZipWriter() {
    CloseFile();
}

bool TZipWriter::Create(const std::string& aFileName) {
    // All state is reset, so one writer can produce several archives in turn; the deflater in FZ
    // is kept and reset per entry.
    CloseFile();
    FError = 0;
    FPos = 0;
    FOutUsed = 0;
    FEntries.clear();
    FOpen = false;
    FFile = ::open(aFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFile < 0) {
        Fail(errno);
        return false;
    }
    FOut.resize(cOutSize);
    // Entries carry the time the archive is written, in the local time zone as zip tools show it.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // DOS dates cannot go before 1980, so an earlier clock is clamped to that year. Seconds are
    // kept in 2-second steps: 14:37:59 gives (14<<11)|(37<<5)|29 = 29885.
    const int year = std::max(t.tm_year + 1900, 1980);
    FDosTime = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    FDosDate = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return true;
}

std::string TZipWriter::Reason() const {
    // Empty while no error has been recorded.
    return FError ? std::strerror(FError) : std::string();
}

void TZipWriter::Fail(int aError) {
    // Only the first error counts; a zero code becomes EIO so that a failure never reads as
    // success.
    if (!FError)
        FError = aError ? aError : EIO;
}

void TZipWriter::Flush() {
    size_t done = 0;
    // Loops over partial writes. The buffer is emptied even when an error stops it, so unwritten
    // bytes are dropped.
    while (!FError && done < FOutUsed) {
        const ssize_t n = ::write(FFile, FOut.data() + done, FOutUsed - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes is treated as a full disk.
        if (n <= 0)
            Fail(n < 0 ? errno : ENOSPC);
        else
            done += static_cast<size_t>(n);
    }
    FOutUsed = 0;
}

void TZipWriter::Put(std::string_view aBytes) {
    // FPos moves by the whole size at once; the bytes themselves reach the file only when the
    // buffer fills or Flush is called.
    FPos += aBytes.size();
    while (!FError && !aBytes.empty()) {
        // Copies as much as the buffer has room for, flushing it when full before the next piece.
        const size_t n = std::min(aBytes.size(), FOut.size() - FOutUsed);
        std::memcpy(FOut.data() + FOutUsed, aBytes.data(), n);
        FOutUsed += n;
        aBytes.remove_prefix(n);
        if (FOutUsed == FOut.size())
            Flush();
    }
}

void TZipWriter::BeginEntry(const std::string& aName, bool aDeflate) {
    // Starting an entry ends any open one, so EndEntry between entries is optional.
    if (FOpen)
        EndEntry();
    if (FFile < 0 || FError)
        return;
    TEntry e;
    e.Name = aName;
    e.Deflate = aDeflate;
    e.Offset = FPos;
    // crc32 with a null buffer gives the starting CRC value.
    e.Crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    std::string head;
    Put32(head, cLocalSig);
    Put16(head, cVersionPlain);
    Put16(head, cFlagUtf8Name);
    Put16(head, aDeflate ? cMethodDeflated : cMethodStored);
    Put16(head, FDosTime);
    Put16(head, FDosDate);
    Put32(head, 0); // CRC and sizes: patched when the entry ends
    Put32(head, 0);
    Put32(head, 0);
    Put16(head, static_cast<uint16_t>(aName.size()));
    // 20 bytes: the field's own id and length plus the 16 bytes reserved for the ZIP64 sizes.
    Put16(head, 4 + cLocalExtraData);
    head += aName;
    // The placeholder is the id, the length 16, its own signature, the count of padding bytes (12)
    // and that many zero bytes.
    Put16(head, cGrowthHintId);
    Put16(head, cLocalExtraData);
    Put16(head, cGrowthHintSig);
    Put16(head, cLocalExtraData - 4); // the padding that follows
    head.append(cLocalExtraData - 4, '\0');
    Put(head);
    if (aDeflate) {
        // One deflate stream serves every entry: it is made once and reset at the start of each
        // deflated entry.
        if (!FZ) {
            FZ = std::make_unique<TDeflater>();
            // Raw deflate (negative window bits): the zip headers take the place of zlib's.
            if (deflateInit2(&FZ->Z, cZipDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
                Z_OK) {
                FZ.reset();
                // A failed init clears FZ, so the next deflated entry tries init again.
                Fail(ENOMEM);
                return;
            }
            FZ->Ready = true;
        } else if (deflateReset(&FZ->Z) != Z_OK) {
            Fail(EIO);
            return;
        }
    }
    // The entry is listed only once its header and deflater are ready, so a failed start leaves
    // FOpen false and Write ignores its data.
    FEntries.push_back(std::move(e));
    FOpen = true;
}

void TZipWriter::Deflate(int aFlush) {
    z_stream& z = FZ->Z;
    for (;;) {
        // A full buffer is written out first so deflate always has room to write into.
        if (FOutUsed == FOut.size())
            Flush();
        if (FError)
            return;
        z.next_out = reinterpret_cast<Bytef*>(FOut.data() + FOutUsed);
        z.avail_out = static_cast<uInt>(FOut.size() - FOutUsed);
        const int rc = deflate(&z, aFlush);
        // Each round's output counts toward the buffer, the archive position and the entry's
        // packed size alike.
        const size_t made = FOut.size() - FOutUsed - z.avail_out;
        FOutUsed += made;
        FPos += made;
        FEntries.back().Packed += made;
        if (rc == Z_STREAM_END)
            return;
        // Z_BUF_ERROR only means no progress was possible this round and is not fatal.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            Fail(EIO);
            return;
        }
        // Done when the input is taken and deflate had room to spare (nothing held back).
        if (aFlush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0)
            return;
    }
}

void TZipWriter::Write(std::string_view aData) {
    if (!FOpen || FError)
        return;
    TEntry& e = FEntries.back();
    e.Size += aData.size();
    // crc32 takes at most a uInt at a time.
    for (std::string_view rest = aData; !rest.empty();) {
        // 1 GiB pieces fit a uInt: 3 GiB of data is checksummed and packed in three rounds.
        const size_t n = std::min<size_t>(rest.size(), 1u << 30);
        e.Crc = static_cast<uint32_t>(
            crc32(e.Crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(n)));
        if (e.Deflate) {
            FZ->Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
            FZ->Z.avail_in = static_cast<uInt>(n);
            Deflate(Z_NO_FLUSH);
        } else {
            Put(rest.substr(0, n));
            // Stored data goes out unchanged, so its packed size grows with its size.
            e.Packed += n;
        }
        rest.remove_prefix(n);
    }
}

void TZipWriter::EndEntry() {
    if (!FOpen)
        return;
    // Cleared before the error check, so even a failed entry counts as ended.
    FOpen = false;
    if (FError)
        return;
    if (FEntries.back().Deflate) {
        FZ->Z.next_in = nullptr;
        FZ->Z.avail_in = 0;
        // Z_FINISH with no new input drains what deflate still holds and ends the stream; Deflate
        // returns on Z_STREAM_END.
        Deflate(Z_FINISH);
    }
    PatchLocalHeader(FEntries.back());
}

void TZipWriter::PatchLocalHeader(const TEntry& aEntry) {
    if (FError)
        return;
    // What is still buffered may hold the header itself: written out first, then overwritten.
    Flush();
    // The local header switches to ZIP64 on the entry's sizes only; a large offset appears in the
    // central directory alone.
    const bool zip64 = Big(aEntry.Size) || Big(aEntry.Packed);
    std::string fields;
    Put32(fields, aEntry.Crc);
    Put32(fields, Field32(aEntry.Packed, zip64));
    Put32(fields, Field32(aEntry.Size, zip64));
    std::string extra;
    if (zip64) {
        Put16(extra, cZip64ExtraId);
        Put16(extra, cLocalExtraData);
        // Inside the ZIP64 field the uncompressed size comes before the compressed one, the
        // reverse of the 32-bit fields above.
        Put64(extra, aEntry.Size);
        Put64(extra, aEntry.Packed);
    }
    std::string version;
    Put16(version, zip64 ? cVersionZip64 : cVersionPlain);
    const auto at = [&](std::string_view aBytes, uint64_t aOffset) {
        if (!FError && ::pwrite(FFile, aBytes.data(), aBytes.size(), static_cast<off_t>(aOffset)) !=
                           static_cast<ssize_t>(aBytes.size()))
            Fail(errno);
    };
    // Version needed sits 4 bytes into the header; the CRC at 14, after signature, version, flags,
    // method, time and date.
    at(version, aEntry.Offset + 4);
    at(fields, aEntry.Offset + 14);
    if (zip64)
        at(extra, aEntry.Offset + cLocalHeaderSize + aEntry.Name.size());
}

void TZipWriter::AddEntry(const std::string& aName, std::string_view aData, bool aDeflate) {
    BeginEntry(aName, aDeflate);
    Write(aData);
    EndEntry();
}

void TZipWriter::WriteCentralDirectory() {
    // The directory starts right after the last entry's data.
    const uint64_t start = FPos;
    std::string dir;
    for (const TEntry& e : FEntries) {
        const bool bigSize = Big(e.Size) || Big(e.Packed);
        const bool bigOffset = Big(e.Offset);
        std::string extra;
        // ZIP64 values go in fixed order, sizes then offset, each only when its own 32-bit field
        // overflows.
        if (bigSize) {
            Put64(extra, e.Size);
            Put64(extra, e.Packed);
        }
        if (bigOffset)
            Put64(extra, e.Offset);
        const bool zip64 = !extra.empty();
        Put32(dir, cCentralSig);
        Put16(dir, cMadeByUnix | cVersionZip64);
        Put16(dir, zip64 ? cVersionZip64 : cVersionPlain);
        Put16(dir, cFlagUtf8Name);
        Put16(dir, e.Deflate ? cMethodDeflated : cMethodStored);
        Put16(dir, FDosTime);
        Put16(dir, FDosDate);
        Put32(dir, e.Crc);
        Put32(dir, Field32(e.Packed, bigSize));
        Put32(dir, Field32(e.Size, bigSize));
        Put16(dir, static_cast<uint16_t>(e.Name.size()));
        // The field's length counts its 4-byte id and length plus the data.
        Put16(dir, static_cast<uint16_t>(zip64 ? 4 + extra.size() : 0));
        Put16(dir, 0); // comment
        Put16(dir, 0); // disk
        Put16(dir, 0); // internal attributes
        Put32(dir, cRegularFileMode << 16);
        Put32(dir, Field32(e.Offset, bigOffset));
        dir += e.Name;
        if (zip64) {
            Put16(dir, cZip64ExtraId);
            Put16(dir, static_cast<uint16_t>(extra.size()));
            dir += extra;
        }
        // Handed on in pieces about the buffer's size, so the directory string stays small however
        // many entries there are.
        if (dir.size() >= cOutSize) {
            Put(dir);
            dir.clear();
        }
    }
    Put(dir);
    dir.clear();
    const uint64_t size = FPos - start;
    const uint64_t count = FEntries.size();
    // The ZIP64 end records are added when the entry count reaches FLimits.Entries or the
    // directory's size or start is Big.
    const bool zip64 = count >= FLimits.Entries || Big(size) || Big(start);
    if (zip64) {
        const uint64_t end64 = FPos;
        Put32(dir, cEnd64Sig);
        // 44 is the 56-byte record less its 4-byte signature and this 8-byte size.
        Put64(dir, 44); // the record's size after this field
        Put16(dir, cMadeByUnix | cVersionZip64);
        Put16(dir, cVersionZip64);
        Put32(dir, 0); // this disk
        Put32(dir, 0); // the directory's disk
        Put64(dir, count);
        Put64(dir, count);
        Put64(dir, size);
        Put64(dir, start);
        // The locator follows the record directly and points back to its offset, end64.
        Put32(dir, cEnd64LocatorSig);
        Put32(dir, 0);
        Put64(dir, end64);
        Put32(dir, 1); // disks
    }
    // 0xFFFF only when the count itself is too large; a ZIP64 archive with few entries still shows
    // their true count here.
    const uint16_t count16 = zip64 && count >= FLimits.Entries ? 0xFFFF : static_cast<uint16_t>(count);
    Put32(dir, cEndSig);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, count16);
    Put16(dir, count16);
    Put32(dir, Field32(size, zip64 && Big(size)));
    Put32(dir, Field32(start, zip64 && Big(start)));
    Put16(dir, 0); // comment
    Put(dir);
}

bool TZipWriter::Close() {
    if (FFile < 0)
        return false;
    // An open entry is ended and the directory is written only if nothing has failed; Flush and
    // closing always run.
    EndEntry();
    if (!FError)
        WriteCentralDirectory();
    Flush();
    CloseFile();
    return !FError;
}

void TZipWriter::CloseFile() {
    if (FFile < 0)
        return;
    // A failing close also makes the archive count as failed.
    if (::close(FFile) != 0)
        Fail(errno);
    FFile = -1;
}
