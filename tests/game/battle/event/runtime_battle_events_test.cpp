// The events built while the battle runs: what each builder writes, its
// gates, and a built event's life in its queue (posted, run frame by
// frame, removed with its memory).

#include "game/battle/event/runtime_battle_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/event/event_runner.h"
#include "game/battle/script/battle_text_holder.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/battle_presentation_fake.h"
#include "tests/support/scoped_battle_data.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// A posted event read back: its id, condition words and command words.
struct BuiltEvent {
  // Stays -1 when the queue holds no event, so a test can check for an empty queue by comparing
  // the id.
  int32_t id = -1;
  std::vector<int32_t> conditions;
  std::vector<int32_t> commands;
  // Taken from the header, and counts commands, not words: a list {60, 4, 0, 50002, 2, 1, 400} has
  // 7 words but a count of 2.
  int32_t commandCount = 0;
};

// Copies with memcpy, so `at` needs no int32_t alignment. `bytes` must be a multiple of 4: the
// vector is sized by the rounded-down bytes / 4, while the copy takes the full byte count. An
// empty range skips the copy because data() of an empty vector may be null.
std::vector<int32_t> WordsAt(const uint8_t* at, uint32_t bytes) {
  std::vector<int32_t> words(bytes / 4);
  if (!words.empty()) std::memcpy(words.data(), at, bytes);
  return words;
}

// The front event of the queue of `id`.
BuiltEvent FrontEvent(BattleEventSystem* system, int32_t id) {
  BuiltEvent built;
  const ActiveEventLists& lists = system->queues[EventQueueOfId(uint32_t(id))].lists;
  const int32_t node = FirstEventNode(lists);
  // An empty queue returns the defaults, before any event memory is read.
  if (node == kEventListNone) return built;
  const uint8_t* event = lists.activeList[node];
  const BattleEvent header = ReadEventHeader(event);
  // The event's byte size shares its word with flag bits, so it has to be masked out before it can
  // serve as an end offset.
  const uint32_t size = header.flagWord & kEventFlagNumberMask;
  // Offsets count from the start of the event, and 0 means the part is absent. The commands come
  // first, so they end where the conditions begin, or at the end of the event when there are none.
  const uint32_t commandsEnd = header.conditions != 0 ? header.conditions : size;
  built.id = header.eventId;
  built.commandCount = header.listCount0;
  if (header.list0 != 0) built.commands = WordsAt(event + header.list0, commandsEnd - header.list0);
  if (header.conditions != 0) built.conditions = WordsAt(event + header.conditions, size - header.conditions);
  return built;
}

// Armies 3 (side 0, officer row and id 300, a leader army of its side), 4
// (side 1, 400) and 130 (side 1, 130); player 0 leads army 3.
class RuntimeEventTest : public ::testing::Test {
 protected:
  RuntimeEventTest() {
    Place(3, 0, 300);
    Place(4, 1, 400);
    Place(130, 1, 130);
    data_->sides[0].keyArmies[0] = 3;
    // 250 stands for "no army" here and in the cases below, where it is passed as a missing
    // partner or target.
    fake_.services().playerArmy = [](int32_t player) { return player == 0 ? int32_t{3} : int32_t{250}; };
    fake_.services().playerSide = [](int32_t player) { return player == 0 ? int32_t{0} : int32_t{2}; };
  }
  // Gives masterRow and officer the same value. The gate test later changes just one of the two to
  // reach a single check. The position is what the ping calls show as "5500 6500".
  void Place(int32_t army, int32_t side, int32_t row) {
    data_->armies[army].side = side;
    data_->armies[army].masterRow = row;
    data_->armies[army].officer = row;
    data_->armies[army].position[0] = 5500.0f;
    data_->armies[army].position[2] = 6500.0f;
  }
  BattleEventSystem* system() { return events_.system(); }

  BattleEventFixture events_;
  ScopedBattleData data_;
  BattlePresentationFake fake_;
};

using Words = std::vector<int32_t>;

