// Sections: parameters and lifetime, lights and camera, base begin and
// end, technique selection, effect begin and end, textures and the commit,
// modes, draws, creation.

#include "engine/effect/hxgl_effect_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/effect_render_context.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/light_texture_set.h"
#include "engine/gfx/shader_decorator.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

// Handed whole to SetBlendState by BeginMode for modes 22-24 and 50-53; the draws of those modes
// never look at a command's blendMode, so this word holds for the entire mode.
constexpr uint32_t kAlphaBlendWord = 0x554400u;
// One past the last stage, 15: SetPending drops it and the other users test for a stage below 16,
// so a missing sampler needs no branch of its own.
constexpr uint32_t kNoSampler = 16;
constexpr float kWhiteAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Both tests take a mode number, which is also the technique index because BeginMode passes it
// straight to SelectTechnique. CommitChanges uses them to choose the screen sampler's texture: the
// held source for the first group, the lighting source for the second.
bool IsDistortionMode(uint32_t mode) { return InRange(mode, 22, 24) || InRange(mode, 50, 53); }
bool IsSoftMode(uint32_t mode) { return InRange(mode, 17, 21) || InRange(mode, 25, 31) || InRange(mode, 54, 57); }

// Reads the whole state set and writes it back with only the cull word changed, so the other
// states survive; an equal cull costs no apply.
void SetCull(CDX9GraphicsDevice* device, uint32_t cull) {
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  if (states.cull == cull) return;
  states.cull = cull;
  device->ApplyRenderStateSet(&states);
}

}  // namespace

// ------------------------------------------- parameters and lifetime ---

