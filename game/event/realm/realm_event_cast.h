#pragma once
// The cast of a realm event scene: building it from a record's cast set,
// comparing it with the cast of the scene that was left so that only the
// characters that change are loaded or released, binding members to demo
// actors, the moves (motion, walk, turn, look) and the per-frame upkeep of
// positions, walks and reach values.
//
// Sections: building the cast, the cast compare, playback, moves and walks,
// per-frame upkeep, lookups.
//
// Threads: the thread that steps the scene frame.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/event/realm/realm_event_record.h"

struct DemoRequest;
class IDemoEntryHost;

// Officer rows with a cast entry of their own: 0..2359.
inline constexpr int32_t kLastEventCastRow = 2359;
// A source row that names substitute pair n (its substitute slot).
inline constexpr int32_t kSubstituteRow = 2050;
// A cast id that names the member whose substitute slot is DemoRequest's
// chosen slot.
inline constexpr int32_t kChosenCastId = 70;
inline constexpr int32_t kCostumeCount = 13;
// A walker within this distance of its target has arrived.
inline constexpr float kEventArrivalDistance = 25.0f;

// ------------------------------------------------------- building the cast
// Every id, index and motion word -1, counts 0, position (0, 0, 0, 1),
// list kind 1; the rest at rest.
void InitEventCastEntry(EventCastEntry* entry);
// Copies `source` into the entry and resolves its row and costume: 2308
// the realm player's officer, 2050 substitute pair n, costume slot m
// replacing the costume with pair m's. A substitute slot outside 0..7
// leaves the row -1 (the entry is then not kept).
void FillCastEntry(const EventCastSource& source, EventCastEntry* entry);
// The entry's unit-binding word: 0 (a player character, handed to its
// battle unit when the event ends) for officer rows 2308 and 2309, -1 for
// every other row. Null entry: nothing.
void InitCastUnitBinding(EventCastEntry* entry);
// Builds the cast of scene `scene` from its cast set; characters of the
// snapshot that no source names are released and the record's cast
// changed byte is set when anything changed.
void BuildEventCast(int32_t scene, RealmEventRecord* record);
// The cast of an event's first scene; also reads its props.
void BuildFirstEventCast(int32_t scene, RealmEventRecord* record);
// Reads a cast set's source list (10 or 60 rows from the pack's sub-file
// `index`); the rows past what was read stay -1. Nothing for a negative
// index.
void ReadEventCastSources(const RealmEventRecord& record, int32_t index, EventCastSource* rows, int32_t count);

// --------------------------------------------------------- the cast compare
// Copies the cast list of the scene being left (`leaving`, may be null)
// into the request's snapshot storage, so that building the next cast,
// even on the same record, cannot change it; each copy keeps its actor's
// action value. The snapshot becomes the previous cast record.
void SnapshotEventCast(DemoRequest* request, const RealmEventRecord* leaving);
// Asks for the characters of the current cast that the previous cast did
// not hold (every valid one without a previous cast).
void RequestChangedCast(DemoRequest* request);
// Releases the characters of the previous cast that the current cast no
// longer holds.
void ReleaseLeftCast(DemoRequest* request);
// Whether the cast's demo actors 300..449 hold (row, costume).
bool CastHoldsCharacter(const EventCastEntry* cast, int32_t count, int32_t row, int32_t costume);

// ------------------------------------------------------------ playback
// Places and spawns the cast and props and starts the first step; true
// (ready) once done.
bool BeginEventPlayback(RealmEventRecord* record);
// Gives an unbound entry its demo actor index (kept even when none was
// left, so the entry is not bound again).
void BindEventCastEntry(EventCastEntry* entry, IDemoEntryHost* host);
// The heading from the entry's position to its walk target.
float WalkHeading(const EventCastEntry& entry);
// Turns the entry's step facing towards `point`.
void FaceTowards(const hxgl::S_VECTOR4& point, EventCastEntry* entry);
// The ground under `point`: the probe from 100 above it or from the top,
// whichever is closer to its height, in `height`; false outside the stage
// area, `height` left as it was.
bool SnapPointToStage(const hxgl::S_VECTOR4& point, float* height);
// The same ground height; 0 outside the stage area.
float GroundHeightAt(const hxgl::S_VECTOR4& point);

// ---------------------------------------------------------- moves and walks
// A move of delay -1 applies now; another goes into the first free queue
// slot; a full queue drops it.
void QueueEventMove(RealmEventRecord* record, int32_t move);
// Applies move `move` to its targets (a cast id below 100, else a group).
void ApplyEventMove(RealmEventRecord* record, int32_t move);
// Applies every queued move at once; true when one was applied.
bool FlushEventMoves(RealmEventRecord* record);
// Counts the queued moves down and applies those whose delay ran out.
void UpdateMoveQueue(RealmEventRecord* record, float ticks);
// One frame of every running walk.
void UpdateCastWalks(RealmEventRecord* record);
// Puts every walking member at its target at once.
void SnapCastToTarget(RealmEventRecord* record);

// ---------------------------------------------------------- per-frame upkeep
// Positions from the actors, reach values from the player entry, motions
// of members no move touched back to their stored ones.
void UpdateCastEntries(RealmEventRecord* record);
// The smallest reach value of each group 0..9 (the largest float when the
// group is empty).
void UpdateGroupReach(RealmEventRecord* record);
// Whether each member's actor can be seen this frame (its body sphere in
// camera view 0, as the actors' own culling judges it): the unseen byte
// cleared when it can, set when not, and then the facing put back to the
// source's so a member turned while out of sight stands as placed. A
// member without an actor is left as it is.
void UpdateCastVisibility(RealmEventRecord* record);

// ------------------------------------------------------------ lookups
// The member with cast id `id` (70: the chosen substitute slot's member);
// null when none.
EventCastEntry* FindCastEntryById(RealmEventRecord* record, int32_t id);
// True when `entry` answers to cast id `id` as FindCastEntryById matches it;
// false for a negative id.
bool HasCastId(const EventCastEntry& entry, int32_t id);
// The member bound to demo actor `actor`, in the cast (or the snapshot's
// cast when asked); null when none.
EventCastEntry* FindCastByActor(RealmEventRecord* record, int32_t actor);
int32_t GetCastCostume(RealmEventRecord* record, int32_t actor);
int32_t GetCastOfficerRow(RealmEventRecord* record, int32_t actor);
int32_t GetCastIdForActor(RealmEventRecord* record, int32_t actor);
