// The event system's queues, groups, run-time records, script clock with
// its deferred queue, and the active lists with their restore.

#include "game/battle/event/battle_event_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/battle_event_fixture.h"

namespace {

// Packs 32-bit words into bytes in the machine's own byte order, four per word, so a test can
// write a record or stored block as numbers and still hand the event system raw memory.
std::vector<uint8_t> StoredWords(const std::vector<int32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

void AppendBytes(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

TEST(BattleEventQueueTest, EventsGoToTheQueueOfTheirIdInDescendingOrder) {
  struct Case {
    uint32_t id;
    BattleEventQueueId queue;
  };
  // Pairs the first and last id of each range, since an off-by-one in the routing shows at the
  // edges. The ranges do not rise with the queue letters: 8000 to 8999 go back to the main queue,
  // between B and D.
  const Case cases[] = {{0, kEventQueueMain},    {5999, kEventQueueMain}, {6000, kEventQueueC},  {6999, kEventQueueC},
                        {7000, kEventQueueB},    {7999, kEventQueueB},    {8000, kEventQueueMain}, {8999, kEventQueueMain},
                        {9000, kEventQueueD},    {9999, kEventQueueD},    {10000, kEventQueueE}, {0xFFFFFFFFu, kEventQueueE}};
  for (const Case& c : cases) EXPECT_EQ(EventQueueOfId(c.id), c.queue) << c.id;

  BattleEventFixture fixture;
  // Ids 5, 9, 9, 3 posted in that order: 9 (first), 9 (second), 5, 3.
  std::vector<std::vector<uint8_t>> records;
  for (int32_t id : {5, 9, 9, 3}) records.push_back(RuntimeEventBytes(id));
  records[2][16] = 7;  // tells the second 9 apart (word 4)
  for (const auto& record : records) ASSERT_TRUE(PostBattleEvent(fixture.system(), record.data(), uint32_t(record.size())));
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), (std::vector<int32_t>{9, 9, 5, 3}));
  // QueueIds cannot tell the two 9s apart, so the marked byte is read through the list itself.
  // Finding it on the second node proves that an equal id goes in behind those already queued.
  const ActiveEventLists& lists = fixture.system()->queues[kEventQueueMain].lists;
  const int32_t second = NextEventNode(lists, FirstEventNode(lists));
  EXPECT_EQ(lists.activeList[second][16], 7);
}

TEST(BattleEventQueueTest, AFullQueueRefusesTheEventAndReturnsItsRecord) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  // Fill the main queue with script events of one small script.
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(1, 0)}}}));
  const uint8_t* event = LookupScriptEvent(*system, 0);
  ASSERT_NE(event, nullptr);
  // The same script event is queued again and again, so the list accepts duplicates of one pointer
  // and capacity is the limit that stops it. Script events also take no run-time record, which
  // keeps the allocator figures below simple.
  for (int32_t i = 0; i < kEventListCapacity; ++i) ASSERT_NE(QueueBattleEvent(event, system), kEventListNone);
  EXPECT_EQ(QueueBattleEvent(event, system), kEventListNone);

  // The used size is taken once the queue is full, so the comparison covers the refused post
  // alone. A post that fails must leave nothing allocated, or each refusal would eat into the
  // arena.
  const uint32_t usedBefore = system->allocator.GetUsedSize();
  const std::vector<uint8_t> record = RuntimeEventBytes(2);
  EXPECT_FALSE(PostBattleEvent(system, record.data(), uint32_t(record.size())));
  EXPECT_EQ(system->allocator.GetUsedSize(), usedBefore);
  EXPECT_EQ(system->queues[kEventQueueMain].lists.count, kEventListCapacity);
}

