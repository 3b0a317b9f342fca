// The pose adjusters' pose difference: the manager's delta slots, the
// capture from two motions into a slot, its application to the saved pose
// at a weight (no further than the pose's bones), and the reset that
// gives the slot back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/frame_timer.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/adjust_delta_slots.h"
#include "game/actor/model/act_func_model_adjust_gr_female.h"
#include "game/actor/model/act_func_model_adjust_grip.h"
#include "game/actor/model/act_func_model_eye_line.h"
#include "game/actor/model/act_func_model_event_adjust_reins.h"
#include "game/actor/model/act_func_model_adjust_reins.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "tests/game/actor/model/sample_model_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

namespace dw = datawriters;

TEST(AdjustDeltaSlotsTest, SlotsAreTakenLowestFirstAndComeBackCleared) {
  AdjustDeltaSlots slots;
  // Fills the whole set first, so that the later takes can only succeed with slots that were given
  // back.
  for (int32_t i = 0; i < kAdjustDeltaSlotCount; ++i) EXPECT_EQ(TakeAdjustDeltaSlot(&slots), i);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), -1) << "all ten taken";
  AdjustDeltaRotations(&slots, 4)[58] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 4.0f};
  GiveBackAdjustDeltaSlot(&slots, 4);
  GiveBackAdjustDeltaSlot(&slots, 7);
  // The two give-backs out of range must free nothing: after 4 and 7 are taken again the next take
  // finds no slot.
  GiveBackAdjustDeltaSlot(&slots, 10);  // not a slot
  GiveBackAdjustDeltaSlot(&slots, -1);
  EXPECT_EQ(AdjustDeltaRotations(&slots, 4)[58].w, 0.0f);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), 4);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), 7);
  EXPECT_EQ(TakeAdjustDeltaSlot(&slots), -1);
  EXPECT_EQ(AdjustDeltaRotations(&slots, 10), nullptr);
  EXPECT_EQ(TakeAdjustDeltaSlot(nullptr), -1);
}

// A quaternion holds the sine and cosine of half the angle: 0.5 gives z = sin 0.25, about 0.2474,
// and w = cos 0.25, about 0.9689.
hxgl::S_VECTOR4 RotationZ(float angle) { return {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)}; }

// The sample skeleton (two bones, bind rotations identity) with the actor
// manager made on the program heap; two motions whose bone 0 turns by 0
// and by 0.5 about z.
class AdjustDeltaTest : public ActorSampleModelTest {
 protected:
  static constexpr uint32_t kHeapBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ActorSampleModelTest::SetUp();
    // An ASSERT that fails in the base set-up returns only from that function, so this level has
    // to look for the failure and stop by itself. The fixtures built on this one do the same.
    if (HasFatalFailure()) return;
    // The heap needs its arena before the manager is created on it.
    ASSERT_TRUE(GetProgramHeap().heap.Init(HeapArena(), kHeapBytes));
    ASSERT_NE(CreateActorManager(), nullptr);
    flat_ = LoadMotion(0.0f, &flatBytes_);
    turned_ = LoadMotion(0.5f, &turnedBytes_);
    ASSERT_NE(flat_, nullptr);
    ASSERT_NE(turned_, nullptr);
    handles_[0] = ActorMotionData{flat_, 1};
    handles_[1] = ActorMotionData{turned_, 1};
    // A capture is accepted only in this mode; with mode 0 SetAdjustMotions leaves nothing
    // pending.
    adjust_.mode = CActFuncModelAdjustGrFemale::kJiggleMode;
  }
  void TearDown() override {
    // Gives a held delta slot back while the manager that owns the slots still exists. The motions
    // follow, then the actor system, and the heap loses its arena last, the reverse of the set-up.
    // The null checks matter because GoogleTest runs TearDown even after a set-up that stopped
    // early.
    adjust_.Reset();
    if (flat_ != nullptr) flat_->Release();
    if (turned_ != nullptr) turned_->Release();
    DestroyActorSystem();
    ResetActorSystem();
    GetProgramHeap().heap.Init(nullptr, 0);
    ActorSampleModelTest::TearDown();
  }

  static uint8_t* HeapArena() {
    // Static storage keeps the 16 MiB off the stack and lets each test start a heap over the same
    // memory.
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  // Builds a two-frame motion file in memory and loads it. Only node 0 has a track, with one
  // constant key, so the angle is the same at any frame and bone 1 has nothing to differ in. The
  // encoded bytes go to the caller's vector, a fixture member, and so last longer than the motion.
  // The caller releases the result.
  hxgl::CMotionData2* LoadMotion(float angle, std::vector<uint8_t>* bytes) {
    dw::A2gFile file;
    file.frameCount = 2;
    dw::A2gTrack track;
    track.node = 0;
    track.curves.push_back({0, {0}, {dw::A2gConstantKey(0.0f, 0.0f, angle)}});
    file.tracks = {track};
    *bytes = dw::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes->data(), static_cast<uint32_t>(bytes->size()));
    return hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
  }

  CActModelObjectBase* Object() { return &object_; }


  std::vector<uint8_t> flatBytes_;
  std::vector<uint8_t> turnedBytes_;
  hxgl::CMotionData2* flat_ = nullptr;
  hxgl::CMotionData2* turned_ = nullptr;
  ActorMotionData handles_[2];
  CActFuncModelAdjustGrFemale adjust_;
};

