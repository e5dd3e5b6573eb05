# Image toolkit benchmarks; bench/compare_peers.sh runs them beside other tools on the same inputs.
quendrel_add_benchmark(imaging_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imaging_bench.cpp
  LIBS quendrel_imaging quendrel_photodb)
