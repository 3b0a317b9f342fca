/*
 * Fills the actor manager's event, marker and notice lists, which are fixed arrays with a count or
 * a set mark beside them. PostActorEvent and PostActorNotice build an entry from an actor's
 * modules and pass it to RecordActorEvent and AppendActorNotice, which check for room. The reset
 * must not overlap posting, since it writes the counts without waiting for anyone.
 */
#include "game/actor/core/actor_event_lists.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"

void ResetActorEventLists(ActorEventLists* lists) {
  lists->eventCount.store(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < kPlayerMarkerSlots; ++i) {
    lists->markers[i] = PlayerMarkerRecord{};
    lists->markerSet[i] = 0;
  }
  for (int32_t& count : lists->noticeCounts) count = 0;
}

bool RecordActorEvent(ActorEventLists* lists, const ActorEvent& event) {
  if (lists == nullptr) return false;
  int32_t slot = lists->eventCount.load(std::memory_order_relaxed);
  // A failed exchange loads the current count into slot, so the full check runs again on the new
  // value and the count cannot pass 127. The entry is written after the count already covers it,
  // so entries may be read only once posting is over.
  do {
    if (slot >= kActorEventCapacity) return false;
  } while (!lists->eventCount.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel));
  lists->events[slot] = event;
  return true;
}

int32_t ActorEventCount(const ActorEventLists* lists) {
  return lists == nullptr ? 0 : lists->eventCount.load(std::memory_order_acquire);
}

void StorePlayerMarker(ActorEventLists* lists, int32_t player, const PlayerMarkerRecord& record) {
  if (lists == nullptr || player < 0 || player >= kPlayerMarkerSlots) return;
  lists->markers[player] = record;
  lists->markerSet[player] = 1;
}

bool AppendActorNotice(ActorEventLists* lists, int32_t bucket, uint32_t notice) {
  if (lists == nullptr || bucket < 0 || bucket >= kNoticeBucketCount) return false;
  int32_t& count = lists->noticeCounts[bucket];
  if (count >= kNoticeListCapacity) return false;
  lists->notices[bucket][count++] = notice;
  return true;
}

bool PostActorEvent(CActDataBase* actor, int32_t code) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr) return false;
  CActModulePositionBase* position = actor->GetPosition();
  CActModuleStatusBase* status = actor->GetStatus();
  if (position == nullptr || status == nullptr) return false;
  ActorEvent event;
  event.code = code;
  event.actorIndex = status->index;
  event.position = *position->GetMotionPosition();
  event.facing = position->GetRotation()->y;
  return RecordActorEvent(&manager->events, event);
}

bool PostActorNotice(const CActModuleStatusBase* status) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr) return false;
  // The mask keeps a negative index out of the code byte: index 5 gives 0x000A0005 and -1 gives
  // 0x000AFFFF.
  const uint32_t notice = kNoticeMarkerEnded | (static_cast<uint32_t>(status->index) & 0xFFFFu);
  return AppendActorNotice(&manager->events, status->passLane, notice);
}
