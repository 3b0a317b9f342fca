// The trigger lists: registration by event number and its order, the
// script image's load, the running slot's reset, the saved lists, slot and
// state with the reader's refusals.

#include "game/battle/event/event_trigger_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/files/le_bytes.h"
#include "tests/support/battle_event_fixture.h"

namespace {

// The saved running slot: its presence word and seven words.
constexpr uint32_t kSlotWordsForTest = 8;

// A bare record header of `id` (no commands); the bytes live in the test.
std::vector<uint8_t> Header(int32_t id) { return RuntimeEventBytes(id); }

std::vector<int32_t> ListOrder(const BattleEventState& state, int32_t queue,
                               const std::vector<std::vector<uint8_t>>& records) {
  std::vector<int32_t> order;
  const ActiveEventLists& lists = state.queues[queue].lists;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].data() == lists.activeList[node]) order.push_back(int32_t(i));
    }
  }
  return order;
}

TEST(RegisterBattleEventTest, TheEventNumberChoosesTheList) {
  struct Case {
    int32_t id;
    int32_t queue;
  };
  const Case cases[] = {{5999, kEventQueueMain}, {6000, kEventQueueC}, {6999, kEventQueueC},
                        {7000, kEventQueueB},    {7999, kEventQueueB}, {8000, kEventQueueMain},
                        {8999, kEventQueueMain}, {9000, kEventQueueD}, {9999, kEventQueueD},
                        {10000, kEventQueueE},   {0, kEventQueueMain}};
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    const std::vector<uint8_t> record = Header(c.id);
    ASSERT_NE(RegisterBattleEvent(record.data(), fixture.system()), kEventListNone) << c.id;
    for (int32_t q = 0; q < kBattleEventQueues; ++q) {
      EXPECT_EQ(fixture.system()->queues[q].lists.count, q == c.queue ? 1 : 0) << c.id << " list " << q;
    }
  }
}

TEST(RegisterBattleEventTest, HigherNumbersFirstEqualOnesInArrivalOrderAndAFullListDrops) {
  BattleEventFixture fixture;
  const std::vector<std::vector<uint8_t>> records = {Header(5), Header(9), Header(9), Header(3)};
  for (const auto& record : records) RegisterBattleEvent(record.data(), fixture.system());
  EXPECT_EQ(ListOrder(*fixture.system(), kEventQueueMain, records), (std::vector<int32_t>{1, 2, 0, 3}));

  const std::vector<uint8_t> filler = Header(7100);
  for (int32_t i = 0; i < kEventListCapacity; ++i) {
    ASSERT_NE(RegisterBattleEvent(filler.data(), fixture.system()), kEventListNone);
  }
  EXPECT_EQ(RegisterBattleEvent(filler.data(), fixture.system()), kEventListNone);
  EXPECT_EQ(fixture.system()->queues[kEventQueueB].lists.count, kEventListCapacity);
  EXPECT_EQ(RegisterBattleEvent(nullptr, fixture.system()), kEventListNone);
}

EventGroups LoadGroups() {
  EventGroups groups;
  groups[0] = {ScriptEventSpec(100, 1, {60}), ScriptEventSpec(9100, 2)};
  groups[2] = {ScriptEventSpec(200, 3), ScriptEventSpec(9200, 4)};
  groups[3] = {ScriptEventSpec(9300, 5)};
  return groups;
}

