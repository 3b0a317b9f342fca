/*
 * Turns a record row and a Status kind into scale and blend values from the user's edit data. The
 * kind decides which table the row indexes, so the same row number means an officer, a soldier
 * design or a horse design. Horse values are read here from the work block, the others through the
 * officer and soldier helpers.
 */
#include "game/actor/model/edit_look_scale.h"

#include <iterator>

#include "game/actor/core/act_module_status_base.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/edit_work_officer_ops.h"

namespace {

constexpr uint32_t kGameModeEditLooks = 0x2;
constexpr uint32_t kRequestsHeld = 0x40;
constexpr uint32_t kSecondRequestHeld = 0x40000000u;
constexpr uint32_t kFirstRequestHeld = 0x20000000u;

// The first float of each row of the horse scale table.
constexpr float kHorseScaleRows[10] = {0.75f, 0.875f, 1.0f, 1.125f, 1.25f, 0.8f, 0.9f, 1.0f, 1.15f, 1.3f};
constexpr float kHorseScaleSpread = 0.48f;
// Byte 20 of a horse design: the sixth of its look bytes from 15 on.
constexpr int32_t kHorseScaleByte = 20 - 15;
// Byte 22 of a horse design: its blend value.
constexpr int32_t kHorseBlendByte = 22 - 15;
constexpr int32_t kHorseBlendCap = 4;
constexpr float kHorseBlendStep = 0.25f;

bool IsOfficerLookKind(int32_t kind) {
  return (kind >= 13 && kind <= 17) || kind == 34 || kind == 35 || kind == 40 || kind == 50 || kind == 51 ||
         kind == 58 || kind == 59 || (kind >= 82 && kind <= 86) || kind == 93 || kind == 127 || kind == 129;
}

bool IsSoldierLookKind(int32_t kind) {
  return (kind >= 21 && kind <= 30) || kind == 41 || kind == 42 || kind == 54 || (kind >= 87 && kind <= 89);
}

bool IsHorseLookKind(int32_t kind) { return kind >= 45 && kind <= 48; }

}  // namespace

// The three kind sets do not overlap, so the order of the tests does not affect the result.
float GetEditBodyScale(int32_t row, int32_t kind) {
  if (IsOfficerLookKind(kind)) return GetWorkOfficerShapeFactor(row);
  if (IsSoldierLookKind(kind)) return GetWorkSoldierShapeFactor(row);
  if (IsHorseLookKind(kind)) return GetEditRecord76Scale(row);
  return TestGameModeFlags(kGameModeEditLooks, 0) ? GetWorkSoldierShapeFactor(row) : 1.0f;
}

float GetEditRecord76Scale(int32_t row) {
  EditWorkBlockView block{};
  // The block is fetched first; the row check then guards the index into its horses.
  if (!GetEditWorkBlock(&block) || row < 0 || row >= kEditWorkHorseCount) return 1.0f;
  // The byte is read signed; a value past the table names no row.
  const int32_t scaleRow = static_cast<int8_t>(block.horses[row].look.bytes[kHorseScaleByte]);
  if (scaleRow < 0 || scaleRow >= static_cast<int32_t>(std::size(kHorseScaleRows))) return 1.0f;
  // Takes 48% of the table's distance from 1: scale row 4 (1.25) gives 1.12 and row 0 (0.75) gives
  // 0.88.
  return 1.0f + (kHorseScaleRows[scaleRow] - 1.0f) * kHorseScaleSpread;
}

float GetEditHorseBlendRatio(int32_t row) {
  EditWorkBlockView block{};
  if (!GetEditWorkBlock(&block) || row < 0 || row >= kEditWorkHorseCount) return 0.0f;
  const int32_t value = static_cast<int8_t>(block.horses[row].look.bytes[kHorseBlendByte]);
  // Only the top is capped: 3 gives 0.75, 9 gives 1.0 and -2 gives -0.5, so a caller must expect a
  // negative ratio.
  return static_cast<float>(value < kHorseBlendCap ? value : kHorseBlendCap) * kHorseBlendStep;
}

bool MatchesEditReference(int32_t row) { return IsWorkOfficerUnchanged(row); }

bool IsRequestBlocked(const CActModuleStatusBase* status, bool second) {
  if (status == nullptr) return false;
  const uint32_t flags = status->FirstFlags();
  // One set bit of the pair is enough: the second request tests 0x40000040, the first 0x20000040.
  return (flags & (kRequestsHeld | (second ? kSecondRequestHeld : kFirstRequestHeld))) != 0;
}
