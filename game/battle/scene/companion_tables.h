#pragma once
// The battle's two companion tables beside the vision markers: the
// emplacements (fixed weapons standing on the field, which fire at the
// units or the bases of the other sides in their range) and the
// reinforcements (the summoned armies 242..249, sent every 600 ticks
// towards the group they are given).
//
// Sections: the emplacement table, its step, the reinforcement table, its
// step.
//
// One table of each per battle, on the program heap from the battle
// systems' allocation to their release; stepped once a frame on the thread
// that steps the scene. Countdowns count ticks of 1/60 s, so the steps keep
// their pace at 60 and at 30 frames per second.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct VisionMarkerPool;

// ------------------------------------------------------- the emplacement table

inline constexpr int32_t kEmplacementEntries = 80;
// Only emplacements 0..39 have a bit on the vision map's emplacement layer
// and can be chosen as a player's order target.
inline constexpr int32_t kEmplacementLayerEntries = 40;
inline constexpr int32_t kEmplacementUnused = -1;
// The highest emplacement type.
inline constexpr int32_t kEmplacementMaxType = 6;
// Ticks between two shots, and before the next look when nothing was in
// range.
inline constexpr int32_t kEmplacementReloadTicks = 600;
inline constexpr int32_t kEmplacementRetryTicks = 60;
// The projectile a shot launches: its distance and kind.
inline constexpr float kEmplacementShotDistance = 300.0f;
inline constexpr int32_t kEmplacementShotKind = 7;

struct EmplacementEntry {
  int32_t type = kEmplacementUnused;  // 0..6 in use
  int32_t side = 2;
  uint8_t started = 0;
  uint8_t fired = 0;  // set by the first shot
  int32_t countdown = 0;  // ticks until the next shot
  float position[3] = {0.0f, 0.0f, 0.0f};
  int32_t node = 128;         // the route node it stands on
  int32_t stageObject = -1;   // the stage object that carries it; -1 none
  // From the type's master-data row: the range in hundreds of units (the
  // players' order choice reads the same value as plain units), the effect
  // value the strength rules read, and what a shot at a base leaves on the
  // vision map (radius in grid cells, the width and height of the square
  // its grid object marks; duration in ticks).
  int32_t range = 0;
  int32_t effectValue = 0;
  float markerRadius = 0.0f;
  int16_t markerDuration = 0;
};

struct EmplacementTable {
  EmplacementEntry entries[kEmplacementEntries];
  // The free entry indexes: a ring of `freeCount` from `freeHead`.
  uint8_t freeRing[kEmplacementEntries];
  int32_t freeHead;
  int32_t freeCount;
};

// Every entry unused and free.
void InitEmplacementTable(EmplacementTable* table);
// The battle's table, taken from the program heap and initialised when
// there is none; null when the heap has no room.
EmplacementTable* AllocEmplacementTable();
// The battle's table; null outside the battle systems' life.
EmplacementTable* GetEmplacementTable();
// Returns the battle's table to the program heap and clears its pointer.
void ReleaseEmplacementTable();
// Whether an emplacement of type 6 owned by side 0 covers `point`: the
// vision map's emplacement layer cell under the point names the covering
// emplacements (bit k for entry k of the first 40). False outside the
// battle systems' life (no vision map set or no table).
bool IsVisionTargetEntry6(const hxgl::S_VECTOR4& point);

// A free entry for an emplacement of `type` (0..6) and `side` (0 or 1),
// not started; the caller fills its place and master-data values. The
// entry's index; -1 when the table is full or the arguments are bad.
int32_t TakeEmplacementEntry(EmplacementTable* table, int32_t type, int32_t side);

// ------------------------------------------------------------ its step

