#pragma once
// The added states a motion-node action holds: the list (appended at its
// tail) with its 61 per-kind counters, the entry points that damage, items,
// skills and contacts use to give states, and the fixed-kind givers.
//
// Sections: the list, the entry points, the givers.
//
// Counting: linking a state of kind 4, 5 or 42 adds 1 to its kind's
// counter, any other kind sets it to 1; unlinking takes 1 away or sets 0.
// Records come from and go back to the actor manager's added-state pool;
// with an empty pool nothing is given and nothing is linked.

#include <cstdint>

class CActAddStateBase;
class CActDataBase;
class CActModuleActionMotNode;
struct ActorManager;
namespace hxgl {
class CDX9CriticalSection;
}

// ------------------------------------------------------------------- the list

// The first linked state of the kind; null when its counter is 0.
CActAddStateBase* FindAddState(CActModuleActionMotNode* action, int32_t kind);
bool HasAddState(const CActModuleActionMotNode* action, int32_t kind);
// The lock over every actor's added-state list: the owner's edits of its
// list and other actors' counts of it during the parallel pass hold it.
hxgl::CDX9CriticalSection* AddedStateLock(ActorManager* manager);
// Appends the state at the tail and counts it.
void CountAddStateKind(CActModuleActionMotNode* action, CActAddStateBase* state);
// Takes the state out of the list and uncounts it; a state that is not in
// the list changes nothing. The caller gives it back to the pool.
void UnlinkAddState(CActModuleActionMotNode* action, CActAddStateBase* state);
// Unlinks every state and gives each back to the pool.
void ReleaseAllAddStates(CActModuleActionMotNode* action);
// The end of a kind-8 freeze: rate controller 4 stops and flagWord bit
// 0x80 tells the frame.
void StopFreeze(CActModuleActionMotNode* action);
// Removes the first state of the kind and gives it back (kind 8 first
// stops the freeze). True when one was removed.
bool EndAddStateKind(CActModuleActionMotNode* action, int32_t kind);
// The kind-10 state's integer value, 0 without one.
int32_t GetAddedState10Value(CActModuleActionMotNode* action);
// The first state of the kind's float value, 0 without one.
float GetAddedStateFloat(CActModuleActionMotNode* action, int32_t kind);
// The kind-27 state's remaining time becomes its current remaining time + x
// (x may shorten it); nothing without one.
void ExtendAddedState27(CActModuleActionMotNode* action, float x);
// Kinds 0..2 with a linked state: its value, elapsed and total frames.
bool GetAddStateTimes(CActModuleActionMotNode* action, int32_t kind, float* value, float* elapsed, float* total);

// ------------------------------------------------------------ the entry points

// Kinds 7..11 at a level; a linked state of the kind is initialised again.
void ApplyAilment(CActModuleActionMotNode* action, int32_t kind, int32_t level);
// Kinds 0, 1, 2 and 43..47; a linked state has its remaining time extended.
void ApplyAddState(CActModuleActionMotNode* action, int32_t kind, float value);
// Kinds 49..60 (the high kinds); as ApplyAddState.
void ApplyAddStateHigh(CActModuleActionMotNode* action, int32_t kind, float value, float value2);
void ApplyAddStateHigh(CActModuleActionMotNode* action, int32_t kind, float value);
// Kind 54: a poison that pulses every 30 frames for duration frames.
void ApplyIntervalPoison(CActModuleActionMotNode* action, float percent, float duration);
// Kind 53: a burn scaled by the source's unit maximum strength.
void ApplyIntervalBurn(CActModuleActionMotNode* action, CActDataBase* source, float percent, float duration);
// The added-state kind of item 0..82's timed effect: effect kinds 4, 5, 6
// give kinds 0, 1, 2 and 14..18 give 43..47; -1 for any other item.
int32_t ItemEffectAddedStateKind(int32_t itemEffect);
// The action holds a state of that kind (its counter is above 0).
bool IsItemEffectActive(const CActModuleActionMotNode* action, int32_t itemEffect);
// Item effect 0..82 as an added state on the actor.
void ApplyItemEffectState(CActDataBase* actor, CActModuleActionMotNode* action, int32_t itemEffect);

// 1.0 when a pulse of a level's kind-9 ailment falls in [elapsed,
// elapsed + step): the pulses are the multiples of the period below 3600
// frames, the period the word at byte 20 of weapon skill 14 times the
// level's factor (as kind 7's), at least 1 frame; else 0.0.
float GetAilment9Tick(int32_t level, float elapsed, float step);

// Keeps the states of kinds 49..60 in line with the tactic effects active
// for the actor's unit (actors of kinds 0..46 with Status flag bit 31):
// each kind takes the largest time and value over the effect entries, a
// kind no effect grants any longer ends, and a zone of type 6 gives a
// kind-40 state at the 18-second mark of every 30-second cycle.
void SyncUnitEffectStates(CActModuleActionMotNode* action);
// The gauge's sound (147) at the actor's position, played when a skill's
// or a refill's share took effect.
void PlayGaugeSound(CActModuleActionMotNode* action);
// The actor event of a state's motion event record (its first parameter
// byte is the code); false, nothing posted, without a record.
bool PostActorEventFromRecord(CActDataBase* actor, const uint8_t* record);

// ------------------------------------------------------------------ the givers

// A kind-42 mark for a player's attacker, then the cap of ten marks per
// attacker over the registered actors.
void GiveMarkedByAttacker(CActModuleActionMotNode* action, int32_t attackerIndex, bool force);
// Every other registered actor that holds marks of this actor's index
// drops them (the action leaves the group list).
void ReleaseFromGroupList(CActModuleActionMotNode* action);
void GiveKind38(CActModuleActionMotNode* action);
void GiveKind36(CActModuleActionMotNode* action);
// The kind-36 state unlinked and given back; nothing without one.
void RemoveKind36(CActModuleActionMotNode* action);
void GiveKind40(CActModuleActionMotNode* action);
void GiveKind33(CActModuleActionMotNode* action);
// A timed state of the kind for n frames: a linked one starts again, else
// one is taken from the pool and linked (nothing from an empty pool).
void GiveTimedState(CActModuleActionMotNode* action, int32_t kind, float n);
// A pulsing timed state (n frames, a pulse every `period`, the value); a
// linked one starts again.
void GiveTimedIntervalState(CActModuleActionMotNode* action, int32_t kind, float n, float period, float value);
// A state that pulses every `period` frames with the value until it is
// removed (the pulsing kinds 7 and 31), or that runs `period` frames (the
// ally bonus, kind 48); a linked one starts again.
void GiveIntervalState(CActModuleActionMotNode* action, int32_t kind, float period, float value);
// Kinds 52 and 55..60 for n frames; kind 52's value is percent / 100 + 1.
void GiveTimedKind(CActModuleActionMotNode* action, int32_t kind, float n, float percent);
