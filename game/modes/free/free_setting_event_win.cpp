/*
 * Runs the settings sheet shared by event and request battles. InitFreeEventSettings ties the
 * sheet to a scenario and settles whether its stage is fixed or left to the player; the pad
 * handlers then change levels, stage and officer until CanStartEventBattle holds. A start branches
 * on the kind of scenario: a request places the player's officer in one slot of the set-up, while
 * an event builds two member records, sets levels and troops, and writes them over. Both ways end
 * by saving the choices, and all of it happens before the owner's callback.
 */
#include "game/modes/free/free_setting_event_win.h"

#include <bit>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/app/frame.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/modes/free/free_land_select_win.h"
#include "game/modes/free/free_setting_attack_win.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/realm_accessors.h"
#include "sound/managers/se_manager.h"

// Sections: the rosters, the window, scenario set-up, the start.

namespace {

constexpr int32_t kStageRow = 3;
constexpr int32_t kOfficerRow = 4;
constexpr int32_t kStartRow = 5;
// One bit for each land, 0 to kLandCount - 1; a count of 3 would give binary 111. The count must
// stay below 32 for the shift to be valid.
constexpr uint32_t kRealmLandBits = (1u << kLandCount) - 1u;
constexpr uint32_t kStage28Bit = 1u << 28;
constexpr uint32_t kStage29Bit = 1u << 29;

// ------------------------------------------------------------ the rosters ---

// The officers an event battle brings beside the player: allies fill the
// player's side from slot 2, enemies the other side from slot 0.
struct RosterMember {
  int16_t officer;
  uint8_t role;  // the stored role byte is this value | 5
};
// Index 0 of commander and of the outer attributes is the player's side, index 1 the enemy's.
// BuildEventBattleMembers relies on this when it loops over the sides.
struct EventRoster {
  int16_t commander[2];
  int8_t attributes[2][2];
  const RosterMember* allies;
  int32_t allyCount;
  const RosterMember* enemies;
  int32_t enemyCount;
};

// The first entry of each list is the side's commander in kEvent10Roster, and it alone has a role
// value: 10 | 5 stores 15, while the others store 5.
constexpr RosterMember kEvent10Allies[] = {{204, 10}, {302, 0}, {362, 0}, {4, 0}, {9, 0}, {14, 0}};
constexpr RosterMember kEvent10Enemies[] = {{37, 10},  {550, 0}, {555, 0}, {551, 0}, {582, 0},
                                            {622, 0}, {631, 0}, {177, 0}, {218, 0}, {636, 0}};
// The counts 6 and 10 are written by hand and must match the lengths of the two lists, because
// AddRoster reads that many entries.
constexpr EventRoster kEvent10Roster = {
    {204, 37}, {{7, 5}, {6, 4}}, kEvent10Allies, 6, kEvent10Enemies, 10};

// Two fewer than the record holds, since the allies start at slot 2; start and capacity together
// end exactly at the last slot.
constexpr int32_t kMaxRosterAllies = kBattleMemberSlots - 2;
constexpr int32_t kMaxRosterEnemies = kBattleMemberSlots;
constexpr uint8_t kRosterRoleBits = 5;

// The roster of an event battle, or null. Only event 10's roster is known
// (events 121 and 122 replay its battle); events 12, 14, 16, 17, 30 and
// 120 bring rosters too, but their data is not here yet, so they start
// with the player's officer alone, like the events that bring nobody.
const EventRoster* FindEventRoster(int32_t id) {
  switch (id) {
    case 10:
    case 121:
    case 122: return &kEvent10Roster;
    default: return nullptr;
  }
}

// Fills slots without gaps from `first` on: an entry that is no officer is skipped and uses no
// slot, and entries beyond the capacity are dropped. Six valid allies from slot 2 end up in slots
// 2 to 7.
void AddRoster(BattleMemberRecord* record, int32_t first, int32_t capacity, const RosterMember* members,
               int32_t count) {
  int32_t slot = first;
  for (int32_t i = 0; i < count && slot < first + capacity; ++i) {
    if (!IsOfficer(members[i].officer)) continue;
    BattleMemberSlot& s = record->slots[slot++];
    s.officer = members[i].officer;
    s.playerMark = 0;
    s.role = static_cast<uint8_t>(members[i].role | kRosterRoleBits);
  }
}

// The single officer goes into armyA[0], and the mode keeps the army sheet from restoring it as an
// army. Scenario and stage are not copied from the window.
void SaveEventSettings(const CUiFreeGameSettingEventWin* window, int32_t mode) {
  FreeBattleSettings* settings = GetFreeBattleSettings();
  if (settings == nullptr) return;
  InitFreeBattleSettings(settings);
  settings->mode = mode;
  settings->difficulty = window->difficulty;
  settings->allyLevel = window->allyLevel;
  settings->enemyLevel = window->enemyLevel;
  settings->armyA[0] = window->officer;
}

}  // namespace

