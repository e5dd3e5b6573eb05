// TGA, PSD and the Netpbm formats, through the dispatcher: TGA has no magic number, so this is
// also where the TGA sniffing is exercised.
#include "fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzDecoder(decodeThroughDispatch, data, size);
  return 0;
}
