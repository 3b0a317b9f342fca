#include "game/modes/edit/designer_list_predicates.h"

// Sections: preset officers, shapes and abilities, edit files, banner
// shapes and pictures, Ranbu moves.

#include "game/data/picture/picture_import.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/param_block.h"
#include "game/data/state/weapon_type_record.h"
#include "game/realm/realm_accessors.h"

namespace {

bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// The stock presets: each gender's run, then each gender's additional run.
constexpr int32_t kPresetMaleFirst = 100;
constexpr int32_t kPresetMaleLast = 159;
constexpr int32_t kPresetFemaleFirst = 160;
constexpr int32_t kPresetFemaleLast = 219;
constexpr int32_t kPresetExtraMaleFirst = 220;
constexpr int32_t kPresetExtraMaleLast = 226;
constexpr int32_t kPresetExtraFemaleFirst = 227;
constexpr int32_t kPresetExtraFemaleLast = 233;

constexpr int32_t kAbilityRows = 13;
constexpr int32_t kSoldierShapes = 6;

constexpr uint32_t kFlagShapeOwnBelow = 7;
constexpr uint32_t kFlagShapeOwnAbove = 13;
constexpr uint32_t kImportStillOwnBelow = 80;
constexpr uint32_t kImportStillOwnAbove = 119;

bool IsFirstOrSecondMove(int32_t move) { return InRange(move, 0, 101) || InRange(move, 194, 290); }

}  // namespace

// ------------------------------------------------------------ preset officers

namespace UiFilteringFunc {
namespace PresetEditBushou {

bool IsVordaBushouCategory(int32_t preset, int32_t) { return InRange(preset, 0, kPresetStoryBandLast); }

bool IsValidEachGender(int32_t preset, int32_t gender) {
  if (InRange(preset, 0, kPresetStoryOfficerLast)) {
    const OfficerRecord* record = GetRealmOfficer(preset);
    return record != nullptr && record->master.byteD == gender;
  }
  if (gender == 0) {
    return InRange(preset, kPresetMaleFirst, kPresetMaleLast) ||
           InRange(preset, kPresetExtraMaleFirst, kPresetExtraMaleLast);
  }
  if (gender == 1) {
    return InRange(preset, kPresetFemaleFirst, kPresetFemaleLast) ||
           InRange(preset, kPresetExtraFemaleFirst, kPresetExtraFemaleLast);
  }
  return false;
}

}  // namespace PresetEditBushou
}  // namespace UiFilteringFunc

// ------------------------------------------------------ shapes and abilities

namespace UiFilteringFunc {
namespace Ability {
bool IsMatchCategory(int32_t row, int32_t) { return InRange(row, 0, kAbilityRows - 1); }
}  // namespace Ability
namespace Soldier {
bool IsValidShape(int32_t shape, int32_t) { return InRange(shape, 0, kSoldierShapes - 1); }
}  // namespace Soldier
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- edit files

namespace UiFilteringFunc {
namespace Soldier {
bool IsMatchCategory(int32_t, int32_t) { return true; }
}  // namespace Soldier
namespace Horse {
bool IsMatchCategory(int32_t, int32_t) { return true; }
}  // namespace Horse
namespace Flag {
bool IsMatchCategory(int32_t, int32_t) { return true; }
}  // namespace Flag
}  // namespace UiFilteringFunc

// ----------------------------------------------- banner shapes and pictures

namespace UiFilteringFunc {
namespace FlagShape {
bool IsOwn(int32_t shape, int32_t) {
  const auto value = static_cast<uint32_t>(shape);
  return value < kFlagShapeOwnBelow || value > kFlagShapeOwnAbove;
}
}  // namespace FlagShape
namespace FlagImportStill {
bool IsOwn(int32_t item, int32_t) {
  const auto value = static_cast<uint32_t>(item);
  return value < kImportStillOwnBelow || value > kImportStillOwnAbove;
}
}  // namespace FlagImportStill
namespace ImportImage {
bool IsEnable(int32_t item, int32_t) {
  // Looked up, never made: a list drawn before the designer opened the
  // import has no pictures to offer.
  const ImportState* state = FindImportState();
  return state != nullptr && item < static_cast<int32_t>(state->fileCount);
}
}  // namespace ImportImage
namespace ImportDevice {
bool IsEnable(int32_t, int32_t) { return false; }
}  // namespace ImportDevice
}  // namespace UiFilteringFunc

// --------------------------------------------------------------- Ranbu moves

namespace UiFilteringFunc {
namespace Ranbu {

bool IsMatchRanbuFst(int32_t move, int32_t) { return IsFirstOrSecondMove(move); }
bool IsMatchRanbuScd(int32_t move, int32_t) { return IsFirstOrSecondMove(move); }
bool IsMatchRanbuAir(int32_t move, int32_t) { return InRange(move, 102, 193); }
bool IsMatchRanbuAwake(int32_t move, int32_t) { return InRange(move, 291, 387); }

bool IsMatchCategory(int32_t move, int32_t kind) {
  if (InRange(move, kRanbuListedMoves, kRanbuMoveCount - 1)) return false;
  if (kind == 0) return true;
  const int32_t stored = GetRanbuParamByte(GetRanbuParamBlock(), move);
  if (stored < 0) return false;
  const int32_t type = static_cast<int8_t>(stored);
  // A type outside 0..124 has no record and so no kind.
  const WeaponTypeRecord* record = GetWeaponTypeRecord(GetWeaponTypeTable(), type);
  return record != nullptr && GetWeaponTypeByteB(record) == kind;
}

}  // namespace Ranbu
}  // namespace UiFilteringFunc