TEST(LoadBattleEventScriptTest, GroupZeroAndTheCurrentGroupAreRegistered) {
  struct Case {
    uint32_t flags;
    std::vector<int32_t> main;
    std::vector<int32_t> begin;
  };
  const Case cases[] = {
      {0, {200, 100}, {9200, 9100}},
      // Flag 0x10: only records numbered 9000 or more.
      {0x10, {}, {9200, 9100}},
  };
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
    fixture.block().flagWord = c.flags;
    fixture.block().phase = 2;
    ASSERT_TRUE(SetBattleEventScript(fixture.system(), image.data(), uint32_t(image.size())));
    EXPECT_EQ(fixture.QueueIds(kEventQueueMain), c.main) << c.flags;
    EXPECT_EQ(fixture.QueueIds(kEventQueueD), c.begin) << c.flags;
    EXPECT_EQ(fixture.block().groupCounts[3], 1);
    // A reference that was 0 stays 0: the record has start conditions
    // but no second list.
    const BattleEvent first = ReadEventHeader(LookupScriptEvent(*fixture.system(), 0));
    EXPECT_NE(first.conditions, 0u);
    EXPECT_EQ(first.conditionsB, 0u);
  }
  // A refused image keeps no script and registers nothing.
  BattleEventFixture fixture;
  std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  StoreLe32(image.data() + 24, uint32_t(image.size()));  // group 0's table past the image
  EXPECT_FALSE(LoadBattleEventScript(image.data(), uint32_t(image.size()), fixture.system()));
  EXPECT_EQ(fixture.block().script, nullptr);
  for (int32_t q = 0; q < kBattleEventQueues; ++q) EXPECT_EQ(fixture.system()->queues[q].lists.count, 0);
}

TEST(ResetRunningEventSlotTest, ARuntimeRecordGoesBackAndTheSlotIsIdle) {
  BattleEventFixture fixture;
  BattleEventState* state = fixture.system();
  const std::vector<uint8_t> bytes = RuntimeEventBytes(3000, {{230, 1, 1}});
  ASSERT_TRUE(PostBattleEvent(state, bytes.data(), uint32_t(bytes.size())));
  const ActiveEventLists& main = state->queues[kEventQueueMain].lists;
  StartEventRunner(state, &state->running, main.activeList[FirstEventNode(main)], 0, 1);
  state->running.node = FirstEventNode(main);
  ASSERT_EQ(state->allocator.GetUsedBlockCount(), 1);
  ResetRunningEventSlot(state, &state->running);
  EXPECT_EQ(state->allocator.GetUsedBlockCount(), 0);
  // Freed, the record leaves its list too: no list points at freed memory.
  EXPECT_EQ(main.count, 0);
  EXPECT_EQ(state->running.event, nullptr);
  EXPECT_EQ(state->running.selector, 2);
  EXPECT_EQ(state->running.count, 0);
  EXPECT_EQ(state->running.index, 0);
  EXPECT_EQ(state->running.node, kEventListNone);
  // A script record stays where it is.
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), state));
  StartEventRunner(state, &state->running, LookupScriptEvent(*state, 0), 0, 1);
  const int32_t listed = main.count;
  ResetRunningEventSlot(state, &state->running);
  EXPECT_EQ(main.count, listed);
  EXPECT_EQ(state->running.event, nullptr);
}

TEST(SaveTriggerListTest, AScriptRecordAndA68ByteRuntimeRecordTake21Words) {
  BattleEventFixture fixture;
  BattleEventState* state = fixture.system();
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), state));  // main: 100
  const std::vector<uint8_t> bytes = RuntimeEventBytes(3000, {{730, 0, 2, 5, 6}});
  ASSERT_EQ(bytes.size(), 68u);
  ASSERT_TRUE(PostBattleEvent(state, bytes.data(), uint32_t(bytes.size())));
  std::vector<uint8_t> out(200);
  ASSERT_EQ(SaveTriggerList(*state, state->queues[kEventQueueMain], out.data(), uint32_t(out.size())), 21u * 4);
  EXPECT_EQ(LoadLe32(out.data()), 2u);
  EXPECT_EQ(LoadLe32(out.data() + 4), 0x80000044u);  // 3000 before 100
  EXPECT_EQ(LoadLe32(out.data() + 8), 68u);
  EXPECT_EQ(std::memcmp(out.data() + 12, bytes.data(), 68), 0);
  EXPECT_EQ(LoadLe32(out.data() + 80), 1u);  // the script record's flag word
  // Too little room: nothing meaningful, 0.
  EXPECT_EQ(SaveTriggerList(*state, state->queues[kEventQueueMain], out.data(), 83), 0u);
}

