# dlib as the programs link it, on Linux (Debian's library) and on Windows (the static library
# scripts/windows-codecs builds from Debian's source package): both face detectors on dlib's
# example pictures. The Windows test program carries the CNN model as its own FACE_MODEL resource,
# read through faces/model_data_windows.cpp as the programs read theirs.
#
# QUENDREL_DLIB_EXAMPLES names dlib's examples/faces folder (pictures, training.xml, testing.xml);
# by default the one of scripts/dlib-data (QUENDREL_DLIB_DATA_DIR), else the codec prefix's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUENDREL_LINK_TEST_DLIB REQUIRED IMPORTED_TARGET dlib-1)
set(QUENDREL_DLIB_EXAMPLES "" CACHE PATH "dlib's examples/faces folder, for the dlib link test")
if(NOT QUENDREL_DLIB_EXAMPLES AND QUENDREL_DLIB_DATA_DIR)
  set(QUENDREL_DLIB_EXAMPLES ${QUENDREL_DLIB_DATA_DIR}/faces)
elseif(NOT QUENDREL_DLIB_EXAMPLES AND WIN32)
  set(QUENDREL_DLIB_EXAMPLES ${QUENDREL_WINDOWS_PREFIX}/share/dlib/examples/faces)
endif()

if(QUENDREL_DLIB_EXAMPLES AND QUENDREL_FACE_MODEL)
  quendrel_add_test(dlib_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlib_link_test.cpp
                    LIBS quendrel_imaging PkgConfig::QUENDREL_LINK_TEST_DLIB)
  # Debian's dlib-1.pc names BLAS, LAPACK and the image libraries by path, which pkg-config gives
  # as linker options ahead of the objects; listed as libraries they follow the objects that use
  # them.
  target_link_libraries(dlib_link_test PRIVATE ${QUENDREL_LINK_TEST_DLIB_LDFLAGS_OTHER})
  target_compile_definitions(dlib_link_test PRIVATE
                             QUENDREL_DLIB_EXAMPLES="${QUENDREL_DLIB_EXAMPLES}"
                             QUENDREL_TEST_FACE_MODEL="${QUENDREL_FACE_MODEL}")
  if(WIN32)
    target_sources(dlib_link_test PRIVATE ${QUENDREL_SOURCE_ROOT}/faces/model_data_windows.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/dlib_link_test.rc)
    quendrel_embed_face_model(dlib_link_test ${CMAKE_CURRENT_LIST_DIR}/dlib_link_test.rc)
  endif()
endif()
