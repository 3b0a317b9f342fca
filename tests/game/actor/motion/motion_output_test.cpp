// What the motion modules hand on: the skeleton commands of each blend
// state and their weights, the root motion given to the position module,
// and the bone operations (requests, height correction, edit offsets).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/motion/act_module_motion_inter.h"
#include "game/actor/motion/act_module_motion_inter_edit.h"
#include "game/actor/motion/act_module_motion_simple_inter.h"
#include "game/actor/motion/act_module_motion_still.h"
#include "game/actor/motion/motion_sampling.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "tests/game/actor/motion/motion_test_fixture.h"

namespace {

// The comparison is exact, so it suits vectors that must come through untouched, such as an origin
// handed straight on. Sums are checked per component with a float tolerance instead.
bool MotionSameVector(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// One recorded command: 24 apply, 21 weighted, 22 weighted with the bone
// table, 26 bone operations.
struct MotionCommand {
  // Recorded() assigns this number from the command's dynamic type; it is not read out of the
  // buffer.
  int opcode;
  // For opcode 26 this holds the address of the operation table rather than a motion, hence the
  // untyped pointer.
  const void* motion;
  // Opcode 24 carries no weight and is recorded as 1.0; opcode 26 stores its operation count here,
  // so a pair shows up as 2.0.
  float weight;
  // Weights compare exactly here. That works for a weight passed through unchanged, such as 0.3,
  // while computed weights are compared one by one with a tolerance.
  bool operator==(const MotionCommand&) const = default;
};

// The three motions have the same length and differ only by address, so a recorded pointer tells
// which track a command came from. The context writes into a fixed buffer owned by the fixture.
class MotionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.buffer = buffer_;
    context_.capacity = sizeof(buffer_);
    a_ = kit_.Motion(30);
    b_ = kit_.Motion(30);
    c_ = kit_.Motion(30);
  }
  // Decodes the commands written since the last call and empties the context. The first cast that
  // succeeds decides the opcode, and a command of another type is stepped over without leaving an
  // entry.
  std::vector<MotionCommand> Recorded() {
    std::vector<MotionCommand> out;
    uint8_t* next = context_.buffer;
    for (uint32_t i = 0; i < context_.commandCount; ++i) {
      // The commands lie back to back in raw bytes and differ in size, so the walk must start at
      // the first one and can only find the next through Stride().
      CActMocOpBase* command = reinterpret_cast<CActMocOpBase*>(next);
      if (auto* apply = dynamic_cast<CActMocOpEnqSkeletonApplyMotion*>(command)) {
        out.push_back({24, apply->motion, 1.0f});
      } else if (auto* weighted = dynamic_cast<CActMocOpEnqSkeletonApplyLinearInterpolateMotionOp*>(command)) {
        EXPECT_EQ(weighted->operationTable, kDefaultBoneInterpolationTable);
        out.push_back({22, weighted->motion, weighted->weight});
      } else if (auto* plain = dynamic_cast<CActMocOpEnqSkeletonApplyLinearInterpolateMotion*>(command)) {
        out.push_back({21, plain->motion, plain->weight});
      } else if (auto* ops = dynamic_cast<CActMocOpEnqSkeletonApplyBoneOperationList*>(command)) {
        out.push_back({26, ops->operations, static_cast<float>(ops->count)});
      }
      next += command->Stride();
    }
    // Both counters go back to zero together, so the next enqueue starts at the front of the
    // buffer again. With only one of them reset, the walk from the front would no longer match
    // what was written.
    context_.commandCount = 0;
    context_.used = 0;
    return out;
  }

  MotionTestKit kit_;
  SkeletonCommandContext context_;
  alignas(16) uint8_t buffer_[1024] = {};
  const ActorMotionData* a_ = nullptr;
  const ActorMotionData* b_ = nullptr;
  const ActorMotionData* c_ = nullptr;
};

