#include "game/battle/scene/battle_preparation.h"

#include "game/battle/scene/army_task.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/game_system.h"
#include "game/app/scene_main.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_record_copies.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/mode/side_level.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_resume.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/render/manager/render_mgr.h"

namespace {

// Game-mode flags read here (first word unless named B).
constexpr uint32_t kCostumeOfficersB = 0x400u;
// The same flag keeps a realm battle's entries where the realm put them.
constexpr uint32_t kOwnPlacementB = 0x400u;
constexpr uint32_t kSoloWithoutWithdraw = 0x800000u;  // bit 23

// CountEligibleUnitRows: the realm's costumes (word B 0x2 with the
// realm's option 0x2) or the low officers' (0x800, 0x1000 or 0x200), never
// under 0x400.
constexpr uint32_t kModeSlotOfficers = 0x400u;
constexpr uint32_t kRealmCostumesB = 0x2u;
constexpr uint32_t kRealmOptionCostumes = 0x2u;
constexpr uint32_t kLowOfficerCostumeFlags = 0x800u | 0x1000u | 0x200u;
constexpr int32_t kLastCostume = 63;
constexpr int32_t kKindOwnSlots = 11;
constexpr int32_t kKindRealm = 12;
// The battle start's opening run draws from the request's seed + 123, so
// it does not repeat the preparation's draws.
constexpr uint32_t kStartEventSeedOffset = 123;
// Frame results that end a battle before its players are bound.
constexpr int32_t kFrameResultsWithoutCameras[] = {2, 4, 5};
// AdjustForModeLevel: the candidate armies and the divisors of levels 3..5.
constexpr int32_t kFirstCandidateArmy = 2;
constexpr int32_t kLastCandidateArmy = 99;
constexpr int32_t kLevelDivisors[3] = {6, 4, 4};
constexpr uint32_t kArmyKeepsGrade = 0x10000u;
constexpr int32_t kHighestRaisedGrade = 2;
constexpr int32_t kHighestRating = 999;
constexpr int32_t kLastGateState = 82;

// Player 0 takes officers 0..1700 and 1702..2007.
bool IsPlayableOfficer(int32_t officer) {
  return (officer >= 0 && officer <= 1700) || (officer >= 1702 && officer <= 2007);
}

void RemoveFromRegularList(BattleSideRecord* side, int32_t army) {
  auto& list = side->regularArmies;
  int32_t kept = 0;
  const int32_t size = list.Size();
  // Entries beyond the armies name none and are dropped with it.
  for (int32_t n = 0; n < size; ++n) {
    if (list.entries[n] != army && list.entries[n] < kBattleArmies) list.entries[kept++] = list.entries[n];
  }
  list.count = kept;
}

void PlaceCameraBehindArmy(int32_t slot, const BattleArmyRecord& army) {
  const hxgl::S_VECTOR4 point{army.position[0], army.position[1], army.position[2], army.position[3]};
  PlaceCameraBehind(slot, point, army.angle);
}

// The players' entries among the resume record's unit entries: in index
// order, entries without a group skipped, an entry of a player's model row
// becomes that player's (a later one replaces an earlier); the scan stops
// once every player has one. Camera 0 goes behind player 0's entry (entry
// 0 when none), with two players camera 1 behind player 1's (entry 1).
void PlaceCamerasBehindSavedUnits(const BattlePlayerBlock& players) {
  const int32_t count = players.playerCount >= 2 ? 2 : 1;
  int32_t found[kBattlePlayerCount] = {-1, -1};
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    SavedUnitEntry entry;
    if (!GetResumeUnitEntry(u, &entry) || entry.group >= kBattleGroups) continue;
    for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
      if (entry.modelRow == players.players[p].modelRow) found[p] = u;
    }
    if (found[0] >= 0 && (count == 1 || found[1] >= 0)) break;
  }
  for (int32_t p = 0; p < count; ++p) {
    SavedUnitEntry entry;
    if (!GetResumeUnitEntry(found[p] >= 0 ? found[p] : p, &entry)) continue;
    const hxgl::S_VECTOR4 point{entry.position[0], entry.position[1], entry.position[2], 1.0f};
    PlaceCameraBehind(p, point, entry.heading);
  }
}

