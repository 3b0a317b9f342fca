#pragma once
// CGimmickBasic: the base of every stage gimmick (the behaviour object of
// one stage object), with the fields and the fifteen operations all
// gimmick classes share.
//
// Sections: 1. the save record; 2. the request tables the families map
// their codes through; 3. the base class; 4. durability records; 5. timers
// and gate leaves.
//
// How a gimmick is driven. Outside code never sets a state: it calls
// ApplyRequest (code) with a code of the class's own table and polls
// IsRequestReached (code) until the gimmick has arrived in the state the code
// aims at (an animated request is done only when its animation has ended).
// ApplyRequest maps the code to a SetState call (or a component's call)
// and answers that call's result; a code outside the table answers false.
// SetState refuses a transition the class does not allow (false, state
// unchanged) and answers true without doing anything when the gimmick is
// already in the state.
//
// Saving. GetSaveState writes a record of 1..9 words (fixed per class) and
// saves a state in motion as the state it moves to, so a restored stage
// never resumes half an animation; RestoreState sets the durability words
// when the record has them and then calls SetState with the saved states,
// true when every call succeeded.
//
// Gimmicks are created, stepped and requested on the thread that steps the
// stage and take no locks.

#include <cstdint>
#include <cstring>
#include <span>

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/stage_object_set.h"

// --- 1. The save record ---

// The words one gimmick keeps in the stage's saved gimmick block; a class
// writes the first `count` of them (1..9, fixed per class).
struct GimmickSaveRecord {
  static constexpr int32_t kMaxWords = 9;
  int32_t words[kMaxWords] = {};

  // Durability values travel as the bits of their floats.
  void PutFloat(int32_t i, float value) { std::memcpy(&words[i], &value, sizeof(float)); }
  float GetFloat(int32_t i) const {
    float value;
    std::memcpy(&value, &words[i], sizeof(float));
    return value;
  }
};
static_assert(sizeof(GimmickSaveRecord) == 36);

// --- 2. Request tables ---

// One request code of a class: the state SetState is asked for, and the
// state in which the request counts as done.
struct GimmickRequest {
  int32_t setState;
  int32_t doneState;
};

class CGimmickBasic;

// ApplyRequest over a table indexed by request code: SetState (entry's
// state) and its result; false for a code outside the table.
bool ApplyGimmickRequest(CGimmickBasic* gimmick, std::span<const GimmickRequest> table, int32_t request);
// IsRequestReached over the same table: the gimmick is in the entry's done
// state; false for a code outside the table.
bool IsGimmickRequestReached(const CGimmickBasic* gimmick, std::span<const GimmickRequest> table, int32_t request);

// --- 3. The base class ---

inline constexpr int32_t kGimmickStateNone = -1;

class CGimmickBasic {
 public:
  CGimmickBasic() = default;
  CGimmickBasic(const CGimmickBasic&) = delete;
  CGimmickBasic& operator=(const CGimmickBasic&) = delete;