TEST_F(MotionCommandsTest, CommandsAndWeightsOfEachBlendState) {
  // A value-initialised motion counts as not loaded, which makes it a valid pointer that must
  // still yield no command.
  const ActorMotionData unloaded{};
  // Only the address and the count of 2 are checked, so the contents can stay zero.
  ActorBoneOpDescriptor pair[2] = {};
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the motions come in as
    // parameters instead of being captured.
    void (*arrange)(CActModuleMotionInter& m, const ActorMotionData* a, const ActorMotionData* b,
                    const ActorMotionData* c, const ActorMotionData* unloaded, const ActorBoneOpDescriptor* pair);
    std::vector<MotionCommand> (*expected)(const ActorMotionData* a, const ActorMotionData* b,
                                           const ActorMotionData* c, const ActorBoneOpDescriptor* pair);
  };
  const Case cases[] = {
      {"idle", [](CActModuleMotionInter& m, auto a, auto, auto, auto, auto) { m.PlayRange(a, 2.0f, -1.0f); },
       [](auto a, auto, auto, auto) { return std::vector<MotionCommand>{{24, a, 1.0f}}; }},
      {"unloaded motion skipped",
       [](CActModuleMotionInter& m, auto, auto, auto, auto unloaded, auto) { m.Play(unloaded, 0.0f, false); },
       [](auto, auto, auto, auto) { return std::vector<MotionCommand>{}; }},
      {"fade", [](CActModuleMotionInter& m, auto a, auto b, auto, auto, auto) {
         m.PlayRange(a, 2.0f, -1.0f);
         // The arguments after the motion are the fade's duration, the time already elapsed, the
         // target's start frame and its end frame, where -1 stands for the motion's full length.
         // Four steps into a fade of 10 give the target a weight of 0.4.
         m.CrossFadeTo(b, 10.0f, 0.0f, 0.0f, -1.0f);
         m.Step(4.0f);
       },
       [](auto a, auto b, auto, auto) { return std::vector<MotionCommand>{{24, a, 1.0f}, {22, b, 0.4f}}; }},
      {"fade with the bone-op pair", [](CActModuleMotionInter& m, auto a, auto b, auto, auto, auto pair) {
         // With the pair set, its command must sit between the previous motion and the target: the
         // operations act on the old pose before the new one is blended over it.
         m.boneOpPair = pair;
         m.PlayRange(a, 2.0f, -1.0f);
         m.CrossFadeTo(b, 10.0f, 0.0f, 0.0f, -1.0f);
         m.Step(4.0f);
       },
       [](auto a, auto b, auto, auto pair) {
         return std::vector<MotionCommand>{{24, a, 1.0f}, {26, pair, 2.0f}, {22, b, 0.4f}};
       }},
      {"fade with a follow motion", [](CActModuleMotionInter& m, auto a, auto b, auto c, auto, auto) {
         m.PlayRange(a, 2.0f, -1.0f);
         m.CrossFadeTo(b, 10.0f, 0.0f, 0.0f, -1.0f);
         // Asked for during a fade, this attaches c to the target as its follow motion. Weighted
         // commands blend over the result so far, so the weights are not final shares: b enters at
         // 0.4 / 0.9, then c at 0.1 scales what is there by 0.9, leaving a 0.5, b 0.4 and c 0.1.
         m.BlendInTo(c, 0.2f, 0.6f);
         m.Step(5.0f);
       },
       // g 0.5, h 0.2: l = 0.1, m = 0.5 x 0.8 / 0.9.
       [](auto a, auto b, auto c, auto) {
         return std::vector<MotionCommand>{{24, a, 1.0f}, {22, b, 0.4f / 0.9f}, {22, c, 0.1f}};
       }},
      {"fade over a fade with a follow", [](CActModuleMotionInter& m, auto a, auto b, auto c, auto, auto) {
         m.PlayRange(a, 2.0f, -1.0f);
         m.CrossFadeTo(b, 10.0f, 0.0f, 0.0f, -1.0f);
         m.BlendInTo(c, 0.0f, 0.0f);
         m.CrossFadeTo(a, 10.0f, 5.0f, 0.0f, -1.0f);  // the target (b, follow c) becomes the previous
       },
       [](auto a, auto b, auto c, auto) {
         // The new target keeps the follow words it had: c again, at weight 0.
         return std::vector<MotionCommand>{{24, b, 1.0f}, {22, c, 0.5f}, {22, a, 0.5f}, {22, c, 0.0f}};
       }},
      {"blend-in", [](CActModuleMotionInter& m, auto a, auto b, auto, auto, auto) {
         m.PlayRange(a, 2.0f, -1.0f);
         // The ratio runs over the frames 0 to 8, so a step of 2 gives 2 / 8 = 0.25.
         m.BlendInTo(b, 0.0f, 8.0f);
         m.Step(2.0f);
       },
       [](auto a, auto b, auto, auto) { return std::vector<MotionCommand>{{24, a, 1.0f}, {22, b, 0.25f}}; }},
      {"blend-in to an end of 0", [](CActModuleMotionInter& m, auto a, auto b, auto, auto, auto) {
         m.PlayRange(a, 2.0f, -1.0f);
         // A blend of no length counts as complete without a step, so the weight is 1.0 and not
         // the result of dividing zero by zero.
         m.BlendInTo(b, 0.0f, 0.0f);
       },
       [](auto a, auto b, auto, auto) { return std::vector<MotionCommand>{{24, a, 1.0f}, {22, b, 1.0f}}; }},
  };
  for (const Case& c : cases) {
    // Each row gets a new actor, so blend state, follow motions and the bone-op pair of one row
    // cannot leak into the next.
    auto actor = MakeMotionTestActor<CActModuleMotionInter>();
    c.arrange(actor->motion, a_, b_, c_, &unloaded, pair);
    actor->motion.EnqueueMotion(&context_, nullptr);
    const std::vector<MotionCommand> got = Recorded();
    const std::vector<MotionCommand> want = c.expected(a_, b_, c_, pair);
    // This must stop the test on a mismatch, because the loop below indexes both vectors by the
    // size of the recorded one.
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].opcode, want[i].opcode) << c.name << " " << i;
      EXPECT_EQ(got[i].motion, want[i].motion) << c.name << " " << i;
      EXPECT_NEAR(got[i].weight, want[i].weight, 1e-6f) << c.name << " " << i;
    }
  }
}

