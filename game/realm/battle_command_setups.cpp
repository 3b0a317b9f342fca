/*
 * Fills the shared battle set-up block with a header, the members of two sides and their looks and
 * labels. RunBattleCommandSetUp picks a routine by command id; most of them hand a small builder
 * to RunPlainSetUp, which writes the header, lets the builder list both sides and has FinishSetUp
 * flag, copy and label them. Land-slot battles and the target-land attack make their own headers
 * without a command. Side 0 is labelled with the player's influence, side 1 with the one it faces.
 * At the end stand a latch for the battle type and a report of the fronts aimed at the player's
 * lands.
 */
#include "game/realm/battle_command_setups.h"

#include <cstring>

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/event_battle_preparation.h"
#include "game/realm/land_slot_battle_members.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_battle_setup.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_land_lists.h"

namespace {

constexpr int32_t kSideLookBytes = 3;
// The two values of a side's small byte, which PrepareTargetLandBattle also hands to its caller.
constexpr int8_t kFewerThanInPlay = 1;
constexpr int8_t kAllInPlay = 2;
constexpr int32_t kTargetLandByte = 1;
constexpr int32_t kFrontFlagCount = 1;
constexpr int32_t kLastFrontStage = 4;

// A record without a person counts as no record, so callers have one null to test for.
const OfficerRecord* SetUpPersonRecord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

// The side's own officers are its first eight slots: the support (8, 9)
// and the garrison (10..19) do not show that the influence sent its all.
int32_t CountListedSideOfficers(const BattleSetup* setup, int32_t side) {
  return CountUnitOfficers(0, GetBattleSlot(setup, side, 0), 1);
}

}  // namespace

// ------------------------------------------------------- looks and labels

void SetBattleSideLooks(int32_t a, int32_t b) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  const OfficerRecord* player = SetUpPersonRecord(GetPlayerOfficerIndex());
  const OfficerRecord* rulerA = IsRealmInfluence(a) ? SetUpPersonRecord(GetInfluenceRuler(a)) : nullptr;
  for (int32_t j = 0; j < kSideLookBytes; ++j) {
    int32_t look = rulerA != nullptr ? rulerA->live.styles[j] : -1;
    // The player's own style wins over the ruler's, except that a player's -1 gives way when there
    // is a ruler record. Ruler 5 and player 3 give 3; ruler 5 and player -1 give 5. With neither
    // record, -1 is written.
    if (player != nullptr && (rulerA == nullptr || player->live.styles[j] != -1)) look = player->live.styles[j];
    SetSideIdPair(setup, 0, j, false, static_cast<int16_t>(look));
  }
  // Side 0 is already written here; for a `b` that is no realm influence, side 1 keeps the looks
  // it had in the block.
  if (!IsRealmInfluence(b)) return;
  const OfficerRecord* rulerB = SetUpPersonRecord(GetInfluenceRuler(b));
  for (int32_t j = 0; j < kSideLookBytes; ++j) {
    SetSideIdPair(setup, 1, j, false, static_cast<int16_t>(rulerB != nullptr ? rulerB->live.styles[j] : -1));
  }
}

void WriteBattleSideLabels(BattleSetup* setup, int32_t side, int32_t influence) {
  if (setup == nullptr || side < 0 || side >= kBattleSides || !IsRealmInfluence(influence)) return;
  WriteSideInfluenceLabels(setup, side, influence);
  const int32_t ruler = GetInfluenceRuler(influence);
  // A ruler of -1 is written too, so that the side does not keep the officer of an earlier battle.
  // Any other index that is no officer leaves the field alone.
  if (IsOfficer(ruler) || ruler == -1) SetSideOfficer(setup, side, ruler);
  // Counts the officers already in the block, so FillBattleSides has to run before the labels.
  // Five listed of seven in play give 1, seven of seven give 2.
  const bool fewer = CountListedSideOfficers(setup, side) < CountInfluenceOfficersInPlay(influence);
  SetSideSmallByte(setup, side, fewer ? kFewerThanInPlay : kAllInPlay);
}

