# Decoder fuzz targets, one per format family. Seeds: the fixtures in tests/data/images (see
# fuzz/run-decoder-fuzzers.sh for the file patterns each target starts from).
foreach(family jpeg png gif bmp tiff stb pcx_pict webp_heif)
  quendrel_add_fuzzer(fuzz_decode_${family}
                      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_decode_${family}.cpp
                      LIBS quendrel_imaging)
endforeach()