TEST_F(RuntimeEventTest, WhatEachBuilderWrites) {
  data_->armies[4].lineWords[0] = 80;  // above 61: none
  // This 7 comes back in the mode 3 case as the last word of {40, 4, 7}. The mode 2 case shows
  // neither 7 nor 80 and has a 50002 line instead.
  data_->armies[4].lineWords[1] = 7;
  // World positions become cells of 1000 units, rounded down: 2500 and 9999 give {70, 2, 9} in the
  // target record case, so 9999 does not round up to 10. The type is derived from the index, so
  // index 7 must show up as 107 in the message.
  fake_.services().targetRecord = [](int32_t index, float* x, float* z, int32_t* type) {
    *x = 2500.0f;
    *z = 9999.0f;
    *type = index + 100;
    return true;
  };
  // Gives cell 12, 70 in the "order: base" case: 12345 / 1000 is cut to 12, and 70000 / 1000 is
  // exactly 70.
  data_->bases[6].position[0] = 12345.0f;
  data_->bases[6].position[2] = 70000.0f;
  // The third word counts the conditions and the fourth the words that follow it. Here that is one
  // condition of 4 words; the "near officer" case has two, of 4 and 6 words, and so starts {99998,
  // 0, 2, 10}.
  const Words head4 = {99998, 0, 1, 4, 10000, 0, 4, 1};
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each one gets
    // the event system as its argument.
    bool (*post)(BattleEventSystem*);
    // Used twice: it picks the queue to read, and it must equal the id stored in the event found
    // there.
    int32_t id;
    Words conditions;
    Words commands;
    int32_t count;
  };
  // Several pairs of rows differ in one input to show which commands depend on it. With 250 as the
  // second army, "army event alone" loses that army's 390 and 60 commands, and its count falls
  // from 8 to 5.
  const Case cases[] = {
      {"army event", [](BattleEventSystem* s) { return PostArmyEvent(s, 3, 4); }, 3000, {},
       {390, 3, 390, 4, 60, 3, 0, 60, 4, 0, 50002, 12, 0, 300, 60, 3, 0, 60, 4, 0,
        50000, 74, 2, 10, 10, 0, 0, 0, 0, 3, 3}, 8},
      {"army event alone", [](BattleEventSystem* s) { return PostArmyEvent(s, 4, 250); }, 3000, {},
       {390, 4, 60, 4, 0, 50002, 12, 1, 400, 60, 4, 0, 50000, 75, 2, 10, 10, 1, 0, 0, 1, 3, 3}, 5},
      {"officer event", [](BattleEventSystem* s) { return PostOfficerEvent(s, 0, 3); }, 1000,
       {99998, 0, 1, 4, 10000, 0, 3, 0}, {50006, 3, 0, 1, 60, 3, 0, 50003, 0, 300, 300, 0}, 3},
      {"officer event, not a leader", [](BattleEventSystem* s) { return PostOfficerEvent(s, 1, 130); }, 1000,
       {99998, 0, 1, 4, 10002, 0, 130, 1}, {50006, 130, 0, 0, 50008, 130, 0, 50003, 0, 130, -1, 0}, 3},
      {"army line mode 3", [](BattleEventSystem* s) { return PostArmyLine(s, 0, 0, 4, 3); }, 4999, head4,
       {60, 4, 0, 40, 4, 7, 60, 4, 0, 50000, 30, 0, 10, 10, 400, 0, 0, 0, 3, 3}, 4},
      {"army line mode 2, no voice", [](BattleEventSystem* s) { return PostArmyLine(s, 0, 0, 4, 2); }, 4999, head4,
       {60, 4, 0, 50002, 4, 1, 400, 60, 4, 0, 50000, 30, 0, 10, 10, 400, 0, 0, 0, 3, 3}, 4},
      {"officer value", [](BattleEventSystem* s) { return PostOfficerValueEvent(s, 3, 2, 4); }, 3000, head4,
       {60, 3, 0, 60, 4, 0, 50007, 2, 1, 400, 300}, 3},
      {"officer pair", [](BattleEventSystem* s) { return PostOfficerPairEvent(s, 3, 10, 4); }, 1000, head4,
       {60, 3, 0, 60, 4, 0, 50003, 10, 400, 300, 0}, 3},
      {"near officer", [](BattleEventSystem* s) { return PostNearOfficerEvent(s, 5, 4, 3); }, 1000,
       {99998, 0, 2, 10, 10000, 0, 4, 1, 10001, 0, 3, 4, 30, 1}, {60, 4, 0, 50004, 5, 1, 400, 300}, 2},
      {"line", [](BattleEventSystem* s) { return PostLineEvent(s, 2, 1000, 4, true, false); }, 1000, head4,
       {60, 4, 0, 50002, 2, 1, 400}, 2},
      {"announcement", [](BattleEventSystem* s) { return PostBattleAnnouncement(s, 1, 44, 4, 9, 3, 127); }, 0, {},
       {70, 3, 127, 50000, 44, 4, 10, 10, 9, 0, 0, 1, 3, 3}, 2},
      {"announcement without side or cell", [](BattleEventSystem* s) {
         // 128 is just past the 127 accepted in the row above, so the 70 command for the cell is
         // left out and only the message remains.
         return PostBattleAnnouncement(s, 2, 44, 4, 9, 128, 0);
       }, 0, {}, {50000, 44, 4, 10, 10, 9, 0, 0, 3, 3, 3}, 1},
      {"order: attack", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 0, true, 4, 130, 20, 40); },
       3000, {}, {60, 4, 0, 50003, 4, 400, 300, 0, 50008, 130, 0, 50000, 78, 0, 10, 10, 130, 0, 0, 1, 3, 3}, 4},
      {"order: base", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 2, false, 4, 250, 6, 40); },
       3000, {}, {60, 4, 0, 50003, 16, 400, 300, 0, 70, 12, 70, 50000, 80, 1, 10, 10, 6, 0, 0, 0, 3, 3}, 4},
      {"order: target record", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 3, true, 4, 250, 20, 7); },
       3000, {}, {60, 4, 0, 50003, 4, 400, 300, 0, 70, 2, 9, 50000, 81, 7, 10, 10, 107, 0, 0, 1, 3, 3}, 4},
      {"order: other", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 9, true, 4, 250, 20, 40); },
       3000, {}, {50000, 77, 0, 10, 10, 400, 0, 0, 0, 3, 3}, 1},
      {"army notice", [](BattleEventSystem* s) { return PostArmyNoticeEvent(s, 4); }, 1000, {},
       {60, 4, 0, 50000, 33, 0, 10, 10, 400, 0, 0, 1, 3, 3}, 2},
  };
  for (const Case& c : cases) {
    // Each case gets its own event system, because many cases share an id and FrontEvent would
    // otherwise read the event of an earlier case. The battle data and the fake services stay
    // shared.
    BattleEventFixture events;
    ASSERT_TRUE(c.post(events.system())) << c.name;
    const BuiltEvent built = FrontEvent(events.system(), c.id);
    EXPECT_EQ(built.id, c.id) << c.name;
    EXPECT_EQ(built.conditions, c.conditions) << c.name;
    EXPECT_EQ(built.commands, c.commands) << c.name;
    EXPECT_EQ(built.commandCount, c.count) << c.name;
  }
}

