// The AI message queue: pushes and their limits, the dispatch by kind
// into posted battle events and reports, and the battle-wide and per-army
// throttles.

#include "game/battle/ai/ai_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Feeds requests into the AI message queue, dispatches them, and checks what comes out: raw words
// of events on the main battle event queue, or calls to a replaced report poster. The fixture
// gives two armies on opposite sides known officers, so expected words can be traced back to them.
// Helpers decode posted events into command words and set the clock through the frame counter.
// Throttling state lives in the battle data, both battle-wide and per army, so tests write the
// last mode and time there before asking for a report.
struct PostedReport {
  int32_t kind;
  int32_t delay;
  int32_t army;
  int32_t value;
  int32_t mode;
};
// The replacement poster in SetUp is a lambda that captures nothing, so it can only record into an
// object at namespace scope. SetUp empties it, since it outlives each test.
std::vector<PostedReport> g_postedReports;

class AiMessagesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(MessagesArena(), kArenaBytes));
    ASSERT_NE(AllocBattleEventSystem(), nullptr);
    GameModeState* mode = GetGameModeState();
    // exchange() saves the old value and clears it in one step. The mode state is global, so
    // TearDown must store both values back for other tests.
    savedFrames_ = mode->frameCounter.exchange(0);
    savedA_ = mode->flagsA.exchange(0);
    queue_ = GetAiMessageQueue();
    ResetAiMessageQueue(queue_);
    g_postedReports.clear();
    ai_->postArmyReport = [](int32_t kind, int32_t delay, int32_t army, int32_t value, int32_t mode) {
      g_postedReports.push_back({kind, delay, army, value, mode});
    };
    // Army 5 (officer 40) on side 0, army 130 (officer 300) on side 1 with
    // its colour 1.
    Army(5, 0, 40);
    Army(130, 1, 300);
    data_->sides[1].controlFlag = 1;
  }
  void TearDown() override {
    ReleaseBattleEventSystem();
    ResetAiMessageQueue(queue_);
    GetGameModeState()->frameCounter.store(savedFrames_);
    GetGameModeState()->flagsA.store(savedA_);
  }

  // One static block serves each test in turn, and SetUp initialises the heap over it again.
  // Nothing allocated in one test may be kept for the next.
  static uint8_t* MessagesArena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Sets only index, side and officer. Report flags and last-report fields keep their values, so a
  // test that needs them sets them itself.
  void Army(int32_t army, int32_t side, int32_t officer) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.officer = officer;
  }
  // The throttles count in seconds but the clock counts frames, 60 to the second: second 1119 is
  // frame 67140.
  static void AtSecond(uint32_t seconds) { GetGameModeState()->frameCounter.store(seconds * 60); }

  // The command words of each event posted to the main queue, front first.
  static std::vector<std::vector<int32_t>> PostedEvents() {
    std::vector<std::vector<int32_t>> events;
    const BattleEventSystem* system = GetBattleEventSystem();
    const ActiveEventLists& lists = system->queues[kEventQueueMain].lists;
    // Follows the links of the active list instead of the array order, so the result is in queue
    // order.
    for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
      const uint8_t* event = lists.activeList[node];
      const BattleEvent header = ReadEventHeader(event);
      // The low 30 bits of the flag word hold the event's size in bytes; the top two bits are
      // flags and must be masked off before the size is used for the copy.
      const uint32_t size = header.flagWord & 0x3FFFFFFFu;
      std::vector<int32_t> words(size / 4);
      std::memcpy(words.data(), event, size);
      events.push_back(words);
    }
    return events;
  }
  // Words from the first command of an event.
  static std::vector<int32_t> Commands(const std::vector<int32_t>& event) {
    // Words 9 and 6 hold byte offsets, so both are divided by 4 to index words.
    const uint32_t list = static_cast<uint32_t>(event[9]);
    const uint32_t conditions = static_cast<uint32_t>(event[6]);
    // The commands run up to the conditions when those come later, otherwise to the end of the
    // event. With the list at byte 40 and conditions at byte 96, the result is words 10 to 23.
    const uint32_t end = conditions > list ? conditions / 4 : static_cast<uint32_t>(event.size());
    return std::vector<int32_t>(event.begin() + list / 4, event.begin() + end);
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  AiMessageQueue* queue_ = nullptr;
  uint32_t savedFrames_ = 0;
  uint32_t savedA_ = 0;
};

// -------------------------------------------------------------- the queue

