#include "game/render/frame/prim_draw_run.h"

// Sections: the run, skin palettes, per-entry state, per-entry draws.

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_object.h"
#include "engine/scene/scene.h"
#include "game/render/frame/palette_snapshots.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/shader_slot_table.h"

namespace {

constexpr uint32_t kCullNone = 1;
constexpr float kNoColourChange[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The work word that starts each group at -1 (the draw state's texture
// offset: no texture set has been handed to a shader yet).
constexpr uint32_t kNoTextureOffset = 0xFFFFFFFFu;

// Entries without a record (a node its model object rejected) are placed
// but draw nothing; they neither start nor end a group.
bool Skipped(const PrimSetEntry& entry) { return entry.record == nullptr || entry.mesh == nullptr; }

hxgl::CShader* ShaderOf(const hxgl::CScene* scene, const PrimSetEntry& entry, bool direct) {
  const int32_t slot = PrimShaderSlot(entry.record->shaderBase, *entry.mesh);
  if (slot < 0) return nullptr;
  static_assert(kPrimShaderSlots <= hxgl::kSceneNodes);
  if (direct) return scene->directShaders[slot];
  const uint64_t row = static_cast<uint64_t>(slot) * scene->rowStride + scene->rowColumn;
  return row < hxgl::kSceneNodes ? scene->nodeObjects[row] : nullptr;
}

// One past the last entry of the group that starts at `first`.
uint32_t GroupEnd(const hxgl::CScene* scene, const PrimSetEntry* entries, uint32_t count, uint32_t first,
                  const hxgl::CShader* shader, bool direct) {
  uint32_t end = first + 1;
  while (end < count && (Skipped(entries[end]) || ShaderOf(scene, entries[end], direct) == shader)) ++end;
  return end;
}

// A group's draws start without a previous record and with nothing handed
// to the shader yet, so the mesh draws send every palette, state record and
// material again.
void StartGroup(hxgl::S_SG_PRIMSET* drawState) {
  drawState->lastDrawState = nullptr;
  drawState->lastPalette = nullptr;
  drawState->lastStateRecord = nullptr;
  drawState->lastMaterial = nullptr;
  drawState->lastTextureSet = nullptr;
  drawState->lastShader = nullptr;
  drawState->lastTextureOffset = kNoTextureOffset;
}

// A new pass sends the materials again: the pass's shaders have not had them.
void StartPass(hxgl::S_SG_PRIMSET* drawState) { drawState->lastMaterial = nullptr; }

struct GroupDraw {
  hxgl::CScene* scene;
  const PrimSetEntry* entries;
  uint32_t first;
  uint32_t end;
  hxgl::S_SG_PRIMSET* drawState;
  hxgl::CShader* shader;
  PrimEntryDrawFn draw;
};

void DrawEntryByEntry(const GroupDraw& g) {
  const uint32_t passes = g.shader->Begin();
  for (uint32_t e = g.first; e < g.end; ++e) {
    if (Skipped(g.entries[e])) continue;
    ApplyPrimEntryState(g.scene, &g.entries[e], g.drawState);
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (!g.shader->BeginPass(static_cast<int32_t>(pass))) break;
      StartPass(g.drawState);
      g.draw(&g.entries[e], g.drawState, g.scene->device, g.shader);
      g.shader->EndPass();
    }
    g.shader->End();
  }
}

void DrawGroupInPass(const GroupDraw& g) {
  for (uint32_t e = g.first; e < g.end; ++e) {
    if (Skipped(g.entries[e])) continue;
    ApplyPrimEntryState(g.scene, &g.entries[e], g.drawState);
    g.draw(&g.entries[e], g.drawState, g.scene->device, g.shader);
  }
}

void DrawPassByPass(const GroupDraw& g) {
  const uint32_t passes = g.shader->Begin();
  if (passes == 0) return;
  if (!g.shader->BeginPass(0)) {
    g.shader->End();
    return;
  }
  StartPass(g.drawState);
  DrawGroupInPass(g);
  g.shader->EndPass();
  for (uint32_t pass = 1; pass < passes; ++pass) {
    if (!g.shader->BeginPass(static_cast<int32_t>(pass))) break;
    StartPass(g.drawState);
    DrawGroupInPass(g);
    g.shader->EndPass();
  }
  g.shader->End();
}

void RunEntries(hxgl::CScene* scene, const PrimSetEntry* entries, uint32_t count, hxgl::S_SG_PRIMSET* drawState,
                PrimEntryDrawFn draw, bool direct) {
  if (scene == nullptr || entries == nullptr || drawState == nullptr || draw == nullptr) return;
  hxgl::CDX9GraphicsDevice* device = scene->device;
  scene->savedCullMode = device != nullptr ? device->GetCachedCullMode() : 0;
  uint32_t first = 0;
  while (first < count) {
    if (Skipped(entries[first])) {
      ++first;
      continue;
    }
    hxgl::CShader* shader = ShaderOf(scene, entries[first], direct);
    const uint32_t end = GroupEnd(scene, entries, count, first, shader, direct);
    StartGroup(drawState);
    if (shader != nullptr) {
      bool begun = true;
      // Still begun only while no other shader (terrain, sky, effects) was
      // applied on the state manager since the last run ended.
      const bool stillCurrent = shader == scene->currentShader &&
                                (scene->manager == nullptr || scene->manager->CurrentShader() == shader);
      if (!stillCurrent) {
        if (scene->currentShader != nullptr) scene->currentShader->ReleaseRenderStates();
        begun = shader->ApplyRenderStates();
        // Current even when it could not begin: the next group with this
        // shader does not try again.
        scene->currentShader = shader;
      }
      if (begun) {
        const GroupDraw group{scene, entries, first, end, drawState, shader, draw};
        if ((shader->stateFlags & kShaderPerEntryPasses) != 0) {
          DrawEntryByEntry(group);
        } else {
          DrawPassByPass(group);
        }
      }
    }
    first = end;
  }
  if (device != nullptr) device->SetCullMode(scene->savedCullMode);
}

}  // namespace

// ------------------------------------------------------------------- the run

void CSceneCoordinatorTemplate::DrawRun(hxgl::CScene* context, const PrimSetEntry* entries, uint32_t count,
                                        hxgl::S_SG_PRIMSET* drawState, PrimEntryDrawFn draw) {
  RunEntries(context, entries, count, drawState, draw, false);
}

void CSceneCoordinatorTemplate::DrawRunDirect(hxgl::CScene* context, const PrimSetEntry* entries, uint32_t count,
                                              hxgl::S_SG_PRIMSET* drawState, PrimEntryDrawFn draw) {
  RunEntries(context, entries, count, drawState, draw, true);
}

// ------------------------------------------------------------- skin palettes

const SkinPaletteRecord* FindKeyPairEntry(const SkinPaletteRecord* list, const void* a, const void* b) {
  for (const SkinPaletteRecord* record = list; record != nullptr; record = record->next) {
    if (record->keyA == a && record->keyB == b) return record;
  }
  return nullptr;
}

bool BindModelSkinPalette(hxgl::CShader* shader, const PrimSkinInstance* instance, const PrimMesh* mesh) {
  const SkinPaletteEntry* palette = shader != nullptr ? ResolveSkinPalette(instance, mesh, false) : nullptr;
  return palette != nullptr && shader->SetSkinMatrices(palette->count, palette->matrices);
}

bool BindClothSkinPalette(hxgl::CShader* shader, const PrimSkinInstance* instance, const PrimMesh* mesh) {
  const SkinPaletteEntry* palette = shader != nullptr ? ResolveSkinPalette(instance, mesh, true) : nullptr;
  return palette != nullptr && shader->SetSkinMatrices(palette->count, palette->matrices);
}

// ----------------------------------------------------------- per-entry state

void ApplyPrimEntryState(hxgl::CScene* context, const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState) {
  if (context == nullptr || entry == nullptr || entry->record == nullptr || entry->mesh == nullptr) return;
  const PrimDrawRecord& record = *entry->record;
  if (context->materialOverride == 0) {
    hxgl::CDX9TexContext* set = record.modelObject != nullptr ? record.modelObject->textureSet : nullptr;
    hxgl::BindMaterialSet(context, set != nullptr ? set : context->defaultMaterialSet);
  }
  hxgl::CShaderStateManager* state = context->manager;
  if (state != nullptr && context->colourOverride == 0) {
    state->SetColourScale(record.colour != nullptr ? record.colour : kNoColourChange);
  }
  if (state != nullptr && context->stateOverride == 0) {
    const uint8_t option = (record.flags & kPrimNoMeshOption) == 0 && context->optionEnable != 0 ? 1 : 0;
    if (option != state->MeshOption()) state->SetMeshOption(option);
    state->SetBlendMode(record.flags & kPrimBlendModeMask);
  }
  const uint32_t pass = drawState != nullptr ? drawState->pass : 0;
  uint32_t cull = entry->mesh->cullMode != 0 ? entry->mesh->cullMode : context->savedCullMode;
  if ((pass == 0 && (record.flags & kPrimTwoSidedOpaque) != 0) ||
      (pass == 1 && (record.flags & kPrimTwoSidedTranslucent) != 0)) {
    cull = kCullNone;
  }
  if (context->device != nullptr) context->device->SetCullMode(cull);
}

// ----------------------------------------------------------- per-entry draws

void RecordPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState) {
  // The mesh draws skip a palette upload while the draw state, palette and
  // shader repeat the last upload's. Moving the previous record into
  // lastDrawState would let a record drawn after a palette-less mesh match
  // the palette another record uploaded, so a new record forgets it.
  if (drawState->drawState != &entry->record->state) drawState->lastPalette = nullptr;
  drawState->lastDrawState = drawState->drawState;
  drawState->drawState = &entry->record->state;
  drawState->mesh = entry->mesh->named;
  drawState->object = entry->record->modelObject;
}

