#pragma once
// The engine's own shader classes: the standard and constant-colour
// shaders, the eye-twinkle shader, the physically based base with its
// standard and anisotropic classes, and the depth-only shader; and the
// creator of the depth-only shader from a memory blob.

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9TexContext;
class CShaderFile;
struct S_DX9_GD_TEX_SLOT;

class CStandardShader : public CShader {};

class CConstantColorShader : public CShader {};

// 'prvSpMax' follows 'spMax' (0 meaning no limit) at every commit, and
// 'mTwinkleW2V' follows the camera.
class CTwinkleEyeShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  void CommitChanges() override;
  bool ValidateMaterial() override;
};

// Texture resource kinds the physically based classes take.
inline constexpr uint32_t kShaderResourceAmbientSpecular = 27;
inline constexpr uint32_t kShaderResourceKind26Map = 26;

// Up to eight ambient-specular maps with weights and one kind-26 map,
// turned into 'vAmbParam', 'vAmbOccRat', 'vAmbSpcWgt' and 'nAmbSpcNum'
// before each draw. T is the shader class below it.
template <typename T>
class CPhysicallyBasedShaderBase : public T {
 public:
  CPhysicallyBasedShaderBase() = default;

  void Destroy() override;
  void CommitChanges() override;
  void SetResource(uint32_t kind, void* texture, void* context) override;
  void SetResourceEx(uint32_t kind, void* texture, void* context) override;
  bool ValidateMaterial() override;

  // 1 when the weight changed, else 0.
  uint32_t SetAmbientSpecularMap(uint32_t i, S_DX9_GD_TEX_SLOT* texture, CDX9TexContext* context, float weight);
  void SetKind26Map(S_DX9_GD_TEX_SLOT* texture, CDX9TexContext* context);

  // --- fields, in order ---
  CDX9TexContext* kind26Context = nullptr;  // referenced
  CDX9TexContext* mapContexts[8] = {};      // referenced
  S_DX9_GD_TEX_SLOT* kind26Map = nullptr;
  S_DX9_GD_TEX_SLOT* maps[8] = {};
  float kind26Present = 0.0f;
  float secondScale = 1.0f;
  float mapLevelBias = 0.0f;
  float mapTexelSize = 0.0f;
  alignas(16) float weights[8] = {};
  uint32_t blockIndex = 0;  // own-block index of 'vAmbParam'
  uint32_t mapCount = 1;
  uint32_t mapRegisterCount = 1;
  uint8_t branch = 0;
  uint8_t weightsChanged = 0;
  // Four floats read before each draw (occlusion and specular scales), or
  // null for none.
  const float* environment = nullptr;
};

// The library's "MultiAmbientSpecularMap" declaration: its "Count" option
// gives the number of ambient-specular maps the shader samples (at most the
// eight slots there are), its "Branch" option whether the shader wants the
// number of bound maps. A missing declaration or option leaves the value
// as it was.
void ReadAmbientSpecularMapOptions(const CShaderFile* library, uint32_t* mapCount, uint8_t* branch);

// The physically based names at index 0 (the base over CShader).
const S_SHADER_REG_NAME_NODE* PhysicallyBasedParameterNames();

class CPhysicallyBasedStandardShader : public CPhysicallyBasedShaderBase<CShader> {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames() { return PhysicallyBasedParameterNames(); }
  // Variants match on their first four words.
  bool MatchVariant(const void* block, const void* key) override;
};

class CPhysicallyBasedAnisotropicShader : public CPhysicallyBasedStandardShader {
 public:
  // The base's names, then 'vASp' at 4.
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
};

// Map 0 = the context's second texture (null with one texture), weight 1;
// nothing for a null context. One for each base class (over CShader here,
// over the tree and grass shaders beside them).
template <typename T>
uint32_t SetAmbientSpecularMapFromContext(CDX9TexContext* context, CPhysicallyBasedShaderBase<T>* shader);
// As above, but a null context clears map 0 with weight 0.
template <typename T>
uint32_t ResetAmbientSpecularMapFromContext(CDX9TexContext* context, CPhysicallyBasedShaderBase<T>* shader);

// Depth-only: the variant key (word 0 of the requested block) follows the
// device's alpha state at Begin; material textures are routed only under a
// non-zero key.
template <typename B>
class CWriteDepthShaderTemplate : public B {
 public:
  CWriteDepthShaderTemplate() { this->stateFlags |= SHADER_FLAG_DEPTH_ONLY; }
  uint32_t Begin() override;
  void CommitChanges() override;
  bool ValidateMaterial() override;
  bool MatchVariant(const void* block, const void* key) override;

  uint8_t alphaKey = 1;  // the key follows the device's alpha state
};

class CWriteDepthShader : public CWriteDepthShaderTemplate<CStandardShader> {};

CShader* CreateWriteDepthShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
