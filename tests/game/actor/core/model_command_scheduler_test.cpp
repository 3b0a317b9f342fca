/*
 * Checks how the scheduler shares model objects among channels and in which order it calls them.
 * The objects are fakes with a set cost that log their calls; a test adds them, runs a dispatch
 * and compares the shared log and the loads left behind. The plain fixture sets up loads without
 * channels, which is enough for choice and order. The derived one attaches running channels,
 * because a flip shows only in a channel's control block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/model_command_scheduler.h"
#include "engine/core/threads/model_object_channel.h"
#include "game/actor/skeleton/model_channel_loads.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

TEST(ModelChannelLoadsTest, LeastLoadWinsAndTiesGoLowest) {
  ModelChannelLoads loads;
  ClearModelChannelLoads(&loads, 3);
  EXPECT_EQ(PickLeastLoadedChannel(loads), 0);
  AddModelChannelLoad(&loads, 0, 5);
  EXPECT_EQ(PickLeastLoadedChannel(loads), 1);
  AddModelChannelLoad(&loads, 1, 5);
  AddModelChannelLoad(&loads, 2, 4);
  EXPECT_EQ(PickLeastLoadedChannel(loads), 2);
  AddModelChannelLoad(&loads, 2, 1);
  EXPECT_EQ(PickLeastLoadedChannel(loads), 0) << "three equal loads: the lowest channel";
  AddModelChannelLoad(&loads, 3, 100);  // not in use
  AddModelChannelLoad(&loads, -1, 100);
  // Channel 1 holds 5 here, so a plain 32-bit sum would wrap to 4 and make the fullest channel
  // look the emptiest.
  AddModelChannelLoad(&loads, 1, UINT32_MAX);
  EXPECT_EQ(loads.load[1], UINT32_MAX) << "saturates";
  // Nine is cut to the three places there are. With a count of 0 the pick below still answers 0,
  // not -1.
  ClearModelChannelLoads(&loads, 9);
  EXPECT_EQ(loads.count, 3);
  ClearModelChannelLoads(&loads, 0);
  EXPECT_EQ(PickLeastLoadedChannel(loads), 0);
}

std::vector<std::string>& McsLog() {
  static std::vector<std::string> log;
  return log;
}

// A model object that costs `cost` and logs the scheduler's calls.
class McsModel : public CActModuleModelBase {
 public:
  McsModel(int32_t id, int32_t cost, CActModuleModelBase* chain = nullptr) : id_(id), cost_(cost) {
    passLink = chain;
  }
  void AllocateFrameBlocks(FrameArena*) override { Log("blocks"); }
  void SetCommandListIndex(int32_t channel, bool sorted) override {
    channel_ = channel;
    // Noted at the moment of assignment, since a later flip changes the side again. One value is
    // added per call, so the size also tells how often a watched object was assigned.
    if (watched != nullptr) sides.push_back(watched->GetControlBlock()->readSide);
    Log((sorted ? "sorted " : "assign ") + std::to_string(channel));
  }
  int32_t GetCommandListIndex() override { return channel_; }
  void EnqueueSkeletonOps(ActorSkeletonContext*, ActorBoneOpList*) override { Log("build"); }
  void CaptureAdjustDelta() override { Log("capture"); }
  // A cost above 0 answers true here and is given as the node count; an object of cost 0 answers
  // false and adds no load, as object 3 shows in the first dispatch test.
  bool HasNoPoseSource() override { return cost_ > 0; }
  int32_t GetNodeCount(bool) override { return cost_; }
  void BuildSkeletonCommands(ActorSkeletonContext*, int32_t, ActorScaleCache*) override { Log("skeleton"); }
  void RegisterToScene() override { Log("46"); }
  void ApplyAdjustDelta() override { Log("11"); }
  void RequestFrameBlocks() override { Log("47"); }
  void ApplyPoseAdjusters() override { Log("9"); }

  // The read side of this channel when the object was given its channel.
  hxgl::CModelObjectChannel* watched = nullptr;
  std::vector<uint32_t> sides;

 private:
  void Log(const std::string& what) { McsLog().push_back(std::to_string(id_) + " " + what); }
  int32_t id_;
  int32_t cost_;
  int32_t channel_ = -1;
};

class ModelSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    McsLog().clear();
    scheduler_ = std::make_unique<ModelCommandScheduler>();
    // Three channel places without consumers: the loads are what is checked.
    ClearModelChannelLoads(&scheduler_->context.loads, 3);
  }
  std::unique_ptr<ModelCommandScheduler> scheduler_;
};

TEST_F(ModelSchedulerTest, WorkGoesToTheLeastLoadedChannel) {
  McsModel a(0, 4), b(1, 1), c(2, 2), d(3, 0), e(4, 1);
  for (CActModuleModelBase* model : std::initializer_list<CActModuleModelBase*>{&a, &b, &c, &d, &e}) {
    ASSERT_TRUE(AddModelWork(scheduler_.get(), model));
  }
  DispatchModelWork(scheduler_.get(), nullptr);
  std::vector<std::string> assigned;
  for (const std::string& entry : McsLog()) {
    if (entry.find("assign") != std::string::npos) assigned.push_back(entry);
  }
  // Loads after each: {4,0,0} {4,1,0} {4,1,2} d costs nothing {4,1,2} -> 1.
  EXPECT_EQ(assigned, (std::vector<std::string>{"0 assign 0", "1 assign 1", "2 assign 2", "3 assign 1", "4 assign 1"}));
  EXPECT_EQ(scheduler_->context.loads.load[1], 2u);
  EXPECT_EQ(McsLog()[0], "0 blocks");
}

TEST_F(ModelSchedulerTest, SortedPassVisitsLongerChainsFirst) {
  // Reached only through the link of `chained` and not added itself: it makes that chain two long
  // and gets no skeleton entry of its own.
  McsModel tail(9, 1);
  McsModel single(0, 1), chained(1, 1, &tail), alsoSingle(2, 1);
  AddModelWork(scheduler_.get(), &single);
  AddModelWork(scheduler_.get(), &chained);
  AddModelWork(scheduler_.get(), &alsoSingle);
  DispatchSortedModelWork(scheduler_.get(), nullptr);
  std::vector<std::string> order;
  for (const std::string& entry : McsLog()) {
    if (entry.find("skeleton") != std::string::npos) order.push_back(entry);
  }
  // Object 1 leads with two in its chain; 0 and 2 tie at one and keep the order in which they were
  // added.
  EXPECT_EQ(order, (std::vector<std::string>{"1 skeleton", "0 skeleton", "2 skeleton"}));
  McsLog().clear();
  BeginModelChannelsPostCollision(scheduler_.get());
  EndModelChannels(scheduler_.get());
  // The objects are still listed after the dispatch and are now visited in the order they were
  // added, not by chain length. "46" and "11" come as a pair per object, "47" waits until all
  // three have had their pair, and "9" until all three have had "47".
  EXPECT_EQ(McsLog(), (std::vector<std::string>{"0 46", "0 11", "1 46", "1 11", "2 46", "2 11", "0 47", "1 47",
                                                "2 47", "0 9", "1 9", "2 9"}));
}

// Three running channels: each flip swaps a channel's sides, so the side an
// object sees tells how many flips came before it.
class ModelSchedulerChannelTest : public ModelSchedulerTest {
 protected:
  void SetUp() override {
    ModelSchedulerTest::SetUp();
    hxgl::ModelObjectCounts counts{};
    counts.items = 4;
    const hxgl::ModelObjectThreadSettings settings{nullptr, 32768, 4};
    for (hxgl::CModelObjectChannel*& channel : channels_) {
      channel = hxgl::CModelObjectChannel::Create(nullptr, &counts, nullptr, &settings, nullptr, nullptr);
      ASSERT_NE(channel, nullptr);
    }
    AttachModelChannels(scheduler_.get(), channels_, 3);
  }
  void TearDown() override {
    for (hxgl::CModelObjectChannel* channel : channels_) {
      // A failed Create ends SetUp at its assertion and leaves the remaining places null, and
      // TearDown still runs after that.
      if (channel != nullptr) channel->Release();
    }
  }
  SystemArena system_;
  hxgl::CModelObjectChannel* channels_[3] = {};
};

TEST_F(ModelSchedulerChannelTest, ChannelsFlipAfterTheFirstFifthAndAtTheEnd) {
  std::vector<std::unique_ptr<McsModel>> models;
  for (int32_t i = 0; i < 10; ++i) {
    // Objects 0, 3, 6 and 9 cost 2 and the other six cost 1, 14 in all. Each is held by pointer,
    // so its address stays fixed while the vector grows.
    models.push_back(std::make_unique<McsModel>(i, i % 3 == 0 ? 2 : 1));
    models.back()->watched = channels_[2];
    ASSERT_TRUE(AddModelWork(scheduler_.get(), models.back().get()));
  }
  const uint32_t before = channels_[2]->GetControlBlock()->readSide;
  DispatchModelWork(scheduler_.get(), nullptr);
  for (int32_t i = 0; i < 10; ++i) {
    ASSERT_EQ(models[i]->sides.size(), 1u);
    // A fifth of ten objects is two: 0 and 1 see the starting side, the other eight see it after
    // one flip. The flip at the end is the second and brings the side back.
    EXPECT_EQ(models[i]->sides[0], i < 2 ? before : before ^ 1u) << "object " << i;
  }
  EXPECT_EQ(channels_[2]->GetControlBlock()->readSide, before) << "flipped again at the end";
  EXPECT_EQ(scheduler_->context.loads.count, 3);
  uint32_t total = 0;
  for (uint32_t load : scheduler_->context.loads.load) total += load;
  EXPECT_EQ(total, 14u);
  // Least load with ties to the lowest: 2,1,1 | 2 on 1 ... never more than
  // one object's cost apart.
  const auto [low, high] = std::minmax_element(std::begin(scheduler_->context.loads.load),
                                               std::end(scheduler_->context.loads.load));
  // The loads run {2,0,0}, {2,1,0}, {2,1,1}, {2,3,1}, {2,3,2}, {3,3,2}, {3,3,4}, {4,3,4}, {4,4,4},
  // {6,4,4}, so the gap ends at 2, the largest single cost.
  EXPECT_LE(*high - *low, 2u);
}

}  // namespace

namespace {

// Takes the scheduler's bone-operation list and leaves one entry in it.
class McsBoneOpModel : public CActModuleModelBase {
 public:
  void EnqueueSkeletonOps(ActorSkeletonContext*, ActorBoneOpList* list) override {
    seen = list;
    // Read before the append, so it shows the list as it was handed over. 999 marks a missing list
    // or a call that never came, and cannot pass for an emptied one.
    countOnEntry = list != nullptr ? list->count : 999u;
    if (list != nullptr) AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 1, 2);
  }
  ActorBoneOpList* seen = nullptr;
  uint32_t countOnEntry = 999;
};

TEST(ModelSchedulerBoneOpsTest, TheModelPhaseHandsOutTheFramesEmptiedList) {
  auto scheduler = std::make_unique<ModelCommandScheduler>();
  ClearModelChannelLoads(&scheduler->context.loads, 1);
  McsBoneOpModel model;
  ASSERT_TRUE(AddModelWork(scheduler.get(), &model));
  // Set by hand as leftovers of an earlier frame; without the reset the object would find 7
  // entries on entry.
  scheduler->boneOps.count = 7;
  scheduler->boneOps.handed = 7;
  DispatchModelWork(scheduler.get(), nullptr);
  EXPECT_EQ(model.seen, &scheduler->boneOps);
  EXPECT_EQ(model.countOnEntry, 0u);
  EXPECT_EQ(scheduler->boneOps.handed, 0u);
  DispatchModelWork(scheduler.get(), nullptr);
  EXPECT_EQ(model.countOnEntry, 0u) << "emptied again at the next model phase";
}

}  // namespace