namespace {

// A cloth entry; a skinned mesh's palette from block R's copies when its
// list was filled with them, else the model's live palette.
void DrawClothEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                    hxgl::CShader* shader, bool fromSnapshots) {
  if (entry == nullptr || entry->record == nullptr || entry->mesh == nullptr || drawState == nullptr) return;
  RecordPrimEntry(entry, drawState);
  switch (entry->mesh->kind) {
    case 0:
    case 2:
      hxgl::DrawModelMeshes(drawState, device, shader);
      break;
    case 1:
      if (fromSnapshots) {
        // The live palette is the stepping thread's to rewrite: without a
        // copy the mesh keeps whatever matrices the shader holds.
        FindPaletteSnapshot(entry->record->skin, entry->mesh, shader);
        hxgl::DrawSkinnedModelMeshes(drawState, device, shader);
      } else if (BindClothSkinPalette(shader, entry->record->skin, entry->mesh)) {
        hxgl::DrawSkinnedModelMeshes(drawState, device, shader);
      } else {
        // Without a palette of its own to upload, the mesh takes the
        // engine's palette from the object's bones rather than the rows
        // the previous skinned draw left behind.
        hxgl::DrawModelMeshes(drawState, device, shader);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void DrawClothPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader) {
  DrawClothEntry(entry, drawState, device, shader, false);
}

void DrawClothSnapshotPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState,
                                hxgl::CDX9GraphicsDevice* device, hxgl::CShader* shader) {
  DrawClothEntry(entry, drawState, device, shader, true);
}

void DrawStagePrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                        hxgl::CShader* shader) {
  if (entry == nullptr || entry->record == nullptr || entry->mesh == nullptr || drawState == nullptr) return;
  RecordPrimEntry(entry, drawState);
  switch (entry->mesh->kind) {
    case 0:
    case 2:
      GetRenderFrameServices().applyStageObjectShaderValues(entry->record, shader);
      hxgl::DrawModelMeshes(drawState, device, shader);
      break;
    case 1:
      if (BindModelSkinPalette(shader, entry->record->skin, entry->mesh)) {
        hxgl::DrawSkinnedModelMeshes(drawState, device, shader);
      } else {
        hxgl::DrawModelMeshes(drawState, device, shader);
      }
      break;
    default:
      break;
  }
}

void DrawStageClothPrimEntry(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState,
                             hxgl::CDX9GraphicsDevice* device, hxgl::CShader* shader) {
  if (entry == nullptr || entry->record == nullptr || entry->mesh == nullptr || drawState == nullptr) return;
  GetRenderFrameServices().applyStageClothShaderValues(entry->record, shader);
  DrawClothEntry(entry, drawState, device, shader, false);
}

void RunPrimEntries(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass,
                    bool direct, PrimEntryDrawFn draw) {
  if (context == nullptr || context->shaders == nullptr || context->shaders->scene == nullptr) return;
  // One draw state per run call; the runs reset its work words per group.
  hxgl::S_SG_PRIMSET drawState{};
  drawState.pass = pass;
  if (direct) {
    CSceneCoordinatorTemplate::DrawRunDirect(context->shaders->scene, entries, count, &drawState, draw);
  } else {
    CSceneCoordinatorTemplate::DrawRun(context->shaders->scene, entries, count, &drawState, draw);
  }
}

void RunStagePrims(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count, uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, false, &DrawStagePrimEntry);
}

void RunStagePrimsDirect(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                         uint32_t pass) {
  RunPrimEntries(context, entries, count, pass, true, &DrawStagePrimEntry);
}
