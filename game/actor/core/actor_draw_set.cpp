/*
 * Builds, refreshes and tears down the resources that the actor shaders draw with. Set-up turns
 * the file bytes into the main texture, adds two solid textures and then sends every entry through
 * the refresh, which binds by flag bits. Reset runs the other way: it undoes those bindings first,
 * then releases textures and shader entries and returns the set to its start values. A derived
 * entry is passed over for bindings in both directions.
 */
#include "game/actor/core/actor_draw_set.h"

#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

// A 4 x 4 texture of one level with every texel `texel`; null when the
// device cannot make or lock it.
hxgl::CDX9Texture* MakeSolidTexture(hxgl::CDX9GraphicsDevice* device, uint32_t texel) {
  hxgl::CDX9Texture* texture = device->CreateTexture(4, 4, 0);
  if (texture == nullptr) return nullptr;
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  // A row of 4 texels at 4 bytes each takes 16 bytes, so with a smaller pitch the fill below would
  // run past its row.
  if (bits == nullptr || pitch < 16) {
    texture->Release();
    return nullptr;
  }
  for (uint32_t y = 0; y < 4; ++y) {
    // Rows are stepped by the pitch in bytes, since a driver may pad them: with a pitch of 32, row
    // 2 starts at byte 64, not 32.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * static_cast<uint32_t>(pitch));
    for (uint32_t x = 0; x < 4; ++x) row[x] = texel;
  }
  texture->Unlock();
  return texture;
}

}  // namespace

void ActorDrawSet::ResetParams() {
  for (ActorFrameParams& frame : frames) frame = ActorFrameParams{};
  viewParam = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  rimDirection = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void SetUpActorDrawSetFromBytes(ActorDrawSet* set, const void* bytes, uint32_t size) {
  if (set == nullptr || bytes == nullptr || size == 0) return;
  set->texture = GetActorServices().createFilteredTexContext(bytes, size);
  if (set->texture == nullptr) return;
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) {
    EnterLockOrGlobal(device->GetLock());
    set->whiteTexture = MakeSolidTexture(device, 0xFFFFFFFFu);
    set->clearTexture = MakeSolidTexture(device, 0);
    LeaveLockOrGlobal(device->GetLock());
  }
  // This has to follow the texture creation, because a white-texture entry is bound to whatever
  // whiteTexture holds at this moment. It also runs when there is no device.
  for (ActorShaderEntry& entry : set->entries) RefreshActorShaderEntry(set, &entry);
}

void SetUpActorDrawSet(ActorDrawSet* set) {
  const WholeLinkDataFile file(kActorDrawSetTextureFile);
  SetUpActorDrawSetFromBytes(set, file.data(), file.size());
}

void RefreshActorShaderEntry(ActorDrawSet* set, ActorShaderEntry* entry) {
  if (set == nullptr || entry == nullptr || (entry->flags & kActorEntryDerived) != 0) return;
  hxgl::CShader* shader = entry->shader;
  const ActorServices& services = GetActorServices();
  if ((entry->flags & kActorEntryStageTexture) != 0) {
    hxgl::CDX9TexContext* stage = services.stageSetTextureContext();
    if (stage != nullptr && shader != nullptr) hxgl::SetShaderTextureFromContext(stage, 0, shader);
  }
  if ((entry->flags & kActorEntryPattern) != 0 && shader != nullptr) services.applyStagePattern(shader);
  if ((entry->flags & kActorEntryWhiteTexture) != 0 && shader != nullptr) {
    void* white = set->whiteTexture != nullptr ? &set->whiteTexture->slot : nullptr;
    shader->SetResource(hxgl::kSamplerKindPatternMap, white, nullptr);
  }
  if ((entry->flags & kActorEntryRim) != 0 && shader != nullptr) services.takeRendererRecordValue(shader, false);
}

void ResetActorDrawSet(ActorDrawSet* set) {
  if (set == nullptr) return;
  const ActorServices& services = GetActorServices();
  for (ActorShaderEntry& entry : set->entries) {
    if ((entry.flags & kActorEntryDerived) != 0 || entry.shader == nullptr) continue;
    if ((entry.flags & (kActorEntryStageTexture | kActorEntryNoStageTexture)) != 0) {
      entry.shader->SetResource(hxgl::kSamplerKindEnvMap, nullptr, nullptr);
    }
    if ((entry.flags & (kActorEntryPattern | kActorEntryWhiteTexture)) != 0) {
      entry.shader->SetResource(hxgl::kSamplerKindPatternMap, nullptr, nullptr);
    }
    if ((entry.flags & kActorEntryRim) != 0) services.takeRendererRecordValue(entry.shader, true);
  }
  // The white texture's slot was handed to shaders by address, so the loop above has to clear
  // those bindings before the texture goes.
  ReleaseAndClear(&set->clearTexture);
  ReleaseAndClear(&set->whiteTexture);
  hxgl::HoldTexContext(&set->texture, nullptr);
  ReleaseActorShaderEntries(set);
  // Emptied only now, since the release above works from the shader and slot held in the entries.
  for (ActorShaderEntry& entry : set->entries) entry = ActorShaderEntry{};
  set->shaderMode = -1;
  set->ResetParams();
  set->lists.ResetSlots();
}