// ------------------------------------------------------------- the set-ups

namespace {

constexpr int32_t kCapitalAttack = 48;
constexpr int32_t kExpedition = 51;
constexpr uint8_t kAllMemberFlags = kMemberControlBit | kMemberDeployBit;
constexpr uint8_t kLandSlotBattleType = 12;

struct SetUpSides {
  BattleMemberRecord members[kBattleSides];
  int32_t opposingLeader = -1;  // names side 1's influence when it is an officer
  // Set by a builder to give each slot of both sides both flags, in place of the flags chosen by
  // battle type.
  bool allFlagged = false;
};

int32_t SetUpPlayerInfluence() { return GetOfficerInfluence(GetPlayerOfficerIndex()); }

// The header by the command's plan; the routine passes what it decides
// itself (the expedition's type and mode, the holder side).
BattleCommandHeader PlanHeader(const CDominyCmdBase* command, const BattleCommandPlan& plan) {
  BattleCommandHeader header;
  header.battleType = static_cast<uint8_t>(plan.battleType);
  header.battleMode = plan.battleMode;
  header.battleLand = plan.onStepLand ? GetStepLand(command) : GetPlayerLand();
  // The plan may hold a marker instead of a side; it is resolved from the land, so `battleLand`
  // has to be set before this line.
  header.holderSide = plan.holderSide == kHolderSideByHolder ? GetHolderSideOfLand(header.battleLand) : plan.holderSide;
  header.battleFlag = command->commandId == kCapitalAttack || command->commandId == kExpedition ? 1 : 0;
  return header;
}

// A named leader decides; without one the first officer in slot order does. -1 when the record
// lists nobody, which makes the looks and labels skip that side.
int32_t LeaderInfluence(const BattleMemberRecord& record, int32_t named) {
  if (IsOfficer(named)) return GetOfficerInfluence(named);
  for (const BattleMemberSlot& slot : record.slots) {
    if (IsOfficer(slot.officer)) return GetOfficerInfluence(slot.officer);
  }
  return -1;
}

// Marks, copies and labels the two sides built for `header`.
void FinishSetUp(BattleSetup* setup, const BattleCommandHeader& header, SetUpSides* sides) {
  // The flags go into the records before FillBattleSides copies them; set afterwards they would
  // miss the block. SetBattleSideLooks and WriteBattleSideLabels then work on the block itself.
  for (BattleMemberRecord& record : sides->members) {
    if (sides->allFlagged) {
      for (BattleMemberSlot& slot : record.slots) slot.role |= kAllMemberFlags;
      continue;
    }
    SetMemberControlFlags(&record, header.battleType);
    SetMemberDeployFlags(&record, header.battleType);
  }
  FillBattleSides(&sides->members[0], &sides->members[1]);
  // Side 0 takes the player's influence whoever was listed there; the listed members decide for
  // side 1 alone.
  const int32_t influences[kBattleSides] = {SetUpPlayerInfluence(),
                                            LeaderInfluence(sides->members[1], sides->opposingLeader)};
  SetBattleSideLooks(influences[0], influences[1]);
  for (int32_t side = 0; side < kBattleSides; ++side) WriteBattleSideLabels(setup, side, influences[side]);
}

// The set-up's block and the header of the command's plan, written; null
// when there is nothing to set up.
BattleSetup* BeginSetUp(const CDominyCmdBase* command, BattleCommandHeader* header, SetUpSides* sides) {
  BattleSetup* setup = GetBattleSetup();
  BattleCommandPlan plan{};
  // The checks run left to right, so the id is read from a command known to exist. On null the
  // block has not been touched by this function. The header is filled in here but written by the
  // caller, which may still change its type, mode or holder side.
  if (setup == nullptr || command == nullptr || !GetBattleCommandPlan(command->commandId, &plan)) return nullptr;
  *header = PlanHeader(command, plan);
  for (BattleMemberRecord& record : sides->members) InitBattleMemberRecord(&record);
  return setup;
}

// `build` is a plain function pointer, so the lambdas passed in can capture nothing and get the
// command, the land and the sides as arguments. The header is in the block before the builder
// runs, so a builder that reads the block finds this battle's header.
bool RunPlainSetUp(const CDominyCmdBase* command, void (*build)(const CDominyCmdBase*, int32_t, SetUpSides*)) {
  BattleCommandHeader header;
  SetUpSides sides;
  BattleSetup* setup = BeginSetUp(command, &header, &sides);
  if (setup == nullptr) return false;
  WriteBattleCommandHeader(setup, header);
  build(command, header.battleLand, &sides);
  FinishSetUp(setup, header, &sides);
  return true;
}

bool ListsAnyMember(const BattleMemberRecord& record) {
  for (const BattleMemberSlot& slot : record.slots) {
    if (IsOfficer(slot.officer)) return true;
  }
  return false;
}

// The command's definition names the step at which an influence was chosen, and that step's result
// holds it. A missing definition or a step outside the command's range gives -1.
int32_t ChosenInfluence(const CDominyCmdBase* command) {
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return -1;
  const int32_t step = ReadCommandDefinition(row).influenceStep;
  return step >= 0 && step < kCommandSteps ? command->elementResults[step].influence : -1;
}

}  // namespace

