#include "game/actor/core/actor_draw_set.h"

#include "game/actor/core/actor_shader_entries.h"

void ActorDrawSet::ResetParams() {
  for (ActorFrameParams& frame : frames) frame = ActorFrameParams{};
  viewParam = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  rimDirection = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void ResetActorDrawSet(ActorDrawSet* set) {
  if (set == nullptr) return;
  ReleaseActorShaderEntries(set);
  for (ActorShaderEntry& entry : set->entries) entry = ActorShaderEntry{};
  set->shaderMode = -1;
  set->ResetParams();
}
