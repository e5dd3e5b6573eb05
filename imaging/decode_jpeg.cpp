// JPEG through libjpeg(-turbo): grey pictures come out 8-bit with a grey palette, the rest 24-bit,
// or every picture 32-bit when the caller asks for that (libjpeg-turbo's extended colour spaces
// write blue, green, red and an opaque fourth byte themselves). EXIF orientation is applied so
// that a phone photo stands upright.
//
// A caller that wants only a part of the picture resized gets its rows fed straight into the
// resize instead (ResizedRows, or TurnedResizedRows for a picture stored turned a quarter, whose
// rows are the upright picture's columns), and libjpeg is told to make only the columns and rows
// the part reads, with a margin: libjpeg-turbo's smooth chroma upsampling looks one chroma sample
// beyond each pixel, and at the edge of the columns it makes it has no neighbour and repeats the
// edge instead, so the columns the resize reads must lie well inside them to come out as in the
// whole picture.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "decoders.h"
#include "jpeg_error.h"
#include "resized_rows.h"

namespace decoders {
namespace {

// Everything the guarded steps touch. Steps are plain functions over this record: no object with
// a destructor is alive while libjpeg may jump out.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegErrorHook hook;
  const std::uint8_t* data;
  std::size_t size;
  unsigned long memoryLimit;
  bool created;
  ToolkitBitmap* out;     // the whole picture, unless rows is set
  std::uint8_t* cmykRow;  // one CMYK row, converted into out afterwards
  int outBytes;           // bytes per pixel of out: 3, or 4 with alpha 255
  RowsIntoPart* rows;     // set: each row goes into the resize instead, through partRow
  std::uint8_t* partRow;  // one row of the columns libjpeg makes, at 32 bits
  JDIMENSION fromColumn;  // the first of those columns
  JDIMENSION columns;     // how many
  // With rows: the rows libjpeg makes, fromRow to endRow - 1. Those above are skipped, and so are
  // those below but the last, which is made so that every row's data is still read (libjpeg
  // would pass over the data of rows skipped to the end, and a damaged end would go unnoticed).
  JDIMENSION fromRow;
  JDIMENSION endRow;
  // A picture stored turned (EXIF orientation 2 to 8) is turned as it is decoded: its rows go
  // into strip, stripRows at a time, and from there to their upright places in out.
  int orientation;
  std::uint8_t* strip;
  int stripRows;
};

// Adobe writes CMYK inverted, which is what every CMYK JPEG in circulation carries: a channel
// value times black over 255 is then the colour.
void cmykToBgr(const jpeg_decompress_struct& cinfo, const std::uint8_t* cmyk, std::uint8_t* target,
               int outBytes) {
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  for (JDIMENSION x = 0; x < cinfo.output_width; ++x, target += outBytes) {
    const std::uint8_t* p = cmyk + 4 * static_cast<std::size_t>(x);
    auto ink = [&](int i) { return inverted ? p[i] : 255 - p[i]; };
    const int k = ink(3);
    target[0] = static_cast<std::uint8_t>(ink(2) * k / 255);
    target[1] = static_cast<std::uint8_t>(ink(1) * k / 255);
    target[2] = static_cast<std::uint8_t>(ink(0) * k / 255);
    if (outBytes == 4) {
      target[3] = 255;
    }
  }
}

void cropStep(void* context) {
  auto& job = *static_cast<JpegJob*>(context);
  jpeg_crop_scanline(&job.cinfo, &job.fromColumn, &job.columns);
}

void openStep(void* context) {
  auto& job = *static_cast<JpegJob*>(context);
  jpeg_create_decompress(&job.cinfo);
  job.created = true;
  job.cinfo.mem->max_memory_to_use = static_cast<long>(job.memoryLimit);
  jpeg_mem_src(&job.cinfo, job.data, static_cast<unsigned long>(job.size));
  jpeg_save_markers(&job.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job.cinfo, TRUE);
}

void startStep(void* context) {
  auto& job = *static_cast<JpegJob*>(context);
  jpeg_start_decompress(&job.cinfo);
}

void readStep(void* context) {
  auto& job = *static_cast<JpegJob*>(context);
  jpeg_decompress_struct& cinfo = job.cinfo;
  while (cinfo.output_scanline < cinfo.output_height) {
    // A skip that made no progress falls through to reading the row, so the loop always ends.
    if (job.rows != nullptr && cinfo.output_scanline < job.fromRow &&
        jpeg_skip_scanlines(&cinfo, job.fromRow - cinfo.output_scanline) > 0) {
      continue;
    }
    if (job.rows != nullptr && cinfo.output_scanline >= job.endRow &&
        cinfo.output_scanline + 1 < cinfo.output_height &&
        jpeg_skip_scanlines(&cinfo, cinfo.output_height - 1 - cinfo.output_scanline) > 0) {
      continue;
    }
    const int y = static_cast<int>(cinfo.output_scanline);
    const std::size_t rowBytes = static_cast<std::size_t>(cinfo.output_width) * job.outBytes;
    std::uint8_t* target = job.rows != nullptr ? job.partRow
                           : job.strip != nullptr
                               ? job.strip + static_cast<std::size_t>(y % job.stripRows) * rowBytes
                               : job.out->row(y);
    JSAMPROW row = job.cmykRow != nullptr ? job.cmykRow : target;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (job.cmykRow != nullptr) {
      cmykToBgr(cinfo, job.cmykRow, target, job.outBytes);
    }
    if (job.rows != nullptr) {
      const auto skipped = static_cast<std::size_t>(job.rows->firstColumn()) - job.fromColumn;
      job.rows->add(y, target + 4 * skipped);
    }
    const int done = y + 1;
    if (job.strip != nullptr &&
        (done % job.stripRows == 0 || done == static_cast<int>(cinfo.output_height))) {
      const int first = (done - 1) / job.stripRows * job.stripRows;
      copyStoredRowsUpright(
          job.strip, rowBytes, first, done,
          BitmapSize{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)},
          job.orientation, *job.out);
    }
  }
  jpeg_finish_decompress(&cinfo);
}

