# The window's zoom and pan on a 24-megapixel photo, against the toolkit's resize alone.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(app_bench app_bench.cpp)
# Its own main() sets up Qt before the benchmarks run.
target_link_libraries(app_bench PRIVATE quendrel_app_lib benchmark::benchmark quendrel_warnings)
