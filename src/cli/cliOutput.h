// TCliOutput: the buffered standard output of a command. Dumps of a million rows go out in large
// blocks rather than line by line, and a failed write (a full disk, a closed pipe) is reported
// instead of being lost.
#pragma once

#include <string>
#include <string_view>

class TCliOutput {
public:
    TCliOutput();
    ~TCliOutput(); // writes what is left; errors there are ignored, call Finish to see them

    // The buffer to append to; Flush when it is large.
    std::string& Buffer() { return FBuffer; }
    void Write(std::string_view aText) { FBuffer.append(aText); }
    // Writes the buffer once it holds at least a block.
    void Flush() {
        if (FBuffer.size() >= BlockSize)
            WriteOut();
    }
    // Writes everything; raises ECliFileError naming the standard output when a write failed.
    void Finish();

private:
    static constexpr size_t BlockSize = 1 << 16;
    void WriteOut();

    std::string FBuffer;
    bool FFailed = false;
    int FError = 0;
};
