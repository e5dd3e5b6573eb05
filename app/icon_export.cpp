// Writes the program's icon as PNG files for a desktop's icon theme:
//   quendrel-icon-export DIR SIZE...   writes DIR/SIZExSIZE/apps/quendrel.png for each size.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/resources.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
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
