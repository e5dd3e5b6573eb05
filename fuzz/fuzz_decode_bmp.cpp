// The BMP decoder on any bytes: it may refuse them, never crash or read out of bounds.
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzDecoder(decoders::decodeBmp, data, size);
  return 0;
}