// The first half covers the second motion's two command forms. The second half writes the blend
// fields directly, which reaches weight combinations without having to play a fade up to them.
TEST_F(MotionCommandsTest, SecondMotionIsWeightedOrPlainAndFadeWeightsEdges) {
  auto actor = MakeMotionTestActor<CActModuleMotionInter>();
  CActModuleMotionInter& motion = actor->motion;
  motion.SetSecondMotion(b_, 0.3f, 4.0f);
  motion.EnqueueSecondMotion(&context_, nullptr);
  // A weight of 0 does not mean invisible: the second motion is then applied plainly, at full
  // strength, and replaces the pose.
  motion.SetSecondMotion(b_, 0.0f, 4.0f);
  motion.EnqueueSecondMotion(&context_, nullptr);
  EXPECT_EQ(Recorded(), (std::vector<MotionCommand>{{21, b_, 0.3f}, {24, b_, 1.0f}}));

  // g x h = 1 with h below 1 gives the target everything; g = h = 1 nothing.
  struct Case {
    float elapsed, duration, followTo, m, l;
  };
  // In the first row g is 20 / 10 = 2 and h is 0.5, in the second both are 1. Each makes 1 - g x h
  // zero, the divisor in the target's weight, so CrossFadeWeights needs a result of its own for
  // these cases.
  for (const Case& c : {Case{20.0f, 10.0f, 0.5f, 1.0f, 1.0f}, Case{10.0f, 10.0f, 1.0f, 0.0f, 1.0f}}) {
    motion.blendState = CActModuleMotionInter::kBlendCrossFade;
    motion.blendElapsed = c.elapsed;
    motion.blendDuration = c.duration;
    motion.target.motion = a_;
    motion.target.frame = 10.0f;
    motion.target.endFrame = 10.0f;
    // Equal from and to values pin h, whatever progress the follow motion has made.
    motion.target.followFrom = c.followTo;
    motion.target.followTo = c.followTo;
    // Neither -1 is an expected weight, so an output left unwritten fails the checks.
    float m = -1.0f;
    float l = -1.0f;
    motion.CrossFadeWeights(&m, &l);
    EXPECT_FLOAT_EQ(m, c.m) << c.elapsed;
    EXPECT_FLOAT_EQ(l, c.l) << c.elapsed;
  }
}

// ------------------------------------------------------------ root motion ---

