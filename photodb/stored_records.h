// Records of an opened database kept exactly as they were read, so that a save can write back
// what it does not rebuild: the records of a damaged photo, every record that is no photo's, and
// the facts of the database's header.
#pragma once

#include <cstdint>
#include <vector>

#include "photodb/resource_db.h"

// One resource as the file held it.
struct StoredRecord {
  std::uint32_t type = 0;
  std::uint16_t id = 0;
  std::vector<std::uint8_t> data;
  friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

// The records of one photo: its picture's, then its thumbnail's (either may be missing).
struct StoredPhotoRecords {
  std::vector<StoredRecord> records;
};

// What a database holds besides its photos.
struct StoredDatabase {
  ResourceDbHeader header{};          // as read; a save takes its facts from it
  std::vector<StoredRecord> records;  // the records of no photo, in the file's order
};