// A side's level for its bases' guards: the side's level word lowered by
// a draw, against the battle's level bands.
int32_t RollOpeningSideLevel(int32_t side) {
  int32_t lowest = 0;
  int32_t highest = 0;
  const BattleAiServices& ai = GetBattleAiServices();
  if (!ai.tuningParameter(kParamLevelLowest, &lowest)) lowest = 0;
  if (!ai.tuningParameter(kParamLevelHighest, &highest)) highest = 0;
  return RollSideLevel(side, -1, lowest, highest);
}

// A base's garrison army of side 0 or 1 at the base's own node.
void DeployOpeningGarrison(int32_t node, int32_t base, int32_t sideKey) {
  DeployBaseGarrison(node, base, sideKey, nullptr);
}

int32_t CurrentFrameResult() {
  const CSceneMain* scene = GetCurrentScene();
  return scene != nullptr ? scene->resultCode.load() : kFrameRunning;
}

// Written by the preparation on background reader 0, read by the records'
// set-up on the main thread once the job has finished.
std::atomic<bool> g_battleFilesLoaded{false};

}  // namespace

bool AreBattleFilesLoaded() { return g_battleFilesLoaded.load(std::memory_order_acquire); }

bool PrepareBattleData(BattleDataBlock* block) {
  if (block == nullptr) block = GetBattleDataBlock();
  if (block == nullptr) return false;
  g_battleFilesLoaded.store(false, std::memory_order_release);
  if (BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    ResetBattlePlayerRecords(players, TestGameModeFlags(kModeStageSwitch, 0));
  }
  const GameModeState* mode = GetGameModeState();
  // The load reads the new files into the buffer the queued script events
  // live in: the queues are emptied before it, so a load that fails leaves
  // no event pointing into bytes that are no longer a script.
  BattleEventSystem* events = GetBattleEventSystem();
  if (events != nullptr) ClearBattleEventSystem(events);
  // A battle whose files are missing or damaged ends here: nothing below
  // may run on the constructed records.
  if (!LoadBattleData(block, mode->stageId.load(), mode->battleId.load())) return false;
  g_battleFilesLoaded.store(true, std::memory_order_release);
  // The loaded script's events of group 0 and the active group wait in
  // their queues from here on (a second entry loads the same script again
  // into emptied queues, so nothing is queued twice).
  if (events != nullptr) ClearBattleEventsForBattle(events);
  PrepareLoadedBattleData(block);
  return true;
}

void RunBattleStartEvents() {
  BattleEventSystem* events = GetBattleEventSystem();
  if (events == nullptr) return;
  BattleSeedWindow window(static_cast<uint32_t>(GetBattleRequest()->seed) + kStartEventSeedOffset);
  RunOpeningEventsForBegin(events);
}

