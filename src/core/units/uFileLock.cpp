#include "uFileLock.h"

#include <cerrno>
#include <fcntl.h>

TFileLock::TFileLock(int aHandle, uint64_t aOffset, uint64_t aLength, TLockMode aMode)
    : FHandle(aHandle), FOffset(aOffset), FLength(aLength) {
    // A file system without locks (some network mounts) must not stop the writer: the lock only
    // guards against other processes, the object's own section guards this one.
    FLocked = Apply(aMode == lmWrite ? F_WRLCK : F_RDLCK);
}

TFileLock::~TFileLock() {
    if (FLocked)
        Apply(F_UNLCK);
}

bool TFileLock::Apply(short aType) {
    struct flock lock {};
    lock.l_type = aType;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(FOffset);
    lock.l_len = static_cast<off_t>(FLength);
#ifdef F_OFD_SETLKW
    const int command = F_OFD_SETLKW;
#else
    const int command = F_SETLKW;
#endif
    int rc;
    do
        rc = fcntl(FHandle, command, &lock);
    while (rc == -1 && errno == EINTR);
    return rc == 0;
}
