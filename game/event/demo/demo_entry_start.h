#pragma once
// Making a demo scene entry ready for play, and the two placements that the
// start and the playback step share: the view placement lists and the
// world placement of a demo object.
//
// `host` is the world below the demo layer (GetDemoEntryHost() in the
// product); what lies above it is reached through DemoServices.

#include <cstdint>

#include "game/event/demo/demo_scene_entry.h"

class IDemoEntryHost;
struct DemoPropTable;

// Resets the entry's timing, evaluates its view placement at position 0,
// gives every actor, object and effect track the actor or object it will
// drive (registering them in the event scene's tables when those exist), resets
// the stage gimmicks its gimmick tracks name and refreshes the post-effect
// quality. Always true.
bool StartDemoEntry(DemoSceneEntry* entry, IDemoEntryHost* host);
// Evaluates the view placement lists for the step [t, t + s): the entry's
// placement matrix (the later key wins) and the player's place in the
// scene (unit record 0's actor).
void UpdateDemoViewTrack(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host);
// One gimmick track made ready: nothing for a stage object index below 0;
// kind 0 resets that stage gimmick, kind 1 the height objects of that id,
// other kinds nothing; then the track is enabled. Null track or host:
// nothing.
void EnableDemoGimmickTrack(DemoGimmickTrack* gimmick, IDemoEntryHost* host);
// A forced post-effect mode becomes 1; the quality is that of the quality
// table's value (1, 0).
void ForceDemoPostEffectQuality();
// Puts the actor of an object track (its object code) at the world place
// its local placement gives under its parent transform.
void PlaceDemoObject(DemoObjectTrack* track, IDemoEntryHost* host);
// The track entered in the prop table under `code` (1252..1701), then its
// actor placed, also when the table's list was full. A code out of range,
// a null table or track changes nothing and places nothing.
void InsertDemoProp(int32_t code, DemoPropTable* table, DemoObjectTrack* track, IDemoEntryHost* host);
// Releases an actor track's held motion and queues its current and
// previous motion ids for release; the three ids become -1.
void ReleaseDemoActorMotions(DemoActorTrack* track, IDemoEntryHost* host);
// The actor track's actor index, taken from the actor manager's demo index queue
// when the track has none yet.
int32_t AssignDemoActorIndex(DemoActorTrack* track, IDemoEntryHost* host);
