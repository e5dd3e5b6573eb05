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
  ${CMAKE_CURRENT_LIST_DIR}/decode_tiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_stb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_psd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_pnm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_pcx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_pict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_webp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode_heif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heif_inner_sizes.cpp)

pkg_check_modules(QUENDREL_CODECS REQUIRED IMPORTED_TARGET
                  libjpeg libpng zlib libtiff-4 libwebp libwebpdemux libheif)
# stb_image is a header library: its reader code is compiled into decode_stb.cpp.
find_path(QUENDREL_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(QUENDREL_GIF_LIBRARY gif REQUIRED)
find_path(QUENDREL_GIF_INCLUDE gif_lib.h REQUIRED)
target_include_directories(quendrel_imaging SYSTEM PRIVATE ${QUENDREL_GIF_INCLUDE}
                                                          ${QUENDREL_STB_INCLUDE})
target_link_libraries(quendrel_imaging PRIVATE PkgConfig::QUENDREL_CODECS ${QUENDREL_GIF_LIBRARY})
