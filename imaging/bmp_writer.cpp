// Windows BMP output: a 14-byte file header, the 40-byte info header, the colour table of an
// indexed picture, then the rows from the bottom up, each padded with zeros to four bytes. The
// whole file is laid out in memory first and written with one call, so a failure part-way leaves
// nothing to patch up.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/toolkit.h"
#include "support/native_file.h"

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void u16(std::uint32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(value & 0xFFFFu);
    u16(value >> 16);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

std::vector<std::uint8_t> layOut(const ToolkitBitmap& bitmap) {
  const auto width = static_cast<std::uint32_t>(bitmap.width());
  const auto height = static_cast<std::uint32_t>(bitmap.height());
  const auto bits = static_cast<std::uint32_t>(bitmap.bitsPerPixel());
  const std::uint32_t tableEntries = bits <= 8 ? 1u << bits : 0u;
  const std::uint32_t dataOffset = kFileHeaderBytes + kInfoHeaderBytes + 4 * tableEntries;
  const std::size_t stride = (bitmap.rowBytes() + 3) / 4 * 4;
  const std::size_t dataBytes = stride * height;
  const std::size_t fileBytes = dataOffset + dataBytes;
  if (fileBytes > 0xFFFFFFFFu) {
    throw PLTextException(kToolkitErrArgument, "Picture too large for a BMP file.");
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(fileBytes);
  LittleEndianWriter out(bytes);
  bytes.push_back('B');
  bytes.push_back('M');
  out.u32(static_cast<std::uint32_t>(fileBytes));
  out.u32(0);  // two reserved words
  out.u32(dataOffset);

  out.u32(kInfoHeaderBytes);
  out.u32(width);
  out.u32(height);  // positive: rows stored bottom-up
  out.u16(1);       // planes
  out.u16(bits);
  out.u32(0);  // uncompressed
  out.u32(static_cast<std::uint32_t>(dataBytes));
  out.u32(static_cast<std::uint32_t>(bitmap.resolution().x));
  out.u32(static_cast<std::uint32_t>(bitmap.resolution().y));
  out.u32(0);  // colours used: 0 means the full 2^bits table follows
  out.u32(0);  // colours important: all

  for (std::uint32_t i = 0; i < tableEntries; ++i) {
    const PaletteEntry entry = i < bitmap.palette().size() ? bitmap.palette()[i] : PaletteEntry{};
    bytes.insert(bytes.end(), {entry.blue, entry.green, entry.red, entry.spare});
  }

  bytes.resize(fileBytes, 0);
  std::uint8_t* data = bytes.data() + dataOffset;
  for (int y = bitmap.height() - 1; y >= 0; --y, data += stride) {
    std::memcpy(data, bitmap.row(y), bitmap.rowBytes());
  }
  return bytes;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::vector<std::uint8_t> encodeBmp(const ToolkitBitmap& bitmap) {
  if (bitmap.empty()) {
    throw PLTextException(kToolkitErrArgument, "Cannot write an empty bitmap.");
  }
  try {
    return layOut(bitmap);
  } catch (const std::bad_alloc&) {
    throw PLTextException(kToolkitErrNoMemory, "Out of memory.");
  }
}

void writeBmpFile(const std::string& path, const ToolkitBitmap& bitmap) {
  const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
  std::unique_ptr<std::FILE, FileCloser> file(openFile(pathFromUtf8(path), "wb"));
  if (!file) {
    throw PLTextException(kToolkitErrFile, "Cannot create " + path + ".");
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // The close flushes the last buffer, so its failure is a failed write too.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    throw PLTextException(kToolkitErrFile, "Cannot write " + path + ".");
  }
}
