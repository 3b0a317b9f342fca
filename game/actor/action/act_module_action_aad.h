#pragma once
// CActModuleActionAAD: the action of the shot and object actors (kinds
// 107-119). A shot is driven by one row of a shot table, bound at the
// spawn; its flight steps, launch sounds and follow-up shots arrive with
// the shot action work. The fields here are those the object spawn writes, the hit
// record the collision code keeps through MarkCollideDamageHit, the hit
// step that closes each life step and the shot's exclusion row. Actor
// kinds hold it by value, so its size is part of their pool's block size.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_action_base.h"

// Actor indices a shot keeps hit bits and re-hit timers for (five words).
inline constexpr int32_t kShotHitSlots = 160;
// Shot action flags (low word of the action flags) the hit record sets.
inline constexpr uint64_t kShotFlagHitThisFrame = 0x2;    // accumulate travelled
inline constexpr uint64_t kShotFlagPartnerLost = 0x1000;  // no partner to pass to
// The frame's hit events the hit step clears: a recorded hit result and two
// end events of the damage resolution.
inline constexpr uint64_t kShotFlagHitResult = 0x10;
inline constexpr uint64_t kShotFrameHitEvents = kShotFlagHitResult | 0x40 | 0x100;
// A reflected shot: it fights the sides it did not fight before, and it
// no longer spares its owner (no owner in its do-not-hit row).
inline constexpr uint64_t kShotFlagReflected = 0x2000;
// The life step's flags: the first life step is still to come; the hit
// handling's end events (0x4, 0x8, 0x20 with its row bit, 0x40, 0x100);
// the owner is busy (a shape-3 shot ends); an end asked for; a marked
// target missing at the start.
inline constexpr uint64_t kShotFlagFirstStep = 0x1;
inline constexpr uint64_t kShotFlagEndEventA = 0x4;
inline constexpr uint64_t kShotFlagEndEventB = 0x8;
inline constexpr uint64_t kShotFlagBlocked = 0x20;
inline constexpr uint64_t kShotFlagImpact = 0x40;
inline constexpr uint64_t kShotFlagTrack = 0x100;
inline constexpr uint64_t kShotFlagOwnerBusy = 0x200;
inline constexpr uint64_t kShotFlagEndRequested = 0x400;
inline constexpr uint64_t kShotFlagNoMarkedTarget = 0x800;
// The Status flag that holds a shot out of the movement steps until its
// first life step.
inline constexpr uint32_t kShotStatusHeld = 0x400;
// A started shot must stay in the battle world and below this height.
inline constexpr float kShotWorldCeiling = 30000.0f;
// Row word 2 bits.
inline constexpr uint32_t kShotRowGroundFollow = 0x1;         // collision flag 0x2
inline constexpr uint32_t kShotRowRegistersOwner = 0x20;      // the owner table
inline constexpr uint32_t kShotRowPassToPartner = 0x4000000;  // the hit target passes on
inline constexpr uint32_t kShotRowOwnerHittable = 0x8000000;  // no owner exclusion
// The collision flag a ground-following shot gives its collision module.
inline constexpr uint32_t kShotCollisionGroundFollow = 0x2;
// A re-hit timer that never runs out.
inline constexpr uint8_t kShotNoRehit = 255;

class CActModuleActionAAD : public CActModuleActionBase {
 public:
  CActModuleActionAAD() = default;
  ~CActModuleActionAAD() override;
  // The shot fields to their reset values, then the base's reset.
  void Reset() override;
  // The row the shot flies by: a 160-byte record of the bound table (an
  // array of row pointers); null without a table, a row index below 0 or a
  // missing row.
  const uint8_t* CurrentRow() const;
  // The shot table and the row of it the shot flies by; the row is never
  // copied.
  void BindParamRecord(const void* table, int32_t row) override {  // 25
    shotTable = table;
    rowIndex = row;
  }
  // The shot's do-not-hit row in the actor manager, written afresh: the
  // owner (a vehicle owner's rider instead, a clone's master), unless the
  // row or the module says the owner may be hit, and the actors the shot
  // has hit; a row with the owner-table bit also registers the owner.
  void UpdateCollision(CActModuleCollisionBase* collision) override;  // 21
  // Held until the first life step; a shot aimed at mark holders whose
  // target is missing or dead notes it.
  void Setup() override;  // 1
  void AdvanceTime(float dt) override {  // 6
    previousStep = frameStep;
    frameStep = dt;
  }
  // A started shot (kind 119 never) that left the battle world is removed.
  void AfterTime() override;  // 11
  // The life step: the first call releases the shot; the action time runs;
  // a blocked path, a refused area crossing or the end test removes the
  // shot; then the hit step closes the frame.
  void AdvanceMotion(CActModuleMotionBase* motion) override;  // 12
  float GetActionTime() override { return actionTime > 0.0f ? actionTime : 0.0f; }  // 40
  void SetParamA(uint32_t value) override { parameterA = value; }  // 26
  void SetParamB(uint32_t value) override { parameterB = value; }  // 27