TEST(BattleEventQueueTest, DamagedRuntimeRecordsAreRefused) {
  BattleEventFixture fixture;
  // One valid record is the base for the damaged copies, and it must itself be accepted at the
  // end. Without that last check a copy function that refused everything would pass.
  std::vector<uint8_t> record = RuntimeEventBytes(3000, {{190, 0}});
  std::vector<uint8_t> wrongSize = record;
  // The low byte of the first word holds the size. Here it becomes 16, which disagrees with the
  // length passed in.
  wrongSize[0] = 0x10;  // first word no longer names the size
  std::vector<uint8_t> listOutside = record;
  // Byte 36 belongs to the offset of a command list. 0xF0 puts the list at 240, far past the end
  // of this short record, so following it would read foreign memory.
  listOutside[36] = 0xF0;  // command list beyond the record
  EXPECT_EQ(CopyRuntimeEvent(fixture.system(), wrongSize.data(), uint32_t(wrongSize.size())), nullptr);
  EXPECT_EQ(CopyRuntimeEvent(fixture.system(), listOutside.data(), uint32_t(listOutside.size())), nullptr);
  // The bytes are intact here but the length is wrong: 40 is less than the 48 bytes a record takes
  // even with no commands.
  EXPECT_EQ(CopyRuntimeEvent(fixture.system(), record.data(), 40), nullptr);
  EXPECT_NE(CopyRuntimeEvent(fixture.system(), record.data(), uint32_t(record.size())), nullptr);
}

TEST(BattleEventQueueTest, TheScriptsEventsReachTheirQueuesThroughTheGroups) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventGroups groups;
  // The second argument counts on across the groups, 0 to 5, because script events are indexed in
  // one run and not per group.
  groups[0] = {ScriptEventSpec(100, 0), ScriptEventSpec(9100, 1), ScriptEventSpec(10001, 2)};
  groups[1] = {ScriptEventSpec(6100, 3)};
  groups[2] = {ScriptEventSpec(7200, 4), ScriptEventSpec(9200, 5)};
  // The owner ties an event to its group, so that leaving the group can take it out of whichever
  // queue its id chose. Group 0's events get no owner here and stay through the switches below.
  for (auto& event : groups[1]) event.phaseOwner = 1;
  for (auto& event : groups[2]) event.phaseOwner = 2;
  ASSERT_TRUE(fixture.LoadScript(groups));
  // Loading queues nothing by itself. This call brings in the three events of group 0 and leaves
  // those of groups 1 and 2 until their group is switched to.
  EXPECT_EQ(QueueScriptEvents(system), 3);
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{100});
  EXPECT_EQ(fixture.QueueIds(kEventQueueD), std::vector<int32_t>{9100});
  EXPECT_EQ(fixture.QueueIds(kEventQueueE), std::vector<int32_t>{10001});

  SwitchEventPhase(system, 1);
  EXPECT_EQ(fixture.QueueIds(kEventQueueC), std::vector<int32_t>{6100});
  // Group 2 replaces group 1; with flag 0x10 only its ids from 9000 come.
  fixture.block().flagWord |= kEventFlagSkipLowScriptEvents;
  // Three effects meet here: 6100 leaves with group 1, 7200 is held back as below 9000, and 9200
  // enters queue D ahead of 9100, which belongs to group 0 and stays.
  SwitchEventPhase(system, 2);
  EXPECT_TRUE(fixture.QueueIds(kEventQueueC).empty());
  EXPECT_TRUE(fixture.QueueIds(kEventQueueB).empty());
  EXPECT_EQ(fixture.QueueIds(kEventQueueD), (std::vector<int32_t>{9200, 9100}));
  EXPECT_EQ(fixture.block().phase, 2);
  EXPECT_EQ(fixture.block().requestedPhase, 2);

  // Not while an event runs, nor for a group above 5.
  system->running.event = LookupScriptEvent(*system, 0);
  SwitchEventPhase(system, 0);
  EXPECT_EQ(fixture.block().phase, 2);
  // The running event has to be cleared first, otherwise the next refusal could come from it and
  // not from the group number 6.
  system->running.event = nullptr;
  SwitchEventPhase(system, 6);
  EXPECT_EQ(fixture.block().phase, 2);

  // A battle's reset puts back group 0's and the active group's events.
  ClearBattleEventsForBattle(system);
  // 9200 coming back shows that the reset queues the active group's events while group 2 still
  // counts as active, even though the requested phase ends at 0.
  EXPECT_EQ(fixture.QueueIds(kEventQueueD), (std::vector<int32_t>{9200, 9100}));
  EXPECT_EQ(fixture.QueueIds(kEventQueueE), std::vector<int32_t>{10001});
  EXPECT_TRUE(fixture.QueueIds(kEventQueueMain).empty());  // 100 is under 9000 while 0x10 holds
  EXPECT_EQ(fixture.block().requestedPhase, 0);
}

