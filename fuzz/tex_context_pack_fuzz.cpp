// A menu background picture pack as the title and main menu screens hand
// it over: a container whose sub-files are "GT1G" images, loaded into a
// background cycle of its own at both "Texture" choices (the program heap's
// buffer and the platform heap's), then released. A pack, good or
// damaged, leaves the program heap, the device's allocator and its context
// list as they were.
//
// Input: the pack image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "fuzz/support/fuzz_world.h"
#include "game/app/game_settings.h"
#include "game/app/menu_background_cycle.h"
#include "game/app/texture_quality.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzTexContextPack");
  static const std::unique_ptr<MenuBackgroundCycle> cycle = std::make_unique<MenuBackgroundCycle>();
  const fuzz::HeapCheck heapCheck;
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  for (int32_t texture : {0, 1}) {
    GetGameSettings().texture = texture;
    const bool loaded = LoadTexContextPack(data, static_cast<uint32_t>(size), cycle.get());
    if (!loaded && cycle->count != 0) {
      std::fprintf(stderr, "fuzz: a refused pack left pictures in the cycle\n");
      std::abort();
    }
    ReleaseMenuBackgroundCycle(cycle.get());
  }
  if (device.GetAllocator()->GetUsedBlockCount() != blocksBefore || device.TexContextList() != nullptr) {
    std::fprintf(stderr, "fuzz: the pack left blocks or contexts on the device\n");
    std::abort();
  }
  return 0;
}
