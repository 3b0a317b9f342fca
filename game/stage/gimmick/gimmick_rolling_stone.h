#pragma once
// CGimmickRollingStone: a boulder (part 0, a dynamic body) that waits
// hidden at its start, rolls down the slope under physics when released,
// bounces off walls, hurts whatever it touches, raises dust near the
// ground, and breaks into debris when it stops or after ten seconds.
//
// States: 0 waiting (from any other state: the stone back at its start,
// hidden, its body at rest, the rolling sound released), 1 rolling (from
// waiting, or from stopped after the same return to the start), 2 stopped
// (from any other state: every part hidden quietly, sound released), 3
// crashing (from any other state: the stone breaks with debris and a
// shake and strikes at its locator 1, then stopped). Request codes 0..2
// set states 0..2 and are done in them. The save record is the state.

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickRollingStone : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateWaiting = 0,
    kStateRolling = 1,
    kStateStopped = 2,
    kStateCrashing = 3,
  };
  static constexpr float kLifetime = 10.0f;
  static constexpr float kStartPush = 40.0f;
  static constexpr int32_t kRollingSound = 594;
  // Of the speed into a wall, the part that is lost; the rest bounces
  // back.
  static constexpr float kWallLoss = 0.6f;
  static constexpr float kDustInterval = 0.1f;
  // How near the stone's bottom must be to the terrain to raise dust.
  static constexpr float kDustHeight = 10.0f;
  // The kinds of collision object a bouncing stone meets.
  static constexpr int32_t kWallRayKinds = 12;
  // The exclude-mask bit a waiting stone's object carries.
  static constexpr uint32_t kRestingMaskBit = 0x20;

  CGimmickRollingStone() = default;
  ~CGimmickRollingStone() override;

  // The base attach, the owner marked as driven by a gimmick; the stone in
  // the debris collision group as a dynamic body, hidden; its start
  // placement kept; waiting.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The stone shown and woken with its material, pushed over at its top
  // along its start forward axis; ten seconds to live; the rolling sound.
  void StartRolling();
  // One frame of rolling: the stone follows its body, bounces off walls,
  // strikes, raises dust, and its sound follows it.
  void StepRollingStone(float dt);

  hxgl::S_VECTOR4 startPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 startRotation{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t soundHandle = 0;  // the rolling sound; 0 none
  float dustTimer = 0.0f;

 private:
  void ReturnToStart();
  void ReleaseRollingSound();
};

// The part takes the placement of its physics body (the body of its first
// collision object): the body's orientation, and its position less the
// shape's offset. Nothing for a part without a body, or whose body's
// position or orientation is not finite.
void ReadPartFromBody(StageObjectPart* part);
