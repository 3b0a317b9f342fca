/*
 * Works out which motions a character uses and asks the running set about them. GetCharaMotionIds
 * picks one of two slot rules from the character's record, and both rules end in range-checked
 * reads of single table rows. The load check and the variant test build on the six ids it returns.
 * The actor mode flags are read on each call, so the same character can give other ids once the
 * mode changes.
 */
#include "game/actor/resource/chara_motion_ids.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_set_access.h"
#include "game/data/state/character_record.h"

namespace {

constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kLastEditCount = 1199;
constexpr int32_t kTrainingRow = 7;
constexpr int32_t kOfficerRow = 6;
constexpr int32_t kAltLastSlotRow = 4;

// Cell `index` of the motion table as a motion id; -1 when it names none.
int32_t MotionCell(int32_t index) {
  const int32_t id = ReadActorRscTableValue(GetActorRscTables(), CharaMotionIdTable, index);
  return InRange(id, 0, kCharaMotionLastId) ? id : -1;
}

// The rows share one flat table, so an index past its row would quietly read the next row's
// motions.
int32_t RowCell(int32_t first, int32_t length, int32_t index) {
  return InRange(index, 0, length - 1) ? MotionCell(first + index) : -1;
}

int32_t WeaponTypeCell(bool alternative, int32_t weaponType) {
  const int32_t id = GetWeaponTypeRscValue(GetActorRscSet(), alternative ? 1 : 0, weaponType);
  return InRange(id, 0, kCharaMotionLastId) ? id : -1;
}

}  // namespace

// Row 6 with motion type 10 is cell 6 * 255 + 10 = 1540.
int32_t GetMotionTypeRowId(int32_t row, int32_t motionType) {
  if (!InRange(row, 0, 7)) return -1;
  return RowCell(row * kMotionTypeRowLength, kMotionTypeRowLength, motionType);
}

int32_t GetActorRscIdByType(int32_t slot, const int32_t* extraParts, int32_t weaponType,
                            int32_t /*officerMotionValue*/) {
  const bool alternative = TestActorFlags(kActorModeGallery | kActorModeEditGallery);
  if (slot == 0) return WeaponTypeCell(alternative, weaponType);
  if (slot >= 1 && slot <= 4) {
    if (extraParts == nullptr) return -1;
    // Slot n uses extra part n - 1. Part 10 in slot 1 reads cell 2290 + 10 = 2300, or 2758 + 10 =
    // 2768 in the alternative row.
    return RowCell(alternative ? kExtraPartRowAltFirst : kExtraPartRowFirst, kExtraPartRowLength,
                   extraParts[slot - 1]);
  }
  return slot == 5 ? kOfficerSlot5Motion : -1;
}

int32_t GetActorRscIdByTypeB(int32_t motionType, int32_t slot, int32_t weaponType, int32_t count) {
  if (!InRange(motionType, 0, kLastMotionType) || !InRange(slot, 0, kCharaMotionSlotCount - 1)) return -1;
  const bool officerType = InRange(motionType, 0, 99);
  // Gallery mode switches any motion type to the alternative rows, but edit gallery mode does so
  // just for types 0..99 and 177..180. GetActorRscIdByType has no such limit.
  const bool alternative = TestActorFlags(kActorModeGallery) ||
                           (TestActorFlags(kActorModeEditGallery) && (officerType || InRange(motionType, 177, 180)));
  if (alternative) {
    if (slot == 0) return officerType ? WeaponTypeCell(true, weaponType) : GetMotionTypeRowId(kTrainingRow, motionType);
    // Slots 1..4 all get the same motion from row 7. Slot 5 stays on row 4, the row it also uses
    // outside the alternative case.
    return GetMotionTypeRowId(slot == 5 ? kAltLastSlotRow : kTrainingRow, motionType);
  }
  if (slot == 0) {
    if (officerType || InRange(count, 0, kLastEditCount)) return WeaponTypeCell(false, weaponType);
    return GetMotionTypeRowId(kOfficerRow, motionType);
  }
  // Slots 1..5 map to rows 0..4: slot 3 with motion type 20 reads cell 2 * 255 + 20 = 530.
  return GetMotionTypeRowId(slot - 1, motionType);
}

void GetCharaMotionIds(int32_t id, int32_t* out6) {
  // The caller provides room for six ids. Setting them first leaves the array defined when the
  // early return below is taken.
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) out6[i] = -1;
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), id);
  if (row == nullptr) return;
  if (InRange(row->officer, 0, kLastOfficer)) {
    int32_t parts[4];
    for (int32_t k = 0; k < 4; ++k) parts[k] = ExtraPartOrNone(row->lookWords[k]);
    for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
      out6[i] = GetActorRscIdByType(i, parts, row->weaponType, row->value18);
    }
    return;
  }
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
    // The count of -1 lies outside the edit range, so slot 0 goes by weapon type just for motion
    // types 0..99 and uses row 6 for the others.
    out6[i] = GetActorRscIdByTypeB(row->typeCode, i, row->weaponType, -1);
  }
}

uint32_t CheckCharacterMotionSetsLoaded(int32_t id) {
  const ActorRscSet* set = GetActorRscSet();
  if (set == nullptr) return 0;
  int32_t motions[kCharaMotionSlotCount];
  GetCharaMotionIds(id, motions);
  uint32_t mask = 0;
  for (int32_t t = 0; t < kCharaMotionSlotCount; ++t) {
    // Unset slots leave their bit clear, so a caller wanting "all loaded" must compare with the
    // slots that have an id, not with 0x3F. Slots 0 and 2 found gives 1 + 4 = 5.
    if (!InRange(motions[t], 0, kCharaMotionLastId)) continue;
    if (FindCreatedRscEntry(&set->motions, motions[t]) != nullptr) mask |= 1u << t;
  }
  return mask;
}

bool GetCharaVariantBits(int32_t id) {
  int32_t motions[kCharaMotionSlotCount];
  GetCharaMotionIds(id, motions);
  for (int32_t motion : motions) {
    if (InRange(motion, 0, kCharaMotionLastId) && IsVariantMotionRscId(motion)) return true;
  }
  return false;
}
