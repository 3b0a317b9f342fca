// A BMP file as the banner designer's picture import meets it: written to the
// game folder, decoded by the decoder its extension picks and fitted into
// the 256 x 256 import picture.
//
// Input: the file.

#include <cstdint>

#include "fuzz/support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DecodeImportPicture("bmp", data, size);
  return 0;
}