TEST_F(AdjustDeltaTest, CaptureTurnsTheSavedPoseByTheWeightedDifference) {
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  ASSERT_EQ(adjust_.capturePending, 1);
  // The pending flag is used up even without a skeleton, and the slot is filled with the identity
  // rotation, whose w is 1.
  adjust_.CaptureDelta(nullptr);  // no skeleton: a slot, but every bone without a delta
  EXPECT_EQ(adjust_.capturePending, 0);
  EXPECT_EQ(adjust_.deltaSlot, 0);
  EXPECT_EQ(AdjustDeltaRotations(&GetActorManager()->deltaSlots, 0)[0].w, 1.0f);

  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  // The capture takes motion B relative to motion A: from 0 to 0.5 about z, so the delta is a turn
  // of 0.5.
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.deltaSlot, 0) << "the held slot is reused";
  EXPECT_EQ(adjust_.motionA, nullptr);
  const hxgl::S_VECTOR4 delta = AdjustDeltaRotations(&GetActorManager()->deltaSlots, 0)[0];
  EXPECT_NEAR(delta.z, RotationZ(0.5f).z, 1e-5f);
  EXPECT_NEAR(delta.w, RotationZ(0.5f).w, 1e-5f);

  // Two saved bones and a record past them that no step may touch.
  hxgl::S_POSE_RECORD saved[3] = {};
  for (hxgl::S_POSE_RECORD& r : saved) r.rotation = RotationZ(0.2f);
  saved[2].rotation = hxgl::S_VECTOR4{9.0f, 9.0f, 9.0f, 9.0f};
  // Half of the 0.5 turn is 0.25, and 0.2 + 0.25 = 0.45 is what bone 0 must show. Bone 1 holds an
  // identity delta, which stays the identity at any weight.
  adjust_.SetAdjustWeight(0.5f);
  adjust_.ApplyDelta(saved, 2);
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f) << "0.2 turned by half of 0.5";
  EXPECT_NEAR(saved[0].rotation.w, RotationZ(0.45f).w, 1e-4f);
  EXPECT_NEAR(saved[1].rotation.z, RotationZ(0.2f).z, 1e-5f) << "bone 1 has no difference";
  EXPECT_EQ(saved[2].rotation.x, 9.0f) << "no bone past the pose";

  // A weight that is no number (a blend ratio gone bad) turns nothing: it
  // ends the delta as a weight of 0 does, the pose stays a pose.
  adjust_.SetAdjustWeight(std::nanf(""));
  adjust_.ApplyDelta(saved, 2);
  EXPECT_EQ(adjust_.deltaActive, 0) << "a weight that is no number ends the delta";
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f);
  EXPECT_NEAR(saved[0].rotation.w, RotationZ(0.45f).w, 1e-4f);

  // The weight that was no number has already ended the delta, so it is switched on again;
  // otherwise the next check would hold without the weight of 0 doing anything.
  adjust_.deltaActive = 1;
  adjust_.SetAdjustWeight(0.0f);
  adjust_.ApplyDelta(saved, 2);
  EXPECT_EQ(adjust_.deltaActive, 0) << "a weight of 0 ends the delta";
  EXPECT_NEAR(saved[0].rotation.z, RotationZ(0.45f).z, 1e-4f);

  adjust_.Reset();
  EXPECT_EQ(adjust_.deltaSlot, -1);
  // The whole mask is compared, so this also shows that the second capture took no further slot.
  EXPECT_EQ(GetActorManager()->deltaSlots.freeMask, kAdjustDeltaAllFree) << "the slot is back";
}

