/*
 * Reads and writes a file by offset with pread and pwrite, each transfer under the object's
 * recursive section and, against other processes, an fcntl lock of the bytes it touches.
 * TAsyncTextFile keeps a current offset on top of that and stores lines as UTF-16LE ending in CR
 * LF; its reader walks a buffer window that it refills from that offset. TAsyncLogFile appends:
 * Start writes the byte-order mark or moves past the existing content, and then each Log call
 * formats a line that WriteLn places at the end of the file as it is at that moment.
 */
#include "uAsyncFile.h"

#include "uFileLock.h"
#include "uUtf.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Takes errno as it is now, so it must be called straight after the failing call, before anything
// else can change errno.
[[noreturn]] void RaiseSystemError(const char* aWhat, const std::string& aFileName) {
    throw std::system_error(errno, std::generic_category(), std::string(aWhat) + " " + aFileName);
}

// Repeats a positional read or write until aLength bytes are done or no more come (the end of
// the file); the count done. A failure raises the system's error.
template <typename TByte, typename TOperation>
uint32_t TransferAll(int aFile, const std::string& aFileName, uint64_t aOffset, uint32_t aLength,
                     TByte* aBytes, TOperation aOperation, const char* aWhat) {
    uint32_t done = 0;
    while (done < aLength) {
        const ssize_t n =
            aOperation(aFile, aBytes + done, aLength - done, static_cast<off_t>(aOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseSystemError(aWhat, aFileName);
        // Zero means the end of the file for a read; the short count goes back to the caller to
        // judge.
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TAsyncFile

TAsyncFile::TAsyncFile(const std::string& aFileName) : FFileName(aFileName) {
    do
        FFile = ::open(aFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (FFile < 0 && errno == EINTR);
    Assert(FFile >= 0, "Open File" + aFileName + " Failed!");
}

TAsyncFile::~TAsyncFile() {
    if (FFile >= 0)
        ::close(FFile);
}

uint64_t TAsyncFile::FileSize() {
    std::lock_guard guard(FSection);
    struct stat st {};
    if (FFile < 0)
        return 0;
    if (::fstat(FFile, &st) != 0)
        RaiseSystemError("Size of", FFileName);
    return static_cast<uint64_t>(st.st_size);
}

bool TAsyncFile::Clear() {
    std::lock_guard guard(FSection);
    if (FFile < 0)
        return false;
    // Length 0 locks from byte 0 to any future end, so no other process reads or writes while the
    // file is cut.
    TFileLock lock(FFile, 0, 0, TFileLock::lmWrite);
    return ::ftruncate(FFile, 0) == 0;
}

void TAsyncFile::WriteAll(uint64_t aOffset, uint32_t aLength, const void* aBuffer) {
    const uint32_t done = TransferAll(
        FFile, FFileName, aOffset, aLength, static_cast<const uint8_t*>(aBuffer),
        [](int aFile, const uint8_t* aBytes, size_t aCount, off_t aAt) {
            return ::pwrite(aFile, aBytes, aCount, aAt);
        },
        "Write of");
    // pwrite returned 0 before all bytes were written and set no errno, so the error is reported
    // as a full disk.
    if (done < aLength) {
        errno = ENOSPC;
        RaiseSystemError("Write of", FFileName);
    }
}

bool TAsyncFile::Write(uint64_t aOffset, uint32_t aLength, const void* aBuffer) {
    std::lock_guard guard(FSection);
    if (FFile < 0)
        return false;
    // Handled before the lock, since a TFileLock of length 0 would lock from aOffset to the end of
    // the file; ReadSome returns early for the same reason.
    if (aLength == 0)
        return true;
    TFileLock lock(FFile, aOffset, aLength, TFileLock::lmWrite);
    WriteAll(aOffset, aLength, aBuffer);
    return true;
}

uint32_t TAsyncFile::ReadSome(uint64_t aOffset, uint32_t aLength, void* aBuffer) {
    std::lock_guard guard(FSection);
    if (FFile < 0 || aLength == 0)
        return 0;
    TFileLock lock(FFile, aOffset, aLength, TFileLock::lmRead);
    return TransferAll(
        FFile, FFileName, aOffset, aLength, static_cast<uint8_t*>(aBuffer),
        [](int aFile, uint8_t* aBytes, size_t aCount, off_t aAt) {
            return ::pread(aFile, aBytes, aCount, aAt);
        },
        "Read of");
}

uint32_t TAsyncFile::Read(uint64_t aOffset, uint32_t aLength, void* aBuffer) {
    const uint32_t done = ReadSome(aOffset, aLength, aBuffer);
    // Any short count, such as a read past the end of the file, is an error here; ReadSome is the
    // form that accepts it.
    Assert(done == aLength, "Readed not equal to ToRead");
    return done;
}

uint64_t TAsyncFile::Write(uint64_t aOffset, const std::string& aText) {
    // No byte-order mark and no line end are written: "ab" becomes the four bytes 61 00 62 00, and
    // the result is aOffset + 4.
    const std::string bytes = Utf16ToLeBytes(Utf8ToUtf16(aText));
    Write(aOffset, static_cast<uint32_t>(bytes.size()), bytes.data());
    return aOffset + bytes.size();
}

uint64_t TAsyncFile::WriteDword(uint64_t aOffset, uint32_t aValue) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(aValue), static_cast<uint8_t>(aValue >> 8),
                              static_cast<uint8_t>(aValue >> 16), static_cast<uint8_t>(aValue >> 24)};
    Write(aOffset, 4, bytes);
    return aOffset + 4;
}

uint64_t TAsyncFile::ReadDword(uint64_t aOffset, uint32_t& aValue) {
    uint8_t bytes[4];
    Read(aOffset, 4, bytes);
    // The top byte is widened to uint32_t before the shift so it does not move into the sign bit
    // of an int.
    aValue = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return aOffset + 4;
}

// ---------------------------------------------------------------------------------------------
// TAsyncTextFile

TAsyncTextFile::TAsyncTextFile(const std::string& aFileName, uint32_t aBufferSize)
    : TAsyncFile(aFileName), FBufferSize(aBufferSize < 2 ? 2 : aBufferSize & ~1u) {}

uint64_t TAsyncTextFile::Offset() {
    std::lock_guard guard(FSection);
    return FOffset;
}

void TAsyncTextFile::SetOffset(uint64_t aOffset) {
    std::lock_guard guard(FSection);
    FOffset = aOffset;
}

bool TAsyncTextFile::WriteLn(const std::string& aText) {
    const std::string bytes = Utf16ToLeBytes(Utf8ToUtf16(aText) + u"\r\n");
    // Write and FileSize take FSection again; TCriticalSection is recursive, so these nested
    // entries by the same thread do not deadlock.
    std::lock_guard guard(FSection);
    if (!IsOpen())
        return false;
    if (!FFollowEnd) {
        Write(FOffset, static_cast<uint32_t>(bytes.size()), bytes.data());
    } else {
        // The whole file is locked while its end is taken and the line written there, so that two
        // processes appending to the same file take turns instead of overwriting each other.
        TFileLock lock(Handle(), 0, 0, TFileLock::lmWrite);
        const uint64_t size = FileSize();
        // Another writer has added lines past this offset, so the line goes after them, rounded up
        // to an even offset to keep UTF-16 units aligned: a size of 101 puts it at 102.
        if (size > FOffset)
            FOffset = size + (size & 1);
        // WriteAll, not Write: the whole-file lock taken above already covers this range.
        WriteAll(FOffset, static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    FOffset += bytes.size();
    return true;
}

bool TAsyncTextFile::Eof() {
    std::lock_guard guard(FSection);
    return FOffset >= FileSize();
}

std::string TAsyncTextFile::ReadLn() {
    std::lock_guard guard(FSection);
    if (!FBuffer)
        FBuffer = std::make_unique<uint8_t[]>(FBufferSize);
    std::u16string line;
    for (;;) {
        // The window [FBase, FBase + FSize) holds the bytes last read, and it is refilled from
        // FOffset when fewer than two of its bytes remain: with 1024 bytes from FBase 0, offset
        // 1022 still fits but 1024 refills.
        if (FOffset < FBase || FOffset + 2 > FBase + FSize) {
            FBase = FOffset;
            FSize = ReadSome(FBase, FBufferSize, FBuffer.get());
            if (FSize < 2) { // the end of the file; a lone odd byte is no character
                // A last line without an LF ends here and is returned as it is; at the very end an
                // empty string comes back.
                FOffset += FSize;
                break;
            }
        }
        const size_t at = FOffset - FBase;
        const char16_t unit = static_cast<char16_t>(FBuffer[at] | (FBuffer[at + 1] << 8));
        FOffset += 2;
        if (unit == u'\n')
            break;
        line += unit;
    }
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    return Utf16ToUtf8(line);
}

// ---------------------------------------------------------------------------------------------
// TAsyncLogFile

TAsyncLogFile::TAsyncLogFile(const std::string& aFileName, uint32_t aBufferSize)
    : TAsyncTextFile(aFileName, aBufferSize) {
    FFollowEnd = true;
}

void TAsyncLogFile::Start() {
    std::lock_guard guard(FSection);
    TFileLock lock(Handle(), 0, 0, TFileLock::lmWrite);
    const uint64_t size = FileSize();
    // A file of 0 or 1 bytes gets the mark FF FE at offset 0, and lines start at 2; otherwise they
    // start after the content, rounded up to an even offset.
    if (size < 2) {
        static const uint8_t bom[2] = {0xFF, 0xFE};
        WriteAll(0, 2, bom);
        SetOffset(2);
    } else {
        SetOffset(size + (size & 1));
    }
}

unsigned TAsyncLogFile::CurrentThreadId() {
    thread_local const unsigned id = static_cast<unsigned>(::gettid());
    return id;
}

std::string TAsyncLogFile::FormatLine(TDateTime aLocalTime, unsigned aThread, int aId,
                                      const std::string& aIdent, const std::string& aMsg) {
    const TDateParts p = aLocalTime.Decode();
    char head[96];
    // %.5u pads the thread to five digits and %.4X prints the id as four upper-case hex digits:
    // thread 812 and id 26 give "00812 001A ".
    std::snprintf(head, sizeof head, "%d-%.2d-%.2d %.2d:%.2d:%.2d:%.3d %.5u %.4X ", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second, p.MSec, aThread, static_cast<unsigned>(aId));
    return head + aIdent + " " + aMsg;
}

void TAsyncLogFile::Log(int aId, const std::string& aIdent, const std::string& aMsg, TLogKind aKind) {
    // Lower kinds are more severe: with the level at lkInfo, lkDebug and lkLife lines return here
    // unwritten.
    if (aKind > LogLevel())
        return;
    // The line is built before the lock is taken: lines appear in the order their writes took it.
    WriteLn(FormatLine(TDateTime::Now(), CurrentThreadId(), aId, aIdent, aMsg));
}
