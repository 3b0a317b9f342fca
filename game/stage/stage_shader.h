#pragma once
// StageShader: one shader a stage holds (the stage shader set's entries
// and a terrain's three): the shader, its kind, and, while it is
// registered in the shader slot table, its slot there and the scene shader
// index it fills.

#include <cstdint>

#include "game/render/frame/shader_slot_table.h"

namespace hxgl {
class CShader;
}

struct StageShader {
  hxgl::CShader* shader = nullptr;
  int32_t kind = -1;
  // The shader slot table's slot while registered; -1 none.
  int32_t slot = -1;
  // The scene shader index; kShaderSlotFreeIndex (139) none.
  int32_t shaderIndex = kShaderSlotFreeIndex;
};

// Back to empty: a registered shader leaves its slot table slot, which
// drops the reference the slot holds for it; an unregistered one loses the
// record's reference. Then shader null, kind -1, slot -1, index 139.
// Nothing for null.
void EmptyStageShader(StageShader* record);