// 1 when the player's influence holds the land, else 2. The influence is checked first, so a
// player without one cannot match a land whose holder influence is the same no-influence value.
int8_t GetHolderSideOfLand(int32_t land) {
  const int32_t player = SetUpPlayerInfluence();
  return IsRealmInfluence(player) && GetLandHolderInfluence(land) == player ? 1 : 2;
}

// Side 0 gets the members picked in the command's steps and then those of the chosen influence.
// Side 1 comes from BuildPlayerSideMembers, whose result names the leader that labels it.
bool SetUpInvasionBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase* cmd, int32_t, SetUpSides* sides) {
    CollectStepBattleMembers(cmd, &sides->members[0]);
    BuildInfluenceMembers(&sides->members[0], ChosenInfluence(cmd));
    sides->opposingLeader = BuildPlayerSideMembers(&sides->members[1]);
  });
}

bool SetUpOwnInfluenceBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase*, int32_t, SetUpSides* sides) {
    // BuildPlayerArmy gets the factor by pointer and its value then goes into the opposing
    // members, so side 0 has to be built first.
    float factor = 1.0f;
    BuildPlayerArmy(&sides->members[0], &factor);
    sides->opposingLeader = BuildInfluenceLowLevelMembers(&sides->members[1], factor);
    // WriteBattleSideLabels runs later and replaces this officer with the ruler when the leader's
    // influence is a realm influence whose ruler is an officer or -1.
    SetSideOfficer(GetBattleSetup(), 1, sides->opposingLeader);
  });
}

// Same frame as the land attack, but side 1 is built by BuildLandOfficerMembersAt and its support
// is added with the last argument true.
bool SetUpCapitalAttackBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase* cmd, int32_t land, SetUpSides* sides) {
    CollectStepBattleMembers(cmd, &sides->members[0]);
    AddPlayerAllySupport(&sides->members[0], land);
    sides->opposingLeader = BuildLandOfficerMembersAt(&sides->members[1], land);
    AddDefenderSupport(&sides->members[1], land, true);
  });
}

bool SetUpLandAttackBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase* cmd, int32_t land, SetUpSides* sides) {
    CollectStepBattleMembers(cmd, &sides->members[0]);
    AddPlayerAllySupport(&sides->members[0], land);
    sides->opposingLeader = BuildCampaignMembers(&sides->members[1], land);
    AddDefenderSupport(&sides->members[1], land, false);
  });
}

// No support is added to either side, and `allFlagged` makes every listed slot controllable and
// deployed whatever the battle type.
bool SetUpSupportBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase* cmd, int32_t land, SetUpSides* sides) {
    CollectStepBattleMembers(cmd, &sides->members[0]);
    sides->opposingLeader = BuildLandDefenders(&sides->members[1], land);
    sides->allFlagged = true;
  });
}

