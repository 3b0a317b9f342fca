#include "game/realm/event_battle_preparation.h"

#include <algorithm>

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLastNameIndex = 57;
constexpr int32_t kLastColourIndex = 12;
constexpr int32_t kLastStageLand = 179;
constexpr int32_t kEventSideLastSlot = 7;
constexpr uint8_t kPlayerOwnFlags = 0x01 | 0x04;
constexpr uint8_t kRulerFlags = kMemberRoleGeneral | 0x04;
constexpr int8_t kPreparedBattleType = 7;
constexpr int32_t kPreparedBattleMode = 1;
constexpr int8_t kPreparedHolderSide = 2;
constexpr int8_t kPreparedBattleFlag = 0;
constexpr int32_t kDefenderStrengthByte = 0;
constexpr int32_t kAttackerStrengthByte = 2;

bool LabelByte(int32_t word, int32_t last, int32_t* out) {
  const int32_t low = static_cast<int8_t>(word & 0xFF);
  if (low < -1 || low > last) return false;
  *out = low;
  return true;
}

bool PreparedHasPerson(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

int32_t PreparedInfluence(int32_t officer) {
  return PreparedHasPerson(officer) ? GetOfficerInfluence(officer) : -1;
}

int32_t PreparedRuler(int32_t officer) {
  const int32_t influence = PreparedInfluence(officer);
  return IsRealmInfluence(influence) ? GetInfluenceRuler(influence) : -1;
}

// The officers with a person who follow `ruler`, but the player, ordered.
int32_t ListFollowers(int32_t ruler, int32_t* ids) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t linkedTo = std::clamp(ruler, 0, kLastOfficer);
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == player || !PreparedHasPerson(officer)) continue;
    if (GetOfficerLinkedOfficer(officer) == linkedTo) ids[count++] = officer;
  }
  SortEventBattleCandidates(ids, count);
  return count;
}

void PutMember(BattleMemberRecord* record, int32_t slot, int32_t officer, uint8_t flags) {
  record->slots[slot].officer = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
  record->slots[slot].role |= flags;
}

void FillFollowers(BattleMemberRecord* record, int32_t from, int32_t ruler) {
  int32_t ids[kOfficerCount];
  const int32_t count = ListFollowers(ruler, ids);
  for (int32_t i = 0; i < count && from + i <= kEventSideLastSlot; ++i) PutMember(record, from + i, ids[i], 0);
}

void ScoreMembers(BattleMemberRecord* record) {
  for (BattleMemberSlot& slot : record->slots) {
    if (!IsOfficer(slot.officer)) continue;
    if (slot.playerMark == -1) slot.playerMark = 0;
    slot.troops = static_cast<int16_t>(GetOfficerStrengthScore(slot.officer));
  }
  ComputeBattleMemberScores(record, 1.0f);
}

}  // namespace

// ------------------------------------------------------------ side labels

bool GetInfluenceNameIndex(int32_t influence, int32_t* name) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr && name != nullptr && LabelByte(record->nameId, kLastNameIndex, name);
}

bool GetInfluenceColourIndex(int32_t influence, int32_t* colour) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr && colour != nullptr && LabelByte(record->colour, kLastColourIndex, colour);
}

void WriteSideInfluenceLabels(BattleSetup* setup, int32_t side, int32_t influence) {
  int32_t value = -1;
  if (GetInfluenceNameIndex(influence, &value)) SetSideNameId(setup, side, value);
  if (GetInfluenceColourIndex(influence, &value)) SetSideColour(setup, side, 0, value);
}

// ------------------------------------------------------------ the members

void BuildDefenderSideMembers(BattleMemberRecord* record, int32_t defender) {
  if (record == nullptr) return;
  const int32_t ruler = PreparedRuler(defender);
  const int32_t player = GetPlayerOfficerIndex();
  PutMember(record, 0, player, kPlayerOwnFlags | (player == ruler ? kMemberRoleGeneral : 0));
  record->slots[0].playerMark = kMemberFirstPlayer;
  int32_t next = 2;
  if (player != ruler) PutMember(record, next++, ruler, kRulerFlags);
  FillFollowers(record, next, ruler);
  MarkPlayerCircleMembers(record, kPlayerOwnFlags);
  ScoreMembers(record);
}

void BuildAttackerSideMembers(BattleMemberRecord* record, int32_t attacker) {
  if (record == nullptr) return;
  const int32_t ruler = PreparedRuler(attacker);
  PutMember(record, 0, ruler, kRulerFlags);
  FillFollowers(record, 1, ruler);
  ScoreMembers(record);
}

// ------------------------------------------------------------ the battle

bool PrepareEventBattle(int32_t attacker, int32_t defender) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  const int32_t land = IsOfficer(defender) ? GetOfficerLand(defender) : -1;
  SetSetupParamFirstWord(setup, kPreparedBattleMode);
  SetBattleType(setup, kPreparedBattleType);
  SetSetupParamByte(setup, 1, static_cast<int8_t>(land));
  if (land >= 0 && land <= kLastStageLand) SetSetupParamSecondWord(setup, land);
  SetSetupParamByteA(setup, kPreparedHolderSide);
  SetSetupParamByteB(setup, kPreparedBattleFlag);
  SetSideSmallByte(setup, 0, kDefenderStrengthByte);
  SetSideSmallByte(setup, 1, kAttackerStrengthByte);
  BattleMemberRecord records[2];
  for (BattleMemberRecord& record : records) InitBattleMemberRecord(&record);
  BuildDefenderSideMembers(&records[0], defender);
  BuildAttackerSideMembers(&records[1], attacker);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  WriteSideInfluenceLabels(setup, 0, PreparedInfluence(defender));
  WriteSideInfluenceLabels(setup, 1, PreparedInfluence(attacker));
  SetSideOfficer(setup, 0, defender);
  SetSideOfficer(setup, 1, attacker);
  return true;
}
