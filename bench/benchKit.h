// What the benchmarks share: the large sample history files they measure on, a settings folder of
// their own, and real and process CPU time.
#pragma once

#include "uRecFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// The size of the files the station is held to: a million rows of sixteen channels.
constexpr int cBenchRows = 1000000;
constexpr int cBenchChannels = 16;

// <temp>/kro-bench, kept between runs. KRO_HOME points at its "home" folder, so that anything that
// reads settings reads the benchmark's own.
std::filesystem::path BenchDir();

// The sample recording aName in BenchDir (rows and channels from aOptions), made with NewTestData
// unless a file of the right size is there from an earlier run.
std::string BenchFile(const std::string& aName, const TTestDataOptions& aOptions);
// The same for a file of cBenchRows × cBenchChannels, version 0.
std::string BenchFile(const std::string& aName);

// The recorders a fleet benchmark runs: for how long, on how many TCP ports of kro-sim, with how
// many recorders per port (1 … 255) of how many channels (1 … 125).
struct TFleetOptions {
    int Seconds = 60;
    int Ports = 16;
    int PerPort = 4;
    int Channels = 16;
};
// From --seconds, --ports, --per-port and --channels, each with a positive number; Seconds is
// aSeconds unless given. Anything else raises std::invalid_argument.
TFleetOptions ParseFleetOptions(int argc, char** argv, int aSeconds);

// The process's CPU time in milliseconds.
double CpuMSecs();

// A moment in real and process CPU time; the milliseconds since.
struct TStamp {
    std::chrono::steady_clock::time_point Real = std::chrono::steady_clock::now();
    double Cpu = CpuMSecs();
    double RealSince() const;
    double CpuSince() const;
};

struct TTimes {
    double RealMs = 0;
    double CpuMs = 0;
};

// The median real and CPU time of aRuns calls of aWork.
TTimes MedianTimes(int aRuns, const std::function<void()>& aWork);

// "  what   n ms real   n ms CPU" and "  what   ratio real   ratio CPU".
void PrintTimes(const char* aWhat, const TTimes& aTimes);
void PrintRatio(const char* aWhat, const TTimes& aTimes, const TTimes& aBase);
