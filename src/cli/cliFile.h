// Opening history files for the read-only commands of kro-cli, and the one-line failure they
// report: "kro-cli: FILE: reason".
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

class TRecFile;

// A failure tied to one file (or to the standard output); the entry prints it as "FILE: reason".
class ECliFileError : public std::runtime_error {
public:
    ECliFileError(const std::string& aFileName, const std::string& aReason)
        : std::runtime_error(aFileName + ": " + aReason) {}
};

// aError, raised while working on aFileName, as an ECliFileError. The record file names the file in
// its messages ("Cannot open file \"x\": …"); the report puts the name first, so it is taken out.
ECliFileError FileError(const std::string& aFileName, const std::exception& aError);

// Opens an existing history file for reading only and loads its headers, and its rows when
// aLoadData.
//
// A record file creates the files it opens, so the path is checked first: a missing path or one
// that is not a regular file is an ECliFileError and nothing is created. So are files whose
// headers promise more than the file holds (channel records or rows cut off, no channels):
// a report on such a file would pass off a damaged recording as a whole one. An empty history
// file (shorter than the headers of one channel) opens with nothing loaded; see IsEmptyRecFile.
std::unique_ptr<TRecFile> OpenRecFile(const std::string& aFileName, bool aLoadData);
bool IsEmptyRecFile(const TRecFile& aFile);