TEST_F(RuntimeEventTest, NoticesAndOpenLinks) {
  // Entry mode 1 gives army 3 an extra 50002 line and message 13, where army 4's notice in the
  // table above has no such line and uses message 33.
  fake_.services().setupEntryMode = [](int32_t army) { return army == 3 ? int32_t{1} : int32_t{0}; };
  ASSERT_TRUE(PostArmyNoticeEvent(system(), 3));
  EXPECT_EQ(FrontEvent(system(), 1000).commands,
            (Words{50002, 13, 0, 300, 60, 3, 0, 50000, 13, 0, 10, 10, 300, 0, 0, 0, 3, 3}));

  // Side 0's main base 1: neighbour 2 is its own, 3 lies outside the world,
  // 4 and 5 belong to side 1 or nobody, 20 names none.
  BattleEventFixture events;
  data_->sides[0].homeBase = 1;
  const uint8_t neighbours[8] = {2, 3, 4, 5, 20, 20, 20, 20};
  std::memcpy(data_->bases[1].neighbours, neighbours, sizeof neighbours);
  // Indexed by base number; entry 0 is unused because the loop starts at 1.
  const int32_t owners[] = {0, 1, 0, 1, 1, 2};
  for (int32_t base = 1; base <= 5; ++base) {
    data_->bases[base].owner = owners[base];
    // The extra 10 keeps x off the cell border: base 4 lies at 4010, which is cell 4, and z 2000
    // is cell 2, hence {70, 4, 2} below.
    data_->bases[base].position[0] = float(base * 1000 + 10);
    data_->bases[base].position[1] = 0.0f;
    data_->bases[base].position[2] = 2000.0f;
  }
  // Base 3 has the same owner as base 4, which is listed, so only its negative x keeps it out of
  // the event.
  data_->bases[3].position[0] = -5.0f;
  ASSERT_TRUE(PostOpenLinksEvent(events.system()));
  EXPECT_EQ(FrontEvent(events.system(), 1000).commands,
            (Words{70, 4, 2, 70, 5, 2, 50000, 69, 10, 10, 10, 0, 0, 0, 3, 3, 3}));
  // With 4 and 5 handed to side 0, every neighbour is its own, outside the world or none. No link
  // is left to show, so nothing is posted even though the main base exists.
  data_->bases[4].owner = 0;
  data_->bases[5].owner = 0;
  BattleEventFixture none;
  EXPECT_FALSE(PostOpenLinksEvent(none.system()));
}

