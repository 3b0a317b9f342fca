#pragma once
// What the actor modules ask about a demo actor that a realm event's cast
// member (or prop) plays: whether it is the player, unseen, arrived,
// turning or talking, its facings, motion and hold time, and the motion
// words of whichever entry plays the index.
//
// Gates, by query: "given record" queries look in the record passed;
// "current" ones need the realm event player and its current record;
// "slot" ones also need the record's slot 0..49; "full" ones answer
// neutrally while an event scene owns the index (its table entry has list
// kind 0), and otherwise need a running player (DemoRequestState neither
// 15 nor -1) and the slot. Every query answers its neutral value when a
// gate fails or no cast member is bound to the index; none of them fails.
//
// Threads: the thread that steps the scene frame; no lock.

#include <cstdint>

struct DemoRequest;
struct RealmEventRecord;

// Given record: the member's officer row is 2308; its unseen byte; its
// walk has arrived (walk state 3). False without a member.
bool IsCastPlayerCharacter(RealmEventRecord* record, int32_t actorIndex);
bool IsCastUnseen(RealmEventRecord* record, int32_t actorIndex);
bool IsCastArrived(RealmEventRecord* record, int32_t actorIndex);

// Current: while a talk is current, the member is its speaker or not its
// listener, and has turned once (turn counter 1). False otherwise.
bool IsCastTurning(int32_t actorIndex);
// Current: the source facing in radians; 0.0 without a member.
float GetCastFacing(int32_t actorIndex);
// Slot: the member's talk value; -1 without one.
int32_t GetCastTalkValue(int32_t actorIndex);

// Full: in DemoRequestState 7, 8 or 10 the reach value of the member's
// group (its own without a group); 0.0 otherwise.
float GetCastHoldTime(int32_t actorIndex);
// Full: the member's current motion; -1 without one (props have none).
int32_t GetCastMotion(int32_t actorIndex);
// Full: the member's step facing, a prop's facing; 0.0 without one.
float GetCastStepFacing(int32_t actorIndex);
// Full: talk state 2, respectively 1.
bool IsCastTalking(int32_t actorIndex);
bool IsCastStill(int32_t actorIndex);

// Word n (0..7) of the motion ids, links or parameters of the entry that
// plays the index: an event-scene entry's own (only with a current scene
// entry and a requested demo id below 40), else the realm cast member's
// (slot gate). -1 for every other case.
int32_t GetCastMotionId(int32_t actorIndex, int32_t n);
int32_t GetCastMotionLink(int32_t actorIndex, int32_t n);
int32_t GetCastMotionParam(int32_t actorIndex, int32_t n);

// The action value that the previous scene's cast stored for the member's
// (officer row, motion); 0.0 without a current and a previous cast, the
// member or a match.
float GetLeftCastActionValue(DemoRequest* request, int32_t actorIndex);
