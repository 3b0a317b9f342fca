#pragma once
// DemoResourceRegistry: the motions an event scene uses while it plays.
// The loaders register timed lists; each tick moves the items the scene
// clock passes to due lists, which are handed over to the resource load
// job on background reader 0. Motions in use are counted; a track that
// stops using one queues its id, and the job's release pass drops it
// between frames.
//
// Two lists: list A keyed by plain id (camera motion, actor and object
// motions) and list B (the cast members' motions), keyed by a group (the
// cast slot, 0..8) and a number: id = group x 211 + number.
//
// Sections: constants and small containers, the motion list, the
// registry, its operations, the global registry.
//
// Threads: the stepping thread ticks, hands over, finds and queues
// releases; the load job takes the handed-over ids, loads and releases.
// Everything either side shares (the handed-over and release lists, both
// motion lists, the pass bytes) is touched only under the registry's lock,
// which the job never holds across a file read.

#include <cstdint>

#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/data/archive/linkdata_container.h"
#include "pf/os/sync.h"

namespace hxgl {
class CMotionData2;
class IMemoryAllocator;
}  // namespace hxgl

// ------------------------------------------ constants and small containers

inline constexpr uint32_t kDemoListASlots = 601;
inline constexpr uint32_t kDemoListBSlots = 54;
inline constexpr uint32_t kDemoResourceGroups = 9;
inline constexpr int32_t kDemoGroupIdSpan = 211;

// One timed load request. List A reads `id`; list B reads `id` into due
// list B1 and `secondId` into due list B2. A negative id requests nothing.
struct DemoTimedItem {
  float time = 0.0f;  // frames
  int32_t word1 = 0;
  int32_t id = -1;
  int32_t secondId = -1;
  int32_t words[4] = {};
};

// A filled-from-the-front list of ids.
template <uint32_t N>
struct DemoIdList {
  int32_t ids[N] = {};
  uint32_t count = 0;
  bool Append(int32_t id) {
    if (count >= N) return false;
    ids[count++] = id;
    return true;
  }
  void Clear() { count = 0; }
};

// A ring of ids; a push onto a full ring is dropped.
template <uint32_t N>
struct DemoIdRing {
  int32_t ids[N] = {};
  uint32_t count = 0;
  uint32_t head = 0;
  bool Push(int32_t id) {
    if (count >= N) return false;
    ids[(head + count) % N] = id;
    ++count;
    return true;
  }
  bool Pop(int32_t* id) {
    if (count == 0) return false;
    *id = ids[head];
    head = (head + 1) % N;
    --count;
    return true;
  }
  void Reset() {
    count = 0;
    head = 0;
  }
};

// ------------------------------------------------------ the motion list

// A motion list whose motions are made with the registry's load allocator
// (the special motion block of the actor motions) instead of a motion
// manager's current allocator.
class DemoMotionList : public CActMotionRscPack {
 public:
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override;
  hxgl::IMemoryAllocator* loadAllocator = nullptr;
};

// --------------------------------------------------------- the registry

struct DemoResourceRegistry {
  DemoResourceRegistry() = default;
  ~DemoResourceRegistry();
  DemoResourceRegistry(const DemoResourceRegistry&) = delete;
  DemoResourceRegistry& operator=(const DemoResourceRegistry&) = delete;

  hxgl::IMemoryAllocator* allocator = nullptr;  // the read buffers; null: the program heap
  void* owner = nullptr;

  // List A.
  DemoMotionList listA;
  const DemoTimedItem* timedA[kDemoListASlots] = {};
  const uint32_t* timedCountA[kDemoListASlots] = {};
  DemoIdList<kDemoListASlots> dueA;
  DemoIdList<kDemoListASlots> handedA;        // under lock
  DemoIdRing<kDemoListASlots> pendingReleaseA;
  DemoIdRing<kDemoListASlots> releaseA;       // under lock

  // The groups of list B.
  uint32_t groupSizes[kDemoResourceGroups] = {};
  int32_t groupFirst[kDemoResourceGroups] = {};
  uint32_t groupCount = 0;  // the current entry's actor-resource tracks
  uint32_t packGroups = 0;  // the groups pack B holds: its sub-files / 211

