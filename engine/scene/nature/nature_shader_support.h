#pragma once
// What the tree and grass shaders share: their further parameter block (a
// table with the single float "fDummy", shared between the shaders that
// already carry it) and the variant comparison on leading words.

#include <cstdint>

#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CShader;

const S_SHADER_REG_NAME_NODE* DummyParameterNames();

// Puts the shader's block for the "fDummy" table in *held (one reference):
// the one among its further blocks when there is one, else a new block from
// the shader's allocator attached to the first free further slot. False
// when no block could be made or every slot is taken. The block held
// before is released.
bool TakeDummyParameterBlock(CShader* shader, ShaderRegisterBlock** held);

// The first `words` words of two variant blocks of the shader's library
// are equal (a shorter block compares what it has).
bool VariantWordsEqual(const CShader* shader, const void* block, const void* key, uint32_t words);

}  // namespace hxgl