const S_SHADER_REG_NAME_NODE* CHXGLEffectShaderBase::ParameterNames() {
  // The block's entries are addressed by the EFFECT_ indices, so a row's position is its identity:
  // reordering rows means reordering the indices too. Both tables are static because the caller
  // receives a pointer to them.
  static const S_SHADER_REG_NAME names[EFFECT_PARAM_COUNT] = {
      {"mV2W", 2, SHADER_REG_MATRIX, 0},  {"envscale", 2, SHADER_REG_FLOAT, 0},
      {"vDDot", 2, SHADER_REG_FLOAT4, 0}, {"zbias", 1, SHADER_REG_FLOAT, 0},
      {"vDPort", 1, SHADER_REG_FLOAT4, 0}, {"vSPort", 3, SHADER_REG_FLOAT4, 0},
      {"fxdof", 2, SHADER_REG_FLOAT2, 0}, {"bShadingCorrection", 3, SHADER_REG_BOOL, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, EFFECT_PARAM_COUNT, names};
  return &node;
}

bool CHXGLEffectShaderBase::ValidateMaterial() {
  if (ownBlock == nullptr) return false;
  // The entry is bound to the member itself, not set to a value. Whoever writes viewToWorld later
  // must mark the register dirty by hand, as CHXGLEffectShader::Begin does.
  BindRegisterBuffer(EFFECT_mV2W, ownBlock, &viewToWorld, sizeof(viewToWorld));
  SetCachedFloat(ownBlock, EFFECT_envscale, 1.0f);
  return true;
}

void CHXGLEffectShaderBase::Destroy() {
  // Copied out first, since the member is gone once the destructor has run. With a null allocator
  // the object is destroyed but its memory is not freed here.
  IMemoryAllocator* from = allocator;
  // The block starts at the whole object; the shader part lies behind the
  // effect-shader interface.
  void* block = dynamic_cast<void*>(this);
  this->~CHXGLEffectShaderBase();
  if (from != nullptr) from->Free(block);
}

const float* CHXGLEffectShaderBase::ParameterValue(int32_t i) const {
  // The sign is tested before the cast; otherwise a negative index would turn into a huge unsigned
  // one. A missing block or an index out of range gives null.
  if (ownBlock == nullptr || i < 0 || static_cast<uint32_t>(i) >= ownBlock->entryCount) return nullptr;
  return reinterpret_cast<const float*>(ownBlock->Entries()[i].value);
}

// ---------------------------------------------------- lights and camera ---

void CHXGLEffectShaderBase::SetLights(const EffectLightDescriptor* descriptor) {
  S_SHADER_SCENE& scene = sceneRecord.scene;
  const auto* at = reinterpret_cast<const uint8_t*>(descriptor->records);
  // Count and layout pack one nibble per light type; the fourth keeps three bits because bit 15
  // flags the ambient colour. With count 0x8012 and layout 0x8013, type 0 lights min(2, 3) = 2,
  // type 1 lights min(1, 1) = 1, types 2 and 3 none, and an ambient colour follows the records.
  for (uint32_t t = 0; t < 4; ++t) {
    const uint32_t mask = t == 3 ? 7u : 15u;
    const uint32_t held = at != nullptr ? (descriptor->layout >> (4 * t)) & mask : 0;
    // A count above what the array holds would read past it: the lights
    // lit are at most the records there are.
    scene.lightCounts[t] = std::min((descriptor->count >> (4 * t)) & mask, held);
    // Points into the descriptor's records without copying them, so they must outlive the use of
    // this scene.
    scene.lights[t] = held != 0 ? reinterpret_cast<const float*>(at) : nullptr;
    // Steps by the records held, not by the lights lit: with three held and two lit, the next type
    // still starts after the third record.
    if (at != nullptr) at += size_t{held} * kEffectLightBytes[t];
  }
  // The ambient colour lies behind the records only when the layout says
  // so too; a count word alone names none.
  if (at != nullptr && (descriptor->count & 0x8000u) != 0 && (descriptor->layout & 0x8000u) != 0) {
    std::memcpy(scene.ambient, at, sizeof(scene.ambient));
  } else {
    std::fill(std::begin(scene.ambient), std::end(scene.ambient), 0.0f);
  }
}

// --------------------------------------------------- base begin and end ---

bool CHXGLEffectShaderBase::Begin(EffectRenderContext*, const void* cameraBlock, const void* fogRecord,
                                  const void* argument, uint32_t, uint32_t) {
  if (manager == nullptr || library == nullptr || cameraBlock == nullptr) return false;
  const S_SHADER_SCENE* current = manager->Scene();
  S_SHADER_SCENE& scene = sceneRecord.scene;
  // The lights come from the descriptor if one is given, else from a copy of the current scene,
  // else there are none and the ambient is white. If this shader's own scene is already current,
  // its lights stay as they are.
  if (argument != nullptr) {
    SetLights(static_cast<const EffectLightDescriptor*>(argument));
  } else if (current != nullptr && current != &scene) {
    scene = *current;
  } else if (current == nullptr) {
    std::fill(std::begin(scene.lightCounts), std::end(scene.lightCounts), 0u);
    std::fill(std::begin(scene.lights), std::end(scene.lights), nullptr);
    std::copy(std::begin(kWhiteAmbient), std::end(kWhiteAmbient), scene.ambient);
  }
  if (fogRecord != nullptr) {
    std::memcpy(&scene.fog, fogRecord, sizeof(scene.fog));
  } else {
    scene.fog = S_SHADER_FOG{};
  }
  // The camera is copied into members, so the caller's block is not needed after this call and the
  // pointer stored in the scene stays valid.
  camera = *static_cast<const S_CAMERA*>(cameraBlock);
  std::memcpy(sceneCamera.eye, &camera.eye, sizeof(sceneCamera.eye));
  std::memcpy(sceneCamera.worldToView, &camera.view, sizeof(sceneCamera.worldToView));
  std::memcpy(sceneCamera.worldToProjection, &camera.viewProjection, sizeof(sceneCamera.worldToProjection));
  sceneCamera.nearDistance = camera.nearPlane;
  sceneCamera.farDistance = camera.farPlane;
  std::memcpy(sceneCamera.target, &camera.target, sizeof(sceneCamera.target));
  std::memcpy(sceneCamera.viewToProjection, &camera.projection, sizeof(sceneCamera.viewToProjection));
  // Must follow the scene copy above, which would otherwise bring in the other scene's camera and
  // shadow pointers.
  scene.camera = &sceneCamera;
  scene.shadow = nullptr;
  // The light word given is a 32-bit value, never an address here: the
  // light textures are those of the record that was current, if any.
  if (current != &scene) scene.lightTextures = current != nullptr ? current->lightTextures : nullptr;
  lightsChanged = true;

  // If our own scene is already current, the earlier previousScene is kept; storing ours would
  // make End restore the scene to itself.
  if (current != &scene) previousScene = current;
  manager->SetScene(&scene);
  manager->SetupFrame();
  // A failure in either call puts the previous scene back and leaves begun false, so a later End
  // does nothing.
  if (!ApplyRenderStates() || CShader::Begin() == 0) {
    manager->SetScene(previousScene);
    previousScene = nullptr;
    return false;
  }
  SetCachedInt(ownBlock, EFFECT_bShadingCorrection, 0);
  begun = true;
  return true;
}

void CHXGLEffectShaderBase::End(EffectRenderContext*) {
  if (!begun) return;
  // An open pass is closed before the shader itself ends.
  if (currentPass >= 0) EndPass();
  CShader::End();
  if (manager != nullptr) {
    // The arrays were sized for this shader's techniques: the next shader
    // gets all the lights it asks for.
    manager->RestoreLightArraySizes();
    manager->SetScene(previousScene);
  }
  previousScene = nullptr;
  if (device != nullptr) {
    // Unbinds the vertex stream and both shaders, so the device keeps no binding of this shader's
    // after it has ended.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->BindVertexShader(nullptr);
    device->BindPixelShader(nullptr);
  }
  begun = false;
}

// ----------------------------------------------- technique selection ---

bool CHXGLEffectShaderBase::SelectTechnique(uint32_t index) {
  if (library == nullptr) return false;
  // A library without option groups counts as having one technique, so index 0 is accepted and
  // everything above it refused.
  const uint32_t techniques = std::max<uint32_t>(library->GroupCount(0), 1);
  if (index >= techniques) return false;
  // Choosing a mode's technique is no variant selection: the masks derived
  // for the other techniques stay (the base operation, not ours).
  if (library->GroupCount(0) != 0 && index != optionIndices[0] && !CShader::SetOption0(index)) return false;
  UpdatePassTable();
  // The old pass is closed before the new one opens. If BeginPass fails, techniqueIndex keeps its
  // old value and no pass is open.
  if (currentPass >= 0) EndPass();
  if (!BeginPass(0)) return false;
  // Another technique may place the light samplers on other stages, so the light textures have to
  // be pended again.
  if (index != techniqueIndex) lightsChanged = true;
  // Set before the masks are derived, because DeriveRegisterMasks files them under techniqueIndex;
  // it must also run after BeginPass, which places the entries it reads.
  techniqueIndex = index;
  DeriveRegisterMasks();
  if (begun) TakeTechniqueLights(false);
  return true;
}

void CHXGLEffectShaderBase::DeriveRegisterMasks() {
  // A changed option or variant drops the masks of all techniques at once; each is derived again
  // when next selected or committed.
  if ((flags & kEffectShaderDeriveMasks) != 0) {
    masksDerived = 0;
    flags &= ~kEffectShaderDeriveMasks;
  }
  const uint32_t index = techniqueIndex;
  // Each technique's masks are derived once and remembered by a bit in masksDerived. The range
  // test comes before the shift, which needs an index below 64.
  if (index >= kEffectShaderTechniques || (masksDerived >> index & 1) != 0 || manager == nullptr) return;
  // What the technique's pass reads of the system blocks: the entries its
  // binding has just placed.
  for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) {
    registerMasks[index][b] = manager->Block(static_cast<SHADER_SYSTEM_BLOCK_ID>(b))->bound;
  }
  masksDerived |= uint64_t{1} << index;
}