  // List B.
  DemoMotionList listB;
  const DemoTimedItem* timedB[kDemoListBSlots] = {};
  const uint32_t* timedCountB[kDemoListBSlots] = {};
  DemoIdList<kDemoListBSlots> dueB1;
  DemoIdList<kDemoListBSlots> dueB2;
  DemoIdList<kDemoListBSlots> handedB1;       // under lock
  DemoIdList<kDemoListBSlots> handedB2;       // under lock
  DemoIdRing<kDemoListBSlots> pendingReleaseB;
  DemoIdRing<kDemoListBSlots> releaseB;       // under lock

  // The two packs of the demo: offset tables only.
  LinkDataContainer packA;
  LinkDataContainer packB;

  // The motion manager whose special block holds the motions while the
  // block is open; null when none is.
  CActMotionRscMgr* motionBlockOwner = nullptr;
  // What the motions are made with and whose free space a load needs.
  hxgl::IMemoryAllocator* loadAllocator = nullptr;

  float clock = 0.0f;
  float endTime = 0.0f;
  float preloadSpan = 0.0f;
  uint8_t passARunning = 0;  // under lock
  uint8_t passBRunning = 0;  // under lock
  uint8_t loaded = 0;
  uint8_t listBEnabled = 0;

  pf::os::CCriticalSection lock;
};

// -------------------------------------------------------- operations

// Stores the list and its count pointer in the first empty slot; the slot
// index, or -1 when every slot is taken or an argument is null.
int32_t AddDemoTimedListA(DemoResourceRegistry* registry, const DemoTimedItem* items, const uint32_t* count);
int32_t AddDemoTimedListB(DemoResourceRegistry* registry, const DemoTimedItem* items, const uint32_t* count);

// Items timed in [clock, clock + step) become due; queued releases move to
// the release rings; the clock advances. Nothing once the clock has
// reached the end time.
void TickDemoResources(DemoResourceRegistry* registry, float step);
// Moves the due ids to the handed-over lists of every list whose pass is
// not running; true when a handed-over list holds ids afterwards.
bool HandOverDemoResources(DemoResourceRegistry* registry);

// The list-B key of group `group`, number `number`: the sizes of the
// groups before it (a group past those pack B holds counts as its last)
// plus the number's place in its group; -1 outside the groups or below the
// group's first number.
int32_t DemoListBKey(const DemoResourceRegistry* registry, int32_t group, int32_t number);
// The motion of `id` with one reference added; null when absent.
hxgl::CMotionData2* FindDemoMotionA(DemoResourceRegistry* registry, int32_t id);
// Null unless list B is enabled.
hxgl::CMotionData2* FindDemoMotionB(DemoResourceRegistry* registry, int32_t number, int32_t group);
// Drops the reference a find added to `motion`. The list's own reference
// stays: only the release pass removes an entry.
void ReleaseDemoMotion(DemoResourceRegistry* registry, hxgl::CMotionData2* motion);
// Queues one reference for release; dropped when the ring is full.
void QueueDemoMotionReleaseA(DemoResourceRegistry* registry, int32_t id);
void QueueDemoMotionReleaseB(DemoResourceRegistry* registry, int32_t id);
// Drops one reference per queued id; an entry goes when only the list's
// own reference is left. The load job's pass.
void RunDemoReleasePass(DemoResourceRegistry* registry);
// Every motion released and both lists emptied, the due, handed-over and
// timed tables and the rings cleared, the packs' tables released, the
// special motion block closed; owner and loaded byte cleared.
void ClearDemoResourceRegistry(DemoResourceRegistry* registry);

// -------------------------------------------------- the global registry

// The scene's registry; null while none exists.
extern DemoResourceRegistry* gDemoResourceRegistry;
// Creates the registry on the program heap when there is none; null when
// the heap has no room.
DemoResourceRegistry* CreateDemoResourceRegistry(hxgl::IMemoryAllocator* allocator);
// Clears and frees the registry.
void FreeDemoResourceRegistry();
// Readies the registry for a new scene whose buffers come from
// `allocator`: owner, group counts and tables, clock and end time cleared,
// no pass running, nothing loaded, list B enabled. Nothing for null.
void PrepareDemoResourceRegistry(DemoResourceRegistry* registry, hxgl::IMemoryAllocator* allocator);
