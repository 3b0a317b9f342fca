#include <algorithm>
#include <cstddef>

#include "engine/core/files/le_bytes.h"
#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/battle/event/army_commands.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/event_command_effects.h"
#include "game/battle/event/event_operands.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/event/flow_commands.h"
#include "game/battle/event/presentation_commands.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_table_build.h"

// The command decoder. The small fixed effects on the battle records, the
// event state and the route zones are the named handlers of
// event_command_effects.h (found by kind first); the ones whose helpers
// live here are defined below the decoder: the counters (230, 240), the
// deferred re-run (270), the requested group (280), run-time events held
// (290), the officer row sets (340..370), the battle's event bits (1270),
// an army's word of the map record's table (1460), the stance bits (600),
// the leader's runtime bit (1260), the army flags of 1410 and 1450, a
// side's value word (640), an area entry's side byte (1160), the route
// zones' modes and their nodes' level pairs (730; the route costs do not
// read them), the route groups' node states (910, restarting the route
// build) and the players' mount lock (1170). The decoder itself runs the
// timers and the words after them (190, 200, 210), 220, the switch word
// (260, with the achievement of bit 0), the end of battle (310), the time
// limit (860), the fade (1290), the mode flag (1330), the AI route word
// (470, 1150; 420 with the release of its groups' unit assignments) and
// an army's change of side (520); the end-of-battle bookkeeping (300) and
// a base's new holder (650) go through the event services to the battle
// rules above. The other script state and flow commands (the setting
// word, map image set, stage object table, gimmick slots, environment,
// event scene, tutorial) are flow_commands.cpp's, the presentation
// commands (messages, announcements, voices, music, map marks and camera)
// presentation_commands.cpp's, the placements, AI requests, army switches,
// the leader's strength, items, drops, guides, map record entries, area
// links, stratagem casts, dispatch requests, the area clearings (430,
// 440), an entry's officer (800), a player's given mount (1250), the voice
// words (1060) and the hold (830) army_commands.cpp's. Every other command
// steps over its record until its fields or owner exist: the region
// weakening (740) and the officer change 1300.

