#pragma once
// The battle data block's entries in a battle save: one writer and one
// reader per record kind, each over an entry of fixed size (little-endian,
// save_entry_io.h). The battle save sections place the entries
// (game/battle/scene/battle_save_sections.h).
//
// Sections: entry sizes, writers, readers.
//
// An entry keeps what the running battle changes in its record; what the
// battle files give (paths, palettes, cell lists, route tables) is prepared
// again from the files when a saved battle resumes and is not in the entry.
// A reader changes only the fields its entry keeps, so the record keeps
// what the preparation gave the rest.
//
// Readers are readers of outside data: a reader takes nothing (the record
// as it was) and answers false when an index, count or kind of the entry
// lies outside what the battle's tables hold, or a point is not a number.
// Writers answer false when a value does not fit its field (a fault of the
// running battle's records, never of a save).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"

// --------------------------------------------------------------- entry sizes
inline constexpr uint32_t kGameModeStateEntryBytes = 24064;
inline constexpr uint32_t kRouteNodeEntryBytes = 24;
inline constexpr uint32_t kBaseEntryBytes = 192;
inline constexpr uint32_t kMapSlotEntryBytes = 3;
inline constexpr uint32_t kAreaEntryBytes = 2;
inline constexpr uint32_t kRouteZoneEntryBytes = 12;
inline constexpr uint32_t kMapRecordEntryBytes = 2316;
inline constexpr uint32_t kSideEntryBytes = 360;
inline constexpr uint32_t kArmyEntryBytes = 216;
inline constexpr uint32_t kGroupEntryBytes = 104;
inline constexpr uint32_t kTallyAreaBytes = 4540;
// A formation record inside the tally area (its two unwritten bytes left out).
inline constexpr uint32_t kFormationSaveEntryBytes = 45;
inline constexpr uint32_t kSideSetupSaveEntryBytes = 284;

// The game-mode state entry: the game-mode state's saved image
// (SaveGameModeState) at 0, the battle's message log at 80 and the end
// frames of the armies' 25 stratagem timers at 3,328 (three bytes each:
// the frames left after the saved frame counter, 0 for a timer that has
// run out; a timer cannot run longer than 16,777,215 frames).
inline constexpr uint32_t kModeEntryImageOffset = 0;
inline constexpr uint32_t kModeEntryMessageLogOffset = 80;
inline constexpr uint32_t kModeEntryStratagemTimersOffset = 3328;
// The map record entry: where its four remembered cell link edits (x cell,
// z cell, current mask, mask before the first edit) lie, in the room after
// the record's words.
inline constexpr uint32_t kMapRecordLinkEditsOffset = 2097;
inline constexpr uint32_t kStratagemTimerBytes = 3;
inline constexpr uint32_t kStratagemTimerMostFrames = 0xFFFFFFu;
static_assert(kModeEntryStratagemTimersOffset +
                  kBattleArmies * kArmyStratagemTimers * kStratagemTimerBytes <=
              kGameModeStateEntryBytes);
// The armies' maximum words (four bytes each, in army order) after the
// timers: an army entry has no room left for them, and they are stamped
// with the clock this entry keeps.
inline constexpr uint32_t kModeEntryArmyMaximumOffset = 22080;
static_assert(kModeEntryStratagemTimersOffset + kBattleArmies * kArmyStratagemTimers * kStratagemTimerBytes <=
              kModeEntryArmyMaximumOffset);
static_assert(kModeEntryArmyMaximumOffset + kBattleArmies * 4 <= kGameModeStateEntryBytes);

// ------------------------------------------------------------------- writers
// Each writes one entry of its size at `entry`, which the caller cleared.
bool WriteGameModeStateEntry(uint8_t* entry, const GameModeState& mode, const BattleDataBlock& block);
bool WriteRouteNodeEntry(uint8_t* entry, const BattleRouteNodeRecord& node);
bool WriteBaseEntry(uint8_t* entry, const BattleBaseRecord& base);
// A map slot's three bytes: its base, its route node and its flag byte.
bool WriteMapSlotEntry(uint8_t* entry, const BattleMapSlotRecord& slot);
// An area's two bytes: its code and its base.
bool WriteAreaEntry(uint8_t* entry, const BattleAreaEntry& area);
// A route zone: its active byte, its side bits, its level and its count.
bool WriteRouteZoneEntry(uint8_t* entry, const RouteZoneList& zone);
// The map record's run-time part with the officer bit sets, the pending
// music track and the remembered cell link edits.
bool WriteMapRecordEntry(uint8_t* entry, const BattleDataBlock& block);
bool WriteSideEntry(uint8_t* entry, const BattleSideRecord& side);
bool WriteArmyEntry(uint8_t* entry, const BattleArmyRecord& army);
bool WriteGroupEntry(uint8_t* entry, const BattleGroupRecord& group);
// The tally and result area: the tallies, the formation area, the battle
// counters that follow them and the army rings of the unit index queues.
bool WriteTallyArea(uint8_t* entry, const BattleDataBlock& block);
bool WriteSideSetupEntry(uint8_t* entry, const SideSetupEntry& setup);

// ------------------------------------------------------------------- readers
// The game-mode image into `image`, the message log and the stratagem
// timers into `block` (end frames from the image's frame counter).
bool ReadGameModeStateEntry(const uint8_t* entry, uint32_t image[kGameModeSavedWords], BattleDataBlock* block);
bool ReadRouteNodeEntry(const uint8_t* entry, BattleRouteNodeRecord* node);
bool ReadBaseEntry(const uint8_t* entry, BattleBaseRecord* base);
bool ReadMapSlotEntry(const uint8_t* entry, BattleMapSlotRecord* slot);
bool ReadAreaEntry(const uint8_t* entry, BattleAreaEntry* area);
// The zone's count is 0..128; the restore walks no further than the list
// the preparation cut for the zone.
bool ReadRouteZoneEntry(const uint8_t* entry, RouteZoneList* zone);
// Refused: an army, report mode, track, weather or relocation out of
// range, or cell link edits ToggleCellLinkBit cannot leave (a taken entry
// after a free one, a cell remembered twice).
bool ReadMapRecordEntry(const uint8_t* entry, BattleDataBlock* block);
// `index` is the side's table position; the entry must name it.
bool ReadSideEntry(const uint8_t* entry, int32_t index, BattleSideRecord* side);
// `index` is the army's table position; the entry names it or no army.
bool ReadArmyEntry(const uint8_t* entry, int32_t index, BattleArmyRecord* army);
// The group's saved army byte (250 and above: the group is not used),
// read before the whole entry.
int32_t ReadGroupEntryArmy(const uint8_t* entry);
bool ReadGroupEntry(const uint8_t* entry, int32_t index, BattleGroupRecord* group);
bool ReadTallyArea(const uint8_t* entry, BattleDataBlock* block);
bool ReadSideSetupEntry(const uint8_t* entry, SideSetupEntry* setup);
