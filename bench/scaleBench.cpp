// kro-bench-scale: how the costs of a history file grow with its length.
//
// For files of 10^4, 10^5, 10^6, 10^7 and 3.2 x 10^7 rows x 16 channels (version 1, a wave with
// noise, spikes and breaks; 3.2 x 10^7 rows are a year at one row per second, 1 GB), made in the
// temporary folder at run time and deleted after their row of the table:
//   open      TRecFile + LoadFileInfo(true), against a plain read of the file's bytes into fresh
//             memory (new[] and pread) in the same run
//   memory    the growth of the resident set across opening, per sample: its anonymous part
//             (RssAnon, the memory taken and touched; the program code that first calls bring in
//             is not memory of the file), measured in a process of its own (this program with
//             --memory FILE), so that no memory freed before hides it; beside it the store's own
//             count of its bytes
//   reload    the trend view (1034 x 532, offscreen) loading the whole file again, and a window of
//             1 % of the rows in the middle of the file (the points loaded, not the painting)
//   stats     CalcStatistics over the whole file
//   export    ExportExcel2 of 10^5 rows (the whole file when shorter), in ns per row
// Each figure is the median of several runs (5 up to 10^6 rows, 3 beyond; 21 for the reloads). The
// end of the report gives the figures the row store is held to.
//
//   kro-bench-scale [--rows N,N,...] [--quick]
// --quick measures 10^4 ... 10^6 rows; --rows picks any sizes.
#include "benchKit.h"
#include "frmTrendView.h"
#include "uExcelExport.h"
#include "uRecFile.h"
#include "uRecStatistics.h"
#include "uRecView.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cChannels = 16;
constexpr int cExportRows = 100000;

struct TScaleRow {
    int Rows = 0;
    TTimes Open, Plain, Whole, Part, Stats, Export;
    int ExportRows = 0;
    double BytesPerSample = 0, NominalPerSample = 0;
};

// A version-1 file of aRows rows: channel c spans 100 c ... 100 c + 80 like the sample recording;
// its codes are a slow wave with noise, a spike now and then and a break now and then.
void MakeFile(const std::string& aName, int aRows) {
    fs::remove(aName);
    TRecFile f(aName);
    f.WriteRealData();
    TUnitInfo ui = f.UnitInfo();
    StrToFixed("Vantel-S10", ui.UnitName);
    ui.ChanNum = cChannels;
    ui.RecInterval = 1;
    ui.Version = 1;
    f.SetUnitInfo(ui);
    for (int c = 0; c < cChannels; ++c) {
        TChanInfo info{};
        StrToFixed("CH" + std::to_string(c + 1), info.ChanName);
        info.Low = 1000 * c;
        info.Range = 1000 * c + 800;
        info.AlmL = info.Low + 30;
        info.AlmH = info.Low + 770;
        info.Low_point = info.Range_point = info.AlmL_point = info.AlmH_point = 1;
        info.Point = 1;
        info.LineX = 1;
        info.LineColor = 0x00FF00u >> (c % 8);
        info.Display = 1;
        f.SetChanInfo(c, info);
    }
    TRecInfo ri{};
    const TDateTime start = TDateTime::Encode(2021, 1, 1, 0, 0, 0);
    ri.StartTime = DateTimeToMark(start);
    ri.EndTime = DateTimeToMark(start.AddSeconds(int64_t(aRows) - 1));
    ri.RecCount = static_cast<uint32_t>(aRows);
    f.SetRecInfo(ri);
    const int chunk = 65536;
    std::vector<uint16_t> codes(size_t(chunk) * cChannels);
    uint32_t seed = 12345;
    for (int r0 = 0; r0 < aRows; r0 += chunk) {
        const int count = std::min(chunk, aRows - r0);
        for (int r = 0; r < count; ++r) {
            const int row = r0 + r;
            const double wave = std::sin(row * 0.0001);
            for (int c = 0; c < cChannels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                uint16_t code = static_cast<uint16_t>(32767 + 25000 * wave + double(seed >> 22) - 512);
                if ((seed & 0xFFFFF) == 7)
                    code = 0xFFFF; // a break
                else if ((seed & 0x3FFFF) == 9)
                    code = static_cast<uint16_t>(seed >> 16 & 1 ? 65000 : 300); // a spike
                codes[size_t(r) * cChannels + size_t(c)] = code;
            }
        }
        f.WriteX(codes.data(), int64_t(count) * cChannels * 2, RowOffset(cChannels, r0));
    }
}

