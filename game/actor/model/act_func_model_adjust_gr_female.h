#pragma once
// CActFuncModelAdjustGrFemale: the pose adjuster of characters of body
// type 1 (mode 1): a jiggle of two body nodes and a pose difference of the
// first 59 bones taken from two motions, applied to the saved pose with a
// weight. In any other mode it changes nothing.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/model/act_func_model_adjust_add_motion.h"

class CActFuncModelAdjustGrFemale : public CActFuncModelAdjustAddMotion {
 public:
  CActFuncModelAdjustGrFemale() = default;
  ~CActFuncModelAdjustGrFemale() override = default;

  // Mode -1 with the jiggle, the motions, the delta slot, the flags and
  // the weight cleared, then the motion adjuster's reset.
  void Reset() override;
  // Mode 1 with a capture pending: for bones 0..58 the rotation that turns
  // motion A's first frame into motion B's, into a delta slot of the actor
  // manager. No free slot or no memory for the two work poses: the capture
  // stays pending.
  void CaptureDelta(CActModelObjectBase* object) override;
  // Mode 1 with a slot and the delta active: bones 0..58 (no more than the
  // pose has) turned by the delta at the weight. A weight of 0 or less,
  // or one that is no number, ends the delta instead.
  void ApplyDelta(void* savedPose, int32_t boneCount) override;
  // Mode 1 only. Two motions that both have frames start a capture and
  // make the delta active; otherwise the motions are dropped and the delta
  // stays active only while the weight is positive.
  void SetAdjustMotions(const void* a, const void* b) override;
  // Mode 1 with a capture pending: the motions are swapped for a and b.
  void ReplaceAdjustMotions(const void* a, const void* b) override;
  void SetAdjustWeight(float w) override { weight = w; }
  void ResetJiggle() override { resetRequest = 1; }

  static constexpr int32_t kJiggleMode = 1;
  // The work poses hold at least this many bones.
  static constexpr uint32_t kWorkPoseBones = 111;

  int32_t mode = -1;
  const void* motionA = nullptr;
  const void* motionB = nullptr;
  hxgl::S_VECTOR4 jigglePrevious[2] = {};
  hxgl::S_VECTOR4 jiggleVelocity[2] = {};
  int32_t deltaSlot = -1;  // the actor manager's delta slot 0..9
  float weight = 0.0f;
  uint8_t capturePending = 0;
  uint8_t deltaActive = 0;
  uint8_t resetRequest = 0;
  uint8_t alternativeNodes = 0;
  uint8_t jiggleOff = 0;
};