bool SetUpExpeditionBattle(const CDominyCmdBase* command) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || command == nullptr) return false;
  // Only the expedition starts from a cleared block; the set-up flag
  // beside it is not the block's.
  std::memset(static_cast<void*>(setup), 0, sizeof(*setup));
  // The memset wiped the side pair too, so it is initialised again before anything is written to
  // the sides.
  InitBattleSidePair(setup);
  BattleCommandHeader header;
  SetUpSides sides;
  // A command without a plan ends here with the block already cleared, unlike in the other
  // set-ups, which leave it as it was.
  if (BeginSetUp(command, &header, &sides) == nullptr) return false;
  // The player fights beside the land's holder where he may fight for it
  // (the check step's side), else with the front that aims at it.
  const int32_t land = header.battleLand;
  const bool besideHolder = CanAttackLand(SetUpPlayerInfluence(), GetOfficerPosition(GetPlayerOfficerIndex()),
                                          GetPlayerLand(), land);
  // The answer replaces the plan's type and mode: 1 beside the holder, 0 with the front. It is
  // settled before the header is written, and FinishSetUp chooses the member flags by the same
  // type.
  header.battleType = besideHolder ? 1 : 0;
  header.battleMode = besideHolder ? 1 : 0;
  WriteBattleCommandHeader(setup, header);
  BattleMemberRecord& own = sides.members[0];
  // The members picked in the steps are preferred. When the collection fails or lists no officer,
  // the side is filled by BuildCheckMembers instead, so the expedition does not depend on a pick.
  if (!CollectStepBattleMembers(command, &own) || !ListsAnyMember(own)) BuildCheckMembers(&own, besideHolder, land);
  AddAttackerSupport(&own, land);
  sides.opposingLeader = BuildHolderSideMembers(&sides.members[1], land, besideHolder);
  AddDefenderSupport(&sides.members[1], land, false);
  FinishSetUp(setup, header, &sides);
  return true;
}

bool SetUpPlayerLandBattle(const CDominyCmdBase* command) {
  return RunPlainSetUp(command, [](const CDominyCmdBase* cmd, int32_t, SetUpSides* sides) {
    CollectStepBattleMembers(cmd, &sides->members[0]);
    sides->opposingLeader = BuildFilteredMembers(&sides->members[1]);
  });
}

// Follows RunPlainSetUp step by step, but written out, because the holder side may have to change
// between the plan's header and its writing.
bool SetUpAllyBattle(const CDominyCmdBase* command) {
  BattleCommandHeader header;
  SetUpSides sides;
  BattleSetup* setup = BeginSetUp(command, &header, &sides);
  if (setup == nullptr) return false;
  // Nobody holds the land: no holder's side to stand on.
  if (!IsOfficer(GetLandHolder(header.battleLand))) header.holderSide = 0;
  WriteBattleCommandHeader(setup, header);
  const int32_t land = header.battleLand;
  // On each side the main members are listed first and the allies picked for the battle land after
  // them.
  CollectStepBattleMembers(command, &sides.members[0]);
  PickAllyInfluenceMembers(&sides.members[0], land);
  sides.opposingLeader = BuildLandOfficerMembers(&sides.members[1]);
  PickEnemyAllyMembers(&sides.members[1], land);
  FinishSetUp(setup, header, &sides);
  return true;
}

