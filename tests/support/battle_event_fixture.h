#pragma once
// A battle event system bound to its own script block, with helpers that
// write event scripts and run-time event records, and the game-mode flag
// words and frame rate set for one test and put back after it. Include
// only from tests that link game_battle_event and data_writers.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "tools/data_writers/battle_files_writer.h"

using EventWords = std::vector<int32_t>;
using EventGroups = std::array<std::vector<datawriters::EventScriptEventSpec>, 6>;

// A script event of `id` with flag `flag`, its start condition and
// command list 0.
inline datawriters::EventScriptEventSpec ScriptEventSpec(int32_t id, uint32_t flag, EventWords conditions = {},
                                                         std::vector<EventWords> commands = {}) {
  datawriters::EventScriptEventSpec event;
  event.eventId = id;
  event.flagWord = flag;
  event.conditions = std::move(conditions);
  event.list0 = std::move(commands);
  return event;
}

// A run-time event record: header, command list 0, then the start
// conditions and the second list (each omitted when empty).
inline std::vector<uint8_t> RuntimeEventBytes(int32_t id, std::vector<EventWords> commands = {},
                                              EventWords conditions = {}, EventWords conditionsB = {}) {
  std::vector<int32_t> body;
  for (const EventWords& command : commands) body.insert(body.end(), command.begin(), command.end());
  const uint32_t listAt = 48;
  const uint32_t conditionsAt = listAt + uint32_t(body.size() * 4);
  const uint32_t conditionsBAt = conditionsAt + uint32_t(conditions.size() * 4);
  const uint32_t size = conditionsBAt + uint32_t(conditionsB.size() * 4);
  std::vector<int32_t> words = {int32_t(0x80000000u | size),
                                0,
                                id,
                                0,
                                1536,
                                0,
                                int32_t(conditions.empty() ? 0 : conditionsAt),
                                int32_t(conditionsB.empty() ? 0 : conditionsBAt),
                                int32_t(commands.size()),
                                int32_t(commands.empty() ? 0 : listAt),
                                0,
                                0};
  words.insert(words.end(), body.begin(), body.end());
  words.insert(words.end(), conditions.begin(), conditions.end());
  words.insert(words.end(), conditionsB.begin(), conditionsB.end());
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

class BattleEventFixture {
 public:
  BattleEventFixture() : system_(std::make_unique<BattleEventSystem>()) {
    GameModeState* mode = InitGameModeState();
    flagsA_ = mode->flagsA.load();
    flagsB_ = mode->flagsB.load();
    ticks_ = GetCurrentTicksPerFrame();
    SetCurrentFrameRate(1);
    SetModeFlags(0, 0);
    ConstructBattleEventSystem(system_.get(), &block_);
  }
  ~BattleEventFixture() {
    SetModeFlags(flagsA_, flagsB_);
    if (ticks_ > 0) SetCurrentFrameRate(ticks_);
  }
  BattleEventFixture(const BattleEventFixture&) = delete;
  BattleEventFixture& operator=(const BattleEventFixture&) = delete;

  BattleEventSystem* system() { return system_.get(); }
  BattleEventBlock& block() { return block_; }

  static void SetModeFlags(uint32_t a, uint32_t b) {
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(a);
    mode->flagsB.store(b);
  }

  // Writes and loads a script of `groups`; false when the load refused it.
  bool LoadScript(const EventGroups& groups) {
    script_ = datawriters::BuildEventScript(groups);
    return LoadEventScript(&block_, script_.data(), uint32_t(script_.size()));
  }

  // The event ids of queue `queue`, front first.
  std::vector<int32_t> QueueIds(int32_t queue) const {
    std::vector<int32_t> ids;
    const ActiveEventLists& lists = system_->queues[queue].lists;
    for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
      ids.push_back(ReadEventHeader(lists.activeList[node]).eventId);
    }
    return ids;
  }

 private:
  BattleEventBlock block_;
  std::unique_ptr<BattleEventSystem> system_;
  std::vector<uint8_t> script_;
  uint32_t flagsA_ = 0;
  uint32_t flagsB_ = 0;
  int32_t ticks_ = 0;
};