TEST_F(AiMessagesTest, QueueTakesEightRequestsAndRefusesPlayersArmies) {
  for (int32_t i = 0; i < kAiMessageQueueEntries; ++i) EXPECT_TRUE(AddArmyRequest(i, queue_, 0, 200 + i));
  EXPECT_FALSE(AddArmyRequest(9, queue_, 0, 1));  // the ninth is dropped
  EXPECT_EQ(queue_->entries[7].army, 7);
  EXPECT_EQ(queue_->entries[7].target, 207);
  // A plain request carries only army, kind and target; the fields it does not set get these fixed
  // values, not leftovers from an earlier request.
  EXPECT_EQ(queue_->entries[7].extra, -1);
  EXPECT_EQ(queue_->entries[7].valueD, -1);
  EXPECT_EQ(queue_->entries[7].valueE, 0);

  ResetAiMessageQueue(queue_);
  // Player 1 controls army 3 and the other players answer 250, the value for no army. Requests for
  // 3, 250 and -1 must then all be refused without taking an entry.
  sim_->playerArmy = [](int32_t player) { return player == 1 ? int32_t{3} : int32_t{250}; };
  EXPECT_FALSE(AddArmyRequest(3, queue_, 0, 1));
  EXPECT_FALSE(AddArmyRequest(250, queue_, 0, 1));
  EXPECT_FALSE(AddArmyRequest(-1, queue_, 0, 1));
  EXPECT_EQ(queue_->entries[0].kind, kAiMessageFree);
}

TEST_F(AiMessagesTest, RequestsOfKindsWithoutAnOperationAreDroppedQuietly) {
  // The requests are accepted here and only dropped at dispatch, which must still free their
  // entries or the queue would fill up for good.
  for (int32_t kind : {4, 5, 8, 12, 18}) ASSERT_TRUE(AddArmyRequest(5, queue_, kind, 130));
  DispatchAiMessageQueue(queue_);
  EXPECT_TRUE(PostedEvents().empty());
  EXPECT_TRUE(g_postedReports.empty());
  for (const AiMessageRequest& entry : queue_->entries) EXPECT_EQ(entry.kind, kAiMessageFree);
}

// ------------------------------------------------------------- posted events

TEST_F(AiMessagesTest, ArmyMessagesPostTheirPingAndText) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t army;
    int32_t target;
    std::vector<int32_t> commands;
  };
  // The first four words are the ping, naming the army in its second word. In the rest, 40 and 300
  // are the officers of armies 5 and 130, speaker first, and 7 is the extra value. Army 130 as
  // target, with colour 1, gives 115; army 5, with colour 0, gives 113.
  const Case cases[] = {
      {"no target", kAiMessageArmyNoTarget, 5, 250,
       {60, 5, 0, 50000, 38, 0, 3, 10, 40, 7, 0, 0, 0, 3}},
      {"target with colour", kAiMessageArmyTarget, 5, 130,
       {60, 5, 0, 50000, 115, 0, 0, 3, 40, 300, 7, 0, 1, 0}},
      {"target without colour", kAiMessageArmyTarget, 130, 5,
       {50008, 130, 0, 50000, 113, 0, 0, 3, 300, 40, 7, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Events from the previous case would still be on the queue, and the count of one below would
    // fail.
    ClearBattleEventSystem(GetBattleEventSystem());
    ASSERT_TRUE(AddArmyRequestExtra(c.army, queue_, c.kind, c.target, 7));
    DispatchAiMessageQueue(queue_);
    const auto events = PostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][2], kAiMessageEventId);
    EXPECT_EQ(events[0][4], kAiMessagePostedCapacity);
    EXPECT_EQ(events[0][8], 2);  // two commands in list 0
    EXPECT_EQ(Commands(events[0]), c.commands);
  }
}

TEST_F(AiMessagesTest, ValueMessageCarriesBothValues) {
  // The negative second value shows that both values pass through as signed words, right after the
  // speaker's officer 40.
  ASSERT_TRUE(AddArmyValueRequest(5, queue_, 1234, -8));
  DispatchAiMessageQueue(queue_);
  const auto events = PostedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Commands(events[0]), (std::vector<int32_t>{60, 5, 0, 50000, 123, 0, 5, 4, 40, 1234, -8, 0, 0, 0}));
}