void PrepareLoadedBattleData(BattleDataBlock* block) {
  const GameModeState* mode = GetGameModeState();
  AssignAreaCells(block);
  ClaimAreaBases(block);
  BuildRouteCellLists(block);
  // The seed window opens before the realm's entry placement, which is the
  // first step that draws: the steps above take no draw, and the placement
  // repeats with its request like every set-up step after it.
  BattleSeedWindow window(static_cast<uint32_t>(GetBattleRequest()->seed));
  const int32_t kind = GetBattleSetupKind();
  const bool setUpBattle = kind >= 0 && kind <= kKindOwnSlots;
  const bool realmBattle = kind == kKindRealm && !TestGameModeFlags(0, kOwnPlacementB);
  if (kind == kKindRealm && block->requestSetup.placed == 0) PlaceRealmEntries(block);
  if (BattleSetup* setup = GetBattleSetup()) {
    if (setUpBattle) SetSideTroopTotals(block);
    // Kind 11 numbers its officers its own way, which is not built: its
    // slots keep the numbers the realm gave them.
    if (setUpBattle && kind != kKindOwnSlots) {
      BuildRouteTablesNow(block, GetRouteTableState());
      ChooseMainBases(block, kind);
      AssignInitialBaseOwners(block, kind);
      CollectSideBases(block);
      ChooseForwardBase(block, kind, 0, 1, GetRouteTableState());
      ChooseForwardBase(block, kind, 1, 0, GetRouteTableState());
      AssignBaseGuards(block);
      RefreshBaseConnections(block);
      BuildRouteTablesNow(block, GetRouteTableState());
      NumberRequestOfficers(setup);
    }
    if (realmBattle) NumberRequestOfficersFree(block, setup);
    // The request armies' placement and the side set-up entries' fill from
    // the request's slots are not built, so they do not run between the
    // shares and the purposes. The numbered officers go to the order
    // entries they name before the purposes read the entries' officers;
    // kind 11 numbers its own way (not built) and keeps the entries' own.
    if (setUpBattle) {
      SetSideShares(block, setup);
      if (kind != kKindOwnSlots) SetupArmySlots(block, setup);
      SetBattlePurposes(block, kind);
    }
    if (realmBattle) {
      SetSideShares(block, setup);
      SetupArmySlotsFree(block, setup);
      if (block->requestSetup.placed == 0) SetEntryMapPositions(block);
    }
  }
  SetMapPicture(block, kind, GetBattleRequest()->stageId);
  if (BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) SetupBattlePlayers(players);
  // The opening events run in the seed window, so the same request opens
  // the same way.
  BattleEventSystem* events = GetBattleEventSystem();
  if (events != nullptr) RunOpeningEventsForPreparation(events);
  // The sides' first entries, the purposes' army lists (the opening events
  // may have moved the armies they name) and the officer row bits. The
  // opening queue is drained again after them.
  FindSideFirstEntries(block);
  if (const auto buildLists = GetBattleRequestSetupOps().buildPurposeArmyLists) buildLists(block);
  BuildOfficerRowBits(block);
  if (events != nullptr) RunOpeningEvents(events);
  window.Close();

  CopySetupSidePairs(block);
  SetupSides(block);
  block->sides[0].controlFlag = 0;
  const int32_t commander = block->sides[1].commanderArmy;
  if (commander >= 0 && commander <= 48) block->sides[1].controlFlag = 1;
  if (BattleSimBlock* simulation = GetBattleSimBlock()) {
    ResetUnitRuntimeList(simulation);
    std::memset(simulation->workArea, 0, sizeof simulation->workArea);
    std::memset(simulation->cellSets, 0, sizeof simulation->cellSets);
    PrepareBlockedCells(*block, simulation);
  }
  if (TestAppBusyState() || GetGameSystem()->IsQuitting()) return;

  LinkAreasToRouteNodes(block);
  DeployArmies(block);
  if (kind == kKindOwnSlots) {
    ChooseMainBases(block, kind);
    AssignInitialBaseOwners(block, kind);
    CollectSideBases(block);
    RefreshBaseConnections(block);
    BuildRouteTablesNow(block, GetRouteTableState());
  }
  // Without the base kind table the strengths keep what the battle files
  // gave.
  const BattleSceneServices& services = GetBattleSceneServices();
  const BaseKindRow* kinds = services.baseKindRows != nullptr ? services.baseKindRows() : nullptr;
  if (kind >= 0 && kind <= kKindOwnSlots) AssignCellsToBases(block, kinds);
  // The garrison rolls draw from the generator's own state, after the
  // window.
  GarrisonSources sources;
  sources.levelValue = mode->garrisonLevel.load(std::memory_order_relaxed);
  sources.dispositionFlags = services.officerDispositionFlags;
  sources.kinds = kinds;
  InitBaseGarrisons(block, sources);
  // The guard soldiers are not built in the simulation: a base's guard is
  // not deployed, its garrison armies are.
  GarrisonDeployment deployment;
  deployment.sideLevel = &RollOpeningSideLevel;
  deployment.deployGarrisonArmy = &DeployOpeningGarrison;
  deployment.kinds = kinds;
  DeployBaseGarrisons(block, deployment);
  if (TestAppBusyState() || GetGameSystem()->IsQuitting()) return;
  RegisterBattleItems(block);
  ApplyBaseGimmickStates(block);
  AdjustForModeLevel(block);
  // Last, a resumed battle takes back its saved state.
  if (TestGameModeFlags(kModeResume, 0)) RestoreBattleFromResumeRecord(block);
}

