#pragma once
// The object set's level of detail and its timed objects: a pass once a
// second that gives the parts near the players their collision and takes
// it from the far ones, the reset to the loaded state, and sixteen timed
// object slots (broken pieces and thrown objects that stand for a while).
//
// The pass, the reset and the slots run on the stepping thread; the slots
// have a lock of their own because the drawing side reads them. What they
// need from above (cameras, part collision, gimmicks, placing) comes
// through StageServices.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/stage_object_set.h"

namespace hxgl {
class CDX9CriticalSection;
class CDX9TexContext;
class S_CE_OBJECT;
}  // namespace hxgl
struct StagePartDraw;

inline constexpr int32_t kStageTimedSlotCount = 16;
inline constexpr uint32_t kStageTimedPayloadBytes = 144;
// A slot whose handle is above this is free.
inline constexpr uint32_t kStageTimedHandleLimit = 65535;
inline constexpr uint32_t kStageTimedSlotFree = 0xFFFFFFFFu;
inline constexpr int32_t kStageTimedAcquireFailed = -1;
inline constexpr int32_t kStageTimedSlotBones = 8;

// One bone of a timed object: its body in the collision world (the physics
// step moves it; its centre is taken relative to the slot's position) and
// the model it is drawn with.
struct StageTimedSlotBone {
  hxgl::S_CE_OBJECT* body = nullptr;
  const StagePartDraw* draw = nullptr;
};

struct StageTimedObjectSlot {
  uint32_t handle = kStageTimedSlotFree;
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion from the Euler angles
  float duration = 0.0f;  // seconds left once the delay has run out
  float elapsed = 0.0f;
  float delay = 0.0f;
  uint8_t payload[kStageTimedPayloadBytes] = {};
  // What the placing gives the slot to be drawn with: the radius of its
  // sphere about the position (the frustum test), its texture context
  // (null: the active model set's) and its bones (boneCount of them).
  float radius = 0.0f;
  hxgl::CDX9TexContext* textures = nullptr;
  StageTimedSlotBone bones[kStageTimedSlotBones];
  int32_t boneCount = 0;
};

struct StageTimedObjectSlots {
  StageTimedObjectSlot slots[kStageTimedSlotCount];
  uint16_t counter = 0;
  // Null: the engine's global resource lock is taken instead.
  hxgl::CDX9CriticalSection* lock = nullptr;
};

// Every slot free, the counter 0 (the lock is kept).
void InitTimedObjectSlots(StageTimedObjectSlots* slots);
// The first free slot that can be placed against the stage takes the
// position, the rotation (Euler angles x, y, z in radians), the payload,
// the duration and delay and the next handle (the counter, which then
// counts on modulo 65,536). A slot that cannot be placed is freed and the
// search goes on. The handle, or kStageTimedAcquireFailed.
int32_t AcquireTimedObjectSlot(StageTimedObjectSlots* slots, const hxgl::S_VECTOR4* position,
                               const hxgl::S_VECTOR4* angles, const uint8_t* payload, float duration, float delay);
// The same on the active object set's slots.
int32_t AcquireTimedObjectSlotActive(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* angles,
                                     const uint8_t* payload, float duration, float delay);
// Advances every used slot by dt: first its delay, then its duration; a
// slot whose duration runs out is freed.
void StepTimedObjectSlots(StageTimedObjectSlots* slots, float dt);

// The level-of-detail pass; it runs only when the set's timer is 0 or
// below, and sets it to 1 second. An object is near when its horizontal
// distance from view 0's camera (or, in split-screen play, view 1's) is
// below half its box diagonal plus the near radius. A part without
// collision flag, or of an object that is not near whose definition's far
// byte is below 1, loses its collision unless it is a dynamic one; the
// others get theirs. Then each object's flag design is applied.
void UpdateObjectLevelOfDetail(StageObjectSet* set);
// The frame's per-view step of the objects (the stage root's object step):
// for view 0 and, while it is drawn, view 1, every part with a draw state
// (the extra flag parts too) takes its class in the view
// (ClassifyObjectVisibility, at its distance from the view camera, with
// the drawing bias as margin; a view without a camera puts every part
// beyond range), which the view's submission then reads; then the
// level-of-detail pass (it does nothing until its timer has run out).
// Runs on the stepping thread before the stage worker is kicked.
void UpdateStageObjectViews(StageObjectSet* set);
// Counts the level-of-detail timer down by dt (seconds).
void StepObjectLevelOfDetailTimer(StageObjectSet* set, float dt);
// Back to the loaded state: every part's cloth object released (the part
// names none), both pools' objects reset (ResetStageModelObject,
// ReleaseStageClothObject), the views' visible chains, submitted parts and
// item counters cleared, the gimmicks started again, then the pass run at
// once.
void ResetStageObjectSet(StageObjectSet* set);
// The drawing distances and list sizes set again (InitStageObjectSetDistances:
// split-screen play may have begun or ended since the load), the draw
// lists' depth keys with them (SetStageObjectDrawListDepths), and every
// part's state: its per-view draw classes and distances cleared
// and its hidden flag decided again from its class and the new distances.
// False for a null set.
bool ResetObjectSetDefaults(StageObjectSet* set);
