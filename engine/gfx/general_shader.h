#pragma once
// hxgl::CGeneralShader: a shader driven entirely by its material's
// parameter table. Every parameter whose name one of the shader's register
// blocks knows is written by its type; texture parameters go to the
// sampler stage whose sampler has the parameter's name.

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Texture;

// Parameter types of a material parameter table.
enum GENERAL_PARAM_TYPE_ID : uint16_t {
  GENERAL_PARAM_BUFFER,
  GENERAL_PARAM_INT_ARRAY,
  GENERAL_PARAM_BOOL_ARRAY,
  GENERAL_PARAM_FLOAT_ARRAY,
  GENERAL_PARAM_FLOAT2,
  GENERAL_PARAM_FLOAT3,
  GENERAL_PARAM_FLOAT4,
  GENERAL_PARAM_MATRIX,
  GENERAL_PARAM_FLOAT,
  GENERAL_PARAM_TEXTURE,
};

// Flags of a texture parameter that keep it away from the samplers.
inline constexpr uint32_t kGeneralParamNoSampler = 0x30;
inline constexpr uint32_t kGeneralParamExternal = 0x200;

struct S_GENERAL_SHADER_PARAM {
  uint32_t nameHash[2];  // matched by SetResource
  const char* name;      // the register or sampler name
  uint16_t type;         // GENERAL_PARAM_TYPE_ID
  uint16_t count;        // elements (buffers: bytes / 16)
  uint32_t flags;
  uint32_t optionMask;   // bit k: used under variant k; 0: always
  const void* data;
};

// Only tables of versions "4400" and "5400" take textures by name hash.
struct S_GENERAL_SHADER_TABLE {
  char version[4];
  uint32_t count;
  const S_GENERAL_SHADER_PARAM* params;
};

inline constexpr uint32_t kGeneralShaderTextures = 16;

class CGeneralShader : public CShader {
 public:
  ~CGeneralShader() override;
  void CommitChanges() override;
  // `a` points at the two name hashes, `b` is the texture (CDX9Texture).
  void SetResource(uint32_t kind, void* a, void* b) override;
  bool ValidateMaterial() override;
  // The draw key: the first word of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;

  void SetMaterialTable(const S_GENERAL_SHADER_TABLE* t) { table = t; }

  // --- fields, in order ---
  const S_GENERAL_SHADER_TABLE* table = nullptr;
  // Per texture parameter (in table order): its sampler stage (16: none)
  // and its texture (referenced).
  uint16_t textureStages[kGeneralShaderTextures] = {};
  CDX9Texture* textures[kGeneralShaderTextures] = {};
};

CShader* CreateGeneralShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
