#pragma once
// The save sections of a battle in progress: the battle data section, the
// simulation section and the companion section (the battle's emplacement,
// reinforcement and vision marker tables), written from the live records
// on the main thread between frames while the AI thread is idle, and read
// back for a resume (battle_resume.h).
//
// Sections: layout, the unit and player entries, the companion entries,
// writers, readers.
//
// Battle data section (187,696 bytes, cleared first), offsets in bytes:
//        0  the game-mode state entry (battle_save_entries.h)
//   24,064  128 route node entries of 24 bytes
//   27,136  20 base entries of 192 bytes
//   30,976  64 map slot entries of 3 bytes
//   31,168  24 area entries of 2 bytes
//   31,216  5 route zone entries of 12 bytes
//   31,276  the map record entry
//   33,592  2 side entries of 360 bytes
//   34,312  250 army entries of 216 bytes
//   88,312  600 group entries of 104 bytes
//  150,712  150 unit entries of 48 bytes (WriteUnitEntry)
//  157,912  2 player entries of 368 bytes
//  158,648  the tally and result area (4,540 bytes)
//  163,200  two scene records of 204 bytes (no writer yet: zero)
//  163,608  the 120 order entries' state words, then their side words
//           (16 bits each)
//  164,088  42 side set-up entries of 284 bytes
//  176,016  the unit-count records (no writer yet: zero)
//  176,656  the battle objects (through the scene services' writer; zero
//           without it), 184,456 the stratagem board (stratagem_board_save.h)
//  186,068  the published battle set-up, raw (zero without one)
//
// Simulation section (157,372 bytes): 250 army AI entries of 128 bytes at
// 0, 600 group AI entries of 136 at 32,000, the players' mounts (2 x 20) at
// 113,600, the two side AI records (852 each) at 113,640, 64 spawn spots
// (52 each) at 115,344, the 260 AI requests (68 each) at 118,672, the tick
// word at 136,352, the escort table at 136,356, 20 base AI entries of 964
// at 137,964 and the route nodes' side bytes at 157,244 (sim_save_entries.h).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"

struct BattleSimBlock;
struct EmplacementTable;
struct ReinforcementTable;
struct VisionMarkerPool;

// -------------------------------------------------------------------- layout
inline constexpr uint32_t kBattleDataSectionBytes = 187696;
inline constexpr uint32_t kSectionModeState = 0;
inline constexpr uint32_t kSectionRouteNodes = 24064;
inline constexpr uint32_t kSectionBases = 27136;
inline constexpr uint32_t kSectionMapSlots = 30976;
inline constexpr uint32_t kSectionAreas = 31168;
inline constexpr uint32_t kSectionRouteZones = 31216;
inline constexpr uint32_t kSectionMapRecord = 31276;
inline constexpr uint32_t kSectionSides = 33592;
inline constexpr uint32_t kSectionArmies = 34312;
inline constexpr uint32_t kSectionGroups = 88312;
inline constexpr uint32_t kSectionUnits = 150712;
inline constexpr uint32_t kSectionPlayers = 157912;
inline constexpr uint32_t kSectionTallyArea = 158648;
inline constexpr uint32_t kSectionSceneRecords = 163200;
inline constexpr uint32_t kSectionOrderStates = 163608;
inline constexpr uint32_t kSectionSideSetup = 164088;
inline constexpr uint32_t kSectionUnitCounts = 176016;
inline constexpr uint32_t kSectionBattleObjects = 176656;
inline constexpr uint32_t kSectionStratagemBoard = 184456;
inline constexpr uint32_t kSectionBattleSettings = 186068;
inline constexpr uint32_t kUnitEntryBytes = 48;
inline constexpr uint32_t kPlayerEntryBytes = 368;
inline constexpr uint32_t kSceneEntryBytes = 204;

inline constexpr uint32_t kSimulationSectionBytes = 157372;
// The players' mount entries of the simulation section: x, y, z, the
// ridden byte at 12 and the mount index at 16.
inline constexpr uint32_t kSimulationPlayerMounts = 113600;
inline constexpr uint32_t kPlayerMountEntryBytes = 20;

// The companion section: the reinforcement table at 0, the emplacement
// table at 640 (80 entries of 24 words, then the 80-byte list of the
// entries in use, ended by a value of 80 or more, then the free ring),
// the vision marker pool at 8,704, and the event state's room from 10,240.
inline constexpr uint32_t kBattleCompanionSectionBytes = 49152;
inline constexpr uint32_t kCompanionReinforcements = 0;
inline constexpr uint32_t kCompanionEmplacements = 640;
inline constexpr uint32_t kCompanionVisionMarkers = 8704;
inline constexpr uint32_t kCompanionEventState = 10240;
inline constexpr uint32_t kEmplacementEntryWords = 24;