TEST_F(AdjustDeltaTest, MotionsWithoutFramesOrAnotherModeCaptureNothing) {
  ActorMotionData empty{nullptr, 1};
  // The weight is set before the motions because SetAdjustMotions with an empty motion leaves
  // deltaActive at 1 when the weight is positive.
  adjust_.SetAdjustWeight(0.3f);
  adjust_.SetAdjustMotions(&handles_[0], &empty);
  EXPECT_EQ(adjust_.capturePending, 0);
  EXPECT_EQ(adjust_.deltaActive, 1) << "a positive weight keeps an existing delta";
  adjust_.ReplaceAdjustMotions(&handles_[0], &handles_[1]);
  EXPECT_EQ(adjust_.motionA, nullptr) << "nothing pending to replace";
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.deltaSlot, -1);

  adjust_.mode = 0;
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  EXPECT_EQ(adjust_.capturePending, 0);

  // Every slot taken: the capture waits.
  adjust_.mode = CActFuncModelAdjustGrFemale::kJiggleMode;
  AdjustDeltaSlots& slots = GetActorManager()->deltaSlots;
  // A set bit means a free slot, so 0 stands for ten taken ones. The request stays pending after
  // the failed capture and is not dropped.
  slots.freeMask = 0;
  adjust_.SetAdjustMotions(&handles_[0], &handles_[1]);
  adjust_.CaptureDelta(Object());
  EXPECT_EQ(adjust_.capturePending, 1);
  EXPECT_EQ(adjust_.deltaSlot, -1);
  slots.freeMask = kAdjustDeltaAllFree;
}

// The body type comes from the character's officer; the kind, the ids and
// the linked value decide whether it is read and which nodes jiggle.
class StatusWithChara : public CActModuleStatusBase {
 public:
  int32_t GetCharaId() override { return chara; }
  int32_t chara = -1;
};

TEST_F(AdjustDeltaTest, SetupReadsTheBodyTypeOfTheCharactersOfficer) {
  ASSERT_TRUE(AllocateCharacterTable());
  ASSERT_TRUE(AllocateOfficerTable());
  // The lookup runs from character to officer to body type: character 5 has officer 7, whose byte
  // is 1, and character 6 has officer 8, whose byte is 0. Character 9 breaks the chain with
  // officer -1.
  GetCharacterRecord(GetCharacterTable(), 5)->officer = 7;
  GetOfficerRecord(GetOfficerTable(), 7)->master.byteD = 1;
  GetCharacterRecord(GetCharacterTable(), 6)->officer = 8;
  GetOfficerRecord(GetOfficerTable(), 8)->master.byteD = 0;
  GetCharacterRecord(GetCharacterTable(), 9)->officer = -1;
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  // Answers no for the linked value 3 alone, which is the case that must switch the jiggle off.
  services->hasJiggleNodes = [](int32_t c) { return c != 3; };

  struct Case {
    const char* name;
    int32_t kind, chara, c;
    int32_t mode;
    uint8_t alternative, off;
  };
  // Mode is the body type that was read, or -1 when it was not: kinds 10, 90 and 130 are read, 91
  // and 126 are not. The linked value does not touch the mode. From 0 to 1199 it selects the
  // alternative nodes, and hasJiggleNodes then decides jiggleOff; -1 and 1200 leave both at 0.
  const Case cases[] = {
      {"a character of body type 1", 10, 5, -1, 1, 0, 0},
      {"the last kinds of the second range", 130, 5, -1, 1, 0, 0},
      {"body type 0", 90, 6, -1, 0, 0, 0},
      {"a kind outside both ranges", 91, 5, -1, -1, 0, 0},
      {"a kind between the ranges", 126, 5, -1, -1, 0, 0},
      {"a character without an officer", 10, 9, -1, -1, 0, 0},
      {"a character past the table", 10, 2360, -1, -1, 0, 0},
      {"a linked value with jiggle nodes", 10, 5, 1199, 1, 1, 0},
      {"a linked value without them", 10, 5, 3, 1, 1, 1},
      {"a linked value past the range", 10, 5, 1200, 1, 0, 0},
  };
  for (const Case& k : cases) {
    StatusWithChara status;
    status.kind = k.kind;
    status.chara = k.chara;
    CActFuncModelAdjustGrFemale adjust;
    // A start value other than 0 makes it visible that Setup clears the remembered positions.
    adjust.jigglePrevious[0] = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 0.0f};
    adjust.Setup(&status, k.c);
    EXPECT_EQ(adjust.status, &status) << k.name;
    EXPECT_EQ(adjust.mode, k.mode) << k.name;
    EXPECT_EQ(adjust.alternativeNodes, k.alternative) << k.name;
    EXPECT_EQ(adjust.jiggleOff, k.off) << k.name;
    EXPECT_EQ(adjust.jigglePrevious[0].x, 0.0f) << k.name << ": the jiggle starts over";
  }
  CActFuncModelAdjustGrFemale adjust;
  StatusWithChara again;
  again.kind = 10;
  again.chara = 5;
  // By the table above, the value 3 sets both flags and 1200 sets neither, so the second call has
  // to clear them itself.
  adjust.Setup(&again, 3);
  adjust.Setup(&again, 1200);
  EXPECT_EQ(adjust.alternativeNodes, 0) << "a second set-up forgets the first one's nodes";
  EXPECT_EQ(adjust.jiggleOff, 0);
  adjust.Setup(nullptr, -1);
  EXPECT_EQ(adjust.mode, -1) << "no status";
  ReleaseOfficerTable();
  ReleaseCharacterTable();
  adjust.Setup(nullptr, -1);
  StatusWithChara status;
  // The same kind and character gave mode 1 while the tables existed.
  status.kind = 10;
  status.chara = 5;
  adjust.Setup(&status, -1);
  EXPECT_EQ(adjust.mode, -1) << "no tables";
}