bool CHXGLEffectShaderBase::SetOption0(uint32_t i) {
  if (!CShader::SetOption0(i)) return false;
  // Only raises the flag: the masks are dropped at the next DeriveRegisterMasks, when a pass with
  // the new shaders is bound. SetVariant works the same way.
  flags |= kEffectShaderDeriveMasks;
  return true;
}

bool CHXGLEffectShaderBase::SetVariant(uint32_t i) {
  if (!CShader::SetVariant(i)) return false;
  flags |= kEffectShaderDeriveMasks;
  return true;
}

const uint64_t* CHXGLEffectShaderBase::RegisterMasks(uint32_t index) const {
  // Null means the technique is out of range or its masks have not been derived yet.
  if (index >= kEffectShaderTechniques || (masksDerived >> index & 1) == 0) return nullptr;
  return registerMasks[index];
}

void CHXGLEffectShaderBase::TakeTechniqueLights(bool force) {
  if (manager == nullptr) return;
  const uint32_t caps[4] = {group0[1], group0[2], group0[3], group0[4]};
  // Equal caps normally mean the arrays already have the right size. Begin forces the call because
  // End restored the sizes while lightCaps still holds the old caps, so the comparison alone would
  // skip a resize that is needed.
  if (!force && std::equal(caps, caps + 4, lightCaps)) return;
  std::copy(caps, caps + 4, lightCaps);
  manager->SizeLightArraysFor(lightCaps);
  // Rebuilt from the record's lights at the next commit.
  constexpr uint64_t kLightArrayEntries = uint64_t{0x3F} << SHADER_litDir;
  manager->Block(SHADER_BLOCK_LIGHTING)->dirty |= kLightArrayEntries;
}