TEST(BattleEventQueueTest, AGroupSwitchReturnsTheRuntimeRecordsItRemoves) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({}));
  // Group 2 must be the active one before the records are posted, because a switch removes the
  // events keyed with the group it leaves.
  SwitchEventPhase(system, 2);
  // 3000 and 2000 keyed with group 2, 1000 with none; the queue's next
  // walk was to start at 3000.
  for (const int32_t id : {3000, 2000, 1000}) {
    std::vector<uint8_t> record = RuntimeEventBytes(id);
    // Byte 4 is the low byte of the second word, the key that removal compares. Key 2 ties a
    // record to group 2, and key 0 leaves 1000 out of the removal.
    record[4] = id == 1000 ? 0 : 2;
    // The queue works on its own copy in the arena, which is why the local vector may end with
    // each turn of the loop.
    ASSERT_TRUE(PostBattleEvent(system, record.data(), uint32_t(record.size())));
  }
  BattleEventQueue& queue = system->queues[kEventQueueMain];
  // Points the cursor at 3000, the first node to be removed. Left there, the next walk would start
  // from a node no longer in the list.
  queue.cursor = FirstEventNode(queue.lists);
  SwitchEventPhase(system, 3);
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{1000});
  // Three copies were allocated and two left with their group, so one block remains, the one for
  // 1000. The empty script adds none.
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), 1);
  // The walk starts past the records that left, at the one that stayed.
  EXPECT_EQ(queue.cursor, FirstEventNode(queue.lists));
}

TEST(ActiveEventListsTest, KeyedRemovalTakesTheStateBesideEachRecordAndMovesAQueueCursorOn) {
  // Records keyed (second word) 2, 6, 2, 2, 4 with states 10..14.
  const int32_t keys[] = {2, kEventNoPhaseKey, 2, 2, 4};
  std::vector<std::vector<uint8_t>> records;
  // The size is read before the push, so the first word is the record's own position, 0 to 4. The
  // lists keep the pointers they are given, so these vectors must outlive the queue.
  for (int32_t key : keys) records.push_back(StoredWords({int32_t(records.size()), key}));
  BattleEventQueue queue;
  ResetEventLists(&queue.lists);
  for (size_t i = 0; i < records.size(); ++i) AppendEventNode(&queue.lists, records[i].data(), 10 + int32_t(i));
  // Follows the links from node to node instead of reading slots in order, and so reports the
  // states in list order, whatever slot a node sits in.
  const auto states = [&] {
    std::vector<int32_t> out;
    for (int32_t n = FirstEventNode(queue.lists); n != kEventListNone; n = NextEventNode(queue.lists, n)) {
      out.push_back(queue.lists.stateList[n]);
    }
    return out;
  };
  EXPECT_EQ(RemoveKeyedEntries(&queue.lists, kEventNoPhaseKey), 0);  // even the record keyed 6 stays
  // The cursor on the third record (key 2) moves past both following 2s.
  queue.cursor = FindEventNode(queue.lists, records[2].data());
  std::vector<const uint8_t*> removed;
  // The callback gets each node with the one after it, before the walk goes on. The cursor steps
  // from the third record to the fourth, which is also keyed 2, and from there to the fifth when
  // the fourth goes. A cursor moved only once would rest on a removed node.
  EXPECT_EQ(RemoveKeyedEntries(&queue.lists, 2,
                               [&](int32_t node, int32_t after, const uint8_t* event) {
                                 if (queue.cursor == node) queue.cursor = after;
                                 removed.push_back(event);
                               }),
            3);
  // The states 10, 12 and 13 went with their records. If records and states were unlinked
  // separately, the survivors would show the wrong numbers.
  EXPECT_EQ(states(), (std::vector<int32_t>{11, 14}));
  EXPECT_EQ(queue.cursor, FindEventNode(queue.lists, records[4].data()));
  EXPECT_EQ(removed, (std::vector<const uint8_t*>{records[0].data(), records[2].data(), records[3].data()}));

  // Removal by pointer reports whether the entry was there, so a second call for the same record
  // and a call with null both return false and change nothing.
  EXPECT_TRUE(RemoveEntry(&queue.lists, records[4].data()));
  EXPECT_FALSE(RemoveEntry(&queue.lists, records[4].data()));
  EXPECT_FALSE(RemoveEntry(&queue.lists, nullptr));
  EXPECT_EQ(states(), std::vector<int32_t>{11});
  EXPECT_TRUE(RemoveEntry(&queue.lists, records[1].data()));
  EXPECT_EQ(RemoveKeyedEntries(&queue.lists, 3), 0);  // an empty list
  EXPECT_EQ(queue.lists.count, 0);
}

