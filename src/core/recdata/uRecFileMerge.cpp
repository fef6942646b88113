#include "uRecFileMerge.h"

#include "uAppUtils.h"
#include "uRecFile.h"

#include <algorithm>
#include <cstdint>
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
    case mcTooManyRows:
        return cMsgMergeTooManyRows;
    case mcNoSpace:
        return cMsgMergeNoSpace;
    case mcDone:
        return cMsgMergeDone;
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
    if (Check == mcTooManyRows)
        text = FillText(text, {std::to_string(Rows)});
    if (Check == mcNoSpace)
        text = FillText(text, {std::to_string(Size), std::to_string(Free)});
    if (Check == mcDone) {
        text = FillText(text, {std::to_string(Rows), Dest});
        for (const TMergeGap& gap : Gaps)
            text += "\r\n" +
                    FillText(TranslateText(cMsgMergeGap),
                             {DateTimeToText(gap.Start), DateTimeToText(gap.End), std::to_string(gap.Rows)});
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// TRecFileMerge

TRecFileMerge::TRecFileMerge() = default;

// The sources that the merge opened itself close with their TSource; open documents were only
// read, so nothing of theirs needs restoring.
TRecFileMerge::~TRecFileMerge() = default;

std::string TRecFileMerge::ReferFileName(const std::string& aDataFile, const std::string& aSrcDir) {
    std::vector<std::string> names;
    FindFiles(aSrcDir, "*.NHD", names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (!aDataFile.empty() && SameFile(name, aDataFile))
            return name;
    // The first that the merge can take: an empty file is left out.
    for (const std::string& name : names) {
        std::error_code error;
        if (fs::file_size(name, error) >= static_cast<uint64_t>(cMinRecFileSize) && !error)
            return name;
    }
    return {};
}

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

    if (!TakeSources(aSrcDir, aDestFile))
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
    if (TMergeResult r = CheckSize(aDestFile); !r.Done())
        return r;
    Progress(FProgress + 5);

    TMergeResult result(mcDone);
    result.Dest = aDestFile;
    try {
        WriteDest(aDestFile, result);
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
    return result;
}

bool TRecFileMerge::TakeSources(const std::string& aSrcDir, const std::string& aDestFile) {
    std::vector<std::string> names;
    FindFiles(aSrcDir, "*.NHD", names);
    std::erase_if(names, [&](const std::string& aName) { return SameFile(aName, aDestFile); });
    if (names.size() < 2)
        return false;
    // The folder's own order is arbitrary; in name order the reference file and the order of the
    // messages are the same on every run.
    std::sort(names.begin(), names.end());
    Progress(FProgress + 5);
    // The active document is the reference only when it is one of the folder's files; a document
    // from elsewhere would add rows the folder does not hold.
    if (FData && std::none_of(names.begin(), names.end(),
                              [&](const std::string& aName) { return SameFile(aName, FData->FileName()); }))
        FData = nullptr;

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

namespace {

// The break rows that fill the gap from a last row at aEnd to a next row at aNext: one for every
// interval that lies more than half an interval before aNext.
int64_t GapRows(TDateTime aEnd, TDateTime aNext, int64_t aInterval) {
    if (aNext <= aEnd)
        return 0;
    const int64_t a = SecsBetween(aEnd, aNext);
    // a − k × I > 1.5 × I for k = 0 … count − 1.
    return 2 * a > 3 * aInterval ? (2 * a - 3 * aInterval - 1) / (2 * aInterval) + 1 : 0;
}

} // namespace

void TRecFileMerge::CopyRange(const TSource& aSrc, int64_t& aFirst, int64_t& aLast) const {
    // The row nearest the reference time is kept on both sides.
    const int64_t interval = FRefer->RecInterval();
    aFirst = 0;
    aLast = int64_t(aSrc.Rows) - 1;
    if (FRange == mrAfter && aSrc.Start < FReferTime)
        aFirst = NearestRow(aSrc.Start, FReferTime, interval);
    if (FRange == mrBefore && aSrc.End > FReferTime)
        aLast = std::min(aLast, NearestRow(aSrc.Start, FReferTime, interval));
    aFirst = std::max<int64_t>(aFirst, 0);
}

int64_t TRecFileMerge::PlanRows(TDateTime& aStart) const {
    const int64_t interval = FRefer->RecInterval();
    // The destination starts with its first source; after a reference time, with the row of that
    // source nearest to it.
    const TSource& first = FFiles.front();
    aStart = first.Start;
    if (FRange == mrAfter && first.Start < FReferTime)
        aStart = aStart.AddSeconds(NearestRow(first.Start, FReferTime, interval) * interval);
    int64_t rows = 0;
    for (const TSource& src : FFiles) {
        rows += GapRows(aStart.AddSeconds(interval * std::max<int64_t>(rows - 1, 0)), src.Start, interval);
        int64_t d = 0, e = 0;
        CopyRange(src, d, e);
        rows += std::max<int64_t>(e - d + 1, 0);
    }
    return rows;
}

TMergeResult TRecFileMerge::CheckSize(const std::string& aDestFile) const {
    TDateTime start;
    TMergeResult r;
    r.Dest = aDestFile;
    r.Rows = PlanRows(start);
    if (r.Rows > int64_t(UINT32_MAX)) {
        r.Check = mcTooManyRows;
        return r;
    }
    const int n = FRefer->UnitInfo().ChanNum;
    r.Size = static_cast<uint64_t>(RowOffset(n, r.Rows));
    std::string folder = fs::absolute(fs::path(aDestFile)).parent_path().string();
    if (FOnFreeSpace) {
        r.Free = FOnFreeSpace(folder);
    } else {
        std::error_code error;
        const fs::space_info space = fs::space(folder, error);
        // A disk that cannot be asked is left to the writes, which report their own failure.
        r.Free = error ? UINT64_MAX : space.available;
    }
    r.Check = r.Size > r.Free ? mcNoSpace : mcDone;
    return r;
}

void TRecFileMerge::WriteDest(const std::string& aDestFile, TMergeResult& aResult) {
    const TUnitInfo unit = FRefer->UnitInfo();
    const int n = unit.ChanNum;
    const int64_t interval = FRefer->RecInterval();
    const int64_t rowBytes = 2 * int64_t(n);

    TRecFile dest(aDestFile);
    dest.SetUnitInfo(unit);

    TDateTime start;
    PlanRows(start);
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

        // The gap up to this source. In a version-0 file the break code reads as the scale's high
        // end.
        if (const int64_t breaks = GapRows(endTime(), src.Start, interval); breaks > 0) {
            TMergeGap gap;
            gap.Start = start.AddSeconds(interval * rows);
            gap.End = start.AddSeconds(interval * (rows + breaks - 1));
            gap.Rows = breaks;
            aResult.Gaps.push_back(gap);
            if (rowBytes > 0) {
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

        int64_t d = 0, e = 0;
        CopyRange(src, d, e);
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
    aResult.Rows = rows;
    aResult.Size = static_cast<uint64_t>(RowOffset(n, rows));
    LogEvent(cLogMerged, cIdent, lkInfo,
             std::to_string(count) + " history files merged into " + Quoted(aDestFile) + ", " +
                 std::to_string(rows) + " rows");
}
