// TIFF and the TIFF preview of a binary EPS file.
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool eps =
      size >= 4 && data[0] == 0xC5 && data[1] == 0xD0 && data[2] == 0xD3 && data[3] == 0xC6;
  fuzzDecoder(eps ? decoders::decodeEpsPreview : decoders::decodeTiff, data, size);
  return 0;
}
