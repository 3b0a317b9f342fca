#pragma once
// CActFuncModelAdjustGrFemale: the pose adjuster of characters of body
// type 1 (mode 1): a jiggle of two body nodes and a pose difference of the
// first 59 bones taken from two motions, applied to the saved pose with a
// weight. In any other mode it changes nothing.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/model/act_func_model_adjust_grip.h"

class CActFuncModelAdjustGrFemale : public CActFuncModelAdjustGrip {
 public:
  CActFuncModelAdjustGrFemale() = default;
  ~CActFuncModelAdjustGrFemale() override = default;

  // The status kept; mode from the body type of the status's character
  // (kinds 0..90 and 127..130 only, -1 without a table entry); linked
  // values 0..1199 use the alternative jiggle nodes, and the jiggle is off
  // when the linked character has no jiggle nodes.
  void Setup(CActModuleStatusBase* s, int32_t c) override;
  // Mode -1 with the jiggle, the motions, the delta slot, the flags and
  // the weight cleared, then the motion adjuster's reset.
  void Reset() override;
  // Mode 1 with the jiggle on: the two jiggle nodes of the posed object
  // follow their previous positions on a damped spring; the first frame
  // (or one after ResetJiggle) only records where they are.
  void Apply(CActModelObjectBase* object, int32_t detail) override;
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
  // The jiggle nodes (node entries of the shown detail): these two, or
  // the two after for linked values 0..kLastJiggleLinkedValue.
  static constexpr int32_t kJiggleNode = 81;
  static constexpr int32_t kJiggleNodeAlternative = 82;
  static constexpr int32_t kLastJiggleLinkedValue = 1199;
  // A node that moved further than this since the last frame is pulled
  // to this distance behind before the spring step.
  static constexpr float kJiggleReach = 2.5f;
  // One spring step of a jiggle node: `position` is the node's current
  // translation on entry and its new one on return.
  static void StepJiggleNode(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* previous, hxgl::S_VECTOR4* velocity);
  // The body type of character `id` (the signed byte of its officer's
  // master part); -1 without the tables or an entry.
  static int32_t BodyTypeOfCharacter(int32_t id);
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
