// kro-bench-load: what opening a large history file costs.
//
// A file of 1,000,000 rows x 16 channels (version 1) is made once in <temp>/kro-bench and reused
// by later runs. Three things are timed, each the median of five runs:
//   Load      create a TRecFile and LoadFileInfo(true): read every row into the store
//   Walk      one IterateData over all rows of a loaded file, the row walk of every view
//   Baseline  the least any loader can do: read the same data area with plain positional reads of
//             the loader's read size and convert each raw code to a double with the channel's
//             scale, into one array allocated beforehand
// and then the ratios Load/Baseline and Walk/Baseline, in real and in CPU time. A second baseline
// writes into a freshly allocated array each run: the difference to the first is what touching
// new memory costs, which every loader into memory pays.
//
// Memory: the store's bytes per sample are measured as the growth of the process's resident set
// (VmRSS) across the first load, divided by rows x channels; the store's own count of its bytes
// (MemoryBytes) is printed beside it.
#include "benchKit.h"
#include "uRecFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cRows = cBenchRows;
constexpr int cChannels = cBenchChannels;
constexpr double cSamples = double(cRows) * cChannels;

std::string GFileName;

// The sample file, version 1, unless a complete one is there from an earlier run.
void PrepareFile() {
    TTestDataOptions opt;
    opt.Rows = cRows;
    opt.Channels = cChannels;
    opt.Version = 1;
    GFileName = BenchFile("load-1000000x16.NHD", opt);
}

uint64_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct TMemory {
    double MeasuredPerSample = 0;
    double NominalPerSample = 0;
};

// Runs before any benchmark, so that no freed memory of an earlier load hides the growth.
TMemory MeasureMemory() {
    const uint64_t before = ResidentBytes();
    TRecFile file(GFileName);
    file.LoadFileInfo(true);
    const uint64_t after = ResidentBytes();
    TMemory m;
    m.MeasuredPerSample = double(after - before) / cSamples;
    m.NominalPerSample = double(file.MemoryBytes()) / cSamples;
    return m;
}

