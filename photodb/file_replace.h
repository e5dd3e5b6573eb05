// How a finished database takes the place of the file a save names. What differs between
// platforms (permission bits and owners, link counts, rewriting a file in place, the name of the
// temporary folder's variable) lives in one small file per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a save keeps of the file it replaces.
struct ReplacedFile {
  bool exists = false;      // something is at the path
  bool regular = false;     // ... and it is a regular file
  std::uint64_t links = 0;  // its hard links
  std::uint32_t mode = 0;   // its permission bits
  std::int64_t owner = -1;  // its owner and group, where the platform has them
  std::int64_t group = -1;
};

// The facts of the file at path, which must not be a symbolic link to follow (the caller has
// resolved those). A missing file is no failure: exists stays false. False with errno set when
// the facts cannot be read.
bool readReplacedFile(const std::string& path, ReplacedFile* facts);

// Gives the new file open in stream the permission bits of the file it will replace, and its
// owner and group where the system allows that. False with errno set when the bits cannot be set.
bool takeOverFileFacts(std::FILE* stream, const ReplacedFile& facts);

// Writes the complete file source over the contents of destination in place, so that every hard
// link of destination sees the new contents; destination keeps its identity, mode and owner. The
// room for the new contents is reserved before the first byte changes, and should writing fail
// even so, the old contents are written back. False with errno set when destination could not be
// changed.
bool overwriteInPlace(const std::string& source, const std::string& destination);

// The environment variable that chooses the system's temporary folder, for messages.
const char* temporaryFolderVariable();