TEST(MotionRootTest, RootMotionReachesThePositionModule) {
  MotionTestKit kit;
  const ActorMotionData* m = kit.Motion(30);
  const hxgl::S_VECTOR4 origin{100.0f, 7.0f, 50.0f, 1.0f};

  auto simple = MakeMotionTestActor<CActModuleMotionSimple>();
  simple->position.origin = origin;
  simple->motion.Play(m, 15.0f, false);
  hxgl::S_VECTOR4 root;
  // Samples the same track at the same frame separately, so the expected position does not come
  // from the module being tested.
  ASSERT_TRUE(SampleRootTrack(&root, m, 15.0f));
  EXPECT_EQ(root.y, 0.0f) << "the root's height is never handed on";
  // A root of zero would make origin plus root equal to the origin, and the checks below could not
  // tell whether the root was added.
  ASSERT_GT(root.x, 0.0f);
  simple->motion.ApplyToPosition(&simple->position);
  EXPECT_EQ(simple->position.handedCount, 1);
  EXPECT_FLOAT_EQ(simple->position.handed.x, origin.x + root.x);
  EXPECT_FLOAT_EQ(simple->position.handed.y, origin.y);
  EXPECT_FLOAT_EQ(simple->position.handed.z, origin.z + root.z);
  EXPECT_FLOAT_EQ(simple->position.Position.x, origin.x + root.x);

  simple->motion.flags = CActModuleMotionBase::kInPlace;
  // These frames differ from each other, so a root that still leaked through would shift the
  // handed position away from the origin.
  for (float frame : {0.0f, 7.0f, 20.0f}) {
    simple->motion.SetFrame(frame);
    simple->motion.ApplyToPosition(&simple->position);
    EXPECT_TRUE(MotionSameVector(simple->position.handed, origin)) << "in place: the origin every frame, " << frame;
  }

  // Root lock rewrites the origin without sampling: no motion is needed.
  simple->motion.flags = CActModuleMotionBase::kRootLock;
  // With no motion and the model's root motion off there is nothing to sample, yet the origin must
  // still be handed over.
  simple->motion.Play(nullptr, 0.0f, false);
  simple->model.rootMotion = false;
  simple->motion.ApplyToPosition(&simple->position);
  EXPECT_TRUE(MotionSameVector(simple->position.handed, origin));

  auto still = MakeMotionTestActor<CActModuleMotionStill>();
  still->position.origin = origin;
  still->motion.Play(m, 15.0f, false);
  still->motion.SetRootLock(true);
  EXPECT_EQ(still->motion.flags, 0u) << "the still module's flags cannot be set";
  still->motion.ApplyToPosition(&still->position);
  EXPECT_TRUE(MotionSameVector(still->position.handed, origin)) << "a still actor never moves";

  auto inter = MakeMotionTestActor<CActModuleMotionInter>();
  inter->motion.PlayRange(m, 0.0f, -1.0f);
  // Both tracks use the same motion, so the frame tells them apart: the previous one stands at 0
  // and the target at 5. The root sampled at 5 below therefore proves that the target was used.
  inter->motion.CrossFadeTo(m, 10.0f, 0.0f, 5.0f, -1.0f);
  inter->motion.flags = CActModuleMotionBase::kRootLock;
  inter->motion.ApplyToPosition(&inter->position);
  // This differs from the simple module, which hands over the origin under the same flag.
  EXPECT_EQ(inter->position.handedCount, 0) << "a locked blend leaves the position alone";
  inter->motion.flags = 0;
  inter->motion.ApplyToPosition(&inter->position);
  ASSERT_TRUE(SampleRootTrack(&root, m, 5.0f));
  EXPECT_FLOAT_EQ(inter->position.handed.x, root.x) << "the fade moves by the target's root";
}

// -------------------------------------------------------- bone operations ---

