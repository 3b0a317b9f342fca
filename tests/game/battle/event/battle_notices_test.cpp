// The battle's notices posted into the event queues: the player-defeated
// notice's header and commands, its operands by battle type, and the
// refusals.

#include "game/battle/event/battle_notices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_lists.h"
#include "tests/support/battle_event_fixture.h"

namespace {

// The words of the first event queued for `id` (header included); empty
// when none is queued.
std::vector<int32_t> FirstQueuedNotice(BattleEventSystem* system, int32_t id) {
  const ActiveEventLists& lists = system->queues[static_cast<int32_t>(EventQueueOfId(static_cast<uint32_t>(id)))].lists;
  const int32_t node = FirstEventNode(lists);
  if (node == kEventListNone) return {};
  const uint8_t* event = lists.activeList[node];
  uint32_t flag = 0;
  std::memcpy(&flag, event, 4);
  std::vector<int32_t> words((flag & ~kEventPostedBit) / 4);
  std::memcpy(words.data(), event, words.size() * 4);
  return words;
}

TEST(BattleNoticesTest, PlayerDefeatedNoticeEndsTheBattleForThatPlayer) {
  BattleEventFixture fixture;
  fixture.block().flagWord = kEventPostedHeld | 0x1u;
  ASSERT_TRUE(PostPlayerDefeatedEvent(fixture.system(), 1, 3));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId);
  ASSERT_EQ(words.size(), 16u);  // 64 bytes
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 0x80000000u | 64u);
  EXPECT_EQ(words[2], kPlayerDefeatedEventId);
  EXPECT_EQ(words[4], 1536);
  EXPECT_EQ(words[8], 2);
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
  for (const Case& c : {Case{3, true, 1, 0}, Case{4, false, 1, 0}, Case{4, true, 0, 5}, Case{11, true, 0, 5},
                        Case{12, true, 1, 0}, Case{-1, true, 1, 0}, Case{0, true, 0, 5}}) {
    SCOPED_TRACE(c.battleType);
    int32_t g = -1;
    int32_t m = -1;
    PlayerDefeatedOperands(0, c.battleType, c.withdraws, &g, &m);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(m, c.m);
  }
}

TEST(BattleNoticesTest, WithdrawalFlagChangesThePostedOutcome) {
  BattleEventFixture fixture;
  BattleEventFixture::SetModeFlags(0, kModeDefeatWithdraws);
  ASSERT_TRUE(PostPlayerDefeatedEvent(fixture.system(), 0, 2));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId);
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[13], 0);
  EXPECT_EQ(words[15], 5);
}

TEST(BattleNoticesTest, TimeUpEndsTheBattleByTypeAndWithdrawal) {
  struct Case {
    int32_t battleType;
    bool withdraws;
    int32_t t;
  };
  for (const Case& c : {Case{3, false, 2}, Case{3, true, 6}, Case{9, true, 6}, Case{12, false, 4}, Case{12, true, 4},
                        Case{15, true, 4}, Case{0, false, 4}, Case{10, true, 5}, Case{11, true, 5},
                        Case{-1, true, 5}}) {
    SCOPED_TRACE(c.battleType);
    EXPECT_EQ(BattleTimeUpOutcome(c.battleType, c.withdraws), c.t);
  }
  BattleEventFixture fixture;
  fixture.block().flagWord = kEventPostedHeld | 0x1u;
  ASSERT_TRUE(PostBattleTimeUpEvent(fixture.system(), 12));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kBattleTimeUpEventId);
  ASSERT_EQ(words.size(), 14u);  // 56 bytes
  EXPECT_EQ(words[2], kBattleTimeUpEventId);
  EXPECT_EQ(words[8], 1);
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 12, words.end()), (std::vector<int32_t>{kNoticeCommandEndBattle, 4}));
  EXPECT_EQ(fixture.block().flagWord, 0x1u);
  EXPECT_FALSE(PostBattleTimeUpEvent(nullptr, 12));
}

TEST(BattleNoticesTest, KillMilestonePointsAtThePlayersCell) {
  BattleEventFixture fixture;
  ASSERT_TRUE(PostKillMilestoneEvent(fixture.system(), 0, 412, 17, 96, 500));
  const std::vector<int32_t> words = FirstQueuedNotice(fixture.system(), kKillMilestoneEventId);
  ASSERT_EQ(words.size(), 26u);  // 104 bytes
  EXPECT_EQ(words[2], kKillMilestoneEventId);
  EXPECT_EQ(words[8], 2);
  EXPECT_EQ(std::vector<int32_t>(words.begin() + 12, words.end()),
            (std::vector<int32_t>{70, 17, 96, 50000, 39, 0, 4, 10, 412, 500, 0, 0, 3, 3}));
}

TEST(BattleNoticesTest, SecondPlayersMilestoneIsQuietUnderTheModeFlag) {
  BattleEventFixture fixture;
  BattleEventFixture::SetModeFlags(kModeSecondPlayerQuiet, 0);
  EXPECT_FALSE(PostKillMilestoneEvent(fixture.system(), 1, 412, 1, 1, 100));
  EXPECT_TRUE(PostKillMilestoneEvent(fixture.system(), 0, 412, 1, 1, 100));
  EXPECT_FALSE(PostKillMilestoneEvent(fixture.system(), 2, 412, 1, 1, 100));
}

TEST(BattleNoticesTest, RefusedNoticesPostNothing) {
  BattleEventFixture fixture;
  EXPECT_FALSE(PostPlayerDefeatedEvent(nullptr, 0, 0));
  EXPECT_FALSE(PostPlayerDefeatedEvent(fixture.system(), 2, 0));
  EXPECT_FALSE(PostPlayerDefeatedEvent(fixture.system(), -1, 0));
  const std::vector<int32_t> many(kNoticeMostWords + 1, 0);
  EXPECT_FALSE(PostNoticeEvent(fixture.system(), kPlayerDefeatedEventId, many.data(), kNoticeMostWords + 1, 1));
  EXPECT_FALSE(PostNoticeEvent(fixture.system(), kPlayerDefeatedEventId, nullptr, 2, 1));
  EXPECT_TRUE(FirstQueuedNotice(fixture.system(), kPlayerDefeatedEventId).empty());
}

}  // namespace
