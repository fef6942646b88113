# Benchmarks

# What they share: the sample files in <temp>/kro-bench, real and CPU time, medians, the options of
# the fleet benchmarks, the probe device of the link benchmarks.
add_library(kro_benchkit STATIC benchKit.cpp benchProbe.cpp)
target_include_directories(kro_benchkit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kro_benchkit PUBLIC kro_core)

# kro-bench-load: loading and walking a history file of a million rows against a plain read loop.
add_executable(kro-bench-load loadBench.cpp)
target_link_libraries(kro-bench-load PRIVATE kro_benchkit benchmark::benchmark)

# kro-bench-link: request/reply round trip through a link against kro-sim, idle link CPU, next to mbpoll;
# reconnects to a refused port and the linker thread's pace during a connect that never completes.
add_executable(kro-bench-link linkbench.cpp ${PROJECT_SOURCE_DIR}/tests/support/SimProcess.cpp
  ${PROJECT_SOURCE_DIR}/tests/core/comm/TcpPeer.cpp)
target_link_libraries(kro-bench-link PRIVATE kro_benchkit benchmark::benchmark)
add_dependencies(kro-bench-link kro-sim)

# kro-bench-record: 64 recorders of 16 channels on 16 TCP ports of kro-sim for 60 s: rows per file, CPU.
add_executable(kro-bench-record recordBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/SimProcess.cpp)
target_link_libraries(kro-bench-record PRIVATE kro_benchkit)
add_dependencies(kro-bench-record kro-sim)

# kro-bench-tools: statistics against one row walk, the spreadsheet export against a plain writer.
add_executable(kro-bench-tools toolsBench.cpp)
target_link_libraries(kro-bench-tools PRIVATE kro_benchkit)

if(TARGET kro_gui)
  # kro-bench-grid: opening a million-row file with and without its grid view (offscreen).
  add_executable(kro-bench-grid gridbench.cpp)
  target_link_libraries(kro-bench-grid PRIVATE kro_gui kro_benchkit benchmark::benchmark)

  # kro-bench-trend: from UpdateView to a drawn trend view, and a range-bar reload, against the load.
  add_executable(kro-bench-trend trendbench.cpp)
  target_link_libraries(kro-bench-trend PRIVATE kro_gui kro_benchkit benchmark::benchmark)

  # kro-bench-scale: open, memory, trend reloads, statistics and export from 10^4 to 3.2 x 10^7 rows.
  add_executable(kro-bench-scale scaleBench.cpp)
  target_link_libraries(kro-bench-scale PRIVATE kro_gui kro_benchkit)

  # kro-bench-polar: rebuilding the polar curve of a million-row file against one row walk.
  add_executable(kro-bench-polar polarbench.cpp)
  target_link_libraries(kro-bench-polar PRIVATE kro_gui kro_benchkit)

  # kro-bench-digit: the station's main-thread CPU with a digit view of 64 recorders x 16 channels.
  add_executable(kro-bench-digit digitBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/SimProcess.cpp)
  target_link_libraries(kro-bench-digit PRIVATE kro_gui kro_benchkit)
  add_dependencies(kro-bench-digit kro-sim)
endif()

# kro-bench-tree: loading a device tree file of 10,000 … 80,000 recorders (linear in its size).
add_executable(kro-bench-tree treeBench.cpp)
target_link_libraries(kro-bench-tree PRIVATE kro_core)

# kro-bench-download: a history download over loopback TCP against the link's limit (block / round trip).
add_executable(kro-bench-download downloadBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/SimProcess.cpp)
target_link_libraries(kro-bench-download PRIVATE kro_benchkit)
add_dependencies(kro-bench-download kro-sim)
