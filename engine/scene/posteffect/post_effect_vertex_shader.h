#pragma once
// hxgl::CPostEffectVertexShader: the vertex program of a post-effect pass
// with what every such program needs: where the unit quad lies on the
// current target ("g_vPosOffset"), how its texture coordinates map onto the
// source ("g_vTexParam") and, for the sampling kinds, a table of
// texture-coordinate offsets ("g_vUVOffsetSampling"), two 2-D offsets per
// four-float register.
//
// Sections: 1. the quad  2. the base  3. the sampling kinds and the user kind
//           4. creation by kind

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/core/memory/resource.h"
#include "pf/dx.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9HLVertexShader;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IMemoryAllocator;

// ------------------------------------------------------------ 1. the quad ---

// The unit square as a strip of two triangles: x, y, z, w, u, v per vertex.
inline constexpr uint32_t kPostEffectQuadVertices = 4;
inline constexpr uint32_t kPostEffectQuadStride = 24;

// The quad's declaration (position as four floats, texture coordinate 0 as
// two) and its static stream, each with one reference; false (nothing
// kept) when either cannot be made.
bool CreatePostEffectQuad(CDX9GraphicsDevice* device, CDX9VertexStream** stream,
                          CDX9VertexDeclaration** declaration);

// ------------------------------------------------------------ 2. the base ---

class CPostEffectVertexShader : public CResource {
 public:
  // Sampling kinds 0..8 are shared by the system; 256 is an effect's own.
  static constexpr uint32_t kKindUser = 256;
  static constexpr uint32_t kSamplingKinds = 9;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Slot 2: drops program, stream and declaration and frees the object.
  void Destroy() override;
  // Slot 3: program, quad declaration, quad stream on stream 0.
  virtual void Apply(CDX9GraphicsDevice* device);
  // Slot 4: the sampling kinds copy min(count, their register count)
  // registers; the base keeps none.
  virtual void SetSamplingOffsets(const float (*registers)[4], uint32_t count);
  // Slot 5: position offset and texture parameter, sampling kinds also
  // their offsets. Needs a current colour target on the device.
  virtual void SetConstants(CDX9GraphicsDevice* device);
  // Slot 6: the sampling kinds look up their offset constant.
  virtual void LookupSamplingHandle() {}

  uint32_t Kind() const { return kind_; }
  uint32_t VertexCount() const { return vertexCount_; }
  CDX9HLVertexShader* Program() const { return program_; }

  // Scale in the first two components, offset in the last two.
  float texParam[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float posOffsetX = 0.0f;  // pixels
  float posOffsetY = 0.0f;

 protected:
  explicit CPostEffectVertexShader(uint32_t kind) : kind_(kind) {}
  ~CPostEffectVertexShader() override = default;

  // Builds the device program from `code`, then looks up the constants.
  bool Build(IMemoryAllocator* allocator, CDX9GraphicsDevice* device, const void* code,
             uint32_t bytes, CDX9VertexStream* stream, CDX9VertexDeclaration* declaration);
  friend CPostEffectVertexShader* CreatePostEffectVertexShader(
      uint32_t, IMemoryAllocator*, CDX9GraphicsDevice*, const void*, uint32_t, CDX9VertexStream*,
      CDX9VertexDeclaration*);

  IMemoryAllocator* allocator_ = nullptr;
  CDX9HLVertexShader* program_ = nullptr;
  CDX9VertexStream* stream_ = nullptr;
  CDX9VertexDeclaration* declaration_ = nullptr;
  uint32_t kind_;
  uint32_t vertexCount_ = kPostEffectQuadVertices;
  pf::dx::ConstantHandle posOffsetHandle_ = nullptr;
  pf::dx::ConstantHandle texParamHandle_ = nullptr;
};

// ------------------------------ 3. the sampling kinds and the user kind ---

// A sampling kind of `Samples` offsets in `Registers` registers.
template <uint32_t Samples, uint32_t Registers>
class CPostEffectVertexShaderSampling : public CPostEffectVertexShader {
 public:
  static constexpr uint32_t kSamples = Samples;
  static constexpr uint32_t kRegisters = Registers;

  explicit CPostEffectVertexShaderSampling(uint32_t kind) : CPostEffectVertexShader(kind) {}

  void SetSamplingOffsets(const float (*registers)[4], uint32_t count) override {
    if (registers == nullptr) return;
    const uint32_t n = count < Registers ? count : Registers;
    for (uint32_t i = 0; i < n; ++i) std::memcpy(offsets[i], registers[i], sizeof offsets[i]);
  }
  void SetConstants(CDX9GraphicsDevice* device) override;
  void LookupSamplingHandle() override;

  float offsets[Registers == 0 ? 1 : Registers][4] = {};

 private:
  pf::dx::ConstantHandle samplingHandle_ = nullptr;
};

using CPostEffectVertexShaderSampling_1 = CPostEffectVertexShaderSampling<1, 0>;
using CPostEffectVertexShaderSampling_4 = CPostEffectVertexShaderSampling<4, 2>;
using CPostEffectVertexShaderSampling_8 = CPostEffectVertexShaderSampling<8, 4>;
using CPostEffectVertexShaderSampling_16 = CPostEffectVertexShaderSampling<16, 8>;
using CPostEffectVertexShaderSampling_5 = CPostEffectVertexShaderSampling<5, 3>;
using CPostEffectVertexShaderSampling_7 = CPostEffectVertexShaderSampling<7, 4>;
using CPostEffectVertexShaderSampling_9 = CPostEffectVertexShaderSampling<9, 5>;
using CPostEffectVertexShaderSampling_11 = CPostEffectVertexShaderSampling<11, 6>;
using CPostEffectVertexShaderSampling_13 = CPostEffectVertexShaderSampling<13, 7>;

class CPostEffectVertexShaderUser : public CPostEffectVertexShader {
 public:
  CPostEffectVertexShaderUser() : CPostEffectVertexShader(kKindUser) {}
};

// --------------------------------------------------- 4. creation by kind ---

// A new object of `kind` (0..8 or 256) with one reference, built from the
// compiled program `code`, holding references on the quad's stream and
// declaration; null for another kind or when the program cannot be made.
CPostEffectVertexShader* CreatePostEffectVertexShader(uint32_t kind, IMemoryAllocator* allocator,
                                                      CDX9GraphicsDevice* device, const void* code,
                                                      uint32_t bytes, CDX9VertexStream* stream,
                                                      CDX9VertexDeclaration* declaration);

}  // namespace hxgl
