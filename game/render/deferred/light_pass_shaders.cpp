// The light-pass and rain shaders: slots bound by id, resets, option words
// and the per-draw parameters; the light technique choice.
//
// Sections: 1. shared  2. CLightPassShader  3. CRainShader  4. technique
// choice  5. creators

#include "game/render/deferred/light_pass_shaders.h"

#include <cmath>
#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/math/matrix44.h"
#include "engine/gfx/accessory_support.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_file.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"
#include "game/render/deferred/camera_shader_terms.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/shader_from_bytes.h"

namespace {

// ----------------------------------------------------------------- 1. shared ---

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives back whichever owner the slot holds, a texture or a whole texture context. The record
// belongs to that owner, so it is cleared with it. The sampler stage is kept on purpose: a texture
// bound later still goes to the stage the pass gave this id.
void DropSlot(LightShaderTextureSlot* slot) {
  if (slot->texture != nullptr) slot->texture->Release();
  if (slot->context != nullptr) hxgl::HoldTexContext(&slot->context, nullptr);
  slot->texture = nullptr;
  slot->context = nullptr;
  slot->record = nullptr;
}

// Stages run from 0 to 15, so 16 means no stage yet, and RouteSlots passes over the slot until
// TakeSamplerStages finds one.
void ResetSlot(LightShaderTextureSlot* slot) {
  DropSlot(slot);
  slot->sampler = 16;
}

// The render-target bind of an id: the texture's own reference taken
// before the old owner is dropped; a null record clears the slot.
void HoldTexture(LightShaderTextureSlot* slot, void* record, void* texture) {
  auto* t = static_cast<hxgl::CDX9Texture*>(texture);
  // Were the old owner dropped first, binding the texture the slot already holds could free it on
  // its last reference.
  if (t != nullptr) t->AddRef();
  DropSlot(slot);
  if (record == nullptr) {
    if (t != nullptr) t->Release();
    return;
  }
  slot->record = static_cast<hxgl::S_DX9_GD_TEX_SLOT*>(record);
  slot->texture = t;
}

// Binds entry `i` of a context. The slot holds the context rather than the single texture, which
// keeps the record valid for as long as the slot refers to it. A null context or a missing entry
// empties the slot.
void HoldContextTexture(LightShaderTextureSlot* slot, hxgl::CDX9TexContext* context, uint32_t i) {
  hxgl::S_DX9_GD_TEX_SLOT* record = context != nullptr ? context->GetSlot(i) : nullptr;
  if (record == nullptr) {
    DropSlot(slot);
    return;
  }
  hxgl::CDX9TexContext* held = nullptr;
  // The new hold comes before the drop because the rain animation binds the same context again on
  // commit after commit.
  hxgl::HoldTexContext(&held, context);
  DropSlot(slot);
  slot->context = held;
  slot->record = record;
}

// For every sampler entry of the pass with an id in [128, 128 + n), the
// slot takes the stage the pass gives it.
void TakeSamplerStages(const hxgl::S_SHADER_SAMPLER_TABLE* table, LightShaderTextureSlot* slots, uint32_t n) {
  if (table == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) {
    // Table entry 32 + k stands for id 128 + k, so id 130 is read from entry 34. The pixel stage
    // wins over the vertex stage, and an id that neither uses keeps the sampler it had.
    const hxgl::S_SHADER_SAMPLER_SLOT& pixel = table->pixel[32 + k];
    const hxgl::S_SHADER_SAMPLER_SLOT& vertex = table->vertex[32 + k];
    if (pixel.stage < 16) {
      slots[k].sampler = pixel.stage;
    } else if (vertex.stage < 16) {
      slots[k].sampler = vertex.stage;
    }
  }
}

void RouteSlots(hxgl::CShader* shader, const LightShaderTextureSlot* slots, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    // An empty slot or one without a stage leaves the shader's entry as it stands instead of
    // clearing it.
    if (slots[k].record != nullptr && slots[k].sampler < 16) {
      shader->stageTextures[slots[k].sampler] = reinterpret_cast<uintptr_t>(slots[k].record);
    }
  }
}

}  // namespace

// ------------------------------------------------------- 2. CLightPassShader ---