// -------------------------------------------- effect begin and end ---

CHXGLEffectShader* DrawingEffectShader(const EffectRenderContext* context) {
  // Null when no shader is drawing or when it is of another type; the draw callbacks then do
  // nothing.
  return context != nullptr ? dynamic_cast<CHXGLEffectShader*>(context->drawingShader) : nullptr;
}

void CHXGLEffectShader::Viewport(const HeldTexture& held, int32_t target[2], const int32_t viewport[4],
                                 float out[4]) const {
  // Zeros stand for no texture or an empty target, which also keeps the divisions below from
  // dividing by zero.
  if (held.texture == nullptr || target[0] <= 0 || target[1] <= 0) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  const float tw = std::max<float>(held.texture->slot.width, 1.0f);
  const float th = std::max<float>(held.texture->slot.height, 1.0f);
  const float sw = static_cast<float>(held.width), sh = static_cast<float>(held.height);
  const float rw = static_cast<float>(target[0]), rh = static_cast<float>(target[1]);
  const float halfW = static_cast<float>(viewport[2]) / 2.0f, halfH = static_cast<float>(viewport[3]) / 2.0f;
  // Gives a scale and an offset per axis, taking -1..1 across the viewport to texture coordinates.
  // For a full 800x600 viewport and target and a 400x300 texture, u has scale 0.5 and offset 200.5
  // / 400 = 0.50125, so x = -1 lands on 0.00125, half a texel in. The v scale is negative because
  // v runs down while y runs up.
  out[0] = sw / tw * halfW / rw;
  out[1] = (sw * (halfW + static_cast<float>(viewport[0])) / rw + static_cast<float>(held.offsetX) + 0.5f) / tw;
  out[2] = sh / th * -halfH / rh;
  out[3] = (sh * (halfH + static_cast<float>(viewport[1])) / rh + static_cast<float>(held.offsetY) + 0.5f) / th;
}

bool CHXGLEffectShader::Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord,
                              const void* argument, uint32_t lightWord, uint32_t stencilMask) {
  CDX9GraphicsDevice* d = context->device;
  if (d == nullptr) return false;
  d->SetAlphaBlendEnable(0, true);
  d->SetZWriteEnable(false);
  d->SetAlphaFunc(COMPARE_GREATER_EQUAL, 0);
  d->SetAlphaTestCached(false);
  // Without a render target nothing of the frame is drawn; checked before
  // the shader begins so that there is nothing to undo.
  S_DX9_GD_TARGET_SET* targets = d->GetTopTargets();
  CDX9Surface* colour = targets != nullptr && targets->colorCount > 0 ? targets->Color(0) : nullptr;
  if (colour == nullptr) return false;
  if (!CHXGLEffectShaderBase::Begin(context, cameraBlock, fogRecord, argument, lightWord, stencilMask)) return false;
  TakeTechniqueLights(true);
  drawing = context;
  context->drawingShader = this;
  // No mesh counts as bound yet, so the first mesh draw sets its declaration, indices and stream.
  lastMesh = nullptr;
  // The leave word differs from null: a stage marked so is skipped by the commit, while a null
  // slot is passed to the device.
  for (uintptr_t& t : stageTextures) t = kShaderStageLeave;
  boundMask = 0;
  SetPending(0, context->whiteTexture != nullptr ? &context->whiteTexture->slot : nullptr);

  S_MATRIX44 v2w;
  MatrixInverseOrthonormal(&v2w, &camera.view);
  // The register entry reads viewToWorld in place, so nothing else notices a change; comparing
  // first avoids an upload when the camera has not moved.
  if (std::memcmp(&v2w, &viewToWorld, sizeof(v2w)) != 0) {
    viewToWorld = v2w;
    MarkRegisterRangeDirty(ownBlock, EFFECT_mV2W, 0, 1);
  }
  if (lightingSource.texture != nullptr) {
    // Dotted with three bytes read as 0..1 and a final 1, these factors give 1/depth, from 1/near
    // at zero towards 1/far at full. With near 1 and far 2, a is -0.5; a first byte of 128 adds
    // -0.25 to 1, giving 0.75, a depth of 1.33.
    const float a = 1.0f / camera.farPlane - 1.0f / camera.nearPlane;
    const float dot[4] = {a * 255.0f / 256.0f, a * 255.0f / 65536.0f, a / 65536.0f, 1.0f / camera.nearPlane};
    SetCachedVec4(ownBlock, EFFECT_vDDot, dot);
  }
  SetCachedFloat(ownBlock, EFFECT_zbias, -camera.projection.m[2][2]);
  int32_t target[2] = {static_cast<int32_t>(colour->width), static_cast<int32_t>(colour->height)};
  const S_DX9_GD_RECT32& vp = targets->FirstColorOrDepth()->viewport;
  const int32_t viewport[4] = {vp.x, vp.y, vp.width, vp.height};
  float port[4];
  Viewport(lightingSource, target, viewport, port);
  SetCachedVec4(ownBlock, EFFECT_vDPort, port);
  Viewport(source, target, viewport, port);
  SetCachedVec4(ownBlock, EFFECT_vSPort, port);
  SetCachedInt(ownBlock, EFFECT_bShadingCorrection, 0);
  return true;
}

