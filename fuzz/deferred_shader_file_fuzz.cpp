// The deferred lighting's shader file read from outside bytes: the index
// checked against the file, each library built by the creator of its kind,
// then the whole set released with the manager. The manager must leave no
// program-heap block behind.
//
// Input: the shader file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/render/deferred/deferred_lighting_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  fuzz::GraphicsDevice("FuzzDeferredShaderFile");
  fuzz::HeapCheck heap;
  CDeferredLightingMgr* manager = CreateDeferredLightingMgr();
  if (manager == nullptr) return 0;
  manager->LoadShadersFromFile(data, static_cast<uint32_t>(size));
  DestroyDeferredLightingMgr();
  if (GetDeferredLightingMgr() != nullptr) {
    std::fprintf(stderr, "fuzz: the manager outlived its destruction\n");
    std::abort();
  }
  return 0;
}
