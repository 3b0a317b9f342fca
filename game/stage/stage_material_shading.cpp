/*
 * Puts the stage-wide environment and pattern maps on material shaders, takes them off again, and
 * sets each stage object's own draw values before its meshes are drawn. Binding and clearing both
 * pick their path from the entry's kind, so ApplyStageEnvMapFrom and ClearStageEnvMap are two
 * halves that must change together. The calls that cover a terrain, a shader set or the whole
 * stage loop over entries and end in those two. The per-object calls go from a draw record to its
 * model object, then to the shader, the texture request service and the device's stencil state.
 */
#include "game/stage/stage_material_shading.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/water_shader.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_object.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/tree_shader.h"
#include "engine/scene/terrain/blend_map_terrain_shader.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_terrain.h"

namespace {

// Texture stages (sampler kinds) the stage binds.
constexpr uint32_t kStageEnvStage = 6;
constexpr uint32_t kStagePatternStage = 7;
constexpr uint32_t kStageOverrideStage = 17;
// The stencil tag's compare and operation codes.
constexpr uint32_t kStencilTagCompare = 7;
constexpr uint32_t kStencilKeep = 0;
constexpr uint32_t kStencilReplace = 2;
constexpr uint32_t kStencilTagMask = 255;
// The cloth objects' alpha test: greater than their reference.
constexpr uint32_t kClothAlphaCompare = 4;
// The texture request's two kinds, in the order they are asked for.
constexpr int32_t kTextureRequestFirst = 6;
constexpr int32_t kTextureRequestSecond = 3;

bool HasAccessory(hxgl::CShader* shader, const char* name) {
  return shader != nullptr && shader->FindAccessory(name) != nullptr;
}

// Texture `index` of the context, clamped to its last texture; null for an
// empty context.
hxgl::S_DX9_GD_TEX_SLOT* ClampedTexture(hxgl::CDX9TexContext* context, int32_t index) {
  const uint32_t count = context->GetSlotCount();
  // Without this exit count - 1 would wrap to 4,294,967,295 and the clamp below would let every
  // index through.
  if (count == 0) return nullptr;
  // Negative indices become 0 before the cast, since -1 as unsigned would clamp to the last
  // texture instead. With 4 textures, -2 gives 0 and 9 gives 3.
  uint32_t i = index < 0 ? 0u : static_cast<uint32_t>(index);
  if (i > count - 1) i = count - 1;
  return context->GetSlot(i);
}

// The upper limit comes first so that an empty context still gives 0: count 0 turns index 5 into
// -1, and the last line lifts it to 0.
int32_t ClampedIndex(hxgl::CDX9TexContext* context, int32_t index) {
  const int32_t count = static_cast<int32_t>(context->GetSlotCount());
  if (index > count - 1) index = count - 1;
  return index < 0 ? 0 : index;
}

// A texture into sampler kind `stage`: through the accessory that owns the
// kind when the shader has one, else as the shader's resource.
void BindStageTexture(hxgl::CShader* shader, uint32_t stage, hxgl::S_DX9_GD_TEX_SLOT* texture,
                      hxgl::CDX9TexContext* context) {
  const char* owner = stage == kStageEnvStage ? "EnvMap" : stage == kStagePatternStage ? "PatternMap" : nullptr;
  if (owner != nullptr) {
    if (hxgl::CShaderAccessory* accessory = shader->FindAccessory(owner)) {
      accessory->SetResource(stage, texture, context, shader);
      return;
    }
  }
  shader->SetResourceEx(stage, texture, context);
}

// The physically based kinds' ambient-specular map 0.
void SetAmbientSpecular(StageShader* entry, hxgl::S_DX9_GD_TEX_SLOT* texture, hxgl::CDX9TexContext* context,
                        float weight) {
  // The static_cast has no run-time check: the kind alone tells which physically based template
  // the shader is, so an entry's kind must match the shader it holds. The caller also makes sure
  // that the shader is not null.
  switch (entry->kind) {
    case kStageShaderPbTerrain:
      static_cast<hxgl::CPhysicallyBasedShaderBase<hxgl::CBlendMapTerrainShader>*>(entry->shader)
          ->SetAmbientSpecularMap(0, texture, context, weight);
      break;
    case kStageShaderPbStandard:
      static_cast<hxgl::CPhysicallyBasedShaderBase<hxgl::CShader>*>(entry->shader)
          ->SetAmbientSpecularMap(0, texture, context, weight);
      break;
    case kStageShaderPbTree:
      static_cast<hxgl::CPhysicallyBasedShaderBase<hxgl::CTreeShader>*>(entry->shader)
          ->SetAmbientSpecularMap(0, texture, context, weight);
      break;
    case kStageShaderPbGrass:
      static_cast<hxgl::CPhysicallyBasedShaderBase<hxgl::CGrassShader>*>(entry->shader)
          ->SetAmbientSpecularMap(0, texture, context, weight);
      break;
    default:
      break;
  }
}

// These four kinds must stay the ones SetAmbientSpecular handles. A kind added only here would
// reach that switch's default and get no map at all.
bool IsPhysicallyBased(int32_t kind) {
  return kind == kStageShaderPbTerrain || kind == kStageShaderPbStandard || kind == kStageShaderPbTree ||
         kind == kStageShaderPbGrass;
}

void ApplyPatternMapIndex(hxgl::CShader* shader, int32_t index) {
  SetPatternMapParams(1.0f, GetCurStageSetSlot3(), index, shader);
}

// The texture request: kinds 6 and 3 for the frame being written (the
// owner refreshes a resident slot at once).
void RequestTextures(int32_t id, int32_t slot) {
  if (id < 0) return;
  const StageServices& services = GetStageServices();
  services.requestTexture(kTextureRequestFirst, id, slot);
  services.requestTexture(kTextureRequestSecond, id, slot);
}

void SetControllerColour(hxgl::CShader* shader, const float colour[3]) {
  auto* controller = static_cast<hxgl::CCCRAcc*>(shader->FindAccessory("ColorController"));
  if (controller == nullptr) return;
  controller->colour[0] = colour[0];
  controller->colour[1] = colour[1];
  controller->colour[2] = colour[2];
}

// The emissive values of one mesh's parameter sets: the emissive range
// (the "EmiMap" accessory's third value) takes A, its frequency (the
// second) takes B / 4 and B; the walk stops once both were met.
void ApplyEmission(const hxgl::CModelData* model, const hxgl::S_NAMED_MESH* mesh, float a, float b) {
  if (model == nullptr || mesh == nullptr || mesh->parts == nullptr || model->meshParts == nullptr ||
      model->paramSets == nullptr) {
    return;
  }
  // The model pointer is const, but the values are written into the parameter data it points to,
  // so they outlast the draw. A parameter whose buffer is too small is passed over and does not
  // count as met, so the walk goes on to later parts.
  bool seenRange = false;
  bool seenFrequency = false;
  for (uint32_t p = 0; p < mesh->partCount && !(seenRange && seenFrequency); ++p) {
    const hxgl::S_MODEL_MESH_PART* part = model->meshParts->Get(mesh->parts[p]);
    if (part == nullptr) continue;
    const hxgl::S_MODEL_PARAM_SET* set = model->paramSets->Get(part->words[hxgl::MESH_PART_PARAM_SET]);
    if (set == nullptr || set->params == nullptr) continue;
    for (uint32_t i = 0; i < set->count && !(seenRange && seenFrequency); ++i) {
      hxgl::S_MODEL_SHADER_PARAM& param = set->params[i];
      if (param.name == nullptr || param.values == nullptr) continue;
      if (std::strcmp(param.name, "emRange") == 0 && param.valueSize >= sizeof(float)) {
        std::memcpy(param.values, &a, sizeof(float));
        seenRange = true;
      } else if (std::strcmp(param.name, "emFrq") == 0 && param.valueSize >= 2 * sizeof(float)) {
        // A frequency of 2 is stored as the pair 0.5, 2.
        const float values[2] = {b * 0.25f, b};
        std::memcpy(param.values, values, sizeof(values));
        seenFrequency = true;
      }
    }
  }
}

hxgl::CDX9GraphicsDevice* DeviceOr(hxgl::CDX9GraphicsDevice* device) {
  return device != nullptr ? device : hxgl::GetGraphicsDevice();
}

}  // namespace

