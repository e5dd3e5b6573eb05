# Decoders, one file per format, the dispatch on the file's first bytes, and the codec libraries
# they link. The libraries stay private: nothing outside imaging/ sees a codec header.
target_sources(quendrel_imaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_jpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_bmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_pending.cpp)

pkg_check_modules(QUENDREL_CODECS REQUIRED IMPORTED_TARGET libjpeg libpng zlib)
find_library(QUENDREL_GIF_LIBRARY gif REQUIRED)
find_path(QUENDREL_GIF_INCLUDE gif_lib.h REQUIRED)
target_include_directories(quendrel_imaging SYSTEM PRIVATE ${QUENDREL_GIF_INCLUDE})
target_link_libraries(quendrel_imaging PRIVATE PkgConfig::QUENDREL_CODECS ${QUENDREL_GIF_LIBRARY})