// ------------------------------------------------------------- the window ---

CUiFreeGameSettingEventWin::CUiFreeGameSettingEventWin() { ResetValues(); }

// The officer starts at -1, so a start is refused until one is chosen. The stage stays locked
// until InitFreeEventSettings decides about it.
void CUiFreeGameSettingEventWin::ResetValues() {
  cursorRow = 0;
  result = kFreeEventBack;
  difficulty = 2;
  allyLevel = 3;
  enemyLevel = 3;
  stageId = 0;
  officer = -1;
  scenarioId = -1;
  landSelectable = 0;
}

void CUiFreeGameSettingEventWin::SetUp() {
  ResetValues();
  ResetFreeBattleSetup();
}

void CUiFreeGameSettingEventWin::ShowRowHelp() const {
  int32_t help = kFreeHelpValues;
  // A fixed stage has its own help, because deciding on that row does nothing then.
  if (cursorRow == kStageRow) help = landSelectable != 0 ? kFreeHelpChoose : kFreeHelpFixedStage;
  if (cursorRow == kOfficerRow) help = kFreeHelpChoose;
  if (cursorRow == kStartRow) help = kFreeHelpStart;
  SetCurFrameMessageOwner(help, false);
}

void CUiFreeGameSettingEventWin::Report(int32_t code) {
  result = code;
  if (callback != nullptr) callback(userData);
}

// Just the result is reset: cursor and values survive, so the sheet comes back on the same row
// after the owner has dealt with a stage or officer choice.
void CUiFreeGameSettingEventWin::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    Activate(kTransitionOpenAtOnce);
    result = kFreeEventBack;
    ShowRowHelp();
  } else {
    Deactivate(kTransitionCloseAtOnce);
  }
}

bool CUiFreeGameSettingEventWin::MoveCursor(bool up, bool wrap) {
  const int32_t before = cursorRow;
  cursorRow = MoveFreeSheetRow(cursorRow, kFreeEventSheetRows, up, wrap);
  ShowRowHelp();
  return cursorRow != before;
}

bool CUiFreeGameSettingEventWin::OnUp(bool wrap) { return MoveCursor(true, wrap); }
bool CUiFreeGameSettingEventWin::OnDown(bool wrap) { return MoveCursor(false, wrap); }
bool CUiFreeGameSettingEventWin::OnRight(bool) {
  // Every row is passed on, but just the three level fields can be stepped; stage and officer
  // change through OnDecide's reports or a random draw.
  return StepFreeLevelRow(cursorRow, true, {&difficulty, &allyLevel, &enemyLevel});
}
bool CUiFreeGameSettingEventWin::OnLeft(bool) {
  return StepFreeLevelRow(cursorRow, false, {&difficulty, &allyLevel, &enemyLevel});
}

bool CUiFreeGameSettingEventWin::OnDecide() {
  switch (cursorRow) {
    case kStageRow:
      // Refused without a report, so the owner is not asked for a land the scenario has already
      // fixed.
      if (landSelectable == 0) return false;
      Report(kFreeEventLand);
      return true;
    case kOfficerRow: Report(kFreeEventOfficer); return true;
    case kStartRow:
      if (!CanStartEventBattle(this)) {
        PlayUiSe7();
        return false;
      }
      result = kFreeEventStart;
      // Runs before the callback, so the owner is called with the battle already written into the
      // set-up.
      ApplyFreeEventSettings(this);
      if (callback != nullptr) callback(userData);
      return true;
    default: return false;
  }
}

bool CUiFreeGameSettingEventWin::OnCancel() {
  Report(kFreeEventBack);
  return true;
}

bool CUiFreeGameSettingEventWin::OnPadBit23(bool) {
  // On a fixed stage this fails, the officer test fails as well, and the press is answered with
  // false.
  if (cursorRow == kStageRow && landSelectable != 0) {
    stageId = static_cast<int32_t>(NextRandom() % kLandCount);
    return true;
  }
  if (cursorRow == kOfficerRow) {
    int32_t ids[kOfficerCount];
    const int32_t count = ListShuffledFreePersons(ids);
    // An empty list keeps the present officer, and the press still counts as handled.
    if (count > 0) officer = ids[RandomInt(static_cast<uint32_t>(count))];
    return true;
  }
  return false;
}