// The anonymous part of the resident set (RssAnon): the memory a process has taken and touched,
// without the pages of program code that the first call of a function brings in.
uint64_t AnonResidentBytes() {
    uint64_t kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "RssAnon:", 8) == 0)
                kb = std::strtoull(line + 8, nullptr, 10);
        std::fclose(f);
    }
    return kb * 1024;
}

// The resident set's growth across opening, and the store's own count, per sample: printed by
// "kro-bench-scale --memory FILE", a fresh process that has opened nothing before.
int PrintMemory(const char* aName) {
    const uint64_t before = AnonResidentBytes();
    TRecFile f(aName);
    f.LoadFileInfo(true);
    const uint64_t after = AnonResidentBytes();
    const double samples = double(f.RowCount()) * f.ColCount();
    std::printf("%.6f %.6f\n", double(after - before) / samples, double(f.MemoryBytes()) / samples);
    return 0;
}

void MeasureMemory(const char* aSelf, const std::string& aName, TScaleRow& aRow) {
    const std::string command = "'" + std::string(aSelf) + "' --memory '" + aName + "'";
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        if (std::fscanf(p, "%lf %lf", &aRow.BytesPerSample, &aRow.NominalPerSample) != 2)
            aRow.BytesPerSample = aRow.NominalPerSample = -1;
        ::pclose(p);
    }
}

// The file's bytes into memory that has not been touched yet.
void PlainRead(const std::string& aName) {
    const int fd = ::open(aName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + aName);
    const size_t size = static_cast<size_t>(fs::file_size(aName));
    std::unique_ptr<char[]> bytes(new char[size]);
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, bytes.get() + done, std::min<size_t>(size - done, 1 << 30), off_t(done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != size)
        throw std::runtime_error("short read of " + aName);
    // The bytes must count as used.
    asm volatile("" : : "r"(bytes.get()) : "memory");
}

class TTrendFactory : public TViewFactory {
public:
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override {
        return aKind == cvkTrend ? new TTrendView(&aDoc) : nullptr;
    }
};

TScaleRow Measure(const char* aSelf, int aRows) {
    TScaleRow row;
    row.Rows = aRows;
    const int runs = aRows <= 1000000 ? 5 : 3;
    const std::string name =
        (fs::temp_directory_path() / ("kro-bench-scale-" + std::to_string(aRows) + ".NHD")).string();
    const std::string outName = (fs::temp_directory_path() / "kro-bench-scale-export.xls").string();
    std::printf("  %d rows: making the file ...\n", aRows);
    std::fflush(stdout);
    MakeFile(name, aRows);
    MeasureMemory(aSelf, name, row);

    // Opening against the plain read, taken in turns.
    std::vector<double> open, openCpu, plain, plainCpu;
    for (int i = 0; i < runs; ++i) {
        {
            const TStamp t;
            PlainRead(name);
            plain.push_back(t.RealSince());
            plainCpu.push_back(t.CpuSince());
        }
        auto f = std::make_unique<TRecFile>(name);
        const TStamp t;
        f->LoadFileInfo(true);
        open.push_back(t.RealSince());
        openCpu.push_back(t.CpuSince());
        // Creating the record file (open and lock) is counted too: it is part of opening.
        f.reset();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    row.Open = {median(open), median(openCpu)};
    row.Plain = {median(plain), median(plainCpu)};

    TTrendFactory factory;
    SetViewFactory(&factory);
    auto* doc = new TRecDocMgr(name);
    TRecFile& file = doc->Data();
    file.LoadFileInfo(true);
    auto* trend = static_cast<TTrendView*>(doc->GetTrendView());
    trend->resize(1034, 532);
    trend->UpdateView();
    QCoreApplication::sendPostedEvents();
    const TDateTime start = file.GetStartTime(), end = file.RowToTime(aRows - 1);
    int loads = trend->LoadCount();
    const auto reload = [&](TDateTime aFrom, TDateTime aTo) {
        trend->SetTimeRange(aFrom, aTo);
        QCoreApplication::sendPostedEvents(trend);
        if (trend->LoadCount() != ++loads)
            throw std::runtime_error("the trend view did not reload");
    };
    // Reloads take milliseconds: many runs steady their medians.
    const int reloads = 21;
    row.Whole = MedianTimes(reloads, [&] { reload(start, end); });
    int turn = 0;
    row.Part = MedianTimes(reloads, [&] {
        // 1 % of the rows, a little further on each turn.
        const int first = aRows / 4 + (turn++) * (aRows / 100);
        reload(file.RowToTime(first), file.RowToTime(first + aRows / 100));
    });
    row.Stats = MedianTimes(runs, [&] { CalcStatistics(file, 0, aRows - 1, 1, 20.0, 60.0); });
    row.ExportRows = std::min(aRows, cExportRows);
    const int from = (aRows - row.ExportRows) / 2;
    row.Export = MedianTimes(std::min(runs, 3),
                             [&] { ExportExcel2(file, outName, from, from + row.ExportRows - 1, 1, {}); });
    delete doc;
    SetViewFactory(nullptr);
    fs::remove(outName);
    fs::remove(name);
    return row;
}

std::vector<int> ParseSizes(int argc, char** argv) {
    std::vector<int> sizes = {10000, 100000, 1000000, 10000000, 32000000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            sizes = {10000, 100000, 1000000};
        } else if (arg == "--rows" && i + 1 < argc) {
            sizes.clear();
            std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                sizes.push_back(static_cast<int>(std::stod(list.substr(at, comma - at))));
                at = comma + 1;
            }
        } else {
            throw std::invalid_argument("usage: kro-bench-scale [--rows N,N,...] [--quick]");
        }
    }
    return sizes;
}