BattleSeedWindow::BattleSeedWindow(uint32_t seed) : saved_(GetRandomSeed()) { SetRandomSeed(seed); }

BattleSeedWindow::~BattleSeedWindow() { Close(); }

void BattleSeedWindow::Close() {
  if (!open_) return;
  open_ = false;
  SetRandomSeed(saved_);
}

void SetupBattlePlayers(BattlePlayerBlock* players) {
  players->playerCount = TestGameModeFlags(kModeOnlineTwoPlayers | kModeTwoPlayers, 0) ? 2 : 1;
  const bool keepBit8 = TestGameModeFlags(kModeStageSwitch, 0);
  for (int32_t i = 0; i < kBattlePlayerCount; ++i) {
    BattlePlayerRecord& record = players->players[i];
    const uint16_t kept = static_cast<uint16_t>(record.flagWord & 0x100u);
    // The officer part: the binding and its counters.
    record.officer = -1;
    record.counters[0] = record.counters[1] = 0;
    record.costume[0] = record.costume[1] = 0;
    record.levels[0] = record.levels[1] = 0;
    record.largeCounters[0] = record.largeCounters[1] = 0;
    record.flagWord = keepBit8 ? kept : 0;
    record.playerIndex = i;
    record.modelRow = i == 0 ? kBattlePlayerModelRow0 : kBattlePlayerModelRow1;
  }
}

void AssignPlayerOfficer(BattleDataBlock* block, BattlePlayerBlock* players, int32_t player,
                         int32_t officer) {
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount) return;
  BattlePlayerRecord& record = players->players[player];
  if (player == 1) {
    players->playerCount = IsPlayableOfficer(officer) || officer == 2049 ? 2 : 1;
    record.modelRow = kBattlePlayerModelRow1;
  } else {
    if (!IsPlayableOfficer(officer)) return;
    players->playerCount = 1;
    record.modelRow = kBattlePlayerModelRow0;
  }
  if (IsOfficer(officer)) {
    record.officer = officer;
    const bool costumed = TestGameModeFlags(0, kCostumeOfficersB);
    // Not built, so left at 0: the costume bytes, which come from the
    // player's costume. The counters are the binding's own.
    record.largeCounters[0] = costumed ? kBoundOfficerLargeCounter : 0;
    record.largeCounters[1] = kBoundOfficerLargeCounter;
    record.counters[0] = kBoundOfficerCounters[0];
    record.counters[1] = kBoundOfficerCounters[1];
    // Byte C of the officer's level on the growth curve, capped at 8; 1
    // above level 98.
    const int32_t level = GetOfficerLevelC(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer)));
    record.levels[0] = record.levels[1] = static_cast<uint8_t>(level);
  }
  CountEligibleUnitRows();
  // The player's army is led by the officer's person (none above 2269).
  // The player's model row keeps its look: the binding of the row to the
  // officer's look is not built.
  if (block != nullptr && IsOfficer(officer)) {
    block->armies[player].officer = GetMasterRowPersonId(GetRootOfficerCharacter(officer));
  }
  // A resumed battle's player takes the state it was saved with.
  BattlePlayerRecord saved;
  if (TestGameModeFlags(kModeResume, 0) && GetResumePlayerRecord(player, &saved)) record = saved;
}