bool SetUpLandSlotBattle(int32_t landSlot, int32_t battleMode, int32_t stageLand) {
  BattleSetup* setup = GetBattleSetup();
  constexpr int32_t kLandSlots = 192;
  constexpr int32_t kSlotsPerLand = 8;
  // Slots are numbered through all lands, eight to a land: 192 slots make 24 lands, and slot 19
  // belongs to land 19 / 8 = 2.
  if (setup == nullptr || landSlot < 0 || landSlot >= kLandSlots) return false;
  BattleCommandHeader header;
  header.battleType = kLandSlotBattleType;
  header.battleMode = battleMode;
  // The stage is the caller's choice and may differ from the land the slot belongs to, from which
  // the members are built.
  header.battleLand = stageLand;
  header.landSlot = landSlot;
  header.holderSide = 2;
  WriteBattleCommandHeader(setup, header);
  SetUpSides sides;
  const int32_t land = landSlot / kSlotsPerLand;
  BuildLandSlotMembers(&sides.members[0], land, landSlot);
  // Side 1 is built with side 0's record as input, so the order of these two calls matters. No
  // opposing leader is named, so side 1's influence is that of the first officer listed there.
  BuildEventBattleMembers(&sides.members[1], land, landSlot, &sides.members[0]);
  FinishSetUp(setup, header, &sides);
  return true;
}

// Ids 44 and 45 share one set-up. An id without a case, such as 47 or 52, returns false and leaves
// the block alone.
bool RunBattleCommandSetUp(const CDominyCmdBase* command) {
  if (command == nullptr) return false;
  switch (command->commandId) {
    case 44:
    case 45: return SetUpInvasionBattle(command);
    case 46: return SetUpOwnInfluenceBattle(command);
    case 48: return SetUpCapitalAttackBattle(command);
    case 49: return SetUpLandAttackBattle(command);
    case 50: return SetUpSupportBattle(command);
    case 51: return SetUpExpeditionBattle(command);
    case 53: return SetUpPlayerLandBattle(command);
    case 54: return SetUpAllyBattle(command);
    default: return false;
  }
}

// ------------------------------------------------- the target-land attack

namespace {

void FlagTargetAttackers(BattleMemberRecord* record) {
  const int32_t player = GetPlayerOfficerIndex();
  for (BattleMemberSlot& slot : record->slots) {
    const bool named = (slot.role & kMemberRoleGeneral) != 0;
    // The player is deployed even in a slot without the general role. The officer test keeps a
    // player index that is no officer from matching a slot that holds the same value.
    const bool deploy = named || (IsOfficer(slot.officer) && slot.officer == player);
    // Both bits are cleared before they are set, so flags from an earlier step do not survive; the
    // other role bits stay. A general gets control and deployment, the player in an ordinary slot
    // deployment alone.
    slot.role = static_cast<uint8_t>((slot.role & ~(kMemberControlBit | kMemberDeployBit)) |
                                     (named ? kMemberControlBit : 0) | (deploy ? kMemberDeployBit : 0));
  }
  // Runs after the loop, which would otherwise clear the control bits it is asked to mark.
  MarkPlayerCircleMembers(record, kMemberControlBit);
}

// Stricter than for the attackers: without the general role a slot loses both bits, with it the
// slot gets both.
void FlagTargetDefenders(BattleMemberRecord* record) {
  for (BattleMemberSlot& slot : record->slots) {
    const bool named = (slot.role & kMemberRoleGeneral) != 0;
    slot.role = static_cast<uint8_t>((slot.role & ~(kMemberControlBit | kMemberDeployBit)) |
                                     (named ? kMemberControlBit | kMemberDeployBit : 0));
  }
}

// 0 when the land is the defender's capital, 1 when its holder stays on it, 2 for the rest. The
// capital is tested first, so a holder present in his capital still gives 0.
int8_t TargetLandKind(int32_t land, int32_t defender) {
  if (IsRealmInfluence(defender) && GetInfluenceCapitalLand(defender) == land) return 0;
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) == land ? 1 : 2;
}

}  // namespace

