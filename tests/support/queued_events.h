#pragma once
// Reading back what sits in a battle event system's queues: the event ids
// of a queue and the command words of the events of one id. Include only
// from tests that link game_battle_event.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_lists.h"

// The ids of the events queued where `id` goes, front first.
inline std::vector<int32_t> QueuedEventIds(const BattleEventSystem* system, int32_t id) {
  std::vector<int32_t> ids;
  const ActiveEventLists& lists = system->queues[int32_t(EventQueueOfId(uint32_t(id)))].lists;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    ids.push_back(ReadEventHeader(lists.activeList[node]).eventId);
  }
  return ids;
}

// The command words (header left out) of every event of `id` queued,
// front first.
inline std::vector<std::vector<int32_t>> QueuedEventCommands(const BattleEventSystem* system, int32_t id) {
  std::vector<std::vector<int32_t>> out;
  const ActiveEventLists& lists = system->queues[int32_t(EventQueueOfId(uint32_t(id)))].lists;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    const uint8_t* event = lists.activeList[node];
    if (ReadEventHeader(event).eventId != id) continue;
    uint32_t flag = 0;
    std::memcpy(&flag, event, 4);
    std::vector<int32_t> words((flag & ~kEventPostedBit) / 4);
    std::memcpy(words.data(), event, words.size() * 4);
    out.emplace_back(words.begin() + kBattleEventHeaderBytes / 4, words.end());
  }
  return out;
}
