#pragma once
// The battle data preparation: the one-time step that brings the battle
// data block from its set-up state to the opening of the requested battle
// (PrepareBattleData), and the players' binding that follows it
// (PlaceBattleCameras). Run by the stage load job on background reader 0
// through CBattleMain::StepBattleData; the AI thread and the sort worker
// are idle then.
//
// The seeded steps run in a seed window (BattleSeedWindow): the shared
// generator's state is saved, replaced by the battle request's seed and put
// back afterwards, so one request prepares one opening whatever the
// generator held before. Inside the window run the battle's set-up from
// the scene request (battle_request_setup.h: the realm's entry placement,
// the main bases, the opening owners, the forward bases and guards, the
// officers' entry numbers, the shares, the purposes and the map picture)
// and the opening events.
//
// The battle files' load (LoadBattleData, game/battle/script/) fills the
// side rows, the order entries, the bases (with their route-node lists),
// the grid, the map record and the switch table; when a file is missing or
// damaged PrepareBattleData returns after the player records' reset and
// nothing later runs on the constructed records. After a load,
// PrepareLoadedBattleData runs, in this order: the grid cells' and bases'
// areas, the route nodes' cell lists; in the seed window the realm's entry
// placement (kind 12), with a battle set-up the sides' troops and, in
// kinds 0..10, the route tables, the main bases, the opening owners, the
// sides' base lists, the forward bases, the guards, the connections, the
// route tables again and the officers' entry numbers; the kind-12 officers'
// entries; the shares, the numbered officers into their order entries
// (kinds 0..10) and the purposes (kinds 0..11), or the shares, the
// kind-12 officers into their entries and the map positions (kind 12);
// the map picture, the players' set-up, the opening events, the sides'
// first entries, the purposes' army lists and the officer row bits, the
// second opening drain; after the window the side values, SetupSides with
// the lead armies and the hostile-side masks, the control flags, the
// busy gate (TestAppBusyState), the areas' route nodes, DeployArmies, in
// kind 11 the main bases by role and the opening owners from the base
// set-up table, the cells' bases and strengths (by the base kind table,
// BattleSceneServices::baseKindRows), the garrison rolls with the side
// set-up bonuses and the garrison armies, the busy and quit gate, the
// items, the gate states and AdjustForModeLevel.
//
// The load does not fill the route nodes' links, zones, states and owner
// flags, the bases' owners from the map, their start sides and defence
// counts, the stage layout's map slots, level table and base roles, or the
// base share constants (their files' layouts are not fixed), nor the item
// placements and the bases' gate states (battle_tables.h). Not built, so
// not run: the request armies' placement and the set-up entries' fill from
// the request's slots, the kind-11 officer numbering, the bases' guard
// soldiers (the simulation's guard deployment). The simulation block's
// unit list and work areas are reset, and the blocked cells
// (PrepareBlockedCells) are marked once the simulation's cell and
// steepness tests are installed.
//
// PlaceBattleCameras runs after the preparation, only when the files
// loaded: the players' binding, army 1's withdrawal with one player and
// the cameras behind armies 0 and 1; in a resumed battle (game-mode flag
// 0x20000) the players take their saved records and the cameras go behind
// the players' saved units (battle_resume.h); last, both sides' set-up
// bonuses (ApplySideSetupBonuses) are added, in place of the ones the
// garrison rolls added, so the sides hold them once. A resumed battle's
// preparation ends with the restore of its saved state
// (RestoreBattleFromResumeRecord).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"

// Model rows of the two players.
inline constexpr int32_t kBattlePlayerModelRow1 = 2309;
// Values AssignPlayerOfficer gives a bound officer's counters.
inline constexpr int32_t kBoundOfficerCounters[2] = {500, 100};
inline constexpr int32_t kBoundOfficerLargeCounter = 100000;
// AdjustForModeLevel's rating step.
inline constexpr int32_t kModeLevelRatingStep = 75;

// The whole preparation on `block` (the current block when null); false
// when there is no block or its battle files did not load, so the players
// are only reset and nothing may be bound to the constructed records.
bool PrepareBattleData(BattleDataBlock* block);
// Whether the last preparation's battle files loaded (false from the
// start of a preparation until its load succeeded).
bool AreBattleFilesLoaded();
// The battle start's opening run (the start step of the preparation
// job, and the last event step of the battle records' set-up): the
// opening queue drained with the event system's begin bit set and a
// pending group change applied, in a seed window of the battle request's
// seed + 123. Nothing without an event system.
void RunBattleStartEvents();
// Everything after the files' load, once the battle files are in the block.
void PrepareLoadedBattleData(BattleDataBlock* block);

