#include "game/realm/realm_battle_setup.h"

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/event_battle_preparation.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"

namespace {

constexpr int32_t kTypeSupportBattle = 10;
constexpr int32_t kTypeLandSlotBattle = 12;
constexpr int32_t kTypeOwnInfluenceA = 6;
constexpr int32_t kTypeOwnInfluenceB = 7;
constexpr int32_t kFirstControlledSlot = 8;
constexpr int32_t kSupportSlot = 8;
constexpr int32_t kSecondSupportSlot = 9;
constexpr int32_t kFirstReserveSlot = 10;
constexpr int32_t kLastPayingInfluence = 39;
constexpr int32_t kLastScoredInfluence = 48;
constexpr int8_t kHandedOverValue = 1;
constexpr int8_t kTakenOverValue = 2;
constexpr int32_t kLookValues = 3;
constexpr int32_t kLoadoutPlaces = 6;

bool IsFillPlayerCircle(int32_t officer) {
  return officer == GetPlayerOfficerIndex() || IsSecondOfficer(officer) || IsPlayerPartnerOfficer(officer) ||
         officer == kRealmOfficer1700;
}

const OfficerRecord* FillPersonRecord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

// The purse a member's troops come out of: its influence's, or for the
// player's officer without influence its own (side 0 only); none for the
// influences 40..48 that hold no purse of their own.
CounterBlock* PayingPurse(int32_t officer, bool playerSide) {
  const int32_t influence = GetOfficerInfluence(officer);
  if (influence >= 0 && influence <= kLastPayingInfluence) return GetInfluencePurse(influence);
  if (influence >= 0 && influence <= kLastScoredInfluence) return nullptr;
  if (!playerSide || officer != GetPlayerOfficerIndex()) return nullptr;
  return GetOfficerSubRecord(officer);
}

// Loadout place j of a slot: the two bytes of the slot value word, then
// the four bytes after it.
void SetLoadoutPlace(BattleSlot* slot, int32_t place, int8_t item) {
  const auto byte = static_cast<uint16_t>(static_cast<uint8_t>(item));
  if (place == 0) {
    slot->slotValue = static_cast<uint16_t>((slot->slotValue & 0xFF00u) | byte);
  } else if (place == 1) {
    slot->slotValue = static_cast<uint16_t>((slot->slotValue & 0x00FFu) | (byte << 8));
  } else {
    slot->bytes[place - 2] = item;
  }
}

void CopyLoadout(BattleSlot* slot, const int8_t* loadout) {
  for (int32_t place = 0; place < kLoadoutPlaces; ++place) SetLoadoutPlace(slot, place, loadout[place]);
}

void SetTroops(BattleSlot* slot, int16_t troops) {
  slot->firstValue = troops;
  slot->secondValue = troops;
}

// Copies one member with a person; returns the troops it brings (0 for an
// empty member, which keeps its reset slot).
int32_t CopyMember(BattleSlot* slot, const BattleMemberSlot& member, bool playerSide) {
  const OfficerRecord* record = FillPersonRecord(member.officer);
  if (record == nullptr) return 0;
  slot->officer = member.officer;
  SetTroops(slot, member.troops);
  slot->flags = member.role;
  slot->kind = member.playerMark;
  slot->pairBytes[0] = record->live.officerClass;
  CopyLoadout(slot, record->live.byteGroup);
  AddClampedCounterSecond(PayingPurse(member.officer, playerSide), -member.troops);
  return member.troops;
}

// While a battle request waits, slot 8 stands for the player handed over
// to the other machine: the troops and loadout of the side's first member
// of value 1, under the reset officer word. Without such a member the slot
// keeps its reset troops (-1), which are no troops to count.
int32_t TakeOverSupportSlot(BattleSetup* setup) {
  BattleSlot* slot = GetBattleSlot(setup, 0, kSupportSlot);
  int32_t troops = 0;
  for (int32_t k = 0; k < kSupportSlot; ++k) {
    const BattleSlot* source = GetBattleSlot(setup, 0, k);
    if (!IsOfficer(source->officer) || source->kind != kHandedOverValue) continue;
    SetTroops(slot, source->firstValue);
    slot->slotValue = source->slotValue;
    for (int32_t j = 0; j < 4; ++j) slot->bytes[j] = source->bytes[j];
    troops = source->firstValue;
    break;
  }
  slot->kind = kTakenOverValue;
  BattleSlot* empty = GetBattleSlot(setup, 0, kSecondSupportSlot);
  empty->officer = -1;
  empty->kind = -1;
  empty->flags = 0;
  SetTroops(empty, 0);
  return troops;
}

void WriteSupportValues(BattleSetup* setup, int32_t side) {
  const int32_t influence = GetOfficerInfluence(GetSlotOfficer(setup, side, kSupportSlot));
  if (influence < 0 || influence > kLastPayingInfluence) {
    const int32_t colour = GetSideColour(setup, side, 0);
    if (colour >= -1 && colour < kInfluenceColourLimit) SetSideColour(setup, side, 1, colour);
    return;
  }
  int32_t style = -1;
  if (GetInfluenceColourIndex(influence, &style)) SetSideColour(setup, side, 1, style);
  const OfficerRecord* ruler = FillPersonRecord(GetInfluenceRuler(influence));
  if (ruler == nullptr) return;
  for (int32_t j = 0; j < kLookValues; ++j) SetSideIdPair(setup, side, j, true, ruler->live.styles[j]);
}

}  // namespace

