// Running one post-effect pass: begin (targets, clear, render states,
// programs), margins, list textures, texel offsets, the quad, end.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

namespace hxgl {

namespace {

// Runs one post-effect pass on the device from the shader's loaded tables and runtime records.
// BeginPass sets targets, states and programs and records the open pass in currentPass_. The later
// steps look up their descriptor, slots and programs through that index and return early while it
// is negative. ApplyMargins and ScaleTexelOffsets store their results in the pass's vertex
// program, and BindListTextures fills the texture pointers, so all three belong before CommitPass,
// which sends constants and textures to the device. EndPass undoes the device changes it has flags
// for, drops the held references and clears the state overrides.
constexpr uint32_t kClearAll = 15;
// Matches the length of targets_, which BeginPass indexes with the same counter; the two must
// change together.
constexpr uint32_t kMaxTargets = 4;
constexpr uint32_t kMaxOffsetRegisters = 16;

// The descriptor's colour, its bytes in memory order R, G, B, A.
S_DX9_GD_COLOR ClearColor(uint32_t rgba) {
  // Example: 0x80402010 gives r = 0x10, g = 0x20, b = 0x40, a = 0x80.
  S_DX9_GD_COLOR color;
  color.r = static_cast<uint8_t>(rgba);
  color.g = static_cast<uint8_t>(rgba >> 8);
  color.b = static_cast<uint8_t>(rgba >> 16);
  color.a = static_cast<uint8_t>(rgba >> 24);
  return color;
}

// Code 41 alone takes the matrix path, 42 to 62 are uploaded as integers, 63 and above as
// booleans. Every other code with a shape goes up as floats, by its column count.
constexpr uint32_t kTypeMatrix = 41;
constexpr uint32_t kFirstInt = 42;
constexpr uint32_t kFirstBool = 63;

// Uploads one parameter value of `bytes` bytes through `table`, by its
// type; never reads past the value.
void Upload(pf::dx::CConstantTable* table, pf::gfx::CDevice9* device,
            pf::dx::ConstantHandle handle, uint32_t code, uint32_t elements, const uint8_t* value,
            uint32_t bytes) {
  uint32_t rows = 0, columns = 0;
  SpqTypeShape(code, &rows, &columns);
  if (rows == 0) return;
  // An element count of 0 stands for a single value, not an empty one.
  if (elements == 0) elements = 1;
  uint32_t count = rows * columns * elements;
  // The program may declare more elements than the file stores. Example: three 4-component vectors
  // ask for 12 numbers, but a 40-byte value holds 10, so count becomes 10 and the vector branch
  // sends the 2 whole vectors.
  if (count > bytes / 4) count = bytes / 4;
  if (count == 0) return;
  // Tested before the integer range, because boolean codes also lie above kFirstInt.
  if (code >= kFirstBool) {
    // The value is a plain byte pointer into the parameter area, so it is copied into a typed
    // array instead of being cast.
    std::vector<int32_t> values(count);
    std::memcpy(values.data(), value, size_t{count} * 4);
    (void)table->SetBoolArray(device, handle, values.data(), count);
  } else if (code >= kFirstInt) {
    std::vector<int32_t> values(count);
    std::memcpy(values.data(), value, size_t{count} * 4);
    (void)table->SetIntArray(device, handle, values.data(), count);
  } else if (code == kTypeMatrix) {
    const uint32_t matrices = std::min(elements, bytes / uint32_t{sizeof(pf::dx::Matrix)});
    std::vector<pf::dx::Matrix> values(matrices);
    if (matrices > 0) std::memcpy(values.data(), value, matrices * sizeof(pf::dx::Matrix));
    (void)table->SetMatrixArray(device, handle, values.data(), matrices);
  } else if (columns == 1) {
    std::vector<float> values(count);
    std::memcpy(values.data(), value, size_t{count} * 4);
    (void)table->SetFloatArray(device, handle, values.data(), count);
  } else if (columns == 4) {
    const uint32_t vectors = count / 4;
    std::vector<pf::dx::Vector4> values(vectors);
    if (vectors > 0) std::memcpy(values.data(), value, vectors * sizeof(pf::dx::Vector4));
    (void)table->SetVectorArray(device, handle, values.data(), vectors);
  } else {
    (void)table->SetValue(device, handle, value, count * 4);
  }
}

}  // namespace

// Walks the slots that ResolveHandles filled: a parameter goes to each program in which it has a
// handle, so one value can be uploaded twice, and a sampler is sent only to a stage the pixel
// program declares.
void CPostEffectShader::CommitPass() {
  if (device_ == nullptr || currentPass_ < 0) return;
  const S_PE_RUNTIME_PASS& pass = runtimePasses_[currentPass_];
  if (pass.vertexProgram != nullptr) pass.vertexProgram->SetConstants(device_);
  pf::dx::CConstantTable* pixel = pass.PixelConstants();
  pf::dx::CConstantTable* vertex = pass.VertexConstants();
  for (uint32_t i = 0; i < pass.paramCount; ++i) {
    const S_PE_PARAM_SLOT& slot = pass.params[i];
    S_SPQ_PARAM param{};
    if (!GetParam(slot.paramIndex, &param)) continue;
    const uint8_t* value = defaults_ + param.valueOffset;
    if (slot.pixelHandle != nullptr && pixel != nullptr) {
      Upload(pixel, device_->GetD3DDevice(), slot.pixelHandle, slot.typeCode, slot.elementCount,
             value, param.valueSize);
    }
    if (slot.vertexHandle != nullptr && vertex != nullptr) {
      Upload(vertex, device_->GetD3DDevice(), slot.vertexHandle, slot.typeCode, slot.elementCount,
             value, param.valueSize);
    }
  }
  for (uint32_t i = 0; i < pass.samplerCount; ++i) {
    const S_PE_SAMPLER_SLOT& slot = pass.samplers[i];
    S_SPQ_SAMPLER_STATE state{};
    S_SPQ_TEXTURE texture{};
    if (slot.found == 0 || !GetSamplerState(slot.samplerIndex, &state) ||
        !GetTexture(state.textureIndex, &texture)) {
      continue;
    }
    // In range because GetTexture just accepted the index and there is one pointer per texture
    // record.
    S_DX9_GD_TEX_SLOT* bound = texturePointers_[state.textureIndex];
    if (bound == nullptr || texture.kind == kSpqTextureCallerSet) {
      // The caller's textures keep the sampler word their owner set.
      if (bound != nullptr) device_->SetTexture(slot.stage, bound);
      continue;
    }
    // Bits 8 to 11 of the old word survive, U goes to bits 0 to 3 and V to bits 4 to 7. Example:
    // 0x321 with U = 1 and V = 3 becomes 0x331. The slot belongs to the texture itself, so the new
    // words stay in it after the pass.
    bound->sampler.address = static_cast<uint16_t>((bound->sampler.address & 0xF00u) |
                                                   (state.addressU & 15u) |
                                                   (state.addressV & 15u) << 4);
    bound->sampler.filter =
        static_cast<uint16_t>((state.magFilter & 15u) | (state.minFilter & 15u) << 4);
    device_->SetTexture(slot.stage, bound);
  }
}

// Everything that can refuse the pass comes before the render states and before currentPass_ is
// set. With no targets the whole first block is skipped, the clear included.
bool CPostEffectShader::BeginPass(uint32_t technique, uint32_t pass, CPostEffectFunctor* functor,
                                  CDX9Texture* const* targets, uint32_t count,
                                  bool clearAllowed) {
  S_SPQ_TECHNIQUE record{};
  if (device_ == nullptr || !GetTechnique(technique, &record)) return false;
  // Passes of all techniques share one table. Example: firstPass 3 and pass 1 open global pass 4.
  const uint32_t global = uint32_t{record.firstPass} + pass;
  S_PE_RUNTIME_PASS* runtime = RuntimePass(global);
  if (runtime == nullptr || count > kMaxTargets) return false;

  if (targets != nullptr && count > 0) {
    CDX9Surface* surfaces[kMaxTargets] = {};
    for (uint32_t i = 0; i < count; ++i) {
      // The new reference is taken before the old one is dropped, so passing the texture already
      // held in this slot cannot destroy it.
      if (targets[i] != nullptr) targets[i]->AddRef();
      ReleaseAndClear(&targets_[i]);
      targets_[i] = targets[i];
      surfaces[i] = targets[i] != nullptr ? targets[i]->LevelSurface(0) : nullptr;
    }
    S_SPQ_PASS_DESC desc{};
    uint32_t descIndex = 0;
    bool clear = false;
    if (GetPassDescriptor(global, &desc, &descIndex)) clear = desc.clear != 0 && clearAllowed;
    if (!device_->InScene() || device_->ResetFailed()) return false;
    if (surfaces[0] == nullptr || !device_->SettleRefusedPush(device_->PushColorTargets(count, surfaces, true))) {
      return false;
    }
    // Set only after a successful push, so EndPass never pops for a refused one. The flag
    // remembers a single push, so a pass must be ended before the next is opened.
    pushedTargets_ = true;
    if (clear) {
      device_->Clear(kClearAll, ClearColor(desc.clearColor), 0.0f, 0);
      // Clear once: the loaded table forgets the clear for later frames.
      // Only a clear that was issued counts, so a first frame refused by a
      // lost device or outside a scene leaves the clear for the next one
      // instead of keeping the target's stale content for good.
      if (desc.clearOnce != 0) {
        // Written to the table, not to the local copy, so every pass whose record names this
        // descriptor loses the clear too.
        passDescs_[size_t{descIndex} * sizeof(S_SPQ_PASS_DESC) + offsetof(S_SPQ_PASS_DESC, clear)] = 0;
      }
    }
  }

  // Stays zeroed when there is no render-state record, which leaves blending and alpha test off
  // unless overridden.
  S_SPQ_RENDER_STATE block = {};
  GetRenderState(global, &block);
  device_->SetAlphaBlendEnable(0, (alphaBlendOverride ? alphaBlendValue : block.alphaBlend) != 0);
  device_->SetBlendState(alphaBlendOverride ? blendWordValue : block.blendWord);
  device_->SetAlphaTestCached((alphaTestOverride ? alphaTestValue : block.alphaTest) != 0);
  if (alphaTestOverride) {
    device_->SetAlphaFunc(alphaFuncValue, alphaRefValue);
  } else {
    device_->SetAlphaFunc(block.alphaFunc, block.alphaRef);
  }

  device_->BindPixelShader(runtime->pixelProgram);
  if (runtime->vertexProgram != nullptr) runtime->vertexProgram->Apply(device_);
  currentPass_ = static_cast<int32_t>(global);
  if (functor != nullptr) functor->AddRef();
  ReleaseAndClear(&functor_);
  functor_ = functor;
  return true;
}

bool CPostEffectShader::BeginDescribedPass(CPostEffectFunctor* functor) {
  if (functor == nullptr) return false;
  S_SPQ_TECHNIQUE record{};
  if (!GetTechnique(functor->techniqueIndex, &record)) return false;
  S_SPQ_PASS_DESC desc{};
  CDX9Texture* target = nullptr;
  if (GetPassDescriptor(uint32_t{record.firstPass} + functor->passIndex, &desc) &&
      desc.outputId != kSpqNoIndex) {
    // An output id missing from the list leaves target null, and the pass then draws into the
    // current target.
    target = FindTextureById(functor->TextureList(), desc.outputId);
  }
  return BeginPass(functor->techniqueIndex, functor->passIndex, functor,
                   target != nullptr ? &target : nullptr, target != nullptr ? 1 : 0, true);
}

// Works on texture coordinates, with 0 to 1 as the full source. Example in X: a source 100 wide
// with margin 10 gives -0.1 to 1.1. A target 200 wide with margin 20 gets a viewport from -20, 240
// wide, and moves both edges in by 0.1, to 0.0 and 1.0. An open pass implies a device, since
// BeginPass refuses without one.
void CPostEffectShader::ApplyMargins() {
  S_SPQ_PASS_DESC desc{};
  if (currentPass_ < 0 || !GetPassDescriptor(static_cast<uint32_t>(currentPass_), &desc)) return;
  float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
  if (desc.sourceId != kSpqNoIndex && functor_ != nullptr) {
    const CDX9Texture* source = FindTextureById(functor_->TextureList(), desc.sourceId);
    if (source != nullptr && source->slot.width != 0 && source->slot.height != 0) {
      const float w = source->slot.width, h = source->slot.height;
      left = -desc.sourceMarginX / w;
      top = -desc.sourceMarginY / h;
      right = 1.0f + desc.sourceMarginX / w;
      bottom = 1.0f + desc.sourceMarginY / h;
    }
  }
  marginFlag_ = false;
  const CDX9Texture* target = targets_[0];
  if (target != nullptr && target->slot.width != 0 && target->slot.height != 0) {
    const int32_t tx = desc.targetMarginX, ty = desc.targetMarginY;
    const int32_t w = target->slot.width, h = target->slot.height;
    if (tx != 0 || ty != 0) {
      marginFlag_ = true;
      device_->SetScissorEnable(true);
      device_->SetViewportRect(-tx, -ty, w + 2 * tx, h + 2 * ty, 0.0f, 1.0f);
    }
    left += static_cast<float>(tx) / static_cast<float>(w);
    top += static_cast<float>(ty) / static_cast<float>(h);
    right -= static_cast<float>(tx) / static_cast<float>(w);
    bottom -= static_cast<float>(ty) / static_cast<float>(h);
  }
  CPostEffectVertexShader* vertex = runtimePasses_[currentPass_].vertexProgram;
  if (vertex != nullptr) {
    // Stored as extent first, then origin: width, height, left, top.
    vertex->texParam[0] = right - left;
    vertex->texParam[1] = bottom - top;
    vertex->texParam[2] = left;
    vertex->texParam[3] = top;
  }
}

// An id past the table only changes the result; the valid ids are still bound. The pointers refer
// into the list's textures without taking a reference, so those must outlive their use in
// CommitPass.
bool CPostEffectShader::BindListTextures(CPostEffectTextureList* list) {
  if (list == nullptr) return true;
  bool inside = true;
  for (uint32_t i = 0; i < list->Used(); ++i) {
    if (list->Entry(i)->id >= header_.textureCount) inside = false;
  }
  S_SPQ_TEXTURE texture{};
  for (uint32_t x = 0; GetTexture(x, &texture); ++x) {
    if (texture.kind == kSpqTextureCallerSet) continue;
    CDX9Texture* found = FindTextureById(list, x);
    if (found != nullptr) texturePointers_[x] = &found->slot;
  }
  return inside;
}

void CPostEffectShader::ScaleTexelOffsets(uint32_t width, uint32_t height) {
  S_SPQ_PASS_DESC desc{};
  if (currentPass_ < 0 || width == 0 || height == 0 ||
      !GetPassDescriptor(static_cast<uint32_t>(currentPass_), &desc)) {
    return;
  }
  S_SPQ_PARAM param{};
  if (desc.texelOffsetParam == kSpqNoParam || !GetParam(desc.texelOffsetParam, &param)) return;
  float registers[kMaxOffsetRegisters][4] = {};
  const uint32_t bytes = param.valueSize < sizeof registers ? param.valueSize : sizeof registers;
  // Scales a copy, since the stored offsets must stay in pixels; scaling them in place would
  // shrink them again on each call.
  std::memcpy(registers, defaults_ + param.valueOffset, bytes);
  uint32_t n = param.elementCount;
  // Only whole registers count. Example: 20 elements in 320 bytes are cut to 256 bytes and 16
  // registers.
  if (n > bytes / sizeof registers[0]) n = bytes / sizeof registers[0];
  const float sx = 1.0f / static_cast<float>(width), sy = 1.0f / static_cast<float>(height);
  for (uint32_t i = 0; i < n; ++i) {
    // Each register holds two x, y pairs. Example: for a 200 x 100 target, (1, 1, -2, 2) becomes
    // (0.005, 0.01, -0.01, 0.02).
    registers[i][0] *= sx;
    registers[i][1] *= sy;
    registers[i][2] *= sx;
    registers[i][3] *= sy;
  }
  CPostEffectVertexShader* vertex = runtimePasses_[currentPass_].vertexProgram;
  if (vertex != nullptr) vertex->SetSamplingOffsets(registers, n);
}

// The releases do not depend on an open pass, so this also drops target references left by a
// BeginPass that was refused.
bool CPostEffectShader::EndPass() {
  if (marginFlag_) {
    if (device_ != nullptr) device_->SetScissorEnable(false);
    marginFlag_ = false;
  }
  if (pushedTargets_) {
    if (device_ != nullptr) device_->PopRenderTargets();
    pushedTargets_ = false;
  }
  for (CDX9Texture*& target : targets_) ReleaseAndClear(&target);
  ReleaseAndClear(&functor_);
  if (currentPass_ >= 0) {
    const S_PE_RUNTIME_PASS& pass = runtimePasses_[currentPass_];
    for (uint32_t i = 0; i < pass.samplerCount; ++i) {
      if (pass.samplers[i].found != 0 && device_ != nullptr) {
        // Direct3D 9 does not allow sampling a texture that is also the render target, and a later
        // pass may draw into one this pass read.
        device_->SetTexture(pass.samplers[i].stage, nullptr);
      }
    }
    currentPass_ = -1;
  }
  alphaBlendOverride = false;
  alphaTestOverride = false;
  return true;
}

void CPostEffectShader::DrawPassQuad() {
  if (device_ == nullptr || currentPass_ < 0) return;
  const CPostEffectVertexShader* vertex = runtimePasses_[currentPass_].vertexProgram;
  if (vertex == nullptr) return;
  device_->ApplyRenderTargets();
  // A strip of n vertices forms n - 2 triangles, so 4 vertices give 2.
  device_->DrawPrimitive(kPrimTriangleStrip, vertex->VertexCount() - 2, 0);
}

}  // namespace hxgl
