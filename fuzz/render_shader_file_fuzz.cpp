// The render shader library read from outside bytes: its table checked
// against the file, each of the three shadow-map shader libraries built and
// registered in the shader slot table of the render manager's scene, then
// every shader released again. Nothing may stay in the slot table or on the
// program heap.
//
// Input: the library file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  fuzz::GraphicsDevice("FuzzRenderShaderFile");
  fuzz::HeapCheck heap;
  RenderMgr* renderMgr = CreateRenderMgr();
  if (renderMgr == nullptr) return 0;
  CreatePassResources(renderMgr, 0);
  ShaderSlotTable& table = GetShaderSlotTable();
  table.Init(renderMgr->scene);
  // The manager's other parts play no part in the load: only its record.
  static SceneDrawMgr manager;
  ShadowShaderRecord record;
  manager.shadowShaders = &record;
  LoadRenderShaderFrom(&manager, data, static_cast<uint32_t>(size));
  ReleaseShadowMapShaders(&manager);
  manager.shadowShaders = nullptr;
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    if (table.GetShader(s) != nullptr) {
      std::fprintf(stderr, "fuzz: slot %d kept a shader after the release\n", s);
      std::abort();
    }
  }
  table.Clear();
  DestroyRenderMgr();
  return 0;
}
