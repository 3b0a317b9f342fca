#pragma once
// A battle in progress for the save sections' tests and fuzz seeds: every
// kind of record the battle data section keeps given values that differ
// from its construction values (and from record to record), so that a
// field the writer drops or a reader puts in the wrong place shows. Works
// on a constructed block; include only from code that links
// game_battle_scene and game_battle_event.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_resume.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"

// Groups 0..9 are in use (army 0..4, two each); the rest are free.
inline constexpr int32_t kFilledGroups = 10;
// The frame counter the filled battle stands at.
inline constexpr uint32_t kFilledFrameCounter = 5000;

// Two battle objects in use: object 3 (kind 34, army 4's, side 0) and
// object 7 (kind 6, army 2's, moved to side 1); both serial counters moved
// on. The rest are free; the ring is rebuilt as a read rebuilds it.
inline void FillBattleObjectsForSave(BattleObjectTable* t) {
  ConstructBattleObjectTable(t);
  auto use = [t](int32_t i, int32_t kind, int32_t army, int32_t side, float x, int32_t serial) {
    BattleObject& o = t->objects[i];
    o.kind = kind;
    o.army = army;
    o.side = side;
    o.state = i;
    o.point[0] = x;
    o.point[1] = 15.0f;
    o.point[2] = x + 1000.0f;
    o.placementFrame = kFilledFrameCounter - 30u - static_cast<uint32_t>(i);
    o.lifeTimer = 60 - i;
    o.secondTimer = i + 1;
    o.baseInView = 0x10001u << i;
    o.serial = serial;
    o.active = 1;
    t->sides[side].entries[t->sides[side].count++] = static_cast<uint8_t>(i);
  };
  use(3, 34, 4, 0, 2500.0f, 5);
  use(7, 6, 2, 1, 7500.0f, 2);
  t->serialCounters[0] = 6;
  t->serialCounters[1] = 3;
  t->freeRing.head = 0;
  t->freeRing.count = 0;
  for (int32_t i = 0; i < kBattleObjectCount; ++i) {
    if (t->objects[i].kind == kBattleObjectFreeKind) t->freeRing.entries[t->freeRing.count++] = static_cast<uint8_t>(i);
  }
}

