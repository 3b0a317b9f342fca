// The shot action's hit record: the hit bit and its re-hit timer, the hit
// count and flag, and the passing of the shot's target to a partner of the
// actor hit.

#include "game/actor/action/act_module_action_aad.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/status/act_module_status_object.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// An action that counts one added state for a chosen key and records the
// key it is asked to process, as a partner candidate answers.
class ShotPartnerAction : public CActModuleActionBase {
 public:
  int32_t CountAddedStates(int32_t k) override { return k == key ? 1 : 0; }
  void ProcessAddedStates(int32_t k) override { processed = k; }
  int32_t key = -1;
  int32_t processed = -1;
};

using ShotPartnerActor = CActDataTmpl<ShotPartnerAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                                      FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

class ShotHitTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    memset(row_, 0, sizeof row_);
    rows_[0] = nullptr;
    rows_[1] = row_;
    shot_.BindParamRecord(rows_, 1);
    shot_.status = &status_;
  }
  void SetRowWord2(uint32_t word) { memcpy(row_ + 80, &word, sizeof word); }

  uint8_t row_[160];
  const uint8_t* rows_[2];
  CActModuleStatusObject status_;
  CActModuleActionAAD shot_;
};

TEST_F(ShotHitTest, AHitSetsItsBitTimerCountAndFlag) {
  struct Case {
    int32_t index;
    uint8_t hitByte;
    uint8_t timer;
  } const cases[] = {{0, 12, 12}, {37, 0, 255}, {149, 1, 1}, {159, 200, 200}};
  row_[9] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    row_[9] = c.hitByte;
    shot_.actionFlags = 0;
    const uint32_t before = shot_.hitCount;
    MarkCollideDamageHit(&shot_, c.index);
    EXPECT_NE(shot_.hitSet[c.index / 32] & (1u << (c.index % 32)), 0u);
    EXPECT_EQ(shot_.rehitTimers[c.index], c.timer);
    EXPECT_EQ(shot_.hitCount, before + 1);
    EXPECT_EQ(shot_.actionFlags, kShotFlagHitThisFrame) << "no partner pass without the row bit";
  }
  // Indices past the hit set, and shots without a row, record nothing.
  const uint32_t count = shot_.hitCount;
  MarkCollideDamageHit(&shot_, 160);
  MarkCollideDamageHit(&shot_, -1);
  CActModuleActionAAD unbound;
  MarkCollideDamageHit(&unbound, 3);
  EXPECT_EQ(unbound.hitCount, 0u);
  shot_.BindParamRecord(rows_, 0);  // a missing row
  MarkCollideDamageHit(&shot_, 3);
  EXPECT_EQ(shot_.hitCount, count);
  EXPECT_EQ(shot_.hitSet[0] & 0x8u, 0u);
  shot_.Reset();
  EXPECT_EQ(shot_.hitSet[1], 0u);
  EXPECT_EQ(shot_.rehitTimers[37], 0u);
  EXPECT_EQ(shot_.hitCount, 0u);
}

TEST_F(ShotHitTest, ThePassBitHandsTheTargetToAPartnerOrEndsTheShot) {
  ActionTestActor* hit = Place(5, 40);
  ActionTestActor* other = Place(5, 41);
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(other, nullptr);
  ShotPartnerActor partner;
  partner.action.key = 40;  // holds a mark of the actor hit
  manager_->category0[0] = &partner;

  // Without the row bit the target stays and the shot goes on.
  status_.carrier.Remember(hit);
  MarkCollideDamageHit(&shot_, 40);
  EXPECT_EQ(status_.carrier.Get(), hit);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  SetRowWord2(kShotRowPassToPartner);
  // A hit on an actor other than the target changes nothing.
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(status_.carrier.Get(), hit);
  EXPECT_EQ(partner.action.processed, -1);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  // The target hit: it passes to the partner, handle and pointer both.
  MarkCollideDamageHit(&shot_, 40);
  EXPECT_EQ(status_.carrier.link.actor, &partner);
  EXPECT_EQ(partner.action.processed, 40);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);

  // No partner for the one hit: the shot is flagged to end.
  status_.carrier.Remember(other);
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(status_.carrier.Get(), other);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, kShotFlagPartnerLost);

  // A target that left play is not passed on.
  shot_.actionFlags = 0;
  status_.carrier.link.handle = kNoActorHandle;
  MarkCollideDamageHit(&shot_, 41);
  EXPECT_EQ(shot_.actionFlags & kShotFlagPartnerLost, 0u);
  manager_->category0[0] = nullptr;
}

}  // namespace