TEST(EventTimerBlockTest, TimerZeroRunsFromTheStartAndTimersStandStillUnderModeFlag4) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  // The timers move by this value per step, so one step takes a running timer from 0 to 2.
  SetCurrentFrameRate(2);
  ConstructEventTimerBlock(&system->clock);
  EXPECT_EQ(system->clock.runFlags[0], 2);
  EXPECT_EQ(system->clock.deferredCapacity, kEventDeferredCapacity);
  // Timer 0 carries run flag 2 from construction and timer 5 gets 1. Both advance in the step
  // below, while timer 1, with no flag set, stays at 0.
  system->clock.runFlags[5] = 1;
  StepEventTimers(system);
  EXPECT_EQ(system->clock.timers[0], 2u);
  EXPECT_EQ(system->clock.timers[5], 2u);
  EXPECT_EQ(system->clock.timers[1], 0u);

  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(50, 0)}}}));
  // A deferred reference is registered only if its event's flag is set when the queue drains, so
  // the flag must be up before the step.
  SetEventFlag(&system->clock, 0, true);
  ASSERT_TRUE(DeferEventReference(&system->clock, 0));
  BattleEventFixture::SetModeFlags(0x4, 0);
  StepEventTimers(system);
  EXPECT_EQ(system->clock.timers[0], 2u);  // no timer moved
  EXPECT_EQ(system->clock.deferredCount, 0);  // the queue still drained
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{50});
}

TEST(EventTimerBlockTest, AReferenceQueuedTwiceIsRegisteredOnceAndNoneWhileHeld) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  EventGroups groups;
  groups[0] = {ScriptEventSpec(10, 0), ScriptEventSpec(20, 1)};
  groups[3] = {ScriptEventSpec(30, 2)};
  ASSERT_TRUE(fixture.LoadScript(groups));
  // The phase is written directly instead of through SwitchEventPhase, which would queue event 30
  // itself and hide whether the deferred reference did it.
  fixture.block().phase = 3;
  // Index 2 is the active group's first event; index 1 has its flag clear.
  SetEventFlag(&system->clock, 2, true);
  // The first 2 registers event 30 and clears its flag, the second 2 then finds the flag clear and
  // is dropped, and 1 is dropped because its flag was never set. Three references give one event.
  for (int32_t reference : {2, 2, 1}) ASSERT_TRUE(DeferEventReference(&system->clock, reference));
  StepEventTimers(system);
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{30});
  EXPECT_FALSE(TestEventFlag(system->clock, 2));

  // While flag 0x10 holds every reference is dropped and its flag kept.
  SetEventFlag(&system->clock, 0, true);
  ASSERT_TRUE(DeferEventReference(&system->clock, 0));
  fixture.block().flagWord |= kEventFlagSkipLowScriptEvents;
  StepEventTimers(system);
  EXPECT_EQ(fixture.QueueIds(kEventQueueMain), std::vector<int32_t>{30});
  EXPECT_TRUE(TestEventFlag(system->clock, 0));

  // The ring holds 256 references.
  for (int32_t i = 0; i < kEventDeferredCapacity; ++i) ASSERT_TRUE(DeferEventReference(&system->clock, 0));
  // The steps above drained the ring, so it took exactly its capacity in the loop and this one
  // more is refused. Equal references are not merged on entry, they each take a place.
  EXPECT_FALSE(DeferEventReference(&system->clock, 0));
}

