# Saving photo databases: what the user waits for after pressing Save.
quendrel_add_benchmark(photodb_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/photodb_bench.cpp
  LIBS quendrel_photodb)
