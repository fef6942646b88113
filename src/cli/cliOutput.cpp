/*
 * Buffers standard output; WriteOut writes and clears the buffer and keeps the errno of the first
 * failure, after which nothing more is written, and Finish raises that failure.
 */
#include "cliOutput.h"

#include "cliFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

TCliOutput::TCliOutput() {
    // Flush lets the buffer grow past one block before writing.
    FBuffer.reserve(2 * BlockSize);
}

TCliOutput::~TCliOutput() {
    WriteOut();
    std::fflush(stdout);
}

void TCliOutput::WriteOut() {
    if (!FBuffer.empty() && !FFailed &&
        std::fwrite(FBuffer.data(), 1, FBuffer.size(), stdout) != FBuffer.size()) {
        FFailed = true;
        FError = errno;
    }
    FBuffer.clear();
}

void TCliOutput::Finish() {
    WriteOut();
    if (!FFailed && std::fflush(stdout) != 0) {
        FFailed = true;
        FError = errno;
    }
    if (FFailed)
        throw ECliFileError("standard output", std::strerror(FError));
}