// A battle's event state: the script of LoadGroups in group 2, two
// run-time records in list 0 (the second running at its second command),
// one in list 6000, counters, flags and the deferred ring in use.
void FillState(BattleEventFixture* fixture, const std::vector<uint8_t>& image) {
  BattleEventState* state = fixture->system();
  fixture->block().phase = 2;
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), state));
  const std::vector<uint8_t> a = RuntimeEventBytes(3000, {{230, 1, 1}});
  const std::vector<uint8_t> b = RuntimeEventBytes(1000, {{230, 2, 1}, {230, 3, 1}}, {60});
  const std::vector<uint8_t> c = RuntimeEventBytes(6100, {{290, 1}});
  for (const auto* r : {&a, &b, &c}) ASSERT_TRUE(PostBattleEvent(state, r->data(), uint32_t(r->size())));
  state->clock.variables[5] = 77;
  state->clock.timers[2] = 1234;
  SetEventFlag(&state->clock, 0x40000000 | 9, true);
  DeferEventReference(&state->clock, 3);
  const ActiveEventLists& main = state->queues[kEventQueueMain].lists;
  const int32_t node = EventNodeAt(main, 1);  // 3000, 1000, then 200, 100
  ASSERT_EQ(ReadEventHeader(main.activeList[node]).eventId, 1000);
  StartEventRunner(state, &state->running, main.activeList[node], 0, 2);
  state->running.node = node;
  state->running.index = 1;
  state->running.command += 12;
}

std::vector<uint8_t> Saved(const BattleEventState& state) {
  std::vector<uint8_t> out(MaxSavedBattleEventStateBytes());
  out.resize(SaveBattleEventState(state, out.data(), uint32_t(out.size())));
  return out;
}

TEST(SaveBattleEventStateTest, TheSavedStateComesBackWholeOverTheSameScript) {
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  BattleEventFixture source;
  FillState(&source, image);
  const std::vector<uint8_t> saved = Saved(*source.system());
  ASSERT_FALSE(saved.empty());

  BattleEventFixture target;
  const std::vector<uint8_t> copy = image;  // the same script, loaded anew
  ASSERT_TRUE(LoadBattleEventScript(copy.data(), uint32_t(copy.size()), target.system()));
  ASSERT_TRUE(RestoreBattleEventState(target.system(), saved.data(), uint32_t(saved.size())));
  EXPECT_EQ(target.QueueIds(kEventQueueMain), (std::vector<int32_t>{3000, 1000, 200, 100}));
  EXPECT_EQ(target.QueueIds(kEventQueueC), (std::vector<int32_t>{6100}));
  EXPECT_EQ(target.block().phase, 2);
  const BattleEventState& state = *target.system();
  EXPECT_EQ(state.clock.variables[5], 77);
  EXPECT_EQ(state.clock.timers[2], 1234u);
  EXPECT_TRUE(TestEventFlag(state.clock, 0x40000000 | 9));
  EXPECT_EQ(state.clock.deferredCount, 1);
  EXPECT_EQ(ReadEventHeader(state.running.event).eventId, 1000);
  EXPECT_EQ(state.running.node, EventNodeAt(state.queues[kEventQueueMain].lists, 1));
  EXPECT_EQ(state.running.index, 1);
  EXPECT_EQ(state.running.playerSlot, 1);
  EXPECT_EQ(state.running.command, ReadEventHeader(state.running.event).list0 + 12);
  // Saving again writes the same bytes.
  EXPECT_EQ(Saved(state), saved);
}

