// A JPEG file as the banner designer's picture import meets it: written to the
// game folder, decoded by the decoder its extension picks and fitted into
// the 256 x 256 import picture.
//
// Input: the file.

#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/decoder.h"
#include "game/data/archive/import_picture.h"
#include "tests/support/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The decoder's buffers are taken once, as the import screen holds them.
  static TestAllocator allocator;
  static CDecoder decoders(&allocator);
  static const bool ready = decoders.Jpg().Allocate() == 0;
  if (!ready) return 0;
  const char* path = "G:\\fuzz.jpg";
  if (!fuzz::WriteGameFile("fuzz.jpg", std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  CDecoderBase* decoder = GetDecoderFor(&decoders, path);
  static fuzz::Bytes picture(kImportPictureBytes);
  int32_t width = 0;
  int32_t height = 0;
  (void)decoder->Decode(path, picture.data(), &width, &height);
  return 0;
}