// A shortcut to the start row; it does not start the battle, which still takes a decide. It
// answers false when the cursor is already there.
bool CUiFreeGameSettingEventWin::OnPadBit3() {
  if (cursorRow == kStartRow) return false;
  cursorRow = kStartRow;
  ShowRowHelp();
  return true;
}

void CUiFreeGameSettingEventWin::DrawContents() {
  FreeEventSheetValues values;
  values.row = cursorRow;
  values.difficulty = difficulty;
  values.allyLevel = allyLevel;
  values.enemyLevel = enemyLevel;
  values.stageId = stageId;
  values.officer = officer;
  values.canStart = CanStartEventBattle(this);
  DrawFreeEventSettings(&sheetPrims, values, x, y);
}

// -------------------------------------------------------- scenario set-up ---

void InitFreeEventSettings(CUiFreeGameSettingEventWin* window, int32_t id) {
  // An id outside 0 to 255 leaves the window as it was, including the scenario of an earlier call.
  if (window == nullptr || id < 0 || id > 255) return;
  window->scenarioId = id;
  if (IsFreeEventScenario(id)) {
    const StageInfoRecord* record = GetStageInfoRecord(GetStageInfoTable(), id);
    const int32_t stage = record != nullptr ? record->value2 : -1;
    // The land choice opens exactly when the table gives no usable stage: a missing record yields
    // -1, which makes landSelectable 1.
    window->stageId = IsFreeStage(stage) ? stage : -1;
    window->landSelectable = window->stageId == -1 ? 1 : 0;
  } else if (IsFreeRequestScenario(id)) {
    // The realm's request definitions, which hold each request's land set,
    // are not read yet: until they are, the player chooses the land, so a
    // request battle can still be fought.
    window->landSelectable = 1;
    window->stageId = -1;
  }
}

void ChooseFreeRequestStage(CUiFreeGameSettingEventWin* window, uint32_t landSet) {
  if (window == nullptr) return;
  // The count covers the realm's lands alone; the bits for stages 28 and 29 are tested below on
  // the unmasked set.
  const uint32_t lands = landSet & kRealmLandBits;
  const int32_t count = std::popcount(lands);
  if (count > 2) {
    window->landSelectable = 1;
    window->stageId = -1;
    return;
  }
  window->landSelectable = 0;
  if (count == 1) {
    // The index of the single set bit is the stage: a set of 0x20 has bit 5 alone and gives stage
    // 5.
    window->stageId = std::countr_zero(lands);
  } else if ((landSet & kStage28Bit) != 0) {
    window->stageId = 28;
  } else if ((landSet & kStage29Bit) != 0) {
    window->stageId = 29;
  }
}

bool CanStartEventBattle(const CUiFreeGameSettingEventWin* window) {
  // Used for drawing the sheet and for accepting a start, so the two cannot disagree.
  return window != nullptr && IsFreeStage(window->stageId) && IsOfficer(window->officer);
}

// -------------------------------------------------------------- the start ---

void ApplyFreeEventSettings(CUiFreeGameSettingEventWin* window) {
  if (window == nullptr) return;
  // A scenario that is neither an event nor a request writes nothing.
  if (IsFreeEventScenario(window->scenarioId)) {
    ApplyFreeEventBattle(window);
  } else if (IsFreeRequestScenario(window->scenarioId)) {
    ApplyFreeRequestBattle(window);
  }
}

void ApplyFreeRequestBattle(CUiFreeGameSettingEventWin* window) {
  BattleSetup* setup = GetBattleSetup();
  if (window == nullptr || setup == nullptr) return;
  // Both sides are initialised before the slot is filled; done afterwards, this would undo the
  // player's entry.
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  BattleSlot* slot = GetBattleSlot(setup, 0, 0);
  slot->officer = static_cast<int16_t>(window->officer);
  slot->kind = kMemberFirstPlayer;
  slot->pairBytes[0] = 1;
  slot->firstValue = 0;

  FreeSetupHeader header;
  header.wordAfterStage = 0;
  header.scenarioId = window->scenarioId;
  header.battleKind = kFreeSetupKindRequest;
  // The header's land is not set for a request, so it must not be written; the stage carries the
  // choice.
  header.writeLand = false;
  header.stageId = window->stageId;
  header.control = 255;
  header.secondControl = 0;
  header.difficulty = window->difficulty;
  WriteFreeSetupHeader(setup, header);
  SetSideColour(setup, 0, 1, 0);
  SetSideColour(setup, 1, 1, 5);

  // Only the player's officer is levelled: the enemy level enters the
  // points of the result alone.
  SetOfficerLevel(window->officer, GetFreeLevelValue(window->allyLevel));
  SaveEventSettings(window, kFreeModeRequest);
}

