#pragma once
// CActModuleBehaviorNpc: the behaviour of computer-controlled and summoned
// officers. It does not choose targets or attacks (those reach the action
// module as action events); it keeps the officer's relation to the stage's
// ladders and to a named mount, which the action module asks about through
// the query slots. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_behavior_base.h"

// Climb modes.
inline constexpr int32_t kClimbNone = 0;
inline constexpr int32_t kClimbLadderFound = 1;
inline constexpr int32_t kClimbApproaching = 2;  // from below, facing it, within reach
inline constexpr int32_t kClimbOnLadder = 3;

// Climb flags.
inline constexpr uint32_t kClimbApproachRequested = 0x1;
inline constexpr uint32_t kClimbNearTop = 0x2;
inline constexpr uint32_t kClimbNearBottom = 0x4;
inline constexpr uint32_t kClimbLadderGone = 0x8;  // missing, or in state 2 or 3

// The ladder an officer found or climbs: its entry's two ends and facing.
struct ClimbRecord {
  hxgl::S_VECTOR4 bottom{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 top{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 axis{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t mode = kClimbNone;
  uint32_t flags = 0;
  int32_t ladder = -1;   // the ladder's number in the active stage set; above 64 counts as none
  uint8_t isPlayer = 0;  // a player only climbs ladders in state 1
  uint8_t pad[3] = {0, 0, 0};
};

// Points back to (0, 0, 0, 1), mode 0, flags 0, no ladder, not a player.
void InitIdentityRotations(ClimbRecord* record);

// The point of the ladder from `bottom` to `top` level with `position`,
// held between the two ends (w = 1).
hxgl::S_VECTOR4 ProjectOntoLadder(const ClimbRecord& record, const hxgl::S_VECTOR4& position);

// Mount flags.
inline constexpr uint32_t kMountEvaluate = 0x1;
inline constexpr uint32_t kMountPlainNegative = 0x2;
inline constexpr uint32_t kMountPlainPositive = 0x4;
inline constexpr uint32_t kMountInFront = 0x8;
inline constexpr uint32_t kMountTypeANegative = 0x10;
inline constexpr uint32_t kMountTypeAPositive = 0x20;
inline constexpr uint32_t kMountTypeBNegative = 0x40;
inline constexpr uint32_t kMountTypeBPositive = 0x80;
inline constexpr uint32_t kMountSpecialReady = 0x100;  // the player's siege machine (kind 44)
inline constexpr uint32_t kMountSideBits = 0x1FE;

// What the mount evaluation works on.
struct MountContext {
  int32_t isPlayer = -1;
  uint32_t flags = 0;
  int32_t ownActor = -1;
  int32_t target = -1;
};

// Works out once per request (kMountEvaluate) from which side the officer
// stands of its target mount and what kind of mount it is; drops a unit,
// base or behaviour-value target at the next call without a request.
void EvaluateMount(MountContext* context);

class CActModuleBehaviorNpc : public CActModuleBehaviorBase {
 public:
  CActModuleBehaviorNpc();
  ~CActModuleBehaviorNpc() override;

  void Start() override;
  void Reset() override;
  // The climb step, the mount evaluation, then the two player extensions.
  void Think() override;
  bool CanStartClimb() override;
  bool IsPlainMountSide() override { return (mount.flags & 0xE) != 0; }
  bool IsTypeAMountSide() override { return (mount.flags & 0x30) != 0; }
  bool IsTypeBMountSide() override { return mount.flags >= 0x40; }
  int32_t IsMountOnNegativeSide() override { return (mount.flags & kMountPlainNegative) != 0 ? 1 : 0; }
  bool IsMountInFront() override { return (mount.flags & kMountInFront) != 0; }
  int32_t IsTypeAMountOnNegativeSide() override { return (mount.flags & kMountTypeANegative) != 0 ? 1 : 0; }
  int32_t IsTypeBMountOnNegativeSide() override { return (mount.flags & kMountTypeBNegative) != 0 ? 1 : 0; }
  bool IsNearClimbTop() override;
  bool IsNearClimbBottom() override;
  bool MustLeaveClimb() override;
  void GetClimbPoint(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* position) override;
  hxgl::S_VECTOR4 GetClimbAxis() override { return climb.axis; }
  void SetMountTarget(int32_t actorIndex) override;
  int32_t GetMountTarget() override { return mount.target; }

  // The player's extensions of Think; nothing for a computer officer.
  virtual void ScanNearGimmick() {}
  virtual void ExpirePendingActor() {}

  ClimbRecord climb;
  MountContext mount;

 protected:
  // Whether another actor is on the ladder; false for no ladder.
  bool LadderHasOtherUsers() const;

 private:
  void StepClimb();
  void SearchLadder();
  void RefreshClimbFlags();
  // Mode 3 left: the ladder's user count lowered, then the record cleared.
  void LeaveLadder();
  void ClearClimb();
};
