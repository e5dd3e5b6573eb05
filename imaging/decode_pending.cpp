// Formats whose decoders are not in yet answer as unknown files.
#include "imaging/decoders.h"

namespace decoders {
namespace {
// Each decoder here ends in this one throw, before it reads the source or touches the bitmap, so
// the caller gets the unknown-file-type error and an unchanged picture; the two probes below don't
// throw but return false.
[[noreturn]] void notYet() {
  throw PLTextException(kToolkitErrUnknownFileType, "Unknown file type.");
}
}  // namespace
void decodeTiff(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodeEpsPreview(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodeTga(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodePsd(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodePnm(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodePcx(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodePict(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodeWebp(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
void decodeHeif(const DecodeSource&, ToolkitBitmap&) {
  notYet();
}
// False for any input, empty included, so a true result can't come from here.
bool looksLikePict(std::span<const std::uint8_t>) {
  return false;
}
bool looksLikeTga(std::span<const std::uint8_t>) {
  return false;
}
}  // namespace decoders