// The seed window: made with the battle request's seed, it saves the
// shared generator's state and loads the seed; Close (or the destructor)
// puts the saved state back, once.
class BattleSeedWindow {
 public:
  explicit BattleSeedWindow(uint32_t seed);
  ~BattleSeedWindow();
  BattleSeedWindow(const BattleSeedWindow&) = delete;
  BattleSeedWindow& operator=(const BattleSeedWindow&) = delete;
  void Close();

 private:
  uint32_t saved_;
  bool open_ = true;
};

// The player count (2 with game-mode flag 0x800000 or 0x1, else 1), each
// record's officer part reset, its player index and model row.
void SetupBattlePlayers(BattlePlayerBlock* players);
// Binds officer `officer` to player 0 or 1: player 1's count (2 for a
// playable officer or 2049, else 1) and row 2309; player 0 only for a
// playable officer (0..1700, 1702..2007), count 1 and row 2308. An officer
// 0..2102 gets the binding's counters and both level bytes from its level
// (GetOfficerLevelC: the growth curve's byte C capped at 8, 1 above level
// 98), CountEligibleUnitRows runs, and the
// player's army takes the person of the officer's master row (-1 above
// 2269) as its officer word. A resumed battle's player then takes its
// saved record.
void AssignPlayerOfficer(BattleDataBlock* block, BattlePlayerBlock* players, int32_t player,
                         int32_t officer);
// The officer master rows that show their officers' stored costumes,
// run by every player binding. Unless game-mode flag 0x400: with flag 2 of
// word B and the realm's option 0x2 (BattleSceneServices::
// realmOptionFlags), the officer rows of the officer row bits
// (IsOfficerRowBitRow: kind word 2308 or 2309, or class byte 0..3) whose
// officer is playable (0..1700, 1702..2007); else, with one of
// the flags 0x800, 0x1000 or 0x200, those of them whose officer is 0..99.
// A row takes its officer's available stored costume
// (GetAvailableCostumeOf); an officer without a stored choice (-1) keeps
// the row's own byte. The number of rows written; 0 without the character
// table or the progress data.
int32_t CountEligibleUnitRows();
// Player i (below the request's player count, 1 or 2) takes army i, its
// side and its group.
void BindPlayersToGroups(BattleDataBlock* block, BattlePlayerBlock* players, int32_t fromPlayer);
// Side 0's rating by the mode level and the flags, and at levels 3..5 the
// raised grades of a share of side 0's enemy armies (shared generator).
void AdjustForModeLevel(BattleDataBlock* block);
// The tier of a troop count: 0 up to 4,999, 1 up to 24,999, 2 up to
// 44,999, 3 below 65,000, else 4.
int32_t GetTroopTier(uint32_t troops);
// Each side's troops from the battle set-up's side troop count (a
// negative count as none) and their tier; nothing without a set-up.
void SetSideTroopTotals(BattleDataBlock* block);

// The stage item slot of the first item placement; placement n fills
// slot kFirstBattleItemSlot + n.
inline constexpr int32_t kFirstBattleItemSlot = 53;
// Fills the stage item slots from the placements: kinds outside 0..23
// and kinds 12 and 13 place nothing; kind 9 places its weapon when the
// weapon record is loaded (own index 0..4943, type 0..124) and may be
// placed, else the default item (item 0's kind, second kind and amount);
// kind 11 places nothing for a loaded item row 1..279 (animal index
// 0..279, person 0..2269) unless it is both flagged (flag bit 1) and
// hidden (state bit 0), which gives the default item; any other kind
// sets (kind, parameter B, parameter A). Missing tables place nothing.
void PlaceBattleItems(const BattleItemPlacement (&placements)[kBattleItemPlacements], ItemTable* items,
                      WeaponTable* weapons, const AnimalTable* animals);
// Unless resuming: the battle's item placements into the item table.
void RegisterBattleItems(BattleDataBlock* block);

// The first stage gimmick object of the bases; base b's is this + b.
inline constexpr int32_t kFirstBaseGimmickObject = 668;
// A base's gate state as the stage takes it: -1 (none) for a state
// outside 0..82; at a level above 4 states 1..3 become 0 and 5 and 6
// become 4.
int32_t AdjustGateState(int32_t state, int32_t level);
// Unless resuming: each base's gate state (by the effective mode) to its
// stage gimmick object; nothing while the stage's gimmicks are not joined.
void ApplyBaseGimmickStates(BattleDataBlock* block);

// Unless the current frame ended with 2, 4 or 5: the players bound to
// their groups and officers. Outside a resumed battle: with one player
// (and game-mode bit 23 clear) army 1 leaves play; camera 0 goes behind
// army 0 (its position and angle), and with two players the two-player
// flag is set and camera 1 goes behind army 1. A resumed battle (flag
// 0x20000) keeps army 1 and the flags as restored, and its cameras go
// behind the players' saved units.
void PlaceBattleCameras(BattleDataBlock* block);