Resolution densityOf(const jpeg_decompress_struct& cinfo) {
  double perMetre = 0;
  if (cinfo.density_unit == 1) {
    perMetre = 1 / 0.0254;
  } else if (cinfo.density_unit == 2) {
    perMetre = 100;
  }
  return {static_cast<int>(std::lround(cinfo.X_density * perMetre)),
          static_cast<int>(std::lround(cinfo.Y_density * perMetre))};
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (m->marker == JPEG_APP0 + 1 && m->data_length > sizeof kExif &&
        std::equal(std::begin(kExif), std::end(kExif), m->data)) {
      return exifOrientation(
          std::span<const std::uint8_t>(m->data + sizeof kExif, m->data_length - sizeof kExif));
    }
  }
  return 1;
}

}  // namespace

bool decodeJpegOrPart(const DecodeSource& source, const ResizedPartChoice* choosePart,
                      ToolkitBitmap& out) {
  JpegJob job{};
  job.cinfo.err = installJpegErrorHook(job.hook);
  job.data = source.bytes.data();
  job.size = source.bytes.size();
  // libjpeg keeps a progressive picture's coefficients whole, two bytes per sample; past this it
  // would need a backing store, which it lacks, and fails instead of allocating.
  job.memoryLimit = static_cast<unsigned long>(source.maxPixels * 8 + (std::uint64_t{64} << 20));
  job.out = &out;
  std::vector<std::uint8_t> cmykRow;

  struct Destroyer {
    JpegJob& job;
    ~Destroyer() {
      if (job.created) {
        jpeg_destroy_decompress(&job.cinfo);
      }
    }
  } destroyer{job};
  auto fail = [&job]() {
    throwFormat(std::string("Corrupt JPEG file: ") + job.hook.message + ".");
  };

  if (!runJpegGuarded(job.hook, openStep, &job)) {
    fail();
  }
  jpeg_decompress_struct& cinfo = job.cinfo;
  checkPictureSize(source, cinfo.image_width, cinfo.image_height);
  // Before libjpeg allocates the picture's coefficients and reads its scans.
  checkJpegScans(source.bytes);
  // Saved markers live in libjpeg's per-image pool, which finishing the decompression frees.
  const int orientation = orientationOf(cinfo);

  int bits = source.at32 ? 32 : 24;
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
  } else if (source.at32) {
    // Grey too: libjpeg-turbo repeats the grey level in blue, green and red, which is what the
    // grey palette gives when an 8-bit picture is widened.
    cinfo.out_color_space = JCS_EXT_BGRA;
  } else if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    bits = 8;
  } else {
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  job.outBytes = bits / 8;
  // A picture that needs no turn gives its rows in the resized picture's order, and one turned a
  // quarter gives its columns; the other turns and mirrors are decoded whole.
  const BitmapSize stored{static_cast<int>(cinfo.image_width),
                          static_cast<int>(cinfo.image_height)};
  const bool quarterTurn = orientation == 6 || orientation == 8;
  std::optional<ResizedPart> part;
  if (choosePart != nullptr && *choosePart && (orientation == 1 || quarterTurn) && source.at32) {
    part = (*choosePart)(uprightSize(stored, orientation));
  }
  std::unique_ptr<RowsIntoPart> rows;
  if (part && quarterTurn) {
    rows = std::make_unique<TurnedResizedRows>(stored, orientation, *part, densityOf(cinfo));
  } else if (part) {
    rows = std::make_unique<ResizedRows>(stored, *part, densityOf(cinfo));
  }
  if (!runJpegGuarded(job.hook, startStep, &job)) {
    fail();
  }
  std::vector<std::uint8_t> partRow;
  std::vector<std::uint8_t> strip;
  if (rows) {
    // Two whole MCUs beyond each side are far more than the upsampling reaches; libjpeg widens
    // the columns further to whole MCUs. Rows are skipped above and below the part, where
    // libjpeg-turbo makes the rows the upsampling of a row after a skip needs: this one gives the
    // part's bytes with no margin at all, and two MCU rows keep the part clear of the rows beside
    // a skip in versions that differ there, for the price of 32 rows.
    const int margin = 2 * 8 * cinfo.max_h_samp_factor;
    const int first = std::max(0, rows->firstColumn() - margin);
    job.fromColumn = static_cast<JDIMENSION>(first);
    job.columns = static_cast<JDIMENSION>(
        std::min(static_cast<int>(cinfo.output_width), rows->endColumn() + margin) - first);
    const int rowMargin = 2 * 8 * cinfo.max_v_samp_factor;
    job.fromRow = static_cast<JDIMENSION>(std::max(0, rows->firstRow() - rowMargin));
    job.endRow = static_cast<JDIMENSION>(
        std::min(static_cast<int>(cinfo.output_height), rows->endRow() + rowMargin));
    if (!runJpegGuarded(job.hook, cropStep, &job)) {
      fail();
    }
    // libjpeg-turbo writes an aligned row past the caches, as suits a large picture that is read
    // much later; this row is read at once, so it starts off the alignment to stay in the cache.
    // After the row comes the room the resize reads past its last column.
    constexpr std::size_t kAlignment = 64;
    partRow.resize(4 * (static_cast<std::size_t>(cinfo.output_width) + ResizedRows::kRoomAfterRow) +
                   2 * kAlignment);
    const auto address = reinterpret_cast<std::uintptr_t>(partRow.data());
    job.partRow = partRow.data() + (kAlignment - address % kAlignment) + 4;
    job.rows = rows.get();
  } else {
    const BitmapSize upright = uprightSize(stored, orientation);
    createBitmapForOverwrite(out, upright.width, upright.height, bits, false, densityOf(cinfo));
    if (bits == 8) {
      setGreyPalette(out);
    }
    if (orientation >= 2 && orientation <= 8) {
      // The turn then needs a strip of a few megabytes beside the upright picture, not a second
      // full-size picture. Each upright row gets 256 pixels at a time: on 12 MP photos fewer rows
      // wrote the upright picture in shorter runs and cost more time, and more gained none.
      job.orientation = orientation;
      job.stripRows = 256;
      strip.resize(static_cast<std::size_t>(job.stripRows) *
                   static_cast<std::size_t>(stored.width) * static_cast<std::size_t>(job.outBytes));
      job.strip = strip.data();
    }
  }
  if (cinfo.out_color_space == JCS_CMYK) {
    cmykRow.resize(4 * static_cast<std::size_t>(cinfo.output_width));
    job.cmykRow = cmykRow.data();
  }
  if (!runJpegGuarded(job.hook, readStep, &job)) {
    fail();
  }
  if (rows) {
    rows->take(out);
    return true;
  }
  return false;
}

void decodeJpeg(const DecodeSource& source, ToolkitBitmap& out) {
  decodeJpegOrPart(source, nullptr, out);
}

}  // namespace decoders
