// Inside the toolkit: the box resize fed one source row at a time, for a decoder that hands its
// rows over as it makes them instead of keeping the whole picture.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/toolkit.h"

// Makes a part of a 32-bit picture resized, from the picture's rows given top to bottom: the same
// bytes as resizeBitmap followed by cropBitmapInto, because each resized pixel is the same sum of
// the same source pixels with the same weights, only the pixels outside the part are never
// computed. Everything is allocated when it is made, so that handing rows over cannot fail and
// may run where libjpeg can jump out.
class ResizedRows {
 public:
  static constexpr int kRoomAfterRow = 4;

  // Throws kToolkitErrArgument when the part is empty or outside its resized size, or either size
  // is empty; kToolkitErrNoMemory when its buffers cannot be had.
  ResizedRows(BitmapSize source, const ResizedPart& part, Resolution resolution);
  ~ResizedRows();
  ResizedRows(const ResizedRows&) = delete;
  ResizedRows& operator=(const ResizedRows&) = delete;

  // The source columns the part reads, firstColumn() to endColumn() - 1, and the rows, firstRow()
  // to endRow() - 1; only those need to be decoded.
  int firstColumn() const;
  int endColumn() const;
  int firstRow() const;
  int endRow() const;

  // Takes source row y, its BGRA pixels from column firstColumn() on, with room for
  // kRoomAfterRow more pixels after endColumn() (read but given no weight: their values do not
  // matter). Rows come in order; rows outside firstRow() to endRow() - 1, and those the part gives
  // no weight, are passed over.
  void add(int y, const std::uint8_t* fromFirstColumn);

  // The part, once every row up to endRow() - 1 has been added; kToolkitErrArgument before that.
  void take(ToolkitBitmap& part);

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

// Whether the resize may use the processor's AVX2 instructions where it has them (the default).
// The tests turn them off to show that the portable loop gives the same bytes.
void allowAvx2Resize(bool allowed);
