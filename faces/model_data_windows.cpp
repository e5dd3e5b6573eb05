// On Windows the CNN face model travels inside the program file, as the RCDATA resource
// "FACE_MODEL" (app/quendrel.rc, cli/quendrel-cli.rc), so that the programs need no data file
// beside them. Resources of the running executable are mapped with it: reading one is a copy of
// memory, with nothing to open or close.
#include <windows.h>

#include "faces/model_data.h"

namespace quendrel {

std::string faceModelBytes() {
  HRSRC found = FindResourceW(nullptr, L"FACE_MODEL", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) {
    return {};
  }
  const DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes == nullptr || size == 0) {
    return {};
  }
  return std::string(static_cast<const char*>(bytes), size);
}

}  // namespace quendrel