TEST(EventFlagTest, BitThirtySelectsTheSecondSetAndOutOfRangeFlagsReadClear) {
  EventTimerBlock clock;
  ConstructEventTimerBlock(&clock);
  SetEventFlag(&clock, 0x40000000 | 33, true);
  // Flag 33 is 32 + 1, so it lies in word 1 at bit 1, which has the value 2. Bit 30 moves it to
  // set 1, and the same word of set 0 must stay untouched.
  EXPECT_EQ(clock.flagSets[1][1], 2u);
  EXPECT_EQ(clock.flagSets[0][1], 0u);
  EXPECT_TRUE(TestEventFlag(clock, 0x40000000 | 33));
  EXPECT_FALSE(TestEventFlag(clock, 33));
  // Setting a flag outside the range must be ignored without a write, as the index would otherwise
  // reach past the flag words.
  SetEventFlag(&clock, 1536, true);
  SetEventFlag(&clock, -1, true);
  EXPECT_FALSE(TestEventFlag(clock, 1536));
  EXPECT_FALSE(TestEventFlag(clock, -1));
}

TEST(ActiveEventListsTest, PruneKeepsEventsWhoseFlagIsSetAndDestroyFreesOnlyRuntimeRecords) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(1, 0), ScriptEventSpec(2, 1)}}}));
  ActiveEventLists lists;
  ResetEventLists(&lists);
  const std::vector<uint8_t> bytes = RuntimeEventBytes(3000);  // 48 bytes: its word names flag 48
  // The list takes over this copy: pruning or destroying the list is what gives the block back to
  // the allocator.
  uint8_t* runtime = CopyRuntimeEvent(system, bytes.data(), uint32_t(bytes.size()));
  ASSERT_NE(runtime, nullptr);
  AppendEventNode(&lists, LookupScriptEvent(*system, 0), 0);
  AppendEventNode(&lists, LookupScriptEvent(*system, 1), 0);
  AppendEventNode(&lists, runtime, 0);
  // Script event 0 keeps its flag clear and is the one entry pruned. The run-time record survives
  // through flag 48, as its first word, apart from the top bit, is its size.
  SetEventFlag(&system->clock, 1, true);
  SetEventFlag(&system->clock, 48, true);
  PruneActiveEvents(system, &lists);
  EXPECT_EQ(lists.count, 2);
  EXPECT_EQ(lists.activeList[FirstEventNode(lists)], LookupScriptEvent(*system, 1));

  // Counted after the prune, so the difference belongs to the destroy alone. Two entries go but
  // one block comes back, because the script event lives in the script's memory and must not be
  // freed.
  const int32_t blocks = system->allocator.GetUsedBlockCount();
  DestroyActiveEvents(system, &lists);
  EXPECT_EQ(lists.count, 0);
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), blocks - 1);

  // Once its flag is clear the run-time record is pruned and returned.
  runtime = CopyRuntimeEvent(system, bytes.data(), uint32_t(bytes.size()));
  AppendEventNode(&lists, runtime, 0);
  SetEventFlag(&system->clock, 48, false);
  PruneActiveEvents(system, &lists);
  EXPECT_EQ(lists.count, 0);
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), blocks - 1);
}

