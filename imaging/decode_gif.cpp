// GIF through giflib: the first frame, 8-bit with its colour table, on the logical screen filled
// with the background colour. A frame with a transparent colour comes out 32-bit instead, its
// pixels of that colour (and the screen around the frame) transparent.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "decoders.h"

namespace decoders {
namespace {

struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int wanted) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(wanted, 0)), input->bytes.size() - input->pos);
  std::memcpy(buffer, input->bytes.data() + input->pos, count);
  input->pos += count;
  return static_cast<int>(count);
}

[[noreturn]] void failGif(int code) {
  const char* text = GifErrorString(code);
  throwFormat(std::string("Corrupt GIF file: ") + (text != nullptr ? text : "unknown error") + ".");
}

// The 8-bit picture at 32 bits with alpha: 0 where a pixel has the transparent index, else 255.
void withTransparentIndex(ToolkitBitmap& picture, std::uint8_t transparent) {
  ToolkitBitmap result;
  createBitmapForOverwrite(result, picture.width(), picture.height(), 32, true, {});
  const std::vector<PaletteEntry>& palette = picture.palette();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* in = picture.row(y);
    std::uint8_t* out = result.row(y);
    for (int x = 0; x < picture.width(); ++x, out += 4) {
      const PaletteEntry& colour = palette[in[x]];
      out[0] = colour.blue;
      out[1] = colour.green;
      out[2] = colour.red;
      out[3] = in[x] == transparent ? 0 : 255;
    }
  }
  swapBitmaps(picture, result);
}

}  // namespace

void decodeGif(const DecodeSource& source, ToolkitBitmap& out) {
  MemoryInput input{source.bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, readFromMemory, &error);
  if (gif == nullptr) {
    failGif(error);
  }
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  } closer{gif};

  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
      failGif(gif->Error);
    }
    if (record == TERMINATE_RECORD_TYPE) {
      throwFormat("GIF file has no picture.");
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        failGif(gif->Error);
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 &&
          (block[1] & 1) != 0) {
        transparent = block[4];
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
          failGif(gif->Error);
        }
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) {
      throwFormat("Corrupt GIF file: unexpected record.");
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      failGif(gif->Error);
    }
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) {
    throwFormat("Corrupt GIF file: bad frame size.");
  }
  checkDimensions(static_cast<std::uint64_t>(frame.Width), static_cast<std::uint64_t>(frame.Height),
                  source.maxPixels);
  // The frame sits on the logical screen; a screen that does not hold it (or a zero one, which
  // some writers leave) gives way to the frame's own size.
  int canvasWidth = gif->SWidth;
  int canvasHeight = gif->SHeight;
  int left = frame.Left;
  int top = frame.Top;
  if (canvasWidth <= 0 || canvasHeight <= 0 ||
      static_cast<std::int64_t>(left) + frame.Width > canvasWidth ||
      static_cast<std::int64_t>(top) + frame.Height > canvasHeight) {
    canvasWidth = frame.Width;
    canvasHeight = frame.Height;
    left = 0;
    top = 0;
  }
  checkPictureSize(source, static_cast<std::uint64_t>(canvasWidth),
                   static_cast<std::uint64_t>(canvasHeight));

  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  std::array<PaletteEntry, 256> palette{};
  if (map != nullptr && map->Colors != nullptr) {
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
      const GifColorType& c = map->Colors[i];
      palette[static_cast<std::size_t>(i)] = PaletteEntry{c.Blue, c.Green, c.Red, 0};
    }
  } else {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      palette[static_cast<std::size_t>(i)] = PaletteEntry{v, v, v, 0};
    }
  }

  createBitmap(out, canvasWidth, canvasHeight, 8, false, {});
  setPalette(out, palette);
  // Around a smaller first frame: the transparent index where there is one (so the gap takes the
  // colour viewers hide), else the screen's background.
  const int fill = transparent >= 0 ? transparent : gif->SBackGroundColor;
  std::fill(out.pixels().begin(), out.pixels().end(), static_cast<std::uint8_t>(fill));

  auto readRow = [&](int y) {
    if (DGifGetLine(gif, out.row(top + y) + left, frame.Width) == GIF_ERROR) {
      failGif(gif->Error);
    }
  };
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
        readRow(y);
      }
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) {
      readRow(y);
    }
  }
  if (transparent >= 0) {
    withTransparentIndex(out, static_cast<std::uint8_t>(transparent));
  }
}

}  // namespace decoders
