// What the opener of a history file tells about it once its headers are loaded: whether it can be
// shown at all, why it is read-only, and whether rows are missing. The texts are catalogue ids for
// the windows and kro-cli to translate and fill.
#pragma once

#include "uAppUtils.h"
#include "uRecFile.h"

#include <string>

// The id (one "%s" for the file's name) of the damage that keeps a loaded history file from being
// shown: no channels, or a start time that is no valid date. Empty for a file that can be shown,
// the empty file (shorter than the headers of one channel) among them.
std::string RecFileDamage(const TRecFile& aFile);

// The id (one "%s" for the file's name) that tells why a record file is read-only; empty when it
// is not, or when the opener asked for reading only.
std::string ReadOnlyText(const TRecFile& aFile);

// True when the record header declares more rows than the file holds; the notice is
// "%d of %d rows present" with RowCount and DeclaredRowCount.
bool RowsCutOff(const TRecFile& aFile);
inline constexpr const char* cRowsPresentText = N_("%d of %d rows present");