TEST(JiggleStepTest, AFarMoveIsPulledToTheReachBeforeTheSpring) {
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 position, previous;
    hxgl::S_VECTOR4 newPosition;
  };
  // f = (25 d + (0, 1, 0)) * 0.1, v = f * 0.1 from rest, new = previous + v.
  const Case cases[] = {
      {"moved 10: the previous position is pulled to 2.5 behind", {10, 0, 0, 0}, {0, 0, 0, 0}, {8.125f, 0.01f, 0, 0}},
      {"moved 1: no pull", {1, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0.01f, 0, 0}},
      {"at rest: the lift alone", {4, 5, 6, 0}, {4, 5, 6, 0}, {4, 5.01f, 6, 0}},
  };
  for (const Case& k : cases) {
    hxgl::S_VECTOR4 position = k.position;
    hxgl::S_VECTOR4 previous = k.previous;
    hxgl::S_VECTOR4 velocity{};
    // The position is both input and output: it goes in where the pose puts the node and comes out
    // where the spring puts it.
    CActFuncModelAdjustGrFemale::StepJiggleNode(&position, &previous, &velocity);
    EXPECT_NEAR(position.x, k.newPosition.x, 1e-5f) << k.name;
    EXPECT_NEAR(position.y, k.newPosition.y, 1e-5f) << k.name;
    EXPECT_NEAR(position.z, k.newPosition.z, 1e-5f) << k.name;
    EXPECT_EQ(previous.x, position.x) << k.name << ": the new position is remembered";
    EXPECT_EQ(previous.y, position.y) << k.name;
  }
  // The velocity carries over, damped.
  hxgl::S_VECTOR4 position{0, 0, 0, 0};
  hxgl::S_VECTOR4 previous{0, 0, 0, 0};
  hxgl::S_VECTOR4 velocity{1.0f, 0, 0, 0};
  CActFuncModelAdjustGrFemale::StepJiggleNode(&position, &previous, &velocity);
  // With no distance to pull on, a tenth of the old velocity is left, and the node moves by that
  // new velocity, not by the old one.
  EXPECT_NEAR(velocity.x, 0.1f, 1e-6f);
  EXPECT_NEAR(position.x, 0.1f, 1e-6f);
}

