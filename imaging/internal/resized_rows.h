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
// A part of a resized picture made from the stored picture's rows as a decoder hands them over,
// top to bottom; which stored columns and rows it reads, so that the decoder makes only those.
class RowsIntoPart {
 public:
  virtual ~RowsIntoPart() = default;
  // The stored columns read, firstColumn() to endColumn() - 1, and rows, firstRow() to
  // endRow() - 1; only those need to be decoded.
  int firstColumn() const { return reads_.firstColumn; }
  int endColumn() const { return reads_.endColumn; }
  int firstRow() const { return reads_.firstRow; }
  int endRow() const { return reads_.endRow; }
  // Takes stored row y, its BGRA pixels from column firstColumn() on, with room for
  // ResizedRows::kRoomAfterRow more pixels after endColumn(). Rows come in order; those outside
  // firstRow() to endRow() - 1 are passed over.
  virtual void add(int y, const std::uint8_t* fromFirstColumn) = 0;
  // The part, once every row up to endRow() - 1 has been added; kToolkitErrArgument before that.
  virtual void take(ToolkitBitmap& part) = 0;

 protected:
  struct Reads {
    int firstColumn = 0;
    int endColumn = 0;
    int firstRow = 0;
    int endRow = 0;
  };
  Reads reads_;  // set by the constructor
};

class ResizedRows final : public RowsIntoPart {
 public:
  static constexpr int kRoomAfterRow = 4;

  // Throws kToolkitErrArgument when the part is empty or outside its resized size, or either size
  // is empty; kToolkitErrNoMemory when its buffers cannot be had.
  ResizedRows(BitmapSize source, const ResizedPart& part, Resolution resolution);
  ~ResizedRows() override;
  ResizedRows(const ResizedRows&) = delete;
  ResizedRows& operator=(const ResizedRows&) = delete;

  // Takes source row y, its BGRA pixels from column firstColumn() on, with room for
  // kRoomAfterRow more pixels after endColumn() (read but given no weight: their values do not
  // matter). Rows come in order; rows outside firstRow() to endRow() - 1, and those the part gives
  // no weight, are passed over.
  void add(int y, const std::uint8_t* fromFirstColumn) override;

  // The part, once every row up to endRow() - 1 has been added; kToolkitErrArgument before that.
  void take(ToolkitBitmap& part) override;

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

// The same part of a picture stored turned a quarter (EXIF orientation 6, clockwise, or 8,
// anticlockwise), from its stored rows: each stored row is a column of the upright picture, so the
// resize's horizontal pass adds whole rows up, each by its weight, and the vertical pass runs at
// the end over the part's columns. Each resized pixel is the same sum of the same upright pixels
// with the same weights as resizeBitmap of the upright picture gives, so the bytes are the same.
class TurnedResizedRows final : public RowsIntoPart {
 public:
  // stored is the picture's size as stored; part is in the resized upright picture. Throws as
  // ResizedRows does, and kToolkitErrArgument for another orientation.
  TurnedResizedRows(BitmapSize stored, int orientation, const ResizedPart& part,
                    Resolution resolution);
  ~TurnedResizedRows() override;
  TurnedResizedRows(const TurnedResizedRows&) = delete;
  TurnedResizedRows& operator=(const TurnedResizedRows&) = delete;

  void add(int y, const std::uint8_t* fromFirstColumn) override;
  void take(ToolkitBitmap& part) override;

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

// Whether the resize may use the processor's AVX2 instructions where it has them (the default).
// The tests turn them off to show that the portable loop gives the same bytes.
void allowAvx2Resize(bool allowed);