// ------------------------------------------------------- environment maps

bool UsesStageEnvMap(const StageShader* entry) {
  if (entry == nullptr) return false;
  switch (entry->kind) {
    case kStageShaderOwnEnvMap:
    case kStageShaderKindOcean:
    case kStageShaderPbTerrain:
    case kStageShaderPbStandard:
    case kStageShaderPbTree:
    case kStageShaderPbGrass:
      return true;
    default:
      return HasAccessory(entry->shader, "EnvMap");
  }
}

void ApplyStageEnvMapFrom(const StageEnvMap* map, int32_t index, StageShader* entry) {
  // The shader is tested before UsesStageEnvMap because that is true for the fixed kinds even with
  // a null shader, and each path below dereferences it.
  if (map == nullptr || map->context == nullptr || entry == nullptr || entry->shader == nullptr ||
      !UsesStageEnvMap(entry)) {
    return;
  }
  hxgl::CDX9TexContext* context = map->context;
  if (entry->kind == kStageShaderOwnEnvMap) {
    entry->shader->SetResourceEx(hxgl::kShaderResourceContextTexture, ClampedTexture(context, index), context);
  } else if (IsPhysicallyBased(entry->kind)) {
    // The index plays no part for these kinds. With a single texture, both texture and context go
    // in as null while the weight stays 1.
    hxgl::S_DX9_GD_TEX_SLOT* second = context->GetSlotCount() > 1 ? context->GetSlot(1) : nullptr;
    SetAmbientSpecular(entry, second, second != nullptr ? context : nullptr, 1.0f);
  } else {
    BindStageTexture(entry->shader, kStageEnvStage, ClampedTexture(context, ClampedIndex(context, index)), context);
  }
}