  // Slot order. 0: back to the constructed values.
  virtual ~CGimmickBasic();
  // 1: stores the owner, timer 0.0, durability from the owner definition's
  // class, state none.
  virtual void Attach(StageObjectRecord* owner);
  // 2: brings an attached gimmick into its starting state (the stage calls
  // it when it starts or restarts its objects). Base: nothing.
  virtual void Activate();
  // 3: every field back to the constructed value (owner null, timer and
  // durabilities 0, kind, set index, state, link id and group -1, member
  // 0).
  virtual void Reset();
  // 4: writes the class's save record; base: false.
  virtual bool GetSaveState(GimmickSaveRecord* out);
  // 5: applies a save record; base: false.
  virtual bool RestoreState(const GimmickSaveRecord* record);
  // 6: one frame of dt seconds. Base: nothing.
  virtual void Update(float dt);
  // 7: an attack's hit on a part. Base: nothing.
  virtual void OnAttacked(int32_t hit, int32_t part);
  // 8: attacks may aim at it. Base: false.
  virtual bool CanBeAttacked();
  // 9: an actor touches a part. Base: nothing.
  virtual void OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact);
  // 10: it wants the contacts of slot 9. Base: false.
  virtual bool HasActorTouch();
  // 11: whether a point (moving with `vector`) is inside the gimmick's
  // volume, or rides on the part of object id `entryId` (-1 none); when it
  // is, the push it gets is written to both outputs (the gusts; the ships
  // carry what stands on them). Base: false.
  virtual bool HitTest(hxgl::S_VECTOR4* outForce, hxgl::S_VECTOR4* outCopy, const hxgl::S_VECTOR4* point,
                       const hxgl::S_VECTOR4* vector, int32_t entryId);
  // 12: base: stores the state, true.
  virtual bool SetState(int32_t state);
  // 13: base: false.
  virtual bool IsRequestReached(int32_t request);
  // 14: base: false.
  virtual bool ApplyRequest(int32_t request);

  // Durability below 1.0.
  bool IsBroken() const { return durability < 1.0f; }
  // The current value becomes the previous one, the maximum the current.
  void Repair();

  StageObjectRecord* owner = nullptr;
  float timer = 0.0f;  // seconds; most gimmicks count it down
  float durability = 0.0f;
  float previousDurability = 0.0f;
  float maximumDurability = 0.0f;
  GimmickKind kind = kGimmickKindNone;
  int32_t setIndex = -1;  // slot in the stage's gimmick table, 0..511
  int32_t state = kGimmickStateNone;
  // The link id of the placement record (-1 none); ships and released traps
  // also key their recorded path and ramp entry by it.
  int32_t linkId = -1;
  int32_t group = -1;   // ships and harbours: 0..15
  int32_t member = 0;   // ships and harbours: the slot in the group
};

// Whether the gimmick is one the set's ship list holds (IsShipListKind of
// its kind); false for null.
inline bool IsShipListKind(const CGimmickBasic* gimmick) {
  return gimmick != nullptr && IsShipListKind(gimmick->kind);
}

// --- 4. Durability records ---

// The four-word record of the gimmicks that have durability: the saved
// state, the owner's battle object number (-1 without owner), current and
// maximum durability. False, with nothing written, without a record.
bool PutGimmickDurabilityRecord(const CGimmickBasic* gimmick, int32_t savedState, GimmickSaveRecord* out);
// Words 1..3 of such a record back: durability = word 2, previous and
// maximum = word 3, the owner's battle object number = word 1. False, with
// nothing changed, without a record or when either durability is not a
// finite number (a damaged save must not leave a gimmick that can never
// break or mend).
bool ApplyGimmickDurabilityRecord(CGimmickBasic* gimmick, const GimmickSaveRecord* record);

// The one-word record of most gimmicks: `savedState` (the state a passing
// one settles into, so a restored stage never resumes half a move). False
// without a record.
bool PutGimmickStateRecord(int32_t savedState, GimmickSaveRecord* out);
// Word 0 of such a record back through the gimmick's own SetState. False
// without a record or when SetState refuses the word.
bool ApplyGimmickStateRecord(CGimmickBasic* gimmick, const GimmickSaveRecord* record);

// --- 5. Timers and gate leaves ---

// Every "reached" test of the gimmicks: a timer or ratio within this of
// its end counts as there.
inline constexpr float kGimmickReachEpsilon = 1.1920929e-05f;

// Counts the gimmick's timer down by dt; true when the remaining time has
// fallen below the epsilon (the state's time is over).
bool CountDownGimmickTimer(CGimmickBasic* gimmick, float dt);

// One frame of a gate whose leaves are on the move (the plain and the
// breakable gates both number open 0, closing 1, closed 2, opening 3):
// counts the timer down and poses the leaves, or arrives in the state the
// movement ends in once the time is over. False, with nothing done, in any
// other state.
template <class Gate>
bool StepGateLeaves(Gate* gate, float dt) {
  const int32_t state = gate->state;
  if (state != Gate::kStateClosing && state != Gate::kStateOpening) return false;
  if (CountDownGimmickTimer(gate, dt)) {
    gate->SetState(state == Gate::kStateClosing ? Gate::kStateClosed : Gate::kStateOpen);
  } else if (state == Gate::kStateClosing) {
    gate->SetPoseRatio((gate->duration - gate->timer) / gate->duration, 1.0f);
  } else {
    gate->SetPoseRatio(gate->timer / gate->duration, gate->timer / gate->duration);
  }
  return true;
}
