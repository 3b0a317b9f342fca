#pragma once
// What the actions post for the battle and the players to pick up: the
// actor event list (events at an actor's place), the per-player marker
// slots, and the per-bucket notice lists.
//
// Sections: the records, the lists, posting.
//
// Any bucket's job may post an event while the others run, so an event
// entry is claimed in one indivisible step and a full list drops the
// event. A marker slot is written only by its player's actor and a notice
// list only by actors of its bucket, so neither takes a lock.

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleStatusBase;

inline constexpr int32_t kActorEventCapacity = 127;
inline constexpr int32_t kPlayerMarkerSlots = 2;
inline constexpr int32_t kNoticeBucketCount = 5;
inline constexpr int32_t kNoticeListCapacity = 300;
// The notice of an actor whose player marker ended: this code in the
// third byte, the actor index in the low 16 bits.
inline constexpr uint32_t kNoticeMarkerEnded = 0x000A0000u;

// ----------------------------------------------------------------- records

struct ActorEvent {
  int32_t code = 0;
  int32_t actorIndex = -1;  // the actor the event is about (and is told of it)
  hxgl::S_VECTOR4 position{};
  float facing = 0.0f;      // yaw, radians
};

// Where a player's actor stood when it last renewed its marker.
struct PlayerMarkerRecord {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float facing = 0.0f;
  int32_t nodeId = -1;
  float time = 0.0f;  // the action time, ticks
};
static_assert(sizeof(PlayerMarkerRecord) == 24);

// ------------------------------------------------------------------- lists

struct ActorEventLists {
  ActorEvent events[kActorEventCapacity];
  std::atomic<int32_t> eventCount{0};
  PlayerMarkerRecord markers[kPlayerMarkerSlots];
  uint8_t markerSet[kPlayerMarkerSlots] = {0, 0};
  uint32_t notices[kNoticeBucketCount][kNoticeListCapacity] = {};
  int32_t noticeCounts[kNoticeBucketCount] = {};
};

// Empties the events, the notices and both marker slots.
void ResetActorEventLists(ActorEventLists* lists);

// Records an event; false (nothing kept) when the list is full.
bool RecordActorEvent(ActorEventLists* lists, const ActorEvent& event);
// The events recorded so far (at most the capacity).
int32_t ActorEventCount(const ActorEventLists* lists);
// Stores player 0 or 1's marker and marks its slot set; any other index
// is ignored.
void StorePlayerMarker(ActorEventLists* lists, int32_t player, const PlayerMarkerRecord& record);
// Appends a notice to bucket 0..4's list; false (dropped) for a full list
// or a bucket outside the range.
bool AppendActorNotice(ActorEventLists* lists, int32_t bucket, uint32_t notice);

// ----------------------------------------------------------------- posting

// An event of `code` at the actor's active position and facing, in the
// manager's list; nothing without a manager, an actor or its position.
bool PostActorEvent(CActDataBase* actor, int32_t code);
// The marker-end notice of the actor (its index) in the list of its
// status's bucket.
bool PostActorNotice(const CActModuleStatusBase* status);
