#pragma once
// hxgl::CPostEffectShader: one loaded "_SPQ" post-effect shader file, its
// tables and the per-pass runtime records built from them at load time.
//
// Sections: 1. loading and lifetime  2. table access  3. runtime records
//           4. pass descriptors, name-based setters and program binding
//           5. running a pass (post_effect_shader_passes.cpp)

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/scene/posteffect/post_effect_file.h"
#include "pf/dx.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;
class CDX9GraphicsDevice;
class CDX9HLPixelShader;
class CDX9Texture;
class CPostEffectFunctor;
class CPostEffectParamContainer;
class CPostEffectTextureList;
class CPostEffectVertexShader;
struct S_DX9_GD_TEX_SLOT;

// One parameter a pass's programs use. The type code, element count and
// handles are filled when the programs are bound.
struct S_PE_PARAM_SLOT {
  uint16_t paramIndex = 0;
  uint16_t elementCount = 0;
  uint32_t typeCode = 0;
  pf::dx::ConstantHandle vertexHandle = nullptr;
  pf::dx::ConstantHandle pixelHandle = nullptr;
};

struct S_PE_SAMPLER_SLOT {
  uint16_t samplerIndex = 0;
  uint8_t found = 0;  // the pixel program declares the sampler
  uint32_t stage = 0;
};

// The runtime record of one pass, at its global pass index.
struct S_PE_RUNTIME_PASS {
  CDX9HLPixelShader* pixelProgram = nullptr;
  // Both set when the programs are read, each with a reference that the
  // shader drops when it is destroyed.
  CPostEffectVertexShader* vertexProgram = nullptr;
  uint32_t paramCount = 0;
  S_PE_PARAM_SLOT* params = nullptr;  // null when paramCount is 0
  uint32_t samplerCount = 0;
  S_PE_SAMPLER_SLOT* samplers = nullptr;

  // The constant tables of the two programs, null when a program is absent.
  pf::dx::CConstantTable* PixelConstants() const;
  pf::dx::CConstantTable* VertexConstants() const;
};

// The descriptor of the texture "texWeight" (hexagonal depth of field).
struct S_PE_WEIGHT_TEXTURE_DESC {
  uint32_t formatCode = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float widthScale = 0.0f;
  float heightScale = 0.0f;
  uint8_t renderTarget = 0;  // descriptor byte 20
};

class CPostEffectShader : public CResource {
 public:
  // ------------------------------------------- 1. loading and lifetime ---
  // Reads one file from `stream`. The shader and its blocks come from
  // `allocator` (post-effect tag); `device` may be null (tools, tests) and
  // otherwise gets a reference. Null for any fault of the file or a
  // failed allocation, leaving nothing allocated.
  static CPostEffectShader* Load(IInputStream* stream, IMemoryAllocator* allocator,
                                 CDX9GraphicsDevice* device);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: releases what the shader holds and frees it.
  void Destroy() override;

  // ------------------------------------------------- 2. table access ---
  const S_SPQ_HEADER& Header() const { return header_; }
  bool IsOldVersion() const { return oldVersion_; }
  // The name at `offset` in the pool; null past the pool or when the name
  // runs off its end unterminated.
  const char* Name(uint32_t offset) const;

  // Copies of records; false (nothing written) past the table.
  bool GetParam(uint32_t index, S_SPQ_PARAM* out) const;
  bool GetTexture(uint32_t index, S_SPQ_TEXTURE* out) const;
  bool GetTextureDesc(uint32_t index, S_SPQ_TEXTURE_DESC* out) const;
  bool GetSampler(uint32_t index, S_SPQ_SAMPLER* out) const;
  bool GetSamplerState(uint32_t index, S_SPQ_SAMPLER_STATE* out) const;
  bool GetTechnique(uint32_t index, S_SPQ_TECHNIQUE* out) const;
  bool GetPass(uint32_t index, S_SPQ_PASS* out) const;
  bool GetPassDesc(uint32_t index, S_SPQ_PASS_DESC* out) const;
  bool GetRenderState(uint32_t index, S_SPQ_RENDER_STATE* out) const;
  // The widened 16-byte masks of technique t.
  bool GetParamMask(uint32_t technique, uint32_t param, S_SPQ_USAGE_MASK* out) const;
  bool GetSamplerMask(uint32_t technique, uint32_t sampler, S_SPQ_USAGE_MASK* out) const;

  // The parameter values; writable, passes change them.
  uint8_t* DefaultArea() { return defaults_; }
  uint32_t DefaultAreaSize() const { return header_.defaultAreaSize; }

  // ---------------------------------------------- 3. runtime records ---
  // The runtime record of global pass `index`; null past the pass table.
  S_PE_RUNTIME_PASS* RuntimePass(uint32_t index);
  // One texture binding record per texture record, null until bound.
  S_DX9_GD_TEX_SLOT** TexturePointers() { return texturePointers_; }

  // ------ 4. pass descriptors, name-based setters and program binding ---
  // The descriptor that the record of global pass `pass` names, and its
  // index; false when the pass or its descriptor does not exist.
  bool GetPassDescriptor(uint32_t pass, S_SPQ_PASS_DESC* out, uint32_t* index = nullptr) const;
  // Writes `size` bytes into every parameter whose name hash matches and
  // whose value holds at least that many; true when one matched. The value
  // stays until it is overwritten.
  bool SetParamByName(const char* name, const void* value, uint32_t size);
  // Likewise for every parameter of the semantic
  // "HEX_DOF_PARAM_RENDER_WEIGHT", with one 4-byte value.
  bool SetRenderWeight(const void* value);
  // The descriptor of the first texture record named "texWeight"; false
  // when there is none or it has no descriptor.
  bool FindWeightTextureDescriptor(S_PE_WEIGHT_TEXTURE_DESC* out) const;
  // Once the programs are in the runtime records: every parameter slot
  // takes its type code, its constant handles in the pixel and the vertex
  // program and the element count the programs declare (pixel first);
  // every sampler the pixel program declares is marked found with its
  // stage.
  void ResolveHandles();