TEST(ActiveEventListsTest, RestoreAppendsScriptAndStoredRecordsInOrderAndSkipsWhatCannotBeHeld) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(1, 0), ScriptEventSpec(2, 1)}}}));
  const std::vector<uint8_t> record = RuntimeEventBytes(3000, {{190, 3}});
  // The block starts with a count of entries. An entry is the index of a script event, or -1
  // followed by a byte size and the record itself. The count of 4 includes the entry that will be
  // skipped.
  std::vector<uint8_t> stored = StoredWords({4, 1, -1, int32_t(record.size())});
  AppendBytes(&stored, record);
  AppendBytes(&stored, StoredWords({99, 0}));  // index 99 names no event: skipped
  ActiveEventLists lists;
  ResetEventLists(&lists);
  // Skipping index 99 lowers the result to 3 but does not end the restore: the index 0 after it is
  // still read and gives the event with id 1.
  EXPECT_EQ(RestoreActiveEvents(system, &lists, stored.data(), uint32_t(stored.size())), 3);
  std::vector<int32_t> ids;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    ids.push_back(ReadEventHeader(lists.activeList[node]).eventId);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 3000, 1}));
  const uint8_t* copy = lists.activeList[NextEventNode(lists, FirstEventNode(lists))];
  EXPECT_TRUE(IsRuntimeEvent(copy));
  EXPECT_EQ(std::memcmp(copy, record.data(), record.size()), 0);

  // A record larger than the arena is skipped, the rest restored.
  std::vector<int32_t> bigWords(2600, 0);
  // The top bit marks a run-time record and the rest is its size, 2600 * 4 = 10400 bytes. With a
  // matching first word, the record is refused for want of room and not as damaged.
  bigWords[0] = int32_t(0x80000000u | uint32_t(bigWords.size() * 4));
  std::vector<uint8_t> tooBig = StoredWords({2, -1, int32_t(bigWords.size() * 4)});
  AppendBytes(&tooBig, StoredWords(bigWords));
  AppendBytes(&tooBig, StoredWords({0}));
  ResetEventLists(&lists);
  // To reach the last index the reader has to step over all 10400 bytes of the refused record.
  // Stopping at the record, or misjudging its length, would not give 1.
  EXPECT_EQ(RestoreActiveEvents(system, &lists, tooBig.data(), uint32_t(tooBig.size())), 1);
}

TEST(ActiveEventListsTest, ACorruptStoredBlockFailsWithoutReadingPastIt) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(1, 0)}}}));
  const std::vector<uint8_t> record = RuntimeEventBytes(3000);
  std::vector<uint8_t> cutRecord = StoredWords({1, -1, int32_t(record.size())});
  AppendBytes(&cutRecord, record);
  // The size word still promises 48 bytes but only 40 are left, so the record must be checked
  // against the end of the block before it is copied.
  cutRecord.resize(cutRecord.size() - 8);
  // The large numbers are chosen to upset careless arithmetic. 0x40000000 entries of four bytes
  // wrap to 0 in 32 bits and would pass a simple size test, and 0x7FFFFFF0 is close to the signed
  // limit, so adding an offset to it can overflow.
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      StoredWords({1}),                    // an entry announced, none there
      StoredWords({0x40000000, 0, 0}),     // a count the bytes cannot hold
      StoredWords({1, -1}),                // no size word
      StoredWords({1, -1, 0x7FFFFFF0}),    // a size past the block
      cutRecord,
  };
  for (const auto& stored : cases) {
    ActiveEventLists lists;
    ResetEventLists(&lists);
    // The copy in a vector of its own lets AddressSanitizer see a read past it.
    std::vector<uint8_t> exact(stored.begin(), stored.end());
    EXPECT_EQ(RestoreActiveEvents(system, &lists, exact.empty() ? nullptr : exact.data(), uint32_t(exact.size())), -1);
    // A failed restore returns -1, which differs from 0 restored entries, and leaves the list
    // empty in all these cases.
    EXPECT_EQ(lists.count, 0);
  }
  // Checked after the whole series, so a block kept by even one failed restore would show.
  EXPECT_EQ(system->allocator.GetUsedBlockCount(), 0);
}