// ------------------------------------------------ the unit and player entries

// A unit entry as a resume reads it back.
struct SavedUnitEntry {
  float position[3];
  float heading;
  float strength;
  float maximumStrength;
  float values[2];
  int32_t actor;  // -1 none
  int32_t modelRow;
  int32_t group;  // 600 and above: nothing was saved for the unit
  int32_t items[2];  // the items it drops
  int32_t slot;
  uint8_t flags;
  uint8_t colour;
};

// The unit's save position: its actor's position (0, 0, 0 for an empty
// actor slot), w = 1; for a fixed unit (flag bit 3) that is a player's
// unit, the position the actor manager keeps for that player, when it
// keeps one.
void GetUnitSavePosition(const BattleUnitRecord& unit, float out[4]);
// One unit's 48 bytes (nothing but the group field for a unit whose group
// is above 599).
bool WriteUnitEntry(uint8_t* entry, const BattleUnitRecord& unit);
// False (nothing taken) for a damaged entry: a group used but no slot, a
// colour outside 0..2 and 255, a point that is not a number.
bool ReadUnitEntry(const uint8_t* entry, SavedUnitEntry* out);

bool WritePlayerEntry(uint8_t* entry, const BattlePlayerRecord& player);
bool ReadPlayerEntry(const uint8_t* entry, BattlePlayerRecord* player);

// ---------------------------------------------------- the companion entries
bool WriteReinforcementTable(uint8_t* region, const ReinforcementTable& table);
bool ReadReinforcementTable(const uint8_t* region, ReinforcementTable* table);
bool WriteEmplacementTable(uint8_t* region, const EmplacementTable& table);
// The 80 saved entries and the list of those in use (to the first value
// of 80 or more) into `entries` and `list` (`count` of them); false for a
// damaged entry or list.
bool ReadEmplacementEntries(const uint8_t* region, EmplacementTable* entries, uint8_t list[80], int32_t* count);
bool WriteVisionMarkerPool(uint8_t* region, const VisionMarkerPool& pool);
bool ReadVisionMarkerPool(const uint8_t* region, VisionMarkerPool* pool);

// ------------------------------------------------------------------- writers
// The battle data section from the battle data block, the game-mode state,
// the player block and the scene services' writers. False when there is
// no block or the section is smaller than kBattleDataSectionBytes (nothing
// written), or a record did not fit its entry (a fault of the running
// battle; the section is written all the same).
bool WriteBattleDataSection(uint8_t* section, uint32_t bytes);
// The simulation section from the simulation block; false without a block
// or with a smaller section.
bool WriteSimulationSection(uint8_t* section, uint32_t bytes);
// The companion section from the battle's three tables (absent ones stay
// cleared).
bool WriteCompanionSection(uint8_t* section, uint32_t bytes);

// ------------------------------------------------------------------- readers
// What a resume takes from the battle data section beside the records.
struct BattleSectionExtras {
  uint32_t modeImage[19];
  SavedUnitEntry units[kBattleUnits];
  BattlePlayerRecord players[kBattlePlayerCount];
};
// Reads the whole battle data section into `block` (every record its
// entry keeps) and `extras`. False for a short section or any damaged
// entry; `block` may then hold part of the section, so the caller reads
// into a scratch block first (CheckBattleDataSection).
bool ReadBattleDataSection(const uint8_t* section, uint32_t bytes, BattleDataBlock* block,
                           BattleSectionExtras* extras);
// The order entries' state and side words of the battle data section into
// `block`, in entry order; false at the first side outside -1..1 (the
// entries before it taken).
bool ReadOrderStates(const uint8_t* section, BattleDataBlock* block);
// Whether the battle data section reads whole, read into a scratch block
// on the program heap; false also when the heap has no room for it.
bool CheckBattleDataSection(const uint8_t* section, uint32_t bytes);
// Reads the simulation section into `sim` (the records it keeps; the
// records it names by index resolved in `sim`). False for a short section
// or a damaged entry; `sim` may then hold part of it (CheckSimulationSection
// reads into a scratch block first).
bool ReadSimulationSection(const uint8_t* section, uint32_t bytes, BattleSimBlock* sim);
bool CheckSimulationSection(const uint8_t* section, uint32_t bytes);
// Whether the companion section reads whole (into scratch tables).
bool CheckCompanionSection(const uint8_t* section, uint32_t bytes);