void CHXGLEffectShader::End(EffectRenderContext* context) {
  CHXGLEffectShaderBase::End(context);
  lastMesh = nullptr;
  drawing = nullptr;
  // Cleared only if it still names this shader, so that another shader which has begun on the
  // context since is not cut off.
  if (context != nullptr && context->drawingShader == this) context->drawingShader = nullptr;
}

void CHXGLEffectShader::Destroy() {
  // The references go first, because the base call destroys the object and may free it; nothing
  // may touch a member afterwards.
  Hold(&lightingSource, nullptr);
  Hold(&source, nullptr);
  HoldTexContext(&environmentContext, nullptr);
  environment = nullptr;
  CHXGLEffectShaderBase::Destroy();
}

// ------------------------------------------ textures and the commit ---

void CHXGLEffectShader::Hold(HeldTexture* held, CDX9Texture* texture) {
  // The new reference is taken before the old one is released, so holding the same texture again
  // cannot drop its last reference.
  if (texture != nullptr) texture->AddRef();
  if (held->texture != nullptr) held->texture->Release();
  held->texture = texture;
  held->width = texture != nullptr ? std::max<int32_t>(texture->slot.width, 1) : 1;
  held->height = texture != nullptr ? std::max<int32_t>(texture->slot.height, 1) : 1;
  held->offsetX = held->offsetY = 0;
}

void CHXGLEffectShader::SetLightingSource(CDX9Texture* texture) { Hold(&lightingSource, texture); }
void CHXGLEffectShader::SetSourceTexture(CDX9Texture* texture) { Hold(&source, texture); }

void CHXGLEffectShader::SetResource(uint32_t kind, void* texture, void* context) {
  if (kind != kEffectEnvironmentResource) return;
  HoldTexContext(&environmentContext, static_cast<CDX9TexContext*>(context));
  // Kept as a bare pointer with no reference of its own; only the context beside it goes through
  // HoldTexContext.
  environment = static_cast<const S_DX9_GD_TEX_SLOT*>(texture);
  // Texture descriptors carry no scale of their own: the environment is
  // sampled as it is.
  if (ownBlock != nullptr) SetCachedFloat(ownBlock, EFFECT_envscale, 1.0f);
}

void CHXGLEffectShader::SetPending(uint32_t sampler, const S_DX9_GD_TEX_SLOT* slot) {
  if (sampler >= 16) return;
  const uintptr_t word = reinterpret_cast<uintptr_t>(slot);
  // The same slot keeps its bound bit and costs nothing. A different one clears the bit, and the
  // next CommitChanges binds it.
  if (stageTextures[sampler] == word) return;
  stageTextures[sampler] = word;
  boundMask &= ~(1u << sampler);
}

