#pragma once
// Lookups of a realm event's cast members by cast id, and the cast queries
// and single operations of the realm event player bound to a given
// DemoRequest or to the global one (gDemoRequest). Each answers through
// the operation it is bound to; where that object (the player, its
// current record, a member) is missing it answers the neutral value named
// below and changes nothing.
//
// Sections: lookups by cast id, queries through a DemoRequest, queries
// through the global DemoRequest.
//
// Threads: the thread that steps the scene frame; no lock.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct DemoRequest;
struct RealmEventRecord;

// ------------------------------------------------------ lookups by cast id
// The member is found as FindCastEntryById finds it (cast id 70: the member of
// the player's chosen substitute slot).

// The member's officer row; -1 without one.
int32_t GetCastRowById(RealmEventRecord* record, int32_t castId);
// The member's actor index, the member bound to a demo actor first; -1
// without one (or when no demo actor index was left to bind).
int32_t GetCastActorById(RealmEventRecord* record, int32_t castId);
// The same on the global player's current record; the row only while the
// record sits in an event slot (0..49).
int32_t GetCurrentCastRowById(int32_t castId);
int32_t GetCurrentCastActorById(int32_t castId);
// Through the cast id of the member bound to `actorIndex`: that id's
// member's current motion (-1 without one) and position ((0, 0, 0, 1)
// without one).
int32_t GetCastMotionViaId(RealmEventRecord* record, int32_t actorIndex);
hxgl::S_VECTOR4 GetCastPositionViaId(RealmEventRecord* record, int32_t actorIndex);
// When the current record's member at cast position `position` stands at
// walk state `walkState`: its heading to its walk target in `facing`,
// true. False otherwise, `facing` left as it was.
bool GetCastWalkFacingInState(int32_t position, int32_t walkState, float* facing);
// The same for walk state 0 (GetCastWalkFacing asks walk state 1).
bool GetCastWalkFacingType0(int32_t position, float* facing);

// ---------------------------------------------- queries through a DemoRequest
// On `request`'s current record: false, 0.0 or nothing without either.
bool IsRequestCastPlayerCharacter(DemoRequest* request, int32_t actorIndex);
bool IsRequestCastUnseen(DemoRequest* request, int32_t actorIndex);
bool IsRequestCastArrived(DemoRequest* request, int32_t actorIndex);
// While a talk is current, the member is its speaker or not its listener,
// and has turned once.
bool IsRequestCastTurning(DemoRequest* request, int32_t actorIndex);
// The member's source facing in radians.
float GetRequestCastFacing(DemoRequest* request, int32_t actorIndex);
void ApplyRequestEventMove(DemoRequest* request, int32_t move);
// The hand-over of the cast to the battle units at the end of an event,
// one pass: members are visited in cast order; a member whose unit-binding
// word is 1 or 2 (its hand-over under way) stops the pass, pending; one at
// 0 (a player character) is put at its unit (row 2308 unit 0, row 2309
// unit 1) where it stands and set to 1, pending, and the pass goes on;
// other words are passed over.
// False once no member is at 0, 1 or 2.
bool IsRequestCastHandOverPending(DemoRequest* request);

// ------------------------------------- queries through the global DemoRequest
bool IsCurrentCastPlayerCharacter(int32_t actorIndex);
bool IsCurrentCastUnseen(int32_t actorIndex);
bool IsCurrentCastArrived(int32_t actorIndex);
void ApplyCurrentEventMove(int32_t move);
// GetLeftCastActionValue on the global player; 0.0 without it.
float GetCurrentLeftCastActionValue(int32_t actorIndex);
// OpenEventChoice on the global player; nothing without it.
void OpenCurrentEventChoice(int32_t choice);
