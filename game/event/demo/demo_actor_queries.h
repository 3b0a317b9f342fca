#pragma once
// What the actors, views and effects ask of the demo's actors and props:
// single fields of a DemoActorTable or DemoPropTable entry, the player
// entry, the event-object lists, and the event scene's per-actor tests.
//
// Sections: the demo actor table, props, the player entry, event objects,
// event-scene actor tests, role actors, edit officers.
//
// Every query answers a neutral value for a null table, an index outside
// its range (actors 300..449, props 1252..1701) or an index without an
// entry; none of them fails. Threads: the thread that steps the scene
// frame, like the demo update; no lock.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct DemoActorHead;
struct DemoActorTable;
struct DemoEffectTrack;
struct DemoEventObjectList;
struct DemoObjectTrack;
struct DemoPropTable;
struct DemoSceneEntry;

// ------------------------------------------------- the demo actor table ---

// The entry under actor index 300..449; null outside or without one.
DemoActorHead* FindDemoActorEntry(const DemoActorTable* table, int32_t actorIndex);
// True when there is no entry or its present byte is clear.
bool IsDemoActorFree(const DemoActorTable* table, int32_t actorIndex);
// The entry's play word: 3 stopped, 2 playing.
void SetDemoActorStopped(const DemoActorTable* table, int32_t actorIndex);
void SetDemoActorPlaying(const DemoActorTable* table, int32_t actorIndex);
bool IsDemoActorPlaying(const DemoActorTable* table, int32_t actorIndex);
// The scale (0.0 without an entry).
float GetDemoActorScale(const DemoActorTable* table, int32_t actorIndex);
void SetDemoActorScale(const DemoActorTable* table, int32_t actorIndex, float scale);
// The hold value (-1.0 without an entry).
float GetDemoActorHold(const DemoActorTable* table, int32_t actorIndex);
// The officer row (-1 without an entry).
int32_t GetDemoActorRow(const DemoActorTable* table, int32_t actorIndex);
// The costume (false, out untouched, without an entry).
bool GetDemoActorEntryCostume(const DemoActorTable* table, int32_t actorIndex, int32_t* costume);
// The entry's own actor index word (0 without an entry).
int32_t GetDemoActorEntryIndex(const DemoActorTable* table, int32_t actorIndex);
// The list kind (0 owned by the event scene, else the realm event); -1
// without an entry.
int32_t GetDemoActorListKind(const DemoActorTable* table, int32_t actorIndex);
// The entry's position, (0, 0, 0, 1) without one, and rotation, the zero
// vector without one.
hxgl::S_VECTOR4 GetDemoActorPosition(const DemoActorTable* table, int32_t actorIndex);
hxgl::S_VECTOR4 GetDemoActorRotation(const DemoActorTable* table, int32_t actorIndex);
// The two vectors the actor modules keep in an entry. The entry is looked
// for in the table's first list, then its second, by actor index; the
// first vector is read back (the zero vector without an entry).
void SetDemoActorVectorA(const DemoActorTable* table, int32_t actorIndex, const hxgl::S_VECTOR4& value);
hxgl::S_VECTOR4 GetDemoActorVectorA(const DemoActorTable* table, int32_t actorIndex);
void SetDemoActorVectorB(const DemoActorTable* table, int32_t actorIndex, const hxgl::S_VECTOR4& value);

// ---------------------------------------------------------------- props ---

// The prop under object code 1252..1701; null outside or without one.
DemoObjectTrack* FindDemoPropEntry(const DemoPropTable* table, int32_t code);
// Its world position, (0, 0, 0, 1) without one, and angles, the zero
// vector without one.
hxgl::S_VECTOR4 GetDemoPropPosition(const DemoPropTable* table, int32_t code);
hxgl::S_VECTOR4 GetDemoPropRotation(const DemoPropTable* table, int32_t code);

// ---------------------------------------------------------- player entry ---

// The player entry's position ((0, 0, 0, 1) without one) and rotation (the
// zero vector without one).
hxgl::S_VECTOR4 GetDemoPlayerPosition(const DemoActorTable* table);
hxgl::S_VECTOR4 GetDemoPlayerRotation(const DemoActorTable* table);
// The distance from `point` to the player entry's position (to the origin
// without a player entry).
float GetDemoPlayerDistance(const DemoActorTable* table, const hxgl::S_VECTOR4& point);
// The head position the player entry's actor model gives; (0, 0, 0, 1)
// without a player entry or its actor.
hxgl::S_VECTOR4 GetDemoPlayerModelVector(const DemoActorTable* table);

