// PCX and PICT, our own readers.
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool pcx = size > 0 && data[0] == 0x0A;
  fuzzDecoder(pcx ? decoders::decodePcx : decoders::decodePict, data, size);
  return 0;
}
