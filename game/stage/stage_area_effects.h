#pragma once
// The stage's area effects: up to 40 places where the battle asks for a
// lasting scatter of small effects (smoke and embers over a burning camp,
// mist over a marsh). Each place keeps up to eight sub-effects alive at
// random points around its centre, each an effect object with, for some
// rows, a dynamic light, until the place is stopped.
//
// The table is made with the stage (CreateStageAreaEffects) and freed with
// it (DestroyStageAreaEffects); the stage's frame step calls
// UpdateAreaEffects. The two definitions come from the stage's
// environment tables, which the set loading fills (StageAreaEffectRow).
// Effect objects and the gimmick set's drift are reached through
// StageServices; the lights are the light manager's point lights.
//
// Only the thread that steps the stage touches the table; no lock.
//
// Sections: the records, the table's life, the operations.

#include <cstdint>

#include "engine/core/math/vector4.h"

// ------------------------------------------------------------ the records ---

inline constexpr int32_t kAreaEffectEntries = 40;
inline constexpr int32_t kAreaSubEffectSlots = 8;
inline constexpr int32_t kAreaEffectDefinitions = 2;
inline constexpr int32_t kAreaEffectRowCapacity = 10;
// A slot without a point light.
inline constexpr uint32_t kAreaNoLight = 256;
// A slot without an effect object; a slot's effect object is named by its
// handle, whose effect id (the low 16 bits) is valid below
// kAreaEffectObjectIds.
inline constexpr int32_t kAreaNoEffect = -1;
inline constexpr int32_t kAreaEffectObjectIds = 2682;
// Light colour and radius indices up to this take a light.
inline constexpr int32_t kAreaLightIndexMax = 16;

// One row of a definition: which effect, how long it lives, its light and
// where around the centre it may appear.
struct StageAreaEffectRow {
  int32_t effectId = -1;
  float baseDuration = 0.0f;    // seconds
  float durationSpread = 0.0f;  // seconds
  int32_t lightColour = kAreaLightIndexMax + 1;  // light manager colour preset
  int32_t lightRadius = kAreaLightIndexMax + 1;  // light manager attenuation preset
  float radiusMin = 0.0f;       // horizontal distance from the centre, per axis
  float radiusMax = 0.0f;
  uint8_t attached = 0;         // start the attached variant of the effect
  uint32_t weight = 0;          // chance of the row against the sum
};

struct StageAreaEffectDefinition {
  StageAreaEffectRow rows[kAreaEffectRowCapacity] = {};
  int32_t rowCount = 0;
  uint32_t weightSum = 0;
};

struct StageAreaSubEffect {
  int32_t effect = kAreaNoEffect;  // effect object id
  uint32_t light = kAreaNoLight;   // light manager point light
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  // The first layout area of the +-100 box around the point (-1 none).
  int32_t layoutCell = -1;
  float duration = 0.0f;
  float elapsed = 0.0f;
  hxgl::S_VECTOR4 drift{0.0f, 0.0f, 0.0f, 0.0f};
  float scale = 1.0f;
  // The collision hit group the ground height answered (-1 terrain).
  int32_t hitGroup = -1;
};

struct StageAreaEffectEntry {
  hxgl::S_VECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  StageAreaSubEffect slots[kAreaSubEffectSlots] = {};
  // The definition the entry spawns from; null: the entry is free.
  const StageAreaEffectDefinition* definition = nullptr;
  uint8_t stopping = 0;  // no new sub-effects; cleared once its slots run out
};

struct StageAreaEffectTable {
  StageAreaEffectEntry entries[kAreaEffectEntries] = {};
  StageAreaEffectDefinition definitions[kAreaEffectDefinitions] = {};
  // The entry handed out last; the next place takes the one after it.
  int32_t last = 0;
};

// ---------------------------------------------------------- the table's life ---

// Made on the program heap with the stage (once; the table in place is
// answered when one exists); null when the heap has no room.
StageAreaEffectTable* CreateStageAreaEffects();
// Every entry stopped and cleared, then the table freed and uninstalled.
void DestroyStageAreaEffects();
// The table in place; null while no stage exists.
StageAreaEffectTable* GetStageAreaEffects();

// ---------------------------------------------------------- the operations ---

// Takes the entry after the last one handed out (mod 40), stops whatever
// ran there, stores the centre (w 1) and binds the first definition; the
// entry spawns on its next update. The entry's index (-1 without a table).
int32_t PlaceAreaEffect(StageAreaEffectTable* table, const hxgl::S_VECTOR4* centre);
// Index 40 or more (or below 0) does nothing. Gradual: every slot gets a
// random remaining time of 0..3 s and the entry stops spawning; it is
// cleared once they have run out. Immediate: every slot stopped and the
// entry cleared at once.
void StopAreaEffect(StageAreaEffectTable* table, int32_t index, bool gradual);
// Every entry cleared at once and the hand-out index back to 0.
void ResetAreaEffects(StageAreaEffectTable* table);
// ResetAreaEffects, then both definitions emptied: an effect placed before
// the next environment tables are read finds nothing to spawn from.
void EmptyAreaEffectTable(StageAreaEffectTable* table);
// One step of the stage: the entries whose index mod 3 is the frame block
// being written advance by 3 dt, so each entry runs every third step.
void UpdateAreaEffects(StageAreaEffectTable* table, float dt);
// One entry advanced by dt (the per-frame form of the step above).
void UpdateAreaEffect(StageAreaEffectTable* table, int32_t index, float dt);

// Fills a slot afresh: a row chosen by weight, a point around the centre on
// the ground, the row's effect and light, a duration.
void StartAreaSubEffect(StageAreaEffectEntry* entry, int32_t slot);
// Stops the slot's effect object (when its id is valid and it still
// exists) and gives its light back; `clear` also resets its position,
// timers and drift.
void StopAreaSubEffect(StageAreaEffectEntry* entry, int32_t slot, bool clear);
// Moves the slot (and its effect object) by the gimmick set's drift at its
// point, when there is one.
void MoveAreaSubEffect(StageAreaSubEffect* slot);
// No player view in use sees the slot's point: outside the stage area,
// excluded by the layout, nearer than 1,000 or farther than 4,000 from the
// view's player, or occluded.
bool IsAreaSubEffectHidden(const StageAreaSubEffect* slot, const StageAreaEffectEntry* entry);