namespace {

struct CommandSize {
  int32_t kind;
  int32_t bytes;
};

constexpr CommandSize kCommandSizes[] = {
    {0, 8}, {10, 12}, {20, 16}, {30, 20}, {40, 12}, {50, 20}, {60, 12}, {70, 12}, {80, 8}, {90, 8}, {100, 12},
    {110, 4}, {120, 8}, {130, 4}, {140, 12}, {150, 56}, {160, 8}, {170, 28}, {180, 20}, {190, 8}, {200, 8},
    {210, 8}, {220, 12}, {230, 12}, {240, 12}, {250, 8}, {260, 12}, {270, 8}, {280, 8}, {290, 8}, {300, 8},
    {310, 8}, {320, 44}, {330, 44}, {340, 12}, {350, 12}, {360, 12}, {370, 12}, {380, 12}, {390, 8}, {400, 16},
    {410, 16}, {420, 8}, {430, 16}, {440, 24}, {450, 44}, {460, 44}, {470, 8}, {480, 16}, {490, 20}, {500, 16},
    {510, 12}, {520, 12}, {530, 16}, {540, 12}, {550, 12}, {560, 16}, {570, 8}, {580, 12}, {590, 12},
    {600, 12}, {610, 16}, {620, 12}, {630, 16}, {640, 12}, {650, 12}, {660, 8}, {670, 8}, {680, 8}, {690, 8},
    {700, 12}, {710, 12}, {720, 36}, {730, 20}, {740, 16}, {750, 8}, {760, 12}, {770, 12}, {780, 12},
    {800, 12}, {810, 20}, {820, 12}, {830, 12}, {840, 12}, {850, 12}, {860, 8}, {890, 16}, {900, 12},
    {910, 12}, {970, 12}, {980, 12}, {990, 16}, {1000, 12}, {1010, 24}, {1020, 12}, {1030, 16}, {1040, 8},
    {1050, 12}, {1060, 16}, {1070, 12}, {1090, 8}, {1100, 12}, {1110, 12}, {1120, 24}, {1140, 12}, {1150, 12},
    {1160, 16}, {1170, 12}, {1180, 12}, {1190, 12}, {1200, 8}, {1220, 24}, {1230, 12}, {1240, 24}, {1250, 20},
    {1260, 8}, {1270, 12}, {1280, 12}, {1290, 8}, {1300, 12}, {1310, 28}, {1320, 8}, {1330, 8}, {1340, 12},
    {1350, 12}, {1360, 12}, {1370, 16}, {1380, 32}, {1390, 16}, {1400, 8}, {1410, 12}, {1420, 16}, {1430, 20},
    {1440, 12}, {1450, 12}, {1460, 16}, {2000, 12}, {2010, 8}, {2020, 4}, {2030, 12}, {2040, 12}, {3000, 12},
    {3010, 12}, {3020, 8}, {3030, 12}, {3040, 8}, {3050, 8}, {3060, 12}, {3070, 12}, {3080, 4}, {3100, 4},
    {3110, 12}, {4000, 8}, {4010, 12}, {4020, 12}, {4030, 8}, {4040, 12}, {4050, 16}, {4060, 16}, {50000, 44},
    {50002, 16}, {50003, 20}, {50004, 20}, {50006, 16}, {50007, 20}, {50008, 12}, {50009, 52},
};

constexpr int32_t kEventCounterWords = kEventTimers + kEventTimerExtraWords;
constexpr int32_t kEventGroups = 6;
constexpr uint32_t kModeFlagOfCommand = 32;  // game-mode flag word B
constexpr uint32_t kTicksPerMinute = 3600;
// The script waits while a command's fade runs.
constexpr int32_t kFadeWaitFrames = 10;

// The decoder's context: the player slot of the command being run, written
// on every call; army 120 resolves through it.
struct EventCommandContext {
  int32_t playerSlot = 0;
};

EventCommandContext& GetEventCommandContext() {
  static EventCommandContext context;
  return context;
}

// Counter n (0..15) or, for 16..63, the word that follows the counters.
int32_t* CounterRunWord(EventTimerBlock* clock, int32_t counter) {
  if (counter < 0 || counter >= kEventCounterWords) return nullptr;
  return counter < kEventTimers ? &clock->runFlags[counter] : &clock->extraWords[counter - kEventTimers];
}

int32_t* VariableAt(EventTimerBlock* clock, int32_t index) {
  return index >= 0 && index < kEventVariables ? &clock->variables[index] : nullptr;
}

constexpr int32_t kPlayerSlotArmy = 120;
// Army flags: the first word's hold bit and stance bits, the second
// word's fixed bit.
constexpr uint32_t kArmyHeldBack = 0x2;
constexpr uint32_t kArmyReserve = 0x4;
constexpr uint32_t kArmyStanceBits = 0x400 | 0x800 | 0x1000;
constexpr uint32_t kArmyFixed = 0x100;
constexpr uint32_t kArmyCommand1410Bit = 0x40000;    // first flag word
constexpr uint32_t kArmyCommand1450Bit = 0x20000000;  // second flag word
constexpr uint32_t kPlayerMountLock = 0x2;
constexpr int32_t kNoRetreatSlot = 24;
constexpr uint32_t kUnitCommand1260Bit = 0x100000;
// A side's value word (commanderArmy) runs 0..48.
constexpr int32_t kMostSideValue = 48;
constexpr uint8_t kAreaUnused = 0x80;
constexpr int32_t kMostAreaSideByte = 3;
// Route nodes from this state on are closed to every walk.
constexpr int32_t kRouteNodeClosedState = 6;
// Bit 0 of the switch word turned on in scenario 16 unlocks this store
// achievement.
constexpr int32_t kSwitchAchievementScenario = 16;
constexpr int32_t kSwitchAchievement = 39;

void SetBits(uint32_t* word, uint32_t bits, bool on) { *word = on ? *word | bits : *word & ~bits; }

// The officer bit set each of the commands 340..370 writes: the second
// and third sets are written by 360 and 350, out of the commands' order,
// and the fourth is also the one command 380 writes.
int32_t OfficerBitSetOfCommand(int32_t kind) {
  switch (kind) {
    case 340: return 0;
    case 350: return 2;
    case 360: return 1;
    default: return 3;
  }
}

// A node or zone change: the route tables are built again (which empties
// the simulation's route cache); without the build state only the cache.
void RestartRoutes() {
  if (RouteBuildState* state = GetBattleEventServices().routeTableState()) {
    RestartRouteTableBuild(state);
  } else if (BattleSimBlock* sim = GetBattleSimBlock()) {
    ResetRouteCache(&sim->routeCache);
  }
}

// Kind 730: route zone op1's bits (0x1 and 0x2 of its flag byte), its level
// (3 none) and its value word, then the level pair on each of its walkable
// route nodes: mode 0 clears both bits (3, 3); 1 sets 0x1 (value, 3); 2 sets
// 0x2 (3, value); 3 clears both (3, 3); 4 sets both (value, value); another
// mode keeps the bits (3, 3). A level outside 0..3 reads as none (3): the
// nodes' level bytes and the zone's level are states 0..2 or none, and a
// saved battle holding another value is refused on resume.
void SetRouteZoneMode(const uint8_t* r) {
  BattleDataBlock* data = GetBattleDataBlock();
  const int32_t zone = Operand(r, 1);
  if (data == nullptr || zone < 0 || zone >= kBattleRouteZones) return;
  RouteZoneList& record = data->routeZones[zone];
  const int32_t mode = Operand(r, 2);
  const int32_t value = Operand(r, 3) >= 0 && Operand(r, 3) <= kRouteNodeNoAttrition ? Operand(r, 3)
                                                                                     : kRouteNodeNoAttrition;
  const uint8_t level = static_cast<uint8_t>(value);
  uint8_t pair[2] = {kRouteNodeNoAttrition, kRouteNodeNoAttrition};
  const auto setBits = [&](uint32_t bits) { record.nodeFlag = static_cast<uint8_t>((record.nodeFlag & ~0x3u) | bits); };
  switch (mode) {
    case 0:
    case 3: setBits(0); break;
    case 1: setBits(0x1); pair[0] = level; break;
    case 2: setBits(0x2); pair[1] = level; break;
    case 4: setBits(0x3); pair[0] = pair[1] = level; break;
    default: break;
  }
  record.value = mode == 0 ? kRouteNodeNoAttrition : value;
  // The zone's value word, of which only "is 1" is ever asked (1 lets a
  // level below 3 close the zone's nodes as a gate); the zone record keeps
  // it in its active byte, which a save holds as 0 or 1.
  record.active = Operand(r, 4) == 1 ? 1 : 0;
  for (BattleRouteNodeRecord& node : data->routeNodes) {
    if (node.state >= kRouteNodeClosedState || node.zone != zone) continue;
    node.attrition[0] = pair[0];
    node.attrition[1] = pair[1];
  }
}

void RunCommand(BattleEventSystem* system, int32_t kind, const uint8_t* r) {
  EventTimerBlock& clock = system->clock;
  const int32_t slot = GetEventCommandContext().playerSlot;
  if (const EventCommandEffect effect = FindEventCommandEffect(kind)) {
    effect(system, slot, r);
    return;
  }
  switch (kind) {
    case 190:
      if (int32_t* run = CounterRunWord(&clock, Operand(r, 1))) {
        const int32_t ticks = GetCurrentTicksPerFrame();
        *run = ticks != 0 ? ticks : 1;
      }
      break;
    case 200:
      if (int32_t* run = CounterRunWord(&clock, Operand(r, 1))) *run = 0;
      break;
    case 210:
      if (Operand(r, 1) >= 0 && Operand(r, 1) < kEventTimers) clock.timers[Operand(r, 1)] = 0;
      break;
    case 220:
      if (int32_t* value = VariableAt(&clock, Operand(r, 1))) *value = Operand(r, 2);
      break;
    case 260: {
      const uint32_t bit = 1u << (static_cast<uint32_t>(Operand(r, 1)) % 32);
      clock.switchWord = OnOperand(r, 2) ? clock.switchWord | bit : clock.switchWord & ~bit;
      const BattleEventServices& services = GetBattleEventServices();
      if (bit == 1u && OnOperand(r, 2) && services.scenarioWord() == kSwitchAchievementScenario) {
        services.unlockAchievement(kSwitchAchievement);
      }
      break;
    }
    case 300:
      GetBattleEventServices().bookBattleEnd(Operand(r, 1) != 0);
      break;
    case 520: {
      const int32_t army = ResolveEventCommandArmy(Operand(r, 1), slot);
      const BattleArmyRecord* record = GetEventFieldArmy(army);
      if (record != nullptr && record->side != Operand(r, 2)) ChangeArmySide(army, Operand(r, 2));
      break;
    }
    case 650:
      GetBattleEventServices().changeBaseOwner(Operand(r, 1), Operand(r, 2));
      break;
    case 310:
      RequestBattleEnd(Operand(r, 1));
      system->busyCountdown = 1;
      break;
    case 860: {
      const int32_t minutes = Operand(r, 1);
      GetGameModeState()->timeLimit.store(
          minutes == 0 ? kGameModeNoTimeLimit : static_cast<uint32_t>(minutes) * kTicksPerMinute,
          std::memory_order_relaxed);
      break;
    }
    case 1290:
      if (Operand(r, 1) == 0 || Operand(r, 1) == 1) GetBattleEventServices().startFade(Operand(r, 1));
      system->busyCountdown = kFadeWaitFrames;
      break;
    case 1330:
      if (OnOperand(r, 1)) {
        SetGameFlags(0, kModeFlagOfCommand);
      } else {
        RequestClearGameModeFlags(0, kModeFlagOfCommand);
      }
      break;
    case 420:
    case 470:
    case 1150: {
      // The army's route word: its AI record's retreat slot (24 none); 420
      // then releases the units of each of its groups that has units
      // attached, stopping after a group once the army went into reserve.
      const int32_t army = ResolveEventCommandArmy(Operand(r, 1), slot);
      BattleArmyRecord* record = GetEventFieldArmy(army);
      if (record == nullptr || (record->flags & kArmyOutOfPlay) != 0) break;
      ResetArmyRouteState(record, army, kind == 1150 ? Operand(r, 2) : kNoRetreatSlot);
      if (kind != 420) break;
      const int32_t count = record->groupCount < 0 ? 0 : std::min(record->groupCount, kArmyGroupListCapacity);
      for (int32_t i = 0; i < count; ++i) {
        const BattleGroupRecord* group = GetGroupRecord(record->groupList[i]);
        if (group == nullptr || group->unit < 0 || group->unit >= kBattleUnits) continue;
        GetBattleEventServices().releaseGroupUnits(record->groupList[i]);
        if ((record->flags & kArmyReserve) != 0) break;
      }
      break;
    }
    default:
      if (RunFlowCommand(system, kind, r)) break;
      if (RunArmyCommand(system, slot, kind, r)) break;
      RunPresentationCommand(system, slot, kind, r);
      break;
  }
}

}  // namespace

