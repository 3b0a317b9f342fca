#pragma once
// CGimmickActionSequence: an object at which a player can start an action
// sequence (kind 17). While it is in play it watches how far the players
// are from its centre and runs its marker effect (slot 0 of part 0) while
// one of them is within 4,000 units; a player within 500 units makes it
// ready to be used (state 2).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickActionSequence : public CGimmickBasic {
 public:
  enum State : int32_t {
    kIdle = 0,
    kNear = 1,   // in play; no player close enough to use it
    kClose = 2,  // a player can use it
    kFinished = 3,
  };
  // The distance classes of a player's point from the centre.
  static constexpr float kCloseRange = 500.0f;
  static constexpr float kNearRange = 4000.0f;

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The index of the placement record the sequence was made from (-1
  // without one); not its link id, which is the gimmick's number.
  int32_t sequenceNumber = -1;
};

// 2 when the point lies less than 500 units from the centre, 1 less than
// 4,000, else 0 (exactly 500 is thus 1, exactly 4,000 is 0).
int32_t ClassifyActionSequenceDistance(const hxgl::S_VECTOR4& point, const hxgl::S_VECTOR4& centre);

struct StageGimmickSet;

// The list index of the first action sequence of the set (among the four
// it keeps, kStageActionSequenceCapacity) in state 2 whose object centre
// lies less than 500 units from player p's point (GetGimmickPlayerPosition),
// with the centre written to outPosition; -1 when the set has none, the
// player has no point or none is that close.
int32_t FindNearActionSequence(int32_t player, const StageGimmickSet* set, hxgl::S_VECTOR4* outPosition);
