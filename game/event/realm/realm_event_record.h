#pragma once
// RealmEventRecord: one loaded realm event (an event pack in one of the 50
// event slots) with the state the player keeps per event: how far its
// cast's resources are, how far its steps are, whether it is the event on
// screen. EventCastEntry: one member of an event's cast.
//
// The record also keeps the running parts of a scene's steps: the talk
// shown or waiting, the queued moves, the pending camera move, the current
// step key and the group reach values.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/data/archive/linkdata_container.h"
#include "game/event/demo/demo_track_records.h"
#include "game/event/realm/realm_event_files.h"

namespace hxgl {
class IMemoryAllocator;
}

// EventCastLoadState.
enum : int32_t {
  kEventCastNotRequested = 0,
  kEventCastRequested = 1,
  kEventCastLoading = 2,
  kEventCastLoaded = 3,
};

// Officer rows of the two player characters; rows from kFirstUnlistedRow on
// have no character of their own in a realm event.
inline constexpr int32_t kPlayerCharacterRowA = 2308;
inline constexpr int32_t kPlayerCharacterRowB = 2309;
inline constexpr int32_t kFirstUnlistedRow = 2360;
inline constexpr float kEventWalkHeadingAtRest = 6.2831855f;

// Where a walking member is going (walk state -1 at rest).
struct EventWalkTarget {
  hxgl::S_VECTOR4 target{0.0f, 0.0f, 0.0f, 1.0f};
  float heading = kEventWalkHeadingAtRest;
  int32_t budget = -1;     // frames left; negative: done on the next frame
  int32_t state = -1;      // -1 none, 0..2 walking with that move type, 3 arrived
  int32_t snap = -1;       // non-zero (and not -1): put at the target when done
  float finalFacing = -1.0f;
};

// The head is the demo actor head the demo actor table and the actor
// modules read: its characterRow is the member's resolved officer row,
// secondId the source's order value.
struct EventCastEntry {
  DemoActorHead head;
  EventCastSource source{};  // the source row it was filled from
  int32_t talkState = 0;     // 0 idle, 1 still, 2 talking
  int32_t motion = -1;       // the current motion
  int32_t turnCounter = -1;  // -1, then 1, then 2 as talkers turn
  float reach = 150.0f;      // distance from the player entry
  float stepFacing = 0.0f;   // radians
  uint8_t moved = 0;         // a move set its motion this step
  uint8_t unseen = 0;
  EventWalkTarget walk;
  float actionValue = 0.0f;  // only in snapshot copies
};

inline constexpr int32_t kEventCastHeaderNone = -1;
// Header words past the prop count, in order.
inline constexpr uint32_t kCastSetFirstStep = 10;
inline constexpr uint32_t kCastSetMode = 11;
inline constexpr uint32_t kCastSetKind = 12;
inline constexpr uint32_t kCastSetSwitchB = 13;
inline constexpr uint32_t kCastSetSwitchC = 14;

inline constexpr int32_t kRealmEventRecordCapacity = 256;
inline constexpr int32_t kEventMoveQueueSlots = 10;
inline constexpr int32_t kEventGroupCount = 10;

// The talk part of a record: which talk shows and the one waiting for its
// delay.
struct EventTalkControl {
  int32_t current = -1;
  int32_t lastFinished = -1;
  uint8_t shown = 0;  // the message window shows the current talk
  const EventTalkEntry* pending = nullptr;
  float pendingDelay = 0.0f;  // ticks
};

struct EventQueuedMove {
  int32_t move = -1;  // -1: free
  float delay = 0.0f;
};

// A camera move waiting for its delay, with the cameras already resolved.
struct EventPendingCamera {
  const EventCameraEntry* entry = nullptr;  // null: none pending
  hxgl::S_VECTOR4 startEye{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 startTarget{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 endEye{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 endTarget{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t moveType = -1;
  int32_t turnDirection = -1;
  float fov = -1.0f;
  float delay = 0.0f;
};

struct RealmEventRecord {
  hxgl::IMemoryAllocator* allocator = nullptr;
  // The pack's tables; castSets[] all -1 while no pack is read.
  RealmEventPackTables tables;
  // The cast set of the scene on screen; null when the record has none.
  const EventCastSetHeader* header = nullptr;
  void* fileBuffer = nullptr;  // the pack as loaded, from `allocator`
  LinkDataContainer pack;      // over fileBuffer
  int32_t castCount = 0;
  int32_t propCount = 0;
  int32_t slot = -1;       // 0..49 once a pack is read
  int32_t stepIndex = -1;  // the cast set of the scene on screen
  int32_t castLoadState = kEventCastNotRequested;  // EventCastLoadState
  // castCapacity entries from `allocator`; the first castCount are the
  // scene's cast.
  EventCastEntry* cast = nullptr;
  int32_t castCapacity = 0;
  EventPropEntry* props = nullptr;                 // propCount of them
  // The step data's running parts.
  EventTalkControl talk;
  EventQueuedMove moveQueue[kEventMoveQueueSlots];
  EventPendingCamera pendingCamera;
  int32_t lastWalk = -1;
  float groupReach[kEventGroupCount] = {};
  int32_t stepKey = -1;
  int32_t playState = 0;                           // EventPlayState
  uint32_t inUse = 0;  // bit 0 while the record is the one on screen
  uint8_t castChanged = 0;
  uint8_t enabled = 0;
  int32_t capacity = kRealmEventRecordCapacity;
};