// ------------------------------------------------------ the command effects

void EventCmdAddCounter(BattleEventSystem* system, int32_t, const uint8_t* r) {
  if (int32_t* value = VariableAt(&system->clock, Operand(r, 1))) {
    const int64_t sum = int64_t{*value} + Operand(r, 2);
    *value = sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
  }
}

void EventCmdRandomCounter(BattleEventSystem* system, int32_t, const uint8_t* r) {
  if (int32_t* value = VariableAt(&system->clock, Operand(r, 1))) {
    const int32_t n = Operand(r, 2);
    *value = static_cast<int32_t>(RandomInt(n < 0 ? 0u : static_cast<uint32_t>(n)));
  }
}

void EventCmdQueueFlagBit(BattleEventSystem* system, int32_t, const uint8_t* r) {
  if (TestEventFlag(system->clock, Operand(r, 1))) DeferEventReference(&system->clock, Operand(r, 1));
}

void EventCmdSetPendingGroup(BattleEventSystem* system, int32_t, const uint8_t* r) {
  if (Operand(r, 1) >= 0 && Operand(r, 1) < kEventGroups) system->script->requestedPhase = Operand(r, 1);
}

void EventCmdSetSkipDynamic(BattleEventSystem* system, int32_t, const uint8_t* r) {
  BattleEventBlock& block = *system->script;
  block.flagWord = OnOperand(r, 1) ? block.flagWord | kEventPostedHeld : block.flagWord & ~kEventPostedHeld;
}

