#pragma once
// CGimmickIntercept: a released trap. While armed, its holder (part 1)
// holds the trap (part 0) at the start of the stage's recorded path of the
// gimmick's number; when the holder is destroyed (durability below 1.0)
// the trap is released and follows the path, striking wherever the path's
// keys carry the attack flag, until the path ends.
//
// States: 0 armed (from any other state: holder shown with collision, trap
// at the path's start, durability repaired), 1 released (from armed: holder
// broken with debris and a shake, the trap's effect slot 0 started), 2
// spent (from armed, the holder hidden quietly, or from released: the trap
// at the path's end), 3 disabled (from armed). Request codes 0..3 set those
// states; code 1 is done when the path is spent. The save record is four
// words: the state (released saved as spent), the owner's battle object
// number, current and maximum durability.

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickIntercept : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateArmed = 0,
    kStateReleased = 1,
    kStateSpent = 2,
    kStateDisabled = 3,
  };
  // A time past every recorded path's last key (the sampler gives its end).
  static constexpr float kPathEndTime = 1.0e6f;

  CGimmickIntercept() = default;
  ~CGimmickIntercept() override;

  // The base attach, the owner marked as driven by a gimmick, the trap and
  // holder (and a third part, when there is one) in the gimmick collision
  // group; armed.
  void Attach(StageObjectRecord* owner) override;
  // Armed, and the durability repaired.
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  // Armed only: the holder takes the hit and its impulse.
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The trap at the path's time, striking at its locator 0 when the key
  // has the attack flag and attacks are wanted; true when the path has
  // ended (also when the number has no path).
  bool FollowInterceptPath(float time, bool withAttacks);

  float pathTime = 0.0f;
};
