// TFileLock: a byte-range lock of an open file against other processes, held for the life of
// the object. Open-file-description locks are used where the system has them, so that closing
// another descriptor of the same file in this process never drops the lock.
#pragma once

#include <cstdint>

class TFileLock {
public:
    enum TLockMode { lmRead, lmWrite };
    // Waits until the range is free. aLength 0 locks from aOffset to any future end of the file.
    TFileLock(int aHandle, uint64_t aOffset, uint64_t aLength, TLockMode aMode);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FLocked; }

private:
    bool Apply(short aType);

    int FHandle;
    uint64_t FOffset;
    uint64_t FLength;
    bool FLocked = false;
};