TEST_F(AiMessagesTest, MessagesAboutNoArmyPostNothing) {
  EXPECT_FALSE(PostArmyTargetMessage(250, 1, 5));
  EXPECT_FALSE(PostArmyValueMessage(300, 1, 2));
  EXPECT_TRUE(PostedEvents().empty());
  // Without the battle's event system nothing can be posted.
  ReleaseBattleEventSystem();
  EXPECT_FALSE(PostArmyValueMessage(5, 1, 2));
  ASSERT_TRUE(AddArmyRequest(5, queue_, kAiMessageArmyNoTarget, 250));
  DispatchAiMessageQueue(queue_);
  // Even when the post fails, the dispatch frees the entry, so a failed message is not tried
  // again.
  EXPECT_EQ(queue_->entries[0].kind, kAiMessageFree);
  // Puts the event system back so that TearDown has one to release.
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
}

// ------------------------------------------------------------ engagement

TEST_F(AiMessagesTest, EngagementReportsAreThrottledPerArmy) {
  // Army 130 reports (its report flag), target 5 is watched (its flag).
  data_->armies[130].flagsB = kArmyReportFlag;
  data_->armies[5].flagsB = kArmyReportFlag;
  AtSecond(1000);
  SetRandomSeed(1);
  ReportEngagement(130, 5);
  ASSERT_EQ(PostedEvents().size(), 1u);
  // A report that goes through stamps its mode and time twice, on the battle and on the reporting
  // army. Those two stamps are what the later calls are measured against.
  EXPECT_EQ(data_->map.reportMode, 2);
  EXPECT_EQ(data_->map.reportTime, 1000u);
  EXPECT_EQ(data_->armies[130].lastReportMode, 2);
  EXPECT_EQ(data_->armies[130].lastReportTime, 1000u);

  // Within 120 seconds the same army's second engagement is dropped, even
  // once the battle-wide gap (60 s for an officer of id 100 or more) is
  // over.
  AtSecond(1119);
  ReportEngagement(130, 5);
  EXPECT_EQ(PostedEvents().size(), 1u);
  // 1120 - 1000 is exactly 120, so the limit itself already counts as due; 119 did not.
  AtSecond(1120);
  ReportEngagement(130, 5);
  EXPECT_EQ(PostedEvents().size(), 2u);
}

TEST_F(AiMessagesTest, EngagementReportsNeedTheTargetsFlagAndTheBattleGap) {
  data_->armies[130].flagsB = kArmyReportFlag;
  AtSecond(500);
  ReportEngagement(130, 5);  // the target's report flag is clear
  EXPECT_TRUE(PostedEvents().empty());
  // A dropped report must leave the battle's stamp alone, otherwise it would hold back the next
  // valid one.
  EXPECT_EQ(data_->map.reportMode, 0);

  data_->armies[5].flagsB = kArmyReportFlag;
  data_->map.reportMode = 2;
  data_->map.reportTime = 450;
  ReportEngagement(130, 5);  // 50 s since the battle's last report: too soon
  EXPECT_TRUE(PostedEvents().empty());
  // An army whose officer id is below 100 waits only 10 s.
  Army(6, 1, 99);
  // Officer 99 needs a gap of 10 s and 50 have passed, so army 6 gets through where army 130, with
  // officer 300 and a gap of 60 s, did not. The secondary flag is enough for an army to report.
  data_->armies[6].flagsB = kArmySecondaryReportFlag;
  ReportEngagement(6, 5);
  const auto events = PostedEvents();
  ASSERT_EQ(events.size(), 1u);
  // The notice: the speaker (the target) must be in play on its side, and
  // no voice is carried.
  const uint32_t conditions = static_cast<uint32_t>(events[0][6]) / 4;
  // The word is a byte offset, and 0 would mean that the event has no conditions at all.
  ASSERT_NE(conditions, 0u);
  EXPECT_EQ(events[0][conditions], 99998);
  EXPECT_EQ(events[0][conditions + 4], 10000);
  // These two words name the speaker: army 5, and the side 0 it must be on.
  EXPECT_EQ(events[0][conditions + 6], 5);
  EXPECT_EQ(events[0][conditions + 7], 0);
  const auto commands = Commands(events[0]);
  EXPECT_EQ(commands[0], 60);
  EXPECT_EQ(commands[3], 50000);
  EXPECT_EQ(commands[4], 15);
}