const hxgl::S_SHADER_REG_NAME_NODE* CLightPassShader::ParameterNames() {
  static const hxgl::S_SHADER_REG_NAME names[9] = {
      {"mL2V", 3, hxgl::SHADER_REG_MATRIX, 0},         {"mV2P", 3, hxgl::SHADER_REG_MATRIX, 0},
      {"mV2W", 3, hxgl::SHADER_REG_MATRIX, 0},         {"vTgtRect", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"vDepthInfo", 3, hxgl::SHADER_REG_FLOAT4, 0},   {"vProjInfo", 3, hxgl::SHADER_REG_FLOAT2, 0},
      {"mV2Stage", 3, hxgl::SHADER_REG_MATRIX, 0},     {"vStageScroll", 3, hxgl::SHADER_REG_FLOAT2, 0},
      {"fIntensity", 3, hxgl::SHADER_REG_FLOAT, 0}};
  static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, 9, names};
  return &node;
}

// Serves both set-up and teardown: it gives back the slots' references as well as restoring
// defaults. The register buffers are bound only when there is an own block to bind them to.
void CLightPassShader::Reset() {
  for (LightShaderTextureSlot& slot : slots) ResetSlot(&slot);
  words[0] = 1;
  words[1] = 0;
  words[2] = 0;
  std::memcpy(worldView, kIdentity, 64);
  std::memcpy(projection, kIdentity, 64);
  for (float* block : blocks) std::memcpy(block, kIdentity, 64);
  if (ownBlock != nullptr) {
    hxgl::BindRegisterBuffer(kWorldView, ownBlock, blocks[0], 64);
    hxgl::BindRegisterBuffer(kProjection, ownBlock, blocks[1], 64);
    hxgl::BindRegisterBuffer(kViewToWorld, ownBlock, blocks[2], 64);
    hxgl::BindRegisterBuffer(kStageProjection, ownBlock, blocks[3], 64);
  }
  for (uint32_t n : {0u, 1u, 3u, 4u}) SetOptionWord(n, 0);
  lightKind = 0;
  flags[0] = flags[1] = flags[2] = 0;
}

void CLightPassShader::Destroy() {
  // Reset still writes to the own block and the option words, so it has to run before the base
  // class tears the shader down.
  Reset();
  CShader::Destroy();
}

bool CLightPassShader::ValidateMaterial() {
  Reset();
  return true;
}

// Word n covers bytes 4n to 4n + 3 of the variant block. With a variant size of 16, word 3 can be
// read and word 4 answers 0, so a missing word looks the same as one holding zero.
uint32_t CLightPassShader::OptionWord(uint32_t n) const {
  const uint32_t size = library != nullptr ? library->Header().variantSize : 0;
  if (requestedVariant == nullptr || (n + 1) * 4 > size) return 0;
  uint32_t word;
  std::memcpy(&word, requestedVariant + 4 * n, 4);
  return word;
}

// True only when the stored word really changed; an unchanged word and a word outside the block
// both answer false. A change merely raises the request flag, and CommitChanges resolves the
// technique, so several option changes before a draw share one resolve.
bool CLightPassShader::SetOptionWord(uint32_t n, uint32_t value) {
  const uint32_t size = library != nullptr ? library->Header().variantSize : 0;
  if (requestedVariant == nullptr || (n + 1) * 4 > size) return false;
  uint32_t word;
  std::memcpy(&word, requestedVariant + 4 * n, 4);
  if (word == value) return false;
  std::memcpy(requestedVariant + 4 * n, &value, 4);
  stateFlags |= hxgl::SHADER_FLAG_VARIANT_REQUESTED;
  return true;
}

// lightKind is kept even when the library has no word 0, because CommitChanges uses it to decide
// which registers to send: kind 2 gets the world-view and projection matrices, kind 1 the
// half-tangents.
void CLightPassShader::SetLightKind(uint32_t kind) {
  SetOptionWord(0, kind);
  lightKind = kind;
}

void CLightPassShader::ClearOptionWord1() {
  SetOptionWord(1, 0);
  flags[0] = 0;
}

// Any nonzero flag is stored as option value 1. flags[1] also makes CommitChanges work out the
// stage projection and its scroll.
void CLightPassShader::SetShadowed(uint8_t flag) {
  SetOptionWord(3, flag != 0 ? 1 : 0);
  flags[1] = flag;
}