  // ---------------------------------------------- 5. running a pass ---
  // Calling order: BeginPass (or BeginDescribedPass), ScaleTexelOffsets,
  // BindListTextures, ApplyMargins, CommitPass, the quad draw, EndPass.

  // Opens pass `pass` of `technique`, drawing into `count` (at most 4)
  // `targets`, or into the current target when there are none; the
  // descriptor's clear runs when `clearAllowed`. False when the pass does
  // not exist, the device is outside a scene or lost, or the targets
  // cannot be pushed.
  bool BeginPass(uint32_t technique, uint32_t pass, CPostEffectFunctor* functor,
                 CDX9Texture* const* targets, uint32_t count, bool clearAllowed);
  // BeginPass with the descriptor's output texture from the functor's
  // texture list as the one target (none when absent), clearing allowed.
  bool BeginDescribedPass(CPostEffectFunctor* functor);
  // Places viewport and texture rectangle for the margins of the current
  // pass's descriptor.
  void ApplyMargins();
  // Copies the container's changed values into the parameter values and
  // its changed caller-set textures into the texture pointers, clearing
  // their marks; per index only the first entry counts.
  void ApplyContainer(CPostEffectParamContainer* container);
  // Texture pointer x becomes the binding record of the list's texture
  // with id x, for every texture record not supplied by the caller; false
  // when a list entry's id lies past the texture table.
  bool BindListTextures(CPostEffectTextureList* list);
  // Loads the current pass's texel-offset parameter, scaled from pixels
  // to texture coordinates of a `width` x `height` target, into its
  // vertex program's sampling offsets.
  void ScaleTexelOffsets(uint32_t width, uint32_t height);
  // Sends the current pass's vertex-program constants, its parameter
  // values (through whichever programs declare them) and its textures; the
  // file's sampler states replace those of every texture the caller did
  // not supply, without mip filtering.
  void CommitPass();
  // Closes the current pass; true, also when none is open.
  bool EndPass();
  // The quad of the current pass as a triangle strip.
  void DrawPassQuad();

  // The size passes measure against without a target of their own: the
  // size override when set, else the device's back buffer (0 x 0 without
  // a device).
  void ReferenceSize(uint32_t* width, uint32_t* height) const;
  CDX9GraphicsDevice* Device() const { return device_; }

  // The global index of the open pass, -1 when none.
  int32_t CurrentPass() const { return currentPass_; }

  // Sets the alpha-blend override of the next pass.
  void OverrideAlphaBlend(bool enable, uint32_t blendWord) {
    alphaBlendOverride = true;
    alphaBlendValue = enable ? 1 : 0;
    blendWordValue = blendWord;
  }

  // Outside code overrides the reference size and the blend and alpha-test
  // states of the next pass (EndPass clears the state overrides).
  bool sizeOverride = false;
  uint32_t overrideWidth = 0;
  uint32_t overrideHeight = 0;
  bool alphaBlendOverride = false;
  uint8_t alphaBlendValue = 0;
  uint32_t blendWordValue = 0x00554400;
  bool alphaTestOverride = false;
  uint8_t alphaTestValue = 0;
  uint8_t alphaFuncValue = 0;
  uint32_t alphaRefValue = 0;

 private:
  CPostEffectShader() = default;
  ~CPostEffectShader() override = default;

  bool ReadTables(IInputStream* stream);
  bool WalkSections(uint32_t maskSize);
  bool CheckTables() const;
  void WidenMasks();
  bool BuildRuntime();
  bool CopyRecord(const uint8_t* base, uint32_t count, uint32_t size, uint32_t index,
                  void* out) const;

  IMemoryAllocator* allocator_ = nullptr;
  CDX9GraphicsDevice* device_ = nullptr;
  uint8_t* data_ = nullptr;
  uint32_t dataLength_ = 0;
  uint8_t* runtime_ = nullptr;
  S_SPQ_HEADER header_ = {};
  bool oldVersion_ = false;

  const uint8_t* names_ = nullptr;
  const uint8_t* params_ = nullptr;
  uint8_t* defaults_ = nullptr;
  const uint8_t* textures_ = nullptr;
  const uint8_t* textureDescs_ = nullptr;
  const uint8_t* samplers_ = nullptr;
  const uint8_t* samplerStates_ = nullptr;
  const uint8_t* techniques_ = nullptr;
  uint8_t* paramMasks_ = nullptr;
  uint8_t* samplerMasks_ = nullptr;
  uint8_t* passes_ = nullptr;
  uint8_t* passDescs_ = nullptr;  // the clear-once byte changes in place
  uint8_t* renderStates_ = nullptr;
  uint8_t* tablesEnd_ = nullptr;

  S_DX9_GD_TEX_SLOT** texturePointers_ = nullptr;
  S_PE_RUNTIME_PASS* runtimePasses_ = nullptr;

  CDX9Texture* targets_[4] = {};  // references held while a pass is open
  bool pushedTargets_ = false;    // EndPass pops only what BeginPass pushed
  CPostEffectFunctor* functor_ = nullptr;
  int32_t currentPass_ = -1;
  bool marginFlag_ = false;       // the scissor test was switched on here
};

// The output texture id (16 bits) of the descriptor of pass `pass` of
// `technique`, -1 when the technique, the pass or its descriptor does not
// exist.
int32_t GetPassTargetId(const CPostEffectShader* shader, uint32_t technique, uint32_t pass);

}  // namespace hxgl