TEST_F(RuntimeEventTest, GatesBuildNothing) {
  // The copies of army 4 each change one field, so a refused case points to the check on that
  // field.
  data_->armies[5] = data_->armies[4];
  data_->armies[5].officer = 2103;  // not an officer
  data_->armies[6] = data_->armies[4];
  data_->armies[6].flags = 0x200;   // its lines are held
  data_->armies[7] = data_->armies[4];
  data_->armies[7].flags = 0x1;     // out of play
  data_->armies[8] = data_->armies[4];
  // Only masterRow goes out of range; officer keeps the valid 400 copied from army 4.
  data_->armies[8].masterRow = 2360;
  // Matches army 4 and those copies that still carry 400, and stays in force for the whole test,
  // including the army line posted after the loop.
  fake_.services().officerMarked = [](int32_t row) { return row == 400; };
  struct Case {
    const char* name;
    bool (*post)(BattleEventSystem*);
  };
  const Case cases[] = {
      {"line of a marked officer", [](BattleEventSystem* s) { return PostLineEvent(s, 2, 1000, 4, true, false); }},
      {"line not near a player", [](BattleEventSystem* s) { return PostLineEvent(s, 2, 1000, 3, true, true); }},
      {"pair with a non-officer", [](BattleEventSystem* s) { return PostOfficerPairEvent(s, 3, 1, 5); }},
      {"value with a row past the table", [](BattleEventSystem* s) { return PostOfficerValueEvent(s, 3, 1, 8); }},
      {"near officer to no army", [](BattleEventSystem* s) { return PostNearOfficerEvent(s, 1, 3, 250); }},
      {"army line mode 0", [](BattleEventSystem* s) { return PostArmyLine(s, 0, 0, 3, 0); }},
      {"army line held", [](BattleEventSystem* s) { return PostArmyLine(s, 0, 0, 6, 1); }},
      {"officer event out of play", [](BattleEventSystem* s) { return PostOfficerEvent(s, 0, 7); }},
      {"officer event of a non-officer", [](BattleEventSystem* s) { return PostOfficerEvent(s, 0, 5); }},
      {"army event of no army", [](BattleEventSystem* s) { return PostArmyEvent(s, 250, 3); }},
      {"order of a missing target", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 3, true, 3, 0, 0, 5); }},
      {"order to no base", [](BattleEventSystem* s) { return PostPlayerOrderEvent(s, 0, 1, true, 3, 0, 20, 0); }},
      {"open links without a main base", [](BattleEventSystem* s) { return PostOpenLinksEvent(s); }},
  };
  // 20 names no base, as in the neighbour list of the previous test, so the open links case has no
  // main base to start from.
  data_->sides[0].homeBase = 20;
  for (const Case& c : cases) {
    EXPECT_FALSE(c.post(system())) << c.name;
    // A refusal must also leave no memory behind. All cases share one event system, so a leaked
    // block fails here at the case that leaked it, and at those after it.
    EXPECT_EQ(system()->allocator.GetUsedBlockCount(), 0u) << c.name;
  }
  // A marked officer's army line keeps to the message, with code 33.
  ASSERT_TRUE(PostArmyLine(system(), 0, 0, 4, 3));
  EXPECT_EQ(FrontEvent(system(), 4999).commands,
            (Words{60, 4, 0, 50000, 30, 0, 10, 10, 400, 0, 0, 0, 3, 3}));
}

