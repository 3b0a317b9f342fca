/*
 * Fills the battle setup for a battle between two officers' sides, the defender's as side 0 and
 * the attacker's as side 1. PrepareEventBattle writes the header, then builds one member record
 * per side from the officer's ruler and that ruler's followers, and passes both to FillBattleSides
 * before the side labels, officers and looks are set. A missing person, influence or ruler travels
 * through these steps as -1, which ends up as an empty slot or an unchanged label.
 */
#include "game/realm/event_battle_preparation.h"

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_command_setups.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/realm_battle_setup.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPreparedLastNameIndex = 57;
constexpr int32_t kPreparedLastColourIndex = 12;
constexpr int32_t kPreparedLastStageLand = 179;
constexpr int32_t kPreparedLastSlot = 7;
constexpr uint8_t kPreparedPlayerFlags = 0x01 | 0x04;
constexpr uint8_t kPreparedRulerFlags = kMemberRoleGeneral | 0x04;
constexpr uint8_t kPreparedBattleType = 7;
constexpr int32_t kPreparedBattleMode = 1;
constexpr int8_t kPreparedHolderSide = 2;
constexpr int8_t kPreparedBattleFlag = 0;
constexpr int32_t kPreparedDefenderStrength = 0;
constexpr int32_t kPreparedAttackerStrength = 2;

// Only the low byte of the word counts, read as signed: 0x0105 gives 5 and 0xFF gives -1, which is
// accepted. A value beyond `last`, such as 58 for a name, answers false and leaves `out`
// untouched.
bool PreparedLabelByte(int32_t word, int32_t last, int32_t* out) {
  const int32_t low = static_cast<int8_t>(word & 0xFF);
  if (low < -1 || low > last) return false;
  *out = low;
  return true;
}

// The officers with a person who follow `ruler`, but the player, ordered.
int32_t ListPreparedFollowers(int32_t ruler, int32_t* ids) {
  // A side without a ruler has no followers: nobody is linked to -1.
  if (!IsOfficer(ruler)) return 0;
  const int32_t player = GetPlayerOfficerIndex();
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == player || !EventBattleOfficerHasPerson(officer)) continue;
    if (GetOfficerLinkedOfficer(officer) == ruler) ids[count++] = officer;
  }
  SortEventBattleCandidates(ids, count);
  return count;
}

void PutPreparedMember(BattleMemberRecord* record, int32_t slot, int32_t officer, uint8_t flags) {
  record->slots[slot].officer = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
  // The flags are added to the role already there, so the record must be initialised before its
  // first member is put in.
  record->slots[slot].role |= flags;
}

void FillPreparedFollowers(BattleMemberRecord* record, int32_t from, int32_t ruler) {
  // Room for every officer, because the list is cut to the free slots only after sorting.
  int32_t ids[kOfficerCount];
  const int32_t count = ListPreparedFollowers(ruler, ids);
  for (int32_t i = 0; i < count && from + i <= kPreparedLastSlot; ++i) PutPreparedMember(record, from + i, ids[i], 0);
}

// Run once the slots are filled, as empty ones get neither mark nor troops. Only a mark of -1
// becomes 0, so a mark set earlier, like the player's, survives.
void ScorePreparedMembers(BattleMemberRecord* record) {
  for (BattleMemberSlot& slot : record->slots) {
    if (!IsOfficer(slot.officer)) continue;
    if (slot.playerMark == -1) slot.playerMark = 0;
    slot.troops = static_cast<int16_t>(GetOfficerStrengthScore(slot.officer));
  }
  ComputeBattleMemberScores(record, 1.0f);
}

}  // namespace

// ------------------------------------------------------------ officers

bool EventBattleOfficerHasPerson(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

int32_t GetEventBattleInfluence(int32_t officer) {
  // The person is checked first, so an officer without one counts as having no influence whatever
  // his record holds.
  return EventBattleOfficerHasPerson(officer) ? GetOfficerInfluence(officer) : -1;
}

int32_t GetEventBattleRuler(int32_t officer) {
  const int32_t influence = GetEventBattleInfluence(officer);
  return IsRealmInfluence(influence) ? GetInfluenceRuler(influence) : -1;
}

// ------------------------------------------------------------ side labels

bool GetInfluenceNameIndex(int32_t influence, int32_t* name) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr && name != nullptr && PreparedLabelByte(record->nameId, kPreparedLastNameIndex, name);
}