// The sample skeleton's node map stretched so that two node entries name
// its two bones (bone 0 row 1, bone 1 row 2 of the matrices); every
// other entry names no bone.
class PosedSampleTest : public AdjustDeltaTest {
 protected:
  void SetUp() override {
    AdjustDeltaTest::SetUp();
    if (HasFatalFailure()) return;
    // The map and its length are changed in the object's own skeleton, so the old values are kept
    // and put back in TearDown.
    skeleton_ = const_cast<hxgl::S_MODEL_SKELETON*>(object_.GetSkeleton());
    ASSERT_NE(skeleton_, nullptr);
    ASSERT_EQ(skeleton_->boneCount, 2);
    savedMap_ = skeleton_->nodeMap;
    savedLength_ = skeleton_->mapLength;
    skeleton_->nodeMap = map_;
    // Entry 82 is the last one inside the map; larger node numbers count as past its end.
    skeleton_->mapLength = 83;
    for (hxgl::S_MATRIX44& m : bones_) m = Identity();
    // The count is that of the bones without the root row, so the array holds one matrix more than
    // is passed here.
    object_.SetBoneMatrices(bones_, 2);
  }
  void TearDown() override {
    // The matrices and the map belong to this fixture, so the object has to let go of them before
    // the base fixtures take it down.
    object_.SetBoneMatrices(nullptr, 0);
    if (skeleton_ != nullptr) {
      skeleton_->nodeMap = savedMap_;
      skeleton_->mapLength = savedLength_;
    }
    AdjustDeltaTest::TearDown();
  }
  // The first node gets bone 0 and so bones_[1], the second gets bone 1 and so bones_[2]; the
  // order of the arguments decides which matrix a test has to look at.
  void MapNodes(int32_t first, int32_t second) {
    for (uint16_t& n : map_) n = 0xFFFF;
    map_[first] = 0;
    map_[second] = 1;
  }
  static hxgl::S_MATRIX44 Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

  hxgl::S_MODEL_SKELETON* skeleton_ = nullptr;
  uint16_t* savedMap_ = nullptr;
  uint16_t savedLength_ = 0;
  uint16_t map_[84] = {};
  hxgl::S_MATRIX44 bones_[3] = {};
};

class JiggleApplyTest : public PosedSampleTest {
 protected:
  void SetUp() override {
    PosedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    MapNodes(81, 82);
    bones_[1].m[3][0] = 10.0f;  // node 81
    bones_[2].m[3][1] = 20.0f;  // node 82
  }
};

TEST_F(JiggleApplyTest, FirstFrameRecordsThenTheNodesTrailOnTheSpring) {
  adjust_.Apply(Object(), 0);
  EXPECT_EQ(adjust_.jigglePrevious[0].x, 10.0f) << "the first frame only records";
  EXPECT_EQ(adjust_.jigglePrevious[1].y, 20.0f);
  EXPECT_EQ(bones_[1].m[3][0], 10.0f);

  // Plays the part of the next frame's pose. From the recorded 10 the previous position is pulled
  // to 17.5, and the step adds 0.625, which makes 18.125.
  bones_[1].m[3][0] = 20.0f;  // node 81 jumped by 10
  adjust_.Apply(Object(), 0);
  EXPECT_NEAR(bones_[1].m[3][0], 18.125f, 1e-4f) << "pulled to 2.5 behind, then one spring step";
  EXPECT_NEAR(bones_[1].m[3][1], 0.01f, 1e-5f);
  EXPECT_NEAR(bones_[2].m[3][1], 20.01f, 1e-4f) << "the still node only lifts";
  EXPECT_EQ(bones_[0].m[3][0], 0.0f) << "the root stays";

  // Without this request the move to 50 would be treated as a jump and pulled back. Apply uses the
  // request up and records the new place.
  adjust_.ResetJiggle();
  bones_[1].m[3][0] = 50.0f;
  adjust_.Apply(Object(), 0);
  EXPECT_EQ(bones_[1].m[3][0], 50.0f) << "a reset records again";
  EXPECT_EQ(adjust_.jigglePrevious[0].x, 50.0f);
  EXPECT_EQ(adjust_.resetRequest, 0);
}

TEST_F(JiggleApplyTest, OtherModesTheJiggleOffOrMissingNodesMoveNothing) {
  enum Arrange { kMode0, kJiggleOff, kAlternative, kNoBone };
  const struct {
    const char* name;
    Arrange arrange;
  } cases[] = {
      {"mode 0", kMode0},
      {"the jiggle off", kJiggleOff},
      {"alternative nodes past the map", kAlternative},
      {"a jiggle node without a bone", kNoBone},
  };
  for (const auto& k : cases) {
    adjust_.Reset();
    adjust_.mode = k.arrange == kMode0 ? 0 : CActFuncModelAdjustGrFemale::kJiggleMode;
    adjust_.jiggleOff = k.arrange == kJiggleOff ? 1 : 0;
    adjust_.alternativeNodes = k.arrange == kAlternative ? 1 : 0;
    // Only the second node loses its bone, yet the first must not move either: the jiggle runs
    // with both nodes or not at all.
    map_[82] = k.arrange == kNoBone ? 0xFFFF : 1;
    adjust_.Apply(Object(), 0);
    bones_[1].m[3][0] = 20.0f;
    // Two calls are needed, since a working jiggle only records in the first one. In the second it
    // would pull the 20 back to 18.125.
    adjust_.Apply(Object(), 0);
    EXPECT_EQ(bones_[1].m[3][0], 20.0f) << k.name;
    EXPECT_EQ(bones_[0].m[3][0], 0.0f) << k.name << ": the root stays";
    EXPECT_EQ(adjust_.jigglePrevious[0].x, 0.0f) << k.name;
    bones_[1].m[3][0] = 10.0f;
  }
  // The last case left the jiggle mode on, so it is the null object that has to end this call.
  adjust_.Apply(nullptr, 0);
}