namespace {

void SetRowFlag(int32_t kind, const uint8_t* r) {
  SetOfficerBit(GetBattleDataBlock(), OfficerBitSetOfCommand(kind), Operand(r, 1), OnOperand(r, 2));
}

}  // namespace

void EventCmdSetRowFlagA(BattleEventSystem*, int32_t, const uint8_t* r) { SetRowFlag(340, r); }
void EventCmdSetRowFlagB(BattleEventSystem*, int32_t, const uint8_t* r) { SetRowFlag(350, r); }
void EventCmdSetRowFlagC(BattleEventSystem*, int32_t, const uint8_t* r) { SetRowFlag(360, r); }
void EventCmdSetRowFlagD(BattleEventSystem*, int32_t, const uint8_t* r) { SetRowFlag(370, r); }

void EventCmdSetEventMaskBit(BattleEventSystem*, int32_t, const uint8_t* r) {
  if (BattleDataBlock* data = GetBattleDataBlock()) {
    const uint32_t bit = 1u << (static_cast<uint32_t>(Operand(r, 1)) % kBattleEventBits);
    data->eventBits = OnOperand(r, 2) ? data->eventBits | bit : data->eventBits & ~bit;
  }
}

void EventCmdSetArmyTableFlag(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // The army's word of the map record's table, which the deployment adds
  // to its second flag word: which 0 is 0x20000, which 1 is 0x200.
  BattleDataBlock* data = GetBattleDataBlock();
  const int32_t army = ResolveEventCommandArmy(Operand(r, 1), slot);
  const int32_t which = Operand(r, 2);
  if (data == nullptr || army < 0 || army >= kBattleOrderEntries || which < 0 || which > 1) return;
  SetBits(&data->map.armyFlags[army], which == 0 ? 0x20000u : 0x200u, Operand(r, 3) != 0);
}

