// The battle event system's readers of outside data: the condition
// records and command lists of the battle files' event script and of
// run-time events, and the stored active lists and running event of a
// saved battle. A fixed script of four events (group 0 and group 1) is
// loaded and queued for each input; the first byte selects what the rest
// is:
//   0  a stored active list: RestoreActiveEvents into the main queue, a
//      few frames of UpdateBattleEvents, PruneActiveEvents;
//   1  a StoredEventRun's bytes (zero-filled when shorter): RestoreEventRun,
//      then the running event's frames;
//   2  condition records evaluated one after another over exactly their
//      bytes, over a battle with armies on and off the field;
//   3  a run-time event record: PostBattleEvent, group switches, the
//      drains and frames;
//   4  an event script as the battle files bring it: LoadEventScript, its
//      events queued as the preparation queues them, the drains, group
//      switches and frames, so its conditions and command lists are read
//      through the script;
//   5  a command list run straight through the decoder over a battle
//      with armies on and off the field (their group lists, one with a
//      count past its list), a stage object entry with route links and
//      both message tables, so the commands' operands reach the records
//      and tables they name;
//   6  a saved event state (the trigger lists, clock, running slot and
//      group): RestoreBattleEventState; one it takes must save again to
//      exactly its bytes; then frames.
// Afterwards returning every queue's records must leave the event
// allocator empty.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_conditions.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/event/event_trigger_lists.h"
#include "game/battle/event/presentation_commands.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/script/battle_text_holder.h"
#include "tools/data_writers/battle_files_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

const std::vector<uint8_t>& Script() {
  static const std::vector<uint8_t> script = [] {
    std::array<std::vector<datawriters::EventScriptEventSpec>, 6> groups;
    datawriters::EventScriptEventSpec event;
    event.eventId = 100;
    event.conditions = {99998, 0, 2, 6, 40, 0, 0, 0, 0, 0};
    event.list0 = {{190, 1}, {220, 0, 5}, {270, 0}};
    groups[0].push_back(event);
    event.eventId = 6100;
    event.flagWord = 1;
    event.conditions = {10, 0, 0, 0, 1, 3};
    event.list0 = {{230, 0, -1}, {280, 1}};
    groups[0].push_back(event);
    event.eventId = 10000;
    event.flagWord = 2;
    event.conditions = {};
    event.list1 = {{260, 3, 1}};
    groups[0].push_back(event);
    event.eventId = 9100;
    event.flagWord = 3;
    event.phaseOwner = 1;
    groups[1].push_back(event);
    return datawriters::BuildEventScript(groups);
  }();
  return script;
}

// A message table of 40 rows: log flag, sound and window codes, text.
const std::vector<uint8_t>& MessageTableImage() {
  static const std::vector<uint8_t> image = [] {
    datawriters::XLTableWriter writer({6, 2, 1, 0});
    for (int32_t row = 0; row < 40; ++row) writer.AddRow({row % 2, row % 10, row % 9, "text"});
    return writer.Build();
  }();
  return image;
}

// A battle with armies on and off the field published for one input.
class FuzzBattle {
 public:
  FuzzBattle() : battle_(std::make_unique<BattleDataBlock>()), before_(GetBattleDataBlock()) {
    ConstructBattleData(battle_.get());
    for (int32_t army = 0; army < 12; ++army) {
      battle_->armies[army].side = army % 3;
      battle_->armies[army].masterRow = army * 10;
      battle_->armies[army].position[0] = float(army * 1000);
      battle_->armies[army].group = army;
      battle_->groups[army].unit = army % 2 == 0 ? army : kBattleNoUnit;
      battle_->armies[army].groupList[0] = army;
      battle_->armies[army].groupCount = army % 4 == 3 ? 7 : 1;  // 7: a count past the list
      if (army % 3 < 2) battle_->sides[army % 3].regularArmies.Add(army);
    }
    SetBattleDataBlock(battle_.get());
    // Stage object entry 1 names an object, an event bit and two route
    // links, so the script's entry trigger reaches the links.
    StageObjectTable& table = GetBattleTables().stageObjects;
    ClearStageObjectTable(&table);
    table.entries[0][1].object = 4;
    table.entries[0][1].eventBit = 40;
    table.entries[0][1].on = 1;
    table.entries[0][1].links[0] = StageObjectLink{2, 3, {1, 0}};
    table.entries[0][1].links[1] = StageObjectLink{200, 3, {0, 1}};
  }
  ~FuzzBattle() {
    ClearStageObjectTable(&GetBattleTables().stageObjects);
    SetBattleDataBlock(before_);
  }
  FuzzBattle(const FuzzBattle&) = delete;
  FuzzBattle& operator=(const FuzzBattle&) = delete;

 private:
  std::unique_ptr<BattleDataBlock> battle_;
  BattleDataBlock* before_;
};