uint32_t CHXGLEffectShader::SamplerStage(uint32_t kind) const {
  // Kinds outside the table, and an empty table, give 16, which callers treat as a sampler the
  // technique lacks.
  if (kind >= 32 || samplerTable.empty != 0) return kNoSampler;
  return samplerTable.pixel[kind].stage;
}

const S_DX9_GD_TEX_SLOT* CHXGLEffectShader::CommandTexture(const FrameDrawCommand* command, uint32_t offset) const {
  return CommandTextureSlot(drawing, command, offset);
}

void CHXGLEffectShader::PendLightTextures() {
  if (!lightsChanged) return;
  // Cleared before the set is tested, so a scene without light textures is not looked at again
  // until Begin or a change of technique raises the flag.
  lightsChanged = false;
  const LightTextureSet* lights = sceneRecord.scene.lightTextures;
  if (lights == nullptr) return;
  for (uint32_t i = 0; i < LightTextureSet::kMaxTextures; ++i) {
    const uint32_t stage = SamplerStage(kEffectSamplerLight + i);
    if (stage >= 16) break;  // as many as the technique takes
    SetPending(stage, lights->Texture(i));
  }
  const uint32_t further = SamplerStage(kEffectSamplerLightFurther);
  if (further < 16) SetPending(further, lights->Further());
}

void CHXGLEffectShader::CommitChanges() {
  // The variant is settled first, then the pass table, then the shaders, as each step relies on
  // the one before.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  UpdatePassTable();
  if ((stateFlags & SHADER_FLAG_REBIND) != 0) BindPassShaders(currentPass);
  // A variant chosen since the technique was selected binds other passes:
  // their masks replace the old ones before the ranges are added below.
  if (currentPass >= 0) DeriveRegisterMasks();
  if (device == nullptr) return;
  // The light textures become pending first, so that they are bound with
  // the others below.
  PendLightTextures();
  for (uint32_t k = 0; k < 16; ++k) {
    // A stage already bound is skipped, so a run of draws with the same textures makes no texture
    // calls here.
    if (stageTextures[k] == kShaderStageLeave || (boundMask >> k & 1u) != 0) continue;
    device->SetTexture(k, reinterpret_cast<const S_DX9_GD_TEX_SLOT*>(stageTextures[k]));
    boundMask |= 1u << k;
  }
  // The screen and environment textures bypass the pending record and are set at each commit,
  // after the loop, so they win if a pended slot names the same stage. Soft modes fall back to the
  // white texture when no lighting source is held.
  const uint32_t screen = SamplerStage(kEffectSamplerScreen);
  if (screen < 16) {
    if (IsDistortionMode(techniqueIndex)) {
      if (source.texture != nullptr) device->SetTexture(screen, &source.texture->slot);
    } else if (IsSoftMode(techniqueIndex)) {
      const CDX9Texture* t = lightingSource.texture != nullptr ? lightingSource.texture
                             : drawing != nullptr       ? drawing->whiteTexture
                                                        : nullptr;
      if (t != nullptr) device->SetTexture(screen, &t->slot);
    }
  }
  const uint32_t env = SamplerStage(kEffectSamplerEnvironment);
  if (env < 16 && environment != nullptr) device->SetTexture(env, environment);
  // The ranges must be added before the registers are committed on the next line.
  if (manager != nullptr) manager->AddUploadRanges(RegisterMasks(techniqueIndex));
  CommitLightsAndRegisters();
}

// -------------------------------------------------------------- modes ---

void CHXGLEffectShader::BeginMode(EffectRenderContext* context, uint32_t m) {
  mode = m;
  draw = nullptr;
  // Here, and when the technique cannot be selected, draw stays null and nothing is committed.
  if (m == 36 || m > 57) return;
  if (!SelectTechnique(m)) return;
  CDX9GraphicsDevice* d = context->device;
  // The order of the tests matters: m < 32 takes only what the ones before it leave, namely 0-8,
  // 17-21 and 25-31.
  if (m == 9 || m == 10) {
    draw = DrawQuadsSecond;
  } else if (InRange(m, 11, 16)) {
    draw = DrawQuadsSecondAfterAlpha;
  } else if (InRange(m, 22, 24)) {
    d->SetBlendState(kAlphaBlendWord);
    d->SetAlphaFunc(COMPARE_GREATER_EQUAL, 0);
    d->SetAlphaTestCached(false);
    draw = m == 24 ? DrawPlainTwice : DrawPlain;
  } else if (m < 32) {
    draw = DrawQuads;
  } else if (InRange(m, 39, 45)) {
    draw = DrawMeshBlendAfter;
  } else if (InRange(m, 46, 49)) {
    draw = DrawMeshSecond;
  } else if (InRange(m, 50, 53)) {
    d->SetBlendState(kAlphaBlendWord);
    draw = DrawMeshNoBlend;
  } else {
    draw = DrawMesh;  // 32-35, 37, 38, 54-57
  }
  CommitChanges();
}

