// The battle's notices posted into the event queues: the player-defeated
// notice's header and commands, its operands by battle type, and the
// refusals.

#include "game/battle/event/battle_notices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_lists.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/battle_presentation_fake.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// The words of the first event queued for `id` (header included); empty
// when none is queued.
std::vector<int32_t> FirstQueuedNotice(BattleEventSystem* system, int32_t id) {
  // The event id alone decides which queue is searched, so a notice posted into another queue
  // comes back as empty here and fails the size checks of the callers.
  const ActiveEventLists& lists = system->queues[static_cast<int32_t>(EventQueueOfId(static_cast<uint32_t>(id)))].lists;
  const int32_t node = FirstEventNode(lists);
  // Callers tell "nothing was queued" from a posted notice by the empty vector.
  // RefusedNoticesPostNothing relies on this.
  if (node == kEventListNone) return {};
  const uint8_t* event = lists.activeList[node];
  // The first word of an event holds its size in bytes with the posted bit on top. A word of
  // 0x80000040 leaves 64 once the bit is masked off, which makes 16 words.
  uint32_t flag = 0;
  std::memcpy(&flag, event, 4);
  std::vector<int32_t> words((flag & ~kEventPostedBit) / 4);
  // The words are copied out of the queue's storage, so the result stays valid after later posts
  // or the end of the fixture.
  std::memcpy(words.data(), event, words.size() * 4);
  return words;
}

TEST(BattleNoticesTest, PlayerDefeatedNoticeEndsTheBattleForThatPlayer) {
  BattleEventFixture fixture;
  // The block starts with the held bit and one unrelated bit. A successful post must drop the
  // first and keep the second, which the last check of this test confirms.
  fixture.block().flagWord = kEventPostedHeld | 0x1u;
  ASSERT_TRUE(PostPlayerDefeatedEvent(fixture.system(), 1, 3));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId);
  ASSERT_EQ(words.size(), 16u);  // 64 bytes
  // The posted bit and the byte size share word 0, so this is compared as unsigned to keep the top
  // bit from reading as a negative number.
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 0x80000000u | 64u);
  EXPECT_EQ(words[2], kPlayerDefeatedEventId);
  EXPECT_EQ(words[4], 1536);
  // Word 8 counts commands, not words: two commands of two words each follow. The time-up notice
  // has a single command and holds 1 here.
  EXPECT_EQ(words[8], 2);
  // 48 bytes is the length of the twelve header words, so the commands begin at word 12.
  EXPECT_EQ(words[9], 48);
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 12, words.end()),
            (std::vector<int32_t>{kNoticeCommandFlag, 1, kNoticeCommandEndBattle, 1}));
  EXPECT_EQ(fixture.block().flagWord, 0x1u);
}

TEST(BattleNoticesTest, PlayerDefeatedOperandsByBattleType) {
  struct Case {
    int32_t battleType;
    bool withdraws;
    int32_t g;
    int32_t m;
  };
  // Type 4 runs with and without withdrawal and moves from 1, 0 to 0, 5. Types 3, 12 and -1 stay
  // at 1, 0 even with withdrawal on, while 0 and 11 follow type 4.
  for (const Case& c : {Case{3, true, 1, 0}, Case{4, false, 1, 0}, Case{4, true, 0, 5}, Case{11, true, 0, 5},
                        Case{12, true, 1, 0}, Case{-1, true, 1, 0}, Case{0, true, 0, 5}}) {
    SCOPED_TRACE(c.battleType);
    // No case expects -1, so an operand that the call leaves unwritten fails the comparison.
    int32_t g = -1;
    int32_t m = -1;
    PlayerDefeatedOperands(0, c.battleType, c.withdraws, &g, &m);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(m, c.m);
  }
}

TEST(BattleNoticesTest, WithdrawalFlagChangesThePostedOutcome) {
  BattleEventFixture fixture;
  // The withdrawal flag belongs to the second mode word. The quiet flag of the second player's
  // milestone test goes into the first.
  BattleEventFixture::SetModeFlags(0, kModeDefeatWithdraws);
  ASSERT_TRUE(PostPlayerDefeatedEvent(fixture.system(), 0, 2));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId);
  ASSERT_EQ(words.size(), 16u);
  // Words 12 and 14 are the command codes, so their operands sit at 13 and 15. They must be the 0
  // and 5 that PlayerDefeatedOperands gives for a withdrawal.
  EXPECT_EQ(words[13], 0);
  EXPECT_EQ(words[15], 5);
}

