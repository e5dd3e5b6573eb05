# Decoder tests; their fixtures live in tests/data/images.
target_sources(imaging_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/decode_formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_failures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_layouts_test.cpp)
