// The achievements' store client against the scripted store: the request
// and its answer, reporting only after the answer, "COMPLETE" after the
// 47 others, the wait for an unanswered request and the registrations.

#include "game/app/achievements.h"

#include <gtest/gtest.h>

#include <memory>

#include "pf/store/backend.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/store_script.h"

namespace {

constexpr pf::store::AppId kApp = 777;

class SteamAchievementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t id = 0; id < kAchievementCount; ++id) GetAchievementRecord(id)->achieved = 0;
    script_.SetAppId(kApp);
    // The store knows all 48, none achieved.
    for (int32_t id = 0; id < kAchievementCount; ++id) script_.SeedAchievement(GetAchievementRecord(id)->apiName, false);
    sandbox_ = std::make_unique<pf::testkit::Sandbox>();
    pf::store::SetBackendForTests(&script_);
    ASSERT_TRUE(pf::store::Init());
    client_ = std::make_unique<CSteamAchievements>();
  }
  void TearDown() override {
    client_.reset();
    sandbox_.reset();
    for (int32_t id = 0; id < kAchievementCount; ++id) GetAchievementRecord(id)->achieved = 0;
  }
  bool OnStore(const char* name) const {
    const auto it = script_.Achievements().find(name);
    return it != script_.Achievements().end() && it->second;
  }
  void Pump(int32_t passes = 3) {
    for (int32_t i = 0; i < passes; ++i) pf::store::RunCallbacks();
  }

  pf::testkit::StoreScript script_;  // outlives the sandbox
  std::unique_ptr<pf::testkit::Sandbox> sandbox_;
  std::unique_ptr<CSteamAchievements> client_;
};

TEST_F(SteamAchievementsTest, ReportsOnlyAfterTheStoreAnswered) {
  script_.SeedAchievement("BUKIHOUKO", true);
  EXPECT_FALSE(client_->SetStoreAchievementById(5)) << "no statistics yet";
  EXPECT_TRUE(client_->IsAchievementStoreIdle());
  ASSERT_TRUE(client_->Init());
  EXPECT_TRUE(client_->IsRequestInFlight());
  Pump();
  EXPECT_FALSE(client_->IsRequestInFlight());
  EXPECT_TRUE(client_->IsStatsReceived());
  EXPECT_EQ(GetAchievementRecord(4)->achieved, 1);
  EXPECT_EQ(GetAchievementRecord(5)->achieved, 0);

  EXPECT_TRUE(client_->SetStoreAchievementById(4)) << "already achieved: no call";
  EXPECT_TRUE(client_->IsAchievementStoreIdle());
  EXPECT_TRUE(client_->SetStoreAchievementById(5));
  EXPECT_FALSE(client_->IsAchievementStoreIdle());
  Pump();
  EXPECT_TRUE(OnStore("JYUNBIBANTAN"));
  EXPECT_TRUE(client_->IsAchievementStoreIdle());
  // The stored achievement brought a fresh read of every state.
  EXPECT_EQ(GetAchievementRecord(5)->achieved, 1);
  EXPECT_FALSE(client_->SetStoreAchievementById(48));
  EXPECT_FALSE(client_->SetStoreAchievementById(-1));
}

TEST_F(SteamAchievementsTest, CompleteFollowsTheOtherFortySeven) {
  for (int32_t id = 1; id < kAchievementCount; ++id) script_.SeedAchievement(GetAchievementRecord(id)->apiName, true);
  ASSERT_TRUE(client_->Init());
  Pump(6);
  EXPECT_TRUE(OnStore("COMPLETE"));
  EXPECT_EQ(GetAchievementRecord(0)->achieved, 1);
}

TEST_F(SteamAchievementsTest, WithoutALoggedOnUserNothingIsRequested) {
  script_.SetLoggedOn(false);
  EXPECT_FALSE(client_->Init());
  EXPECT_FALSE(client_->IsRequestInFlight());
  EXPECT_TRUE(client_->IsStatsRequestSettled());
}

TEST_F(SteamAchievementsTest, UnansweredRequestHoldsForThirtySixHundredFrames) {
  script_.SetLatency(1000);
  ASSERT_TRUE(client_->Init());
  for (uint32_t frame = 1; frame < kAchievementStatsWaitFrames; ++frame) ASSERT_FALSE(client_->IsStatsRequestSettled()) << frame;
  EXPECT_TRUE(client_->IsStatsRequestSettled());
  // The count starts again from 0.
  for (uint32_t frame = 1; frame < kAchievementStatsWaitFrames; ++frame) ASSERT_FALSE(client_->IsStatsRequestSettled()) << frame;
  EXPECT_TRUE(client_->IsStatsRequestSettled());
}

// A destroyed client has left the registry: answers that come later reach
// nobody (the sanitizer would see a call into the freed object).
TEST_F(SteamAchievementsTest, DestroyedClientReceivesNothing) {
  ASSERT_TRUE(client_->Init());
  client_.reset();
  Pump();
  SUCCEED();
}

}  // namespace