TEST(BattleNoticesTest, TimeUpEndsTheBattleByTypeAndWithdrawal) {
  struct Case {
    int32_t battleType;
    bool withdraws;
    int32_t t;
  };
  // Withdrawal moves type 3 from 2 to 6 and type 0 is 4 without it, but type 12 gives 4 either
  // way. Types 10, 11 and -1 give 5 with withdrawal on.
  for (const Case& c : {Case{3, false, 2}, Case{3, true, 6}, Case{9, true, 6}, Case{12, false, 4}, Case{12, true, 4},
                        Case{15, true, 4}, Case{0, false, 4}, Case{10, true, 5}, Case{11, true, 5},
                        Case{-1, true, 5}}) {
    SCOPED_TRACE(c.battleType);
    EXPECT_EQ(BattleTimeUpOutcome(c.battleType, c.withdraws), c.t);
  }
  BattleEventFixture fixture;
  fixture.block().flagWord = kEventPostedHeld | 0x1u;
  // Type 12 has the same outcome with and without withdrawal, so the expected 4 below does not
  // depend on the mode flags the fixture starts with.
  ASSERT_TRUE(PostBattleTimeUpEvent(fixture.system(), 12));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kBattleTimeUpEventId);
  // Twelve header words and one command of two words make 14.
  ASSERT_EQ(words.size(), 14u);  // 56 bytes
  EXPECT_EQ(words[2], kBattleTimeUpEventId);
  EXPECT_EQ(words[8], 1);
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 12, words.end()), (std::vector<int32_t>{kNoticeCommandEndBattle, 4}));
  EXPECT_EQ(fixture.block().flagWord, 0x1u);
  EXPECT_FALSE(PostBattleTimeUpEvent(nullptr, 12));
}

TEST(BattleNoticesTest, KillMilestonePointsAtThePlayersCell) {
  BattleEventFixture fixture;
  // The values 412, 17, 96 and 500 all differ, so an argument written into the wrong slot shows up
  // in the comparison below.
  ASSERT_TRUE(PostKillMilestoneEvent(fixture.system(), 0, 412, 17, 96, 500));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kKillMilestoneEventId);
  ASSERT_EQ(words.size(), 26u);  // 104 bytes
  EXPECT_EQ(words[2], kKillMilestoneEventId);
  EXPECT_EQ(words[8], 2);
  // Command 70 carries the cell (17, 96) and is followed by the message 50000 with ten operands,
  // among them 412 and 500. That is 14 command words, 26 with the header.
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 12, words.end()),
            (std::vector<int32_t>{70, 17, 96, 50000, 39, 0, 4, 10, 412, 500, 0, 0, 3, 3}));
}

TEST(BattleNoticesTest, SecondPlayersMilestoneIsQuietUnderTheModeFlag) {
  BattleEventFixture fixture;
  BattleEventFixture::SetModeFlags(kModeSecondPlayerQuiet, 0);
  // Only player 1 is silenced by the flag: the same call for player 0 posts. Player 2 is refused
  // as an index outside the two players.
  EXPECT_FALSE(PostKillMilestoneEvent(fixture.system(), 1, 412, 1, 1, 100));
  EXPECT_TRUE(PostKillMilestoneEvent(fixture.system(), 0, 412, 1, 1, 100));
  EXPECT_FALSE(PostKillMilestoneEvent(fixture.system(), 2, 412, 1, 1, 100));
}

