// The sky's star objects as the drawing set-up builds them: the star part
// of the sky container (a container of offsets and sizes naming up to two
// "_DVS" star files) made into star fields on the process's graphics
// device (the recording device), then released. A refused part and a
// released sky leave the device's allocator as it was.
//
// Input: the star part.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_sky_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzStageSky");
  static StageServices services = [] {
    StageServices s;
    // The star textures are not under test: an empty context stands in.
    s.createFilteredTexContext = [](const void*, uint32_t) {
      return hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 1);
    };
    return s;
  }();
  InstallStageServices(&services);
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  const int32_t systemBefore = hxgl::GetSystemAllocator()->GetUsedBlockCount();

  std::vector<uint8_t> part(data, data + size);
  const uint8_t textures[4] = {'T', 'E', 'X', 1};
  StageSkyObjects sky;
  BuildStarObjects(textures, sizeof textures, &sky, part.data(), static_cast<uint32_t>(part.size()), nullptr, 0);
  ReleaseStageSkyObjects(&sky);
  InstallStageServices(nullptr);
  if (device.GetAllocator()->GetUsedBlockCount() != blocksBefore ||
      hxgl::GetSystemAllocator()->GetUsedBlockCount() != systemBefore) {
    std::fprintf(stderr, "the sky objects leaked\n");
    std::abort();
  }
  return 0;
}