void EventCmdSetArmyFormation(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  BattleArmyRecord* army = GetEventFieldArmy(ResolveEventCommandArmy(Operand(r, 1), slot));
  if (army == nullptr || (army->flagsB & kArmyFixed) != 0 || (army->flags & kArmyHeldBack) != 0) return;
  army->flags &= ~kArmyStanceBits;
  const int32_t stance = Operand(r, 2);
  if (stance >= 1 && stance <= 3) army->flags |= 0x400u << (stance - 1);
}

void EventCmdMarkLeaderUnit(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  // A bit the simulation reads on the runtime record of the leader of the
  // army's current group.
  BattleArmyRecord* army = GetEventFieldArmy(ResolveEventCommandArmy(Operand(r, 1), slot));
  const BattleGroupRecord* group = army != nullptr ? GetGroupRecord(GetArmyCurrentGroup(*army)) : nullptr;
  BattleSimBlock* sim = GetBattleSimBlock();
  if (group == nullptr || sim == nullptr || (army->flagsB & kArmyFixed) != 0) return;
  if (group->unit >= 0 && group->unit < kSimUnits) sim->units[group->unit].flags |= kUnitCommand1260Bit;
}

void EventCmdSetArmyFlag18(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  if (BattleArmyRecord* army = GetArmyRecord(ResolveEventCommandArmy(Operand(r, 1), slot))) {
    SetBits(&army->flags, kArmyCommand1410Bit, OnOperand(r, 2));
  }
}

