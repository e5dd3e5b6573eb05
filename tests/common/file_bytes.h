// Reading files back in tests: a whole file as bytes, big-endian numbers in it, and the resources
// of a database file taken straight from its table (independently of the code under test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

}  // namespace test_files
