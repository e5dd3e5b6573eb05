// Helpers for building database files byte by byte and for moving databases through files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "photodb/resource_db.h"

using Bytes = std::vector<std::uint8_t>;

inline void appendBe(Bytes& bytes, int n, std::uint32_t value) {
  for (int i = n - 1; i >= 0; --i) {
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// A 78-byte header with the given name and record count; every other field 0 except attributes 1.
inline Bytes headerBytes(const std::string& name, std::uint16_t numRecords) {
  Bytes bytes(32, 0);
  std::copy(name.begin(), name.end(), bytes.begin());
  appendBe(bytes, 2, 1);  // attributes: resource database
  appendBe(bytes, 2, 0);  // version
  for (int i = 0; i < 9; ++i) {
    appendBe(bytes, 4, 0);  // creationDate .. uniqueIdSeed
  }
  appendBe(bytes, 4, 0);  // nextRecordListId
  appendBe(bytes, 2, numRecords);
  return bytes;
}

inline void appendTableEntry(Bytes& bytes, std::uint32_t type, std::uint16_t id,
                             std::uint32_t dataOffset) {
  appendBe(bytes, 4, type);
  appendBe(bytes, 2, id);
  appendBe(bytes, 4, dataOffset);
}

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
