/*
 * Feeds the shader one render object's values just before a mesh is drawn. ApplyActorParams drives
 * the rest: it reads the object's slots for the frame, and the colour, blend and controller
 * helpers each turn a slot into a row of set->frames and copy it to the shader. Accessories are
 * looked up by name on each call, and a shader without one is left alone. Nothing is restored
 * afterwards, so the values stand until something overwrites them.
 */
#include "game/actor/core/actor_render_params.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_block.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/accessory/lighting_accessories.h"

namespace {

constexpr uint32_t kStencilTagMask = 255;
constexpr uint32_t kNameOnly = 0xFFFFFFFFu;  // a parameter found by its name
constexpr int32_t kControllerChannels = 3;

// The texture at `index` of `list` when it has data; else null.
const hxgl::S_DX9_GD_TEX_SLOT* TextureAt(const hxgl::CDX9TexContext* list, int32_t index) {
  // The sign test comes before the cast: -1 would otherwise become 4,294,967,295 and reach GetSlot
  // as a slot number.
  if (list == nullptr || index < 0) return nullptr;
  const hxgl::S_DX9_GD_TEX_SLOT* slot = list->GetSlot(static_cast<uint32_t>(index));
  return slot != nullptr && slot->texture != nullptr ? slot : nullptr;
}

// The same without the data test: the blend accessory binds what it names.
const hxgl::S_DX9_GD_TEX_SLOT* SlotAt(const hxgl::CDX9TexContext* list, int32_t index) {
  if (list == nullptr || index < 0) return nullptr;
  return list->GetSlot(static_cast<uint32_t>(index));
}

void SetRatio(hxgl::CShader* shader, const char* name, float value) {
  shader->SetParameterFloats(kNameOnly, hxgl::SHADER_REG_FLOAT, 1, &value, name);
}

}  // namespace

void ApplyStencilTag(hxgl::CDX9GraphicsDevice* device, uint8_t tag) {
  if (device == nullptr) return;
  device->SetStencilEnable(true);
  device->SetStencilFunc(hxgl::COMPARE_ALWAYS, tag, kStencilTagMask);
  // Only the third operation replaces, so pixels that fail the depth test keep the tag of whatever
  // covers them.
  device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_REPLACE);
  device->SetStencilWriteMask(kStencilTagMask);
}

void ApplyColourControllerColour(ActorDrawSet* set, hxgl::CShader* shader, int32_t index, uint32_t frame) {
  if (set == nullptr || shader == nullptr) return;
  auto* controller = static_cast<hxgl::CCCRAcc*>(shader->FindAccessory("ColorController"));
  if (controller == nullptr) return;
  if (index < 0 || index >= kActorColourRows) {
    controller->colour[0] = controller->colour[1] = controller->colour[2] = 0.0f;
    return;
  }
  const hxgl::S_VECTOR4& colour = set->frames[frame % kActorFrameBuffers].colours[index];
  controller->colour[0] = colour.x;
  controller->colour[1] = colour.y;
  controller->colour[2] = colour.z;
}

void ApplyColourControllerTextures(uint32_t slot, ActorDrawSet* set, hxgl::CShader* shader, uint32_t frame) {
  if (set == nullptr || shader == nullptr) return;
  auto* controller = static_cast<hxgl::CCCRAcc*>(shader->FindAccessory("ColorController"));
  if (controller == nullptr) return;
  // Every channel starts from colour (1, 1, 1) over the clear texture.
  const hxgl::S_DX9_GD_TEX_SLOT* clear = set->clearTexture != nullptr ? &set->clearTexture->slot : nullptr;
  for (int32_t c = 0; c < kControllerChannels; ++c) {
    controller->rows[c][0] = controller->rows[c][1] = controller->rows[c][2] = 1.0f;
    controller->textures[c] = clear;
  }
  // slot is unsigned, so this one test also catches a negative value converted by a caller.
  if (slot >= static_cast<uint32_t>(kActorRecordRows)) return;
  const ActorControllerRecord& record = set->frames[frame % kActorFrameBuffers].controllers[slot];
  for (int32_t c = 0; c < kControllerChannels; ++c) {
    const ActorColourChannel& channel = record.channels[c];
    if (channel.enabled == 0) continue;
    // With channel 0 enabled on a texture with data, channel 1 enabled at index -1 and channel 2
    // off, only channel 0 leaves the neutral values.
    const hxgl::S_DX9_GD_TEX_SLOT* texture = TextureAt(record.textures, channel.textureIndex);
    if (texture == nullptr) continue;
    // The colour is written only once the texture is known, so a record's colour never lands on
    // the clear texture.
    for (int32_t k = 0; k < 3; ++k) controller->rows[c][k] = channel.colour[k];
    controller->textures[c] = texture;
  }
}

void ApplyNormalMapBlend(ActorDrawSet* set, hxgl::CShader* shader, uint32_t slot, uint32_t frame) {
  if (set == nullptr || shader == nullptr) return;
  auto* blend = static_cast<hxgl::CNormalMapBlendAcc*>(shader->FindAccessory("NormalMapBlend"));
  if (blend == nullptr) return;
  // The third texture is bound only when set: no actor row names one.
  blend->textures[2] = nullptr;
  if (slot >= static_cast<uint32_t>(kActorRecordRows)) {
    blend->textures[0] = blend->textures[1] = nullptr;
    // The ratios are shader parameters, not accessory fields, so clearing the textures alone would
    // leave the previous actor's ratios in force.
    SetRatio(shader, "fBlendRatio", 0.0f);
    SetRatio(shader, "fBlendRatio2", 0.0f);
    return;
  }
  const ActorBlendRecord& record = set->frames[frame % kActorFrameBuffers].blends[slot];
  // An index naming no slot unbinds its texture, yet its ratio below is still sent.
  blend->textures[0] = SlotAt(record.textures, record.index1);
  blend->textures[1] = SlotAt(record.textures, record.index2);
  SetRatio(shader, "fBlendRatio", record.ratio1);
  SetRatio(shader, "fBlendRatio2", record.ratio2);
}

void ApplyActorParams(ActorDrawSet* set, CActMainModelObject* object, hxgl::CShader* shader, const PrimMesh* mesh,
                      uint32_t frame, hxgl::CDX9GraphicsDevice* device) {
  if (object == nullptr) return;
  // The object's own arrays are indexed with f directly, so the wrap has to happen here; the
  // helpers' second modulo then changes nothing.
  const uint32_t f = frame % kActorFrameBuffers;
  ApplyStencilTag(device, object->stencilTag[f]);
  object->ApplyDrawParams(set, shader, mesh, f);
  if (set == nullptr) return;
  // Shade and rim are skipped at kNoActorParamRow, while the three calls after them run for every
  // value because they also do the resetting.
  if (object->shadeSlot[f] != kNoActorParamRow) SetActorShaderVector(set, shader, object->shadeSlot[f], f);
  if (object->rimSlot[f] != kNoActorParamRow) SetActorShaderSlotConstants(set, shader, object->rimSlot[f], f);
  ApplyColourControllerColour(set, shader, object->colourIndex[f], f);
  ApplyNormalMapBlend(set, shader, object->blendSlot[f], f);
  ApplyColourControllerTextures(object->controllerSlot[f], set, shader, f);
}
