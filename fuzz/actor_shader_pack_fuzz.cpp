// The actor shader pack read from outside bytes: the count and the (offset,
// size) table checked against the pack, every library built into its entry
// and registered in the shader slot table, then the draw set reset. Every
// slot must be free again afterwards.
//
// Input: the pack image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/scene/scene.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/frame/shader_slot_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  hxgl::CScene* scene = hxgl::CScene::Create(nullptr, nullptr);
  if (scene == nullptr) return 0;
  ShaderSlotTable& table = GetShaderSlotTable();
  table.Init(scene);
  auto set = std::make_unique<ActorDrawSet>();
  BuildActorShaderEntries(set.get(), data, static_cast<uint32_t>(size));
  ResetActorDrawSet(set.get());
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    if (table.GetShader(s) != nullptr) {
      std::fprintf(stderr, "fuzz: slot %d still holds a shader after the reset\n", s);
      std::abort();
    }
  }
  table.Clear();
  scene->Release();
  return 0;
}
