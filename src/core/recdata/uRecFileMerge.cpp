#include "uRecFileMerge.h"

#include "uAppUtils.h"
#include "uRecFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const cIdent = "TRecFileMerge";

// Log ids of this unit.
constexpr int cLogShortSource = 0x2501;
constexpr int cLogShortRows = 0x2502;
constexpr int cLogMerged = 0x2503;
constexpr int cLogRemoveDest = 0x2504;

// What the compatibility checks compare: the unit header but its reserved area, and a channel
// record but its reserved area and its axis (a display setting of the station).
constexpr size_t cUnitCompareBytes = 48;
constexpr size_t cChanCompareBytes = 125;

// Rows moved per read or write when copying samples or writing break rows.
constexpr int64_t cCopyBytes = 1 << 20;

std::string Quoted(const std::string& aFileName) {
    return "\"" + aFileName + "\"";
}

bool SameFile(const std::string& aName1, const std::string& aName2) {
    std::error_code error;
    if (fs::equivalent(aName1, aName2, error) && !error)
        return true;
    return aName1 == aName2;
}

// The start or end time of a source; a source whose time stamp is no date cannot be placed.
TDateTime SourceTime(const TRecFile& aFile, bool aStart) {
    try {
        return aStart ? aFile.GetStartTime() : aFile.GetEndTime();
    } catch (const EConvertError&) {
        throw ERecFileError("History file " + Quoted(aFile.FileName()) + " has no valid " +
                            (aStart ? "start" : "end") + " time");
    }
}

// Whole seconds from aFrom to aTo, rounded (ties to even); negative when aTo lies before aFrom.
int64_t SecsBetween(TDateTime aFrom, TDateTime aTo) {
    return RoundMSecsToSecs(aTo.MSecsSince(aFrom));
}