// Switching off leaves the old intensity in place, and CommitChanges stops sending it.
void CLightPassShader::SetIntensityOn(uint8_t flag, float value) {
  SetOptionWord(4, flag != 0 ? 1 : 0);
  flags[2] = flag;
  if (flag != 0) intensity = value;
}

// The 20-byte minimum covers five words, as word 4 ends at byte 20. Word 2 is not compared, and
// Reset does not set it either, so two blocks that differ only there still match.
bool CLightPassShader::MatchVariant(const void* block, const void* key) {
  if (block == nullptr || key == nullptr || library == nullptr || library->Header().variantSize < 20) return false;
  const auto* a = static_cast<const uint8_t*>(block);
  const auto* b = static_cast<const uint8_t*>(key);
  for (uint32_t n : {0u, 1u, 3u, 4u}) {
    if (std::memcmp(a + 4 * n, b + 4 * n, 4) != 0) return false;
  }
  return true;
}

// Ids outside the slot range are ignored without notice. A null record empties the slot.
void CLightPassShader::SetResource(uint32_t id, void* record, void* texture) {
  if (id < kLightShaderFirstId || id >= kLightShaderFirstId + kLightPassTextureSlots) return;
  HoldTexture(&slots[id - kLightShaderFirstId], record, texture);
}

void CLightPassShader::BindContextTexture(uint32_t id, hxgl::CDX9TexContext* context, uint32_t i) {
  if (id < kLightShaderFirstId || id >= kLightShaderFirstId + kLightPassTextureSlots) return;
  HoldContextTexture(&slots[id - kLightShaderFirstId], context, i);
}

// A null texture gives a null record, which empties the first slot; the sampler number is stored
// either way.
void CLightPassShader::BindStageTexture(hxgl::CDX9Texture* texture, uint32_t number) {
  SetResource(kLightShaderFirstId, texture != nullptr ? &texture->slot : nullptr, texture);
  stageSamplerNumber = number;
}

// Slots remember their stages apart from their textures, so a texture may be bound before or after
// this call; RouteSlots brings the two together at commit.
void CLightPassShader::BindSamplers(hxgl::S_SHADER_SAMPLER_TABLE* table) {
  CShader::BindSamplers(table);
  TakeSamplerStages(table, slots, kLightPassTextureSlots);
}

// Only the shader's own copy changes here. It reaches the register at the next commit, and only
// for light kind 2. Without a scene camera the old copy stays and the answer is false.
bool CLightPassShader::CopyCameraProjection() {
  const hxgl::S_SHADER_SCENE_CAMERA* camera = ShaderSceneCamera(this);
  if (camera == nullptr) return false;
  const ShaderCameraMatrices m = ShaderCameraMatricesOf(*camera);
  std::memcpy(projection, &m.projection, 64);
  return true;
}

// Stores world times view, in that order, using the scene camera at the time of the call. If the
// camera moves afterwards, this has to be called again before the commit.
bool CLightPassShader::SetWorldView(const float world[16]) {
  const hxgl::S_SHADER_SCENE_CAMERA* camera = ShaderSceneCamera(this);
  if (camera == nullptr || world == nullptr) return false;
  hxgl::S_MATRIX44 w, view, product;
  std::memcpy(&w, world, 64);
  std::memcpy(&view, camera->worldToView, 64);
  hxgl::MultiplyMatrix(&product.m[0][0], &w.m[0][0], &view.m[0][0]);
  std::memcpy(worldView, &product, 64);
  return true;
}

