#pragma once
// The actor part of the battle snapshot: what a running battle's actors
// leave in the snapshot record (the unit actors' state bytes, the players'
// added states, the item and dropped-weapon objects on the field, the
// timed area effects and emitters) and how it comes back. Fixed-width
// little-endian records copied with memcpy; the record's size is the part
// size the game data reserves.
//
// Save order: SavePlayerAddedStates, SaveActorStatusBytes,
// SaveStageObjectEntries, SaveTimedEffects. Restore order:
// RestorePlayerAddedStates, RestoreActorStatusBytes, the stage object
// spawn, RestoreTimedEffects.

#include <cstddef>
#include <cstdint>

#include "game/data/state/battle_snapshot_block.h"

struct ActorManager;

struct ActorSnapshotStatusEntry {
  uint8_t state;      // the state byte; 255 for an empty slot
  uint8_t armsFlag;   // 1: arms with status flag bit 12
  uint8_t pad[2];
};
static_assert(sizeof(ActorSnapshotStatusEntry) == 4);

struct ActorSnapshotStageObject {
  uint32_t typeWord;  // object type in bits 0..29; bit 31 side 0, bit 30 side 1; all ones: none
  float x, y, z;
  float value;        // the action's sound value
};
static_assert(sizeof(ActorSnapshotStageObject) == 20);

struct ActorSnapshotAddedState {
  float values[2];
  float duration;
};
static_assert(sizeof(ActorSnapshotAddedState) == 12);

struct ActorSnapshotArea {
  float start[3], end[3], direction[3];
  int32_t type, sideMode;
  float remaining, total, hitTimer, spawnTimer;
};
static_assert(sizeof(ActorSnapshotArea) == 60);

struct ActorSnapshotEmitter {
  float direction[3];
  float remaining;
  int32_t linkedActor;  // actor index; -1 none
  float centreX, centreZ;
  int32_t effectEntry, mode;
  float halfSize, intervalTimer, interval, rate, secondTimer;
  int32_t spawnType, count, armyIndex, baseIndex, sideMode, ownSide;
};
static_assert(sizeof(ActorSnapshotEmitter) == 80);

inline constexpr int32_t kSnapshotStatusEntries = 150;
inline constexpr int32_t kSnapshotStageObjects = 100;
inline constexpr int32_t kSnapshotFirstStageObject = 1702;

struct ActorSnapshotPart {
  ActorSnapshotStatusEntry status[kSnapshotStatusEntries];
  ActorSnapshotStageObject stageObjects[kSnapshotStageObjects];
  ActorSnapshotAddedState addedStates[2][3];  // player, kind 0..2
  ActorSnapshotArea areas[4];
  ActorSnapshotEmitter emitters[4];
};
static_assert(sizeof(ActorSnapshotPart) == 600 + 2000 + 72 + 240 + 320);
static_assert(offsetof(ActorSnapshotPart, stageObjects) == 600);
static_assert(offsetof(ActorSnapshotPart, addedStates) == 2600);
static_assert(offsetof(ActorSnapshotPart, areas) == 2672);
static_assert(offsetof(ActorSnapshotPart, emitters) == 2912);
static_assert(sizeof(ActorSnapshotPart) <= kBattleSnapshotActorBytes);

// The part's initialiser for the game data's part hook: the record in its
// empty state (no state bytes, no objects, no added states, records with
// type and mode -1), the rest of the part zero. Parts smaller than the
// record are left alone.
void InitActorSnapshotPart(uint8_t* part, uint32_t bytes);

// Each piece reads or writes the block's actor part; nothing for a null
// block or without a manager.
void SavePlayerAddedStates(BattleSnapshotBlock* block);
void SaveActorStatusBytes(BattleSnapshotBlock* block);
void SaveStageObjectEntries(BattleSnapshotBlock* block);
void SaveTimedEffects(BattleSnapshotBlock* block);
// A saved added state whose triple is not three numbers is not restored.
void RestorePlayerAddedStates(BattleSnapshotBlock* block);
void RestoreActorStatusBytes(BattleSnapshotBlock* block);
// Restored records are checked: an area type outside 0..10, an emitter mode
// outside 0..3, or a duration, point, direction, centre or size that is not
// a number leaves that record reset.
void RestoreTimedEffects(BattleSnapshotBlock* block);
// The saved stage objects whose type is below 83, for the object spawn.
int32_t ReadStageObjectEntries(BattleSnapshotBlock* block, ActorSnapshotStageObject out[kSnapshotStageObjects]);
