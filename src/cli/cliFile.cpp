#include "cliFile.h"

#include "uRecFile.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void CheckExisting(const std::string& aFileName) {
    std::error_code ec;
    const fs::file_status st = fs::status(aFileName, ec);
    if (ec || !fs::exists(st)) {
        const int err = ec ? ec.value() : ENOENT;
        throw ECliFileError(aFileName, std::strerror(err));
    }
    if (fs::is_directory(st))
        throw ECliFileError(aFileName, std::strerror(EISDIR));
    if (!fs::is_regular_file(st))
        throw ECliFileError(aFileName, "not a regular file");
}

// The counts of the headers against the size of the file, before anything is decoded. aRec is
// the record header as it stands in the file: the loader trims its copy to the rows present. A
// recording cut off by a crash or a full disk still holds good rows: they are shown, and the
// user is told on stderr that rows are missing, so a report never passes the file off as whole.
void CheckComplete(const TRecFile& aFile, const TRecInfo& aRec) {
    const uint64_t size = aFile.FileSize();
    const TUnitInfo unit = aFile.UnitInfo();
    if (unit.ChanNum == 0)
        throw ECliFileError(aFile.FileName(), "damaged history file: the header declares no channels");
    const uint64_t needed = static_cast<uint64_t>(RowOffset(unit.ChanNum, aRec.RecCount));
    if (size < needed) {
        const uint64_t rowBytes = 2ull * unit.ChanNum;
        const uint64_t dataStart = static_cast<uint64_t>(DataOffset(unit.ChanNum));
        const uint64_t present = size > dataStart ? (size - dataStart) / rowBytes : 0;
        std::cerr << "kro-cli: " << aFile.FileName() << ": warning: truncated history file: " << present
                  << " of " << aRec.RecCount << " rows present" << std::endl;
    }
}

} // namespace

ECliFileError FileError(const std::string& aFileName, const std::exception& aError) {
    std::string reason = aError.what();
    const std::string quoted = " \"" + aFileName + "\"";
    for (size_t at; (at = reason.find(quoted)) != std::string::npos;)
        reason.erase(at, quoted.size());
    return ECliFileError(aFileName, reason);
}

bool IsEmptyRecFile(const TRecFile& aFile) {
    return aFile.FileSize() < static_cast<uint64_t>(cMinRecFileSize);
}

std::unique_ptr<TRecFile> OpenRecFile(const std::string& aFileName, bool aLoadData) {
    CheckExisting(aFileName);
    std::unique_ptr<TRecFile> file;
    try {
        // For reading only: a file that the station has open, or that a recording appends to, is
        // read as far as it is written, and none of these commands can change it.
        file = std::make_unique<TRecFile>(aFileName, omRead);
        if (IsEmptyRecFile(*file))
            return file;
        TRecInfo rec{};
        file->ReadX(&rec, sizeof rec, cRecInfoOffset); // whole: the file holds at least cMinRecFileSize bytes
        file->LoadFileInfo(false);
        CheckComplete(*file, rec);
        if (aLoadData)
            file->LoadData();
    } catch (const ECliFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw FileError(aFileName, e);
    }
    return file;
}
