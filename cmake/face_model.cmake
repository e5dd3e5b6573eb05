# The CNN face detector's model (mmod_human_face_detector.dat): where the build takes it from and
# how each program gets it. The Linux programs read it from a file beside them or under the
# install prefix (faces/model_data_posix.cpp); the Windows programs carry it inside the program
# file as the RCDATA resource "FACE_MODEL" (faces/model_data_windows.cpp). A build cannot do
# without it: configuring one without the model fails here, instead of giving programs that
# silently find no faces with the CNN detector.
#
# QUENDREL_FACE_MODEL names the file. When it is not given, a Windows build takes the one
# scripts/windows-codecs puts into the codec prefix, and any other the one scripts/dlib-data
# fetches (QUENDREL_DLIB_DATA_DIR, which also holds dlib's example faces for the tests).
include(GNUInstallDirs)

set(QUENDREL_DLIB_DATA_DIR "" CACHE PATH
    "Folder made by scripts/dlib-data (the face model and the example faces); empty: run it")
if(NOT QUENDREL_DLIB_DATA_DIR)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/dlib-data
                  OUTPUT_VARIABLE dlib_data RESULT_VARIABLE dlib_data_status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT dlib_data_status EQUAL 0)
    message(FATAL_ERROR "scripts/dlib-data could not fetch the face model")
  endif()
  set(QUENDREL_DLIB_DATA_DIR ${dlib_data} CACHE PATH
      "Folder made by scripts/dlib-data (the face model and the example faces); empty: run it" FORCE)
endif()

set(QUENDREL_FACE_MODEL "" CACHE FILEPATH
    "The CNN face detector's model, mmod_human_face_detector.dat")
set(QUENDREL_FACE_MODEL_NAME mmod_human_face_detector.dat)
if(NOT QUENDREL_FACE_MODEL)
  set(candidate ${QUENDREL_DLIB_DATA_DIR}/${QUENDREL_FACE_MODEL_NAME})
  if(WIN32 AND QUENDREL_WINDOWS_PREFIX
     AND EXISTS ${QUENDREL_WINDOWS_PREFIX}/share/quendrel/${QUENDREL_FACE_MODEL_NAME})
    set(candidate ${QUENDREL_WINDOWS_PREFIX}/share/quendrel/${QUENDREL_FACE_MODEL_NAME})
  endif()
  set(QUENDREL_FACE_MODEL ${candidate} CACHE FILEPATH
      "The CNN face detector's model, mmod_human_face_detector.dat" FORCE)
endif()
if(NOT EXISTS "${QUENDREL_FACE_MODEL}")
  message(FATAL_ERROR
          "The CNN face model was not found (QUENDREL_FACE_MODEL is '${QUENDREL_FACE_MODEL}'). "
          "Run scripts/dlib-data (or, for Windows, scripts/windows-codecs, which puts it into the "
          "prefix's share/quendrel), or set -DQUENDREL_FACE_MODEL=PATH to "
          "${QUENDREL_FACE_MODEL_NAME}.")
endif()

if(WIN32)
  # windres finds the resource's file through the include folders: a copy under its fixed name
  # in a folder of its own keeps the .rc files free of paths. configure_file copies it again
  # whenever the model changes.
  set(QUENDREL_FACE_MODEL_DIR ${CMAKE_BINARY_DIR}/face_model)
  configure_file(${QUENDREL_FACE_MODEL} ${QUENDREL_FACE_MODEL_DIR}/${QUENDREL_FACE_MODEL_NAME}
                 COPYONLY)
else()
  # Installed where model_data_posix.cpp looks: share/quendrel beside the bin folder.
  install(FILES ${QUENDREL_FACE_MODEL} DESTINATION ${CMAKE_INSTALL_DATADIR}/quendrel)
endif()

# Builds the model into a Windows target whose .rc file names the FACE_MODEL resource.
function(quendrel_embed_face_model target rc_file)
  if(WIN32)
    target_include_directories(${target} PRIVATE ${QUENDREL_FACE_MODEL_DIR})
    set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS
                 ${QUENDREL_FACE_MODEL_DIR}/${QUENDREL_FACE_MODEL_NAME})
  endif()
endfunction()

# Puts the model beside a Linux executable that finds faces, so that it runs from the build tree.
function(quendrel_face_model_beside target)
  if(NOT WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUENDREL_FACE_MODEL}
                               $<TARGET_FILE_DIR:${target}>)
  endif()
endfunction()
