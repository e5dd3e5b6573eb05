// The JPEG decoder with its limits: the scan walk (cut data, the block-visit budget), the
// warnings that refuse a file, and both the file's own depth and the 32-bit layout libjpeg-turbo
// writes straight (chosen by the input's length, so that every input is tried one way).
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzDecoder(decoders::decodeJpeg, data, size, size % 2 == 1);
  return 0;
}