void SetMemberControlFlags(BattleMemberRecord* record, int32_t battleType, bool clearing) {
  if (record == nullptr) return;
  const bool all = battleType == kTypeSupportBattle || battleType == kTypeLandSlotBattle;
  const bool none = clearing && (battleType == kTypeOwnInfluenceA || battleType == kTypeOwnInfluenceB);
  for (int32_t k = 0; k < kBattleMemberSlots; ++k) {
    BattleMemberSlot& member = record->slots[k];
    const bool set = all || (!none && (IsFillPlayerCircle(member.officer) || (member.role & kMemberRoleGeneral) != 0 ||
                                       k >= kFirstControlledSlot));
    member.role = static_cast<uint8_t>(set ? member.role | kMemberControlBit : member.role & ~kMemberControlBit);
  }
}

void SetMemberDeployFlags(BattleMemberRecord* record, int32_t battleType) {
  if (record == nullptr) return;
  for (BattleMemberSlot& member : record->slots) {
    const bool set = battleType == kTypeLandSlotBattle || member.officer == GetPlayerOfficerIndex() ||
                     (member.role & kMemberRoleGeneral) != 0;
    member.role = static_cast<uint8_t>(set ? member.role | kMemberDeployBit : member.role & ~kMemberDeployBit);
  }
}

bool FillBattleSides(const BattleMemberRecord* first, const BattleMemberRecord* second) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || first == nullptr || second == nullptr) return false;
  const BattleRequest* request = GetBattleRequest();
  const bool takeOver = request != nullptr && request->pendingFlag != 0;
  const BattleMemberRecord* records[kBattleSides] = {first, second};
  for (int32_t side = 0; side < kBattleSides; ++side) {
    InitFreeBattleSetup(side, setup);
    int32_t sum = 0;
    for (int32_t k = 0; k < kBattleMemberSlots; ++k) {
      const bool supportSlot = k == kSupportSlot || k == kSecondSupportSlot;
      if (side == 0 && takeOver && supportSlot) {
        if (k == kSupportSlot) sum += TakeOverSupportSlot(setup);
        continue;
      }
      sum += CopyMember(GetBattleSlot(setup, side, k), records[side]->slots[k], side == 0);
    }
    SetSideValue(setup, side, sum);
    if (side != 0 || !takeOver) WriteSupportValues(setup, side);
    for (int32_t k = kFirstReserveSlot; k < kBattleMemberSlots; ++k) SetSlotFlags(setup, side, k, kReserveMemberFlag);
  }
  return true;
}

// ------------------------------------------------- the network partner's slot

namespace {

constexpr int8_t kNoPlayerValue = -1;  // 255
constexpr int32_t kLastEquipItem = 127;
constexpr int32_t kUnsharedItemKind = 6;

// The kind of equipment item `item` (its icon byte: items of one kind
// share their icon); -1 for an item without a record.
int32_t EquipItemKind(int32_t item) {
  const EquipItemRecord* record = GetTable128Entry(static_cast<const EquipItemTable*>(GetEquipItemTable()), item);
  return record != nullptr ? static_cast<uint8_t>(record->byte2) : -1;
}

// The items the first player's officer holds, place by place; a place
// whose item cannot be handed on keeps what slot 8 had. An officer
// without a record hands on nothing.
void TakeOverItems(BattleSlot* slot, int32_t officer) {
  const OfficerRecord* record = IsOfficer(officer) ? GetRealmOfficer(officer) : nullptr;
  if (record == nullptr) return;
  for (int32_t place = 0; place < kLoadoutPlaces; ++place) {
    const int32_t item = record->live.byteGroup[place];
    if (item < 0 || item > kLastEquipItem || EquipItemKind(item) == kUnsharedItemKind) continue;
    SetLoadoutPlace(slot, place, static_cast<int8_t>(item));
  }
}

}  // namespace