void EventCmdSetArmyFlag2Bit29(BattleEventSystem*, int32_t slot, const uint8_t* r) {
  BattleArmyRecord* army = GetEventFieldArmy(ResolveEventCommandArmy(Operand(r, 1), slot));
  if (army != nullptr && (army->flagsB & kArmyFixed) == 0) SetBits(&army->flagsB, kArmyCommand1450Bit, OnOperand(r, 2));
}

void EventCmdSetSideLimit(BattleEventSystem*, int32_t, const uint8_t* r) {
  // The side's value word of 0..48 (-1 none); a negative operand reads as
  // none.
  if (BattleSideRecord* side = GetSideRecord(Operand(r, 1))) {
    side->commanderArmy = std::clamp(Operand(r, 2), -1, kMostSideValue);
  }
}

void EventCmdSetByteEntry(BattleEventSystem*, int32_t, const uint8_t* r) {
  // Area entry op1's byte of side op2, unless the entry is unused or is the
  // side's home area.
  BattleDataBlock* data = GetBattleDataBlock();
  const int32_t area = Operand(r, 1);
  const int32_t side = Operand(r, 2);
  if (data == nullptr || area < 0 || area >= kBattleAreas || side < 0 || side >= kBattleDataSides) return;
  BattleAreaEntry& entry = data->areas[area];
  if ((entry.code & kAreaUnused) != 0 || data->sides[side].homeArea == area) return;
  entry.bytes[side] = static_cast<uint8_t>(std::clamp(Operand(r, 3), 0, kMostAreaSideByte));
}

void EventCmdSetZoneMode(BattleEventSystem*, int32_t, const uint8_t* r) { SetRouteZoneMode(r); }

void EventCmdSetZoneNodes(BattleEventSystem*, int32_t, const uint8_t* r) {
  // Route group op1's nodes closed (mode 1, state 4) or opened (mode 2).
  const int32_t group = Operand(r, 1);
  const int32_t mode = Operand(r, 2);
  BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || group < 0 || group >= kBattleRouteZones || (mode != 1 && mode != 2)) return;
  const RouteZoneList& zone = data->routeZones[group];
  const int32_t count = zone.list == nullptr ? 0 : (zone.count < zone.capacity ? zone.count : zone.capacity);
  for (int32_t i = 0; i < count; ++i) {
    if (BattleRouteNodeRecord* node = GetRouteNodeRecord(zone.list[i])) node->state = mode == 1 ? 4 : 0;
  }
  RestartRoutes();
}

void EventCmdSetPlayerStatus2(BattleEventSystem*, int32_t, const uint8_t* r) {
  // Player 2 or more: every player; only players taking part.
  const int32_t player = Operand(r, 1);
  const int32_t players = std::min(GetBattleEventServices().playerCount(), int32_t{2});
  for (int32_t p = 0; p < players; ++p) {
    if (player == p || player >= 2) GetBattleEventServices().changePlayerFlags(p, kPlayerMountLock, OnOperand(r, 2));
  }
}

// ------------------------------------------------------- the handler table

