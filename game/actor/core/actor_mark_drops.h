#pragma once
// Drops of attacker marks held by other actors. An actor's step may ask
// that every other actor forget the marks it gave (leaving its group), or
// that an attacker's marks be capped after a new one; both change other
// actors' added-state lists. During the parallel action pass those lists
// belong to the actors' own lanes, so the request is recorded in the
// asking actor's lane and served after the pass has joined, lanes 0..4 in
// order. The lane is the one of the thread making the request, so no two
// threads ever append to one lane. Outside a pass the request is served at
// once.

#include <cstdint>

#include "game/actor/core/actor_frame_block.h"

class CActDataBase;
struct ActorManager;

// At most this many of one attacker's marks, over the category-0 actors.
inline constexpr int32_t kAttackerMarkLimit = 10;
// What GetAddedStateTime answers for an actor holding no such mark.
inline constexpr float kNoMarkTime = 10000.0f;

// Requests one lane keeps per pass. The pass steps the category-0 actors,
// at most 300, and a lane records each actor's release once and each
// attacker's cap once (with how many times it was asked), so 300 is room
// for every request.
inline constexpr int32_t kMarkDropLaneCapacity = 300;

struct MarkCapRequest {
  int16_t attacker;
  int16_t times;
};

struct MarkConsumeRequest {
  int16_t holder;
  int16_t attacker;
};

struct ActorMarkDrops {
  int16_t groupRelease[kPassLaneCount][kMarkDropLaneCapacity];
  int32_t groupCount[kPassLaneCount];
  MarkCapRequest markCaps[kPassLaneCount][kMarkDropLaneCapacity];
  int32_t markCapCount[kPassLaneCount];
  MarkConsumeRequest markConsumes[kPassLaneCount][kMarkDropLaneCapacity];
  int32_t markConsumeCount[kPassLaneCount];
};

// Empties every lane.
void ResetActorMarkDrops(ActorMarkDrops* drops);
// Every category-0 actor other than `actor` drops the marks it holds for
// `actor`'s index.
void RequestGroupRelease(ActorManager* manager, CActDataBase* actor);
// Keeps the marks for `attacker` at kAttackerMarkLimit: past that, the
// actor (other than the attacker) whose mark runs out first drops them.
void RequestMarkCap(ActorManager* manager, CActDataBase* asker, int32_t attackerIndex);
// The actor at `holderIndex` drops the marks it holds for `attackerIndex`
// (a shot aimed at a mark holder uses them up). A full lane drops the
// request.
void RequestMarkConsume(ActorManager* manager, CActDataBase* asker, int32_t holderIndex, int32_t attackerIndex);
// The lane this thread steps during a pass (set by the pass around each
// bucket it runs); -1 on a thread running no bucket. A request made during
// a pass is recorded in this lane, whichever actor asks; a thread running
// no bucket falls back to the asker's lane.
void SetCurrentPassLane(int32_t lane);
int32_t CurrentPassLane();
// Serves the recorded requests, lanes 0..4 in order, and empties them.
void FinishMarkDrops(ActorManager* manager);