int32_t CountEligibleUnitRows() {
  if (TestGameModeFlags(kModeSlotOfficers, 0)) return 0;
  const auto optionFlags = GetBattleSceneServices().realmOptionFlags;
  const bool realmCostumes = TestGameModeFlags(0, kRealmCostumesB) && optionFlags != nullptr &&
                             (optionFlags() & kRealmOptionCostumes) != 0;
  const bool lowOfficerCostumes = !realmCostumes && TestGameModeFlags(kLowOfficerCostumeFlags, 0);
  if (!realmCostumes && !lowOfficerCostumes) return 0;
  CharacterTable* table = GetCharacterTable();
  if (table == nullptr) return 0;
  // Without the progress data there are no stored choices to give.
  const GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  if (progress == nullptr) return 0;
  int32_t written = 0;
  for (int32_t row = 0; row < kCharacterCount; ++row) {
    // The rows of kind 2308 or 2309, or of class byte 0..3, that name an
    // officer: those the battle shows as officers.
    if (!IsOfficerRowBitRow(row)) continue;
    CharacterRecord* record = GetCharacterRecord(table, row);
    const int32_t officer = GetCharacterField(record, CHARACTER_OFFICER);
    if (realmCostumes ? !IsPlayableOfficer(officer) : !(officer >= 0 && officer <= kLastLowOfficerId)) continue;
    // Only officers with a stored choice have one to give; the others keep
    // the row's own costume rather than a byte of -1.
    const int32_t costume = GetAvailableCostumeOf(officer, progress);
    if (costume < 0 || costume > kLastCostume) continue;
    SetCharacterField(record, CHARACTER_COSTUME, costume);
    ++written;
  }
  return written;
}

void BindPlayersToGroups(BattleDataBlock* block, BattlePlayerBlock* players, int32_t fromPlayer) {
  if (block == nullptr || players == nullptr) return;
  players->playerCount = GetBattleRequest()->playerCount >= 2 ? 2 : 1;
  for (int32_t i = std::max(fromPlayer, 0); i < players->playerCount; ++i) {
    BattlePlayerRecord& record = players->players[i];
    const BattleArmyRecord& army = block->armies[i];
    record.army = i;
    record.side = army.side;
    record.shownSide = army.side;
    record.group = army.group;
    // The player's group is led by the player's own model row, which the
    // unit binding reads as its leader's row.
    if (army.group >= 0 && army.group < kBattleGroups) block->groups[army.group].masterRow = record.modelRow;
  }
}

void AdjustForModeLevel(BattleDataBlock* block) {
  const int32_t level = GetGameModeLevel();
  BattleSideRecord& side0 = block->sides[0];
  int32_t rating = side0.rating;
  if (level == 0) rating += kModeLevelRatingStep;
  if (TestGameModeFlags(kModeTwoPlayers, 0)) rating -= kModeLevelRatingStep;
  side0.rating = std::clamp(rating, 0, kHighestRating);
  if (level < 3 || level > 5) return;

  int32_t candidates[kLastCandidateArmy - kFirstCandidateArmy + 1];
  int32_t count = 0;
  for (int32_t army = kFirstCandidateArmy; army <= kLastCandidateArmy; ++army) {
    const int32_t armySide = block->armies[army].side;
    if (armySide != 0 && armySide != 1) continue;
    if ((side0.relationMask & (1u << armySide)) == 0) continue;
    candidates[count++] = army;
  }
  int32_t raise = count / kLevelDivisors[level - 3];
  while (raise-- > 0 && count > 0) {
    const int32_t pick = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count)));
    BattleArmyRecord& army = block->armies[candidates[pick]];
    candidates[pick] = candidates[--count];
    if ((army.flagsB & kArmyKeepsGrade) != 0) continue;
    if (army.grade <= kHighestRaisedGrade) ++army.grade;
    army.gradeShown = army.grade;
  }
}

int32_t GetTroopTier(uint32_t troops) {
  if (troops <= 4999) return 0;
  if (troops <= 24999) return 1;
  if (troops <= 44999) return 2;
  if (troops < 65000) return 3;
  return 4;
}

void SetSideTroopTotals(BattleDataBlock* block) {
  const BattleSetup* setup = GetBattleSetup();
  if (block == nullptr || setup == nullptr) return;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const int32_t count = setup->sides[s].header.sideValue;
    BattleSideRecord& side = block->sides[s];
    side.troops = count > 0 ? static_cast<uint32_t>(count) : 0u;
    side.troopTier = GetTroopTier(side.troops);
  }
}

