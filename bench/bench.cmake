# Benchmarks

# kro-bench-load: loading and walking a history file of a million rows against a plain read loop.
add_executable(kro-bench-load loadBench.cpp)
target_link_libraries(kro-bench-load PRIVATE kro_core benchmark::benchmark)

if(TARGET kro_gui)
  # kro-bench-grid: opening a million-row file with and without its grid view (offscreen).
  add_executable(kro-bench-grid gridbench.cpp)
  target_link_libraries(kro-bench-grid PRIVATE kro_gui benchmark::benchmark)
endif()

# kro-bench-link: request/reply round trip through a link against kro-sim, idle link CPU, next to mbpoll.
add_executable(kro-bench-link linkbench.cpp ${PROJECT_SOURCE_DIR}/tests/core/comm/SimProcess.cpp)
target_link_libraries(kro-bench-link PRIVATE kro_core benchmark::benchmark)
add_dependencies(kro-bench-link kro-sim)

if(TARGET kro_gui)
  # kro-bench-trend: from UpdateView to a drawn trend view, and a range-bar reload, against the load.
  add_executable(kro-bench-trend trendbench.cpp)
  target_link_libraries(kro-bench-trend PRIVATE kro_gui benchmark::benchmark)
endif()

if(TARGET kro_gui)
  # kro-bench-polar: rebuilding the polar curve of a million-row file against one row walk.
  add_executable(kro-bench-polar polarbench.cpp)
  target_link_libraries(kro-bench-polar PRIVATE kro_gui)
endif()

# kro-bench-tools: statistics against one row walk, the spreadsheet export against a plain writer.
add_executable(kro-bench-tools toolsBench.cpp)
target_link_libraries(kro-bench-tools PRIVATE kro_core)