TEST_F(RuntimeEventTest, ABuiltEventRunsWhenItsArmyIsInPlayWaitsForItsVoiceAndLeaves) {
  datawriters::XLTableWriter common({XL_KIND_UINT8, XL_KIND_UINT8, XL_KIND_UINT8, XL_KIND_TEXT});
  // The message posted here has text number 30, so the table needs rows 0 to 30. Each text carries
  // its row number, which makes "t30" in the recorded call prove the right row was read.
  for (int32_t row = 0; row < 31; ++row) common.AddRow({0, 0, 0, "t" + std::to_string(row)});
  const std::vector<uint8_t> image = common.Build();
  GetBattleTextHolder().tableA.Attach(image.data(), uint32_t(image.size()));

  data_->armies[4].flags = 0x4;  // held: the head does not hold yet
  ASSERT_TRUE(PostArmyLine(system(), 0, 0, 4, 1));
  // While the condition fails, the update runs no command and the event stays queued for a later
  // frame.
  UpdateBattleEvents(system());
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(FrontEvent(system(), 4999).id, 4999);

  data_->armies[4].flags = 0;
  UpdateBattleEvents(system());
  // The situation line fills the talk entry: the rest waits for it.
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"ping 5500 6500"}));
  EXPECT_EQ(system()->talk[0].busy, 1);
  EXPECT_EQ(system()->talk[0].voiceId, 22300 + 3);
  // The entry is still busy, so another frame adds no call: the event is held in the middle of its
  // list.
  UpdateBattleEvents(system());
  EXPECT_EQ(fake_.calls.size(), 1u);

  // Clearing the entry by hand stands in for the voice ending, which lets the event go on with its
  // second ping and its message.
  system()->talk[0].busy = 0;
  UpdateBattleEvents(system());
  // The recorded message pairs the words 0, 10, 10 with 400, 0, 0 and ends with 0, 3, 3, just as
  // in the command {50000, 30, 0, 10, 10, 400, 0, 0, 0, 3, 3} of the modes 2 and 3 above.
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"ping 5500 6500", "ping 5500 6500",
                                                   "message w0 s0 c0,3,3 t30[0:400 10:0 10:0]", "se 11 1.00"}));
  // After its last command the event has left the queue, the runner no longer points at it, and
  // its block is free again.
  EXPECT_EQ(FrontEvent(system(), 4999).id, -1);
  EXPECT_EQ(system()->running.event, nullptr);
  EXPECT_EQ(system()->allocator.GetUsedBlockCount(), 0u);
  // The text holder outlives this test while `image` does not, so the table is detached before the
  // vector goes away.
  GetBattleTextHolder().tableA.Detach();
}

TEST_F(RuntimeEventTest, AFullAllocatorBuildsNothingAndKeepsWhatItHolds) {
  int32_t posted = 0;
  while (PostArmyEvent(system(), 3, 4)) {
    ++posted;
    // Bounds the loop, so the test fails instead of hanging if posting never runs out of memory.
    ASSERT_LT(posted, 1000);
  }
  EXPECT_GT(posted, 0);
  // A second try fails as well: the refused post before it did not free or disturb anything.
  EXPECT_FALSE(PostArmyEvent(system(), 3, 4));
  // Every posted event is queued whole and returns its memory.
  const std::vector<int32_t> first = FrontEvent(system(), 3000).commands;
  // The same 31 words as the "army event" row: 2 + 2 + 3 + 3 + 4 + 3 + 3 + 11 over its 8 commands.
  EXPECT_EQ(first.size(), 31u);
  // Destroying the queued events must bring the block count to 0, which also shows that the
  // refused posts left no block of their own.
  for (BattleEventQueue& queue : system()->queues) DestroyActiveEvents(system(), &queue.lists);
  EXPECT_EQ(system()->allocator.GetUsedBlockCount(), 0u);
}

TEST_F(RuntimeEventTest, TheOpeningLineBySetUpTypeAndTheSidesTotals) {
  struct Case {
    int32_t type;
    int64_t total0;
    int64_t total1;
    int32_t line;
  };
  // For types 0 and 3 one side's total must be more than three times the other's: 30001 against
  // 10000 gives a line, exactly 30000 gives -1. Type 0 asks this of side 1 and type 3 of side 0.
  // In the rows of types 8, 9 and 10 the line comes even with a total of 0.
  const Case cases[] = {
      {8, 0, 90000, 11},     {9, 0, 0, 11},         {10, 90000, 0, 15},   {11, 0, 90000, -1},
      {0, 10000, 30001, 24}, {0, 10000, 30000, -1}, {3, 30001, 10000, 25}, {3, 30000, 10000, -1},
      {12, 5, 5, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BattleOpeningLine(c.type, c.total0, c.total1), c.line) << c.type << " " << c.total0 << " " << c.total1;
  }
  EXPECT_FALSE(PostBattleOpeningLine(system(), 8, 0, 0, 4));  // army 4 is not near a player
  fake_.services().armyNearPlayer = [](int32_t army) { return army == 4; };
  // Army 4 now counts as near a player, so this refusal comes from type 11 alone, whose line is
  // -1.
  EXPECT_FALSE(PostBattleOpeningLine(system(), 11, 0, 0, 4));
  ASSERT_TRUE(PostBattleOpeningLine(system(), 10, 0, 0, 4));
  const BuiltEvent built = FrontEvent(system(), 3000);
  // The 15 is the line chosen for type 10; both totals are 0 here and play no part.
  EXPECT_EQ(built.commands, (Words{60, 4, 0, 50002, 15, 1, 400}));
}

}  // namespace

