#pragma once
// The clone and summon pairs: a copy of a unit (the partner, spawned for
// the pair) kept in step with the unit it copies (the owner).
//
// CActPairLv1CloneUnit (kind 8): a clone at a fixed offset acting on the
// owner's input while the owner's motion stays in one motion class.
// CActPairLv1CloneUnitTrace (kind 9): a trace clone replaying the owner's
// current motion. CActPairLv1CloneUnitTraceRecycle (kind 10): the player's
// pose of some frames ago, from the actor manager's trace samples.
// CActPairLv1CloneUnitMirror (kind 11): mirror clones laid out around the
// owner. CActPairLv1SummonUnit (kind 13): a summoned unit beside the
// owner, which may take the owner's input.
//
// Sections: kinds and records, shared arithmetic, the classes.
//
// Every kind deletes its partner (deferred) when the pair ends, unless the
// partner has already left play.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/pairs/act_pair_stepless.h"

// ---------------------------------------------------------- kinds and records

inline constexpr int32_t kCloneUnitPairKind = 8;
inline constexpr int32_t kCloneUnitTracePairKind = 9;
inline constexpr int32_t kCloneUnitTraceRecyclePairKind = 10;
inline constexpr int32_t kCloneUnitMirrorPairKind = 11;
inline constexpr int32_t kSummonUnitPairKind = 13;

// Clone record bytes.
inline constexpr int32_t kCloneFollowModeByte = 6;  // 1: the pair does not move the clone
inline constexpr int32_t kCloneOffsetByte = 8;      // 8, 9, 10: x, y, z (unsigned units)
inline constexpr int32_t kCloneTurnByte = 11;       // steps of 5 degrees; 255 no turn
// Mirror record bytes.
inline constexpr int32_t kMirrorStartValueByte = 4;  // 16 bits
inline constexpr int32_t kMirrorLayoutByte = 6;      // 0 ring ahead, 1 fan behind, 2 line
inline constexpr int32_t kMirrorAngleByte = 7;       // degrees
inline constexpr int32_t kMirrorDistanceByte = 8;
inline constexpr int32_t kMirrorSweepByte = 10;      // layout 2
inline constexpr int32_t kMirrorOpeningByte = 11;    // layout 1, frames
// Summon record bytes.
inline constexpr int32_t kSummonModeByte = 2;  // 23, 24 or 33

// The trace sample's lag range (entries of the manager's samples).
inline constexpr int32_t kTraceLagCount = 20;

// ----------------------------------------------------------- shared arithmetic

// The motion class of an owner's motion id: 1 for 1,541..1,573, 2 for
// 1,574..1,606, 3 for 1,607..1,639, 4 for 1,640..1,709, 5 for 3,000..3,213,
// 0 otherwise.
int32_t GetMotionClass(int32_t motionId);
// The first motion id of classes 1..4; -1 for any other class.
int32_t FirstMotionOfClass(int32_t motionClass);
// `v` turned about y by `angle` (a heading): (0, 0, 1) goes to
// (sin a, 0, cos a). w is kept.
hxgl::S_VECTOR4 TurnAboutY(const hxgl::S_VECTOR4& v, float angle);
// The clone record's offset (bytes 8..10, unsigned) turned by `heading`,
// w 0. Zero without a record.
hxgl::S_VECTOR4 ComputeCloneOffset(const uint8_t* record, float heading);
// The summon record's offset turned by `heading`: modes 23 and 24
// 5 x (bytes 8, 9, 10), mode 33 10 x (byte 6, 0, byte 7), signed, w 0.
// False (and zero) for other modes or without a record.
bool ComputeSummonOffset(const uint8_t* record, float heading, hxgl::S_VECTOR4* out);
// A mirror clone's place and heading for the owner's base position, the
// owner's heading, clone number n and the clone's action frame; false for
// a layout other than 0..2 (nothing placed).
bool MirrorPlacement(const uint8_t* record, const hxgl::S_VECTOR4& base, float heading, int32_t n, float frame,
                     hxgl::S_VECTOR4* place, float* placedHeading);

// ------------------------------------------------------------------ the classes

// The shared ending of the five kinds, and their pose steps.
class CActPairCloneBase : public CActPairStepless {
 public:
  // The partner's handle is taken here; false without both actors.
  bool TakePartner();
  // When the partner is still the one set up: input master dropped (when
  // asked), group slots, release request, deferred deletion; handle -1.
  void DeletePartner(bool dropMasterInput);
  // The partner moved by d = target - its base position (motion offset,
  // position += d, w kept), its rotation the owner's. `flat` zeroes d.y.
  void MoveToTarget(const hxgl::S_VECTOR4& target, bool flat);
  // The partner moved by the owner's collision correction (its position
  // less its pre-collision position), its rotation the owner's, its model
  // attached to its position again.
  void OwnerCorrection();

  uint32_t partnerHandle = 0xFFFFFFFFu;
};

class CActPairLv1CloneUnit : public CActPairCloneBase {
 public:
  void Setup() override;            // 1
  void Release() override { DeletePartner(true); }  // 2
  void SetSourceData(uintptr_t data) override { source = reinterpret_cast<const uint8_t*>(data); }  // 6
  void StepPrePhysics() override;   // 17
  bool PostUpdate() override;       // 22

  const uint8_t* source = nullptr;
  int32_t motionClass = -1;
};

class CActPairLv1CloneUnitTrace : public CActPairCloneBase {
 public:
  void Setup() override;            // 1
  void Release() override { DeletePartner(false); }  // 2
  void SetSourceData(uintptr_t data) override { source = data; }  // 6
  void StepAction() override;       // 15
  bool PostUpdate() override;       // 22

  // The trace description the clone blinks by; 0 for a plain trace.
  uintptr_t source = 0;
  float delay = 0.0f;  // frames before the clone shows
  float span = 0.0f;   // frames of its fade
};

class CActPairLv1CloneUnitTraceRecycle : public CActPairCloneBase {
 public:
  void Setup() override;            // 1
  void Release() override { DeletePartner(false); }  // 2
  void SetLinkValue(int16_t value) override;  // 7: the lag 0..19
  void StepAction() override;       // 15
  void StepPrePhysics() override;   // 17
  bool PostUpdate() override { return false; }  // 22

  int32_t lag = -1;
};

class CActPairLv1CloneUnitMirror : public CActPairCloneBase {
 public:
  void Setup() override;            // 1
  void Release() override { DeletePartner(false); }  // 2
  void SetSourceData(uintptr_t data) override { source = reinterpret_cast<const uint8_t*>(data); }  // 6
  void StepAction() override;       // 15
  void StepLateModel() override;    // 16
  void StepPrePhysics() override;   // 17
  void StepFinish() override { OwnerCorrection(); }  // 19
  bool PostUpdate() override;       // 22

  const uint8_t* source = nullptr;
};

class CActPairLv1SummonUnit : public CActPairCloneBase {
 public:
  void Setup() override;            // 1
  void Release() override { DeletePartner(true); }  // 2
  void SetSourceData(uintptr_t data) override { source = reinterpret_cast<const uint8_t*>(data); }  // 6
  void StepPreAction() override;    // 14
  void StepAction() override;       // 15
  void StepPrePhysics() override;   // 17
  void StepFinish() override;       // 19
  bool PostUpdate() override { return false; }  // 22

  // Whether the record asks the summoned unit to follow the owner.
  bool Follows() const;

  const uint8_t* source = nullptr;
};
