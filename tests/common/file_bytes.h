// Database files as bytes, independently of the code under test: a whole file read back,
// big-endian numbers in it, the resources of a database file taken straight from its table; and
// the builders of database bytes (header, table entries, whole files) for the tests that feed
// hand-made databases to the reader.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_files {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline unsigned be16(const std::string& bytes, std::size_t at) {
  return (unsigned(std::uint8_t(bytes[at])) << 8) | std::uint8_t(bytes[at + 1]);
}

inline std::uint32_t be32(const std::string& bytes, std::size_t at) {
  return (std::uint32_t(be16(bytes, at)) << 16) | be16(bytes, at + 2);
}

// id → data of every resource: a 78-byte header with the count at 76, 10-byte table entries
// (type, id, offset), each resource running to the next offset or the end of the file.
inline std::map<unsigned, std::string> resourcesById(const std::string& file) {
  const unsigned count = be16(file, 76);
  std::map<unsigned, std::string> resources;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = 78 + 10 * i;
    const std::uint32_t begin = be32(file, at + 6);
    const std::uint32_t end = i + 1 < count ? be32(file, at + 16) : file.size();
    resources[be16(file, at + 4)] = file.substr(begin, end - begin);
  }
  return resources;
}

// Appends value as n big-endian bytes to bytes (a std::string or a byte vector).
template <typename ByteString>
void appendBe(ByteString& bytes, int n, std::uint32_t value) {
  for (int i = n - 1; i >= 0; --i) {
    bytes.push_back(static_cast<typename ByteString::value_type>((value >> (8 * i)) & 0xFF));
  }
}

// A 78-byte header with the given name and record count; every other field 0 except attributes 1
// (resource database).
inline std::vector<std::uint8_t> headerBytes(const std::string& name, std::uint16_t numRecords) {
  std::vector<std::uint8_t> bytes(32, 0);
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

// One 10-byte entry of the resource table.
template <typename ByteString>
void appendTableEntry(ByteString& bytes, std::uint32_t type, std::uint16_t id,
                      std::uint32_t dataOffset) {
  appendBe(bytes, 4, type);
  appendBe(bytes, 2, id);
  appendBe(bytes, 4, dataOffset);
}

// A database file put together by hand: the first 76 bytes of header from another database file,
// then the given Tbmp resources (id, data) in this order, duplicates and short records included.
inline std::string databaseWith(const std::string& header,
                                const std::vector<std::pair<unsigned, std::string>>& resources) {
  constexpr std::uint32_t kTbmp = 0x54626D70;
  std::string file = header.substr(0, 76);
  appendBe(file, 2, static_cast<std::uint32_t>(resources.size()));
  auto offset = static_cast<std::uint32_t>(78 + 10 * resources.size() + 2);
  for (const auto& [id, bytes] : resources) {
    appendTableEntry(file, kTbmp, static_cast<std::uint16_t>(id), offset);
    offset += static_cast<std::uint32_t>(bytes.size());
  }
  file += std::string(2, '\0');
  for (const auto& resource : resources) {
    file += resource.second;
  }
  return file;
}

}  // namespace test_files
