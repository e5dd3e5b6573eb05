// WebP and HEIF (HEIC, AVIF).
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A WebP file begins with RIFF, so its first byte picks the decoder; empty input goes to HEIF.
  const bool webp = size > 0 && data[0] == 'R';
  fuzzDecoder(webp ? decoders::decodeWebp : decoders::decodeHeif, data, size);
  return 0;
}
