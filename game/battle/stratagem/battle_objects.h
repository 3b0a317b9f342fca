#pragma once
// The battle objects: the 40 objects of the running battle (a stratagem's
// placed marker, for one) with a kind, a side, an owner army and a point,
// listed per side, taken from and given back to a free ring, and numbered
// by two serial counters that only grow during a battle. The unit
// behaviours and the army AI act against them by index (40 none).
//
// Sections: the table, its life, the operations, queries, the save region.
//
// Life: the battle scene's data set-up makes the table with the stratagem
// board and releases it with the board; null outside a battle scene. The
// operations run on the thread that steps the battle frame, before the AI
// worker is kicked; the vision map's object layer they stamp is main-thread
// only.

#include <cstdint>

// ------------------------------------------------------------------ the table
inline constexpr int32_t kBattleObjectCount = 40;
inline constexpr int32_t kNoBattleObjectIndex = 40;
inline constexpr int32_t kBattleObjectFreeKind = -1;
// Each side lists at most half the objects; an append past that is dropped.
inline constexpr int32_t kBattleObjectSideListCapacity = 20;
inline constexpr int32_t kBattleObjectLifeTicks = 60;
inline constexpr int32_t kBattleObjectNoStamp = -1;
inline constexpr int32_t kBattleObjectNoEffect = -1;
inline constexpr int32_t kBattleObjectNoSerial = -1;

// A kind's row of the battle object kind table: the model's radius, its
// model id and the vision range in tenths of a cell.
struct BattleObjectKindRow {
  float radius;
  int32_t modelId;
  int32_t visionRange;
};

struct BattleObject {
  int32_t index;
  int32_t kind;         // -1 free
  int32_t side;         // 0, 1; 2 none
  int32_t army;         // owner, 250 none
  int32_t state;
  float point[4];
  int32_t visionStamp;  // the object layer's id, -1 none
  int32_t effect;       // effect handle, -1 none
  uint32_t placementFrame;
  int32_t lifeTimer;
  int32_t secondTimer;
  uint32_t baseInView;  // bit b: base b's vision cell carries the object's bit
  int32_t serial;       // -1 none
  uint8_t active;
};

struct BattleObjectSideList {
  uint8_t entries[kBattleObjectSideListCapacity];
  int32_t count;
};

struct BattleObjectFreeRing {
  uint8_t entries[kBattleObjectCount];
  int32_t head;
  int32_t count;
};

struct BattleObjectTable {
  BattleObject objects[kBattleObjectCount];
  BattleObjectSideList sides[2];
  BattleObjectFreeRing freeRing;
  // 0: the battle's own numbering; 1: used while game-mode flag 0x800000
  // is set, unless the creator asks for the first.
  int32_t serialCounters[2];
};

// ------------------------------------------------------------------ its life
// Every object free (index kept), the free ring holding 0..39 in order,
// both side lists empty, both serial counters 0. Nothing for null.
void ConstructBattleObjectTable(BattleObjectTable* table);
// The battle's table (made once, kept until released); null outside a
// battle scene.
BattleObjectTable* AllocBattleObjectTable();
BattleObjectTable* GetBattleObjectTable();
void ReleaseBattleObjectTable();

// ------------------------------------------------------------- the operations
// A new active object of `kind` owned by army `army` (on the army's side)
// at `point`: an object of the same kind the army already owns is removed
// with its model, else, when the side's list is full, its first object.
// The serial comes from counter 0 when game-mode flag 0x800000 is clear or
// `firstCounter` is set, else from counter 1 (a counter at the 32-bit top
// stays there). With every object in use the
// replaced object is given up before the new one is taken, so its index
// serves. Returns the object's index; 40 when the army names no army on
// side 0 or 1, the kind is negative, or no object is free or replaced.
int32_t CreateBattleObject(BattleObjectTable* table, int32_t army, int32_t kind, const float point[4],
                           bool firstCounter);
// Starts object `index`: its stage model, its stamp on the vision map's
// object layer, its side list, the placement frame, the timers and the
// bases that see it; an object already listed stays listed once. Nothing
// for a free object or another index.
void ActivateBattleObject(BattleObjectTable* table, int32_t index);
// Moves object `index` to side `side` (0 or 1): its side lists, its stamp
// and its model's side. Nothing for index 40 and above, a free object, a
// side other than 0 and 1, or the side it has.
void ChangeBattleObjectSide(int32_t side, BattleObjectTable* table, int32_t index);
// Releases object `index`: cleared, its stamp and effect gone, its model
// removed when `removeModel` is set, its index back on the free ring and
// off its side list, its serial -1. Nothing for a free object.
void RemoveBattleObject(BattleObjectTable* table, int32_t index, bool removeModel);

// After a resume: every object in use gets its stamp on the object layer
// (the layer then refreshed) and its stage model back; what the save kept
// (the lists, the timers, the bases that saw it) stays. Nothing for null.
void RestampBattleObjects(BattleObjectTable* table);

// ------------------------------------------------------------------- queries
// Object `index` of the table; null for a null table or another index.
const BattleObject* GetBattleObject(const BattleObjectTable* table, int32_t index);
// The object at position `position` of side `side`'s list; 40 past the
// list, for another side or a null table.
int32_t GetSideBattleObject(const BattleObjectTable* table, int32_t side, int32_t position);
// Object `index`'s point while it is in use; false otherwise.
bool GetBattleObjectPoint(const BattleObjectTable* table, int32_t index, float out[4]);
// Object `index`'s side while it is in use; 2 otherwise.
int32_t GetBattleObjectSide(const BattleObjectTable* table, int32_t index);

// ----------------------------------------------------------- the save region
// Region layout (kBattleObjectRegionBytes, little-endian): a present byte
// (1; 0 for a region no writer filled) and three spare bytes, 40 objects of
// 64 bytes (kind, side, army, state, x, y, z, w, placement frame, life
// timer, second timer, base-in-view mask, serial: 32-bit each; the active
// byte at 52), then per side a count word and 20 list bytes, then the two
// serial counters. Stamps and effect handles are not kept: a read table
// holds none, and its free ring is rebuilt from the free objects in index
// order.
inline constexpr uint32_t kBattleObjectEntryBytes = 64;
inline constexpr uint32_t kBattleObjectRegionBytes =
    4 + kBattleObjectCount * kBattleObjectEntryBytes + 2 * (4 + kBattleObjectSideListCapacity) + 8;
// False when `bytes` is short of the layout (nothing written) or for null.
bool WriteBattleObjectRegion(uint8_t* region, uint32_t bytes, const BattleObjectTable& table);
// A cleared region (no present byte) leaves the table as it is and is
// true. False, the table untouched, for a short region, another present
// byte, an object outside its
// ranges (kind below -1, side, army, serial below -1, a point that is not
// a number), a negative serial counter, or side lists that name a free object, an object of another
// side, an index twice or more entries than fit.
bool ReadBattleObjectRegion(const uint8_t* region, uint32_t bytes, BattleObjectTable* table);
