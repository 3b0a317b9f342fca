#pragma once
// CGimmickLever: a lever whose arm (part 0) flips over 60 degrees about its
// own X axis once attacks have worn its durability down. Part 1 carries the
// lever's idle effects, which run only while a camera can see the lever.
//
// States: 0 up, 1 pulling (1 s), 2 pulled, 3 returning (1 s). A lever is
// worked by hitting it in state 0 until it counts as broken; it then pulls
// itself and stays pulled until a request resets it (returning to state 0
// repairs it). Requests and the one-word save are the two-position table
// (gimmick_mechanism.h).

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickLever : public CGimmickBasic {
 public:
  enum : int32_t { kStateUp = 0, kStatePulling = 1, kStatePulled = 2, kStateReturning = 3 };
  static constexpr float kDuration = 1.0f;
  static constexpr float kPulledAngle = 1.0471976f;  // 60 degrees

  CGimmickLever() = default;
  ~CGimmickLever() override;

  // The base attach, the arm with its rest rotation, both parts in the
  // gimmick collision group; up.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  // Hits count only while the lever is up.
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The arm at ratio x (0 up, 1 pulled), clamped.
  void PoseArm(float x);

  StageObjectPart* arm = nullptr;
  StageObjectPart* effectsPart = nullptr;
  hxgl::S_VECTOR4 armRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  GimmickEffectGate effects;
};