void CHXGLEffectShader::EndMode(EffectRenderContext*) {
  // Forgotten so that the next mode's first mesh binds its buffers again, whatever was bound in
  // between.
  lastMesh = nullptr;
  if (currentPass >= 0) EndPass();
}

// -------------------------------------------------------------- draws ---

void CHXGLEffectShader::DrawQuad(const FrameDrawCommand* command, bool second, bool secondAfterAlpha) {
  CDX9GraphicsDevice* d = drawing->device;
  SetPending(0, CommandTexture(command, 0));
  // Without a second texture the stage is 16 and SetPending ignores it. Either order below only
  // records the slot; the device gets it in CommitChanges.
  const uint32_t secondStage = second ? SamplerStage(kEffectSamplerSecond) : kNoSampler;
  if (!secondAfterAlpha) SetPending(secondStage, CommandTexture(command, 1));
  // The mask keeps the index in 0..7, so blendWords must hold eight words.
  if (drawing->blendWords != nullptr) d->SetBlendState(drawing->blendWords[command->blendMode & 7]);
  d->SetAlphaFunc(COMPARE_GREATER_EQUAL, command->alphaRef);
  // With a reference of 0 every alpha passes the greater-or-equal test, so the test is switched
  // off.
  d->SetAlphaTestCached(command->alphaRef > 0);
  if (secondAfterAlpha) SetPending(secondStage, CommandTexture(command, 1));
  CommitChanges();
  d->DrawPrimitive(command->kind, command->vertexCount, command->firstVertex);
}

void CHXGLEffectShader::DrawPlainCommand(const FrameDrawCommand* command) {
  // Sets no blend or alpha state: what BeginMode set for the mode stays in force.
  SetPending(0, CommandTexture(command, 0));
  CommitChanges();
  drawing->device->DrawPrimitive(command->kind, command->vertexCount, command->firstVertex);
}

void CHXGLEffectShader::DrawMeshCommand(const FrameDrawCommand* command, bool blend, bool blendAfter, bool second) {
  const auto* part = static_cast<const S_EFFECT_MESH_DRAW_PART*>(command->drawPart);
  if (part == nullptr || part->mesh == nullptr) return;
  CDX9GraphicsDevice* d = drawing->device;
  SetPending(0, CommandTexture(command, 0));
  if (second) SetPending(SamplerStage(kEffectSamplerSecond), CommandTexture(command, 1));
  // At most one of the two blend blocks runs, before or after the depth and alpha states; with
  // blend false the mode's own blend word stays.
  if (blend && !blendAfter && drawing->blendWords != nullptr) {
    d->SetBlendState(drawing->blendWords[command->blendMode & 7]);
  }
  d->SetZWriteEnable(command->zWrite != 0);
  d->SetAlphaFunc(COMPARE_GREATER_EQUAL, command->alphaRef);
  d->SetAlphaTestCached(command->alphaRef > 0);
  if (blend && blendAfter && drawing->blendWords != nullptr) {
    d->SetBlendState(drawing->blendWords[command->blendMode & 7]);
  }
  const S_EFFECT_MESH_ENTRY* mesh = part->mesh;
  // Successive parts of one mesh share its buffers, so these are bound only when the mesh changes.
  if (mesh != lastMesh) {
    d->SetVertexDeclaration(mesh->declaration);
    d->SetIndices(mesh->indices);
    d->SetStreamSource(0, mesh->vertices, mesh->stride, mesh->vertexOffset);
    lastMesh = mesh;
  }
  // Keeps the buffer already on stream 1 and only moves its offset, so that buffer must be bound
  // beforehand. The offset counts firstVertex in effect vertices, while the stride is that of an
  // instance. It differs per command and is therefore set outside the mesh test.
  d->SetStreamSource(1, d->GetStreamSource(1), kEffectMeshInstanceBytes, command->firstVertex * kEffectVertexBytes);
  CommitChanges();
  auto drawPart = [&] {
    d->DrawIndexedPrimitive(part->primitiveType, part->indexCount, part->minVertex, part->vertexCount,
                            uint32_t{part->startIndex} + mesh->indexOffset);
  };
  switch (command->cullMode & 3) {
    case 1:
      SetCull(d, pf::gfx::kCullClockwise);
      drawPart();
      break;
    // Draws the part twice: first the faces that case 1 culls, then those it shows, so the two
    // sides of a blended mesh are laid down in a fixed order.
    case 2:
      SetCull(d, pf::gfx::kCullCounterClockwise);
      drawPart();
      SetCull(d, pf::gfx::kCullClockwise);
      drawPart();
      break;
    default:
      SetCull(d, pf::gfx::kCullNone);
      drawPart();
      break;
  }
}