// --------------------------------------------------------- event objects ---

// The leading filled slots of a 128-slot list (counting stops at the first
// empty one); 0 for a null list.
int32_t CountListEntries(DemoEffectTrack* const* list);
// Puts object n of the list's timed list into the first free running slot
// and sets its state to 1; the slot, 128 when the running list is full.
// -1 (nothing done) for no such object or a null list.
int32_t StartDemoEventObject(DemoEventObjectList* list, int32_t n);

// ------------------------------------------- the demo actors' own reports ---
// What the demo and event-object actors take from and give back to the
// running scene, on the scene's own tables.

// Event object 1252..1701: the scene's prop under that code; (0, 0, 0, 1)
// and the zero vector without one.
hxgl::S_VECTOR4 GetEventObjectPosition(int32_t actorIndex);
hxgl::S_VECTOR4 GetEventObjectRotation(int32_t actorIndex);
// The head position and head angles demo actor 300..449 reports, kept in
// its entry's two vectors (SetDemoActorVectorA, SetDemoActorVectorB);
// nothing without an entry.
void SetDemoActorHeadPosition(int32_t actorIndex, const hxgl::S_VECTOR4& position);
void SetDemoActorHeadAngles(int32_t actorIndex, const hxgl::S_VECTOR4& angles);

// ------------------------------------------------ event-scene actor tests ---

// While an event scene runs with the current entry of demo 22 (and a
// requested demo id below 40): the actor's track is a slot actor and the
// entry's first camera motion track has counted its changes down.
bool IsDemoEntryWaitOver(int32_t actorIndex);
// The current entry's shown byte of the actor's track (tracks get their
// indices on the way); 0 without a running scene, a current entry, a
// requested demo id below 40 or such a track.
int32_t QueryDemoTrack(int32_t actorIndex);
// Whether the object that link n (0..7) of the actor's track names in the
// current entry's first object table is hidden. True for every case that
// does not reach such an object (no scene, a realm-event entry, no track).
bool IsDemoTrackObjectHidden(int32_t actorIndex, int32_t n);
// Whether the current entry shows prop slot n (0..7) of a demo actor: the
// other side of IsDemoTrackObjectHidden for an event-scene entry. Shown
// whenever the scene has no say over the slot: an index outside 300..449,
// a slot outside 0..7, no entry, a realm-event entry or no running entry,
// so an actor the scene does not hold keeps its props.
bool IsDemoActorPropShown(int32_t actorIndex, int32_t n);
// Prop slot n (0..7) of demo actor 300..449 hidden in the current entry:
// the object that link n of the actor's track names gets its visible byte
// cleared, so IsDemoActorPropShown answers false for it. Nothing for an
// index or slot outside the ranges, a realm-event entry, no running entry
// or a link that reaches no object.
void HideDemoActorProp(int32_t actorIndex, int32_t n);
// Whether the demo lets actor or prop `index` go on (any other index:
// ready). See the definition for the entry rules.
bool IsDemoActorReady(int32_t index);
// Demo actors are always allowed and never blocked.
bool IsDemoActorAllowed(int32_t index);
bool IsDemoActorBlocked(int32_t index);

// ----------------------------------------------------------- role actors ---
// The effects follow the actors of the scene's first two officers: the
// first actor track of an entry whose actor code is 0..4 (officer slot 0,
// in any of its five model variants), or 5..9 (slot 1). The track takes
// its actor index from the actor manager on first use.

// The actor index of `entry`'s first track with actor code 0..4; -1 for a
// null entry or when it has none.
int32_t GetDemoEntryRoleActor(DemoSceneEntry* entry);
// The same for the event scene's current entry: codes 0..4, and codes
// 5..9; -1 without an event scene or a current entry.
int32_t GetDemoEventCurEntry();
int32_t GetDemoEventRoleActor();

// -------------------------------------------------------- edit officers ---

// The voice band of edit officer n (850..2049) from its signed voice
// byte v: 1 when v < -3, 2 when v > 3, else 0. 0 without the edit data or
// the record.
int32_t GetEditOfficerBuildClass(int32_t n);
