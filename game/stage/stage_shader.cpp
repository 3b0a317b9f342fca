#include "game/stage/stage_shader.h"

#include "engine/gfx/shader.h"

void EmptyStageShader(StageShader* record) {
  if (record == nullptr) return;
  if (record->slot >= 0 && record->slot < kShaderSlotCount) {
    GetShaderSlotTable().RemoveShader(record->slot, true);
  } else if (record->shader != nullptr) {
    record->shader->Release();
  }
  *record = StageShader{};
}