// Makes a static callback that finds the drawing shader through the context and forwards the
// command to a member; a null command or a foreign shader draws nothing.
#define HXGL_EFFECT_DRAW(NAME, CALL)                                               \
  void CHXGLEffectShader::NAME(EffectRenderContext* context, const void* raw) {    \
    CHXGLEffectShader* self = DrawingEffectShader(context);                        \
    if (self == nullptr || raw == nullptr) return;                                 \
    const FrameDrawCommand* command = static_cast<const FrameDrawCommand*>(raw);   \
    self->CALL;                                                                    \
  }
// The flags are second and secondAfterAlpha for quads, and blend, blendAfter and second for
// meshes.
HXGL_EFFECT_DRAW(DrawQuads, DrawQuad(command, false, false))
HXGL_EFFECT_DRAW(DrawQuadsSecond, DrawQuad(command, true, false))
HXGL_EFFECT_DRAW(DrawQuadsSecondAfterAlpha, DrawQuad(command, true, true))
HXGL_EFFECT_DRAW(DrawPlain, DrawPlainCommand(command))
HXGL_EFFECT_DRAW(DrawMesh, DrawMeshCommand(command, true, false, false))
HXGL_EFFECT_DRAW(DrawMeshBlendAfter, DrawMeshCommand(command, true, true, false))
HXGL_EFFECT_DRAW(DrawMeshSecond, DrawMeshCommand(command, true, false, true))
HXGL_EFFECT_DRAW(DrawMeshNoBlend, DrawMeshCommand(command, false, false, false))
#undef HXGL_EFFECT_DRAW

void CHXGLEffectShader::DrawPlainTwice(EffectRenderContext* context, const void* raw) {
  CHXGLEffectShader* self = DrawingEffectShader(context);
  if (self == nullptr || raw == nullptr) return;
  const FrameDrawCommand* command = static_cast<const FrameDrawCommand*>(raw);
  // Each command goes through both techniques, so 24 is left selected and the next command
  // switches back to 23. A technique that cannot be selected is skipped; the commit inside
  // DrawPlainCommand uploads for the one just chosen.
  for (uint32_t technique : {23u, 24u}) {
    if (!self->SelectTechnique(technique)) continue;
    self->DrawPlainCommand(command);
  }
}

// ----------------------------------------------------------- creation ---

CHXGLEffectShader* CreateEffectShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                      IMemoryAllocator* allocator) {
  // Wraps the bytes in a stream for the overload below, which takes the allocator before the
  // device, the reverse of this one.
  CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  return CreateEffectShader(&stream, allocator, device);
}

CHXGLEffectShader* CreateEffectShader(IInputStream* stream, IMemoryAllocator* allocator,
                                      CDX9GraphicsDevice* device) {
  CShaderFile* library = ReadShaderStream(stream);
  if (library == nullptr) return nullptr;
  // A library of another kind is released here, since no shader will be made from it.
  if (library->Header().kind != kEffectShaderLibraryKind) {
    library->Release();
    return nullptr;
  }
  CShader* shader = CreateDecoratedShader<CHXGLEffectShader>(library, device, allocator, false);
  if (shader == nullptr) return nullptr;
  auto* effect = static_cast<CHXGLEffectShader*>(shader);
  // Makes the first DeriveRegisterMasks start from an empty set of masks.
  effect->flags |= kEffectShaderDeriveMasks;
  return effect;
}

}  // namespace hxgl