void CLightPassShader::CommitChanges() {
  if ((stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  UpdatePassTable();
  PrepareDraw();
  // Routing and all register writes precede the base commit at the end, so that they belong to
  // this draw.
  RouteSlots(this, slots, kLightPassTextureSlots);
  if (lightKind == 2) {
    SetShaderMatrixParam(ownBlock, kWorldView, blocks[0], worldView);
    SetShaderMatrixParam(ownBlock, kProjection, blocks[1], projection);
  }
  float rect[4];
  if (GetDeferredTargetUVRect(rect, true)) hxgl::SetCachedVec4(ownBlock, kTargetRect, rect);
  if (const hxgl::S_SHADER_SCENE_CAMERA* camera = ShaderSceneCamera(this)) {
    const ShaderCameraMatrices m = ShaderCameraMatricesOf(*camera);
    SetShaderMatrixParam(ownBlock, kViewToWorld, blocks[2], &m.viewInverse.m[0][0]);
    if (lightKind == 1) {
      float x, y;
      ShaderHalfTangents(m.projection, &x, &y);
      hxgl::SetShaderRegFloat2(ownBlock, kProjInfo, x, y);
    }
    const float n = camera->nearDistance, f = camera->farDistance;
    // The last two terms describe a line over distance d, w - z * d, that is 1 at scale0 and 0 at
    // scale1. With 100 and 300 they are 0.005 and 1.5: 1.5 - 0.5 gives 1, and 1.5 - 1.5 gives 0.
    const float depth[4] = {hxgl::FiniteDiv(kDeviceDepthScale * f, n - f),
                            hxgl::FiniteDiv(kDeviceDepthScale * n * f, f - n),
                            hxgl::FiniteDiv(1.0f, scale1 - scale0), hxgl::FiniteDiv(scale1, scale1 - scale0)};
    hxgl::SetCachedVec4(ownBlock, kDepthInfo, depth);
    if (flags[1] != 0) {
      hxgl::S_MATRIX44 stage, product;
      GetRenderFrameServices().stageLightProjection(&stage.m[0][0]);
      // Inverse view first, then the stage light's projection, so one matrix takes a view-space
      // point straight to the stage light's space.
      hxgl::MultiplyMatrix(&product.m[0][0], &m.viewInverse.m[0][0], &stage.m[0][0]);
      SetShaderMatrixParam(ownBlock, kStageProjection, blocks[3], &product.m[0][0]);
      // Both axes get the same phase, which makes the scroll diagonal.
      const float u = hxgl::ClockPhase(hxgl::ReadShaderClock(this), 0.01f, 0.0f);
      hxgl::SetShaderRegFloat2(ownBlock, kStageScroll, u, u);
    }
  }
  if (flags[2] != 0) hxgl::SetCachedFloat(ownBlock, kIntensity, intensity);
  CShader::CommitChanges();
}

// ------------------------------------------------------------- 3. CRainShader ---

const hxgl::S_SHADER_REG_NAME_NODE* CRainShader::ParameterNames() {
  static const hxgl::S_SHADER_REG_NAME names[6] = {
      {"vViewInfo", 3, hxgl::SHADER_REG_FLOAT2, 0},  {"vProjInfo", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"mV2W", 3, hxgl::SHADER_REG_MATRIX, 0},       {"vRainScroll", 3, hxgl::SHADER_REG_FLOAT4, 0},
      {"cRain", 3, hxgl::SHADER_REG_FLOAT3, 0},      {"vRainArea", 3, hxgl::SHADER_REG_FLOAT4, 0}};
  static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, 6, names};
  return &node;
}

void CRainShader::Reset() {
  for (LightShaderTextureSlot& slot : slots) ResetSlot(&slot);
  firstWord = 1;
  std::memcpy(viewToWorld, kIdentity, 64);
  if (ownBlock != nullptr) {
    hxgl::BindRegisterBuffer(kViewToWorld, ownBlock, viewToWorld, 64);
    const float area[4] = {10.0f, 10.0f, 32000.0f, 32000.0f};
    // CommitChanges does not write this register, so the area set here serves the draws that
    // follow.
    hxgl::SetCachedVec4(ownBlock, kArea, area);
  }
  colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
  scrollU = scrollV = 0.0f;
  secondWord = 0;
  speed[0] = speed[1] = 0.04f;
  range0 = 3000.0f;
  range1 = 6000.0f;
}

void CRainShader::Destroy() {
  Reset();
  // Reset leaves the animated context alone, so validating the material again keeps the animation;
  // its hold ends here.
  hxgl::HoldTexContext(&animated, nullptr);
  CShader::Destroy();
}

bool CRainShader::ValidateMaterial() {
  Reset();
  return true;
}

void CRainShader::SetResource(uint32_t id, void* record, void* texture) {
  // These two ids bypass the slots. No reference is taken, so the caller must keep the record
  // alive while it is bound, and the texture argument is not used. A null record clears the stage.
  // If the pass gives the id no stage the bind is lost, not remembered for a later pass.
  if (id == kRainDirectId || id == kRainDirectId2) {
    // Straight into the sampler table at the stage the pass gives the id.
    const uint32_t kind = id == kRainDirectId ? kRainDirectId : 32 + (id - kLightShaderFirstId);
    const uint16_t stage = samplerTable.pixel[kind].stage < 16 ? samplerTable.pixel[kind].stage
                                                               : samplerTable.vertex[kind].stage;
    if (stage < 16) stageTextures[stage] = reinterpret_cast<uintptr_t>(record);
    return;
  }
  if (id < kLightShaderFirstId || id >= kLightShaderFirstId + kRainTextureSlots) return;
  HoldTexture(&slots[id - kLightShaderFirstId], record, texture);
}

void CRainShader::BindSamplers(hxgl::S_SHADER_SAMPLER_TABLE* table) {
  CShader::BindSamplers(table);
  TakeSamplerStages(table, slots, kRainTextureSlots);
}

// The slots keep their stages, so textures can be bound again without another BindSamplers.
// DropSlot does not touch stageTextures, so stage 6 is emptied by hand.
void CRainShader::UnbindTextures() {
  for (LightShaderTextureSlot& slot : slots) DropSlot(&slot);
  stageTextures[6] = 0;
}

// A null context stops the animation, but the animated slot keeps the frame it last took until it
// is dropped or bound again.
void CRainShader::SetAnimatedTextures(hxgl::CDX9TexContext* context) { hxgl::HoldTexContext(&animated, context); }

void CRainShader::BindStageTexture(hxgl::CDX9Texture* texture, uint32_t number) {
  SetResource(kLightShaderFirstId, texture != nullptr ? &texture->slot : nullptr, texture);
  stageSamplerNumber = number;
}

void CRainShader::CommitChanges() {
  if ((stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  UpdatePassTable();
  PrepareDraw();
  hxgl::S_DX9_GD_TARGET_SET* top = device != nullptr ? device->GetTopTargets() : nullptr;
  hxgl::CDX9Surface* target = top != nullptr ? top->FirstColorOrDepth() : nullptr;
  // Half a texel of the target being drawn to, where the light pass uses the geometry target's
  // rectangle. A 1280 by 720 target gives about 0.00039 and 0.00069; a zero size is skipped
  // because it would divide by zero.
  if (target != nullptr && target->width != 0 && target->height != 0) {
    hxgl::SetShaderRegFloat2(ownBlock, kViewInfo, 0.5f / static_cast<float>(target->width),
                             0.5f / static_cast<float>(target->height));
  }
  if (const hxgl::S_SHADER_SCENE_CAMERA* camera = ShaderSceneCamera(this)) {
    const ShaderCameraMatrices m = ShaderCameraMatricesOf(*camera);
    float x, y;
    ShaderHalfTangents(m.projection, &x, &y);
    const float n = camera->nearDistance, f = camera->farDistance;
    // The depth terms are plain here, without the light pass's kDeviceDepthScale: near 1 and far
    // 101 give -1.01 and 1.01.
    const float info[4] = {x, y, hxgl::FiniteDiv(f, n - f), hxgl::FiniteDiv(n * f, f - n)};
    hxgl::SetCachedVec4(ownBlock, kProjInfo, info);
    SetShaderMatrixParam(ownBlock, kViewToWorld, viewToWorld, &m.viewInverse.m[0][0]);
  }
  if (animated != nullptr && animated->GetSlotCount() != 0) {
    const hxgl::S_SHADER_CLOCK clock = hxgl::ReadShaderClock(this);
    const float time = clock.t0 * clock.t1 + clock.t2;
    const auto count = static_cast<int64_t>(animated->GetSlotCount());
    // Thirty textures a second, repeating: at time 2.5 with 8 textures, frame 75 leaves remainder
    // 3.
    const float frames = std::floor(time * 30.0f);
    // A time outside what a frame number can hold shows the first texture.
    int64_t frame = std::isfinite(frames) && std::fabs(frames) < 9.0e15f ? static_cast<int64_t>(frames) % count : 0;
    // The remainder of a negative number is negative or zero in C++, so a negative time falls back
    // to the first texture.
    if (frame < 0 || frame >= count) frame = 0;
    HoldContextTexture(&slots[kRainAnimatedId - kLightShaderFirstId], animated, static_cast<uint32_t>(frame));
  }
  // Has to follow the animation step, or this draw would show the previous frame's texture.
  RouteSlots(this, slots, kRainTextureSlots);
  const auto interval = static_cast<float>(static_cast<uint32_t>(GetCurrentTicksPerFrame()));
  // The scroll moves once per commit, by the frame's ticks times the speed: at the default 0.04,
  // 25 ticks add 1.
  scrollU += interval * speed[0];
  scrollV += interval * speed[1];
  // Subtracting the wrap length, rather than setting zero, keeps the overshoot and so avoids a
  // jump. One subtraction is enough as long as a single step is no longer than the wrap length.
  if (scrollU > kRainScrollWrap) scrollU -= kRainScrollWrap;
  if (scrollV > kRainScrollWrap) scrollV -= kRainScrollWrap;
  // The same falling line as in the light pass: the defaults 3000 and 6000 give 1/3000 and 2, so 2
  // - d / 3000 is 1 at 3000 and 0 at 6000.
  const float scroll[4] = {scrollU, scrollV, hxgl::FiniteDiv(1.0f, range1 - range0),
                           hxgl::FiniteDiv(range1, range1 - range0)};
  hxgl::SetCachedVec4(ownBlock, kScroll, scroll);
  // The register takes three floats, so the fourth colour value is not sent.
  hxgl::SetShaderRegFloat3(ownBlock, kColour, colour[0], colour[1], colour[2]);
  CShader::CommitChanges();
}

// --------------------------------------------------------- 4. technique choice ---

namespace {

// Reads one 32-bit word of technique i's entry in group 0. A missing library or entry reads as 0,
// which can never pass the test for list membership below.
uint32_t TechniqueWord(const hxgl::CShader* shader, uint32_t i, uint32_t word) {
  const uint8_t* e = shader->library != nullptr ? shader->library->GroupEntry(0, i) : nullptr;
  if (e == nullptr) return 0;
  uint32_t value;
  std::memcpy(&value, e + 4 * word, 4);
  return value;
}

}  // namespace

// `list` is itself a word index: a technique belongs to list 2 when its word 2 is 1. The first
// technique in the list with the wanted key, and the wanted shadow state if asked for, is taken.
// On false the current technique stays.
bool SelectLightTechnique(hxgl::CShader* shader, uint32_t list, int32_t key, bool matchShadow, bool shadow) {
  if (shader == nullptr || shader->library == nullptr || list < 1 || list > 3) return false;
  const uint32_t count = shader->library->GroupCount(0);
  for (uint32_t i = 0; i < count; ++i) {
    if (TechniqueWord(shader, i, list) != 1) continue;
    if (static_cast<int32_t>(TechniqueWord(shader, i, kTechniqueWordKey)) != key) continue;
    if (matchShadow && (TechniqueWord(shader, i, kTechniqueWordShadow) == 1) != shadow) continue;
    // SetOption0 is called only for a real change; finding the current technique again still
    // counts as success.
    if (i != shader->optionIndices[0]) shader->SetOption0(i);
    return true;
  }
  return false;
}

// Swaps only the key of the current technique: the replacement must have the same word 1 and the
// same shadow word. A negative key means no override and answers false.
bool SelectTechniqueOverride(hxgl::CShader* shader, int32_t wantedKey) {
  if (shader == nullptr || shader->library == nullptr || wantedKey < 0) return false;
  const uint32_t current = shader->optionIndices[0];
  const uint32_t count = shader->library->GroupCount(0);
  // The current index is checked first because its words are the pattern the search compares
  // against.
  if (current >= count) return false;
  const uint32_t list = TechniqueWord(shader, current, 1);
  const uint32_t shadow = TechniqueWord(shader, current, kTechniqueWordShadow);
  for (uint32_t i = 0; i < count; ++i) {
    if (TechniqueWord(shader, i, 1) != list || TechniqueWord(shader, i, kTechniqueWordShadow) != shadow) continue;
    if (static_cast<int32_t>(TechniqueWord(shader, i, kTechniqueWordKey)) != wantedKey) continue;
    if (i != current) shader->SetOption0(i);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- 5. creators ---

hxgl::CShader* CreateLightPassShader(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<CLightPassShader>(bytes, size, update);
}

hxgl::CShader* CreateRainShader(const void* bytes, uint32_t size, bool update) {
  return CreateShaderFromBytes<CRainShader>(bytes, size, update);
}
