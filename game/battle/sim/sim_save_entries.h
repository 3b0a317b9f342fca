#pragma once
// The simulation block's entries in a battle save (the simulation
// section, game/battle/scene/battle_save_sections.h): one writer per
// record kind over an entry of fixed size, little-endian
// (game/battle/mode/save_entry_io.h). Each answers false when a value did
// not fit its field.
//
// The army AI entry (128 bytes) keeps, by its 32-bit words: 0..15 the
// policy, order, state and move goals (x, y, z, w each); 16 the move
// goal's heading; 17 the flag word; 18..20 the policy, order and state
// target armies; 21..23 the policy, order and state; 24 the army of the
// engaged record (250 none); 25 the stratagem bonus's end frame; bytes
// 104..115 the target bases, the route nodes, the battle objects, the
// move goal's node and the hold byte; 116 the army's speed in percent;
// 117 the stratagem strength bonus; 118 the item slot; 119 the minute
// countdown; word 30 the order heading; 124 the retreat slot and 126 the
// step timer (16 bits each).

#include <cstdint>

#include "game/battle/sim/battle_sim_block.h"

inline constexpr uint32_t kArmyAiEntryBytes = 128;
inline constexpr uint32_t kGroupAiEntryBytes = 136;
inline constexpr uint32_t kBaseAiEntryBytes = 964;
inline constexpr uint32_t kSideAiEntryBytes = 852;
inline constexpr uint32_t kSpawnSpotEntryBytes = 52;
inline constexpr uint32_t kAiRequestEntryBytes = 68;
inline constexpr uint32_t kEscortAreaBytes = 1608;

// `speedPercent` is the army's speed (50..150).
bool WriteArmyAiEntry(uint8_t* entry, const ArmyAiRecord& record, int32_t speedPercent);
bool WriteGroupAiEntry(uint8_t* entry, const GroupAiRecord& record);
bool WriteBaseAiEntry(uint8_t* entry, const BaseAiRecord& record);
bool WriteSideAiEntry(uint8_t* entry, const SideRequestRecord& record);
bool WriteSpawnSpotEntry(uint8_t* entry, const SpawnSpot& spot);
bool WriteAiRequestEntry(uint8_t* entry, const AiRequestRecord& request);
// The escort table: its 40 records of 40 bytes, its step counter and
// cursor.
bool WriteEscortArea(uint8_t* entry, const EscortTable& table);

// Readers: each reads its entry into a copy of the record and takes it
// only when every index names a record of its table or its none value,
// every count fits its list and every point is a number; false (nothing
// taken) otherwise. Records the entry names by index (an army's engaged
// record, a group's army and engaged group) are resolved in `sim`.
bool ReadArmyAiEntry(const uint8_t* entry, BattleSimBlock* sim, ArmyAiRecord* record);
bool ReadGroupAiEntry(const uint8_t* entry, BattleSimBlock* sim, GroupAiRecord* record);
// The base AI record's two army lists are refilled over its own storage.
bool ReadBaseAiEntry(const uint8_t* entry, BaseAiRecord* record);
bool ReadSideAiEntry(const uint8_t* entry, SideRequestRecord* record);
bool ReadSpawnSpotEntry(const uint8_t* entry, SpawnSpot* spot);
bool ReadAiRequestEntry(const uint8_t* entry, AiRequestRecord* request);
bool ReadEscortArea(const uint8_t* entry, EscortTable* table);