// Runs the command records of `bytes` one after another, as a list of at
// most 256 commands would.
void RunCommandList(BattleEventSystem* system, const uint8_t* bytes, uint32_t length) {
  FuzzBattle battle;
  BattleTextHolder& texts = GetBattleTextHolder();
  const std::vector<uint8_t>& table = MessageTableImage();
  texts.tableA.Attach(table.data(), uint32_t(table.size()));
  texts.tableB.Attach(table.data(), uint32_t(table.size()));
  const uint8_t* at = bytes;
  const uint8_t* end = bytes == nullptr ? nullptr : bytes + length;
  for (int32_t i = 0; at != nullptr && i < 256; ++i) {
    const uint8_t* next = ExecuteEventCommand(system, i & 1, at, end);
    if (next == at) break;
    at = next;
  }
  StartPendingBattleMusic();
  texts.tableA.Detach();
  texts.tableB.Detach();
}

// Evaluates the condition records of `bytes` one after another.
void EvaluateConditions(BattleEventSystem* system, const uint8_t* bytes, uint32_t length) {
  FuzzBattle battle;
  const uint8_t* at = bytes;
  const uint8_t* end = bytes == nullptr ? nullptr : bytes + length;
  for (int32_t i = 0; at != nullptr && i < 64; ++i) {
    uint32_t result = 0;
    const uint8_t* next = EvaluateEventCondition(system, at, end, &result);
    if (result > 3 || (next != nullptr && (next < at || next > end))) std::abort();
    if (next == at) break;
    at = next;
  }
}

void RunFrames(BattleEventSystem* system, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) UpdateBattleEvents(system);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetCurrentFrameRate(1);
  InitGameModeState();
  BattleEventBlock block;
  auto system = std::make_unique<BattleEventSystem>();
  ConstructBattleEventSystem(system.get(), &block);
  if (!LoadEventScript(&block, Script().data(), uint32_t(Script().size()))) std::abort();
  QueueScriptEvents(system.get());
  // An exact copy, so a read past the input is seen.
  const std::vector<uint8_t> rest(data + 1, data + size);
  const uint8_t* bytes = rest.empty() ? nullptr : rest.data();
  const uint32_t length = uint32_t(rest.size());

  switch (data[0] % 7) {
    case 0: {
      ActiveEventLists& lists = system->queues[kEventQueueMain].lists;
      RestoreActiveEvents(system.get(), &lists, bytes, length);
      RunFrames(system.get(), 3);
      PruneActiveEvents(system.get(), &lists);
      break;
    }
    case 1: {
      StoredEventRun stored;
      std::memset(&stored, 0, sizeof stored);
      if (!rest.empty()) std::memcpy(&stored, rest.data(), std::min<size_t>(rest.size(), sizeof stored));
      if (RestoreEventRun(system.get(), &system->running, stored) && system->running.index > system->running.count) {
        std::abort();
      }
      RunFrames(system.get(), 3);
      break;
    }
    case 2:
      EvaluateConditions(system.get(), bytes, length);
      break;
    case 3:
      PostBattleEvent(system.get(), bytes, length);
      // Group switches drop the events keyed with the group they leave.
      SwitchEventPhase(system.get(), 2);
      SwitchEventPhase(system.get(), 0);
      RunOpeningEventsForBegin(system.get());
      RunBeginEventsMarked(system.get());
      RunFrames(system.get(), 3);
      break;
    case 5:
      RunCommandList(system.get(), bytes, length);
      break;
    case 6:
      if (RestoreBattleEventState(system.get(), bytes, length)) {
        std::vector<uint8_t> saved(MaxSavedBattleEventStateBytes());
        saved.resize(SaveBattleEventState(*system, saved.data(), uint32_t(saved.size())));
        if (saved != rest) std::abort();
      }
      RunFrames(system.get(), 3);
      break;
    default:
      if (!LoadEventScript(&block, bytes, length)) break;
      ClearBattleEventsForBattle(system.get());
      // The preparation's runs, the battle start's and the begin's, then
      // frames in each group the events may ask for.
      RunOpeningEventsForPreparation(system.get());
      RunOpeningEvents(system.get());
      RunOpeningEventsForBegin(system.get());
      RunBeginEventsAndSelectGroup(system.get());
      for (int32_t group = 1; group < kEventScriptGroups; ++group) {
        RunFrames(system.get(), 2);
        ClearEventRun(&system->running);
        SwitchEventPhase(system.get(), group);
      }
      RunFrames(system.get(), 2);
      break;
  }
  // Every run-time record is in a queue (the running one too): returning
  // the queues' records must empty the allocator.
  ClearEventRun(&system->running);
  for (BattleEventQueue& queue : system->queues) DestroyActiveEvents(system.get(), &queue.lists);
  if (system->allocator.GetUsedBlockCount() != 0) std::abort();
  ClearBattleEventSystem(system.get());
  system->allocator.Detach();
  return 0;
}
