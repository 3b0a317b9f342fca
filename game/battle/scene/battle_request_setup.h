#pragma once
// The battle's set-up from the scene request (the realm's BattleSetup:
// its battle kind, two sides of officer slots, their counts and setting
// bytes) on the loaded battle data: the stage's areas given to the grid
// cells and the bases, each side's main and forward base, the other bases'
// guard states, the request officers' entry numbers, the realm's entry
// placement on the stage layout's map slots, the sides' shares, the map
// picture, the battle purposes, the sides' first entries and the officer
// row bits. The battle data preparation (PrepareLoadedBattleData,
// battle_preparation.h) runs them in their fixed order among its own steps,
// inside its seed window of the battle request's seed, so one request sets
// the battle up one way.
//
// A base's part in the battle is its `kind`: 1 its side's main base (the
// opening owners keep it and make it the side's home base), 2 guarded, 3
// the forward base, 4 left as it is; its `state` names the main base (0)
// and the forward base (1). The garrison rolls after the set-up leave the
// main and forward bases' states alone.
//
// The request is data from the realm: every index it gives (officer ids,
// entry numbers, area codes, slots, neighbours, followed entries) is
// range-checked and an entry that names something out of range is skipped.
//
// Records: an area entry names an area code (128 and above: unused) and the
// base that owns the area (20 none); a grid cell names two area codes (its
// two route node bytes) and the area entry it lies in (24 none); a base
// names its area entry (24 none), its start side and defence count. The
// set-up's own records (placement data, map-slot choices, picture,
// purposes, base roles, side base lists and level bands, shares, the stage
// layout's map slots and level table) are BattleDataBlock::requestSetup.
// A request slot's officer is `officer` (0..2102), its role `kind` (1 the
// first player, 2 the second), its commander mark bit 0x2 of `flags` and
// its entry number `positionKey`. A request side's setting byte is its
// first colour (0..12).
//
// Not built: the entry placement of kinds 0..10 (the request armies at the
// sides' base points with their groups' levels: the points and the level
// draw are built) and the side set-up
// entries' fill from the request's slots: the slot's six member codes and
// its count have no named place in the realm's slot record yet.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_setup.h"

struct RouteBuildState;

// What the set-up asks of owners not built yet; each null member gives the
// answer named beside it.
struct BattleRequestSetupOps {
  // The battle data's open-field test. Null: false.
  bool (*openField)() = nullptr;
  // The stage picture table's entry for stage 0..23. Null: -1.
  int32_t (*stagePicture)(int32_t stage) = nullptr;
  // The purpose definition row of purpose `number` (0..31): six place
  // kinds. Null or false: every place empty.
  bool (*purposeKinds)(int32_t number, uint8_t kinds[6]) = nullptr;
  // Row `number` of the purpose text table. Null: no text.
  const char* (*purposeText)(int32_t number) = nullptr;
  // The person id of entry `entry`'s officer (-1 none). Null: -1.
  int32_t (*entryPerson)(int32_t entry) = nullptr;
  // The purposes' army lists rebuilt. Null: nothing.
  void (*buildPurposeArmyLists)(BattleDataBlock* block) = nullptr;
  // Whether officer master row `row` takes a bit in the first officer row
  // set. Null: no row does.
  bool (*officerRowEligible)(int32_t row) = nullptr;
  // The request's map setting and the realm's battle setting bytes. Null:
  // 0.
  int32_t (*mapSetting)() = nullptr;
  int32_t (*battleSetting)() = nullptr;
};
const BattleRequestSetupOps& GetBattleRequestSetupOps();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleRequestSetupOps(const BattleRequestSetupOps* ops);
// What production installs (InstallBattleScene): the answers the loaded
// master data and texts give (purposeText, entryPerson,
// officerRowEligible, below); the other members stay null until their
// owners exist.
const BattleRequestSetupOps& GetMasterDataRequestSetupOps();
// Whether officer master row `row` takes its bit in the first officer row
// set: its kind word is 0..2359 and either 2308, 2309 or a row of class
// byte 0..3, and its officer id is 0..2102. False for a row outside
// 0..2359 or without a loaded table.
bool IsOfficerRowBitRow(int32_t row);
// The person id (0..2269) of order entry `entry`'s officer: the officer
// word (0..2102) by its character row, else the officer of the entry's
// lead group row. -1 for an entry out of 0..119, without a block, without
// an officer or with a row or person out of range.
int32_t GetEntryOfficerPerson(const BattleDataBlock* block, int32_t entry);

// For each area entry i whose code c is below 128, every grid cell whose
// first or second area code is c takes area entry i (a later entry wins a
// cell that matches two). Nothing without a block.
void AssignAreaCells(BattleDataBlock* block);
// Each base in the battle world whose area entry a is below 24: when
// entry a is unused or owned already, the base's area entry becomes 24;
// otherwise the base owns entry a (the first base in index order wins an
// area). Bases outside the world keep theirs. Nothing without a block.
void ClaimAreaBases(BattleDataBlock* block);

