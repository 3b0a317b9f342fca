#pragma once
// CGimmickRollingStoneDevice: a device of three moving pieces that swings
// out and back once every ten seconds and strikes with piece 0 at the
// height of the swing; hits wreck it. Pieces 0 and 1 ride on piece 2 (the
// arm); part 3 holds the wreck's smoke.
//
// States: 0 idle (from running: posed at rest; from wrecked: pieces shown
// with collision, durability repaired, smoke stopped), 1 running (from
// idle), 2 wrecked (from idle or running: pieces hidden quietly), 3
// breaking (from idle or running: pieces broken with debris, then
// wrecked). Request codes: 0 idle, 1 running, 2 break, 3 wreck quietly;
// codes 2 and 3 are done when wrecked. The save record is four words: the
// state (breaking saved as wrecked), the owner's battle object number,
// current and maximum durability.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickRollingStoneDevice : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateIdle = 0,
    kStateRunning = 1,
    kStateWrecked = 2,
    kStateBreaking = 3,
  };
  static constexpr float kCycleSeconds = 10.0f;
  // The remaining time, in whole frames of 1/60 s, at which piece 0
  // strikes (half way through the cycle).
  static constexpr int32_t kStrikeFrame = 300;
  // How far each piece turns about its local X axis at full swing.
  static constexpr float kPieceAngles[3] = {0.24761684f, 0.74321699f, 0.18384950f};

  CGimmickRollingStoneDevice() = default;
  ~CGimmickRollingStoneDevice() override;

  // The base attach; pieces 0..2 in the gimmick collision group; the
  // placements of pieces 0 and 1 in the arm's frame and the arm's rest
  // placement kept; posed at rest, idle, effects suspended.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  // Running only: the hit lowers the durability and its impulse goes into
  // pieces 0..2.
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The pieces at swing x (0 rest, 1 full; clamped): with c = 1 -
  // cos(x pi/2) piece i turns by c times its angle after its rest
  // rotation, pieces 0 and 1 carried by the arm; bounds and collision
  // follow.
  void PoseStoneDevice(float x);
  // Piece 0 broken with debris and an impact shake, pieces 1 and 2 with
  // debris, effect slot 0 started on each.
  void BreakStoneDevice();

  // Pieces 0 and 1 in the arm's frame (position) and relative to the arm's
  // rotation; the arm's rest placement.
  hxgl::S_VECTOR4 armFramePosition[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  hxgl::S_VECTOR4 armRelativeRotation[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  hxgl::S_VECTOR4 armRestPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 armRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  GimmickEffectGate effects;
};
