/*
 * Lists the game state's tables in one constant array whose order drives the root: it allocates,
 * resets, saves and reverts from the front and releases from the back. Each row pairs descriptive
 * data with a set of function pointers, and two flags decide whether the root's reset and release
 * reach it. The templates below turn singleton ids into such function sets, so the root can treat
 * singletons like record tables. Compile-time checks tie the array to the table ids and to the
 * number of singletons, since look-ups index it directly.
 */
#include "game/data/state/game_state_catalogue.h"

// Sections: singleton entries, the catalogue, look-ups.

#include <iterator>

#include "game/data/state/animal_record.h"
#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/entry_name_buffer.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/param_block.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/spare_container.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table30_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/threshold_block.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/state/work_record220.h"

namespace {

// ------------------------------------------------------- singleton entries
// Every singleton row carries its size, the battle set-up's included. A row
// of size 0 (a layout not yet known) would have no block: creating it is
// skipped rather than failed, and its accessors answer the null pointer as
// they do for an exhausted heap.
template <int32_t Id>
bool AllocateSingleton() {
  // True here means "nothing to do", not "block made": InitGameState carries on to the next row.
  // An id out of range also has size 0 and would pass the same way.
  if (GetGameSingletonSize(Id) == 0) return true;
  // Also true when the block already exists, in which case its contents are kept. On false
  // InitGameState stops at this entry and reports its name as the failed table.
  return CreateGameSingleton(Id);
}

// The function pointers in an entry take no argument, so the id is fixed through the template
// parameter and each singleton gets its own function. Releasing an absent block does nothing, so a
// second release is harmless.
template <int32_t Id>
void ReleaseSingleton() {
  ReleaseGameSingleton(Id);
}

// A new game re-initialises the singletons through their own rules, not
// through the game state's reset, so their entry's reset does nothing.
template <int32_t Id>
constexpr GameStateTableOps SingletonOps(const char* name) {
  // The reset is an empty function and not null, while the two null pointers keep singletons out
  // of the save and revert walks, which skip entries without those functions. The block size comes
  // from the singleton table, not from the bytes column of the catalogue, so a change of size has
  // to be made in both places.
  return {name, AllocateSingleton<Id>, [] {}, ReleaseSingleton<Id>, nullptr, nullptr};
}

// The order of these definitions has no effect at run time; only the order of the rows in
// kCatalogue decides when a block is created or freed. The name given here is the one reported on
// a failed allocation, separate from the name in the catalogue row.
#define SINGLETON_OPS(var, id, name) \
  constexpr GameStateTableOps var = SingletonOps<id>(name)

// Row 37: the realm chain's singletons.
SINGLETON_OPS(kRealmPlayerOps, GAME_SINGLETON_REALM_PLAYER_RECORD, "RealmPlayerRecord");
SINGLETON_OPS(kBattleSetupOps, GAME_SINGLETON_BATTLE_SETUP, "BattleSetup");
SINGLETON_OPS(kForceSlotsOps, GAME_SINGLETON_FORCE_SLOTS, "ForceSlotTable");
SINGLETON_OPS(kWorkRecord28TableOps, GAME_SINGLETON_WORK_RECORD28_TABLE, "WorkRecord28Table");
// WorkRecord220Table comes before this one in the catalogue but has no definition here: its row
// points to kWorkRecord220TableOps, which an included header supplies.
SINGLETON_OPS(kRealmTable2Ops, GAME_SINGLETON_REALM_TABLE2, "RealmTable2");
SINGLETON_OPS(kRealmTable6Ops, GAME_SINGLETON_REALM_TABLE6, "RealmTable6");
SINGLETON_OPS(kRealmTable0Ops, GAME_SINGLETON_REALM_TABLE0, "RealmTable0");
SINGLETON_OPS(kWork576x68Ops, GAME_SINGLETON_WORK_576X68, "WorkTable576x68");
SINGLETON_OPS(kRealmTable7Ops, GAME_SINGLETON_REALM_TABLE7, "RealmTable7");
SINGLETON_OPS(kWorkValueTableOps, GAME_SINGLETON_WORK_VALUE_TABLE, "WorkValueTable");
// This id is the last in the singleton enum, yet its catalogue row stands between WorkValueTable
// and RealmTable5. Creation follows the catalogue, so the two orders need not agree.
SINGLETON_OPS(kRealmTable1Ops, GAME_SINGLETON_REALM_TABLE1, "RealmTable1");
SINGLETON_OPS(kRealmTable5Ops, GAME_SINGLETON_REALM_TABLE5, "RealmTable5");
SINGLETON_OPS(kWeaponKindTableOps, GAME_SINGLETON_WEAPON_KIND_TABLE, "WeaponKindTable");
SINGLETON_OPS(kWorkRecord24TableOps, GAME_SINGLETON_WORK_RECORD24_TABLE, "WorkRecord24Table");
SINGLETON_OPS(kRealmTable13Ops, GAME_SINGLETON_REALM_TABLE13, "RealmTable13");
SINGLETON_OPS(kWorkRecord8TableOps, GAME_SINGLETON_WORK_RECORD8_TABLE, "WorkRecord8Table");
SINGLETON_OPS(kRealmTable9Ops, GAME_SINGLETON_REALM_TABLE9, "RealmTable9");
SINGLETON_OPS(kRealmTable14Ops, GAME_SINGLETON_REALM_TABLE14, "RealmTable14");
SINGLETON_OPS(kRealmTable10Ops, GAME_SINGLETON_REALM_TABLE10, "RealmTable10");
SINGLETON_OPS(kRealmTable8Ops, GAME_SINGLETON_REALM_TABLE8, "RealmTable8");
SINGLETON_OPS(kWorkRecord96TableOps, GAME_SINGLETON_WORK_RECORD96_TABLE, "WorkRecord96Table");
SINGLETON_OPS(kRealmTable19Ops, GAME_SINGLETON_REALM_TABLE19, "RealmTable19");
// The one block from the general free store. Nothing differs here, because CreateGameSingleton and
// ReleaseGameSingleton read the source from the block's row and choose the allocator themselves.
SINGLETON_OPS(kEventRunTableOps, GAME_SINGLETON_EVENT_RUN_TABLE, "EventRunTable");
// Row 38: created by the root itself, in this order.
SINGLETON_OPS(kEditScenarioOps, GAME_SINGLETON_EDIT_SCENARIO, "EditScenarioBlock");
SINGLETON_OPS(kCalendarOps, GAME_SINGLETON_REALM_CALENDAR, "RealmCalendarBlock");
// The influence table sits between the calendar and these slots in the catalogue. Its row uses
// kInfluenceTableOps, which also comes in from an included header.
SINGLETON_OPS(kOfficerSlotsOps, GAME_SINGLETON_REALM_OFFICER_SLOTS, "RealmOfficerSlots");
SINGLETON_OPS(kLandOps, GAME_SINGLETON_LAND_TABLE, "LandTable");
SINGLETON_OPS(kInfluenceNamesOps, GAME_SINGLETON_INFLUENCE_NAMES, "InfluenceNameTable");

#undef SINGLETON_OPS

// ----------------------------------------------------------- the catalogue
constexpr bool kReset = true;
// For the reset column. ResetGameState passes over such a row even if its entry has a reset
// function. Singleton rows use it too, which together with their empty reset leaves their contents
// alone when the game state is reset.
constexpr bool kKeep = false;
// For the release column, read by ReleaseGameState as it walks from the last row to the first.
constexpr bool kFreed = true;
// Only row 33 uses this. ReleaseGameState leaves that table in place, but a later InitGameState
// still calls its allocate, which therefore has to accept a table that already exists.
// ReleaseTable called with its id ignores the flag and frees it.
constexpr bool kKept = false;

// Rows with a null ops pointer wait for their record's code; their size and
// initial state are what that code must give them.
constexpr GameStateCatalogueRow kCatalogue[] = {
    {1, "SystemOptionRecord", 224, "option defaults", &kSystemOptionTableOps, kReset, kFreed},
    {2, "EntryNameBuffer", 13, "empty text", &kEntryNameBufferOps, kReset, kFreed},
    {3, "GameProgressData", 2 * 38968, "progress defaults in copy 0", &kGameProgressTableOps, kReset, kFreed},
    {4, "CharacterRecord", 2 * 2360 * 72, "first copy zero", &kCharacterTableOps, kReset, kFreed},
    {5, "GrowthRecord", 100 * 232, "record defaults", &kGrowthTableOps, kReset, kFreed},
    {6, "OfficerRecord", 2103 * 212, "record defaults", &kOfficerTableOps, kReset, kFreed},
    {7, "CostumeTable", 100 * 64 + 100, "every byte 0xFF", &kCostumeTableOps, kReset, kFreed},
    {8, "GrowthCurveBlock", 696, "zero", &kGrowthCurveBlockOps, kReset, kFreed},
    {9, "ThresholdBlock", 20, "zero", &kThresholdBlockOps, kReset, kFreed},
    {10, "SkillRecord", 104 * 20, "record defaults", &kSkillTableOps, kReset, kFreed},
    {11, "WeaponRecord", 4944 * 52, "record defaults", &kWeaponTableOps, kReset, kFreed},
    {12, "WeaponSkillRecord", 50 * 36, "record defaults", &kWeaponSkillTableOps, kReset, kFreed},
    {13, "WeaponTypeRecord", 125 * 24, "record defaults", &kWeaponTypeTableOps, kReset, kFreed},
    {14, "AnimalRecord", 280 * 48, "record defaults", &kAnimalTableOps, kReset, kFreed},
    {15, "Table35Record", 35 * 32, "record defaults", &kTable35TableOps, kReset, kFreed},
    {16, "BattleParamRecord", 5 * 404, "record defaults", &kBattleParamTableOps, kReset, kFreed},
    {17, "StageInfoRecord", 256 * 44, "record defaults", &kStageInfoTableOps, kReset, kFreed},
    {18, "ItemRecord", 83 * 20, "record defaults", &kItemTableOps, kReset, kFreed},
    {19, "WallpaperRecord", 1000 * 16, "record defaults", &kWallpaperTableOps, kReset, kFreed},
    {20, "Table30Record", 30 * 20, "record defaults", &kTable30TableOps, kReset, kFreed},
    {21, "StratagemRecord", 128 * 24, "record defaults", &kStratagemTableOps, kReset, kFreed},
    {22, "EquipItemRecord", 128 * 24, "record defaults", &kEquipItemTableOps, kReset, kFreed},
    {23, "BattlePurposeRecord", 100 * 36, "record defaults", &kBattlePurposeTableOps, kReset, kFreed},
    {24, "RanbuParamBlock", 468, "zero", &kRanbuParamBlockOps, kReset, kFreed},
    {25, "ExTypeBlock", 420, "zero", &kExTypeBlockOps, kReset, kFreed},
    // Loaded once with the master data and never reset.
    {26, "DemoParamBlock", 40 * 2, "zero", &kDemoParamBlockOps, kKeep, kFreed},
    {27, "SpareContainer", 0, "empty", &kSpareContainerOps, kKeep, kFreed},
    {28, "BattleSnapshotBlock", 619520, "zero, valid flag clear, side word -1",
     &kBattleSnapshotBlockOps, kReset, kFreed},
    {29, "CampaignBonusTable", 0, "its own", nullptr, kKeep, kFreed},
    {30, "EditDataBlock", 201716, "edit defaults", &kEditDataBlockOps, kReset, kFreed},
    {31, "EditOfficerTable", 159048, "edit defaults", &kEditOfficerTableOps, kReset, kFreed},
    {32, "EditScenarioHeader", 144, "zero", &kEditScenarioHeaderOps, kReset, kFreed},
    // From the general free store, loaded once and kept for the whole run.
    {33, "StratagemEffectRecord", 112 * 118, "record defaults", &kStratagemEffectTableOps, kKeep, kKept},
    {34, "Table13Record", 13 * 28, "zero", &kTable13TableOps, kReset, kFreed},
    {35, "Table9Record", 9 * 48, "record defaults", &kTable9TableOps, kReset, kFreed},
    {36, "TutorialRecord", 256 * 6, "zero", &kTutorialTableOps, kReset, kFreed},
    // Row 37: the realm chain's singletons.
    {37, "RealmPlayerRecord", 10500, "its own", &kRealmPlayerOps, kKeep, kFreed},
    {37, "BattleSetup", 1628, "its own", &kBattleSetupOps, kKeep, kFreed},
    {37, "ForceSlotTable", 40 * 44, "its own", &kForceSlotsOps, kKeep, kFreed},
    {37, "WorkRecord28Table", 256 * 28, "its own", &kWorkRecord28TableOps, kKeep, kFreed},
    {37, "WorkRecord220Table", 100 * 220, "its own", &kWorkRecord220TableOps, kKeep, kFreed},
    {37, "RealmTable2", 24 * 36, "its own", &kRealmTable2Ops, kKeep, kFreed},
    {37, "RealmTable6", 64 * 80, "its own", &kRealmTable6Ops, kKeep, kFreed},
    {37, "RealmTable0", 100 * 80, "its own", &kRealmTable0Ops, kKeep, kFreed},
    {37, "WorkTable576x68", 576 * 68, "its own", &kWork576x68Ops, kKeep, kFreed},
    {37, "RealmTable7", 16 * 12, "its own", &kRealmTable7Ops, kKeep, kFreed},
    {37, "WorkValueTable", 112, "its own", &kWorkValueTableOps, kKeep, kFreed},
    {37, "RealmTable1", 3 * 36, "its own", &kRealmTable1Ops, kKeep, kFreed},
    {37, "RealmTable5", 208, "its own", &kRealmTable5Ops, kKeep, kFreed},
    {37, "WeaponKindTable", 324, "its own", &kWeaponKindTableOps, kKeep, kFreed},
    {37, "WorkRecord24Table", 768, "its own", &kWorkRecord24TableOps, kKeep, kFreed},
    {37, "RealmTable13", 480, "its own", &kRealmTable13Ops, kKeep, kFreed},
    {37, "WorkRecord8Table", 800, "its own", &kWorkRecord8TableOps, kKeep, kFreed},
    {37, "RealmTable9", 2048, "its own", &kRealmTable9Ops, kKeep, kFreed},
    {37, "RealmTable14", 2304, "its own", &kRealmTable14Ops, kKeep, kFreed},
    {37, "RealmTable10", 4800, "its own", &kRealmTable10Ops, kKeep, kFreed},
    {37, "RealmTable8", 20480, "its own", &kRealmTable8Ops, kKeep, kFreed},
    {37, "WorkRecord96Table", 24576, "its own", &kWorkRecord96TableOps, kKeep, kFreed},
    {37, "RealmTable19", 120, "its own", &kRealmTable19Ops, kKeep, kFreed},
    {37, "EventRunTable", 5120, "its own", &kEventRunTableOps, kKeep, kFreed},
    // Row 38: the six singletons the root creates directly.
    {38, "EditScenarioBlock", 43220, "its own", &kEditScenarioOps, kKeep, kFreed},
    {38, "RealmCalendarBlock", 4500, "its own", &kCalendarOps, kKeep, kFreed},
    {38, "InfluenceTable", 40 * 228, "its own", &kInfluenceTableOps, kKeep, kFreed},
    {38, "RealmOfficerSlots", 20 * 4, "its own", &kOfficerSlotsOps, kKeep, kFreed},
    {38, "LandTable", 24 * 8, "its own", &kLandOps, kKeep, kFreed},
    {38, "InfluenceNameTable", 40 * 16, "its own", &kInfluenceNamesOps, kKeep, kFreed},
};
// With 36 tables and 30 singletons the array has 66 entries, ids 0 to 65. Only the total is
// checked, so a singleton listed twice in place of another would still pass. A singleton's id here
// is not its GAME_SINGLETON_ID: EditScenarioBlock is entry 60 in this array but singleton 8.
static_assert(std::size(kCatalogue) == size_t{GAME_STATE_TABLE_SINGLETONS} + GAME_SINGLETON_COUNT,
              "every singleton has one entry after row 36");

// Evaluated at compile time. It stops before the singleton entries, because those share the row
// numbers 37 and 38 and so cannot match their index.
constexpr bool RowsInOrder() {
  for (int32_t i = 0; i < GAME_STATE_TABLE_SINGLETONS; ++i) {
    // Table ids count from 0 and rows from 1: GAME_STATE_TABLE_ITEM is 17 and must find row 18,
    // ItemRecord. If two rows were swapped, ReleaseTable and other look-ups by id would act on the
    // wrong table, so the build fails instead.
    if (kCatalogue[i].row != i + 1) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "ids 0..35 are rows 1..36");

}  // namespace

// ------------------------------------------------------------------ look-ups

const GameStateCatalogueRow* GetGameStateCatalogue() { return kCatalogue; }

// Signed on purpose of use: ReleaseGameState counts down from this value minus one until the id
// drops below 0, which an unsigned id could never do.
int32_t GetGameStateCatalogueCount() { return static_cast<int32_t>(std::size(kCatalogue)); }

// The id is an index into the array, not the row number stored in the entry: id 0 gives row 1, and
// id 36 gives RealmPlayerRecord, the first of the row 37 entries.
const GameStateCatalogueRow* GetGameStateCatalogueRow(int32_t id) {
  // Both ends are checked, so -1 and 66 give null. The root's OpsOf turns that into a null entry,
  // and ReleaseTable then does nothing for such an id.
  if (id < 0 || id >= GetGameStateCatalogueCount()) return nullptr;
  // Points into constant static data: valid for the whole run, and not the caller's to free.
  return &kCatalogue[id];
}
