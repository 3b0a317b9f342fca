#include "game/battle/sim/unit_runtime_record.h"

#include "engine/core/math/math_constants.h"

namespace {

constexpr hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int32_t kNoUnit = 150;

}  // namespace

void ResetUnitRuntimeRecord(UnitRuntimeRecord* record, int32_t index) {
  if (record == nullptr) return;
  const SimList list = record->list;
  *record = UnitRuntimeRecord{};
  // The list keeps owned elements for the block's destruction to give
  // back; only its count starts again.
  record->list = list;
  record->list.count = 0;
  record->position = kOrigin;
  record->points[0] = kOrigin;
  record->points[1] = kOrigin;
  record->unit = index;
  record->pendingKind = kUnitNoBehaviourKind;
  record->kindParameter = -1;
  record->escortedUnit = kNoUnit;
  record->rivalUnit = kNoUnit;
  record->nearestPlayerUnit = kNoUnit;
  record->turnLimit = hxgl::kTwoPi;
  record->settledTurnLimit = hxgl::kTwoPi;
  record->node = 128;
  record->destinationArea = 128;
  record->kindByte = kUnitNoKindByte;
  record->mount = kUnitNoMount;
}