// The reader takes every word of a saved state little-endian, so the
// writer writes them so whatever the host's byte order: pinned byte by
// byte for list 0's count, its first run-time record's identity and size,
// a clock timer and the group word at the end.
TEST(SaveBattleEventStateTest, EveryWordIsWrittenLittleEndian) {
  using Bytes = std::vector<uint8_t>;
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  BattleEventFixture source;
  FillState(&source, image);
  const BattleEventState& state = *source.system();
  const std::vector<uint8_t> saved = Saved(state);
  ASSERT_GE(saved.size(), 16u);
  const auto word = [&](size_t at) {
    const auto first = saved.begin() + static_cast<std::ptrdiff_t>(at);
    return Bytes(first, first + 4);
  };
  EXPECT_EQ(word(0), (Bytes{4, 0, 0, 0}));  // 3000, 1000, 200, 100
  EXPECT_EQ(word(4), (Bytes{60, 0, 0, 0x80}));  // a 60-byte run-time record
  EXPECT_EQ(word(8), (Bytes{60, 0, 0, 0}));
  std::vector<uint8_t> scratch(MaxSavedBattleEventStateBytes());
  const uint32_t room = uint32_t(scratch.size());
  const uint32_t clockAt = SaveTriggerList(state, state.queues[kEventQueueMain], scratch.data(), room) +
                           SaveTriggerList(state, state.queues[kEventQueueC], scratch.data(), room);
  ASSERT_LT(clockAt + 12, saved.size());
  EXPECT_EQ(word(clockAt + 8), (Bytes{0xD2, 0x04, 0, 0}));  // timer 2: 1,234
  EXPECT_EQ(word(saved.size() - 4), (Bytes{2, 0, 0, 0}));  // group 2
}

TEST(RestoreBattleEventStateTest, DamagedImagesAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  BattleEventFixture source;
  FillState(&source, image);
  const std::vector<uint8_t> saved = Saved(*source.system());
  // List 0: its count, the 3000 record (identity, size, 60 bytes), the
  // 1000 record (identity, size, 76 bytes), then the script records'
  // identity words (200, then 100).
  const uint32_t scriptIdentityAt = 4 + (8 + 60) + (8 + 76);
  struct Case {
    const char* name;
    uint32_t at;  // word to change; UINT32_MAX: the length instead
    uint32_t value;
    uint32_t size;
  };
  const uint32_t n = uint32_t(saved.size());
  const Case cases[] = {
      {"cut by one byte", UINT32_MAX, 0, n - 1},
      {"one byte more", UINT32_MAX, 0, n + 1},
      {"empty", UINT32_MAX, 0, 0},
      {"group 6", n - 4, 6, n},
      {"list count past capacity", 0, 513, n},
      {"list count past the items", 0, 5, n},
      {"size word not the identity's", 8, 64, n},
      {"runtime record damaged", 12, 0x80000020u, n},
      {"runtime record of list 6000 in list 0", 12 + 8, 6200, n},
      // The size bits match, but the identity is not the record's first
      // word: set B's bit is no part of a run-time record's identity.
      {"runtime identity not its record's", 4, 0xC000003Cu, n},
      {"identity of no script record", scriptIdentityAt, 77, n},
  };
  for (const Case& c : cases) {
    BattleEventFixture target;
    FillState(&target, image);
    const std::vector<uint8_t> before = Saved(*target.system());
    std::vector<uint8_t> bad = saved;
    bad.resize(std::max<size_t>(bad.size(), c.size));
    if (c.at != UINT32_MAX) StoreLe32(bad.data() + c.at, c.value);
    EXPECT_FALSE(RestoreBattleEventState(target.system(), bad.data(), c.size)) << c.name;
    EXPECT_EQ(Saved(*target.system()), before) << c.name;
    EXPECT_EQ(target.system()->allocator.GetUsedBlockCount(), 3) << c.name;
  }
}