TEST(MotionBoneOpsTest, AFullListTakesNothingButEveryRequestIsCleared) {
  auto actor = MakeMotionTestActor<CActModuleMotionSimple>();
  const hxgl::S_VECTOR4 v{1.0f, 2.0f, 3.0f, 4.0f};
  // The request points at v and the slots point at the request, so both must stay alive until the
  // operations are collected. The numbers are the kind, 2, and the bone, 5.
  const ActorBoneOpRequest request{&v, 2, 5};
  auto list = std::make_unique<ActorBoneOpList>();
  // The loop variable is a reference to the pointer, so the assignment fills the module's own
  // slots.
  for (const ActorBoneOpRequest*& slot : actor->motion.requests) slot = &request;
  // Raising the count alone is enough to make the list look full; an append that ignored it would
  // write past the entries.
  list->count = kBoneOpCapacity;
  actor->motion.CollectBoneOperations(list.get());
  EXPECT_EQ(list->count, kBoneOpCapacity);
  // A request lasts for one collection whether or not it found room. Kept pointers would be
  // applied a frame late or outlive what they point at.
  for (const ActorBoneOpRequest* slot : actor->motion.requests) EXPECT_EQ(slot, nullptr);

  list->count = 0;
  // Using a slot other than the first shows that empty slots before a request do not end the
  // search.
  actor->motion.requests[3] = &request;
  CollectMotionBoneOps(&actor->motion, list.get());
  ASSERT_EQ(list->count, 1u);
  EXPECT_TRUE(MotionSameVector(list->entries[0].value, v));
  EXPECT_EQ(list->entries[0].bone, 5);
  EXPECT_EQ(list->entries[0].kind, 2);
}

// The bone-1 offset is the sampled root height times the amount by which the scale exceeds 1, so a
// scale of 1 would move nothing. Flags on the motion and on the model must both be set for a scale
// to count.
TEST(MotionBoneOpsTest, HeightCorrectionScalesTheRootHeight) {
  MotionTestKit kit;
  ASSERT_TRUE(SetFrameRate(1));  // demo type 6 times the frame step by the ticks per frame
  const ActorMotionData* m = kit.Motion(30, true, {0, 10.0f, 0, 0}, {0, 30.0f, 0, 0});
  const float y = SampleRootHeightAt(m, 12.0f);
  // The height must lie above the 10 the track starts from, which shows that frame 12 was really
  // sampled.
  ASSERT_GT(y, 10.0f);
  struct Case {
    uint32_t flags;
    bool flag10, flag20;
    int32_t demo;
    float expected;  // the bone-1 offset; NAN: none appended
  };
  // Factor A is 1.5 and factor B is 2.0, giving shares of 0.5 and 1.0. With both active the shares
  // add up to 1.5; multiplying the factors first would give 1.5 x 2.0 - 1 = 2.0. Demo type 6
  // lowers the height by 120 before scaling.
  const Case cases[] = {
      {CActModuleMotionBase::kModelFlag, true, false, -1, 0.5f * y},
      {CActModuleMotionBase::kModelFlag, true, false, 6, 0.5f * (y - 120.0f)},
      {CActModuleMotionBase::kBodyScaleHeight, false, true, -1, 1.0f * y},  // no body row: 1.0 x factor 2
      {CActModuleMotionBase::kModelFlag | CActModuleMotionBase::kBodyScaleHeight, true, true, -1, 1.5f * y},
      {CActModuleMotionBase::kModelFlag, false, true, -1, NAN},
      {0, true, true, -1, NAN},
  };
  for (const Case& c : cases) {
    // The service hook is a plain function pointer and cannot capture, so the lambda reads this
    // static, which is set again for each row.
    static int32_t demo;
    demo = c.demo;
    kit.services->demoEventType = [] { return demo; };
    auto actor = MakeMotionTestActor<CActModuleMotionSimple>();
    actor->model.flag10 = c.flag10;
    actor->model.flag20 = c.flag20;
    actor->model.factorA = 1.5f;
    actor->model.factorB = 2.0f;
    actor->motion.Play(m, 12.0f, false);
    actor->motion.flags = c.flags;
    auto list = std::make_unique<ActorBoneOpList>();
    actor->motion.CollectBoneOperations(list.get());
    // NAN is unequal even to itself, so the marker has to be tested with isnan.
    if (std::isnan(c.expected)) {
      EXPECT_EQ(list->count, 0u) << c.flags;
      continue;
    }
    ASSERT_EQ(list->count, 1u) << c.flags;
    EXPECT_EQ(list->entries[0].bone, 1);
    EXPECT_EQ(list->entries[0].kind, kBoneOpAddVector);
    EXPECT_NEAR(list->entries[0].value.y, c.expected, 1e-3f) << c.flags << " demo " << c.demo;
  }
}