TEST(BattleNoticesTest, RefusedNoticesPostNothing) {
  BattleEventFixture fixture;
  EXPECT_FALSE(PostPlayerDefeatedEvent(nullptr, 0, 0));
  EXPECT_FALSE(PostPlayerDefeatedEvent(fixture.system(), 2, 0));
  EXPECT_FALSE(PostPlayerDefeatedEvent(fixture.system(), -1, 0));
  // The buffer really holds one word more than the limit, so the refusal is about the count and
  // the pointer is valid for that length.
  const std::vector<int32_t> many(kNoticeMostWords + 1, 0);
  EXPECT_FALSE(PostNoticeEvent(fixture.system(), kPlayerDefeatedEventId, many.data(), kNoticeMostWords + 1, 1));
  // A null command list with a count of 2 must be refused before anything is copied from it.
  EXPECT_FALSE(PostNoticeEvent(fixture.system(), kPlayerDefeatedEventId, nullptr, 2, 1));
  // One look at the end covers every refusal above, since a single event left behind by any of
  // them would be found here.
  EXPECT_TRUE(FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId).empty());
}

// Officer rows 300 (officer 300, class 2), 400 (a low officer, index 40,
// class 3), 500 (no officer), 600 (class 5) and 700 (class 7). Armies 3
// (side 0, row 300), 4 (side 1, row 400) and 5 (side 1, row 500); groups
// 10 (army 3, row 300), 11 (army 4, row 400), 12 (army 4, row 500) and 13
// (army 5, row 500), all at cell (5, 6). Player 0 leads army 3.
class DefeatNoticeTest : public ::testing::Test {
 protected:
  // The heap is checked first, then the character table is allocated, and only then can Row write
  // into it. A failed ASSERT here makes the test framework skip the test body, so no test runs on
  // a half-built battle.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateCharacterTable());
    Row(300, 300, 300, 2);
    Row(400, 400, 40, 3);
    Row(500, 500, -1, 0);
    Row(600, 600, 600, 5);
    Row(700, 700, 700, 7);
    Army(3, 0, 300);
    Army(4, 1, 400);
    Army(5, 1, 500);
    Group(10, 3, 300);
    Group(11, 4, 400);
    Group(12, 4, 500);
    Group(13, 5, 500);
    // These lambdas capture nothing and read the static fields below, so a test changes the
    // answers between two posts by assigning those fields. Player 1 gets 250, which names no army.
    fake_.services().playerArmy = [](int32_t player) { return player == 0 ? g_playerArmy : int32_t{250}; };
    fake_.services().speakingRow = [](int32_t) { return g_speaking; };
    fake_.services().battleVoicePlaying = [] { return g_voiceBusy; };
    fake_.services().secondRowBit = [](int32_t) { return g_secondRowBit; };
    fake_.services().playerTauntVoice = [](int32_t, int32_t) { return int32_t{77}; };
    // The four words filled in here appear unchanged in the posted commands: a taunt by player 0
    // reads 55, 0, 77, 1.
    fake_.services().fillPlayerVoiceRecord = [](int32_t player, int32_t voice, int32_t record[4]) {
      record[0] = 55;
      record[1] = player;
      record[2] = voice;
      record[3] = 1;
      return true;
    };
    // Static fields outlive each test's fixture object, so they are set back here. Otherwise a
    // test that ends with g_voiceBusy true would silence the voices in the next one.
    g_playerArmy = 3;
    g_speaking = true;
    g_voiceBusy = false;
    g_secondRowBit = false;
  }
  // The members are destroyed after TearDown, so the table is released while heap_ still exists.
  void TearDown() override { ReleaseCharacterTable(); }

  // Writes one row of the character table. An officer of -1 marks a row without an officer and
  // survives the cast to 16 bits.
  static void Row(int32_t row, int32_t person, int32_t officer, int32_t officerClass) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    record->person = static_cast<int16_t>(person);
    record->officer = static_cast<int16_t>(officer);
    record->byte32 = static_cast<int8_t>(officerClass);
  }
  // Clears the flags and the retreat mode too, which puts the army on the field. Tests that need
  // it out of play or retreating change those fields afterwards.
  void Army(int32_t army, int32_t side, int32_t row) {
    data_->armies[army].side = side;
    data_->armies[army].masterRow = row;
    data_->armies[army].flags = 0;
    data_->armies[army].retreatMode = 0;
  }
  void Group(int32_t group, int32_t army, int32_t row) {
    data_->groups[group].army = army;
    data_->groups[group].masterRow = row;
    // A cell is the position divided by 1000 without its fraction, so 5500 and 6500 give the cell
    // (5, 6) seen in the notices. The height, position[1], plays no part.
    data_->groups[group].position[0] = 5500.0f;
    data_->groups[group].position[2] = 6500.0f;
  }
  std::vector<int32_t> Notice(int32_t id) {
    const std::vector<std::vector<int32_t>> events = QueuedEventCommands(events_.system(), id);
    return events.empty() ? std::vector<int32_t>{} : events.front();
  }

  // 4 << 20 is 4194304 bytes. heap_ is declared ahead of the other fixture objects, so it is built
  // before them and destroyed after them.
  static constexpr uint32_t kHeapBytes = 4u << 20;
  ScopedProgramHeap heap_{kHeapBytes};
  static inline int32_t g_playerArmy = 3;
  static inline bool g_speaking = true;
  static inline bool g_voiceBusy = false;
  static inline bool g_secondRowBit = false;
  BattleEventFixture events_;
  ScopedBattleData data_;
  BattlePresentationFake fake_;
};

