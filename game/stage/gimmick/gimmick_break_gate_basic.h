#pragma once
// CGimmickBreakGateBasic: the shared base of the castle gates that open and
// close like the other gates but can be battered down: while closed, hits
// lower their durability, the gate shows more damage in three stages (0
// intact, 1 damaged below the maximum, 2 broken below half of it), and below
// 1 it breaks: the leaves fly apart as debris and the gate is destroyed.
//
// States: 0 open, 1 closing, 2 closed (the damage is checked every frame),
// 3 opening, 4 destroyed, 5 breaking (passes on to 4 at once), 6 sealed
// (closed, not targetable, never breaks). Request codes: 0 repair and
// close, 1 open, 2 destroy, 3 close (done when closed), 4 open (done when
// open), 5 break (done when destroyed), 6 seal.
//
// The classes give the parts' roles, which parts show each damage stage,
// and the states they allow.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickBreakGateBasic : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateOpen = 0,
    kStateClosing = 1,
    kStateClosed = 2,
    kStateOpening = 3,
    kStateDestroyed = 4,
    kStateBreaking = 5,
    kStateSealed = 6,
  };
  enum : int32_t { kDamageIntact = 0, kDamageDamaged = 1, kDamageBroken = 2 };
  static constexpr int32_t kPartCount = 7;
  static constexpr float kDefaultDuration = 1.5f;

  CGimmickBreakGateBasic() = default;
  ~CGimmickBreakGateBasic() override;

  // The part every class's Attach starts with: the base attach, the owner
  // marked as driven by a gimmick, state open, the durations, parts 0..6
  // (6 only when the owner has more than 6) in collision group 3, the rest
  // rotations of the two leaves (`restPartA`, `restPartB`).
  void AttachBreakGate(StageObjectRecord* owner, int32_t restPartA, int32_t restPartB);
  void Reset() override;
  // Four words: the state (a movement saved as its end, breaking as
  // destroyed), the owner's battle object number, the current and the
  // maximum durability.
  bool GetSaveState(GimmickSaveRecord* out) override;
  // The durability and battle object number, the state, and (unless then
  // destroyed) the damage look the durability calls for, quietly; an open
  // gate keeps its open pose, and one saved below durability 1 comes back
  // destroyed without debris (closed: in state 4).
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  // Only while closed: the hit through the owner's filter, and its impulse
  // into the parts that break.
  void OnAttacked(int32_t hit, int32_t part) override;
  // In every state but sealed.
  bool CanBeAttacked() override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Slots 15..17.
  // 15: a rumble from the gate's shake point for the movement's duration.
  virtual void ShakeCamera();
  // 16: shows the parts of damage level 0..2 (restoring: no breaking
  // effects and no debris).
  virtual void SetDamageLook(int32_t level, bool restoring) = 0;
  // 17: poses the two leaves of the current damage level (0 open, 1
  // closed); their collision exists only at collision ratio 1.
  virtual void SetPoseRatio(float visualRatio, float collisionRatio);

  hxgl::S_VECTOR4 restRotationA{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 restRotationB{0.0f, 0.0f, 0.0f, 1.0f};
  float duration = kDefaultDuration;
  float durationDefault = kDefaultDuration;
  int32_t damageStage = kDamageIntact;
  StageObjectPart* parts[kPartCount] = {};

 protected:
  // The part indices of the two leaves that move now.
  virtual int32_t LeafPart(int32_t leaf) const = 0;
  // The parts a hit's impulse is copied into (they may break).
  virtual int32_t BreakingParts(const int32_t** out) const = 0;
  // Move effects on, off, and the arrival effects.
  virtual void StartMoveEffects() = 0;
  virtual void StopMoveEffects() = 0;
  virtual void PlayEndEffects() = 0;
  // The leaf movement every breakable gate's SetState shares. Begin: a
  // closing starts only from open and an opening only from closed (false,
  // nothing done, from any other state); it takes the whole duration, shakes
  // and starts the move effects. Arrive: when the gate comes from the
  // movement named, its move effects stop and the arrival effects play
  // (true); from anywhere else nothing happens (false).
  bool BeginLeafMovement(int32_t from, int32_t movement);
  bool ArriveFromMovement(int32_t from, int32_t movement);
  // Part i, null when the owner lacks it.
  StageObjectPart* Part(int32_t i) const { return i >= 0 && i < kPartCount ? parts[i] : nullptr; }
  // Part i shown with collision, or hidden (quiet: no debris; shake: an
  // impact shake after it); nothing for a missing part.
  void ShowPart(int32_t i);
  void HidePartOf(int32_t i, bool quiet, bool shake = false);
};

// The damage check of a closed breakable gate (every frame in state 2, and
// once on a restore). Below durability 1 the gate breaks: durability 0,
// look 2 and state 5. Otherwise the look the durability calls for: 2 below
// half the maximum, 1 below the maximum, else 0. Restoring, the break is
// shown without debris, shake or effects: a gate saved closed is left
// destroyed (state 4, as breaking would end), one saved in another state
// takes it back where its class allows that from destroyed.
void UpdateGateDamageLook(CGimmickBreakGateBasic* gate, bool restoring);