// Side `side`'s main base: kind 11, the first base in the world whose role
// record names the side with role 1 (flag 0x2 set; none: nothing changes);
// other kinds, a random base in the world with the side's start side (base
// 0 when there is none, unless base 0 is the other side's main base
// already: then nothing changes). The base gets kind 1, state 0 and the
// side as owner, and becomes the side's main base.
void ChooseMainBase(BattleDataBlock* block, int32_t kind, int32_t side);
void ChooseMainBases(BattleDataBlock* block, int32_t kind);
// Kinds 0, 1 and 10: side `side`'s forward base (kind 3, state 1), the
// candidate nearest its main base among those lying about as well between
// the two main bases as the best. Kinds 0 and 1 only when the side's level
// reaches the forward-base threshold. The distances are route table B's,
// a source's column built first while the build given by `routes` runs
// (null: the table as it stands).
void ChooseForwardBase(BattleDataBlock* block, int32_t kind, int32_t side, int32_t enemy,
                       RouteBuildState* routes = nullptr);
// The bases outside kinds 1, 3 and 4: undefended ones guarded (kind 2),
// the others by their side's level band a share guarded, the rest kind 0.
void AssignBaseGuards(BattleDataBlock* block);
// The band 0..4 of a side's strength value against the battle's level
// parameters; a negative mode steps the shared generator once when the
// band step is above 1.
int32_t GetSideLevelBand(int32_t value, int32_t mode);
// The sides' base lists (requestSetup.sideBases), side 0 then side 1
// (RebuildSideBaseList).
void CollectSideBases(BattleDataBlock* block);
// Side `side`'s base list (requestSetup.sideBases) made anew from the
// bases in the world it owns: its main bases (kind 1) first, the last
// found leading, then the others in index order; unused entries 20. Run at
// set-up and whenever a base changes hands. Nothing for a side outside
// 0..1 or without a block.
void RebuildSideBaseList(BattleDataBlock* block, int32_t side);

// The entry numbers the request officers' roles give (an officer 0..2102
// only): a player's slot (role 1 or 2) entry 0 or 1, a marked commander
// that is no player its side's default entry (2 for side 0, 21 for side
// 1); every other slot keeps its entry number. Nothing without a request.
void SetupEntryModes(BattleSetup* request);
// Entry numbers for the request's officers (battle kinds): the roles'
// numbers (SetupEntryModes), then the others by slot.
void NumberRequestOfficers(BattleSetup* request);
// Kind 12: each side's non-player officers take the next usable entry
// (2..10 side 0, 11..20 side 1), 250 when none is left.
void NumberRequestOfficersFree(const BattleDataBlock* block, BattleSetup* request);
// The numbered officers given to the army order entries they name: for
// entry e of side 0's range 2..20 (side 1's 21..40) the first officer
// (0..2102) of the side whose entry number is e becomes the entry's
// officer word; an entry no officer names keeps its own. The kind-12 form
// fills the entries 2..10 from side 0 and 11..20 from side 1. Nothing
// without a block or a request.
void SetupArmySlots(BattleDataBlock* block, const BattleSetup* request);
void SetupArmySlotsFree(BattleDataBlock* block, const BattleSetup* request);
// Each side's share value by its officer count and its side byte.
void SetSideShares(BattleDataBlock* block, const BattleSetup* request);

// Kind 12: the realm's entries on the stage layout's map slots: free
// entries, fixed entries, then followers (twice).
void PlaceRealmEntries(BattleDataBlock* block);
// Kind 12: each placed entry at its slot's point and direction.
void SetEntryMapPositions(BattleDataBlock* block);
// The map record's picture (615 with the map setting, else the stage's
// picture, else 850).
void SetMapPicture(BattleDataBlock* block, int32_t kind, int32_t stage);
// The two battle purposes by the battle kind.
void SetBattlePurposes(BattleDataBlock* block, int32_t kind);
// The first entry (2..99) of each side (250 when the side has none);
// entries on no side are skipped.
void FindSideFirstEntries(BattleDataBlock* block);
// The first officer row set from the officer master rows; the other
// three sets are left alone, and so is the first while the master rows
// are not joined (officerRowEligible null).
void BuildOfficerRowBits(BattleDataBlock* block);

// The points and levels the request armies' placement draws: a point of
// side `side`'s main base (with `fixed`, or when the drawn route node index
// is 0, the base position moved 500 units along its facing; else that
// route node's position), a point of a random base of the side's base list
// (false, `out` untouched, when the side has none or no main base), and a
// group level from the stage layout's level table (2 when no entry fits).
bool PickMainBasePoint(const BattleDataBlock* block, int32_t side, bool fixed, float out[4]);
bool PickSideBasePoint(const BattleDataBlock* block, int32_t side, float out[4]);
int32_t PickGroupLevel(const BattleDataBlock* block, int32_t level);
