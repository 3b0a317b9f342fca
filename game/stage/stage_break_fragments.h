#pragma once
// The pieces of broken stage objects: when an object breaks apart, the
// stage code takes a free group of the object set's pool of sixteen,
// records the pieces and the physics bodies it made for them, and the
// group's life runs down once a frame; at its end the bodies go on the
// collision world's release list and the group is free again.
//
// Sections: records, the pool, a group's pieces, the piece parameters,
// creation, release and ticking.
//
// The stepping thread ticks the pool and other subsystems release groups
// by serial: both take the pool lock (the engine's global resource lock
// while the pool has none).

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CDX9CriticalSection;
class CDX9TexContext;
class CModelData;
}  // namespace hxgl

struct StageObjectSet;

// ---------------------------------------------------------------- records ---

inline constexpr int32_t kStagePieceGroupCount = 16;
inline constexpr int32_t kStagePieceMax = 32;
// The serial of a free group; a group in use holds 0..65535.
inline constexpr int32_t kStagePieceGroupFree = 0x10000;
// Creation's answer when no group could be had.
inline constexpr int32_t kStagePieceGroupNone = 0x10000;
inline constexpr int32_t kStagePieceParamCount = 16;
// Variants 0..5 take their pieces from that stage model's texture entries;
// any other variant from the model set's own model entries.
inline constexpr int32_t kStagePieceVariantNone = -1;
inline constexpr int32_t kStagePieceVariantCount = 6;

// Where a group's pieces come from when it has a descriptor: a run of
// pieceCount entries from firstPiece, and the row of the piece parameter
// table their bodies use.
struct StagePieceDescriptor {
  int32_t firstPiece = 0;
  int32_t pieceCount = 0;
  int32_t paramIndex = 0;
};

// What the creator copies into a new group whole: the pieces of a group
// without descriptor (engine models), their texture context, the
// parameter row and the piece count, and one word the creator keeps.
struct StagePieceCreation {
  hxgl::CModelData* pieces[kStagePieceMax] = {};
  hxgl::CDX9TexContext* textures = nullptr;
  int32_t paramIndex = 0;
  int32_t pieceCount = 0;
  int32_t word = 0;  // the creator's; a reset leaves it
};

struct StagePieceGroup {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};  // where the break happened
  hxgl::S_VECTOR4 pieceCentres[kStagePieceMax] = {};
  int32_t bodyIds[kStagePieceMax];  // physics body (collision id) of each piece, -1 none
  StagePieceCreation creation;
  int32_t serial = kStagePieceGroupFree;
  const StagePieceDescriptor* descriptor = nullptr;
  float value = 0.0f;  // the creator's
  // Remaining life, in the unit of the stage update's time step.
  float life = 0.0f;
  int32_t bodyCount = 0;  // entries of bodyIds in use
  int32_t variant = kStagePieceVariantNone;

  StagePieceGroup() { for (int32_t& id : bodyIds) id = -1; }
};

struct StagePieceGroupPool {
  StagePieceGroup groups[kStagePieceGroupCount];
  int32_t serialCounter = 0;  // kept within 0..65535
  // One reference; null: the engine's global resource lock serves.
  hxgl::CDX9CriticalSection* lock = nullptr;
};

// --------------------------------------------------------------- the pool ---

// Every group reset, the counter 0, no lock (a lock held before is
// forgotten, not released: for a pool whose memory is new).
void InitPieceGroupPool(StagePieceGroupPool* pool);
// The same resets in place; the lock pointer cleared without releasing the
// lock (its owner releases it: ReleasePieceGroupPool).
void ResetPieceGroupPool(StagePieceGroupPool* pool);
// The pool's lock reference dropped (the lock destroyed when it was the
// last), the pointer cleared and the pool reset. The groups' bodies are
// not queued: the collision world that holds them goes with the stage.
void ReleasePieceGroupPool(StagePieceGroupPool* pool);
// The object set's pool released, when it has one.
void ReleaseObjectSetPieceGroups(StageObjectSet* set);
// ReleasePieceGroupPool, then a new lock (one reference) from the engine
// system object; without one the pool runs on the global lock.
void RecreatePieceGroupPoolLock(StagePieceGroupPool* pool);

// The reset values: position (0, 0, 0, 1), centres zero, body ids -1, the
// creation words zero except the creator's word, free, no descriptor,
// value and life 0, no bodies, variant -1.
void InitPieceGroup(StagePieceGroup* group);
void ResetPieceGroup(StagePieceGroup* group);
bool IsPieceGroupInUse(const StagePieceGroup* group);

// -------------------------------------------------------- a group's pieces ---

// The descriptor's piece count / parameter row, else the group's own.
int32_t GetPieceGroupPieceCount(const StagePieceGroup* group);
int32_t GetPieceGroupParamIndex(const StagePieceGroup* group);
// Piece `index` of the group. With a descriptor (k = index modulo its
// piece count): variant 0..5, the first word of texture entry first + k of
// that stage model (GetStageModelTexture); any other variant, the model of
// entry first + k of the active model set while inside its model count.
// Without one: piece reference `index` below 32. Null otherwise (also for
// a descriptor with no pieces, or a negative index).
void* GetPieceGroupPiece(int32_t index, const StagePieceGroup* group);
// Without descriptor the group's texture context; with one, the active
// model set's (variant outside 0..5) or stage model `variant`'s
// (GetStageModelTextures).
hxgl::CDX9TexContext* GetPieceGroupTextures(const StagePieceGroup* group);

// ---------------------------------------------------- the piece parameters ---

// Row 0..15 of the piece parameter table: A goes to the body set-up of the
// physics world, B and C are two further body values. 0 for a row outside
// the table.
float GetPieceParameterA(int32_t paramIndex);
float GetPieceParameterB(int32_t paramIndex);
float GetPieceParameterC(int32_t paramIndex);

// ------------------------------------------------------------- creation ---

// Under the pool lock: the first free group takes the break's position,
// value and life, the pool's serial counter as its serial (the counter
// then moves on, wrapping from 65535 to 0), no bodies, the descriptor (or
// null) with `variant`, and the creation words; then one dynamic physics
// box per model piece, at most 32 (AddPhysicsBox over the model's bounds,
// at least 5 a side, offset from the break by the bounds' middle; density
// A and surface values B and C of the group's parameter row through
// SetPhysicsMaterial), recording each body's id and centre. A variant
// group's pieces are texture entries with no bounds: they make no body;
// nor does a model whose bounds are no numbers. The serial, or
// kStagePieceGroupNone when no group is free or no body could be made (the
// group is then free again).
int32_t CreatePieceGroup(StagePieceGroupPool* pool, const hxgl::S_VECTOR4* position,
                         const StagePieceCreation* creation, const StagePieceDescriptor* descriptor, int32_t variant,
                         float value, float life);

// -------------------------------------------------- release and ticking ---

// Nothing for a free group; otherwise each of its first bodyCount body ids
// that is 0..1023 goes on the collision world's release list (dropped
// without a world or when the list is full), then the group is reset.
void ReleasePieceGroup(StagePieceGroup* group);
// Under the pool lock: every group holding `serial` released. A serial no
// group holds changes nothing.
void ReleasePieceGroupsBySerial(StagePieceGroupPool* pool, int32_t serial);
// The same on the active object set's pool (nothing without one).
void ReleaseActivePieceGroupsBySerial(int32_t serial);
// Under the pool lock: each group in use loses `step` of its life; one at
// 0 or below is released. The stage update's once-a-frame step.
void TickPieceGroups(StagePieceGroupPool* pool, float step);
