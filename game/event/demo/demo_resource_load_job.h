#pragma once
// The demo resource load job: runs on background reader 0 and loads the
// motions the demo resource registry has handed over, from the demo's two
// resource packs (archive files 30268 + demo id and 30295 + demo id). While
// an entry is being prepared (DemoResourcesRequested 4) it first sets the
// registry up for the demo and loads what the first frames need.
//
// Pack A: sub-file n is motion n. Pack B: sub-file g x 211 + f is a
// container of the motions of cast group g, whose first number is f.
//
// Sections: the job and its completion, the passes, the group numbering.

#include <atomic>
#include <cstdint>

struct DemoResourceRegistry;

inline constexpr int32_t kDemoPackAFileBaseId = 30268;
inline constexpr int32_t kDemoPackBFileBaseId = 30295;
inline constexpr uint32_t kDemoResourceLoadPriority = 32;
// The preload reaches at most this many frames into the entry.
inline constexpr float kDemoPreloadSpanLimit = 600.0f;

// The job clears `DemoResourcesWanted` (demo_event_scene.h) once it has
// loaded.

// ------------------------------------------------ the job and completion

// The job function on reader 0 (works on gDemoResourceRegistry). It never
// touches the effect root: the demo's effect set is loaded by the
// preparation on the stepping thread (DemoSystem::IsEntryPreparing).
void DemoResourceLoadJob();
// The job's notify: on a finished run DemoResourcesRequested becomes 6,
// the actor shader parameters are refreshed and the request leaves the
// reader's slots.
void DemoResourceLoadDone(uint32_t code, uint32_t waited);
// Takes the entry's load request flag (under its lock); when it was set,
// queues the job on reader 0 unless the reader still holds it in a slot
// (queued, running, or finished and not yet reported).
// True when the reader holds the job afterwards.
struct DemoSceneEntry;
bool KickDemoEntryLoad(DemoSceneEntry* entry);

// ---------------------------------------------------------- the passes

// The preparation pass for DemoRequestedDemoId (0..26 only): the rings
// reset, the first frames preloaded, both packs' tables read, the groups
// of list B sized, then both load passes. False when the demo id has no
// packs or pack A's table cannot be read.
bool LoadDemoEntryResources(DemoResourceRegistry* registry);
// Loads the handed-over ids of list A, or of lists B1 and B2. An id already
// loaded is skipped; an id the load allocator has no room for stays for
// the next run; a failed read ends the pass and keeps the ids not yet
// processed.
void LoadDemoListA(DemoResourceRegistry* registry);
// List A, then list B when the registry enables it. Null: nothing.
void LoadDemoLists(DemoResourceRegistry* registry);
void LoadDemoListB(DemoResourceRegistry* registry);

// ---------------------------------------------------- group containers

// A group container of pack B (a kind-0 container, one motion per
// sub-file) read whole: its motion count, 0 when the bytes are no
// container.
uint32_t CountDemoGroupMotions(void* group, uint32_t size);
// Motion `item` of such a container and its byte count; null when the
// item does not exist or lies outside the bytes.
void* FindDemoGroupMotion(void* group, uint32_t size, uint32_t item, uint32_t* bytes);

// ---------------------------------------------------- group numbering

// The first number of a cast group for a body model `model`, with the edit
// officer's costume `costume` (-1 none) for the edit bodies; `previous`
// for models outside every body range.
int32_t DemoGroupFirstNumber(int32_t model, int32_t costume, int32_t previous);

// What the cast resolution tells the job about cast slot i: the body model
// number and the edit costume (-1 none). A model of -1 is unresolved.
struct DemoCastBody {
  int32_t model = -1;
  int32_t costume = -1;
};
extern DemoCastBody gDemoCastBodies[9];