using Words = std::vector<int32_t>;

TEST_F(DefeatNoticeTest, GroupDefeatNoticeByDefeaterRetreatModeAndVoices) {
  struct Case {
    const char* name;
    int32_t defeater;
    int32_t mode;
    bool speaking;
    bool busy;
    bool secondRowBit;
    int32_t playerArmy;
    Words words;
  };
  // In the messages with two names, the two values before the final 3 are the sides of those
  // names, so both pairs turn round together: 300, 400 with 0, 1 when staying and 400, 300 with 1,
  // 0 when retreating. Group 12's own row has no officer, so the name 400 comes from its army's
  // row. Voice commands, when present, stand ahead of command 70.
  const Case cases[] = {
      {"routed, mode 2 has no voice", 600, 2, true, false, false, 3,
       {70, 5, 6, 50000, 10, 0, 10, 10, 300, 0, 0, 0, 3, 3}},
      {"routed with the situation voice", 600, 0, true, false, false, 3,
       {50002, 10, 0, 300, 70, 5, 6, 50000, 11, 0, 10, 10, 300, 0, 0, 0, 3, 3}},
      {"routed, row not speaking", 600, 1, false, false, false, 3,
       {70, 5, 6, 50000, 12, 0, 10, 10, 300, 0, 0, 0, 3, 3}},
      {"routed, voice player busy", 600, 0, true, true, false, 3,
       {70, 5, 6, 50000, 11, 0, 10, 10, 300, 0, 0, 0, 3, 3}},
      {"defeater without any officer reads as routed", 13, 3, true, false, false, 3,
       {50002, 7, 0, 300, 70, 5, 6, 50000, 12, 0, 10, 10, 300, 0, 0, 0, 3, 3}},
      {"beaten by an officer's army, staying", 12, 0, false, false, false, 3,
       {70, 5, 6, 50000, 8, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
      {"beaten by an officer's army, retreating exchanges the names", 12, 1, false, false, false, 3,
       {70, 5, 6, 50000, 9, 0, 0, 10, 400, 300, 0, 1, 0, 3}},
      {"beaten by an officer", 11, 2, true, false, false, 3,
       {70, 5, 6, 50000, 7, 0, 0, 10, 400, 300, 0, 1, 0, 3}},
      {"beaten by a player's officer taunts", 11, 1, true, false, false, 4,
       {50002, 6, 0, 300, 55, 0, 77, 1, 70, 5, 6, 50000, 9, 0, 0, 10, 400, 300, 0, 1, 0, 3}},
      {"a player's officer does not taunt an army that stays", 11, 0, false, false, false, 4,
       {70, 5, 6, 50000, 8, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
      {"a row of the second row bits does not taunt", 11, 3, false, false, true, 4,
       {70, 5, 6, 50000, 9, 0, 0, 10, 400, 300, 0, 1, 0, 3}},
      {"voice player busy: neither voice", 11, 1, true, true, false, 4,
       {70, 5, 6, 50000, 9, 0, 0, 10, 400, 300, 0, 1, 0, 3}},
      {"an unknown retreat mode reads as staying", 12, 7, false, false, false, 3,
       {70, 5, 6, 50000, 8, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
      {"an unknown retreat mode does not draw a taunt", 11, -2, true, false, false, 4,
       {50002, 10, 0, 300, 70, 5, 6, 50000, 8, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own event system, so the count of one below covers this case alone.
    BattleEventFixture events;
    // All five inputs are assigned for every case, so nothing carries over and cases can be added
    // or reordered freely.
    data_->armies[3].retreatMode = c.mode;
    g_speaking = c.speaking;
    g_voiceBusy = c.busy;
    g_secondRowBit = c.secondRowBit;
    g_playerArmy = c.playerArmy;
    ASSERT_TRUE(PostGroupDefeatNotice(events.system(), 10, c.defeater));
    const std::vector<std::vector<int32_t>> posted = QueuedEventCommands(events.system(), kGroupNoticeEventId);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], c.words);
  }
  // The defeater is a valid group here, so the refusal comes from the beaten id 600. The next line
  // does the same with -1.
  EXPECT_FALSE(PostGroupDefeatNotice(events_.system(), 600, 11)) << "no beaten group";
  EXPECT_FALSE(PostGroupDefeatNotice(events_.system(), -1, 600));
  EXPECT_FALSE(PostRoutedGroupEvent(nullptr, 10));
}

TEST_F(DefeatNoticeTest, SideMessagesOfReinforcementsAndBases) {
  BattleBaseRecord& base = data_->bases[2];
  // The base lies in cell (20, 30), away from the groups' cell (5, 6), which shows that base
  // notices take the base's position and not an army's.
  base.position[0] = 20500.0f;
  base.position[2] = 30500.0f;
  base.owner = 1;
  ASSERT_TRUE(PostReinforcementDefeatNotice(events_.system(), 10));
  ASSERT_TRUE(PostBaseTakenNotice(events_.system(), 2, 7));
  ASSERT_TRUE(PostBaseAttackNotice(events_.system(), 2, 3, 4));
  // The two refused calls stand between the good posts and the count, so the size of 3 below also
  // proves that they queued nothing.
  EXPECT_FALSE(PostBaseTakenNotice(events_.system(), 20, 7));
  EXPECT_FALSE(PostBaseAttackNotice(events_.system(), 2, 250, 4));
  // The three notices share one event id and come back in the order they were posted.
  const std::vector<std::vector<int32_t>> posted = QueuedEventCommands(events_.system(), kGroupNoticeEventId);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0], (Words{70, 5, 6, 50000, 20, 0, 10, 10, 300, 0, 0, 0, 3, 3}));
  EXPECT_EQ(posted[1], (Words{70, 20, 30, 50000, 93, 1, 6, 10, 2, 7, 0, 1, 0, 3}));
  // The armies were passed as 3 and 4, yet army 4's name 400 comes first, with the sides 1, 0 in
  // the same order.
  EXPECT_EQ(posted[2], (Words{70, 20, 30, 50000, 29, 0, 0, 10, 400, 300, 0, 1, 0, 3}));
}

// A side's report names its leader and the report kind: plainly in one
// message of text 86, or in full as text 28 and then the kind's own text,
// which only kinds 3, 4 and 5 have (the second variant one row further).
TEST_F(DefeatNoticeTest, SideReportsPlainAndInFull) {
  // The two values differ so that the words show whose entry was read: reports of side 0 carry 12
  // and those of side 1 carry 30.
  data_->sides[0].commanderArmy = 12;
  data_->sides[1].commanderArmy = 30;
  struct Case {
    const char* name;
    bool second;
    int32_t side;
    int32_t kind;
    bool detailed;
    Words words;  // empty: nothing posted
  };
  // The kind's own text is 87 + 2 * (kind - 3), plus 1 for the second variant: kind 5 gives 91,
  // and kind 4 in the second variant gives 90. A plain report needs no such text, so kind 9 still
  // posts.
  const Case cases[] = {
      {"plain", false, 1, 4, false, {50000, 86, 2, 9, 10, 30, 4, 0, 1, 1, 3}},
      {"plain of a kind without a text", true, 0, 9, false, {50000, 86, 2, 9, 10, 12, 9, 0, 0, 0, 3}},
      {"in full, kind 3", false, 0, 3, true,
       {50000, 28, 2, 9, 10, 12, 3, 0, 0, 0, 3, 50000, 87, 2, 10, 10, 12, 0, 0, 0, 0, 3}},
      {"in full, kind 5", false, 1, 5, true,
       {50000, 28, 2, 9, 10, 30, 5, 0, 1, 1, 3, 50000, 91, 2, 10, 10, 30, 0, 0, 1, 1, 3}},
      {"in full, second variant", true, 0, 4, true,
       {50000, 28, 2, 9, 10, 12, 4, 0, 0, 0, 3, 50000, 90, 2, 10, 10, 12, 0, 0, 0, 0, 3}},
      {"in full, kind 2", false, 0, 2, true, {}},
      {"in full, kind 6", false, 0, 6, true, {}},
      {"no side", false, 2, 3, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    // The return value must agree with the queue: true exactly when the case expects words.
    EXPECT_EQ(PostOfficerReport(events.system(), c.second, c.side, c.kind, c.detailed), !c.words.empty());
    const std::vector<std::vector<int32_t>> posted = QueuedEventCommands(events.system(), kOfficerReportEventId);
    if (c.words.empty()) {
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0], c.words);
    }
  }
}

TEST_F(DefeatNoticeTest, AlliedVoiceArmyTakesTheBestOfficerOnTheField) {
  Army(6, 1, 600);
  Army(7, 1, 700);
  BattleSideRecord& side = data_->sides[1];
  side.regularArmies.count = 0;
  // The list starts with an army that may not speak and keeps the winner third, so taking the
  // first entry would fail.
  for (int32_t army : {7, 6, 4, 5}) side.regularArmies.Add(army);
  EXPECT_EQ(ChooseAlliedVoiceArmy(250, false), 4) << "class 3 with the low-officer bonus over class 5";
  // The army given as the first argument is passed over, which leaves army 6 of class 5 as the
  // best.
  EXPECT_EQ(ChooseAlliedVoiceArmy(4, false), 6);
  // The flag 0x4 takes army 6 out of the choice. With army 4 passed over as well, nobody is left
  // and the answer is 250, no army.
  data_->armies[6].flags = 0x4;
  EXPECT_EQ(ChooseAlliedVoiceArmy(4, false), 250) << "class 7 and an army without an officer never speak";
  // A tie is decided by one draw of the shared generator.
  Army(8, 1, 400);
  // Army 8 shares row 400 with army 4, so their scores are equal. It is added last, which makes it
  // the later of the two in the list.
  side.regularArmies.Add(8);
  for (uint32_t seed : {1u, 2u, 3u, 12345u}) {
    SetRandomSeed(seed);
    // This repeats the generator's step in 32-bit arithmetic that wraps. Seed 1 gives 1103527590,
    // whose upper half is 16838; modulo 100 that is 38, below 50, so army 8 is chosen.
    const uint32_t next = seed * 1103515245u + 12345u;
    EXPECT_EQ(ChooseAlliedVoiceArmy(250, false), (next >> 16) % 100 < 50 ? 8 : 4) << seed;
    // The seed must have advanced by one step exactly. A second draw would shift every later
    // random result in the battle.
    EXPECT_EQ(GetRandomSeed(), next);
  }
}

TEST_F(DefeatNoticeTest, GreatKillEventsByThePlayersOfficerClass) {
  // Army 4 is left as the only entry of side 1, so it is the ally in every expected notice: 4
  // after command 60, and 400 as the name.
  data_->sides[1].regularArmies.count = 0;
  data_->sides[1].regularArmies.Add(4);
  struct Case {
    const char* name;
    int32_t playerClass;
    bool second;
    Words words;
  };
  // Class 7 is refused for the 500th kill but not for the 1000th. Class 9 is above 6 too, yet it
  // posts, with voice command 50003 in place of 50004.
  const Case cases[] = {
      {"500th kill", 2, false,
       {60, 4, 0, 50004, 6, 1, 400, 300, 60, 4, 0, 50000, 87, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
      {"500th kill of a praising officer", 9, false,
       {60, 4, 0, 50003, 13, 400, 300, 0, 60, 4, 0, 50000, 87, 0, 0, 10, 300, 400, 0, 0, 0, 3}},
      {"500th kill of a class above 6", 7, false, {}},
      {"1000th kill", 7, true,
       {60, 4, 0, 50003, 18, 400, 400, 1, 60, 4, 0, 50000, 87, 0, 0, 10, 300, 400, 0, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture events;
    // Player 0 leads army 3, whose row is 300, so rewriting this row changes the class of the
    // player's officer.
    Row(300, 300, 300, c.playerClass);
    const bool posted = c.second ? PostGreatKillEventB(events.system(), 0) : PostGreatKillEventA(events.system(), 0);
    EXPECT_EQ(posted, !c.words.empty());
    const std::vector<std::vector<int32_t>> queued = QueuedEventCommands(events.system(), kKillMilestoneEventId);
    // An empty queue is compared as an empty list, so one check serves both the posting and the
    // refusing cases.
    EXPECT_EQ(queued.empty() ? Words{} : queued[0], c.words);
  }
  // Row 300 still has class 7 from the last case, with which the 1000th kill did post, so the
  // refusal below comes from this flag alone.
  data_->armies[4].flags = 0x1;
  EXPECT_FALSE(PostGreatKillEventB(events_.system(), 0)) << "no ally on the field";
  EXPECT_FALSE(PostGreatKillEventA(events_.system(), 2));
}

TEST_F(DefeatNoticeTest, MissionEndPostsTheFlagThenTheResultsByBattleType) {
  struct Case {
    int32_t battleType;
    int32_t outcome;  // -1: nothing posted
  };
  // It is static because a lambda without captures can use it only then.
  static uint32_t gameFlags = 0;
  // The request word is global and outlives this test, so its value is kept here and put back
  // after each case that posts.
  const uint32_t requestsBefore = GetGameModeState()->setRequestB.load();
  fake_.services().setGameFlagsB = [](uint32_t bits) { gameFlags |= bits; };
  // The side tags name each side by its commander word.
  data_->sides[0].commanderArmy = 12;
  data_->sides[1].commanderArmy = 30;
  // Only types 0, 10 and 11 post anything, and type 10 alone has the outcome 5.
  for (const Case& c : {Case{0, 2}, Case{11, 2}, Case{10, 5}, Case{1, -1}, Case{9, -1}, Case{12, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.battleType);
    BattleEventFixture events;
    gameFlags = 0;
    EXPECT_EQ(PostMissionEndEvent(events.system(), c.battleType), c.outcome >= 0);
    const std::vector<std::vector<int32_t>> flag = QueuedEventCommands(events.system(), kMissionEndEventId);
    const std::vector<std::vector<int32_t>> results = QueuedEventCommands(events.system(), kMissionEndMessageEventId);
    if (c.outcome < 0) {
      EXPECT_TRUE(flag.empty());
      EXPECT_TRUE(results.empty());
      // With nothing posted, the checks below have no first event to read.
      continue;
    }
    ASSERT_EQ(flag.size(), 1u);
    EXPECT_EQ(flag[0], (Words{300, 0}));
    ASSERT_EQ(results.size(), 1u);
    // Both sides' commander words, 12 and 30, stand in the first message and only 12 in the
    // second. The outcome follows command 310.
    EXPECT_EQ(results[0], (Words{50000, 53, 2, 2, 10, 12, 30, 0, 0, 1, 3, 50000, 43, 2, 10, 10, 12, 0, 0, 0, 3, 3, 310,
                                 c.outcome, 99998, 0, 1, 2, 80, 0}));
    // The mission-ended bit takes one of two paths: type 10 sets it at once through the service,
    // the other types leave it as a request in setRequestB.
    EXPECT_EQ(gameFlags, c.battleType == 10 ? kModeMissionEnded : 0u);
    EXPECT_EQ(GetGameModeState()->setRequestB.load() & kModeMissionEnded, c.battleType == 10 ? 0u : kModeMissionEnded);
    // Type 10 runs after type 11 and expects the request bit to be clear, so a bit left over from
    // the case before would fail it.
    GetGameModeState()->setRequestB.store(requestsBefore);
  }
}

}  // namespace
