#pragma once
// GameStateCatalogue: every table of the game state, in the order in which
// the root creates them, each reached through one GameStateTableOps entry.
//
// Sections: table ids, the catalogue row, look-ups.
//
// Rows 1..36 are the record tables and blocks; the entries after them are
// the data singletons, first those the realm chain creates (realm player
// record, battle set-up, force slots and the work tables), then the six the
// root creates itself (edit-scenario block, calendar, influences, realm
// officer slots, lands, force names).
//
// A row whose ops pointer is null is a table whose record code has not
// joined the catalogue yet: the root skips it everywhere, and its table
// pointer stays null, which every accessor of that table already answers.
// The row still carries its place, size and initial state, so that filling
// it is a one-line change that cannot move another table.

#include <cstdint>

#include "game/data/state/game_state_table.h"

// ---------------------------------------------------------------- table ids
enum GAME_STATE_TABLE_ID : int32_t {
  GAME_STATE_TABLE_SYSTEM_OPTION,       //  1 SystemOptionRecord
  GAME_STATE_TABLE_ENTRY_NAME,          //  2 EntryNameBuffer
  GAME_STATE_TABLE_PROGRESS,            //  3 GameProgressData
  GAME_STATE_TABLE_CHARACTER,           //  4 CharacterRecord
  GAME_STATE_TABLE_GROWTH,              //  5 GrowthRecord
  GAME_STATE_TABLE_OFFICER,             //  6 OfficerRecord
  GAME_STATE_TABLE_COSTUME,             //  7 CostumeTable
  GAME_STATE_TABLE_GROWTH_CURVE,        //  8 GrowthCurveBlock
  GAME_STATE_TABLE_THRESHOLD,           //  9 ThresholdBlock
  GAME_STATE_TABLE_SKILL,               // 10 SkillRecord
  GAME_STATE_TABLE_WEAPON,              // 11 WeaponRecord
  GAME_STATE_TABLE_WEAPON_SKILL,        // 12 WeaponSkillRecord
  GAME_STATE_TABLE_WEAPON_TYPE,         // 13 WeaponTypeRecord
  GAME_STATE_TABLE_ANIMAL,              // 14 AnimalRecord
  GAME_STATE_TABLE_TABLE35,             // 15 Table35Record
  GAME_STATE_TABLE_BATTLE_PARAM,        // 16 BattleParamRecord
  GAME_STATE_TABLE_STAGE_INFO,          // 17 StageInfoRecord
  GAME_STATE_TABLE_ITEM,                // 18 ItemRecord
  GAME_STATE_TABLE_WALLPAPER,           // 19 WallpaperRecord
  GAME_STATE_TABLE_TABLE30,             // 20 Table30Record
  GAME_STATE_TABLE_STRATAGEM,           // 21 StratagemRecord
  GAME_STATE_TABLE_EQUIP_ITEM,          // 22 EquipItemRecord
  GAME_STATE_TABLE_BATTLE_PURPOSE,      // 23 BattlePurposeRecord
  GAME_STATE_TABLE_RANBU_PARAM,         // 24 RanbuParamBlock
  GAME_STATE_TABLE_EX_TYPE,             // 25 ExTypeBlock
  GAME_STATE_TABLE_DEMO_PARAM,          // 26 DemoParamBlock
  GAME_STATE_TABLE_SPARE_CONTAINER,     // 27 SpareContainer
  GAME_STATE_TABLE_BATTLE_SNAPSHOT,     // 28 BattleSnapshotBlock
  GAME_STATE_TABLE_CAMPAIGN_BONUS,      // 29 campaign bonus table
  GAME_STATE_TABLE_EDIT_DATA,           // 30 EditDataBlock
  GAME_STATE_TABLE_EDIT_OFFICER,        // 31 EditOfficerTable
  GAME_STATE_TABLE_EDIT_SCENARIO_HEADER,// 32 EditScenarioHeader
  GAME_STATE_TABLE_STRATAGEM_EFFECT,    // 33 StratagemEffectRecord
  GAME_STATE_TABLE_TABLE13,             // 34 Table13Record
  GAME_STATE_TABLE_TABLE9,              // 35 Table9Record
  GAME_STATE_TABLE_TUTORIAL,            // 36 TutorialRecord
  // The data singletons follow, one entry each (rows 37 and 38).
  GAME_STATE_TABLE_SINGLETONS,
};

// ----------------------------------------------------------- the catalogue row
struct GameStateCatalogueRow {
  uint8_t row;          // place in the catalogue, 1..38
  const char* name;     // the record type, also when ops is null
  uint32_t bytes;       // size of the table; 0 where its record code sizes it
  const char* initial;  // initial state, as the table's own code gives it
  const GameStateTableOps* ops;  // null: not part of the game state yet
  bool resetWithState;     // ResetGameState runs its reset
  bool releasedWithState;  // ReleaseGameState frees it
};

// ----------------------------------------------------------------- look-ups
// Entries in creation order; GetGameStateCatalogueCount() of them.
const GameStateCatalogueRow* GetGameStateCatalogue();
int32_t GetGameStateCatalogueCount();
// Entry `id` (a GAME_STATE_TABLE_ID or a singleton entry after them), or
// null outside the catalogue.
const GameStateCatalogueRow* GetGameStateCatalogueRow(int32_t id);