TEST(EventRunRestoreTest, AStoredRunIsRestoredAndACorruptOneGivesTheNoneForm) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ASSERT_TRUE(fixture.LoadScript({{{ScriptEventSpec(1, 0, {}, {{190, 1}, {200, 1}, {210, 1}})}}}));
  // Both events must be queued before the restore, because a run also needs its node in the queue.
  // The order that results is 3000 at position 0 and 1 at position 1.
  QueueScriptEvents(system);
  const std::vector<uint8_t> record = RuntimeEventBytes(3000, {{190, 2}, {190, 3}});
  ASSERT_TRUE(PostBattleEvent(system, record.data(), uint32_t(record.size())));

  BattleEventRunner run;
  // In order: present, event index, queue position, command list, command count, next index, byte
  // offset into the list, player slot. Index 1 goes with offset 8, since one command of eight
  // bytes has been passed.
  const StoredEventRun script{1, 0, 0, 0, 3, 1, 8, 1};
  ASSERT_TRUE(RestoreEventRun(system, &run, script));
  EXPECT_EQ(run.event, LookupScriptEvent(*system, 0));
  EXPECT_EQ(run.index, 1);
  // The stored offset counts from the start of the list, while the run holds a position in the
  // whole script, so the list's own offset is added back.
  EXPECT_EQ(run.command, ReadEventHeader(run.event).list0 + 8);
  EXPECT_EQ(run.playerSlot, 1);
  EXPECT_NE(run.node, kEventListNone);

  // The run-time record is found by its position in the main queue (3000
  // stands before 1).
  const StoredEventRun runtime{1, -1, 0, 0, 2, 2, 16, 0};
  ASSERT_TRUE(RestoreEventRun(system, &run, runtime));
  EXPECT_TRUE(IsRuntimeEvent(run.event));
  // The commands start after the 48-byte header, and two of eight bytes each are passed. Index 2
  // equals the count of 2, so a run standing at the end of its list is valid, unlike an index
  // beyond it.
  EXPECT_EQ(run.command, 48u + 16u);

  // A stored run is checked against the event it names, so the count must agree with the real
  // list, and the offset must fall on a whole word inside it. Each row breaks one such rule, and
  // the restore must refuse it before any command is read.
  const StoredEventRun corrupt[] = {
      {0, 0, 0, 0, 3, 1, 8, 0},        // not present
      {1, 7, 0, 0, 3, 1, 8, 0},        // no such event
      {1, -1, 5, 0, 2, 0, 0, 0},       // no node there
      {1, -1, 1, 0, 2, 0, 0, 0},       // position 1 holds a script event
      {1, 0, 0, 2, 3, 1, 8, 0},        // list 2
      {1, 0, 0, 0, 4, 1, 8, 0},        // wrong count
      {1, 0, 0, 0, 3, 4, 8, 0},        // index past the count
      {1, 0, 0, 0, 3, -1, 8, 0},       // negative index
      {1, 0, 0, 0, 3, 1, 6, 0},        // offset inside a word
      {1, 0, 0, 0, 3, 1, 0x7FFFFFF0, 0},  // offset past the script
      {1, 0, 0, 1, 0, 0, 4, 0},        // an empty list with an offset
  };
  for (const StoredEventRun& stored : corrupt) {
    // Puts a real event in the run before each try, so that the null found afterwards proves the
    // failed restore cleared it and did not just leave it alone.
    run.event = LookupScriptEvent(*system, 0);
    EXPECT_FALSE(RestoreEventRun(system, &run, stored)) << stored.eventIndex << " " << stored.index;
    EXPECT_EQ(run.event, nullptr);
    // Lists are numbered 0 and 1, so selector 2 stands for no list. With a count of 0 and slot -1,
    // nothing from the run restored earlier is left to be carried on.
    EXPECT_EQ(run.selector, 2);
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.playerSlot, -1);
  }
}

}  // namespace