TEST_F(AiMessagesTest, PlayerEngagementPostsTheEngagedSpeechWithOrWithoutVoice) {
  data_->armies[130].flagsB = kArmyReportFlag;
  data_->armies[5].flagsB = kArmyReportFlag;
  bool sawVoice = false;
  bool sawShort = false;
  // The voice is a random draw, so several seeds are tried; the two flags checked after the loop
  // prove that both outcomes really came up.
  for (uint32_t seed = 0; seed < 16; ++seed) {
    ClearBattleEventSystem(GetBattleEventSystem());
    // Each round reports the same engagement at the same second. Clearing both last modes keeps
    // the throttles from dropping it after the first round.
    data_->armies[130].lastReportMode = 0;
    data_->map.reportMode = 0;
    SetRandomSeed(seed);
    // Predicts the draw: the same seed is set again before the call, so the code sees the same
    // first number. This holds only while the voice draw is the first one that
    // ReportPlayerEngagement makes.
    const bool voice = RandomInt(100) < 50;
    SetRandomSeed(seed);
    ReportPlayerEngagement(130, 5);
    const auto events = PostedEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto commands = Commands(events[0]);
    // The speaker is army 5 (the target of the request).
    if (voice) {
      sawVoice = true;
      EXPECT_EQ(std::vector<int32_t>(commands.begin(), commands.begin() + 4), (std::vector<int32_t>{50002, 16, 0, 40}));
    } else {
      sawShort = true;
      EXPECT_EQ(commands[0], 50008);
    }
    // The last command is ten words long in both forms. It is found from the end because the
    // commands before it differ with the voice.
    EXPECT_EQ(commands[commands.size() - 10], 22);
  }
  EXPECT_TRUE(sawVoice);
  EXPECT_TRUE(sawShort);
}

// ----------------------------------------------------------------- reports

TEST_F(AiMessagesTest, ModeReportsGoToTheReportPosterBehindTheThrottles) {
  // An army's first report in mode 0 waits 120 s: its last report reads
  // as mode 0 at second 0.
  data_->armies[5].flagsB = kArmyReportFlag;
  // At second 200 the 120 s wait counted from second 0 is over, so the first request passes. The
  // second has the same mode with no time gone by, and the third has a new mode, which leaves two
  // reports from three requests.
  AtSecond(200);
  ASSERT_TRUE(AddArmyRequest(5, queue_, kAiMessageArmyMode0, 250));
  ASSERT_TRUE(AddArmyRequest(5, queue_, kAiMessageArmyMode0, 250));  // the battle gap: dropped
  ASSERT_TRUE(AddArmyRequest(5, queue_, kAiMessageArmyMode1, 250));  // another mode: passes
  DispatchAiMessageQueue(queue_);
  ASSERT_EQ(g_postedReports.size(), 2u);
  EXPECT_EQ(g_postedReports[0].kind, 23);
  EXPECT_EQ(g_postedReports[0].delay, 1000);
  EXPECT_EQ(g_postedReports[0].army, 5);
  EXPECT_EQ(g_postedReports[0].value, 1);
  EXPECT_EQ(g_postedReports[0].mode, 0);
  EXPECT_EQ(g_postedReports[1].kind, 20);
  EXPECT_EQ(g_postedReports[1].mode, 1);
  // The stamps show the last report that passed, mode 1, and not the first.
  EXPECT_EQ(data_->map.reportMode, 1);
  EXPECT_EQ(data_->armies[5].lastReportMode, 1);
}

TEST_F(AiMessagesTest, ArmyThrottleLetsAnUnflaggedArmyAlwaysThrough) {
  AtSecond(10);
  data_->armies[5].lastReportMode = 2;
  data_->armies[5].lastReportTime = 10;
  // The last report has the same mode and the same second, yet the army passes because its report
  // flag is clear. With the flag set, the same question is refused, while another mode is still
  // due.
  EXPECT_TRUE(IsArmyReportDue(5, 2));
  data_->armies[5].flagsB = kArmyReportFlag;
  EXPECT_FALSE(IsArmyReportDue(5, 2));
  EXPECT_TRUE(IsArmyReportDue(5, 0));
  EXPECT_FALSE(IsArmyReportDue(250, 0));
  // A report time near the counter's top never wraps into "due".
  data_->map.reportTime = 0xFFFFFFF0u;
  // The clock stands at second 10. A plain unsigned subtraction would give 10 - 0xFFFFFFF0 = 26,
  // more than the 10 s gap for officer 40, and the report would wrongly pass.
  EXPECT_FALSE(IsReportDue(5, data_->map));
}

}  // namespace
