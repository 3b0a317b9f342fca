#pragma once
// RealmEventRecord: one loaded realm event (an event pack in one of the 50
// event slots) with the state the player keeps per event: how far its
// cast's resources are, how far its steps are, whether it is the event on
// screen. EventCastEntry: one member of an event's cast.
//
// Only the parts the player and its loader touch are here; the cast's own
// data (motions, walk targets, source copies) join the entry with the cast
// operations.

#include <cstdint>

#include "game/data/archive/linkdata_container.h"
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

struct EventCastEntry {
  int32_t officerRow = -1;  // resolved row; 0..2359 valid
  int32_t orderValue = -1;
  int32_t costume = 0;  // 0..12
  int32_t listKind = 0;
  int32_t actorIndex = -1;
  int32_t order = -1;
  int32_t motionCount = 0;
  // 0..3 for the player characters' members (bound to a battle unit), -1
  // for every other member.
  int32_t unitBinding = -1;
};

inline constexpr int32_t kEventCastHeaderNone = -1;
// Header words past the prop count, in order.
inline constexpr uint32_t kCastSetFirstStep = 10;
inline constexpr uint32_t kCastSetMode = 11;
inline constexpr uint32_t kCastSetKind = 12;
inline constexpr uint32_t kCastSetSwitchB = 13;
inline constexpr uint32_t kCastSetSwitchC = 14;

inline constexpr int32_t kRealmEventRecordCapacity = 256;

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
  int32_t playState = 0;                           // EventPlayState
  uint32_t inUse = 0;  // bit 0 while the record is the one on screen
  uint8_t castChanged = 0;
  uint8_t enabled = 0;
  int32_t capacity = kRealmEventRecordCapacity;
};
