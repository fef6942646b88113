/*
 * Reports what the opener of a loaded record file must tell: damage that keeps it from being
 * shown, why it is read-only, and whether rows are cut off, each as a catalogue id or flag.
 */
#include "uRecFileCheck.h"

#include "uAppUtils.h"

std::string RecFileDamage(const TRecFile& aFile) {
    // A file shorter than one channel's headers counts as empty, not damaged.
    if (aFile.FileSize() < static_cast<uint64_t>(cMinRecFileSize))
        return {};
    if (aFile.UnitInfo().ChanNum == 0)
        return N_("History file %s is damaged: its header declares no channels.");
    try {
        (void)aFile.GetStartTime();
    } catch (const EConvertError&) {
        return N_("History file %s is damaged: its start time is no valid date.");
    }
    return {};
}

std::string ReadOnlyText(const TRecFile& aFile) {
    switch (aFile.ReadOnlyReason()) {
    case rorNoRights:
        return N_("%s is open read-only: this user may not write it.");
    case rorReadOnlyMedium:
        return N_("%s is open read-only: it lies on a read-only medium.");
    case rorHeldByWriter:
        return N_("%s is open read-only: another program is writing it.");
    case rorNone:
    // A read-only file the opener asked for needs no notice.
    case rorAsked:
        break;
    }
    return {};
}

bool RowsCutOff(const TRecFile& aFile) {
    return aFile.DeclaredRowCount() > static_cast<uint32_t>(aFile.RowCount());
}
