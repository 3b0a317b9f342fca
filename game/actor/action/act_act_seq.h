#pragma once
// The two kinds of action sequence: CActActSeqPurler (a scene in several
// steps with a partner actor spawned for it) and CActActSeqBreakBridge (the
// actor breaks a bridge gimmick). Both drive their actor by feeding its
// input module a scripted pad, so the actor's own action machine performs
// the moves; the manager keeps the objects and advances the listed ones.

#include <cstdint>

#include "game/actor/core/act_act_seq_base.h"

struct ActorManager;

// One side's scripted pad, shared by every sequence of that side.
struct ScriptedPadRecord {
  uint32_t buttons[2] = {0, 0};  // button bits; the second word stays 0
  float angle = 0.0f;            // stick angle, radians
  int16_t axis1 = 0;
  int16_t axis2 = 0;
};

// The side's record (0 or 1); null for any other side.
ScriptedPadRecord* GetScriptedPad(int32_t side);

// The input filter a started sequence installs: copies the side's record
// into each output given. A side other than 0 and 1 leaves them alone.
void ScriptedPadSource(int32_t side, uint64_t* outButtons, float* outAngle, int16_t* outAxis1, int16_t* outAxis2);

// Side of an actor under a sequence: 0 with Status flag 1, else 1.
int32_t ActionSequenceSide(CActDataBase* actor);

inline constexpr int32_t kActSeqPurler = 0;
inline constexpr int32_t kActSeqBreakBridge = 1;

class CActActSeqBreakBridge : public CActActSeqBase {
 public:
  void Start() override;
  void Reset() override;
  bool Update() override;

  int32_t state = -1;
  int32_t side = 2;
};

class CActActSeqPurler : public CActActSeqBase {
 public:
  void Start() override;
  void Reset() override;
  bool Update() override;
  void OnEnd(hxgl::S_VECTOR4* out) override;

  int32_t state = -1;
  int32_t side = 2;
  float mark = 0.0f;  // the timer when the current state was entered
  CActDataBase* partner = nullptr;

 private:
  CActDataBase* Performer() const { return partner != nullptr ? partner : actor; }
  void PressHold();
};

// The state of a sequence object of either kind; -1 for another class.
int32_t ActionSequenceState(CActActSeqBase* sequence);

// Starts the first sequence of the kind among the manager's objects whose
// state is neither 0 nor 1 and which is not listed already, for the actor
// and the gimmick, and lists it in the first free entry (with both entries
// taken it runs unlisted and is never advanced). Null when none is free.
CActActSeqBase* StartActionSequence(ActorManager* manager, int32_t kind, CActDataBase* actor, int32_t gimmick);

// The manager's storage: objects 0 and 1 are purlers, 2 and 3 break-bridges.
uint32_t ActionSequenceObjectSize();
CActActSeqBase* ConstructActionSequence(int32_t slot, void* block);
