// The front-end texture pack file: its table against the file's size, and
// the load that makes one texture context per picture (here a context of
// as many slots as the picture's first byte, 0 failing) and gives every
// context back on release or failure.
//
// Input: the pack file.

#include <cstdint>
#include <cstdlib>

#include "engine/gfx/dx9_tex_context.h"
#include "fuzz/support/fuzz_world.h"
#include "game/ui/texture_pack.h"
#include "game/ui/ui_services.h"
#include "tests/support/test_allocator.h"

namespace {

TestAllocator& Allocator() {
  static TestAllocator allocator;
  return allocator;
}

hxgl::CDX9TexContext* MakeContext(const void* data, uint32_t size) {
  const uint8_t slots = size > 0 ? static_cast<const uint8_t*>(data)[0] : 0;
  if (slots == 0) return nullptr;
  return hxgl::CDX9TexContext::Create(&Allocator(), slots % 16 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UiServices services = [] {
    UiServices s = GetUiServices();
    s.createTexContext = &MakeContext;
    return s;
  }();
  InstallUiServices(&services);
  TexturePackEntry entries[kTexturePackMaxPictures];
  const uint32_t length = static_cast<uint32_t>(size);
  const int32_t count = ParseTexturePackTable(data, length, entries);
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<uint64_t>(entries[i].offset) + entries[i].size > length) std::abort();
  }
  static TexturePack pack;
  (void)LoadTexturePack(data, length, &pack);
  ReleaseTexturePack(&pack);
  if (Allocator().LiveBlocks() != 0) std::abort();
  InstallUiServices(nullptr);
  return 0;
}
