#pragma once
// CActModuleCollisionPBPrim: the collision module of units, officers,
// mounts and other pushed actors: body 0 of the Prim, a second and a third
// body, and two push accumulators that collect one frame's contacts, the
// pushes by other actors and the pushes by stage objects. The accumulators
// are cleared before the collision step (ClearContacts) and consumed after
// it (ApplyToPosition). Actor kinds hold the module by value, so its size
// is part of their pool's block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/collision/act_module_collision_prim.h"

// stageSeen bit 0x10: a stage contact that the transition conditions ask
// about (IsStageContactFlagged).
inline constexpr uint8_t kStageContact10 = 0x10;
// Module flags the action sets every frame: 0x4 the second body stands,
// 0x8 the third body stands.
inline constexpr uint32_t kCollisionSecondBody = 0x4;
inline constexpr uint32_t kCollisionThirdBody = 0x8;
// Body 0 stands for the linked rider of a mount (0x20) or the operator of
// a kind-44 machine (0x40).
inline constexpr uint32_t kCollisionRiderLinked = 0x20;
inline constexpr uint32_t kCollisionOperatorLinked = 0x40;
// The wall slide is skipped while the action sets 0x80.
inline constexpr uint32_t kCollisionNoWallSlide = 0x80;

class CActModuleCollisionPBPrim : public CActModuleCollisionPrim {
 public:
  CActModuleCollisionPBPrim() = default;
  ~CActModuleCollisionPBPrim() override;

  void Setup() override;
  void Reset() override;
  void ClearContacts() override;
  void Rebuild() override;
  void SyncBody() override;
  void ApplyToPosition(CActModulePositionBase* position, bool noSlide) override;
  void CheckContactsIfBuilt(CActModulePositionBase* position) override;
  // The frame's wall contacts reported: a player's pad feedback, and the
  // wall-contact reports of a player riding a mount or a machine's driver.
  void CheckContacts() override;
  void AddActorPush(const hxgl::S_VECTOR4* push) override;
  // AccumulateStagePush: only the push types the stage filter lets through
  // move the actor; every type met is recorded in stageSeen.
  void AddStagePush(int32_t stageObject, const hxgl::S_VECTOR4* push) override;
  bool HasStagePush() override { return stagePushCount > 0; }
  bool IsStageContactFlagged() override { return (stageSeen & kStageContact10) != 0; }
  void SetPushPriority(uint32_t value) override { pushPriority = value; }
  uint32_t GetPushPriority() override { return pushPriority; }
  // With `second` false the Prim's class; with it true the class body 0
  // takes while the second body stands beside it.
  int32_t GetCollisionClass(bool second) override;
  // The class of body 1.
  int32_t GetSecondBodyClass();
  void MarkStageContact10() { stageSeen |= kStageContact10; }

  // The actor push, cut so that it never drives the actor into a stage
  // object that pushes back, handed to the Position module and added to
  // its position. Nothing without an actor push.
  void ApplyActorPush(CActModulePositionBase* position);
  // The stage push, the same way; nothing without one.
  void ApplyStagePush(CActModulePositionBase* position);
  // The wall slide: a step long enough to pass through a thin wall is
  // swept, and the actor stops where its sphere meets a wall it does not
  // pass (or at a blocking stage zone's edge); a rider's or driver's
  // sphere is swept too. Skipped under kCollisionNoWallSlide.
  void SlideAlongWalls(CActModulePositionBase* position);
  // Whether the stage object owning the hit object is of a class the
  // actor passes through (the stage filter).
  bool PassesStageObject(int32_t hitId) const;

  uint32_t pushPriority = 0xFFFFFFFFu;  // the lower value takes the whole push
  hxgl::S_VECTOR4 actorPush{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 stagePush{0.0f, 0.0f, 0.0f, 0.0f};
  uint16_t actorPushCount = 0;
  uint16_t stagePushCount = 0;
  uint8_t stageFilter = 0;  // the stage push types (bits 0x1..0x8) that move the actor
  uint8_t stageSeen = 0;    // the types met this frame
  CollisionBody body1;
  CollisionBody body2;
  int32_t spare = 0;

 private:
  void ClearPushes();
  // A mount's or machine's body 0 changes hands when its rider comes or
  // goes: it is made again under the rider's index (or its own), and the
  // stage filter follows the rider.
  void SyncRiderBody(float lift);
  // The second body (the head, or a carrier's rider body) stands while the
  // action asks for it: its shape and sizes are the Status module's hit
  // shape, its place the model's head point, and it turns with the actor
  // as body 0 does. While it stands, body 0 takes the class beside it.
  void SyncSecondBody();
  // The third body (a box of 200 for the wide soldiers, else a sphere of
  // 400) stands while the action asks for it; the box turns with the
  // actor.
  void SyncThirdBody(const hxgl::S_VECTOR4& centre);
  // One sweep from `from` to `to` (raised by `raise`): on a wall the actor
  // does not pass and moves into, the position stops at the hit.
  enum class WallSweep { kNoHit, kPassed, kStopped };
  WallSweep StopAtWall(CActModulePositionBase* position, const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to,
                  float radius, float raise);
  void CheckCarriedActorsAtWalls(CActModulePositionBase* position, const hxgl::S_VECTOR4& previous);
};

// The stage filter of an actor kind code: 1 for the foot units, 12 for
// kind 44, 10 for horses (47), 0 otherwise.
uint8_t SetStagePushFilter(int32_t kind);
// The stage filter of a mount or machine while a rider of kind code
// `riderKind` is linked: `linked44` names the kind-44 machine (12) rather
// than a mount (10); foot riders add 1.
uint8_t SetStagePushFilterForRider(int32_t riderKind, bool linked44);