TEST(MotionBoneOpsTest, EditModulesAddTheEditOffsets) {
  auto offsets = std::make_unique<ActorBoneEditOffsets>();
  for (int32_t bone = 0; bone < kBoneEditOffsetCount; ++bone) {
    offsets->translation[bone] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    // The identity rotation has w = 1 and is not all zeros, so it is written out for each bone.
    // Bones left at identity add no operation.
    offsets->rotation[bone] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  // One moved bone and one turned bone should give exactly two operations, a vector for bone 3 and
  // a rotation for bone 5.
  offsets->translation[3] = hxgl::S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  offsets->rotation[5] = hxgl::S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
  const hxgl::S_VECTOR4 v{9.0f, 9.0f, 9.0f, 9.0f};
  const ActorBoneOpRequest request{&v, 2, 40};

  // Without a second motion only the offsets, then the blending module's
  // own operations (here the pending request).
  auto edit = MakeMotionTestActor<CActModuleMotionInterEdit>();
  // Kind 50 brings hand corrections when a second motion is held; none is set here, so the count
  // must stay at the two offsets plus the request.
  edit->status.kind = 50;
  edit->motion.editOffsets = offsets.get();
  edit->motion.requests[0] = &request;
  auto list = std::make_unique<ActorBoneOpList>();
  edit->motion.CollectBoneOperations(list.get());
  ASSERT_EQ(list->count, 3u);
  EXPECT_EQ(list->entries[0].bone, 3);
  EXPECT_EQ(list->entries[0].kind, kBoneOpAddVector);
  EXPECT_EQ(list->entries[1].bone, 5);
  EXPECT_EQ(list->entries[1].kind, kBoneOpRotation);
  EXPECT_EQ(list->entries[2].bone, 40);

  // The still module adds them only for actors built from edit data.
  auto still = MakeMotionTestActor<CActModuleMotionStill>();
  still->motion.editOffsets = offsets.get();
  list->count = 0;
  still->motion.CollectBoneOperations(list.get());
  EXPECT_EQ(list->count, 0u);
  // The first collection added nothing, so the list can be used again without a reset and the
  // count of 2 belongs to this call alone.
  still->status.SetFlags(0, kStatusSecondEditData);
  still->motion.CollectBoneOperations(list.get());
  EXPECT_EQ(list->count, 2u);
}

// The corrections depend on the status kind and the second flag word, and on a second motion being
// set. The bones are compared as a list, so order and repeats matter as much as the set of bones.
TEST(MotionBoneOpsTest, RiderHandCorrectionsWithAHeldSecondMotion) {
  MotionTestKit kit;
  const ActorMotionData* held = kit.Motion(30);
  static int32_t flagRecord;
  flagRecord = 4;
  kit.services->characterRecordFlag = [](int32_t record) { return record == flagRecord; };
  struct Case {
    int32_t kind;
    uint32_t second;
    int32_t record;
    std::vector<int> bones;  // in order
  };
  // The flag alone yields three operations on bone 59, kind 50 without the flag yields nine, and
  // kind 10 without the flag yields none although a second motion is held.
  const Case cases[] = {
      {10, 0x2000000, -1, {59, 59, 59}},
      {50, 0, -1, {59, 59, 61, 62, 60, 80, 80, 79, 79}},
      {10, 0, -1, {}},
  };
  for (const Case& c : cases) {
    auto edit = MakeMotionTestActor<CActModuleMotionInterEdit>();
    edit->status.kind = c.kind;
    edit->status.SetFlags(0, c.second);
    edit->motion.SetSecondMotion(held, 0.0f, 3.0f);
    auto list = std::make_unique<ActorBoneOpList>();
    edit->motion.CollectBoneOperations(list.get());
    std::vector<int> bones;
    for (uint32_t i = 0; i < list->count; ++i) bones.push_back(list->entries[i].bone);
    EXPECT_EQ(bones, c.bones) << c.kind;
  }

  // The record flag picks the rider-hand offset; a record number outside
  // the table (from user files) reads as clear.
  float x[2] = {};
  for (int32_t record : {4, 5}) {
    auto edit = MakeMotionTestActor<CActModuleMotionInterEdit>();
    edit->status.SetFlags(0, 0x2000000);
    edit->status.editSlot = record;
    edit->motion.SetSecondMotion(held, 0.0f, 3.0f);
    auto list = std::make_unique<ActorBoneOpList>();
    edit->motion.CollectBoneOperations(list.get());
    ASSERT_EQ(list->count, 3u);
    // Record 4, the one the hook flags, lands in x[0] and record 5 in x[1]. The third operation is
    // the one whose x differs between them.
    x[record - 4] = list->entries[2].value.x;
  }
  // Subtracting cancels what both offsets share and leaves the gap between the two constants,
  // about 0.042873.
  EXPECT_NEAR(x[0] - x[1], -0.83732f + 0.880193f, 1e-5f);
}

// An action standing in a node of the body table the test names.
class MotionBodyTableAction : public CActModuleActionBase {
 public:
  int32_t GetNodeTableSelector() override { return selector; }
  int32_t selector = -1;
};
using MotionCloneActor =
    CActDataTmpl<MotionBodyTableAction, CActModuleCollisionBase, CActModuleInputBase, MotionTestModel,
                 CActModuleMotionSimple, MotionTestPosition, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusCloneUnit>;

// A program heap and an actor manager, so that clone masters have
// handles; the manager is destroyed with the test.
class MotionCloneManager {
 public:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;
  MotionCloneManager() {
    // Eight megabytes are too much for a stack frame, and a static arena also outlives this
    // object, so the heap's memory does not vanish with it.
    alignas(16) static uint8_t arena[kArenaBytes];
    // The manager stays null if the heap cannot be set up, so a test must check it before entering
    // actors.
    if (GetProgramHeap().heap.Init(arena, kArenaBytes)) manager = CreateActorManager();
  }
  ~MotionCloneManager() {
    if (manager != nullptr) {
      // The slots are emptied before the system is destroyed, so that teardown does not reach
      // actors held by the test's own pointers.
      for (CActDataBase*& actor : manager->actors) actor = nullptr;  // the test owns them
    }
    DestroyActorSystem();
    ResetActorSystem();
  }
  // Enters the actor in the slot at `index`.
  void Enter(CActDataBase* actor, int32_t index) {
    // The index in the status and the slot in the manager are set together, so actor and manager
    // agree on the place. The index is not range checked here.
    actor->GetStatus()->index = index;
    manager->actors[index] = actor;
  }
  ActorManager* manager = nullptr;
};

// Master and clone stand in different body tables, so the resulting height shows whose node was
// read. The percentage works as a divisor: 125 gives 1 / 1.25 = 0.8 and 250 gives 0.4.
TEST(MotionBoneOpsTest, TheLastClonesTakeTheirBodyHeightFromTheirLiveMastersNode) {
  MotionTestKit kit;
  MotionCloneManager actors;
  ASSERT_NE(actors.manager, nullptr);
  kit.services->officerMasterWords = [](int32_t, int16_t out[36]) {
    for (int i = 0; i < 36; ++i) out[i] = 0;
    out[8] = 10;  // body table 1: index 10
    out[9] = 11;  // body table 2: index 11
    return true;
  };
  kit.services->bodyScalePercent = [](int32_t index, int16_t* out) {
    *out = index == 10 ? 125 : 250;
    return index == 10 || index == 11;
  };
  const ActorMotionData* m = kit.Motion(30, true, {0, 10.0f, 0, 0}, {0, 30.0f, 0, 0});
  const float y = SampleRootHeightAt(m, 12.0f);
  enum class Master { kNone, kAlive, kReleased };
  struct Case {
    int32_t kind;
    Master master;
    float expected;  // the bone-1 offset with factor B 2
  };
  // With factor B at 2 the shares are 0.8 x 2 - 1 = 0.6 through the master, 0.4 x 2 - 1 = -0.2
  // through the clone's own table, and 1.0 with no table. All three differ, so a wrong lookup
  // cannot pass by chance.
  const Case cases[] = {
      {84, Master::kAlive, (0.8f * 2.0f - 1.0f) * y},  // the master's node (1 / 1.25), not the clone's own
      {86, Master::kAlive, (0.8f * 2.0f - 1.0f) * y},
      {82, Master::kNone, (2.0f - 1.0f) * y},          // no master yet: no body table
      // A released master's block holds another actor now: its handle is
      // dead, so the clone reads no body table rather than that actor's.
      {83, Master::kReleased, (2.0f - 1.0f) * y},
      {81, Master::kAlive, (0.4f * 2.0f - 1.0f) * y},  // other clone slots read their own action (1 / 2.5)
  };
  for (const Case& c : cases) {
    auto master = std::make_unique<MotionCloneActor>();
    master->action.selector = 1;
    actors.Enter(master.get(), 5);
    auto clone = std::make_unique<MotionCloneActor>();
    clone->action.selector = 2;
    clone->status.owner = clone.get();
    clone->status.kind = c.kind;
    // Remembering must come before the generation is raised: the handle is taken under the old
    // generation and then no longer matches the slot.
    if (c.master != Master::kNone) clone->status.master.Remember(master.get());
    if (c.master == Master::kReleased) ++actors.manager->generations[5];  // released, the slot reused
    // The clone is built directly and not through MakeMotionTestActor, so the test connects the
    // motion module to the status itself.
    clone->motion.status = &clone->status;
    clone->model.flag20 = true;
    clone->model.factorB = 2.0f;
    clone->motion.Play(m, 12.0f, false);
    clone->motion.flags = CActModuleMotionBase::kBodyScaleHeight;
    auto list = std::make_unique<ActorBoneOpList>();
    clone->motion.CollectBoneOperations(list.get());
    ASSERT_EQ(list->count, 1u) << c.kind;
    EXPECT_NEAR(list->entries[0].value.y, c.expected, 1e-3f) << c.kind;
    // The master is freed at the end of this pass, so its slot is emptied first and the manager
    // keeps no dangling pointer.
    actors.manager->actors[5] = nullptr;
  }
  // A clone's reset forgets its master.
  auto master = std::make_unique<MotionCloneActor>();
  actors.Enter(master.get(), 6);
  auto clone = std::make_unique<MotionCloneActor>();
  clone->status.master.Remember(master.get());
  // Without this check the null result after the reset would prove nothing, as the link might not
  // have worked to begin with.
  ASSERT_EQ(clone->status.Master(), master.get());
  clone->status.Reset();
  EXPECT_EQ(clone->status.Master(), nullptr);
  EXPECT_EQ(clone->status.master.link.handle, kNoActorHandle);
}

TEST(MotionBoneOpsTest, BodyHeightScaleLooksUpTheOfficersBody) {
  MotionTestKit kit;
  // The codes are case sensitive, as 's' and 'S' give different indexes, and two codes may share
  // one. 'A' comes back as its own character value.
  EXPECT_EQ(BodyCodeIndex('c'), 62);
  EXPECT_EQ(BodyCodeIndex('s'), 62);
  EXPECT_EQ(BodyCodeIndex('S'), 29);
  EXPECT_EQ(BodyCodeIndex('x'), 318);
  EXPECT_EQ(BodyCodeIndex('A'), 'A');

  kit.services->officerMasterWords = [](int32_t character, int16_t out[36]) {
    if (character != 7) return false;
    for (int i = 0; i < 36; ++i) out[i] = 0;
    out[14] = 'c';
    out[8] = 10;   // kind 1
    out[9] = 468;  // kind 2: past the table
    out[10] = 11;  // kind 3: a percentage of 0
    return true;
  };
  // Index 11 succeeds with a percentage of 0, so the caller has to guard the division itself and
  // cannot rely on the return value.
  kit.services->bodyScalePercent = [](int32_t index, int16_t* out) {
    if (index == 10) *out = 125;
    if (index == 11) *out = 0;
    return index == 10 || index == 11;
  };
  struct Case {
    int32_t kind, node, character;
    float expected;
  };
  // Kind 1 reads word 8, index 10, and 125 percent, which gives 100 / 125 = 0.8. Each lookup that
  // fails on the way falls back to 1.0, which leaves the height unscaled.
  const Case cases[] = {
      {1, -1, 7, 0.8f}, {2, -1, 7, 1.0f}, {3, -1, 7, 1.0f}, {4, -1, 7, 1.0f},
      {1, -1, 8, 1.0f},  // no row
      {0, 1499, 7, 1.0f}, {0, 1541, 7, 1.0f}, {5, 1510, 7, 1.0f},
      {0, 1510, 7, 1.0f},  // no model table entry yet
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(BodyHeightScale(c.kind, c.node, c.character), c.expected) << c.kind << " " << c.node;
  }
}

}  // namespace