void ApplyStageEnvMap(int32_t index, StageShader* entry) { ApplyStageEnvMapFrom(GetCurStageSetSlot2(), index, entry); }

// Takes the same three routes as ApplyStageEnvMapFrom. It asks for no map, only the entry's kind
// and shader, so it does not depend on which set is active.
void ClearStageEnvMap(StageShader* entry) {
  if (entry == nullptr || entry->shader == nullptr) return;
  if (UsesStageEnvMap(entry)) {
    if (entry->kind == kStageShaderOwnEnvMap) {
      entry->shader->SetResourceEx(hxgl::kShaderResourceContextTexture, nullptr, nullptr);
    } else if (IsPhysicallyBased(entry->kind)) {
      entry->shader->SetResourceEx(hxgl::kShaderResourceKind26Map, nullptr, nullptr);
      SetAmbientSpecular(entry, nullptr, nullptr, 0.0f);
    } else {
      BindStageTexture(entry->shader, kStageEnvStage, nullptr, nullptr);
    }
  }
  // This stands outside the test above because a shader may have a pattern map without using the
  // environment map. Only the texture is cleared here; the matrix and "fPtn" are not touched.
  if (HasAccessory(entry->shader, "PatternMap")) BindStageTexture(entry->shader, kStagePatternStage, nullptr, nullptr);
}

void ClearStageEnvMaps(StageShader* entries) {
  if (entries == nullptr) return;
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) ClearStageEnvMap(&entries[i]);
}

void ClearTerrainEnvMaps(StageTerrain* terrain) {
  if (terrain == nullptr || terrain->shaders == nullptr) return;
  if (terrain->shaders[0].shader != nullptr) {
    GetStageServices().clearTerrainDeferredInputs(terrain->shaders[0].shader);
  }
  for (int32_t i = 0; i < kStageTerrainShaderCount; ++i) ClearStageEnvMap(&terrain->shaders[i]);
}

void ClearAllStageSetEnvMaps(StageRoot* root) {
  if (root == nullptr) return;
  for (int32_t s = 0; s < kStageSetCount; ++s) {
    if (!IsStageNumber(root->stageNumber[s])) continue;
    ClearTerrainEnvMaps(root->sets[s].terrain);
  }
}

void ClearStageShading(StageShader* shared) {
  if (shared == nullptr) return;
  // The active terrain acts as the switch for all terrain work: without one no set's terrain is
  // cleared, not even on the normal path over all sets, and only the shared entries follow.
  if (StageTerrain* active = GetCurStageSetSlot1()) {
    if (IsStagePreviewScreen()) {
      ClearTerrainEnvMaps(active);
    } else {
      ClearAllStageSetEnvMaps(GetStageRoot());
    }
  }
  ClearStageEnvMaps(shared);
}

// ----------------------------------------------------------- pattern maps

void SetPatternMapParams(float frame, const StagePatternMap* map, int32_t index, hxgl::CShader* shader) {
  if (shader == nullptr || map == nullptr || map->context == nullptr) return;
  auto* pattern = static_cast<hxgl::CPatternMapAccessory*>(shader->FindAccessory("PatternMap"));
  if (pattern == nullptr) return;
  // The accessory found above is the one BindStageTexture looks up again by name for stage 7, so
  // the texture goes through it and not straight to the shader.
  BindStageTexture(shader, kStagePatternStage, ClampedTexture(map->context, index), map->context);
  // "mW2Pt" is bound to the accessory's matrix; "fPtn" is a plain value.
  static_assert(sizeof(pattern->worldToPattern) == sizeof(map->worldToPattern));
  std::memcpy(pattern->worldToPattern, map->worldToPattern.m, sizeof(pattern->worldToPattern));
  hxgl::SetCachedFloat(shader->ownBlock, pattern->Index(hxgl::CPatternMapAccessory::fPtn), frame);
}

