// The positional file of the log writer and its text-line and log subclasses.
//
// Every transfer is one positional read or write of its own, serialised by the object's lock and
// guarded against other processes by a lock of the byte range it touches. Nothing is buffered
// for writing: when Write or WriteLn returns, the bytes have been handed to the file system.
#pragma once

#include "uAssert.h"
#include "uDateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The kind of a log line, from most to least severe. The log level is the most detailed kind
// that is written.
enum TLogKind : uint8_t { lkExcept, lkError, lkAlarm, lkWarn, lkUser, lkInfo, lkDebug, lkLife };

// A recursive lock: the same thread may enter again while it holds it. Usable with
// std::lock_guard/std::unique_lock.
class TCriticalSection {
public:
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex FMutex;
};

class TAsyncFile {
public:
    // Opens aFileName for reading and writing, creating it when missing; an existing file keeps
    // its content. Raises EAssertionFailed("Open File<name> Failed!") when it cannot be opened.
    explicit TAsyncFile(const std::string& aFileName);
    virtual ~TAsyncFile();
    TAsyncFile(const TAsyncFile&) = delete;
    TAsyncFile& operator=(const TAsyncFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    bool IsOpen() const { return FFile >= 0; }

    uint64_t FileSize();
    bool Clear(); // truncates to 0 bytes

    // Writes aLength bytes at aOffset. False when the file is not open; a failed write raises
    // std::system_error.
    bool Write(uint64_t aOffset, uint32_t aLength, const void* aBuffer);
    // Reads aLength bytes at aOffset; fewer raise EAssertionFailed("Readed not equal to ToRead").
    uint32_t Read(uint64_t aOffset, uint32_t aLength, void* aBuffer);
    // Writes the UTF-8 text as UTF-16LE; returns the offset after it.
    uint64_t Write(uint64_t aOffset, const std::string& aText);
    uint64_t WriteDword(uint64_t aOffset, uint32_t aValue); // little-endian; returns aOffset + 4
    uint64_t ReadDword(uint64_t aOffset, uint32_t& aValue);

protected:
    // Up to aLength bytes at aOffset, fewer at the end of the file; never asserts.
    uint32_t ReadSome(uint64_t aOffset, uint32_t aLength, void* aBuffer);
    // The raw write without the range lock, for callers that already hold a wider one.
    void WriteAll(uint64_t aOffset, uint32_t aLength, const void* aBuffer);
    int Handle() const { return FFile; }

    TCriticalSection FSection;

private:
    std::string FFileName;
    int FFile = -1;
};

class TAsyncTextFile : public TAsyncFile {
public:
    TAsyncTextFile(const std::string& aFileName, uint32_t aBufferSize);

    // Writes aText and CR LF at Offset() and advances Offset() past them.
    bool WriteLn(const std::string& aText);

    uint64_t Offset();
    void SetOffset(uint64_t aOffset);

    // The line reader: reads UTF-16LE text from Offset() up to the next LF (a CR before it is
    // dropped) and moves Offset() past the line end. Eof is true once Offset() reaches the size.
    std::string ReadLn();
    bool Eof();

protected:
    // When set, each line goes to the end of the file as it is now (locked as a whole against
    // other processes) if that lies past Offset(): a second writer of the same file, such as a
    // second start within the same minute, never has its lines overwritten.
    bool FFollowEnd = false;

private:
    uint32_t FBufferSize;
    uint64_t FOffset = 0;
    uint64_t FBase = 0;
    uint32_t FSize = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
};

class TAsyncLogFile : public TAsyncTextFile {
public:
    explicit TAsyncLogFile(const std::string& aFileName, uint32_t aBufferSize = 1024);

    // Writes the byte-order mark FF FE into a new file and places the next line after every line
    // already in the file (an earlier start within the same minute keeps its lines).
    void Start();

    uint8_t LogLevel() const { return FLogLevel.load(std::memory_order_relaxed); }
    void SetLogLevel(uint8_t aLevel) { FLogLevel.store(aLevel, std::memory_order_relaxed); }

    // Writes one line when aKind is at or below the log level; safe from any thread.
    void Log(int aId, const std::string& aIdent, const std::string& aMsg, TLogKind aKind);
    // The text of one line without its line end: "time thread id ident message".
    static std::string FormatLine(TDateTime aLocalTime, unsigned aThread, int aId, const std::string& aIdent,
                                  const std::string& aMsg);
    // The small numeric id of the calling thread that log lines carry (the system's thread id).
    static unsigned CurrentThreadId();

private:
    std::atomic<uint8_t> FLogLevel{lkInfo};
};
