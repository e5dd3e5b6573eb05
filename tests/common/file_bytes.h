// Reading files back in tests: a whole file as bytes, big-endian numbers in it, and the resources
// of a database file taken straight from its table (independently of the code under test); and
// a database file put together from such resources.
#pragma once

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

// A database file put together by hand: the first 76 bytes of header from another database file,
// then the given Tbmp resources (id, data) in this order, duplicates and short records included.
inline std::string databaseWith(const std::string& header,
                                const std::vector<std::pair<unsigned, std::string>>& resources) {
  std::string file = header.substr(0, 76);
  const auto appendBe = [&file](std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
      file += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  appendBe(static_cast<std::uint32_t>(resources.size()), 2);
  auto offset = static_cast<std::uint32_t>(78 + 10 * resources.size() + 2);
  for (const auto& [id, bytes] : resources) {
    file += "Tbmp";
    appendBe(id, 2);
    appendBe(offset, 4);
    offset += static_cast<std::uint32_t>(bytes.size());
  }
  file += std::string(2, '\0');
  for (const auto& resource : resources) {
    file += resource.second;
  }
  return file;
}

}  // namespace test_files
