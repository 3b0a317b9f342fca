#pragma once
// CGimmickGateBasic: the shared base of the stage's gates and doors
// (two-leaf swinging and sliding gates, falling doors and portcullises,
// folding closet doors). It owns the state machine, the movement timer, the
// camera shakes and the collision rules; the classes say where their
// leaves stand at a closure ratio (0 fully open, 1 fully closed, the pose
// the stage data places them in) and which effects play.
//
// States: 0 open, 1 closing, 2 closed, 3 opening, 4 held (nothing moves,
// entered from open or closed), 5 battered (closed, thumped and shaken
// every 3 s). Request codes 0..5: 0 closed at once, 1 open at once, 2 close
// (done when closed), 3 open (done when open), 4 held, 5 battered.
//
// While closing, the collision stands at the closed pose already while the
// leaves still move; while opening, collision and leaves move together.
// Swinging gates and closet doors have leaf collision only while closed or
// closing; sliding gates and falling doors keep theirs and move it.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickGateBasic : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateOpen = 0,
    kStateClosing = 1,
    kStateClosed = 2,
    kStateOpening = 3,
    kStateHeld = 4,
    kStateBattered = 5,
  };
  static constexpr float kDefaultDuration = 1.5f;
  // A battered gate thumps (impact shake and this battle sound at the
  // owner's position) every kBatterSeconds.
  static constexpr float kBatterSeconds = 3.0f;
  static constexpr int32_t kBatterSoundId = 583;

  CGimmickGateBasic() = default;
  ~CGimmickGateBasic() override;

  // The gate part of every class's Attach: the base attach, the owner
  // marked as driven by a gimmick, state open, the gate matrix from the
  // owner's position and rotation, the durations. The classes then take
  // their leaves and pose them open.
  void Attach(StageObjectRecord* owner) override;
  // Open at once.
  void Activate() override;
  // Constructed values: gate matrix identity, the class's durations.
  void Reset() override;
  // The state, a movement saved as the state it moves to; a second word 1
  // when the gate is held closed (any other value: held open).
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Slots 15..21.
  // 15: instant: open (state 0); else start opening (state 3).
  virtual bool SetOpen(bool instant);
  // 16: instant: closed (state 2); else start closing (state 1).
  virtual bool SetClosed(bool instant);
  // 17: poses the leaves at the visual ratio and their collision at the
  // collision ratio (both clamped to [0, 1]).
  virtual void SetPoseRatio(float visualRatio, float collisionRatio);
  // 18, 19: the effects that run while the gate moves.
  virtual void StartMoveEffects();
  virtual void StopMoveEffects();
  // 20: the effects when a movement arrives.
  virtual void PlayEndEffects();
  // 21: a camera shake of the kind for the duration, from the owner
  // definition's reference point (point mode 3) or the owner's position.
  virtual void ShakeCamera(int32_t kind);

  hxgl::S_MATRIX44 gateMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float duration = kDefaultDuration;         // seconds of one movement
  float durationDefault = kDefaultDuration;  // copied into duration
  // The gate's entry in the stage's gate table (its object index), -1 none;
  // set when the stage enters it there.
  int32_t gateIndex = -1;
  // Held (state 4) in the closed pose rather than the open one.
  bool heldClosed = false;

 protected:
  explicit CGimmickGateBasic(float classDuration)
      : duration(classDuration), durationDefault(classDuration), classDuration_(classDuration) {}

  // What SetPoseRatio moves: leaf i (null when the owner lacks the part) and
  // its pose at ratio x. The pose of a leaf is only computed, never
  // stored, so that the collision pose can differ from the drawn one.
  virtual int32_t LeafCount() const { return 0; }
  virtual StageObjectPart* Leaf(int32_t) const { return nullptr; }
  virtual void PoseLeaf(int32_t, float, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) const {}
  // Swinging gates and closet doors: leaf collision only at ratio 1.
  virtual bool SwitchesLeafCollision() const { return false; }

  // The world matrix of leaf i at ratio x.
  void LeafMatrix(int32_t i, float x, hxgl::S_MATRIX44* out) const;
  // The position at `local` in the gate's frame.
  hxgl::S_VECTOR4 GatePoint(const hxgl::S_VECTOR4& local) const;

 private:
  float classDuration_ = kDefaultDuration;
};

// Where a gate's camera shakes start: the owner definition's reference
// point through the owner's matrix in point mode 3, else the owner's
// position (the world origin without owner).
hxgl::S_VECTOR4 GateShakePoint(const StageObjectRecord* owner);
// The swing angle of a leaf at closure ratio x: (pi/2) cos(x pi/2), a
// quarter turn open, none closed.
float GateSwingAngle(float x);
// The rotation `rest` turned by `angle` about its own Y (X, Z) axis.
hxgl::S_VECTOR4 TurnAboutLocalY(const hxgl::S_VECTOR4& rest, float angle);
hxgl::S_VECTOR4 TurnAboutLocalX(const hxgl::S_VECTOR4& rest, float angle);
hxgl::S_VECTOR4 TurnAboutLocalZ(const hxgl::S_VECTOR4& rest, float angle);
// The position of a part from the stage data in its object's frame (the
// origin for a part without definition).
hxgl::S_VECTOR4 PartDataPosition(const StageObjectPart* part);
