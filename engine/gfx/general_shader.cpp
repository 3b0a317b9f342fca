// The general shader's operations.

#include "engine/gfx/general_shader.h"

#include <cstring>

#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_decorator.h"

namespace hxgl {

namespace {

// The version is four characters without a terminator, hence memcmp over exactly four bytes
// instead of a string compare.
bool TakesTextures(const S_GENERAL_SHADER_TABLE* table) {
  return table != nullptr &&
         (std::memcmp(table->version, "4400", 4) == 0 || std::memcmp(table->version, "5400", 4) == 0);
}

// Writes one parameter into the first block that knows its name.
bool WriteParameter(ShaderRegisterBlock* block, const S_GENERAL_SHADER_PARAM& p) {
  if (block == nullptr || p.name == nullptr || p.data == nullptr) return false;
  const int32_t i = FindNameInBlocks(block->names, p.name);
  if (i < 0 || static_cast<uint32_t>(i) >= block->entryCount) return false;
  const auto* floats = static_cast<const float*>(p.data);
  // A count of 0 stands for a single element, so a buffer parameter with count 0 covers 16 bytes
  // and one with count 3 covers 48.
  const uint32_t n = p.count != 0 ? p.count : 1;
  switch (p.type) {
    case GENERAL_PARAM_BUFFER:
      return BindRegisterBuffer(i, block, const_cast<void*>(p.data), n * 16u);
    case GENERAL_PARAM_INT_ARRAY:
    case GENERAL_PARAM_BOOL_ARRAY:
      return SetShaderRegIntArray(static_cast<const int32_t*>(p.data), block, i, n);
    case GENERAL_PARAM_FLOAT_ARRAY:
      return SetShaderRegFloatArray(floats, block, i, n);
    case GENERAL_PARAM_FLOAT2:
      return SetShaderRegFloat2(block, i, floats[0], floats[1]);
    case GENERAL_PARAM_FLOAT3:
      return SetShaderRegFloat3(block, i, floats[0], floats[1], floats[2]);
    case GENERAL_PARAM_FLOAT4:
      return SetCachedVec4(block, i, floats);
    case GENERAL_PARAM_MATRIX:
      return SetShaderRegMatrixArray(floats, block, i, n);
    case GENERAL_PARAM_FLOAT:
      return SetCachedFloat(block, i, floats[0]);
    default:
      return false;
  }
}

}  // namespace

CGeneralShader::~CGeneralShader() {
  for (CDX9Texture*& t : textures) {
    if (t != nullptr) t->Release();
    t = nullptr;
  }
}

// Writes the plain parameters into the register blocks and gives each texture parameter a sampler
// stage. Texture parameters are numbered in table order, other types not counted: in a table of
// float, texture, matrix, texture the textures get numbers 0 and 1. SetResource and CommitChanges
// count the same way, so the three loops must stay in step.
bool CGeneralShader::ValidateMaterial() {
  if (table == nullptr || table->params == nullptr) return true;
  uint32_t texture = 0;
  for (uint32_t k = 0; k < table->count; ++k) {
    const S_GENERAL_SHADER_PARAM& p = table->params[k];
    if (p.type == GENERAL_PARAM_TEXTURE) {
      // Textures past the sixteenth are passed over, but the loop goes on because later plain
      // parameters still have to be written.
      if (texture >= kGeneralShaderTextures) continue;
      uint16_t stage = 16;
      for (uint16_t s = 0; s < 16 && p.name != nullptr; ++s) {
        if (samplerNames[s] != nullptr && std::strcmp(samplerNames[s], p.name) == 0) {
          stage = s;
          break;
        }
      }
      textureStages[texture++] = stage;
      continue;
    }
    // The shader's own block has precedence; the accessory blocks are tried in order until one
    // accepts the value. A parameter that no block accepts is ignored and does not fail the
    // validation.
    if (!WriteParameter(ownBlock, p)) {
      for (ShaderRegisterBlock* block : accessoryBlocks) {
        if (WriteParameter(block, p)) break;
      }
    }
  }
  // Unused slots must be set to 16, since their initial value 0 would name a real stage.
  for (; texture < kGeneralShaderTextures; ++texture) textureStages[texture] = 16;
  return true;
}

void CGeneralShader::SetResource(uint32_t, void* a, void* b) {
  if (!TakesTextures(table) || a == nullptr || table->params == nullptr) return;
  uint32_t hashes[2];
  std::memcpy(hashes, a, sizeof hashes);
  auto* texture = static_cast<CDX9Texture*>(b);
  uint32_t t = 0;
  for (uint32_t k = 0; k < table->count && t < kGeneralShaderTextures; ++k) {
    const S_GENERAL_SHADER_PARAM& p = table->params[k];
    if (p.type != GENERAL_PARAM_TEXTURE) continue;
    if (p.nameHash[0] == hashes[0] && p.nameHash[1] == hashes[1]) {
      // The new reference is taken before the old one is dropped, so setting the texture already
      // held cannot destroy it in between.
      if (texture != nullptr) texture->AddRef();
      if (textures[t] != nullptr) textures[t]->Release();
      textures[t] = texture;
    }
    // The number advances whether or not the hashes matched, and the loop does not stop at a
    // match, so parameters that share a hash all receive the texture.
    ++t;
  }
}

void CGeneralShader::CommitChanges() {
  // The material's own stage routing runs first, so the parameters'
  // textures are not routed over.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  PrepareDraw();
  if (table != nullptr && table->params != nullptr) {
    // Variant 3 gives bit 8. An index of 32 or more gives 0, which avoids an undefined shift and
    // leaves only the parameters with an empty mask active.
    const uint32_t variantBit = optionIndices[6] < 32 ? 1u << optionIndices[6] : 0u;
    uint32_t t = 0;
    for (uint32_t k = 0; k < table->count && t < kGeneralShaderTextures; ++k) {
      const S_GENERAL_SHADER_PARAM& p = table->params[k];
      if (p.type != GENERAL_PARAM_TEXTURE) continue;
      // The number is taken before the skips below, so a parameter left out by its mask or flags
      // still uses up its slot.
      const uint32_t i = t++;
      if (p.optionMask != 0 && (p.optionMask & variantBit) == 0) continue;
      if ((p.flags & (kGeneralParamNoSampler | kGeneralParamExternal)) != 0) continue;
      if (textureStages[i] < 16) {
        stageTextures[textureStages[i]] = reinterpret_cast<uintptr_t>(textures[i] != nullptr ? &textures[i]->slot
                                                                                              : nullptr);
      }
    }
  }
  // The base commit comes last so that it finds the stage entries written above.
  CShader::CommitChanges();
}

bool CGeneralShader::MatchVariant(const void* block, const void* key) {
  return block != nullptr && key != nullptr && std::memcmp(block, key, 4) == 0;
}

CShader* CreateGeneralShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CGeneralShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
