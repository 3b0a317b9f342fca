#pragma once
// CGimmickAiming: a trap that strikes the first suitable actor that touches
// its trigger (part 0) while armed, then rests six seconds and re-arms.
// Kind 36 also sounds once, three seconds after it fired, where it struck;
// kind 53 is silent.
//
// States: 0 off, 1 armed, 2 resting. Off only from armed; armed from any
// other state (so a resting trap is armed again before it can be switched
// off); resting only from armed. Request codes: 0 off, 1 armed. The save
// record is one word, resting saved as armed.

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickAiming : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateOff = 0,
    kStateArmed = 1,
    kStateResting = 2,
  };
  static constexpr GimmickKind kKindSounding = 36;
  static constexpr GimmickKind kKindSilent = 53;
  // The unit flag a unit must carry to set the trap off.
  static constexpr uint32_t kTriggerUnitFlag = 0x10;
  static constexpr float kRestSeconds = 6.0f;
  // Remaining rest time at which kind 36 sounds.
  static constexpr float kSoundAtRemaining = 3.0f;
  static constexpr int32_t kSoundId = 866;

  CGimmickAiming() = default;
  ~CGimmickAiming() override;

  // The base attach, part 0 in the gimmick collision group, off.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool CanBeAttacked() override;
  // Armed, part 0, a target whose unit has the trigger flag and is not
  // neutral: part 0's locator 0 strikes at the actor; when the attack is
  // made the trap rests and remembers where it struck.
  void OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact) override;
  bool HasActorTouch() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  hxgl::S_VECTOR4 targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t soundPlayed = 0;
};
