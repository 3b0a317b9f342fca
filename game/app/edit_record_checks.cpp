/*
 * Judges officer and army records by a chain of tests that stops at the first failure, so the
 * order of the tests decides which code a record with several faults gets. The package check runs
 * the army check first and relies on its result when it goes on to the members. Nothing is changed
 * or kept between calls.
 */
#include "game/app/edit_record_checks.h"

#include <cstring>

#include "game/app/edit_table.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"

namespace {

constexpr int32_t kOfficerFilePitchLimit = 10;

}  // namespace

OFFICER_FILE_READ_ID CheckOfficerFileRecord(const EditOfficerRecord* record) {
  if (record == nullptr) return OFFICER_FILE_NO_RECORD;
  const EditOfficerData& data = record->data;
  if (!IsEditOfficerInUse(&data)) return OFFICER_FILE_UNUSED;
  // The name is shown and copied as a terminated text: one without its
  // terminator would be read past its field.
  if (std::memchr(data.name, '\0', sizeof data.name) == nullptr) return OFFICER_FILE_NAME_OPEN;
  bool inRange = data.selector < kEditSelectorSizeCount && data.officerClass < kEditOfficerClassCount;
  // The byte is read as signed, so a stored 246 becomes -10 and passes, while 245 becomes -11 and
  // fails.
  const int32_t pitch = static_cast<int8_t>(data.option103);
  inRange = inRange && pitch >= -kOfficerFilePitchLimit && pitch <= kOfficerFilePitchLimit;
  // The inRange condition ends the loop at the first bad step; without it a later good step would
  // overwrite the false.
  for (int32_t i = 0; i < kEditBodySteps && inRange; ++i) inRange = data.bodySteps[i] <= GetEditBodyStepMax(i);
  for (int32_t i = 0; i < kEditColourStyleBytes && inRange; ++i) {
    inRange = data.colourStyle[i] <= GetEditColourStyleMax(i);
  }
  return inRange ? OFFICER_FILE_READ_OK : OFFICER_FILE_VALUE_OUT_OF_RANGE;
}

ARMY_FILE_CHECK_ID CheckArmyFileRecord(const EditArmyRecord* army) {
  if (army == nullptr) return ARMY_FILE_NO_RECORD;
  if (!IsEditArmyInUse(army)) return ARMY_FILE_UNUSED;
  if (std::memchr(army->name, 0, sizeof(army->name)) == nullptr) return ARMY_FILE_NAME_OPEN;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    const int32_t officer = army->officers[slot];
    if (officer == -1) continue;
    if (officer < 0 || officer >= kEditOfficerCount) return ARMY_FILE_OFFICER_OUT_OF_RANGE;
    // Comparing with the earlier slots is enough to meet every pair once, and empty slots cannot
    // match because officer is 0 or more here.
    for (int32_t other = 0; other < slot; ++other) {
      if (army->officers[other] == officer) return ARMY_FILE_OFFICER_REPEATED;
    }
  }
  const auto designOk = [](uint8_t index, int32_t limit) { return index == kArmyNoIndex || index < limit; };
  if (!designOk(army->flagIndex, kArmyFlagIndexLimit) || !designOk(army->horseIndex, kArmyHorseIndexLimit) ||
      !designOk(army->soldierIndex, kArmySoldierIndexLimit)) {
    return ARMY_FILE_DESIGN_OUT_OF_RANGE;
  }
  return ARMY_FILE_OK;
}

ARMY_FILE_CHECK_ID CheckArmyPackage(const EditArmyPackage* package) {
  if (package == nullptr) return ARMY_FILE_NO_RECORD;
  const ARMY_FILE_CHECK_ID army = CheckArmyFileRecord(&package->army);
  if (army != ARMY_FILE_OK) return army;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    // The officer record beside an empty slot is not read, so it may hold anything.
    if (package->army.officers[slot] == -1) continue;
    if (CheckOfficerFileRecord(&package->officers[slot]) != OFFICER_FILE_READ_OK) return ARMY_FILE_MEMBER_INVALID;
  }
  return ARMY_FILE_OK;
}