// The row of a file starting at aStart that lies nearest to aTime, with interval aInterval:
// (seconds from aStart to aTime + aInterval / 2, rounded) div aInterval. A time exactly half way
// takes the later row, so the row nearest the reference time is kept on both sides of a split.
int64_t NearestRow(TDateTime aStart, TDateTime aTime, int64_t aInterval) {
    const int64_t secs = RoundMSecsToSecs(aTime.MSecsSince(aStart) + aInterval * 500);
    return secs / aInterval;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMergeResult

std::string TMergeResult::MsgId() const {
    switch (Check) {
    case mcDestExists:
        return cMsgMergeDestExists;
    case mcTooFewFiles:
        return cMsgMergeTooFew;
    case mcInterval:
        return cMsgMergeInterval;
    case mcUnitInfo:
        return cMsgMergeUnitInfo;
    case mcChannel:
        return cMsgMergeChannel;
    case mcOverlap:
        return cMsgMergeOverlap;
    case mcDone:
    case mcNoSources:
        break;
    }
    return {};
}

std::string TMergeResult::Text() const {
    const std::string id = MsgId();
    if (id.empty())
        return {};
    std::string text = TranslateText(id);
    if (Check == mcChannel) {
        // The catalogue's text carries the one %d of the message id.
        const int size = std::snprintf(nullptr, 0, text.c_str(), Chan);
        std::string filled(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
        std::snprintf(filled.data(), filled.size(), text.c_str(), Chan);
        filled.resize(static_cast<size_t>(std::max(size, 0)));
        text = filled;
    }
    if (Check == mcInterval || Check == mcUnitInfo || Check == mcChannel || Check == mcOverlap)
        text += "\r\n" + File1 + "\r\n" + File2;
    return text;
}

// ---------------------------------------------------------------------------------------------
// TRecFileMerge

TRecFileMerge::TRecFileMerge() = default;

// The sources that the merge opened itself close with their TSource; open documents were only
// read, so nothing of theirs needs restoring.
TRecFileMerge::~TRecFileMerge() = default;

void TRecFileMerge::Progress(int aPosition) {
    FProgress = aPosition;
    if (FOnProgress)
        FOnProgress(aPosition);
}

TMergeResult TRecFileMerge::MergeSrcFiles(TRecFile* aData, const std::string& aSrcDir,
                                          const std::string& aDestFile) {
    FData = aData;
    FRefer = nullptr;
    FFiles.clear();
    Progress(0);

    // The destination is written from scratch: an existing file would be overwritten in part.
    std::error_code error;
    if (fs::exists(aDestFile, error))
        return TMergeResult(mcDestExists);

    if (!TakeSources(aSrcDir))
        return TMergeResult(mcTooFewFiles);
    if (FFiles.empty())
        return TMergeResult(mcNoSources);
    Progress(FProgress + 5);

    if (TMergeResult r = CheckSources(); !r.Done())
        return r;
    Progress(FProgress + 5);

    SortSources();
    AlignSources();
    if (TMergeResult r = CheckOrder(); !r.Done())
        return r;
    Progress(FProgress + 5);

    try {
        WriteDest(aDestFile);
    } catch (...) {
        // Half a merged file would pass for a whole one.
        std::error_code removeError;
        fs::remove(aDestFile, removeError);
        if (removeError)
            LogEvent(cLogRemoveDest, cIdent, lkError,
                     "Cannot remove " + Quoted(aDestFile) + ": " + removeError.message());
        throw;
    }
    Progress(100);
    return TMergeResult(mcDone);
}

bool TRecFileMerge::TakeSources(const std::string& aSrcDir) {
    std::vector<std::string> names;
    FindFiles(aSrcDir, "*.NHD", names);
    if (names.size() < 2)
        return false;
    // The folder's own order is arbitrary; in name order the reference file and the order of the
    // messages are the same on every run.
    std::sort(names.begin(), names.end());
    Progress(FProgress + 5);

    if (FData) {
        TSource data;
        data.File = FData;
        data.Start = SourceTime(*FData, true);
        data.End = SourceTime(*FData, false);
        data.Rows = FData->RowCount();
        // The reference file takes part only with rows in the range: outside it, it would add
        // nothing but break rows up to its own start.
        if (InRange(data))
            FFiles.push_back(std::move(data));
    }
    for (const std::string& name : names) {
        if (FData && SameFile(name, FData->FileName()))
            continue;
        TSource src;
        src.File = FOnGetOpened ? FOnGetOpened(name) : nullptr;
        const uint64_t size = src.File ? src.File->FileSize() : fs::file_size(name);
        if (size < static_cast<uint64_t>(cMinRecFileSize)) {
            // An empty history file (a recording or download that never got its headers) has no
            // interval and no times to merge by.
            LogEvent(cLogShortSource, cIdent, lkWarn,
                     "History file " + Quoted(name) + " is empty (" + std::to_string(size) +
                         " bytes) and is left out of the merge");
            continue;
        }
        if (!src.File) {
            src.Owned = std::make_unique<TRecFile>(name);
            src.Owned->LoadFileInfo(false);
            src.File = src.Owned.get();
        }
        src.Start = SourceTime(*src.File, true);
        src.End = SourceTime(*src.File, false);
        src.Rows = src.File->RowCount();
        if (InRange(src))
            FFiles.push_back(std::move(src));
    }
    FRefer = FData ? FData : (FFiles.empty() ? nullptr : FFiles.front().File);
    return true;
}

bool TRecFileMerge::InRange(const TSource& aSrc) const {
    switch (FRange) {
    case mrBefore:
        return aSrc.Start <= FReferTime;
    case mrAfter:
        return aSrc.End >= FReferTime;
    case mrAll:
        break;
    }
    return true;
}

TMergeResult TRecFileMerge::CheckSources() const {
    const TUnitInfo refUnit = FRefer->UnitInfo();
    for (const TSource& src : FFiles) {
        const TUnitInfo unit = src.File->UnitInfo();
        TMergeResult r;
        r.File1 = FRefer->FileName();
        r.File2 = src.File->FileName();
        if (unit.RecInterval != refUnit.RecInterval) {
            r.Check = mcInterval;
            return r;
        }
        if (std::memcmp(&unit, &refUnit, cUnitCompareBytes) != 0) {
            r.Check = mcUnitInfo;
            return r;
        }
        // Equal unit headers have equal channel counts.
        for (int i = 0; i < refUnit.ChanNum; ++i) {
            const TRecChan* a = FRefer->GetRecChan(i);
            const TRecChan* b = src.File->GetRecChan(i);
            if (!a || !b || std::memcmp(&a->Info(), &b->Info(), cChanCompareBytes) != 0) {
                r.Check = mcChannel;
                r.Chan = i;
                return r;
            }
        }
    }
    return TMergeResult(mcDone);
}

void TRecFileMerge::SortSources() {
    // Each position takes the earliest start of the positions after it.
    for (size_t i = 0; i < FFiles.size(); ++i)
        for (size_t j = i + 1; j < FFiles.size(); ++j)
            if (FFiles[j].Start < FFiles[i].Start)
                std::swap(FFiles[i], FFiles[j]);
}

void TRecFileMerge::AlignSources() {
    const int64_t interval = FRefer->RecInterval();
    if (FFiles.size() < 2 || interval <= 1)
        return;
    const TDateTime referStart = SourceTime(*FRefer, true);
    for (TSource& src : FFiles) {
        // Every file moves by at most half an interval to the nearest point of the reference's
        // grid; a file exactly half way moves towards the reference's start.
        const int64_t a = std::abs(SecsBetween(referStart, src.Start));
        const int64_t b = a % interval;
        if (b == 0)
            continue;
        int64_t shift = b > interval / 2 ? interval - b : -b;
        if (src.Start < referStart)
            shift = -shift;
        src.Start = src.Start.AddSeconds(shift);
        src.End = src.End.AddSeconds(shift);
    }
}

TMergeResult TRecFileMerge::CheckOrder() const {
    for (size_t i = 0; i + 1 < FFiles.size(); ++i) {
        if (FFiles[i + 1].Start < FFiles[i].End) {
            TMergeResult r;
            r.Check = mcOverlap;
            r.File1 = FFiles[i].File->FileName();
            r.File2 = FFiles[i + 1].File->FileName();
            return r;
        }
    }
    return TMergeResult(mcDone);
}

void TRecFileMerge::WriteDest(const std::string& aDestFile) {
    const TUnitInfo unit = FRefer->UnitInfo();
    const int n = unit.ChanNum;
    const int64_t interval = FRefer->RecInterval();
    const int64_t rowBytes = 2 * int64_t(n);

    TRecFile dest(aDestFile);
    dest.SetUnitInfo(unit);

    // The destination starts with its first source; after a reference time, with the row of that
    // source nearest to it.
    const TSource& first = FFiles.front();
    TDateTime start = first.Start;
    if (FRange == mrAfter && first.Start < FReferTime)
        start = start.AddSeconds(NearestRow(first.Start, FReferTime, interval) * interval);
    TRecInfo info = FRefer->RecInfo();
    info.StartTime = DateTimeToMark(start);
    info.EndTime = info.StartTime;
    info.RecCount = 0;
    dest.SetRecInfo(info);
    for (int i = 0; i < n; ++i)
        dest.SetChanInfo(i, FRefer->GetRecChan(i)->Info());
    dest.SetSumData(TSumData{});

    int64_t rows = 0; // rows written so far
    const auto endTime = [&] { return rows > 0 ? start.AddSeconds(interval * (rows - 1)) : start; };
    const auto commitRows = [&] {
        info.RecCount = static_cast<uint32_t>(rows);
        info.EndTime = DateTimeToMark(endTime());
        dest.SetRecInfo(info);
    };
    std::vector<char> buf;
    if (rowBytes > 0)
        buf.resize(static_cast<size_t>(std::max(cCopyBytes / rowBytes, int64_t(1)) * rowBytes));
    const int64_t bufRows = rowBytes > 0 ? static_cast<int64_t>(buf.size()) / rowBytes : 0;

    const size_t count = FFiles.size();
    for (size_t i = 0; i < count; ++i) {
        const TSource& src = FFiles[i];

        // The gap up to this source: a break row for every interval that lies more than half an
        // interval before its start. In a version-0 file the code reads as the scale's high end.
        const TDateTime end = endTime();
        if (src.Start > end) {
            int64_t a = SecsBetween(end, src.Start);
            int64_t breaks = 0;
            while (2 * a > 3 * interval) {
                ++breaks;
                a -= interval;
            }
            if (breaks > 0 && rowBytes > 0) {
                std::fill(buf.begin(), buf.end(), '\xFF');
                for (int64_t done = 0; done < breaks;) {
                    const int64_t k = std::min(bufRows, breaks - done);
                    dest.WriteX(buf.data(), k * rowBytes, RowOffset(n, rows + done));
                    done += k;
                }
            }
            rows += breaks;
            commitRows();
        }

        // The rows of this source within the range; the row nearest the reference time is kept.
        int64_t d = 0, e = int64_t(src.Rows) - 1;
        if (FRange == mrAfter && src.Start < FReferTime)
            d = NearestRow(src.Start, FReferTime, interval);
        if (FRange == mrBefore && src.End > FReferTime)
            e = std::min(e, NearestRow(src.Start, FReferTime, interval));
        d = std::max<int64_t>(d, 0);

        for (int64_t r = d; r <= e && rowBytes > 0;) {
            const int64_t want = std::min(bufRows, e - r + 1);
            const int64_t got = src.File->ReadX(buf.data(), want * rowBytes, RowOffset(n, r)) / rowBytes;
            if (got > 0)
                dest.WriteX(buf.data(), got * rowBytes, RowOffset(n, rows));
            rows += got;
            r += got;
            if (got < want) {
                // The file is shorter than when it was opened; the next gap is filled up to the
                // following source, so the later rows keep their times.
                LogEvent(cLogShortRows, cIdent, lkWarn,
                         "History file " + Quoted(src.File->FileName()) + " ended at row " +
                             std::to_string(r) + " of " + std::to_string(e + 1));
                break;
            }
        }
        commitRows();
        dest.SetSumData(src.File->SumData()); // the last source's totals remain
        Progress(20 + static_cast<int>((80 * i) / count));
    }
    LogEvent(cLogMerged, cIdent, lkInfo,
             std::to_string(count) + " history files merged into " + Quoted(aDestFile) + ", " +
                 std::to_string(rows) + " rows");
}