bool GetInfluenceColourIndex(int32_t influence, int32_t* colour) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr && colour != nullptr && PreparedLabelByte(record->colour, kPreparedLastColourIndex, colour);
}

void WriteSideInfluenceLabels(BattleSetup* setup, int32_t side, int32_t influence) {
  // Both labels share `value`, which is used only after a successful read; a label that cannot be
  // read leaves the setup's own as it was.
  int32_t value = -1;
  if (GetInfluenceNameIndex(influence, &value)) SetSideNameId(setup, side, value);
  if (GetInfluenceColourIndex(influence, &value)) SetSideColour(setup, side, 0, value);
}

// ------------------------------------------------------------ the members

void BuildDefenderSideMembers(BattleMemberRecord* record, int32_t defender) {
  if (record == nullptr) return;
  const int32_t ruler = GetEventBattleRuler(defender);
  const int32_t player = GetPlayerOfficerIndex();
  PutPreparedMember(record, 0, player, kPreparedPlayerFlags | (player == ruler ? kMemberRoleGeneral : 0));
  record->slots[0].playerMark = kMemberFirstPlayer;
  // Slot 1 is not filled here. When the player is the ruler, up to six followers take slots 2..7;
  // otherwise the ruler takes slot 2 and up to five followers take 3..7.
  int32_t next = 2;
  if (player != ruler) PutPreparedMember(record, next++, ruler, kPreparedRulerFlags);
  FillPreparedFollowers(record, next, ruler);
  MarkPlayerCircleMembers(record, kPreparedPlayerFlags);
  ScorePreparedMembers(record);
}

// The attacker serves only to find the ruler, who takes slot 0; he himself appears only as that
// ruler or among the first seven sorted followers, in slots 1..7.
void BuildAttackerSideMembers(BattleMemberRecord* record, int32_t attacker) {
  if (record == nullptr) return;
  const int32_t ruler = GetEventBattleRuler(attacker);
  PutPreparedMember(record, 0, ruler, kPreparedRulerFlags);
  FillPreparedFollowers(record, 1, ruler);
  ScorePreparedMembers(record);
}

// ------------------------------------------------------------ the battle

void WriteEventBattleHeader(BattleSetup* setup, uint8_t type, int32_t stage, int32_t land, int8_t ruleA,
                            int8_t ruleB, int32_t mode0, int32_t mode1) {
  if (setup == nullptr) return;
  SetBattleType(setup, type);
  SetSetupParamFirstWord(setup, stage);
  // The byte keeps just the low eight bits, so land 150 is stored as -106. The second word carries
  // the full number, and keeps its earlier value for a land outside 0..179.
  SetSetupParamByte(setup, 1, static_cast<int8_t>(land));
  if (land >= 0 && land <= kPreparedLastStageLand) SetSetupParamSecondWord(setup, land);
  SetSetupParamByteA(setup, ruleA);
  SetSetupParamByteB(setup, ruleB);
  SetSideSmallByte(setup, 0, mode0);
  SetSideSmallByte(setup, 1, mode1);
}

bool PrepareEventBattle(int32_t attacker, int32_t defender) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  // The battle takes place in the defender's land; -1 when `defender` is no officer.
  const int32_t land = IsOfficer(defender) ? GetOfficerLand(defender) : -1;
  WriteEventBattleHeader(setup, kPreparedBattleType, kPreparedBattleMode, land, kPreparedHolderSide,
                         kPreparedBattleFlag, kPreparedDefenderStrength, kPreparedAttackerStrength);
  BattleMemberRecord records[2];
  for (BattleMemberRecord& record : records) InitBattleMemberRecord(&record);
  BuildDefenderSideMembers(&records[0], defender);
  BuildAttackerSideMembers(&records[1], attacker);
  FillBattleSides(&records[0], &records[1]);
  WriteSideInfluenceLabels(setup, 0, GetEventBattleInfluence(defender));
  WriteSideInfluenceLabels(setup, 1, GetEventBattleInfluence(attacker));
  SetSideOfficer(setup, 0, defender);
  SetSideOfficer(setup, 1, attacker);
  SetBattleSideLooks(GetEventBattleInfluence(defender), GetEventBattleInfluence(attacker));
  return true;
}
