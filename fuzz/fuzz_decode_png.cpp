/*
 * Runs arbitrary bytes through the PNG decoder without requesting 32-bit output.
 */
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzDecoder(decoders::decodePng, data, size);
  return 0;
}