inline void FillBattleForSave(BattleDataBlock* b) {
  GetGameModeState()->frameCounter.store(kFilledFrameCounter);
  GetGameModeState()->battleId.store(17);
  for (int32_t i = 0; i < kBattleRouteNodes; ++i) {
    BattleRouteNodeRecord& n = b->routeNodes[i];
    n.state = i % 7;
    n.ownerFlag = static_cast<uint8_t>(i & 1);
    n.owner = static_cast<uint8_t>(i % 3);
    n.attrition[0] = static_cast<uint8_t>(i % 4);
    n.attrition[1] = static_cast<uint8_t>((i + 1) % 4);
    n.control = i * 3 - 50;
    n.front = static_cast<int8_t>(i - 64);
    n.links[i % kRouteNodeLinks][kRouteLinkOpenByte] = 1;
  }
  for (int32_t i = 0; i < kBattleBases; ++i) {
    BattleBaseRecord& base = b->bases[i];
    base.position[0] = 1000.0f * static_cast<float>(i + 1);
    base.position[2] = 2000.0f + static_cast<float>(i);
    base.strength = 100 + i;
    base.strengthMax = 500;
    base.kind = i % 5;
    base.state = 2;
    base.owner = i % 2;
    base.baseFlags = (i % 4 == 0) ? 3u : 2u;
    base.routeNode = static_cast<uint8_t>(i + 10);
    base.guardArmy = 142 + i;
    base.reliefUntilTick = 7000u + static_cast<uint32_t>(i);
    base.neighbours[0] = static_cast<uint8_t>((i + 1) % kBattleBases);
    base.entrances[1] = i;
    base.captureCounters[2] = i * 11;
    base.strengthTotal = 900 + i;
    base.boundStratagem = i == 5 ? 12 : -1;
    base.boundCaster = i == 5 ? 3 : kBattleNoArmy;
    base.reliefSecondValue = 2 * i;
    base.fireEffect = 40 + i;  // a stage effect id, not saved
  }
  for (int32_t i = 0; i < kBattleMapSlots; ++i) {
    b->mapSlots[i].base = i % 21;
    b->mapSlots[i].node = (i * 2) % 129;
    b->mapSlots[i].flag = static_cast<uint8_t>(i & 3);
  }
  for (int32_t i = 0; i < kBattleAreas; ++i) b->areas[i] = BattleAreaEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i % 21), {0, 0}};
  for (int32_t i = 0; i < kBattleRouteZones; ++i) {
    b->routeZones[i].active = static_cast<uint8_t>(i & 1);
    b->routeZones[i].nodeFlag = static_cast<uint8_t>(i % 4);
    b->routeZones[i].value = i % 3;
    b->routeZones[i].count = i;
  }
  b->map.flag = 1;
  b->map.markedArmy = 12;
  b->map.armyFlags[5] = 0x1234u;
  b->map.missions[1].kind = 6;
  b->map.missions[1].current = 33;
  b->map.missionCounters[6] = 4;
  b->map.relocations[2][0] = kRelocateCell;
  b->map.reportMode = 2;
  b->map.reportTime = 99;
  b->map.linkEdits.entries[0] = {3, 4, 0x05, 0x07};
  b->map.linkEdits.entries[1] = {3, 9, 0x10, 0x30};
  b->officerBits[2][10] = 0x80000001u;
  b->pendingMusicTrack = 321;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    BattleSideRecord& side = b->sides[s];
    side.sideIndex = s;
    side.commanderArmy = s * 7;
    side.relationMask = s == 0 ? 2u : 1u;
    side.keyArmies[0] = s;
    side.homeBase = 3 + s;
    side.rating = 400 + s;
    side.regularArmies.count = 0;
    for (int32_t a = s; a < 5; a += 2) side.regularArmies.Add(a);
    side.attritionOrder.amount = 1.5f;
    side.speedFactor = 0.75f + 0.125f * static_cast<float>(s);
  }
  for (int32_t a = 0; a < 5; ++a) {
    BattleArmyRecord& army = b->armies[a];
    army.index = a;
    army.side = a % 2;
    army.targetArmy = (a + 1) % 5;
    army.masterRow = 100 + a;
    army.officer = 200 + a;
    army.position[0] = 500.0f * static_cast<float>(a + 1);
    army.angle = 0.25f * static_cast<float>(a);
    army.groupList[0] = 2 * a;
    army.groupList[1] = 2 * a + 1;
    army.groupCount = 2;
    army.group = 2 * a;
    army.timers[1].deadline = 900 + a;
    army.stratagemTimers[3] = kFilledFrameCounter + 600u + static_cast<uint32_t>(a);
    army.stratagemTimers[4] = kFilledFrameCounter - 1u;  // run out
    army.currentBase = a % 3;
    army.routed = a == 1 ? 1 : 0;
    army.state = 4;
    army.retreatMode = a % 4;
    army.reservedItem = 10 + a;
    army.firstHitFrame = 4000 + a;
    army.bonusWord = 7 * a;
    army.gauges[2] = {30 + a, 60};
    army.modeWord = a % 3;
    army.basePerson = a == 3 ? 2269 : -1;
    army.maximumWord = a == 4 ? -7 : 50000 + a;
  }
  for (int32_t g = 0; g < kFilledGroups; ++g) {
    BattleGroupRecord& group = b->groups[g];
    group.index = g;
    group.army = g / 2;
    group.position[0] = 100.0f * static_cast<float>(g + 1);
    group.node = static_cast<int32_t>(g + 20);
    group.unit = g < 5 ? g : kBattleNoUnit;
    group.strength = 300 + g;
    group.strengthMax = 400;
    group.size = 5;
    group.unitCount = 1;
    group.reserveCount = 4;
    group.occupiedMask = 0x1Fu;
  }
  for (int32_t u = 0; u < 5; ++u) {
    BattleUnitRecord& unit = b->units[u];
    unit.index = u;
    unit.side = u % 2;
    unit.group = u;
    unit.word30 = 0;
    unit.strength = 80.0f + static_cast<float>(u);
    unit.maximumStrength = 100.0f;
    unit.masterRow = 100 + u;
    unit.colour = static_cast<uint8_t>(u % 3);
    unit.flags = u == 0 ? kUnitFlagPlayer : 0;
    unit.itemSlots[0] = 20 + u;
  }
  b->tallies.counters[3] = 77;
  b->formations.records[2].ranks[1] = 5;
  b->formations.records[9].halves[2] = 0x1234;
  b->taskPhase = 17;
  b->hintPlayer = 2;  // both players
  b->eventBits = 0x80000010u;
  b->keyBaseTally = 2;
  b->weather = 7;
  b->map.weaponDrops[3] = {12, 501, 1};
  b->sides[1].camp = 1;
  b->sides[1].stratagemSet[2] = 0x400u;
  b->sides[0].poolTotal = 250;
  b->sides[1].maximumWord = 123456;
  b->messageLog.entries[0].row = 40;
  b->messageLog.entries[0].values[3] = 9;
  b->messageLog.entries[0].time = 4321;
  b->messageLog.next = 1;
  b->messageLog.count = 1;
  b->sideOrder.orders[3].side = 1;
  b->sideOrder.orders[3].placement[kOrderWordState - 4] = 2;
  b->sideSetup[4].army = 9;
  b->sideSetup[4].deadline = 8000;
  b->sideSetup[4].state = 1;
  b->sideSetup[4].itemSlots[2] = 44;
  b->sideSetup[4].itemStates[2] = {1, 6200, 4900, 5};
  b->sideSetup[4].poolMax = 300;
  b->sideSetup[4].pool = 120;
  b->sideSetup[4].costPool = 80;
  b->sideSetup[4].routed = 1;
  b->sideSetup[4].gathering = 2;
}

