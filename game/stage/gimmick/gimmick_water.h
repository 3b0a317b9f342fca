#pragma once
// CGimmickWater: the water surface parts of a stage object, raised and
// lowered between a low level (the first part's height when attached) and
// a high level (the stage's value for the gimmick's number, 1000.0 when
// it has none) over three seconds; in its free state the battle or an
// event scene sets the level directly.
//
// States: 0 low, 1 rising (only from low), 2 high, 3 falling (only from
// high), 4 free (at the low level). Request codes: 0 low at once, 1 high
// at once, 2 fall (done when low), 3 rise (done when high), 4 free. The
// save record is the state, falling saved as low (rising stays rising, so
// a restored water rises again). Unlike most gimmicks, SetState answers
// true for any state: one it cannot take from where it stands changes
// nothing.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_gimmick_set.h"

class CGimmickWater : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateLow = 0,
    kStateRising = 1,
    kStateHigh = 2,
    kStateFalling = 3,
    kStateFree = 4,
  };
  static constexpr GimmickKind kKind = 28;
  static constexpr float kDuration = 3.0f;
  static constexpr float kDefaultHighLevel = 1000.0f;

  CGimmickWater() = default;
  ~CGimmickWater() override;

  // The base attach, low; the low and high levels.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Every part at the height between low and high for ratio r (0 low, 1
  // high, clamped, eased out), placed with its bounds and collision.
  void PoseWater(float r);
  // Free water only: every part at the height; true. False otherwise.
  bool SetWaterLevel(float height);

  float lowLevel = 0.0f;
  float highLevel = kDefaultHighLevel;

 private:
  void PlaceAt(float height);
};

// Every water gimmick of the set with the link id (its number) takes the
// height, if free; true when at least one water gimmick has the link id,
// whatever its state.
bool SetWaterLevelByLink(StageGimmickSet* set, int32_t linkId, float height);
// The same on the active stage set's gimmicks (the event scenes' call);
// false without an active set.
bool SetActiveWaterLevel(int32_t linkId, float height);