void ApplyStagePatternMaps(StageShader* entries, int32_t count, bool terrain) {
  if (entries == nullptr || count <= 0) return;
  // Fetched once so that every entry gets the same pattern map. A null map skips only the pattern
  // part; the environment map below is still applied.
  const StagePatternMap* map = GetCurStageSetSlot3();
  for (int32_t i = 0; i < count; ++i) {
    if (map != nullptr && HasAccessory(entries[i].shader, "PatternMap")) {
      SetPatternMapParams(1.0f, map, 0, entries[i].shader);
    }
    ApplyStageEnvMap(0, &entries[i]);
  }
  if (terrain && count >= 3 && entries[2].shader != nullptr) {
    GetStageServices().bindTerrainDeferredInputs(entries[2].shader);
  }
}

void ApplyMeshPatternMap(hxgl::CShader* shader) { ApplyPatternMapIndex(shader, 0); }
void ApplyPatternMapIndex0(hxgl::CShader* shader) { ApplyPatternMapIndex(shader, 0); }
// A map with a single texture gives texture 0 here too, because the index is clamped: 1 becomes 0
// for a count of 1.
void ApplyPatternMapIndex1(hxgl::CShader* shader) { ApplyPatternMapIndex(shader, 1); }

// ---------------------------------------------------------- the stencil tag

void SetStencilTag(uint8_t value, bool enable, hxgl::CDX9GraphicsDevice* device) {
  device = DeviceOr(device);
  if (device == nullptr) return;
  if (enable) {
    // The value is the stencil reference, and replace writes the reference, so a tag of 5 leaves 5
    // in the pixels where that operation runs.
    device->SetStencilFunc(kStencilTagCompare, value, kStencilTagMask);
    device->SetStencilOps(kStencilKeep, kStencilKeep, kStencilReplace);
    device->SetStencilWriteMask(kStencilTagMask);
  }
  // Set on both paths, so an object without a tag also ends the stencil test that the previous
  // object turned on.
  device->SetStencilEnable(enable);
}

// --------------------------------------------------------- per-object steps

void ShadeStageModelObject(CStageModelObject* object, const hxgl::S_MESH_GROUP* batch, hxgl::CShader* shader) {
  // A null shader drops only the steps that need one. The texture request, slot 0 of the texture
  // set and the stencil tag are still handled.
  if (object == nullptr) return;
  if (object->emissionEnable != 0 && HasAccessory(shader, "EmiMap") && batch != nullptr && batch->meshes != nullptr) {
    // The meshes array is taken to hold c1 + c2 entries in a row: counts of 3 and 2 visit meshes 0
    // to 4.
    for (uint32_t m = 0; m < batch->c1 + batch->c2; ++m) {
      ApplyEmission(object->modelData, &batch->meshes[m], object->emissionA, object->emissionB);
    }
  }
  RequestTextures(object->textureRequestId, object->textureRequestSlot);
  // An index out of range skips the override rather than being clamped as the stage maps are:
  // index 4 of 4 textures changes nothing.
  if (object->overrideList != nullptr && object->overrideIndex >= 0 &&
      static_cast<uint32_t>(object->overrideIndex) < object->overrideList->GetSlotCount()) {
    hxgl::S_DX9_GD_TEX_SLOT* texture = object->overrideList->GetSlot(static_cast<uint32_t>(object->overrideIndex));
    if (object->textureSet != nullptr) object->textureSet->SetSlot(0, texture);
    if (shader != nullptr) shader->SetResourceEx(kStageOverrideStage, texture, object->overrideList);
  }
  if (shader != nullptr) SetControllerColour(shader, object->controllerColour);
  SetStencilTag(object->stencilValue, object->stencilEnable != 0);
}

void ShadeStageClothObject(CStageClothModelObject* object, hxgl::CShader* shader) {
  if (object == nullptr) return;
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) {
    device->SetAlphaFunc(kClothAlphaCompare, static_cast<uint32_t>(object->alphaReference));
  }
  if (shader != nullptr) SetControllerColour(shader, object->controllerColour);
  RequestTextures(object->textureRequestId, object->textureRequestSlot);
  SetStencilTag(object->stencilValue, object->stencilEnable != 0);
}

void ApplyStageObjectShaderValues(const PrimDrawRecord* record, hxgl::CShader* shader) {
  if (record == nullptr || record->modelObject == nullptr) return;
  // Only the stage's coordinators and shadow casters draw with the stage
  // entry draw, and their nodes carry stage model objects.
  auto* object = static_cast<CStageModelObject*>(record->modelObject);
  // The meshes to shade come from the object's own mesh group, not from the draw record, so the
  // emission follows the group the object returns at this moment.
  ShadeStageModelObject(object, object->GetMeshGroup(), shader);
}

void ApplyStageClothShaderValues(const PrimDrawRecord* record, hxgl::CShader* shader) {
  if (record == nullptr || record->modelObject == nullptr) return;
  ShadeStageClothObject(static_cast<CStageClothModelObject*>(record->modelObject), shader);
}
