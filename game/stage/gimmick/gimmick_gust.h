#pragma once
// CGimmickGust: a box of wind in front of its gust part (part 0) that
// pushes actors inside it along the part's forward axis. The box is the
// gust table's row of the owner definition's parameter number: `width`
// across the part's x axis, `length` along its z axis from the part on.
// The push is full for the first 1,000 units and fades to nothing at the
// far end.
//
// States: 0 calm (every part's effects stopped), 1 blowing (effects follow
// the cameras). Request codes 0 and 1 set those states. The save record is
// the state.

#include "engine/core/math/matrix44.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/stage_gimmick_set.h"

class CGimmickGust : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateCalm = 0,
    kStateBlowing = 1,
  };
  // The push of a frame is dt times this.
  static constexpr float kPushPerSecond = 1500.0f;
  // How far into the box the push stays full.
  static constexpr float kFullPushDepth = 1000.0f;

  CGimmickGust() = default;
  ~CGimmickGust() override;

  // The base attach, calm; the gust frame from part 0's placement (the
  // inverse of its world matrix and its forward axis) and the box from the
  // gust table (an empty box when the row is missing).
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  // Blowing: the push of the frame, effects following the cameras.
  void Update(float dt) override;
  // Blowing and the point inside the box: the push (gust direction times
  // the faded push of the frame, at least the length of `vector` in the
  // first 1,000 units; w 0) into both outputs, true. Otherwise false.
  bool HitTest(hxgl::S_VECTOR4* outForce, hxgl::S_VECTOR4* outCopy, const hxgl::S_VECTOR4* point,
               const hxgl::S_VECTOR4* vector, int32_t entryId) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  hxgl::S_MATRIX44 inverseFrame{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  hxgl::S_VECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};
  float strength = 0.0f;
  float width = 0.0f;
  float length = 0.0f;
  GimmickEffectGate effects;
};

// Player 0 (`GetGimmickPlayerPosition`) is inside a blowing gust of the
// set's ships, harbours and gusts list.
bool IsPlayerInActiveGust(const StageGimmickSet* set);
