#include "game/battle/scene/battle_event_stage_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/battle/event/battle_event_services.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/stage_root.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gimmick_param_writer.h"

namespace {

// A gimmick that notes its requests and is done with one request.
class NotingGimmick : public CGimmickBasic {
 public:
  bool ApplyRequest(int32_t request) override {
    requests.push_back(request);
    return true;
  }
  bool IsRequestReached(int32_t request) override { return request == doneRequest; }
  std::vector<int32_t> requests;
  int32_t doneRequest = -1;
};

// The scene's event services over a gimmick set answered as the current
// stage set's (no stage root: slot 7 is the default gimmick set), with a
// parameter file whose word 0 names number 5 with request 3 and word 1
// number 6 with request 1.
class BattleEventStageObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetStageRoot(), nullptr);
    datawriters::GimmickParamFile file;
    file.words = {0x00030005u, 0x00010006u};
    const std::vector<uint8_t> bytes = datawriters::BuildGimmickParamFile(file);
    ASSERT_EQ(LoadGimmickParamFile(&set_->paramFile, bytes.data(), static_cast<uint32_t>(bytes.size()), &allocator_),
              GIMMICK_PARAM_OK);
    InstallDefaultStageGimmickSet(set_.get());
    InstallSceneEventServices();
  }
  void TearDown() override {
    RestoreSceneEventServices();
    InstallDefaultStageGimmickSet(nullptr);
    ReleaseGimmickParamFile(&set_->paramFile, &allocator_);
  }
  NotingGimmick* Add(int32_t number, StageObjectGroup* owner = nullptr) {
    gimmicks_.push_back(std::make_unique<NotingGimmick>());
    NotingGimmick* g = gimmicks_.back().get();
    g->kind = 29;
    g->linkId = number;
    g->owner = owner;
    EXPECT_TRUE(RegisterStageGimmick(set_.get(), g));
    return g;
  }

  TestAllocator allocator_;
  std::unique_ptr<StageGimmickSet> set_ = std::make_unique<StageGimmickSet>();
  std::vector<std::unique_ptr<NotingGimmick>> gimmicks_;
};

TEST_F(BattleEventStageObjectsTest, ObjectRowsReachEveryGimmickOfTheirNumber) {
  StageObjectGroup ownerA;
  StageObjectGroup ownerC;
  NotingGimmick* a = Add(5, &ownerA);
  NotingGimmick* b = Add(5);
  NotingGimmick* c = Add(6, &ownerC);
  const BattleEventServices& services = GetBattleEventServices();

  // The trigger applies the row's request to every gimmick of its number.
  services.triggerStageObject(0);
  EXPECT_EQ(a->requests, std::vector<int32_t>{3});
  EXPECT_EQ(b->requests, std::vector<int32_t>{3});
  EXPECT_TRUE(c->requests.empty());

  // The test asks the first gimmick of the number about the row's request.
  EXPECT_FALSE(services.testStageObject(0));
  a->doneRequest = 3;
  EXPECT_TRUE(services.testStageObject(0));
  b->doneRequest = 1;
  EXPECT_FALSE(services.testStageObject(1)) << "row 1 names number 6";
  c->doneRequest = 1;
  EXPECT_TRUE(services.testStageObject(1));

  // The value is every durability of the number's gimmicks.
  services.stageObjectValue(1, 35.0f);
  EXPECT_FLOAT_EQ(c->durability, 35.0f);
  EXPECT_FLOAT_EQ(c->previousDurability, 35.0f);
  EXPECT_FLOAT_EQ(c->maximumDurability, 35.0f);
  EXPECT_FLOAT_EQ(a->durability, 0.0f);

  // The state is the battle word of their objects (gimmicks without one
  // are passed by).
  services.stageObjectState(0, 42);
  EXPECT_EQ(ownerA.battleWord, 42);
  EXPECT_EQ(ownerC.battleWord, -1);
}

TEST_F(BattleEventStageObjectsTest, RowsBeyondTheFileReachNothing) {
  NotingGimmick* a = Add(5);
  const BattleEventServices& services = GetBattleEventServices();
  for (int32_t row : {2, 199, -1}) {
    services.triggerStageObject(row);
    services.stageObjectValue(row, 9.0f);
    EXPECT_FALSE(services.testStageObject(row)) << row;
  }
  EXPECT_TRUE(a->requests.empty());
  EXPECT_FLOAT_EQ(a->durability, 0.0f);
}

TEST_F(BattleEventStageObjectsTest, GimmickSlotsGiveTheirStateAndTakeRequests) {
  NotingGimmick* first = Add(-1);
  NotingGimmick* second = Add(-1);
  second->state = 3;
  const BattleEventServices& services = GetBattleEventServices();
  EXPECT_EQ(services.stageGimmickState(0), kGimmickStateNone);
  EXPECT_EQ(services.stageGimmickState(1), 3);
  services.callStageGimmick(1, 1);
  EXPECT_EQ(second->requests, std::vector<int32_t>{1});
  EXPECT_TRUE(first->requests.empty());
  // Empty and out-of-range slots: no gimmick, state -1, nothing called.
  for (int32_t n : {2, kStageGimmickCapacity, -1, -3}) {
    EXPECT_EQ(services.stageGimmickState(n), kGimmickStateNone) << n;
    services.callStageGimmick(n, 0);
  }
  EXPECT_EQ(second->requests.size(), 1u);
  // Without a gimmick set nothing is reached.
  InstallDefaultStageGimmickSet(nullptr);
  EXPECT_EQ(services.stageGimmickState(1), kGimmickStateNone);
  services.callStageGimmick(1, 0);
  services.triggerStageObject(0);
  EXPECT_FALSE(services.testStageObject(0));
  EXPECT_EQ(second->requests.size(), 1u);
}

}  // namespace