void PlaceBattleItems(const BattleItemPlacement (&placements)[kBattleItemPlacements], ItemTable* items,
                      WeaponTable* weapons, const AnimalTable* animals) {
  const ItemRecord* fallback = GetItemRecord(items, 0);
  if (fallback == nullptr) return;
  const int32_t defaultKind = GetItemEffectKind(fallback);
  const int32_t defaultParameter = GetItemSecondKind(fallback);
  const int32_t defaultValue = GetItemAmount(fallback);
  for (int32_t n = 0; n < kBattleItemPlacements; ++n) {
    const BattleItemPlacement& placement = placements[n];
    const int32_t slot = kFirstBattleItemSlot + n;
    const int32_t kind = placement.kind;
    if (kind < 0 || kind > kItemEffectKindMax || kind == 12 || kind == 13) continue;
    if (kind == kWeaponItemKind) {
      const bool loaded = IsWeaponValid(GetWeaponRecord(weapons, placement.weapon));
      if (!loaded || !PlaceWeaponItem(items, slot, placement.weapon)) {
        SetStageItemSlot(items, slot, defaultKind, defaultParameter, defaultValue);
      }
    } else if (kind == 11) {
      const int32_t row = placement.itemRow;
      const AnimalRecord* animal = row >= 1 ? GetAnimalRecord(animals, row) : nullptr;
      const bool usable = animal != nullptr && IsAnimalValid(animal) &&
                          !((animal->flags & 0x2u) != 0 && (animal->state & 0x1u) != 0);
      if (!usable) SetStageItemSlot(items, slot, defaultKind, defaultParameter, defaultValue);
    } else {
      SetStageItemSlot(items, slot, kind, placement.parameterB, placement.parameterA);
    }
  }
}

void RegisterBattleItems(BattleDataBlock* block) {
  if (block == nullptr || TestGameModeFlags(kModeResume, 0)) return;
  PlaceBattleItems(GetBattleTables().itemPlacements, GetItemTable(), GetWeaponTable(), GetAnimalTable());
}

int32_t AdjustGateState(int32_t state, int32_t level) {
  if (state < 0 || state > kLastGateState) return -1;
  if (level > 4) {
    if (state >= 1 && state <= 3) return 0;
    if (state == 5 || state == 6) return 4;
  }
  return state;
}

void ApplyBaseGimmickStates(BattleDataBlock* block) {
  if (block == nullptr || TestGameModeFlags(kModeResume, 0)) return;
  const auto setState = GetBattleScriptServices().setStageGimmickState;
  if (setState == nullptr) return;
  const int32_t level = GetGameModeValue13();
  const BattleTables& tables = GetBattleTables();
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const int32_t state = AdjustGateState(tables.baseGateStates[b], level);
    if (state >= 0) setState(kFirstBaseGimmickObject + b, state);
  }
}

void PlaceBattleCameras(BattleDataBlock* block) {
  const int32_t result = CurrentFrameResult();
  for (int32_t code : kFrameResultsWithoutCameras) {
    if (result == code) return;
  }
  if (block == nullptr) block = GetBattleDataBlock();
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (block == nullptr || players == nullptr) return;
  BindPlayersToGroups(block, players, 0);
  const BattleRequest* request = GetBattleRequest();
  AssignPlayerOfficer(block, players, 0, request->playerOfficer[0]);
  AssignPlayerOfficer(block, players, 1, request->playerOfficer[1]);
  if (TestGameModeFlags(kModeResume, 0)) {
    // A resumed battle keeps the armies and flags its saved state gives
    // back; its cameras go behind the players' saved units.
    PlaceCamerasBehindSavedUnits(*players);
  } else {
    if (players->playerCount == 1 && !TestGameModeFlags(kSoloWithoutWithdraw, 0)) {
      // Army 1 leaves play, and the simulation stops driving it.
      WithdrawArmy(block, 1, true);
      RemoveFromRegularList(&block->sides[0], 1);
      block->armies[1].side = kBattleNoSide;
      if (ArmyAiRecord* simulated = GetArmyAiRecord(1)) simulated->flags &= ~kArmyAiActive;
    }
    PlaceCameraBehindArmy(0, block->armies[0]);
    if (players->playerCount == 2) {
      SetGameFlags(kModeTwoPlayers, 0);
      PlaceCameraBehindArmy(1, block->armies[1]);
    }
  }
  // The side set-up bonuses, once the players' armies are bound.
  ApplySideSetupBonuses(0);
  ApplySideSetupBonuses(1);
}
