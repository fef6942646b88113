# Benchmarks

# kro-bench-load: loading and walking a history file of a million rows against a plain read loop.
add_executable(kro-bench-load loadBench.cpp)
target_link_libraries(kro-bench-load PRIVATE kro_core benchmark::benchmark)