// The grip level moves no node whatever the jiggle nodes hold, keeps the
// status from its set-up, and its reset clears the status and the counter
// but keeps the motion object; the body-type adjuster reaches it.
TEST_F(JiggleApplyTest, TheGripAdjusterKeepsThePoseAndResetsItsCounter) {
  CActFuncModelAdjustGrip grip;
  CActFuncModelAdjustBase* asBase = &grip;
  StatusWithChara status;
  asBase->Setup(&status, 3);
  EXPECT_EQ(grip.status, &status);
  for (int32_t frame = 0; frame < 2; ++frame) {
    // A new place in each frame would show up any trailing, as the node has to stand exactly where
    // the pose put it.
    bones_[1].m[3][0] = 20.0f + static_cast<float>(frame);
    asBase->Apply(Object(), 0);
    EXPECT_EQ(bones_[1].m[3][0], 20.0f + static_cast<float>(frame));
    EXPECT_EQ(bones_[2].m[3][1], 20.0f);
  }
  asBase->Apply(nullptr, 0);

  // The pose is found at a fixed offset inside the motion object, so the buffer reaches just past
  // that offset.
  uint8_t motion[CActFuncModelAdjustAddMotion::kPoseBlockOffset + 16] = {};
  grip.motionObject = motion;
  grip.word = 7;
  asBase->SetAdjustOption(true);
  EXPECT_EQ(grip.option, 1);
  EXPECT_EQ(asBase->GetAdjustMotionPose(), motion + CActFuncModelAdjustAddMotion::kPoseBlockOffset);
  asBase->Reset();
  EXPECT_EQ(grip.status, nullptr);
  EXPECT_EQ(grip.option, 0);
  EXPECT_EQ(grip.motionObject, static_cast<void*>(motion));
  // Reset leaves this field alone, like the motion object.
  EXPECT_EQ(grip.word, 7);

  CActFuncModelAdjustGrFemale body;
  CActFuncModelAdjustGrip* asGrip = &body;
  body.Setup(&status, -1);
  body.option = 1;
  // Called through the grip type on purpose: the reset must clear the status and the option of the
  // derived adjuster too.
  asGrip->Reset();
  EXPECT_EQ(body.status, nullptr);
  EXPECT_EQ(body.option, 0);
}

// The eyes are node entries 62 and 71.
class EyeLineTest : public PosedSampleTest {
 protected:
  void SetUp() override {
    PosedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    MapNodes(62, 71);
    bones_[1].m[3][0] = 4.0f;
    bones_[2].m[3][2] = 7.0f;
    // Each Apply now lowers the timer by 2, which the timer values in the tests count on.
    ASSERT_TRUE(SetFrameRate(2));
  }
  CActFuncModelEyeLine eyes_;
};

TEST_F(EyeLineTest, AHeldMovementTurnsBothEyesAndKeepsThemInPlace) {
  // The small amplitude is 1.5 degrees, here in radians, about 0.02618.
  constexpr float kAngle = 1.5f * 0.017453292f;
  eyes_.SetEyeLineTarget(1, 0, -1, -1);
  eyes_.movement = CActFuncModelEyeLine::kLookRight | CActFuncModelEyeLine::kLookUp |
                   CActFuncModelEyeLine::kSmallAmplitude;
  // Long enough to outlast the frame, so the movement set by hand is used and none is drawn.
  eyes_.timer = 10.0f;
  eyes_.Apply(Object(), 0);
  EXPECT_EQ(eyes_.timer, 8.0f) << "lowered by the frame's two ticks";
  for (int32_t bone = 1; bone <= 2; ++bone) {
    hxgl::S_MATRIX44 expected;
    hxgl::S_MATRIX44 turned;
    const hxgl::S_MATRIX44 start = Identity();
    // Looking right is a positive turn about y, and looking up is a negative turn about x made
    // after it. The order matters, since the two turns do not commute.
    hxgl::MatrixPreRotateY(&turned, &start, kAngle);
    hxgl::MatrixPreRotateX(&expected, &turned, -kAngle);
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(bones_[bone].m[r][c], expected.m[r][c], 1e-6f) << bone;
    }
    EXPECT_NE(bones_[bone].m[0][0], 1.0f) << "turned";
  }
  EXPECT_EQ(bones_[1].m[3][0], 4.0f) << "the translation row is kept";
  EXPECT_EQ(bones_[2].m[3][2], 7.0f);
  EXPECT_EQ(bones_[0].m[0][0], 1.0f) << "the root stays";
}

