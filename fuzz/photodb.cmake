# Fuzz targets of the photo database layer. Seeds: fuzz/photodb_seeds.py.
quendrel_add_fuzzer(fuzz_dbread SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/photodb_dbread.cpp
                    LIBS quendrel_photodb)
quendrel_add_fuzzer(fuzz_bmpreader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/photodb_bmpreader.cpp
                    LIBS quendrel_photodb)