inline void FillPlayersForSave(BattlePlayerBlock* players) {
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    BattlePlayerRecord& r = players->players[p];
    r.officer = 300 + p;
    r.playerIndex = p;
    r.side = p;
    r.army = p;
    r.group = 2 * p;
    r.unit = p;
    r.killCount = 12 + p;
    r.stratagemSlots[1] = 5;
    r.markPosition[1] = 3.5f;
    r.defeatedArmies[1] = 0x10u;
    r.shownSide = 1 - p;
    r.lastEventValue = 30 + p;
    r.lastEventSecond = 700u + static_cast<uint32_t>(p);
    r.itemKindSlots[2] = 5 + p;
    r.statusBytes[1] = static_cast<uint8_t>(3 + p);
    r.eventCounters[2] = 40 + p;
    r.lowOfficerKills = 6 + p;
    r.playableKills = 8 + p;
    r.infoKills = 90 + p;
    r.score = 9999990 - p;
  }
  players->playerCount = 2;
}

// The simulation block's records given values a save must carry.
inline void FillSimulationForSave(BattleSimBlock* sim) {
  sim->tick = 4321u;
  sim->nodeSideMasks[7] = 2;
  sim->armies[4].engagedArmy = &sim->armies[9];
  sim->armies[4].policy = 2;
  sim->armies[4].orderHeading = 1.5f;
  sim->armies[4].moveGoal = hxgl::S_VECTOR4{10.0f, 0.0f, 20.0f, 1.0f};
  sim->groups[3].army = &sim->armies[1];
  sim->groups[3].state = 4;
  sim->groups[3].goalPoint = hxgl::S_VECTOR4{300.0f, 0.0f, 400.0f, 1.0f};
  sim->escorts.cursor = 7;
  sim->escorts.records[2].army = 101;
  InitBaseAiRecord(&sim->bases[2], 2);
  sim->bases[2].threatWord = 0xABCDu;
  PushSimList(&sim->bases[2].firstArmies, 12);
  sim->sideRequests[1].countdown = 33;
  sim->spawnSpots[5].stageObject = 9;
  sim->requests.requests[3].army = 17;
  sim->requests.requests[3].status = 1;
}

inline void FillCompanionsForSave(ReinforcementTable* reinforcements, EmplacementTable* emplacements,
                                  VisionMarkerPool* markers) {
  InitReinforcementTable(reinforcements);
  InitEmplacementTable(emplacements);
  InitVisionMarkerPool(markers);
  TakeReinforcementEntry(reinforcements, 1, 245);
  for (const int32_t type : {2, 4}) {
    const int32_t i = TakeEmplacementEntry(emplacements, type, 0);
    if (i < 0) continue;
    emplacements->entries[i].position[0] = 1234.0f;
    emplacements->entries[i].stageObject = 7 + i;
    emplacements->entries[i].range = 50;
  }
  markers->markers[0].duration = 120;
}