namespace {

TEST_F(RuntimeEventTest, SideOwnerAndPlayerArmyEventsWriteTheirCommandLists) {
  struct OwnerCase {
    int32_t ownerCode;
    int32_t mode;
  };
  // Owner codes 0 and 1 map to modes 2 and 1, and 5, which is neither, to mode 0. The mode is the
  // third word of the one command; 40 and 7 pass through unchanged.
  for (const OwnerCase& c : {OwnerCase{0, 2}, OwnerCase{1, 1}, OwnerCase{5, 0}}) {
    ASSERT_TRUE(QueueSideOwnerEvent(system(), c.ownerCode, 40, 7));
    const BuiltEvent built = FrontEvent(system(), kArmyEventId);
    EXPECT_EQ(built.id, 3000);
    EXPECT_TRUE(built.conditions.empty());
    EXPECT_EQ(built.commandCount, 1);
    EXPECT_EQ(built.commands, (Words{730, 0, c.mode, 40, 7})) << c.ownerCode;
    // Empties the queue so the next round reads its own event at the front, not this one.
    ClearBattleEventSystem(system());
  }

  // Army 4 (below 120) is pinged by kind 60, army 130 by 50008; an army of
  // 250 or more names person 0.
  struct ArmyCase {
    int32_t army;
    int32_t person;
    int32_t ping;
  };
  for (const ArmyCase& c : {ArmyCase{4, 400, 60}, ArmyCase{130, 130, 50008}, ArmyCase{250, 0, 50008}}) {
    ASSERT_TRUE(QueuePlayerArmyEvent(system(), c.army));
    const ActiveEventLists& lists = system()->queues[EventQueueOfId(3000)].lists;
    const uint8_t* event = lists.activeList[FirstEventNode(lists)];
    // 0x74 is 116 bytes: 17 command words take 68, which leaves 48 in front of the list. The top
    // bit is a flag and not part of the size.
    EXPECT_EQ(ReadEventHeader(event).flagWord, 0x80000074u) << "116 bytes";
    const BuiltEvent built = FrontEvent(system(), kArmyEventId);
    EXPECT_EQ(built.commandCount, 3);
    // Only the person falls back to 0 for army 250; the ping and the closing 1360 command still
    // carry the army number as given.
    EXPECT_EQ(built.commands, (Words{50000, 82, 0, 10, 10, c.person, 0, 0, 0, 3, 3, c.ping, c.army, 0, 1360, 4, c.army}))
        << c.army;
    ClearBattleEventSystem(system());
  }
}

// The variable index is the kind minus 37, so 53 lands in 16 and 82 in 45.
TEST(BattleEventSystemItemTest, ItemsOfKinds53To82CountInVariables16To45) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  CountItemUse(system, 53);
  CountItemUse(system, 53);
  CountItemUse(system, 82);
  // 52 and 83 lie just outside the range on either side. Variable 15, where 52 would land, must
  // stay 0, and a null system is accepted without effect.
  CountItemUse(system, 52);
  CountItemUse(system, 83);
  CountItemUse(nullptr, 60);
  EXPECT_EQ(system->clock.variables[16], 2);
  EXPECT_EQ(system->clock.variables[45], 1);
  EXPECT_EQ(system->clock.variables[15], 0);
  // Kind 57 counts in variable 20: -5 + 1 is -4, which is raised to 0.
  system->clock.variables[20] = -5;
  CountItemUse(system, 57);
  EXPECT_EQ(system->clock.variables[20], 0) << "a result below 0 reads 0";
  // Kind 58 counts in variable 21, which stays at the largest value instead of wrapping to a
  // negative one.
  system->clock.variables[21] = INT32_MAX;
  CountItemUse(system, 58);
  EXPECT_EQ(system->clock.variables[21], INT32_MAX);
}

}  // namespace