TEST_F(EyeLineTest, OnlyTheSecondByteOrNeitherMovesNothing) {
  // A movement and a running timer are in place, so an eye line that was active would show in the
  // matrices and lower the timer to 8.
  eyes_.movement = CActFuncModelEyeLine::kLookRight | CActFuncModelEyeLine::kLargeAmplitude;
  eyes_.timer = 10.0f;
  for (int32_t second : {1, 0}) {
    eyes_.SetEyeLineTarget(0, second, 3, 4);
    eyes_.Apply(Object(), 0);
    EXPECT_EQ(eyes_.timer, 10.0f) << second;
    EXPECT_EQ(bones_[1].m[0][0], 1.0f) << second;
    EXPECT_EQ(bones_[2].m[0][0], 1.0f) << second;
  }
  EXPECT_EQ(eyes_.targets[0], 3);
  eyes_.Reset();
  EXPECT_EQ(eyes_.targets[1], -1);
  EXPECT_EQ(eyes_.movement, 0u);
}

// When the timer runs out, a draw below 50 picks a movement: one
// amplitude, a sideways look lasting 30 frames and a straight one 90; a
// draw of 50 or more keeps the old movement.
TEST_F(EyeLineTest, AnExpiredTimerDrawsAMovementOfOneAmplitude) {
  const uint32_t saved = GetRandomSeed();
  int32_t chosen = 0;
  for (uint32_t seed = 1; seed <= 64; ++seed) {
    eyes_.SetEyeLineTarget(1, 0, -1, -1);
    eyes_.movement = 0;
    eyes_.timer = 1.0f;
    SetRandomSeed(seed);
    // Looks at the first draw in advance. The seed is then set again so that Apply meets the same
    // number, and the test knows beforehand which branch it takes.
    const bool draws = (NextRandom() % 100) < 50;
    SetRandomSeed(seed);
    eyes_.Apply(Object(), 0);
    if (!draws) {
      EXPECT_EQ(eyes_.movement, 0u) << seed;
      // The timer goes from 1 down by 2 ticks and is held at 0 instead of becoming -1.
      EXPECT_EQ(eyes_.timer, 0.0f) << seed;
      continue;
    }
    ++chosen;
    // Both amplitude bits are masked together, so a movement with both or with neither equals
    // neither constant and fails.
    const uint32_t amplitude =
        eyes_.movement & (CActFuncModelEyeLine::kSmallAmplitude | CActFuncModelEyeLine::kLargeAmplitude);
    EXPECT_TRUE(amplitude == CActFuncModelEyeLine::kSmallAmplitude ||
                amplitude == CActFuncModelEyeLine::kLargeAmplitude)
        << seed;
    const bool sideways = (eyes_.movement & (CActFuncModelEyeLine::kLookRight | CActFuncModelEyeLine::kLookLeft)) != 0;
    EXPECT_EQ(eyes_.timer, sideways ? 30.0f : 90.0f) << seed;
  }
  // If no seed had drawn a movement, the checks in the loop would have been skipped and the test
  // would have shown nothing.
  EXPECT_GT(chosen, 0);
  // The generator is shared, so later tests get back the seed they would have had.
  SetRandomSeed(saved);
}

// A rider whose hand nodes 23 and 24 stand at x = 23 and x = 24.
class HandsModel : public CActModuleModelBase {
 public:
  HandsModel() {
    for (int32_t i = 0; i < 2; ++i) {
      hands[i] = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
      hands[i].m[3][0] = static_cast<float>(23 + i);
    }
  }
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    return node == 23 || node == 24 ? &hands[node - 23] : nullptr;
  }
  bool IsDrawRequested() override { return drawn; }
  // Option 12 tells that the left hand holds the reins, with its matrix at node 24, and option 13
  // does so for the right hand at node 23.
  bool GetOption12() override { return left; }
  bool GetOption13() override { return right; }
  hxgl::S_MATRIX44 hands[2];
  bool drawn = true, left = false, right = false;
};
using RiderActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, HandsModel,
                                CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                CActModuleBehaviorBase, CActModuleStatusBase>;