// A saved state whose run-time records the allocator cannot hold beside
// the records the restore keeps (here list 7000's) is refused before
// anything changes: the old lists, clock and slot stay.
TEST(RestoreBattleEventStateTest, RecordsTheAllocatorCannotHoldChangeNothing) {
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  // The image: list 0 of one state and list 6000 of another, together as
  // many run-time records as an empty arena holds, then the first state's
  // clock, slot and group.
  const std::vector<uint8_t> big = RuntimeEventBytes(3000, std::vector<EventWords>(20, EventWords{230, 1, 1}));
  const std::vector<uint8_t> bigC = RuntimeEventBytes(6100, std::vector<EventWords>(20, EventWords{230, 1, 1}));
  BattleEventFixture probe;
  int32_t pairs = 0;
  while (PostBattleEvent(probe.system(), big.data(), uint32_t(big.size())) &&
         PostBattleEvent(probe.system(), bigC.data(), uint32_t(bigC.size()))) {
    ++pairs;
  }
  ASSERT_GT(pairs, 4);
  BattleEventFixture first;
  BattleEventFixture second;
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), first.system()));
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), second.system()));
  for (int32_t i = 0; i < pairs; ++i) {
    ASSERT_TRUE(PostBattleEvent(first.system(), big.data(), uint32_t(big.size())));
    ASSERT_TRUE(PostBattleEvent(second.system(), bigC.data(), uint32_t(bigC.size())));
  }
  std::vector<uint8_t> list0(MaxSavedBattleEventStateBytes());
  list0.resize(SaveTriggerList(*first.system(), first.system()->queues[kEventQueueMain], list0.data(),
                               uint32_t(list0.size())));
  std::vector<uint8_t> listC(MaxSavedBattleEventStateBytes());
  listC.resize(SaveTriggerList(*second.system(), second.system()->queues[kEventQueueC], listC.data(),
                               uint32_t(listC.size())));
  const std::vector<uint8_t> whole = Saved(*first.system());
  ASSERT_FALSE(list0.empty());
  ASSERT_FALSE(listC.empty());
  std::vector<uint8_t> bad = list0;
  bad.insert(bad.end(), listC.begin(), listC.end());
  bad.insert(bad.end(), whole.begin() + long(list0.size()) + 4, whole.end());  // past list 6000's count

  BattleEventFixture target;
  FillState(&target, image);
  // More than an arena filled by the image leaves free.
  const std::vector<uint8_t> kept = RuntimeEventBytes(7100, std::vector<EventWords>(54, EventWords{230, 1, 1}));
  ASSERT_TRUE(PostBattleEvent(target.system(), kept.data(), uint32_t(kept.size())));
  const std::vector<uint8_t> before = Saved(*target.system());
  const int32_t blocks = target.system()->allocator.GetUsedBlockCount();
  EXPECT_FALSE(RestoreBattleEventState(target.system(), bad.data(), uint32_t(bad.size())));
  EXPECT_EQ(Saved(*target.system()), before);
  EXPECT_EQ(target.system()->allocator.GetUsedBlockCount(), blocks);
  EXPECT_EQ(target.QueueIds(kEventQueueMain), (std::vector<int32_t>{3000, 1000, 200, 100}));
  EXPECT_EQ(target.QueueIds(kEventQueueB), (std::vector<int32_t>{7100}));
  ASSERT_NE(target.system()->running.event, nullptr);
  EXPECT_EQ(ReadEventHeader(target.system()->running.event).eventId, 1000);
  EXPECT_TRUE(target.system()->allocator.Verify());

  // Over a state that holds nothing else, the same image fits.
  BattleEventFixture roomy;
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), roomy.system()));
  EXPECT_TRUE(RestoreBattleEventState(roomy.system(), bad.data(), uint32_t(bad.size())));
  EXPECT_EQ(roomy.system()->allocator.GetUsedBlockCount(), 2 * pairs);
}

