/*
 * Creates the vertex programs that draw the post-effect quad and feeds them their constants.
 * CreatePostEffectVertexShader picks a class by kind, allocates it and runs Build, which makes the
 * device program and looks up the constant handles. For a pass, Apply binds program, declaration
 * and stream, while SetConstants uploads the position offset, the texture mapping and, for kinds
 * with registers, the sampling offsets. The upload divides by the size of the first colour target,
 * so the target has to be set on the device before it. A constant the program lacks leaves its
 * handle null and is skipped.
 */
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace hxgl {

namespace {

constexpr AllocTag kTag{ALLOC_KIND_POST_EFFECT, 0};

// Position as four floats (x, y, z, w) and texture coordinate 0 as two.
constexpr S_DX9_GD_VERTEX_ELEMENT kQuadElements[] = {
    {0, 0, 3, 0, 0, 0},
    {0, 16, 1, 0, 5, 0},
};

// In strip order the two triangles share the edge from (0,1) to (1,0). Each vertex repeats its x
// and y as u and v, so the quad covers the whole texture before any offset or scale.
constexpr float kQuadVertices[kPostEffectQuadVertices][6] = {
    {0, 0, 0.5f, 1, 0, 0},
    {0, 1, 0.5f, 1, 0, 1},
    {1, 0, 0.5f, 1, 1, 0},
    {1, 1, 0.5f, 1, 1, 1},
};
// Six floats of four bytes make 24; Apply passes the same constant as stream stride, so a change
// to the vertex layout has to change both.
static_assert(sizeof kQuadVertices[0] == kPostEffectQuadStride);

// The current first colour target, or null.
const CDX9Surface* CurrentTarget(CDX9GraphicsDevice* device) {
  S_DX9_GD_TARGET_SET* top = device->GetTopTargets();
  return top != nullptr && top->colorCount > 0 ? top->Color(0) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ 1. the quad ---

bool CreatePostEffectQuad(CDX9GraphicsDevice* device, CDX9VertexStream** stream,
                          CDX9VertexDeclaration** declaration) {
  *stream = nullptr;
  *declaration = device->CreateVertexDeclaration(kQuadElements, 2);
  if (*declaration == nullptr) return false;
  *stream = device->CreateVertexStream(kQuadVertices, sizeof kQuadVertices, 0);
  if (*stream == nullptr) {
    // The declaration was made first, so a failed stream has to give its reference back.
    ReleaseAndClear(declaration);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ 2. the base ---

void CPostEffectVertexShader::Destroy() {
  ReleaseAndClear(&program_);
  ReleaseAndClear(&stream_);
  ReleaseAndClear(&declaration_);
  // The destructor ends the life of allocator_, so the pointer is copied out before it runs.
  IMemoryAllocator* allocator = allocator_;
  this->~CPostEffectVertexShader();
  allocator->Free(this);
}

// Stores the allocator and the quad references before the first check that can fail. After a false
// return the object may be partly filled, and Destroy releases what it got.
bool CPostEffectVertexShader::Build(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                                    const void* code, uint32_t bytes, CDX9VertexStream* stream,
                                    CDX9VertexDeclaration* declaration) {
  allocator_ = allocator;
  if (stream != nullptr) stream->AddRef();
  stream_ = stream;
  // Declarations are shared by the device, which counts them under its own
  // lock: asking for the same elements again is how a holder takes one.
  if (declaration != nullptr) {
    declaration_ = device->CreateVertexDeclaration(declaration->elements, declaration->elementCount);
  }
  if (code == nullptr || bytes == 0) return false;
  program_ = device->CreateHLVertexShader(code, bytes);
  if (program_ == nullptr) return false;
  // Virtual, and needs program_ set: the sampling override reads the program's constant table.
  LookupSamplingHandle();
  if (program_->constants != nullptr) {
    posOffsetHandle_ = program_->constants->GetConstantByName(nullptr, "g_vPosOffset");
    texParamHandle_ = program_->constants->GetConstantByName(nullptr, "g_vTexParam");
  }
  return true;
}

void CPostEffectVertexShader::Apply(CDX9GraphicsDevice* device) {
  device->BindVertexShader(program_);
  device->SetVertexDeclaration(declaration_);
  device->SetStreamSource(0, stream_, kPostEffectQuadStride, 0);
}

// The base has no offset table, so for the user kind the call does nothing.
void CPostEffectVertexShader::SetSamplingOffsets(const float (*)[4], uint32_t) {}

void CPostEffectVertexShader::SetConstants(CDX9GraphicsDevice* device) {
  const CDX9Surface* target = CurrentTarget(device);
  if (program_ == nullptr || program_->constants == nullptr || target == nullptr) return;
  pf::dx::CConstantTable* table = program_->constants;
  // Turns pixels into a fraction of the target. Direct3D 9 puts pixel centres on whole
  // coordinates, so half a pixel is taken off to line texels up with pixels. With offset 0 on a
  // 1280-wide target, x is -0.5 / 1280 = -0.000390625; an offset of 0.5 gives 0.
  const pf::dx::Vector4 position = {(posOffsetX - 0.5f) / static_cast<float>(target->width),
                                    (posOffsetY - 0.5f) / static_cast<float>(target->height), 0.0f,
                                    0.0f};
  const pf::dx::Vector4 tex = {texParam[0], texParam[1], texParam[2], texParam[3]};
  if (posOffsetHandle_ != nullptr) (void)table->SetVector(device->GetD3DDevice(), posOffsetHandle_, &position);
  if (texParamHandle_ != nullptr) (void)table->SetVector(device->GetD3DDevice(), texParamHandle_, &tex);
}

// ------------------------------ 3. the sampling kinds and the user kind ---

template <uint32_t Samples, uint32_t Registers>
void CPostEffectVertexShaderSampling<Samples, Registers>::LookupSamplingHandle() {
  if constexpr (Registers > 0) {
    if (program_ != nullptr && program_->constants != nullptr) {
      samplingHandle_ = program_->constants->GetConstantByName(nullptr, "g_vUVOffsetSampling");
    }
  }
}

template <uint32_t Samples, uint32_t Registers>
void CPostEffectVertexShaderSampling<Samples, Registers>::SetConstants(CDX9GraphicsDevice* device) {
  CPostEffectVertexShader::SetConstants(device);
  if constexpr (Registers > 0) {
    // The handle is set only after program and constant table were found, so a non-null handle
    // vouches for both below.
    if (samplingHandle_ == nullptr || CurrentTarget(device) == nullptr) return;
    pf::dx::Vector4 values[Registers];
    // Copies sizeof values bytes, which relies on Vector4 being exactly four floats like a row of
    // offsets.
    std::memcpy(values, offsets, sizeof values);
    (void)program_->constants->SetVectorArray(device->GetD3DDevice(), samplingHandle_, values,
                                              Registers);
  }
}

// The member templates are defined in this file, so each pair used elsewhere has to be
// instantiated here. Two offsets share a register, rounded up: 13 samples take 7. The one-sample
// kind takes none.
template class CPostEffectVertexShaderSampling<1, 0>;
template class CPostEffectVertexShaderSampling<4, 2>;
template class CPostEffectVertexShaderSampling<8, 4>;
template class CPostEffectVertexShaderSampling<16, 8>;
template class CPostEffectVertexShaderSampling<5, 3>;
template class CPostEffectVertexShaderSampling<7, 4>;
template class CPostEffectVertexShaderSampling<9, 5>;
template class CPostEffectVertexShaderSampling<11, 6>;
template class CPostEffectVertexShaderSampling<13, 7>;

// --------------------------------------------------- 4. creation by kind ---

namespace {

template <typename T, typename... Args>
CPostEffectVertexShader* Construct(IMemoryAllocator* allocator, Args... args) {
  void* memory = allocator->Alloc(sizeof(T), kTag);
  return memory == nullptr ? nullptr : new (memory) T(args...);
}

// Kinds do not follow the sample count: 0 to 3 take 1, 4, 8 and 16 samples, 4 to 8 take 5, 7, 9,
// 11 and 13. Kind 6, for example, has 9 samples in 5 registers.
CPostEffectVertexShader* ConstructKind(uint32_t kind, IMemoryAllocator* allocator) {
  switch (kind) {
    case 0: return Construct<CPostEffectVertexShaderSampling_1>(allocator, kind);
    case 1: return Construct<CPostEffectVertexShaderSampling_4>(allocator, kind);
    case 2: return Construct<CPostEffectVertexShaderSampling_8>(allocator, kind);
    case 3: return Construct<CPostEffectVertexShaderSampling_16>(allocator, kind);
    case 4: return Construct<CPostEffectVertexShaderSampling_5>(allocator, kind);
    case 5: return Construct<CPostEffectVertexShaderSampling_7>(allocator, kind);
    case 6: return Construct<CPostEffectVertexShaderSampling_9>(allocator, kind);
    case 7: return Construct<CPostEffectVertexShaderSampling_11>(allocator, kind);
    case 8: return Construct<CPostEffectVertexShaderSampling_13>(allocator, kind);
    case CPostEffectVertexShader::kKindUser:
      return Construct<CPostEffectVertexShaderUser>(allocator);
    default: return nullptr;
  }
}

}  // namespace

CPostEffectVertexShader* CreatePostEffectVertexShader(uint32_t kind, IMemoryAllocator* allocator,
                                                      CDX9GraphicsDevice* device, const void* code,
                                                      uint32_t bytes, CDX9VertexStream* stream,
                                                      CDX9VertexDeclaration* declaration) {
  if (allocator == nullptr || device == nullptr) return nullptr;
  CPostEffectVertexShader* shader = ConstructKind(kind, allocator);
  if (shader == nullptr) return nullptr;
  // Taken before Build, so that on failure the single Release below drops the last reference and
  // runs Destroy.
  shader->AddRef();
  if (!shader->Build(allocator, device, code, bytes, stream, declaration)) {
    // Destroy frees the object through allocator_, so it has to be set before the Release.
    shader->allocator_ = allocator;
    shader->Release();
    return nullptr;
  }
  return shader;
}

}  // namespace hxgl
