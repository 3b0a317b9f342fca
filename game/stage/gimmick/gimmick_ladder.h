#pragma once
// CGimmickLadder: a ladder (kinds 11 and 12) that marks itself (effect slot
// 0 of part 0) while a player is within 500 units, horizontally, of its top;
// the breakable ladder (kind 12) falls when its durability is gone: it
// breaks apart and, half a second later, the attack of part 1's locator 0
// falls on those below.
//
// States: 0 standing, 1 a player near, 2 hidden, 3 falling (every ladder
// ends its fall hidden; only the breakable one waits for its drop).
// Requests: 0 standing, 1 hidden (done when hidden), 2 falling (done when
// the fall has ended, hidden). The save record is four words: the state
// (near saved as standing, falling as hidden), the owner's battle object
// number, current and maximum durability.

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickLadder : public CGimmickBasic {
 public:
  enum : int32_t { kStateStanding = 0, kStateNear = 1, kStateHidden = 2, kStateFalling = 3 };
  static constexpr GimmickKind kKindBreakable = 12;
  static constexpr float kNearDistance = 500.0f;
  static constexpr float kFallSeconds = 0.5f;

  CGimmickLadder() = default;
  ~CGimmickLadder() override = default;

  // The base attach, standing, every part shown with collision; the
  // breakable ladder's parts 0 and 1 in the gimmick collision group.
  void Attach(StageObjectRecord* owner) override;
  // Hidden, then standing.
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Actors climbing the ladder now. Actors step on worker threads, so it
  // is only read and changed through std::atomic_ref.
  int32_t users = 0;

 private:
  bool IsPlayerNear() const;
};

// The top of a ladder part (`GetLadderTop`): the centre of its world box
// raised to the box's top. False for a missing part.
bool GetLadderTop(const StageObjectPart* part, hxgl::S_VECTOR4* outTop);
