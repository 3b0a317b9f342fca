#include "game/data/state/edit_work_officer_ops.h"

// Sections: body-size factor, reference comparison, record resets.

#include <cmath>
#include <cstring>

#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_group_hook.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_block_hook.h"

namespace {

constexpr int32_t kShapeElement = 2;
constexpr int32_t kSizeElement = 4;
constexpr int32_t kShapeMiddle = 10;
constexpr double kShapeSpan = 10.0;
constexpr int32_t kTripleMiddle = 1;

// The factor of a look whose size value is `shape` (10 the middle), whose
// style size is `size` and whose selector size is `selector`, with the
// triple pair of body variant `variant`; 1.0 for a size or selector without
// a size value.
float ShapeFactor(int32_t shape, int32_t size, int32_t selector, int32_t variant, const EditWorkBlockView& block) {
  if (selector < 0 || selector >= block.selectorSizeCount || size < 0 || size >= kEditStyleSizeCount) return 1.0f;
  const float t = static_cast<float>((shape - kShapeMiddle) / kShapeSpan);
  const float m = std::fabs(t);
  const float b = block.shapeTriples[2 * variant + (t < 0.0f ? 0 : 1)][kTripleMiddle];
  const float base = static_cast<float>(static_cast<double>(block.selectorSizes[selector]) *
                                        block.styleSizes[size]);
  // Each product and the sum in single precision, as the scale tables
  // were made.
  const float rest = static_cast<float>(1.0 - m);
  const float moved = static_cast<float>(static_cast<double>(m) * b);
  const float factor = static_cast<float>(static_cast<double>(moved) + rest);
  return static_cast<float>(static_cast<double>(base) * factor);
}

float ShapeFactor(const EditOfficerRecord& record, const EditWorkBlockView& block) {
  const EditOfficerData& data = record.data;
  return ShapeFactor(data.colourStyle[kShapeElement], data.colourStyle[kSizeElement], data.selector,
                     IsEditOfficerBodyVariant(&data) ? 1 : 0, block);
}

}  // namespace

// ========================================================= body-size factor

float GetEditOfficerShapeFactor(const EditOfficerRecord* record) {
  EditWorkBlockView block{};
  if (record == nullptr || !GetEditWorkBlock(&block)) return 1.0f;
  return ShapeFactor(*record, block);
}

float GetWorkOfficerShapeFactor(int32_t n) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || n < 0 || n >= kEditWorkOfficerCount) return 1.0f;
  return ShapeFactor(block.officers[n], block);
}

float GetWorkSoldierShapeFactor(int32_t n) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || n < 0 || n >= kEditWorkSoldierCount) return 1.0f;
  // Signed bytes 4 (the size value), 6 (the style size) and 9 (the
  // selector size) of the design; a soldier takes the first pair.
  const EditSoldierRecord& soldier = block.soldiers[n];
  const auto at = [&soldier](int32_t position) { return static_cast<int32_t>(static_cast<int8_t>(soldier.bytes[position - 2])); };
  return ShapeFactor(at(4), at(6), at(9), 0, block);
}

// ===================================================== reference comparison

bool IsWorkOfficerUnchanged(int32_t n) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || n < 0 || n >= kEditWorkOfficerCount) return false;
  return IsSameEditOfficerLook(&block.officers[n].data, &block.reference->data);
}

// =========================================================== record resets

bool ResetEditWorkRecord(int32_t type, int32_t index) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || index < 0) return false;
  switch (type) {
    case EDIT_WORK_OFFICER:
      // Only the first 850 of the block's officers are created officers
      // with a character of their own to be rebuilt from.
      if (index >= kEditOfficerCount) return false;
      ResetEditOfficerRecordFromCharacter(&block.officers[index], index, GetCharacterTable(),
                                          GetOfficerTable());
      return true;
    case EDIT_WORK_SOLDIER:
      if (index >= kEditWorkSoldierCount) return false;
      ResetEditSoldier(&block.soldiers[index]);
      return true;
    case EDIT_WORK_HORSE:
      if (index >= kEditWorkHorseCount) return false;
      InitEditSlotRecord(&block.horses[index]);
      return true;
    case EDIT_WORK_FLAG:
      if (index >= kEditWorkFlagCount) return false;
      ResetEditFlag(&block.flags[index]);
      return true;
    case EDIT_WORK_ARMY:
      // The group goes back into its member tables before the army that
      // names it is emptied; an army whose group cannot be applied stays.
      if (index >= block.armyCount || !ReapplyEditGroup(index)) return false;
      InitEditArmyRecord(&block.armies[index]);
      return true;
    default:
      return false;
  }
}

bool ResetEditWorkHorse40() { return ResetEditWorkRecord(EDIT_WORK_HORSE, kEditWorkResetHorse); }

bool CopyCurrentEditOfficerToPreview() {
  EditWorkBlockView view;
  if (!GetEditWorkBlock(&view) || view.preview == nullptr || view.officers == nullptr) return false;
  if (view.currentOfficer < 0 || view.currentOfficer >= kEditWorkOfficerCount) return false;
  std::memcpy(view.preview, &view.officers[view.currentOfficer], sizeof(EditOfficerRecord));
  return true;
}
