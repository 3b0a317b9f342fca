// The realm calendar across a turn: the turn start's pause advances the
// month (the realm's own month advance installed), and the turn end dates
// its messages by the new counter, so the year rolls over with the
// thirteenth month. System row 1292 is "%d %d %s" (year, month, ruler).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"

namespace residence_calendar_test {

class MessageScene : public residence_test::ReadyResidenceScene {
 public:
  void OpenMessage(const char* text, float, void*, void (*)(void*)) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

constexpr int32_t kPlayer = 10;
constexpr int32_t kBaseYear = 200;

class TurnCalendar : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    StartWithTexts(&master, realm_world::RealmTextFile({{1292, "%d %d %s"}}));
    rules.advanceRealmMonth = &AdvanceMonthCounter;
    InstallResidenceTurnRules(&rules);
    SetFrameRate(1);
    // The player rules influence 3 and holds every land.
    realm_world::PlayerRulesAlone(3, kPlayer, 0);
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = kPlayer;
    GetRealmCalendarBlock()->baseYear = kBaseYear;
    ASSERT_TRUE(CreateResidenceTurnController());
    c = GetResidenceTurnController();
    c->windows.frame = &scene;
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    InstallResidenceTurnRules(nullptr);
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
    RealmTextWorld::TearDown();
  }

  ResidenceTurnRules rules;
  MessageScene scene;
  ResidenceTurnController* c = nullptr;
};

TEST_F(TurnCalendar, TheTurnStartAdvancesTheMonthAndTheYearRollsWithTheThirteenth) {
  const struct {
    uint16_t before;
    const char* dated;  // the unification message's year and month
  } cases[] = {
      {1, "200 2 "},
      {11, "200 12 "},
      {12, "201 1 "},
      {24, "202 1 "},
      {998, "283 2 "},  // the counter stops at 998
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.before);
    GetRealmCalendarBlock()->monthCount = k.before;
    c->turnStart = TurnStartState{};
    c->turnStart.subStep = 2;
    bool started = false;
    for (int32_t i = 0; i < 400 && !started; ++i) started = TurnStartStep(c);
    ASSERT_TRUE(started);
    EXPECT_EQ(GetMonthCounter(), k.before < 998 ? k.before + 1 : 998);

    scene.messages.clear();
    c->turnEnd = TurnEndState{};
    c->turnEnd.subStep = 10;
    ASSERT_TRUE(TurnEndStep(c));
    EXPECT_EQ(c->turnEnd.outcome, kTurnRealmUnified);
    ASSERT_EQ(scene.messages.size(), 1u);
    EXPECT_EQ(scene.messages[0].rfind(k.dated, 0), 0u) << scene.messages[0];
  }
}

}  // namespace residence_calendar_test
