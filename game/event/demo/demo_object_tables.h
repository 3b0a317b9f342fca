#pragma once
// The tables through which the rest of the game finds the demo's actors,
// props and event effects while an entry plays: DemoActorTable (actor
// indices 300..449), DemoPropTable (object codes 1252..1701) and
// DemoEventObjectList (the entry's effect tracks that the actors'
// event-effect modules play): their filling at the entry start, the event
// objects' per-frame lists and the hand-back of the demo actors.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"

class IDemoEntryHost;
struct DemoActorHead;
struct DemoEffectTrack;
struct DemoObjectTrack;

inline constexpr int32_t kDemoActorIndexFirst = 300;
inline constexpr int32_t kDemoActorIndexLast = 449;
inline constexpr int32_t kDemoActorSlots = kDemoActorIndexLast - kDemoActorIndexFirst + 1;
inline bool IsDemoActorIndex(int32_t index) { return index >= kDemoActorIndexFirst && index <= kDemoActorIndexLast; }
inline constexpr int32_t kDemoPropCodeFirst = 1252;
inline constexpr int32_t kDemoPropCodeLast = 1701;
inline constexpr int32_t kDemoPropSlots = kDemoPropCodeLast - kDemoPropCodeFirst + 1;
inline constexpr int32_t kDemoEventObjectSlots = 128;
// The officer row whose entry is the table's player entry.
inline constexpr int32_t kDemoPlayerRow = 2308;

struct DemoActorTable {
  DemoActorHead* byIndex[kDemoActorSlots] = {};
  DemoActorHead* player = nullptr;
  // Filled from the front; a null ends each list.
  DemoActorHead* lists[2][kDemoActorSlots + 1] = {};
  // The table's own block of the demo heap, with a heap laid over it;
  // null while the demo heap gave none.
  void* block = nullptr;
  hxgl::CMemoryAllocator arena;
};

struct DemoPropTable {
  DemoObjectTrack* byCode[kDemoPropSlots] = {};
  DemoObjectTrack* list[kDemoPropSlots + 1] = {};
  // The table's own block of the demo heap, with a heap laid over it;
  // null while the demo heap gave none.
  void* block = nullptr;
  hxgl::CMemoryAllocator arena;
};

struct DemoEventObjectList {
  DemoEffectTrack* objects[kDemoEventObjectSlots] = {};
  DemoEffectTrack* all[kDemoEventObjectSlots + 1] = {};
  DemoEffectTrack* timed[kDemoEventObjectSlots + 1] = {};
  DemoEffectTrack* running[kDemoEventObjectSlots + 1] = {};
  // The table's own block of the demo heap, with a heap laid over it;
  // null while the demo heap gave none.
  void* block = nullptr;
  hxgl::CMemoryAllocator arena;

  // Once a frame: the timed list refilled, in list order, with every
  // registered object in state 2; then every running object that is no
  // longer active (kind 0) or started (state 1) leaves the running list,
  // the later ones moving down.
  void Update();
  // Every reference and all three lists emptied (the entry stopped).
  void Clear();
};

// Registers `head` under `actorIndex` (300..449; anything else is
// ignored): the index's slot, the player entry for row 2308, the first
// list (list kind 0) or the second (any other kind); then spawns its
// actor (DemoServices::spawnDemoActor). A full list keeps the entry out of the list only.
void RegisterDemoActor(int32_t actorIndex, DemoActorTable* table, int32_t listKind, DemoActorHead* head);
// Stores `track` as the reference of `code` (1252..1701) and appends it to
// the list; false (nothing stored) for a code out of range. A full list
// keeps the reference only.
bool RegisterDemoProp(DemoPropTable* table, int32_t code, DemoObjectTrack* track);
// The prop registered under `code` (1252..1701) taken out: its object code
// handed back to the actor manager and set to -1, the track out of the
// list (the later ones moving down), the reference cleared. Nothing for a
// code out of range or without a prop, a null table or host.
void RemoveDemoProp(DemoPropTable* table, int32_t code, IDemoEntryHost* host);
// The track's object code, taken first from the actor manager's ring when
// it has none (-1 when the ring is empty). -1 for a null track; without a
// host a track without a code keeps none.
int32_t GetDemoObjectCode(DemoObjectTrack* track, IDemoEntryHost* host);
// Appends `track` to the all-objects list, also as the object reference at
// its place; false when 128 are registered.
bool RegisterDemoEventObject(DemoEventObjectList* list, DemoEffectTrack* track);

// The entry's demo actor (300..449) handed back to the actor manager;
// whatever its index was, it becomes -1 and the entry is unbound. Nothing
// for a null entry or host.
void UnbindDemoActorEntry(DemoActorHead* head, IDemoEntryHost* host);
// Every actor of the table handed back to the actor manager (indices
// 300..449), each entry leaving its list (the first for list kind 0, else
// the second) and its reference cleared; the player entry reference stays.
// Nothing for a null table or host.
void ReleaseDemoActors(DemoActorTable* table, IDemoEntryHost* host);
// The actor under `actorIndex` (300..449; anything else, or an index with
// no entry, is ignored) handed back and its entry unbound; the entry
// leaves the first list for `listKind` 0, the second for 1, neither for
// any other kind. The player entry reference goes with the player's row
// when the player entry is of list kind 0 or the second list is empty.
// Last the reference under the index is cleared. Nothing for a null table
// or host.
void ReleaseDemoActor(DemoActorTable* table, int32_t listKind, int32_t actorIndex, IDemoEntryHost* host);

// The event scene's tables; null without a scene or while the table does
// not exist.
DemoActorTable* DemoSceneActorTable();
DemoPropTable* DemoScenePropTable();
DemoEventObjectList* DemoSceneEventObjects();
