#pragma once
// CGimmickDrawBridge: a draw bridge whose deck (part 0) swings down about
// its own X axis, 80 degrees over 1.5 s, onto a walkway (part 1) that
// carries the actors once it is down. A third part, when present, is kept
// but not moved.
//
// States: 0 raised (deck collision on, walkway off), 1 lowering, 2 lowered,
// 3 raising (walkway collision on in 1..3). Lowering is allowed only from
// raised, raising only from lowered. The battle map is told that the
// passage opened when the bridge starts down and again when it is down
// (landed or lowered at once), and that it closed when the bridge starts up
// or is raised at once from down. Request codes:
// 0 raised at once, 1 lowered at once, 2 raise (done when raised), 3 lower
// (done when lowered).

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickDrawBridge : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateRaised = 0,
    kStateLowering = 1,
    kStateLowered = 2,
    kStateRaising = 3,
  };
  static constexpr float kDuration = 1.5f;
  static constexpr float kLoweredAngle = 1.3962634f;  // 80 degrees

  CGimmickDrawBridge() = default;
  ~CGimmickDrawBridge() override;

  // The base attach, the owner marked as driven by a gimmick, the deck with
  // its rest rotation, the walkway and third part; raised.
  void Attach(StageObjectRecord* owner) override;
  // Raised.
  void Activate() override;
  void Reset() override;
  // One word: the state, a movement saved as the state it moves to.
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The deck at ratio x (0 raised, 1 lowered), its bounds, its collision
  // and the owner's bounds.
  void PoseDeck(float x);

  StageObjectPart* deck = nullptr;
  hxgl::S_VECTOR4 deckRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  StageObjectPart* walkway = nullptr;
  StageObjectPart* extraPart = nullptr;
};