void ApplyNetworkBattleSlot() {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  BattleSlot* slot = GetBattleSlot(setup, 0, kSupportSlot);
  const BattleRequest* request = GetBattleRequest();
  // The request waits for the partner only in a network battle.
  if (request == nullptr || request->pendingFlag == 0) {
    if (slot->kind == kTakenOverValue) slot->kind = kNoPlayerValue;
    return;
  }
  if (slot->kind == kTakenOverValue) return;
  slot->kind = kTakenOverValue;
  for (int32_t k = 0; k < kBattleSideSlots; ++k) {
    const BattleSlot* source = GetBattleSlot(setup, 0, k);
    if (source->kind != kHandedOverValue) continue;
    SetTroops(slot, source->firstValue);
    TakeOverItems(slot, source->officer);
    // The total is a plain 32-bit word: a sum past its range wraps as it
    // would in the record.
    SetSideValue(setup, 0, static_cast<int32_t>(static_cast<uint32_t>(GetSideValue(setup, 0)) +
                                                static_cast<uint32_t>(static_cast<int32_t>(source->firstValue))));
    return;
  }
}

// ------------------------------------------------------------ the header

namespace {

constexpr int32_t kLastStageLand = 179;
constexpr int32_t kNoBattleLand = 255;
constexpr int32_t kCancelledBattleCommand = 47;

// By command id 44..54; the routine fills in what it decides itself.
constexpr BattleCommandPlan kBattleCommandPlans[kLastBattleCommand - kFirstBattleCommand + 1] = {
    {8, 0, false, 2},                                                           // invasion
    {8, 0, false, 2},                                                           // invasion
    {6, 0, false, 0},                                                           // own influence
    {0, 0, false, 0},                                                           // no battle
    {0, 0, true, kHolderSideByHolder},                                          // capital attack
    {1, 1, true, 2},                                                            // land attack
    {10, 2, true, 2},                                                           // support
    {kBattleValueByRoutine, kBattleValueByRoutine, true, kHolderSideByHolder},  // expedition
    {12, kBattleValueByRoutine, false, 2},                                      // land slot
    {2, 0, false, 2},                                                           // the player's land
    {4, 0, true, kHolderSideByHolder},                                          // ally
};

}  // namespace

void WriteBattleCommandHeader(BattleSetup* setup, const BattleCommandHeader& header) {
  if (setup == nullptr) return;
  const bool hasLand = header.battleLand >= 0 && header.battleLand < kNoBattleLand;
  SetSetupParamThirdWord(setup, static_cast<int16_t>(header.landSlot));
  SetSetupParamFirstWord(setup, header.battleMode);
  SetBattleType(setup, header.battleType);
  SetSetupParamByte(setup, 1, static_cast<int8_t>(hasLand ? header.battleLand : kNoBattleLand));
  if (hasLand && header.battleLand <= kLastStageLand) SetSetupParamSecondWord(setup, header.battleLand);
  SetSetupParamByteA(setup, header.holderSide);
  SetSetupParamByteB(setup, header.battleFlag);
}

int32_t GetBattleLand() { return GetBattleSetupLand(); }

bool GetBattleCommandPlan(int32_t commandId, BattleCommandPlan* plan) {
  if (plan == nullptr || commandId < kFirstBattleCommand || commandId > kLastBattleCommand ||
      commandId == kCancelledBattleCommand) {
    return false;
  }
  *plan = kBattleCommandPlans[commandId - kFirstBattleCommand];
  return true;
}

// ------------------------------------------------- the command's own steps

namespace {

constexpr int32_t kLandStepDescriptor = 5;
constexpr int32_t kBattleSelectDescriptor = 7;
constexpr int32_t kBattleCheckDescriptor = 14;
constexpr int32_t kBattleSelectAgainDescriptor = 15;

// The first of the command's steps whose descriptor kind passes `wanted`; -1 for none.
int32_t FindCommandStep(const CDominyCmdBase* command, bool (*wanted)(int32_t kind)) {
  if (command == nullptr) return -1;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  for (int32_t i = 0; row != nullptr && i < kCommandSteps; ++i) {
    if (wanted(ReadStepDescriptor(row, i).kind)) return i;
  }
  return -1;
}

}  // namespace

int32_t GetStepLand(const CDominyCmdBase* command) {
  const int32_t step = FindCommandStep(command, [](int32_t kind) { return kind == kLandStepDescriptor; });
  return step >= 0 ? command->elementResults[step].land : -1;
}

bool CollectStepBattleMembers(const CDominyCmdBase* command, BattleMemberRecord* record) {
  if (record == nullptr) return false;
  InitBattleMemberRecord(record);
  const int32_t step = FindCommandStep(command, [](int32_t kind) {
    return kind == kBattleSelectDescriptor || kind == kBattleCheckDescriptor || kind == kBattleSelectAgainDescriptor;
  });
  if (step < 0) return false;
  *record = command->elementResults[step].members;
  return true;
}
