#pragma once
// The records the battle's set-up from the scene request fills beside the
// battle data block's tables: the entries' placement data and map-slot
// choices, the map picture and the battle purposes, the per-base set-up
// roles, the sides' base lists and level bands, the two share records, and
// what the stage layout gives the placement (its 21 map slots and the
// six-entry group level table). One `BattleRequestSetupRecords` lives at
// the end of the battle data block (`BattleDataBlock::requestSetup`).
//
// Entries are the block's 120 order entries (`BattleSideOrderArea::orders`):
// entries 0 and 1 are the players', 2..20 side 0's officers and 21..40 side
// 1's.

#include <cstdint>

inline constexpr int32_t kRequestSetupEntries = 120;
inline constexpr int32_t kEntryAreaCodes = 4;
// Area codes above this name no layout slot.
inline constexpr int32_t kEntryMostAreaCode = 21;
inline constexpr int32_t kLayoutMapSlots = 21;
inline constexpr int32_t kLayoutSlotNeighbours = 8;
inline constexpr uint8_t kLayoutNoSlot = 255;
inline constexpr int32_t kLayoutLevelEntries = 6;
inline constexpr int32_t kBattlePurposes = 2;
inline constexpr int32_t kMapPurposeRecords = 4;
inline constexpr int32_t kPurposePlaces = 6;
inline constexpr int32_t kSideBaseListCapacity = 20;
// The map picture of a battle that names none.
inline constexpr int32_t kNoMapPicture = 850;

// How the realm places an entry: up to four area codes (above 21: none),
// the entry it follows (when `follows`) and whether its slot is fixed.
struct EntryPlacement {
  uint8_t areaCodes[kEntryAreaCodes];
  uint8_t follows;
  uint8_t followEntry;  // 0..119
  uint8_t fixed;
};

// One of the stage layout's map slots: the area code it serves, its eight
// neighbour slots (255 none), its point in hundreds of world units and its
// direction index (0..7).
struct LayoutMapSlot {
  uint8_t areaCode;
  uint8_t neighbours[kLayoutSlotNeighbours];
  int16_t x;
  int16_t z;
  uint8_t direction;
};

// An entry of the stage layout's group level table: a group level `value`
// for the key pair (b, k).
struct LayoutLevelEntry {
  uint8_t keyB;
  uint8_t keyK;
  int32_t value;
};

// A parameter place of a purpose: kind 0 an army (first, with its
// officer's person id in second), 1 a value, 2 two route nodes, 3 empty.
struct BattlePurposePlace {
  int32_t kind;
  int32_t first;
  int32_t second;
};
struct BattlePurposeSlot {
  int32_t number;    // -1 none
  const char* text;  // the purpose's text row; null without a table
  BattlePurposePlace places[kPurposePlaces];
  int32_t count;
};

// A side's share: its side byte (0..12) and share value.
struct BattleSideShare {
  int32_t sideByte;
  int32_t value;
};

// A base's part in the stage layout: its set-up side (0 or 1; -1 or above
// 2 reads 2) and role (1: the side's main base).
struct BattleBaseRole {
  int32_t side;
  int32_t role;
};

struct BattleSideBaseList {
  uint8_t entries[kSideBaseListCapacity];
  int32_t count;
};

struct BattleRequestSetupRecords {
  EntryPlacement placement[kRequestSetupEntries];
  // The map record's set-up part: the map-slot choice per entry (-1 none),
  // the picture, the purposes (the first two are the battle's) and whether
  // the realm placed the entries already.
  int32_t slotChoices[kRequestSetupEntries];
  int32_t picture;
  int32_t mode;
  int32_t armyWords[2];
  int32_t ids[2];
  int32_t orderWords[3];
  int16_t scale;
  uint16_t ids16[4];
  int32_t idsB[2];
  BattlePurposeSlot purposes[kMapPurposeRecords];
  uint32_t colour;
  uint16_t colourPairs[9][2];
  uint8_t placed;
  struct MarkRecord {
    int32_t first;
    int32_t second;
    int32_t value;
  } marks[20];
  // The first entry of each side (250 none).
  int32_t firstEntries[2];
  BattleBaseRole baseRoles[20];
  BattleSideBaseList sideBases[2];
  int32_t levelBands[2];
  BattleSideShare shares[2];
  LayoutMapSlot layoutSlots[kLayoutMapSlots];
  LayoutLevelEntry levelTable[kLayoutLevelEntries];
};
