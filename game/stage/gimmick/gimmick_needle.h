#pragma once
// CGimmickNeedle: a spike trap. A placed trap lies idle until a request
// arms it. An actor that steps on the trigger plate (part 1) of an armed
// trap is asked whether it resists (action event 2); when it does not, the
// spikes (part 0) shoot up 200 units over 0.5 s, stay up 1.5 s striking the
// actors that touch them at most once a second, and sink over 0.5 s; the
// trap is then armed again.
//
// States: 0 idle, 1 armed, 2 striking, 3 hidden. Requests 0, 1 and 2 set
// the states 0, 1 and 2; request 0 is reached in state 0, 1 in state 1 and
// 2 in state 3. The save record is the state, a striking trap saved armed.

#include "engine/core/math/matrix44.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickNeedle : public CGimmickBasic {
 public:
  enum : int32_t { kStateIdle = 0, kStateArmed = 1, kStateStriking = 2, kStateHidden = 3 };
  enum : int32_t { kSpikeIdle = -1, kSpikeRising = 0, kSpikeUp = 1, kSpikeLowering = 2 };
  static constexpr float kRiseSeconds = 0.5f;
  static constexpr float kHoldSeconds = 1.5f;
  static constexpr float kLowerSeconds = 0.5f;
  static constexpr float kSpikeTravel = 200.0f;
  static constexpr float kHitCooldown = 1.0f;
  static constexpr int32_t kTriggerEvent = 2;
  // The spikes' attack is dealt this far below the struck actor.
  static constexpr float kStrikeDrop = 100.0f;

  CGimmickNeedle() = default;
  ~CGimmickNeedle() override;

  // The base attach, the owner's matrix kept, both parts in the gimmick
  // collision group; idle, spikes down, cooldown 0.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact) override;
  bool HasActorTouch() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The spikes at ratio x (0 down, 1 up): their definition height less 200
  // plus (1 - cos(pi x)) x 100, through the owner's matrix.
  void PoseSpikes(float x);

  hxgl::S_MATRIX44 ownerMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  StageObjectPart* spikes = nullptr;
  StageObjectPart* plate = nullptr;
  int32_t spikePhase = kSpikeIdle;
  float hitCooldown = 0.0f;
};
