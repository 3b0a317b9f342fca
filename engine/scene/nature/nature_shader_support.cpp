/*
 * Lets shaders share one placeholder parameter block and compares the leading words of variant
 * blocks.
 */
#include "engine/scene/nature/nature_shader_support.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/shader.h"

namespace hxgl {

const S_SHADER_REG_NAME_NODE* DummyParameterNames() {
  static const S_SHADER_REG_NAME names[1] = {{"fDummy", 3, SHADER_REG_FLOAT, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 1, names};
  return &node;
}

bool TakeDummyParameterBlock(CShader* shader, ShaderRegisterBlock** held) {
  ShaderRegisterBlock* block = shader->FindRegisterBlockByNode(DummyParameterNames());
  if (block != nullptr) {
    // This reference is taken before the old one in *held is dropped, so a block that is already
    // held survives the exchange.
    AddRefRegisterBlock(block);
  } else {
    block = CreateRegisterBlock(DummyParameterNames(), shader->allocator, 0);
    if (block == nullptr) return false;
    if (!shader->AddRegisterBlock(block)) {
      // Gives up the new block; *held still has its previous block after a failure.
      ReleaseRegisterBlock(block);
      return false;
    }
  }
  ReleaseRegisterBlock(*held);
  *held = block;
  return true;
}

bool VariantWordsEqual(const CShader* shader, const void* block, const void* key, uint32_t words) {
  if (block == nullptr || key == nullptr) return false;
  // Limits the comparison in bytes: 2 words against a variantSize of 4 compare 4 bytes. Without a
  // library nothing is compared and the result is true.
  const uint32_t size = shader->library != nullptr ? shader->library->Header().variantSize : 0;
  return std::memcmp(block, key, std::min<uint32_t>(4 * words, size)) == 0;
}

}  // namespace hxgl
