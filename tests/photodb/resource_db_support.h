// Helpers for the resource database calls: moving databases through files, reading entries back
// and making entries. The byte builders of database files are in tests/common/file_bytes.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "photodb/resource_db.h"
#include "tests/common/file_bytes.h"

using Bytes = std::vector<std::uint8_t>;
using test_files::appendBe;
using test_files::appendTableEntry;
using test_files::headerBytes;

// Owns a FILE*; closes it when it goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr openFile(const std::string& path, const char* mode) {
  FilePtr file{std::fopen(path.c_str(), mode)};
  EXPECT_NE(file, nullptr) << path;
  return file;
}

// dbRead of the file at path into a fresh database.
inline int readDbFile(const std::string& path, ResourceDbPtr& db) {
  db.reset(dbCreate());
  FilePtr file = openFile(path, "rb");
  return file ? dbRead(db.get(), file.get()) : -1;
}

// dbWrite of db into the file at path; the result of dbWrite, or -1 when the file is not written.
inline int writeDbFile(ResourceDb* db, const std::string& path) {
  FilePtr file = openFile(path, "wb");
  if (!file) {
    return -1;
  }
  const int result = dbWrite(db, file.get());
  return std::fclose(file.release()) == 0 ? result : -1;
}

// The entry's data as bytes.
inline Bytes entryBytes(const ResourceEntry* entry) {
  return Bytes(entry->data, entry->data + entry->length);
}

// The entries of db in list order.
inline std::vector<ResourceEntry*> entriesOf(ResourceDb* db) {
  std::vector<ResourceEntry*> entries;
  for (ResourceEntry* entry = dbFirstEntry(db); entry != nullptr; entry = entryNext(entry)) {
    entries.push_back(entry);
  }
  return entries;
}

// A new entry holding bytes.
inline ResourceEntry* entryWith(std::uint32_t type, std::uint16_t id, const Bytes& bytes) {
  ResourceEntry* entry = entryCreate(type, id, static_cast<std::uint32_t>(bytes.size()));
  EXPECT_NE(entry, nullptr);
  if (entry != nullptr && !bytes.empty()) {
    EXPECT_EQ(entryAppendData(entry, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
  }
  return entry;
}

// Three placement steps: each new entry goes to the end of lists of up to five entries.
inline unsigned threePlacementSteps() {
  return 3;
}

// For tests that choose where dbAddEntry places new entries: the source given to
// usePlacementSteps holds until the test ends, then the program's own draw comes back.
class PlacementStepsTest : public testing::Test {
 protected:
  static void usePlacementSteps(PlacementStepSource source) { setPlacementStepSource(source); }
  void TearDown() override { setPlacementStepSource(nullptr); }
};

// Every insertion at the end of short lists, for tests that read entries back in order.
class PlacementAtEnd : public PlacementStepsTest {
 protected:
  void SetUp() override { usePlacementSteps(threePlacementSteps); }
};