// What the emplacement step does beyond the table. A null member is a part
// not built; that part is then not done (a null start test never holds).
struct EmplacementOps {
  // Whether a new emplacement waits for the battle AI (it then joins it
  // instead of starting), the join, and the start step of one that starts.
  bool (*startTest)(int32_t emplacement) = nullptr;
  void (*joinAi)(int32_t emplacement) = nullptr;
  void (*startStep)(int32_t emplacement) = nullptr;
  // The step of the types that do not fire (0, 1 and 6).
  void (*genericStep)(int32_t emplacement) = nullptr;
  // A projectile launched from the emplacement at a unit's actor, or at a
  // base's position.
  void (*launchAtUnit)(int32_t emplacement, int32_t unit, float distance, int32_t kind) = nullptr;
  void (*launchAtBase)(int32_t emplacement, int32_t base, float distance, int32_t kind) = nullptr;
};

// One frame of `frameTicks` (1 or 2) ticks for every entry in use, in
// index order. Shots at bases leave their marker in `markers` (none when
// null).
void UpdateEmplacements(EmplacementTable* table, VisionMarkerPool* markers, int32_t frameTicks,
                        const EmplacementOps& ops);
// The firing steps of types 2 and 3 (at the units of the other sides) and
// 4 and 5 (at the bases of the other side), for entry `i`. Each shot draws
// its target with one step of the shared generator.
void EmplacementFireAtUnit(EmplacementTable* table, int32_t i, int32_t frameTicks, const EmplacementOps& ops);
void EmplacementFireAtBase(EmplacementTable* table, VisionMarkerPool* markers, int32_t i, int32_t frameTicks,
                           const EmplacementOps& ops);

// ---------------------------------------------------- the reinforcement table

inline constexpr int32_t kReinforcementEntries = 8;
inline constexpr int32_t kReinforcementFirstArmy = 242;
inline constexpr int32_t kReinforcementLastArmy = 249;
inline constexpr int32_t kReinforcementStepTicks = 600;
// The side word of a free entry.
inline constexpr int32_t kReinforcementFree = -1;

struct ReinforcementEntry {
  int32_t side = kReinforcementFree;
  int32_t army = 250;
  int32_t targetGroup = 600;
  int32_t countdown = 0;  // ticks until the next step
  uint8_t started = 0;
  int32_t routeValues[2] = {0, 0};
};

struct ReinforcementTable {
  ReinforcementEntry entries[kReinforcementEntries];
  // The free entry indexes: a ring of `count` from `head`, `capacity`
  // slots.
  uint8_t freeRing[kReinforcementEntries];
  int32_t capacity;
  int32_t count;
  int32_t head;
};

void InitReinforcementTable(ReinforcementTable* table);
ReinforcementTable* AllocReinforcementTable();
ReinforcementTable* GetReinforcementTable();
void ReleaseReinforcementTable();

// A free entry for summoned army `army` (242..249) of `side` (0 or 1),
// not started, its first step 600 ticks after it starts. The entry's
// index; -1 when the table is full, the army is already listed or an
// argument is bad.
int32_t TakeReinforcementEntry(ReinforcementTable* table, int32_t side, int32_t army);

// ------------------------------------------------------------ its step

struct ReinforcementOps {
  // Refreshes the group an army is sent to (600 none); null keeps it.
  int32_t (*refreshTargetGroup)(int32_t army, int32_t group) = nullptr;
  // Sends an army towards a position.
  void (*sendArmy)(int32_t army, const hxgl::S_VECTOR4& position) = nullptr;
  // Releases the unit assignments of an army's groups, as a withdrawal
  // does.
  void (*releaseArmyUnits)(int32_t army) = nullptr;
};

// One frame for each entry in use: a started entry's countdown falls by
// the frame's ticks and at 0 its army steps and the countdown restarts at
// 600; an entry not yet started starts.
void UpdateReinforcements(ReinforcementTable* table, int32_t frameTicks, const ReinforcementOps& ops);
// Entry `i`'s army: removed when out of play or withdrawn, left alone
// while busy, else sent towards its target group.
void StepReinforcementArmy(ReinforcementTable* table, int32_t i, const ReinforcementOps& ops);
// Army `army` (242..249; others do nothing) leaves the table: an army on a
// side that is still in play first releases its units, then it leaves its
// side's army lists and its entry is reset and freed.
void RemoveReinforcementArmy(ReinforcementTable* table, int32_t army, const ReinforcementOps& ops);
