# The CNN face detector's model (mmod_human_face_detector.dat). The Windows programs carry it
# inside the program file as the RCDATA resource "FACE_MODEL" (faces/model_data_windows.cpp reads
# it), so a Windows build cannot do without it: configuring one without the model fails here,
# instead of giving programs that silently find no faces with the CNN detector.
#
# QUENDREL_FACE_MODEL names the file. A Windows build takes the one scripts/windows-codecs puts
# into the codec prefix when it is not given.
set(QUENDREL_FACE_MODEL "" CACHE FILEPATH
    "The CNN face detector's model, mmod_human_face_detector.dat")
set(QUENDREL_FACE_MODEL_NAME mmod_human_face_detector.dat)

if(WIN32)
  if(NOT QUENDREL_FACE_MODEL AND QUENDREL_WINDOWS_PREFIX)
    set(candidate ${QUENDREL_WINDOWS_PREFIX}/share/quendrel/${QUENDREL_FACE_MODEL_NAME})
    if(EXISTS ${candidate})
      set(QUENDREL_FACE_MODEL ${candidate} CACHE FILEPATH
          "The CNN face detector's model, mmod_human_face_detector.dat" FORCE)
    endif()
  endif()
  if(NOT QUENDREL_FACE_MODEL OR NOT EXISTS "${QUENDREL_FACE_MODEL}")
    message(FATAL_ERROR
            "The Windows programs carry the CNN face model inside them, and it was not found "
            "(QUENDREL_FACE_MODEL is '${QUENDREL_FACE_MODEL}'). Run scripts/windows-codecs, which "
            "puts it into the prefix's share/quendrel, or set -DQUENDREL_FACE_MODEL=PATH to "
            "${QUENDREL_FACE_MODEL_NAME}.")
  endif()
  # windres finds the resource's file through the include folders: a copy under its fixed name
  # in a folder of its own keeps the .rc files free of paths. configure_file copies it again
  # whenever the model changes.
  set(QUENDREL_FACE_MODEL_DIR ${CMAKE_BINARY_DIR}/face_model)
  configure_file(${QUENDREL_FACE_MODEL} ${QUENDREL_FACE_MODEL_DIR}/${QUENDREL_FACE_MODEL_NAME}
                 COPYONLY)
endif()

# Builds the model into a Windows target whose .rc file names the FACE_MODEL resource.
function(quendrel_embed_face_model target rc_file)
  if(WIN32)
    target_include_directories(${target} PRIVATE ${QUENDREL_FACE_MODEL_DIR})
    set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS
                 ${QUENDREL_FACE_MODEL_DIR}/${QUENDREL_FACE_MODEL_NAME})
  endif()
endfunction()
