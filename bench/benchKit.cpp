/*
 * Shared helpers for the benchmarks: a folder in the temp directory reused between runs, whose
 * "home" subfolder KRO_HOME is set to, sample recordings made there only when no file of the right
 * size exists, process CPU and steady-clock timing, medians of repeated work, aligned result
 * lines, and fleet option parsing. BenchFile calls BenchDir first, so KRO_HOME is set before any
 * recording is written.
 */
#include "benchKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

fs::path BenchDir() {
    // Each call creates the folders if needed and sets KRO_HOME again, overwriting any earlier
    // value.
    const fs::path dir = fs::temp_directory_path() / "kro-bench";
    fs::create_directories(dir / "home");
    ::setenv("KRO_HOME", (dir / "home").c_str(), 1);
    return dir;
}

std::string BenchFile(const std::string& aName, const TTestDataOptions& aOptions) {
    const std::string name = (BenchDir() / aName).string();
    // The size a complete file must have, as the offset just past its last row; a file of any
    // other size, such as one left half-written, is made again.
    const auto expected = static_cast<uintmax_t>(RowOffset(aOptions.Channels, aOptions.Rows));
    std::error_code ec;
    // A missing file sets ec instead of throwing, so it also leads to the file being made.
    if (fs::file_size(name, ec) == expected && !ec)
        return name;
    std::printf("Creating %s ...\n", name.c_str());
    std::fflush(stdout);
    TRecFile(name).NewTestData(aOptions);
    // This overload throws if the new file cannot be read, rather than returning an error code.
    if (fs::file_size(name) != expected)
        throw std::runtime_error("the generated file " + name + " has not the expected size");
    return name;
}

std::string BenchFile(const std::string& aName) {
    TTestDataOptions options;
    options.Rows = cBenchRows;
    options.Channels = cBenchChannels;
    return BenchFile(aName, options);
}

double CpuMSecs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // For example, 2 s and 500,000,000 ns give 2500 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double TStamp::RealSince() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Real).count();
}

double TStamp::CpuSince() const {
    return CpuMSecs() - Cpu;
}

// Expects aRuns of at least one; with an even count the upper middle value is taken, so 4 runs
// give index 2.
TTimes MedianTimes(int aRuns, const std::function<void()>& aWork) {
    std::vector<double> real, cpu;
    for (int i = 0; i < aRuns; ++i) {
        const TStamp t0;
        aWork();
        cpu.push_back(t0.CpuSince());
        real.push_back(t0.RealSince());
    }
    std::sort(real.begin(), real.end());
    std::sort(cpu.begin(), cpu.end());
    return {real[real.size() / 2], cpu[cpu.size() / 2]};
}

void PrintTimes(const char* aWhat, const TTimes& aTimes) {
    std::printf("  %-34s %9.1f ms real %9.1f ms CPU\n", aWhat, aTimes.RealMs, aTimes.CpuMs);
}

void PrintRatio(const char* aWhat, const TTimes& aTimes, const TTimes& aBase) {
    std::printf("  %-34s %9.2f real %9.2f CPU\n", aWhat, aTimes.RealMs / aBase.RealMs,
                aTimes.CpuMs / aBase.CpuMs);
}

TFleetOptions ParseFleetOptions(int argc, char** argv, int aSeconds) {
    TFleetOptions o;
    o.Seconds = aSeconds;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // Every option takes the next argument as its value; atoi gives 0 for text that is not a
        // number, so that fails the positive check as well.
        if (i + 1 >= argc)
            throw std::invalid_argument(opt + " needs a value");
        const int v = std::atoi(argv[++i]);
        if (v < 1)
            throw std::invalid_argument(opt + " needs a positive number");
        if (opt == "--seconds")
            o.Seconds = v;
        else if (opt == "--ports")
            o.Ports = v;
        else if (opt == "--per-port")
            o.PerPort = std::min(v, 255);
        else if (opt == "--channels")
            o.Channels = std::min(v, 125);
        else
            throw std::invalid_argument("unknown option " + opt);
    }
    return o;
}
