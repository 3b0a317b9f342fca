#pragma once
// Actor contacts: the dispatch that the collision world's pair callbacks
// call for every contact between two actor-owned collision objects, and the
// per-frame reaction to the recorded body pairs (items picked up, mounts
// touched, objects bouncing, touched actors marked, player targets taken).
//
// Sections: dispatch (during the collision step), the contact list
// writers, processing (after the post-collision pass) and its handlers.
//
// Both halves run on the scene-stepping thread: the pair callbacks that
// reach the dispatch never run at the same time, and the processing runs
// after the parallel pass has been joined. The actor table must not change
// meanwhile.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
struct ActorContactLists;
struct PlayerLinkRecords;

// ------------------------------------------------------------------ dispatch

// Channels are the numbers of the lowest set bit of each collision object's
// flag word (0 the actor body). Body-body: pushed apart; body against
// channel 2, 3 or 11: the body's collision module records the contact;
// body against 4: the damage list (once a frame); body against 6..10 and
// 4 against 4: the contact list; every other pair: nothing.
void DispatchActorContact(int32_t channelA, int32_t channelB, ActorContactLists* lists, int32_t a, int32_t b,
                          const hxgl::S_VECTOR4* vector);
// DispatchActorContact on the global manager's contact lists, for callers
// outside the collision step that hold no lists. A null vector stands for
// a zero vector (the push and the notices read all four components).
// Nothing without a manager.
void PostActorCommand(const hxgl::S_VECTOR4* vector, int32_t channelA, int32_t channelB, int32_t a, int32_t b);
// A unit-kind rider (QueryActorActionState 16) acts through its type-6 partner;
// other actors (and a rider without a partner) act as themselves.
CActDataBase* SubstituteRider(CActDataBase* actor);
// The body's collision module records the contact with the other actor.
void NotifyActorContact(int32_t body, int32_t other, const hxgl::S_VECTOR4* vector);
// The lighter body (collision weight, unsigned) takes the whole vector,
// equal weights half each in opposite directions; a side actor then marks
// the other's collision flag 0x100.
void PushApartActorBodies(int32_t a, int32_t b, const hxgl::S_VECTOR4* vector);

// ------------------------------------------------- the contact list writers

// Appends (first, second) while fewer than 200 pairs are listed; a full
// list drops the pair. Returns the count before the call.
int32_t AddContactPair(ActorContactLists* lists, int32_t first, int32_t second);
// The damage list: each (object, body) pair once a frame.
void AddUniqueContactPair(ActorContactLists* lists, int32_t object, int32_t body);
// Object 1,252..1,701 takes part in group filtering with the group id;
// other indices are ignored.
void RegisterContactObject(ActorContactLists* lists, int32_t object, int32_t group);
// The negation of IsContactPairIgnored on the global manager's block; true
// without a manager.
bool CanActorsCollide(int32_t a, int32_t b);

// -------------------------------------------------------------- processing

// Handles every listed pair once, in list order and in the recorded
// direction, by the kinds of its two actors; then empties the list. An
// entry naming an empty slot is skipped.
void ProcessActorContacts(ActorContactLists* lists);

void ContactItemPickup(CActDataBase* character, CActDataBase* item);
void ContactMount(CActDataBase* character, CActDataBase* mount);
void ContactObjectBounce(CActDataBase* a, CActDataBase* b);
void ContactMarkTouched(CActDataBase* stateActor, CActDataBase* other);
void ContactPlayerTarget(CActDataBase* player, CActDataBase* other);
void ContactPlayerTouchedBy(CActDataBase* player, CActDataBase* other);