// Supplies what the rein adjusters ask of a mount: the row of its model and the actor riding it.
class MountStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return row; }
  CActDataBase* GetRider() const override { return rider; }
  int32_t row = 0;
  CActDataBase* rider = nullptr;
};

// The mount's rein ends are node entries 38 and 39; model row 318 marks
// reins, row 319 does not.
class ReinsTest : public PosedSampleTest {
 protected:
  void SetUp() override {
    PosedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    MapNodes(39, 38);
    ASSERT_TRUE(CreateActorRscSet());
    const int16_t marked = 100;
    // Rows of this table are 22 bytes apart, so row 318 starts 22 * 318 = 6996 bytes into it. The
    // value is copied bytewise because the table is a plain byte array.
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(2).offset + 22 * 318, &marked, 2);
    mount_.kind = 46;
    mount_.row = 318;
    mount_.rider = &rider_;
  }
  void TearDown() override {
    // Goes before the base takes the actor system and the heap away, the reverse of the set-up
    // order.
    DestroyActorRscSet();
    PosedSampleTest::TearDown();
  }
  // Where the left end (node 39) and the right end (node 38) stand.
  float LeftEnd() const { return bones_[1].m[3][0]; }
  float RightEnd() const { return bones_[2].m[3][0]; }
  HandsModel& Hands() { return *static_cast<HandsModel*>(rider_.GetModel()); }

  RiderActor rider_;
  MountStatus mount_;
};

TEST_F(ReinsTest, TheReinEndsGoToTheHandsThatHoldThem) {
  struct Case {
    const char* name;
    bool left, right, drawn;
    int32_t kind, row;
    float leftEnd, rightEnd;
  };
  // An end goes to its own hand when both hold, and a single holding hand gets both ends. An
  // expected 0 means the end was not moved, since the hands stand at 23 and 24.
  const Case cases[] = {
      {"both hands", true, true, true, 46, 318, 24.0f, 23.0f},
      {"the left hand alone holds both", true, false, true, 90, 318, 24.0f, 24.0f},
      {"the right hand alone holds both", false, true, true, 47, 318, 23.0f, 23.0f},
      {"no hand", false, false, true, 46, 318, 0.0f, 0.0f},
      {"a rider not drawn", true, true, false, 46, 318, 0.0f, 0.0f},
      {"a row without reins", true, true, true, 46, 319, 0.0f, 0.0f},
      {"not a mount", true, true, true, 45, 318, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    bones_[1].m[3][0] = 0.0f;
    bones_[2].m[3][0] = 0.0f;
    Hands().left = k.left;
    Hands().right = k.right;
    Hands().drawn = k.drawn;
    mount_.kind = k.kind;
    mount_.row = k.row;
    // A new adjuster for each case, set up after the mount is filled in, so nothing carries over
    // from the case before.
    CActFuncModelAdjustReins reins;
    reins.Setup(&mount_, -1);
    reins.Apply(Object(), 0);
    EXPECT_EQ(LeftEnd(), k.leftEnd) << k.name;
    EXPECT_EQ(RightEnd(), k.rightEnd) << k.name;
  }
  CActFuncModelAdjustReins reins;
  mount_.kind = 46;
  // Row 318 and both holding hands are left from the last case, and the kind is a mount again, so
  // only the missing rider keeps the ends still.
  mount_.rider = nullptr;
  reins.Setup(&mount_, -1);
  reins.Apply(Object(), 0);
  EXPECT_EQ(LeftEnd(), 0.0f) << "no rider";
}

TEST_F(ReinsTest, EventReinsWaitForAnEnabledHolderInPlay) {
  CActFuncModelEventAdjustReins reins;
  reins.Setup(&mount_, -1);
  mount_.owner = &rider_;
  // The four calls to Apply each lack something: first the event is off, then the holder is -1,
  // then slot 5 is empty, and at last the mount has no owner either.
  reins.Apply(Object(), 0);
  reins.SetReinsEvent(true, -1);
  reins.Apply(Object(), 0);
  reins.SetReinsEvent(true, 5);  // no actor in slot 5
  reins.Apply(Object(), 0);
  mount_.owner = nullptr;
  reins.Apply(Object(), 0);
  EXPECT_EQ(LeftEnd(), 0.0f);
  EXPECT_EQ(RightEnd(), 0.0f);
  // The holder is remembered although no actor was found in its slot.
  EXPECT_EQ(reins.holder, 5);
}

}  // namespace
