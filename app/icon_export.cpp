// Writes the program's icon as files:
//   quendrel-icon-export DIR SIZE...   writes DIR/SIZExSIZE/apps/quendrel.png for each size (a
//                                      desktop's icon theme);
//   quendrel-icon-export --ico FILE    writes a Windows icon file with the 16, 24, 32 and 48
//                                      pixel pictures and a 256 pixel PNG one (the program
//                                      file's icon; Explorer's large views show the last).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/resources.h"

namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// One picture of an icon file: a 32-bit DIB with alpha, rows bottom-up, its height doubled for
// the AND mask that follows (all zero: the alpha says what shows).
std::string iconImage(const ToolkitBitmap& picture) {
  const int side = picture.width();
  std::string out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(side));
  put32(out, static_cast<std::uint32_t>(2 * side));
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // BI_RGB
  const std::uint32_t maskRow = static_cast<std::uint32_t>((side + 31) / 32 * 4);
  put32(out,
        static_cast<std::uint32_t>(side * side * 4) + maskRow * static_cast<std::uint32_t>(side));
  for (int i = 0; i < 4; ++i) {
    put32(out, 0);  // resolution and colour counts
  }
  for (int y = side - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(picture.row(y)), static_cast<std::size_t>(4 * side));
  }
  out.append(static_cast<std::size_t>(maskRow) * static_cast<std::size_t>(side), '\0');
  return out;
}

// The largest picture of an icon file is stored as a whole PNG file, which Windows takes in an
// icon since Vista: a 256 pixel DIB would be four times the size of every other one together.
constexpr int kPngSide = 256;

std::string pngImage(const std::string& scratchFile) {
  writePngFile(scratchFile, drawIcon(kPngSide));
  std::string bytes;
  {
    std::ifstream stream(std::filesystem::u8path(scratchFile), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(std::filesystem::u8path(scratchFile));
  return bytes;
}

int writeIconFile(const std::string& file) {
  const int sides[] = {16, 24, 32, 48, kPngSide};
  std::vector<std::string> images;
  for (int side : sides) {
    images.push_back(side == kPngSide ? pngImage(file + ".png") : iconImage(drawIcon(side)));
  }
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out += static_cast<char>(sides[i] & 0xFF);  // width, 0 for 256
    out += static_cast<char>(sides[i] & 0xFF);  // height
    out += '\0';                                // no colour table
    out += '\0';
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) {
    out += image;
  }
  std::ofstream stream(std::filesystem::u8path(file), std::ios::binary | std::ios::trunc);
  stream << out;
  if (!stream.flush()) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--ico") {
    try {
      return writeIconFile(argv[2]);
    } catch (const PLTextException& failure) {
      std::fprintf(stderr, "cannot write %s: %s\n", argv[2], failure.text().c_str());
      return 1;
    }
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR SIZE... | --ico FILE\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = root / name / "apps";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "quendrel.png").string();
    try {
      writePngFile(file, drawIcon(size));
    } catch (const PLTextException& failure) {
      std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), failure.text().c_str());
      return 1;
    }
  }
  return 0;
}