// Two script records with one flag: the identity names the first, so the
// second is left out of the saved list, and a run of it is saved as none
// rather than as a slot the reader refuses (with the whole state) or
// gives back as the other record's run.
TEST(SaveBattleEventStateTest, ARunOfARecordItsIdentityDoesNotNameIsSavedAsNone) {
  EventGroups groups;
  groups[0] = {ScriptEventSpec(100, 1, {}, {{230, 1, 1}, {230, 2, 1}}),
               ScriptEventSpec(200, 1, {}, {{230, 1, 1}, {230, 2, 1}})};
  const std::vector<uint8_t> image = datawriters::BuildEventScript(groups);
  BattleEventFixture source;
  BattleEventState* state = source.system();
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), state));
  const ActiveEventLists& main = state->queues[kEventQueueMain].lists;
  ASSERT_EQ(ReadEventHeader(main.activeList[FirstEventNode(main)]).eventId, 200);
  StartEventRunner(state, &state->running, main.activeList[FirstEventNode(main)], 0, 1);
  state->running.node = FirstEventNode(main);
  const std::vector<uint8_t> saved = Saved(*state);
  ASSERT_FALSE(saved.empty());

  BattleEventFixture target;
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), target.system()));
  ASSERT_TRUE(RestoreBattleEventState(target.system(), saved.data(), uint32_t(saved.size())));
  EXPECT_EQ(target.QueueIds(kEventQueueMain), (std::vector<int32_t>{100}));
  EXPECT_EQ(target.system()->running.event, nullptr);

  // A running run-time record's position counts only the records the
  // saved list holds: here the left-out 200 stands before it.
  const std::vector<uint8_t> bytes = RuntimeEventBytes(150, {{230, 1, 1}});
  ASSERT_TRUE(PostBattleEvent(state, bytes.data(), uint32_t(bytes.size())));
  const int32_t node = EventNodeAt(main, 1);  // 200, 150, 100
  ASSERT_TRUE(IsRuntimeEvent(main.activeList[node]));
  StartEventRunner(state, &state->running, main.activeList[node], 0, 1);
  state->running.node = node;
  const std::vector<uint8_t> again = Saved(*state);
  BattleEventFixture second;
  ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), second.system()));
  ASSERT_TRUE(RestoreBattleEventState(second.system(), again.data(), uint32_t(again.size())));
  EXPECT_EQ(second.QueueIds(kEventQueueMain), (std::vector<int32_t>{150, 100}));
  ASSERT_NE(second.system()->running.event, nullptr);
  EXPECT_EQ(ReadEventHeader(second.system()->running.event).eventId, 150);
}

// The running slot's words are checked against its record's list.
TEST(RestoreBattleEventStateTest, ARunningSlotThatDoesNotFitItsRecordIsRefused) {
  const std::vector<uint8_t> image = datawriters::BuildEventScript(LoadGroups());
  BattleEventFixture source;
  FillState(&source, image);
  const std::vector<uint8_t> saved = Saved(*source.system());
  const uint32_t slot = uint32_t(saved.size()) - 4 - kSlotWordsForTest * 4;
  struct Case {
    const char* name;
    uint32_t word;  // of the slot
    uint32_t value;
    bool ok;
  };
  const Case cases[] = {
      {"as saved", 1, 0x8000004Cu, true},
      {"presence 2", 0, 2, false},
      {"mode 2", 2, 2, false},
      {"position past list 0", 3, 9, false},
      {"position of a script record", 3, 3, false},
      {"count not the list's", 4, 3, false},
      {"index past the count", 5, 3, false},
      {"offset past the record", 6, 400, false},
      {"offset not a word", 6, 13, false},
      {"player 2", 7, 2, false},
  };
  for (const Case& c : cases) {
    BattleEventFixture target;
    ASSERT_TRUE(LoadBattleEventScript(image.data(), uint32_t(image.size()), target.system()));
    std::vector<uint8_t> bad = saved;
    if (c.word == 0) {
      bad[slot] = uint8_t(c.value);
    } else {
      StoreLe32(bad.data() + slot + 4 * c.word, c.value);
    }
    EXPECT_EQ(RestoreBattleEventState(target.system(), bad.data(), uint32_t(bad.size())), c.ok) << c.name;
  }
}

}  // namespace