const TScaleRow* Find(const std::vector<TScaleRow>& aRows, int aCount) {
    for (const TScaleRow& r : aRows)
        if (r.Rows == aCount)
            return &r;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return PrintMemory(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchDir(); // the benchmark's own settings
    QApplication app(argc, argv);
    std::vector<TScaleRow> table;
    try {
        const std::vector<int> sizes = ParseSizes(argc, argv);
        std::printf("kro-bench-scale: rows x %d channels, version 1, medians (real time; CPU in brackets)\n",
                    cChannels);
        for (int rows : sizes)
            table.push_back(Measure(argv[0], rows));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-scale: %s\n", e.what());
        return 1;
    }

    std::printf("\n%10s %9s %9s %6s %7s %7s %10s %10s %9s %10s\n", "rows", "open ms", "plain ms", "ratio",
                "B/smp", "store", "reload ms", "1% ms", "stats ms", "export");
    for (const TScaleRow& r : table)
        std::printf("%10d %9.1f %9.1f %6.2f %7.3f %7.3f %10.2f %10.2f %9.1f %7.0f ns/row\n", r.Rows,
                    r.Open.RealMs, r.Plain.RealMs, r.Open.RealMs / r.Plain.RealMs, r.BytesPerSample,
                    r.NominalPerSample, r.Whole.RealMs, r.Part.RealMs, r.Stats.RealMs,
                    r.Export.RealMs * 1e6 / r.ExportRows);
    std::printf("%10s %9s %9s %6s %7s %7s %10s %10s %9s\n", "(CPU)", "", "", "", "", "", "", "", "");
    for (const TScaleRow& r : table)
        std::printf("%10d %9.1f %9.1f %6.2f %7s %7s %10.2f %10.2f %9.1f %7.0f ns/row\n", r.Rows, r.Open.CpuMs,
                    r.Plain.CpuMs, r.Open.CpuMs / r.Plain.CpuMs, "", "", r.Whole.CpuMs, r.Part.CpuMs,
                    r.Stats.CpuMs, r.Export.CpuMs * 1e6 / r.ExportRows);
    std::printf("  B/smp: growth of the anonymous resident set (RssAnon) across opening, per sample;\n"
                "  store: the store's own count of its bytes per sample\n");

    std::printf("\nThe row store is held to:\n");
    double worst = 0;
    for (const TScaleRow& r : table)
        worst = std::max(worst, r.BytesPerSample);
    std::printf("  resident memory after opening, worst size:  %.3f bytes per sample (at most 2.2)   %s\n",
                worst, worst <= 2.2 ? "yes" : "NO");
    if (const TScaleRow* m = Find(table, 1000000))
        std::printf("  opening 10^6 x 16 against a plain read:     %.2f real, %.2f CPU (at most 1.5)   %s\n",
                    m->Open.RealMs / m->Plain.RealMs, m->Open.CpuMs / m->Plain.CpuMs,
                    m->Open.RealMs / m->Plain.RealMs <= 1.5 ? "yes" : "NO");
    const TScaleRow* small = Find(table, 100000);
    const TScaleRow* large = Find(table, 32000000);
    if (small != nullptr && large != nullptr)
        std::printf("  whole-range reload, 3.2 x 10^7 against 10^5: %.2f real, %.2f CPU (at most 2)     %s\n",
                    large->Whole.RealMs / small->Whole.RealMs, large->Whole.CpuMs / small->Whole.CpuMs,
                    large->Whole.RealMs / small->Whole.RealMs <= 2 ? "yes" : "NO");
    return 0;
}
