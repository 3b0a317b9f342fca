#pragma once
// CGimmickFire: a fire on a stage object. Kind 14 burns by swapping the
// object's model to its burnt definition; kinds 41 and 49 (49 rides a
// ship) glow through the burn value of their parts, rising over 3 seconds
// as the fire catches and falling as it dies down. The flames' effects run
// only while a camera can see the fire without standing in it.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickFire : public CGimmickBasic {
 public:
  enum State : int32_t {
    kOut = 0,
    kIgniting = 1,
    kBurning = 2,
    kDyingDown = 3,
    kBurntOut = 4,
    kRemoved = 5,
  };
  static constexpr float kCatchSeconds = 3.0f;
  // The flames sleep beyond this distance of part 0, or with a camera this
  // near a visible part.
  static constexpr float kCullDistance = 4000.0f;
  static constexpr float kNearDistance = 1000.0f;
  static constexpr float kEmberIntensity = 0.2f;

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Kinds 41 and 49 glow through their parts' burn value.
  bool IsFlickerFireKind() const;

  GimmickEffectGate effects;

 private:
  // The burn value of every loose part (flicker kinds); a fixed part keeps
  // its own, as it takes no flicker phase either.
  void SetFireEntryValue(float value);
  // Kind 14's model: burnt or its own.
  void SetBurnt(bool burnt);
  // Intensity 0, or the unburnt model.
  void Extinguish();
  void StopEffects();
};