void ApplyFreeEventBattle(CUiFreeGameSettingEventWin* window) {
  BattleSetup* setup = GetBattleSetup();
  if (window == nullptr || setup == nullptr) return;
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  // Checked here because the function can be called without passing through CanStartEventBattle.
  if (IsOfficer(window->officer)) SetPlayerOfficer(window->officer);

  FreeSetupHeader header;
  header.wordAfterStage = -1;
  header.scenarioId = window->scenarioId;
  header.battleKind = kFreeSetupKindEvent;
  // The additional-content stages have no land of the realm.
  header.land = IsFreeContentStage(window->stageId) ? 255 : window->stageId;
  header.stageId = window->stageId;
  header.control = 2;
  header.secondControl = 0;
  header.sideMode[0] = 10;
  header.sideMode[1] = 10;
  header.difficulty = window->difficulty;
  WriteFreeSetupHeader(setup, header);

  BattleMemberRecord player;
  BattleMemberRecord enemy;
  // Besides filling the records this writes commanders and colours straight into the set-up, so it
  // has to come after the two InitFreeBattleSetup calls.
  BuildEventBattleMembers(window, &player, &enemy);
  // Slots without an officer are passed over. For an event without a roster this reaches the
  // player's officer alone, and the enemy loop finds nobody.
  for (const BattleMemberSlot& s : player.slots) {
    if (IsOfficer(s.officer)) SetOfficerLevel(s.officer, GetFreeLevelValue(window->allyLevel));
  }
  for (const BattleMemberSlot& s : enemy.slots) {
    if (IsOfficer(s.officer)) SetOfficerLevel(s.officer, GetFreeLevelValue(window->enemyLevel));
  }
  // The troops need officers and roles in place, and must be filled in before the records are
  // copied into the set-up.
  EventMemberTroops(&player, window->allyLevel);
  EventMemberTroops(&enemy, window->enemyLevel);
  WriteBattleMembersToSetup(&player, &enemy);
  SaveEventSettings(window, kFreeModeEvent);
}

void BuildEventBattleMembers(const CUiFreeGameSettingEventWin* window, BattleMemberRecord* player,
                             BattleMemberRecord* enemy) {
  if (window == nullptr || player == nullptr || enemy == nullptr) return;
  InitBattleMemberRecord(player);
  InitBattleMemberRecord(enemy);
  // Slot 0 is the player's and slot 1 is left as initialised; the allies follow from slot 2.
  player->slots[0].officer = static_cast<int16_t>(window->officer);
  player->slots[0].playerMark = kMemberFirstPlayer;
  const EventRoster* roster = FindEventRoster(window->scenarioId);
  // Without a roster the enemy record stays as initialised and no commander or colour is set.
  if (roster == nullptr) return;
  AddRoster(player, 2, kMaxRosterAllies, roster->allies, roster->allyCount);
  AddRoster(enemy, 0, kMaxRosterEnemies, roster->enemies, roster->enemyCount);
  BattleSetup* setup = GetBattleSetup();
  for (int32_t side = 0; side < 2; ++side) {
    SetSideOfficer(setup, side, roster->commander[side]);
    SetSideColour(setup, side, 0, roster->attributes[side][0]);
    SetSideColour(setup, side, 1, roster->attributes[side][1]);
  }
}

// Works on a finished record, taking the general from the role bits. This sheet has no balance
// row, so both sides bring 100 percent.
void EventMemberTroops(BattleMemberRecord* record, int32_t levelChoice) {
  if (record == nullptr) return;
  for (BattleMemberSlot& s : record->slots) {
    if (!IsOfficer(s.officer)) {
      s.troops = 0;
      continue;
    }
    const bool general = (s.role & kMemberRoleGeneral) != 0;
    s.troops = static_cast<int16_t>(
        FreeOfficerTroops(FreeOfficerTroopBase(s.officer), GetFreeLevelValue(levelChoice), general, 100));
  }
}