  const void* shotTable = nullptr;
  int32_t rowIndex = 0;
  float startTime = 0.0f;    // the action time the shot starts at
  uint32_t parameterA = 0;  // passed on to follow-up shots
  uint32_t parameterB = 0;
  float spawnValue = 0.0f;   // written by the spawner, not read by the shot
  int16_t followUpDepth = 0; // generations of follow-up shots still allowed
  int16_t spawnTag = -1;     // written by the spawner, not read by the shot
  uint32_t hitCount = 0;     // hits counted so far
  float travelled = 0.0f;    // the frame steps of the frames that hit
  int32_t hitResultRow = -1; // row of the last hit result; -1 none
  // One bit per actor index the shot has hit, each with its time units
  // until the bit clears (255: never), and the set as the previous frame
  // left it.
  uint32_t hitSet[kShotHitSlots / 32] = {};
  uint8_t rehitTimers[kShotHitSlots] = {};
  uint32_t previousHitSet[kShotHitSlots / 32] = {};
};

// The collision code's record of a shot hitting actor `index`: one more
// hit and flag 0x2, and for indices 0..159 the hit bit and its re-hit
// timer from row byte 9 (0 there: never). When row word 2 has bit
// 0x4000000 and the one hit is the shot's live target: the target passes
// to the nearest partner of the one hit, or, without one, the shot gets
// flag 0x1000 (which ends it). A negative index, and a shot without a row,
// record nothing.
void MarkCollideDamageHit(CActModuleActionAAD* shot, int32_t index);

// Whether the owner of the attacker (actor index) may reach the victim:
// true without an owner; else the deciding actor (the owner, a clone's
// master) of kind 43 or 44 always may, and any other asks the battle
// grid's crossing test, in the deciding actor's cell, from its area value
// to the victim's (a mount of kind 46, 47 or 90 takes its rider's, the
// first actor of its ride pair, and reaches nobody without one). Kind 48
// waits for its rule (the area of the actor bound to the unit record its
// Behavior names, which the Behavior does not name yet) and takes its own.
// False when either index holds no actor.
bool CanOwnerReach(int32_t attackerIndex, int32_t victimIndex);

// The hit step that closes every life step of a shot (`AdvanceMotion`).
// Each re-hit timer below 255 runs down by
// the frame step rounded to whole ticks, and one that would go below 0
// clears its hit bit (a timer of 2 at 1 tick a frame reads 1, 0, then the
// bit clears); a frame that hit adds its step to the travelled amount; the
// hit set becomes the previous frame's; the frame's hit events and the
// hit-result row are cleared.
void FinishShotHitStep(CActModuleActionAAD* shot);

// The life step's path trace: a shot (not kind 119, not fixed, homing or
// aimed: row word 0 bits 0x18000000, 0x20000, 0x40000 and word 1 bit 0x2
// clear) whose last move crosses a blocking cell of the stage grid ends.
bool ShotPathBlocked(CActModuleActionAAD* shot);
// The life step's area crossing: a shot whose owner is of kind 43 or 44
// ends when its last move changes the battle grid's influence value and
// the grid's crossing test (both options) refuses that move in the cell it
// left.
bool ShotAreaCrossingRefused(CActModuleActionAAD* shot);

// The shot's end test: its lifetime is over (row word 2 bit 0x800000
// clear, bytes 14-15), an end was asked for, its hit limit (byte 27; a
// negative byte never ends it) or range (bytes 36-37) is reached (never
// with row word 0 bit 0x800000), a hit handling end event is set, it
// landed, or a shape-3 shot's owner is busy, or a passing shot lost its
// partner. A shot without a row ends.
bool ShotEndTestHolds(CActModuleActionAAD* shot);
// The shot's landing test: never for rows with word 2 bit 0x80 or any of
// 0x201 or shape kind 3; at or below the ground; or within 200 above a
// ceiling above 0.
bool ShotLandingTestHolds(CActModuleActionAAD* shot, const uint8_t* row);

// What the battle and effect code learn of a flying object: where it is,
// how fast it moves and whom it belongs to.
struct ProjectileInfo {
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 velocity;  // per tick
  int32_t ownerSide;         // the owner's side (Status GetSide); 2 without an owner
  int32_t side;              // GetOwnerSide's answer (flag 0x1); -1 without one
  float range;
  uint8_t flags;             // kProjectile... bits
  uint8_t markKind;          // with a side: row byte 63 bits 0..2, + 4 for an owner in state 73
  uint8_t reserved[2];
};
static_assert(sizeof(ProjectileInfo) == 48);
static_assert(offsetof(ProjectileInfo, ownerSide) == 32);
static_assert(offsetof(ProjectileInfo, range) == 40);
static_assert(offsetof(ProjectileInfo, flags) == 44);
inline constexpr uint8_t kProjectileHasSide = 0x1;       // side holds a player side
inline constexpr uint8_t kProjectileOwnerSubSet = 0x2;   // owner in the sub kind set (or object side code 1)
inline constexpr uint8_t kProjectileSideCode2 = 0x4;     // no owner, object side code 2
inline constexpr uint8_t kProjectileSideCode3 = 0x8;     // no owner, object side code 3
// A range that stands for "everywhere"; a doubled range is held there.
inline constexpr float kProjectileUnlimitedRange = 99999.0f;

// The projectile record of the actor at `index`: only an actor of kind
// 107..121 whose action is the shot action, bound to a row whose byte 63
// lacks bit 3. The velocity is the last move over the frame step (zero at
// a step of 0); the range is row byte 17, unlimited with row byte 63 bit 4
// or an owner holding added state 58, and doubled (held at the unlimited
// range) when the shot belongs to a player's side. False, `out`
// untouched, otherwise.
bool GetProjectileInfo(int32_t index, ProjectileInfo* out);