// The battle data section, the simulation section and the companion
// section (with the event state of a system holding one run-time event in
// the main queue) of a filled battle, or of a battle just set up when
// `filled` is false, one after the other as a save of it writes them.
// The battle objects' region holds the filled objects when the scene
// services in place carry the objects' writer. Needs the program heap;
// leaves no battle data pointer, player block, companion table, simulation
// block, stratagem board or battle object table behind that it did not
// find.
inline constexpr size_t kSavedBattleImageBytes =
    size_t{kBattleDataSectionBytes} + kSimulationSectionBytes + kBattleCompanionSectionBytes;
inline std::vector<uint8_t> BuildSavedBattleImage(bool filled) {
  auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  for (int32_t s = 0; s < kBattleDataSides; ++s) SetupBattleSideRecord(&block->sides[s], s);
  BattleDataBlock* before = GetBattleDataBlock();
  SetBattleDataBlock(block.get());
  const bool ownSim = GetBattleSimBlock() == nullptr;
  BattleSimBlock* sim = ownSim ? AllocSimBlock() : GetBattleSimBlock();
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  ReinforcementTable* reinforcements = AllocReinforcementTable();
  EmplacementTable* emplacements = AllocEmplacementTable();
  VisionMarkerPool* markers = AllocVisionMarkerPool();
  BattleEventSystem* events = AllocBattleEventSystem();
  if (events != nullptr) ResetBattleEventSystem(events);
  const bool ownBoard = GetStratagemBoard() == nullptr;
  StratagemBoard* board = AllocStratagemBoard();
  const bool ownObjects = GetBattleObjectTable() == nullptr;
  BattleObjectTable* objects = AllocBattleObjectTable();
  if (objects != nullptr) ConstructBattleObjectTable(objects);
  if (filled) {
    if (board != nullptr) {
      // One stratagem running, cast by army 4 on base 5.
      ActiveStratagem& running = board->records[3];
      running.state = kStratagemTimed;
      running.point = {1500.0f, 20.0f, 2500.0f, 1.0f};
      running.itemSlot = 2;
      running.stratagem = 44;
      running.caster = 4;
      running.base = 5;
      running.side = 0;
      running.timer = 900;
      running.chosen[1] = 3;
    }
    FillBattleForSave(block.get());
    FillPlayersForSave(players);
    if (objects != nullptr) FillBattleObjectsForSave(objects);
    if (reinforcements != nullptr && emplacements != nullptr && markers != nullptr) {
      FillCompanionsForSave(reinforcements, emplacements, markers);
    }
    if (sim != nullptr) FillSimulationForSave(sim);
    // A run-time event of id 100 with no commands: its 48-byte header.
    uint32_t words[12] = {0x80000000u | 48u, 0, 100, 0, 1536, 0, 0, 0, 0, 0, 0, 0};
    uint8_t bytes[48];
    std::memcpy(bytes, words, sizeof bytes);
    if (events != nullptr) PostBattleEvent(events, bytes, sizeof bytes);
  }
  auto snapshot = std::make_unique<BattleSnapshotBlock>();
  std::memset(static_cast<void*>(snapshot.get()), 0, sizeof(BattleSnapshotBlock));
  SaveBattleSections(snapshot.get());
  std::vector<uint8_t> image(snapshot->battleData, snapshot->battleData + kBattleDataSectionBytes);
  image.insert(image.end(), snapshot->battleSecond, snapshot->battleSecond + kSimulationSectionBytes);
  const uint8_t* companions = snapshot->battleSecond + kSimulationPartBytes;
  image.insert(image.end(), companions, companions + kBattleCompanionSectionBytes);
  ReleaseBattleEventSystem();
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
  ReleaseMarkerPool();
  ClearCurrentBattlePlayerBlock();
  if (ownSim) FreeSimBlock();
  if (ownBoard) ReleaseStratagemBoard();
  if (ownObjects) ReleaseBattleObjectTable();
  SetBattleDataBlock(before);
  return image;
}