namespace {

struct EffectEntry {
  int32_t kind;
  EventCommandEffect run;
};

constexpr EffectEntry kEventCommandEffects[] = {
    {180, EventCmdFadeMusicTrack},      {230, EventCmdAddCounter},          {240, EventCmdRandomCounter},
    {250, EventCmdSumPlayerScores},     {270, EventCmdQueueFlagBit},        {280, EventCmdSetPendingGroup},
    {290, EventCmdSetSkipDynamic},      {340, EventCmdSetRowFlagA},         {350, EventCmdSetRowFlagB},
    {360, EventCmdSetRowFlagC},         {370, EventCmdSetRowFlagD},         {380, EventCmdRowFlagForArmy},
    {510, EventCmdSetArmyAiByte},       {540, EventCmdSetArmyValue},        {590, EventCmdSetLeaderLevel},
    {600, EventCmdSetArmyFormation},    {640, EventCmdSetSideLimit},        {730, EventCmdSetZoneMode},
    {760, EventCmdStageObjectFloat},    {770, EventCmdStageObjectLevel},    {810, EventCmdSetArmyMoveTarget},
    {820, EventCmdSetArmySpeed},        {840, EventCmdSetArmyFormationKind}, {850, EventCmdSetArmyStance},
    {890, EventCmdSetSideFlag},         {900, EventCmdSetSideFlag4},        {910, EventCmdSetZoneNodes},
    {970, EventCmdToggleStageObject},   {1100, EventCmdSetArmyPerson},      {1110, EventCmdSetOfficerFlag},
    {1160, EventCmdSetByteEntry},       {1170, EventCmdSetPlayerStatus2},   {1230, EventCmdSetArmyMasterPerson},
    {1260, EventCmdMarkLeaderUnit},     {1270, EventCmdSetEventMaskBit},    {1350, EventCmdSetArmyFlag2Bit27},
    {1390, EventCmdSetSetupPair},       {1400, EventCmdSetSetupMark},       {1410, EventCmdSetArmyFlag18},
    {1450, EventCmdSetArmyFlag2Bit29},  {1460, EventCmdSetArmyTableFlag},   {4040, EventCmdSetArmyStance2},
};

}  // namespace

EventCommandEffect FindEventCommandEffect(int32_t kind) {
  for (const EffectEntry& entry : kEventCommandEffects) {
    if (entry.kind == kind) return entry.run;
  }
  return nullptr;
}


int32_t EventCommandBytes(int32_t kind) {
  for (const CommandSize& size : kCommandSizes) {
    if (size.kind == kind) return size.bytes;
  }
  return 0;
}

int32_t GetEventCommandPlayerSlot() { return GetEventCommandContext().playerSlot; }

BattleArmyRecord* GetEventFieldArmy(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && (record->side == 0 || record->side == 1) ? record : nullptr;
}

bool TestEventOfficerBit(int32_t set, int32_t officer) { return TestOfficerBit(GetBattleDataBlock(), set, officer); }

void SetEventOfficerBit(int32_t set, int32_t officer, bool on) { SetOfficerBit(GetBattleDataBlock(), set, officer, on); }

int32_t ResolveEventCommandArmy(int32_t army, int32_t playerSlot) {
  if (army == kPlayerSlotArmy) return GetBattleEventServices().playerArmy(playerSlot);
  if (army < 0 || army >= kBattleArmies || (army > kPlayerSlotArmy && army <= 216)) return kBattleNoArmy;
  return army;
}

const uint8_t* ExecuteEventCommand(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record,
                                   const uint8_t* end) {
  if (record == nullptr || end - record < 4) return nullptr;
  const int32_t kind = Operand(record, 0);
  const int32_t bytes = EventCommandBytes(kind);
  if (bytes == 0) return record;
  if (end - record < bytes) return nullptr;
  GetEventCommandContext().playerSlot = playerSlot;
  RunCommand(system, kind, record);
  return record + bytes;
}