// Returns side 1's small byte after the set-up, or -1 when the block or the player's influence
// record is missing, in which case nothing has been written.
int32_t PrepareTargetLandBattle() {
  BattleSetup* setup = GetBattleSetup();
  const int32_t influence = SetUpPlayerInfluence();
  InfluenceRecord* own = GetRealmInfluence(influence);
  if (setup == nullptr || own == nullptr) return -1;
  const int32_t target = GetInfluenceLandByte(GetInfluenceState(own), kTargetLandByte);
  // A target without a land record gives a header land and a defender of -1, and the looks and
  // labels then pass over side 1.
  const bool realLand = GetLandRecord(target) != nullptr;
  const int32_t defender = realLand ? GetLandHolderInfluence(target) : -1;
  BattleCommandHeader header;
  header.battleType = 0;
  header.battleMode = 0;
  header.battleLand = realLand ? target : -1;
  // In this battle the field carries the 0..2 kind of the land, not the side that
  // GetHolderSideOfLand would give.
  header.holderSide = TargetLandKind(target, defender);
  header.battleFlag = 0;
  WriteBattleCommandHeader(setup, header);
  BattleMemberRecord sides[kBattleSides];
  for (BattleMemberRecord& record : sides) InitBattleMemberRecord(&record);
  BuildTargetLandAttackers(&sides[0], influence, target);
  AddPlayerAllySupport(&sides[0], target);
  BuildLandOfficerMembersAt(&sides[1], target);
  AddDefenderSupport(&sides[1], target, true);
  // These two take the place of the flags FinishSetUp would choose by battle type, and like those
  // they have to be set before FillBattleSides copies the records.
  FlagTargetAttackers(&sides[0]);
  FlagTargetDefenders(&sides[1]);
  FillBattleSides(&sides[0], &sides[1]);
  SetBattleSideLooks(influence, defender);
  WriteBattleSideLabels(setup, 0, influence);
  WriteBattleSideLabels(setup, 1, defender);
  return GetSideSmallByte(setup, 1);
}

// --------------------------------------------------------------- the latch

namespace {

// Stays -1 until LatchBattleType runs for the first time.
int32_t g_latchedBattleType = -1;

}  // namespace

// Keeps the type of this moment, so GetLatchedBattleType gives the same answer after the set-up
// block has changed, until the next latch.
int32_t LatchBattleType() {
  g_latchedBattleType = GetBattleSetupKind();
  return g_latchedBattleType;
}

int32_t GetLatchedBattleType() { return g_latchedBattleType; }

// ---------------------------------------------------------- the front report

bool PrepareLandReport(LandReportLists* report) {
  if (report == nullptr) return false;
  // The lists are cleared before the checks that may return, so a false result leaves empty
  // entries and no old report.
  for (int32_t i = 0; i < kLandReportEntries; ++i) {
    report->lands[i] = -1;
    report->levels[i] = 0;
    report->stages[i] = 0;
  }
  const int32_t player = GetPlayerOfficerIndex();
  if (SetUpPersonRecord(player) == nullptr) return false;
  const int32_t own = GetOfficerInfluence(player);
  // There is a report only for a player whose influence has an officer as ruler and for which
  // IsRulerPosition7 is false.
  if (!IsRealmInfluence(own) || !IsOfficer(GetInfluenceRuler(own)) || IsRulerPosition7(own)) return false;
  int32_t listed = 0;
  // `listed` counts apart from `i`, so the entries are packed at the front in influence order. The
  // loop also ends when the report is full, and later fronts are then left out.
  for (int32_t i = 0; i < kRealmInfluenceCount && listed < kLandReportEntries; ++i) {
    InfluenceRecord* record = GetRealmInfluence(i);
    const InfluenceState* front = record != nullptr ? GetInfluenceState(record) : nullptr;
    if (front == nullptr) continue;
    const int32_t land = GetInfluenceLandByte(front, kTargetLandByte);
    const LandRecord* target = GetLandRecord(land);
    // A front counts when its target is a real land held by the player's own influence.
    if (target == nullptr || GetLandHolderInfluence(land) != own) continue;
    report->lands[listed] = land;
    // The level is the land's first byte plus the campaign damage estimated for influence `i`.
    report->levels[listed] = target->bytes[0] + EstimateCampaignDamage(i, nullptr, nullptr);
    // The stage runs down as the front's count goes up: a count of 1 gives 3, a count of 4 gives
    // 0.
    report->stages[listed] = kLastFrontStage - GetInfluenceCount(front, kFrontFlagCount);
    ++listed;
  }
  return listed > 0;
}
