#pragma once
// Bone animations: small procedural animations that run beside the played
// motion and add per-bone operations to the model's list each frame. The
// one there is, CActBlinkAnime, closes and opens the eyelids at random
// intervals counted in motion frames.
//
// Blinks draw from the shared random generator; the draw order follows
// the order in which actors are stepped, so blinking actors are stepped
// serially wherever the same sequence is expected.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModuleModelBase;
struct ActorBoneOpList;

class CActBoneAnimationBase {
 public:
  CActBoneAnimationBase() = default;
  virtual ~CActBoneAnimationBase() = default;
  virtual void Reset() {  // 1
    timer = 0.0f;
    index = -1;
    kind = -1;
  }
  virtual void Bind(CActModuleModelBase* model) = 0;  // 2
  virtual void Apply(ActorBoneOpList* list) = 0;      // 3
  virtual void Step(float dt) { AdvanceTimer(dt); }   // 4

  bool IsActive() const { return index == 0; }

  int32_t index = -1;  // 0 active, -1 inactive
  int32_t kind = -1;   // the eye rig kind of the bound model
  float timer = 0.0f;  // frames in the current phase

 protected:
  // The timer wraps to 0 rather than grow past 2,160,000 frames.
  void AdvanceTimer(float dt);
};

class CActBlinkAnime : public CActBoneAnimationBase {
 public:
  static constexpr int32_t kOpen = 0;
  static constexpr int32_t kClosing = 1;
  static constexpr int32_t kOpening = 2;

  void Reset() override;
  // Active for eye rig kinds 0-2 (the model's spare id), else reset.
  void Bind(CActModuleModelBase* model) override;
  // The eyelid operations of the current closure on the kind's two bones;
  // nothing while the eyes are open.
  void Apply(ActorBoneOpList* list) override;
  void Step(float dt) override;

  // 0 open .. 1 closed.
  float BlinkClosure() const;
  // Restart: open, with a random start timer (90 in the fixed game modes);
  // else the next phase. Then the phase's duration: a wait of 130-220
  // frames (180 in the fixed modes) or 8 frames.
  void NextBlinkPhase(bool restart);
  // The eyelid offset at the current closure.
  void EyelidVector(hxgl::S_VECTOR4* out) const;

  int32_t phase = -1;
  float phaseDuration = 0.0f;
};
