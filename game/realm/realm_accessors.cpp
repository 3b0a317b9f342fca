#include "game/realm/realm_accessors.h"

#include "game/data/state/force_slot_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"

namespace {

bool IsOfficerIndex(int32_t officer) { return static_cast<uint32_t>(officer) <= static_cast<uint32_t>(kLastOfficer); }
bool IsInfluenceIndex(int32_t influence) {
  return static_cast<uint32_t>(influence) < static_cast<uint32_t>(kRealmInfluenceCount);
}

// The officer's record when it has a person, else null.
const OfficerRecord* PersonRecord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

template <typename Test>
int32_t CountOfficers(Test test) {
  const OfficerTable* table = GetOfficerTable();
  if (table == nullptr) return 0;
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = GetOfficerRecord(table, officer);
    if (OfficerHasPerson(record) && test(record->live)) ++count;
  }
  return count;
}

}  // namespace

// ----------------------------------------------------------------- officers

OfficerRecord* GetRealmOfficer(int32_t officer) {
  if (!IsOfficerIndex(officer)) return nullptr;
  return GetOfficerRecord(GetOfficerTable(), officer);
}

bool IsOfficerInPlay(int32_t officer) {
  const OfficerRecord* record = PersonRecord(officer);
  return record != nullptr && record->live.state == 1;
}

bool IsOfficer1700InPlay() { return IsOfficerInPlay(kRealmOfficer1700); }

int32_t GetOfficerInfluence(int32_t officer) {
  const OfficerRecord* record = PersonRecord(officer);
  return record != nullptr ? record->live.influence : -1;
}

void SetOfficerInfluence(int32_t officer, int32_t influence) {
  if (influence != -1 && !IsInfluenceIndex(influence)) return;
  if (PersonRecord(officer) == nullptr) return;
  GetRealmOfficer(officer)->live.influence = static_cast<int8_t>(influence);
}

int32_t GetOfficerStatusByte(int32_t officer) {
  const OfficerRecord* record = PersonRecord(officer);
  return record != nullptr ? record->live.byte25 : -1;
}

// --------------------------------------------------------------- influences

int32_t CountInfluenceOfficers(int32_t influence) {
  if (!IsInfluenceIndex(influence)) return 0;
  return CountOfficers([influence](const OfficerStateBlock& live) { return live.influence == influence; });
}

int32_t CountInfluenceOfficersInPlay(int32_t influence) {
  if (!IsInfluenceIndex(influence)) return 0;
  return CountOfficers(
      [influence](const OfficerStateBlock& live) { return live.influence == influence && live.state == 1; });
}

// ------------------------------------------------------- the player record

int32_t GetPlayerOfficerValue() {
  const int32_t influence = GetOfficerInfluence(GetPlayerOfficerIndex());
  return IsInfluenceIndex(influence) ? influence : -1;
}

int32_t GetPartnerSlot(int32_t slot) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kRealmPartnerSlots)) return -1;
  return player->officerPair[slot];
}

bool HasPartnerInPlay() {
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    if (IsOfficerInPlay(GetPartnerSlot(slot))) return true;
  }
  return false;
}

bool IsPlayerPartnerOfficer(int32_t officer) {
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    const int32_t partner = GetPartnerSlot(slot);
    if (IsOfficerIndex(partner) && partner == officer) return true;
  }
  return false;
}

int32_t CountPlayerCircleInPlay() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return 0;
  int32_t count = IsOfficerInPlay(player->secondOfficer) ? 1 : 0;
  count += IsOfficer1700InPlay() ? 1 : 0;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) count += IsOfficerInPlay(GetPartnerSlot(slot)) ? 1 : 0;
  return count;
}

// ------------------------------------------------------------- the calendar

int32_t GetMonthCounter() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  return calendar != nullptr ? calendar->monthCount : 0;
}

int32_t GetSeason() {
  const int32_t month = (GetMonthCounter() + 11) % 12;
  if (month >= 2 && month <= 4) return 0;
  if (month >= 5 && month <= 7) return 1;
  if (month >= 8 && month <= 10) return 2;
  return 3;
}

// ------------------------------------------------- the definition tables

// The game state keeps the way-of-life rows as the records of table 0 of the
// realm master file; its second flag word is the position mask.
int32_t GetWayOfLifePositionMask(int32_t row) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  return record != nullptr ? record->flagsB : 0;
}

int32_t GetLifeTitlePositionMask(int32_t title) {
  const WorkRecord28* record = GetWorkRecord28(static_cast<const WorkRecord28Table*>(GetWorkRecord28Table()), title);
  return record != nullptr ? record->flags : 0;
}

bool IsUnlockRecordSet(int32_t n) {
  ForceSlotTable* table = GetForceSlotTable();
  if (table == nullptr || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmUnlockRecords)) return false;
  return GetForceSlotAchieved(GetForceSlotRecord(table, n)) != 0;
}

void MarkUnlockRecord(int32_t n) {
  ForceSlotTable* table = GetForceSlotTable();
  if (table == nullptr || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmUnlockRecords)) return;
  MarkForceSlotAchieved(GetForceSlotRecord(table, n));
}
