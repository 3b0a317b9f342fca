/*
 * Carries out battle script commands that change the stage, the environment, the event scene and
 * the tutorial. RunFlowCommand picks the work by command kind and answers true for a kind it knows
 * even when the command ends up doing nothing, so false means just an unknown kind. The EventCmd
 * functions at the end are separate entry points that do not pass through that switch. Operands
 * come from the script and are read by index; one that fails a range check leaves its command
 * without effect, except that the setting word falls back to 0 and the tutorial page to -1.
 */
#include "game/battle/event/flow_commands.h"

#include <cstddef>

#include "engine/core/files/le_bytes.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_command_effects.h"
#include "game/battle/event/event_operands.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_table_build.h"

// Sections: operands and constants, the commands by family, the dispatch.

namespace {

// ---------------------------------------------------- operands and constants

constexpr int32_t kPlayers = 2;
// Inclusive bound: 0, 1 and 2 are stored as given.
constexpr int32_t kMostSettingWord = 2;
// Exclusive bound, so sets 0..299 are accepted.
constexpr int32_t kMapImageSets = 300;
// Inclusive bound, so states 0..99 reach the stage object service.
constexpr int32_t kMostObjectState = 99;
// Game-mode flags (first word) the flow commands test.
constexpr uint32_t kModePreparing = 0x8000;    // the battle is being prepared
constexpr uint32_t kModeSceneBlocked = 0x2 | 0x20000 | 0x200;
constexpr uint32_t kModeTutorial = 0x2000000;
// Gimmick states of the stage set that command 970 acts on.
constexpr int32_t kGimmickStateThree = 3;
constexpr int32_t kGimmickStateOne = 1;
// Must match the length of a base record's entrances array, which SwitchBaseGimmickSlots indexes
// up to this count.
constexpr int32_t kBaseGimmickSlots = kBaseEntrances;
constexpr int32_t kGimmickSlots = kBattleMapSlots;
// The environment presets the script may set, and the transition table's
// width.
constexpr int32_t kEnvironmentPresets[] = {0, 2, 4, 5, 12, 16, 18, 20};
// Inclusive, and it also sizes the level table in StageEnvironmentLevel: raising it means adding a
// level for each new preset.
constexpr int32_t kMostEnvironment = 20;
// Exclusive bound of the transition column. The highest listed preset is 20, so the bound starts
// to matter once a preset of 25 or more is listed.
constexpr int32_t kEnvironmentColumns = 25;
// The tutorial: the last page, the help text rows and the player flags.
constexpr int32_t kMostTutorialPage = 28;
// Command 4000 adds the page number to both first rows: page 3 shows texts 1403 and 1432. With
// pages 0..28 the first range ends at 1428, right before the second begins.
constexpr int32_t kHelpTextFirst = 1400;
constexpr int32_t kHelpTextSecond = 1429;
// Indexed by operand 1 of command 4010, whose check against 3 has to follow the length of this
// array.
constexpr uint32_t kTutorialPlayerFlags[] = {0x2, 0x8, 0x10};
constexpr uint32_t kTutorialPlayerBit = 0x20;
constexpr uint32_t kTutorialBit = 0x2;
constexpr uint32_t kPlayerGaugeFlag = 0x40;
constexpr uint32_t kPlayerMeterFlag = 0x80;
// The realm battle kind whose special entries commands 1390 and 1400 write.
constexpr int32_t kSpecialBattleKind = 11;

// Each tutorial command asks this first; outside the tutorial such a command is accepted and
// changes nothing.
bool IsTutorial() { return TestGameModeFlags(kModeTutorial, 0); }

// ------------------------------------------------------------ script state

// Kind 250: the plain sum of every player record's tally word.
void SumPlayerTallies(EventTimerBlock* clock, int32_t var) {
  // The index comes straight from the script and is written through below, so it has to be refused
  // before the sum is stored.
  if (var < 0 || var >= kEventVariables) return;
  const BattleEventServices& services = GetBattleEventServices();
  const int32_t players = services.playerCount();
  // Summed in 64 bits so that the additions cannot overflow before the clamp: tallies of
  // 2,000,000,000 and 2,000,000,000 make 4,000,000,000, which is stored as 2,147,483,647.
  int64_t sum = 0;
  for (int32_t p = 0; p < players && p < kPlayers; ++p) sum += services.playerTallyWord(p);
  clock->variables[var] = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

// ------------------------------------------------------- stage and gimmicks

const StageObjectTableEntry* StageObjectEntryAt(int32_t entry) {
  // The callers take null as "no such entry" and drop the command.
  if (entry < 0 || entry >= kStageObjectEntries) return nullptr;
  return &GetBattleTables().stageObjects.entries[0][entry];
}

// Kind 750: while the battle is being prepared the entry only becomes
// pending (the route preparation applies it); otherwise its stage object,
// its event bit and its route links at once.
void TriggerStageObjectEntry(int32_t index) {
  const StageObjectTableEntry* entry = StageObjectEntryAt(index);
  if (entry == nullptr) return;
  StageObjectTable& table = GetBattleTables().stageObjects;
  // The return keeps the stage object and the routes untouched during preparation; the pending
  // mark is the sole effect then.
  if (TestGameModeFlags(kModePreparing, 0)) {
    MarkStageObjectPending(&table, index);
    return;
  }
  const BattleEventServices& services = GetBattleEventServices();
  // An entry may name no stage object. The trigger is skipped for it, but its switch below is
  // still applied.
  if (entry->object < kNoStageObject) services.triggerStageObject(entry->object);
  // When the switch reports a change, the route cache is reset as well, since routes cached before
  // it could otherwise still be used. Without a sim block there is no cache to reset.
  if (ApplyStageObjectSwitch(*entry, GetBattleDataBlock(), services.routeTableState())) {
    if (BattleSimBlock* sim = GetBattleSimBlock()) ResetRouteCache(&sim->routeCache);
  }
}

// Kinds 680 and 690: the base's four gimmick slots (its entrances).
void SwitchBaseGimmickSlots(int32_t base, bool close) {
  if (base < 0 || base >= kBattleBases) return;
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return;
  const BattleEventServices& services = GetBattleEventServices();
  for (int32_t i = 0; i < kBaseGimmickSlots; ++i) {
    // A slot number out of range is skipped by itself; the base's other entrances are still
    // switched.
    const int32_t slot = record->entrances[i];
    if (slot < 0 || slot >= kGimmickSlots) continue;
    if (close) {
      services.closeGimmickSlot(slot, false);
    } else {
      services.openGimmickSlot(slot);
    }
  }
}

// Kind 1440.
void SetStageEnvironment(int32_t preset, bool relative) {
  // An absolute change uses the preset as it is; a relative one looks up the next environment from
  // the current weather and the preset. In both cases the preset has to be one of the listed ones.
  bool known = false;
  for (int32_t p : kEnvironmentPresets) known = known || p == preset;
  BattleDataBlock* data = GetBattleDataBlock();
  if (!known || data == nullptr) return;
  const BattleEventServices& services = GetBattleEventServices();
  int32_t next = preset;
  if (relative) {
    const int32_t current = data->weather;
    // The current weather and the preset select the transition, so both are checked before the
    // lookup: weather 0..20, preset below 25.
    if (current < 0 || current > kMostEnvironment || preset >= kEnvironmentColumns) return;
    next = services.environmentTransition(current, preset);
  }
  // A table entry outside the presets changes nothing.
  if (next < 0 || next > kMostEnvironment) return;
  // The weather is stored even when the new environment has no level. A transition to 8, for
  // example, sets the weather to 8, gets level -1 and leaves the stage's applied level as it was.
  data->weather = next;
  const int32_t level = StageEnvironmentLevel(next);
  if (level >= 0) services.applyStageEnvironment(level);
}

// ------------------------------------------------------------ event scene

// Kind 2000.
void PlayEventScene(BattleEventSystem* system, int32_t scene, bool close) {
  const bool preparing = TestGameModeFlags(kModePreparing, 0);
  // During preparation a scene starts just for a script whose flag word has kEventBeginRun. The
  // script pointer is read without a test, so a script must be loaded by then.
  if (preparing && (system->script->flagWord & kEventBeginRun) == 0) return;
  if (TestGameModeFlags(kModeSceneBlocked, 0)) return;
  const BattleEventServices& services = GetBattleEventServices();
  // The info menu is closed before the scene starts, and the countdown is set after it; both steps
  // are left out during preparation.
  if (!preparing) services.closeInfoMenu();
  services.startBattleEventScene(scene, close, preparing);
  if (!preparing) system->busyCountdown = 1;
}

// --------------------------------------------------------------- tutorial

void ShowTutorialPage(int32_t page, int32_t first, int32_t second) {
  BattleDataBlock* data = GetBattleDataBlock();
  // The page number is stored as given, -1 included, and the help texts are shown even when there
  // is no data block to keep it in.
  if (data != nullptr) data->tutorialPage = page;
  GetBattleEventServices().showHelpTexts(first, second);
}

// Kind 4050: the settings of one player record.
void ChangeTutorialPlayer(int32_t player, int32_t which, bool on) {
  const BattleEventServices& services = GetBattleEventServices();
  // The player has to be inside the fixed limit of two and also among the players the service
  // counts, so player 1 is refused in a one-player battle.
  if (player < 0 || player >= kPlayers || player >= services.playerCount()) return;
  // Settings 1 and 3 change a player flag, and switching them off touches nothing but that flag:
  // the gauge keeps its content and the meter its keep setting. Setting 0 fills or empties the
  // gauge without a flag, and setting 2 passes the meter's keep setting both ways.
  switch (which) {
    case 1:
      services.changePlayerFlags(player, kPlayerGaugeFlag, on);
      if (on) services.fillPlayerGauge(player);
      break;
    case 0:
      if (on) {
        services.fillPlayerGauge(player);
      } else {
        services.emptyPlayerGauge(player);
      }
      break;
    case 3:
      services.changePlayerFlags(player, kPlayerMeterFlag, on);
      if (on) services.keepPlayerMeter(player, true);
      break;
    case 2: services.keepPlayerMeter(player, on); break;
    default: break;
  }
}

}  // namespace

int32_t StageEnvironmentLevel(int32_t preset) {
  // Presets 8..15 and 17 have no level.
  constexpr int32_t kLevels[kMostEnvironment + 1] = {0,  1,  1,  1,  2,  2, 1, 1, -1, -1, -1,
                                                     -1, -1, -1, -1, -1, 2, -1, 1, 0, 1};
  // The range test comes before the lookup, so any preset may be passed: 16 gives 2, 19 gives 0,
  // and 21 gives -1 without reading the table.
  return preset < 0 || preset > kMostEnvironment ? -1 : kLevels[preset];
}

// The data block may be null, so each write to it is guarded, while service calls that do not need
// it still go ahead.
bool RunFlowCommand(BattleEventSystem* system, int32_t kind, const uint8_t* r) {
  const BattleEventServices& services = GetBattleEventServices();
  BattleDataBlock* data = GetBattleDataBlock();
  switch (kind) {
    case 1090: {
      const int32_t value = Operand(r, 1);
      // A value outside 0..2 resets the word instead of leaving it alone: 3 is stored as 0.
      if (data != nullptr) data->settingWord = value >= 0 && value <= kMostSettingWord ? value : 0;
      return true;
    }
    case 1200: {
      const int32_t set = Operand(r, 1);
      if (set < 0 || set >= kMapImageSets) return true;
      services.requestMapImageSet(set);
      // Records the requested set; the request above is made with or without a data block.
      if (data != nullptr) data->mapImageSet = set;
      return true;
    }
    case 750: TriggerStageObjectEntry(Operand(r, 1)); return true;
    case 660:
    case 670: {
      const int32_t slot = Operand(r, 1);
      if (slot < 0 || slot >= kGimmickSlots) return true;
      if (kind == 660) {
        services.closeGimmickSlot(slot, false);
      } else {
        services.openGimmickSlot(slot);
      }
      return true;
    }
    case 680:
    case 690: SwitchBaseGimmickSlots(Operand(r, 1), kind == 680); return true;
    case 1440: SetStageEnvironment(Operand(r, 1), Operand(r, 2) != 0); return true;
    case 2000: PlayEventScene(system, Operand(r, 1), Operand(r, 2) != 0); return true;
    case 4000:
    case 4060: {
      if (!IsTutorial()) return true;
      const int32_t page = Operand(r, 1);
      const int32_t shown = page >= 0 && page <= kMostTutorialPage ? page : -1;
      if (kind == 4000) {
        ShowTutorialPage(shown, kHelpTextFirst + shown, kHelpTextSecond + shown);
      } else {
        // Command 4060 names its two texts itself, both counted from the first row: operands 5 and
        // 30 show texts 1405 and 1430. The page operand is just recorded.
        ShowTutorialPage(shown, kHelpTextFirst + Operand(r, 2), kHelpTextFirst + Operand(r, 3));
      }
      return true;
    }
    case 4010: {
      const int32_t which = Operand(r, 1);
      if (IsTutorial() && which >= 0 && which < 3) {
        services.changePlayerFlags(0, kTutorialPlayerFlags[which], Operand(r, 2) != 0);
      }
      return true;
    }
    case 4020: {
      if (!IsTutorial()) return true;
      const int32_t value = Operand(r, 2);
      // Operand 1 picks the switch. The help window mode takes operand 2 as it is, while the other
      // two test it for nonzero.
      switch (Operand(r, 1)) {
        case 0: services.setHelpWindowMode(value); break;
        case 1: services.changePlayerFlags(0, kTutorialPlayerBit, value != 0); break;
        case 2:
          if (data != nullptr) {
            data->tutorialBits = value != 0 ? data->tutorialBits | kTutorialBit : data->tutorialBits & ~kTutorialBit;
          }
          break;
        default: break;
      }
      return true;
    }
    case 4050:
      if (IsTutorial()) ChangeTutorialPlayer(Operand(r, 1), Operand(r, 2), Operand(r, 3) != 0);
      return true;
    default: return false;
  }
}

// ------------------------------------------------------ the command effects

void EventCmdSumPlayerScores(BattleEventSystem* system, int32_t, const uint8_t* r) {
  SumPlayerTallies(&system->clock, Operand(r, 1));
}

// The value goes to the stage object as a float; an entry that is out of range or names no object
// is ignored.
void EventCmdStageObjectFloat(BattleEventSystem*, int32_t, const uint8_t* r) {
  const StageObjectTableEntry* entry = StageObjectEntryAt(Operand(r, 1));
  if (entry != nullptr && entry->object < kNoStageObject) {
    // The value word is unsigned: a script value of -1 is 4294967295.0.
    GetBattleEventServices().stageObjectValue(entry->object, static_cast<float>(static_cast<uint32_t>(Operand(r, 2))));
  }
}

// A state outside 0..99 is dropped, not clamped.
void EventCmdStageObjectLevel(BattleEventSystem*, int32_t, const uint8_t* r) {
  const StageObjectTableEntry* entry = StageObjectEntryAt(Operand(r, 1));
  const int32_t state = Operand(r, 2);
  if (entry != nullptr && entry->object < kNoStageObject && state >= 0 && state <= kMostObjectState) {
    GetBattleEventServices().stageObjectState(entry->object, state);
  }
}

// The state is read once, before either call, so a change made by the first call cannot set off
// the second. State 3 leads to call 1, state 1 to call 0, and other states to nothing.
void EventCmdToggleStageObject(BattleEventSystem*, int32_t, const uint8_t* r) {
  const BattleEventServices& services = GetBattleEventServices();
  const int32_t gimmick = Operand(r, 1);
  const int32_t state = services.stageGimmickState(gimmick);
  if (state == kGimmickStateThree) services.callStageGimmick(gimmick, 1);
  if (state == kGimmickStateOne) services.callStageGimmick(gimmick, 0);
}

// The three words are passed on just in a battle of the special kind; in other battles the command
// has no effect.
void EventCmdSetSetupPair(BattleEventSystem*, int32_t, const uint8_t* r) {
  const BattleEventServices& services = GetBattleEventServices();
  if (services.realmBattleKind() == kSpecialBattleKind) {
    services.setSpecialEntryWords(Operand(r, 1), Operand(r, 2), Operand(r, 3));
  }
}

void EventCmdSetSetupMark(BattleEventSystem*, int32_t, const uint8_t* r) {
  const BattleEventServices& services = GetBattleEventServices();
  if (services.realmBattleKind() == kSpecialBattleKind) services.markSpecialEntryDone(Operand(r, 1));
}