void BM_Load(benchmark::State& aState) {
    for (auto _ : aState) {
        auto file = std::make_unique<TRecFile>(GFileName);
        file->LoadFileInfo(true);
        benchmark::DoNotOptimize(file->RowCount());
        aState.PauseTiming(); // freeing the store is not part of loading
        file.reset();
        aState.ResumeTiming();
    }
    aState.counters["samples/s"] =
        benchmark::Counter(cSamples, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Walk(benchmark::State& aState) {
    TRecFile file(GFileName);
    file.LoadFileInfo(true);
    for (auto _ : aState) {
        double sum = 0;
        int visited = 0;
        file.IterateData(
            [&](int, int aLen, TDateTime, const double* aYs) {
                for (int j = 0; j < aLen; ++j)
                    sum += aYs[j];
                ++visited;
            },
            0, file.RowCount() - 1, 1, true);
        benchmark::DoNotOptimize(sum);
        if (visited != cRows)
            aState.SkipWithError("the walk did not visit every row");
    }
    aState.counters["samples/s"] =
        benchmark::Counter(cSamples, benchmark::Counter::kIsIterationInvariantRate);
}

// aFreshArray: allocate the values anew in every run, so that the baseline pays for touching new
// memory as a loader does; otherwise the array is allocated and touched once, as the baseline
// proper demands.
void RunBaseline(benchmark::State& aState, bool aFreshArray) {
    // The scales come from the headers, read outside the timing.
    TRecFile header(GFileName);
    header.LoadFileInfo(false);
    std::vector<double> lo(cChannels), span(cChannels);
    for (int j = 0; j < cChannels; ++j) {
        const TRecChan* c = header.GetRecChan(j);
        lo[j] = c->ScaleMin();
        span[j] = c->ScaleMax() - c->ScaleMin();
    }
    const double divisor = header.Version() == 1 ? 65534.0 : 65535.0;
    const int64_t dataOffset = DataOffset(cChannels);

    // The loader's read size: whole blocks of 1024 rows, about 4 MB and at most 16 blocks a read.
    const int64_t rowBytes = 2 * cChannels;
    const int readRows =
        static_cast<int>(std::clamp<int64_t>((4 << 20) / (rowBytes * cBlockRows), 1, 16)) * cBlockRows;
    std::vector<uint16_t> raw(static_cast<size_t>(readRows) * cChannels);
    const size_t valueCount = static_cast<size_t>(cRows) * cChannels;
    std::unique_ptr<double[]> values;
    if (!aFreshArray)
        values = std::make_unique<double[]>(valueCount); // zeroed: touched once, outside the timing

    const int fd = ::open(GFileName.c_str(), O_RDONLY);
    if (fd < 0) {
        aState.SkipWithError("cannot open the file");
        return;
    }
    for (auto _ : aState) {
        if (aFreshArray) {
            aState.PauseTiming();
            values.reset();
            aState.ResumeTiming();
            values.reset(new double[valueCount]); // untouched pages, like a new store
        }
        double* out = values.get();
        for (int row = 0; row < cRows; row += readRows) {
            const int rows = std::min(readRows, cRows - row);
            const size_t bytes = static_cast<size_t>(rows) * rowBytes;
            if (::pread(fd, raw.data(), bytes, dataOffset + int64_t(row) * rowBytes) != ssize_t(bytes)) {
                aState.SkipWithError("short read");
                break;
            }
            const uint16_t* in = raw.data();
            for (int r = 0; r < rows; ++r)
                for (int j = 0; j < cChannels; ++j)
                    *out++ = lo[j] + *in++ / divisor * span[j];
        }
        benchmark::DoNotOptimize(values.get());
        benchmark::ClobberMemory();
    }
    ::close(fd);
    aState.counters["samples/s"] =
        benchmark::Counter(cSamples, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Baseline(benchmark::State& aState) {
    RunBaseline(aState, false);
}
void BM_BaselineFreshArray(benchmark::State& aState) {
    RunBaseline(aState, true);
}

BENCHMARK(BM_Baseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BaselineFreshArray)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The console report, keeping the median real and CPU times of each benchmark for the ratios.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    struct TTimes {
        double RealMs = 0, CpuMs = 0;
    };
    explicit TMedianReporter(OutputOptions aOptions) : ConsoleReporter(aOptions) {}

    void ReportRuns(const std::vector<Run>& aRuns) override {
        for (const Run& run : aRuns)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // The adjusted times are in the run's unit, which is milliseconds for all of them.
                FMedians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        ConsoleReporter::ReportRuns(aRuns);
    }
    TTimes Median(const std::string& aName) const {
        const auto it = FMedians.find(aName);
        return it == FMedians.end() ? TTimes{} : it->second;
    }

private:
    std::map<std::string, TTimes> FMedians;
};

void PrintLine(const char* aWhat, const TMedianReporter::TTimes& aTimes,
               const TMedianReporter::TTimes& aBase) {
    std::printf("  %-38s %8.1f ms real %8.1f ms CPU", aWhat, aTimes.RealMs, aTimes.CpuMs);
    if (&aTimes != &aBase && aBase.RealMs > 0 && aBase.CpuMs > 0)
        std::printf("   / baseline: %5.2f real %5.2f CPU", aTimes.RealMs / aBase.RealMs,
                    aTimes.CpuMs / aBase.CpuMs);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        PrepareFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-load: %s\n", e.what());
        return 1;
    }
    const TMemory mem = MeasureMemory();

    TMedianReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                     : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto base = reporter.Median("BM_Baseline");
    std::printf("\n%d rows x %d channels, medians of 5 runs\n", cRows, cChannels);
    PrintLine("baseline (read + convert)", base, base);
    PrintLine("baseline, array not preallocated", reporter.Median("BM_BaselineFreshArray"), base);
    PrintLine("load (TRecFile + LoadFileInfo(true))", reporter.Median("BM_Load"), base);
    PrintLine("walk (IterateData)", reporter.Median("BM_Walk"), base);
    // A loader cannot reuse memory that is already faulted in: the store it fills is new. Against a
    // baseline that also writes into new memory, the ratio shows what the decoding itself adds.
    PrintLine("load against the fresh-array baseline", reporter.Median("BM_Load"),
              reporter.Median("BM_BaselineFreshArray"));
    std::printf("  store: %.2f bytes per sample (resident set growth of the first load); "
                "%.2f nominal (the store's own count)\n",
                mem.MeasuredPerSample, mem.NominalPerSample);
    benchmark::Shutdown();
    return 0;
}
