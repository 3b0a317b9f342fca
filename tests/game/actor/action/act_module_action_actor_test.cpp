// The demo actor action: the place and rotation the scene gives demo
// actors, event objects and other actors, the fade value as the model's
// cloth warm-up, the head report and the motion bookkeeping, playback with
// the head turn angle, and the prop slots kept in step with the scene.

#include "game/actor/action/act_module_action_actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/math_constants.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

// What the fake scene was told.
struct SceneLog {
  // Actor 300 losing slot 2 is logged as 3002. With eight slots the last decimal digit always
  // holds the slot, so one number tells both.
  std::vector<int32_t> hidden;  // index * 10 + slot
  hxgl::S_VECTOR4 head{};
  hxgl::S_VECTOR4 angles{};
  // Counted apart from the values, because a repeated report of the same head would leave `head`
  // and `angles` unchanged.
  int32_t reports = 0;
  float turn = 0.0f;
  int32_t turns = 0;
  // Bit n stands for slot n, so 0xFF shows slots 0 to 7.
  uint32_t shownMask = 0xFF;
  bool underControl = false;
  int32_t eventType = -1;
  float entryStep = 0.0f;
  float voiceRate = 1.0f;
  // Borrowed from the running test, which usually keeps the motion as a local variable.
  const ActorMotionData* motion = nullptr;
  const ActorMotionData* secondMotion = nullptr;
  bool kind22 = false;
  bool entryActorFlag = false;
};

// The scene hooks are lambdas that capture nothing, so they reach the log through this function.
// There is one log for the whole program, and it keeps its contents from test to test until
// InstallScene clears it.
SceneLog& Scene() {
  static SceneLog log;
  return log;
}

void InstallScene(ActorServices* services) {
  // Without this reset a test would start with the counts of the one before and with motion
  // pointers to locals that are gone.
  Scene() = SceneLog{};
  // The index comes back in z and x tells the two sources apart, 1 for demo actors and 7 for event
  // objects, so a test can see both which hook was asked and for which index.
  services->demoActorPosition = [](int32_t index) { return hxgl::S_VECTOR4{1.0f, 2.0f, static_cast<float>(index), 1.0f}; };
  services->demoActorRotation = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 0.5f, 0.0f, 0.0f}; };
  services->eventObjectPosition = [](int32_t index) { return hxgl::S_VECTOR4{7.0f, 0.0f, static_cast<float>(index), 1.0f}; };
  services->eventObjectRotation = [](int32_t) { return hxgl::S_VECTOR4{0.0f, 1.5f, 0.0f, 0.0f}; };
  services->demoActorFadeValue = [](int32_t) { return 0.25f; };
  services->demoEventType = [] { return Scene().eventType; };
  services->isDemoActorUnderEventControl = [](int32_t) { return Scene().underControl; };
  services->setDemoActorHeadPosition = [](int32_t, const hxgl::S_VECTOR4& v) {
    Scene().head = v;
    ++Scene().reports;
  };
  services->setDemoActorHeadAngles = [](int32_t, const hxgl::S_VECTOR4& v) { Scene().angles = v; };
  services->setDemoActorTurnAngle = [](int32_t, float angle) {
    Scene().turn = angle;
    ++Scene().turns;
  };
  // The shift binds tighter than the `&`. With mask 0xFB, slot 2 gives 0xFB >> 2 = 0x3E, whose
  // lowest bit is 0, so the slot is hidden.
  services->isDemoActorPropShown = [](int32_t, int32_t slot) { return (Scene().shownMask >> slot & 1u) != 0; };
  services->hideDemoActorProp = [](int32_t index, int32_t slot) { Scene().hidden.push_back(index * 10 + slot); };
  services->demoEntryStep = [] { return Scene().entryStep; };
  services->officerVoiceRate = [](int32_t) { return Scene().voiceRate; };
  // Answers the same for every index. When an actor ends up without a motion although one is set
  // here, it is the action's own range check that refused it.
  services->demoActorMotion = [](int32_t) { return Scene().motion; };
  services->demoEntrySecondMotion = [](int32_t) { return Scene().secondMotion; };
  services->isDemoEntryKind22ForActor = [](int32_t) { return Scene().kind22; };
  services->testDemoEntryActorFlag = [](int32_t) { return Scene().entryActorFlag; };
}

class RecordingPosition : public CActModulePositionBase {
 public:
  // Keeps a copy of the vector and not the pointer, so the value can still be read after the stage
  // has returned.
  void SetMotionPosition(const hxgl::S_VECTOR4* p) override { motionPosition = *p; }
  hxgl::S_VECTOR4 motionPosition{};
};

// Gives a fixed head pose with a different number in each used component, so a swapped or dropped
// component shows up in the scene log.
class HeadModel : public CActModuleModelBase {
 public:
  void GetHeadPosition(hxgl::S_VECTOR4* out) override { *out = hxgl::S_VECTOR4{3.0f, 160.0f, 4.0f, 1.0f}; }
  void GetHeadAngles(hxgl::S_VECTOR4* out) override { *out = hxgl::S_VECTOR4{0.1f, 0.2f, 0.3f, 0.0f}; }
  void SetClothWarmUp(float x) override {
    clothWarmUp = x;
    ++warmUps;
  }
  void RequestJiggleReset() override { ++jiggles; }
  float clothWarmUp = 0.0f;
  // A skipped call leaves `clothWarmUp` at its old value, so only this count proves that an
  // actor's cloth was not touched.
  int32_t warmUps = 0;
  int32_t jiggles = 0;
};

// A motion module that logs the playback calls and samples bone 9 as a
// turn of `pitch` about x.
class PlaybackMotion : public CActModuleMotionBase {
 public:
  // The step length is ignored. A test sets `ended` to choose whether AdvanceMotion sees the
  // motion finish.
  bool Step(float) override { return ended; }
  // Always frame 12, the value the tests expect to find in `actionTime` after AdvanceMotion.
  float GetFrame(bool) override { return 12.0f; }
  bool IsCrossFading() override { return fading; }
  // Only the address is kept, and the tests compare addresses. `played` staying null therefore
  // means that no playback was asked for.
  void PlayRange(const ActorMotionData* m, float from, float to) override {
    played = m;
    playedFrom = from;
    playedTo = to;
  }
  void SetSecondMotion(const ActorMotionData* m, float weight, float frame) override {
    second = m;
    secondWeight = weight;
    secondFrame = frame;
  }
  void SetBodyScaleHeight(bool on) override { bodyScale = on; }
  void CrossFadeTo(const ActorMotionData* m, float duration, float elapsed, float from, float to) override {
    fadedTo = m;
    fade[0] = duration;
    fade[1] = elapsed;
    fade[2] = from;
    fade[3] = to;
  }
  void SetModelFlag(bool on) override { modelFlag = on; }
  const ActorMotionData* fadedTo = nullptr;
  // In call order: duration, elapsed, from, to.
  float fade[4] = {};
  bool modelFlag = false;
  void SampleBone(hxgl::S_VECTOR4* rotation, hxgl::S_VECTOR4* translation, const ActorMotionData*, float,
                  int32_t bone) override {
    // The rotation is a quaternion, which holds half the angle: a pitch of 0.3 gives sin 0.15 in x
    // and cos 0.15 in w. The motion and the frame are ignored, so just the bone number is logged.
    sampledBone = bone;
    *rotation = hxgl::S_VECTOR4{std::sin(pitch / 2), 0.0f, 0.0f, std::cos(pitch / 2)};
    *translation = hxgl::S_VECTOR4{};
  }
  bool ended = false;
  bool fading = false;
  float pitch = 0.3f;
  const ActorMotionData* played = nullptr;
  float playedFrom = 0.0f;
  float playedTo = 0.0f;
  const ActorMotionData* second = nullptr;
  // Starts at -1 because 0 is a weight the action really passes; a zero here proves that the call
  // was made.
  float secondWeight = -1.0f;
  float secondFrame = -1.0f;
  bool bodyScale = false;
  int32_t sampledBone = -1;
};

// Wires an action to a plain status and the head model. Tests that need another status class swap
// the pointer in `action_.status`.
class ActorActionTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    // The base runs first, since InstallScene writes into `services_`.
    ActorCoreTest::SetUp();
    InstallScene(&*services_);
    action_.status = &status_;
    action_.model = &model_;
    // 300 is the lowest index treated as a demo actor; the range runs to 449.
    status_.index = 300;
    // The lane picks the lists that notices and create requests go to, which is why the prop tests
    // read entry 2 of each.
    status_.passLane = 2;
  }

  // A motion handle whose data reads as loaded; nothing here reads the
  // data itself.
  const hxgl::CMotionData2* Data() const { return reinterpret_cast<const hxgl::CMotionData2*>(dataBytes_); }
  // The second field marks the motion as loaded; a test passes 0 there for one that is not. Two
  // handles made here share their data but differ in address, which is enough to tell them apart.
  ActorMotionData Loaded() const { return ActorMotionData{Data(), 1}; }

  CActModuleStatusBase status_;
  HeadModel model_;
  CActModuleActionActor action_;
  alignas(16) uint8_t dataBytes_[64] = {};
};

// The rows take both ends of the two index ranges, 300 to 449 and 1252 to 1701, and the neighbour
// just outside each end.
TEST_F(ActorActionTest, TheScenePlacesDemoActorsAndEventObjects) {
  struct Case {
    int32_t index;
    float x;
    float yaw;
  };
  const Case cases[] = {{300, 1.0f, 0.5f}, {449, 1.0f, 0.5f}, {1252, 7.0f, 1.5f}, {1701, 7.0f, 1.5f},
                        {299, 0.0f, 0.0f}, {450, 0.0f, 0.0f}, {1251, 0.0f, 0.0f}, {1702, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    status_.index = c.index;
    RecordingPosition at;
    // Nines are put in first so that an untouched rotation fails. Actors outside both ranges must
    // have theirs written to zero, not left alone.
    at.Rotation = hxgl::S_VECTOR4{9.0f, 9.0f, 9.0f, 9.0f};
    // Both stages run before anything is checked, so the expectations hold for the pair together
    // and do not say which stage wrote which field.
    action_.PositionStageA(&at);
    action_.PositionStageC(&at);
    EXPECT_EQ(at.Rotation.y, c.yaw);
    EXPECT_EQ(at.Rotation.x, 0.0f);
    EXPECT_EQ(at.PreviousPosition.x, c.x);
    EXPECT_EQ(at.motionPosition.x, c.x);
    EXPECT_EQ(at.motionPosition.w, 1.0f);
    EXPECT_EQ(at.motionPosition.z, c.x != 0.0f ? static_cast<float>(c.index) : 0.0f) << "the origin otherwise";
  }
}

TEST_F(ActorActionTest, DemoActorsWarmTheirClothByTheirFadeValueAndEveryActorGetsItsJiggleReset) {
  // The event type is still -1 here, so the cloth gets the scene's fade value of 0.25.
  action_.UpdateModel(&model_);
  EXPECT_EQ(model_.clothWarmUp, 0.25f);
  EXPECT_EQ(model_.jiggles, 0);
  Scene().eventType = 7;
  action_.UpdateModel(&model_);
  EXPECT_EQ(model_.clothWarmUp, 1.0f) << "a whole warm-up during a type-7 demo event";
  // The jiggle reset hangs on this flag and not on the index: it is asked for once, though actor
  // 1300 is an event object whose warm-up is skipped.
  action_.actionFlags |= kActorActionMotionChanged;
  status_.index = 1300;
  action_.UpdateModel(&model_);
  EXPECT_EQ(model_.warmUps, 2) << "an event object's cloth is left alone";
  EXPECT_EQ(model_.jiggles, 1);

  CActModuleCollisionBase collision;
  // Bit 8 is the one to be cleared: 0x1FF without 0x100 leaves 0xFF, and the lower eight bits must
  // survive.
  collision.flags = 0x1FF;
  action_.UpdateCollision(&collision);
  EXPECT_EQ(collision.flags, 0xFFu);
}

TEST_F(ActorActionTest, AdvanceReportsTheHeadAndKeepsTheMotionTime) {
  PlaybackMotion motion;
  action_.Setup();
  action_.totalTime = 10.0f;
  action_.frameStep = 2.0f;
  action_.clockStep = 1.5f;
  // Both flags are raised beforehand to show them being dropped. The fade flag goes because the
  // motion module says it is not cross-fading.
  action_.actionFlags = kActorActionScriptEnd | kActorActionFading;
  motion.ended = true;
  action_.AdvanceMotion(&motion);
  EXPECT_EQ(Scene().head.y, 160.0f);
  EXPECT_EQ(Scene().angles.z, 0.3f);
  // The two twelves have different sources: `actionTime` takes the motion module's frame, while
  // `totalTime` is 10 plus the frame step of 2.
  EXPECT_EQ(action_.actionTime, 12.0f);
  EXPECT_EQ(action_.totalTime, 12.0f);
  EXPECT_EQ(action_.clock, 1.5f);
  EXPECT_EQ(action_.actionFlags, kActorActionMotionEnded) << "the end kept, the script end and the fade cleared";

  // The scene drives the actor: the unit vector w goes back.
  Scene().underControl = true;
  // With the module still cross-fading, the same call must leave the fade flag standing.
  motion.fading = true;
  action_.actionFlags = kActorActionFading;
  // One below the cap, so the frame step of 2 would pass it by one. Floats hold whole numbers of
  // this size exactly, which lets the check ask for equality.
  action_.totalTime = 2160000.0f - 1.0f;
  action_.AdvanceMotion(&motion);
  EXPECT_EQ(Scene().head.y, 0.0f);
  EXPECT_EQ(Scene().head.w, 1.0f);
  EXPECT_EQ(Scene().angles.w, 1.0f);
  EXPECT_EQ(action_.totalTime, 2160000.0f) << "capped";
  EXPECT_NE(action_.actionFlags & kActorActionFading, 0u);

  // Event objects report nothing.
  const int32_t reports = Scene().reports;
  status_.index = 1300;
  action_.AdvanceMotion(&motion);
  EXPECT_EQ(Scene().reports, reports);
}

// The turn is the pitch about x less a quarter circle, brought back into one circle around zero. A
// pitch of -2 gives about -3.571, which is below minus pi, so a full turn is added and 2.712 comes
// out.
TEST_F(ActorActionTest, TurnAnglesWrapIntoTheHalfOpenCircle) {
  const struct {
    float pitch;
    float turn;
  } cases[] = {{0.3f, 0.3f - hxgl::kHalfPi}, {1.5707964f, 0.0f}, {-2.0f, -2.0f - hxgl::kHalfPi + hxgl::kTwoPi}};
  for (const auto& c : cases) {
    const hxgl::S_VECTOR4 q{std::sin(c.pitch / 2), 0.0f, 0.0f, std::cos(c.pitch / 2)};
    // A tolerance is needed because the angle has gone through sine and cosine in single
    // precision.
    EXPECT_NEAR(DemoActorTurnAngle(q), c.turn, 1e-5f) << c.pitch;
  }
}

TEST_F(ActorActionTest, PlaybackPlaysTheMotionsAndReportsTheTurn) {
  PlaybackMotion motion;
  const ActorMotionData main = Loaded();
  const ActorMotionData second = Loaded();
  action_.mainMotion = &main;
  action_.secondMotion = &second;
  // Time and clock differ on purpose: the main motion must start from `actionTime`, 4, and the
  // second motion must be placed by `clock`, 6.
  action_.actionTime = 4.0f;
  action_.clock = 6.0f;
  action_.UpdateMotion(&motion, 1);
  EXPECT_EQ(motion.played, nullptr) << "nothing in mode 1";

  // The first argument belongs to the word FirstFlags reads; this bit goes into the other word,
  // and the body scale depends on it.
  status_.SetFlags(0, 0x1000000);
  action_.UpdateMotion(&motion, 0);
  EXPECT_EQ(motion.played, &main);
  EXPECT_EQ(motion.playedFrom, 4.0f);
  EXPECT_EQ(motion.playedTo, -1.0f);
  EXPECT_EQ(motion.sampledBone, 9);
  EXPECT_EQ(Scene().turns, 1);
  EXPECT_NEAR(Scene().turn, 0.3f - hxgl::kHalfPi, 1e-5f);
  EXPECT_TRUE(motion.bodyScale) << "an edit-data body that is no officer";
  EXPECT_EQ(motion.second, &second);
  EXPECT_EQ(motion.secondWeight, 0.0f);
  EXPECT_EQ(motion.secondFrame, 6.0f);

  // Not played: a main motion that is not loaded, a negative time; no turn
  // report while the scene drives the actor or for an event object.
  PlaybackMotion other;
  // The data pointer is valid here, so it is the zero in the second field alone that must stop
  // playback.
  const ActorMotionData unloaded{Data(), 0};
  action_.mainMotion = &unloaded;
  action_.secondMotion = nullptr;
  action_.UpdateMotion(&other, 0);
  EXPECT_EQ(other.played, nullptr);
  EXPECT_EQ(other.second, nullptr);
  action_.mainMotion = &main;
  action_.actionTime = -1.0f;
  Scene().underControl = true;
  action_.UpdateMotion(&other, 0);
  EXPECT_EQ(other.played, nullptr);
  // Still the one report from the first playback. The count also covers the call with the unloaded
  // motion, which must not report a turn either.
  EXPECT_EQ(Scene().turns, 1);
  Scene().underControl = false;
  status_.index = 1300;
  action_.UpdateMotion(&other, 0);
  EXPECT_EQ(Scene().turns, 1);
}

TEST_F(ActorActionTest, PropSlotsAreReportedOnceEachChange) {
  ActorEventLists& events = manager_->events;
  ActorPairRegistry& pairs = manager_->pairs;
  Scene().shownMask = 0xFB;  // slot 2 hidden
  action_.Setup();
  action_.Decide(false);
  // On the first Decide every slot counts as changed: the seven shown ones each send a notice, and
  // slot 2 goes out as a create request instead.
  EXPECT_EQ(events.noticeCounts[2], 7) << "seven shown slots";
  // The code sits in the upper 16 bits and the index in the lower: 0x12C is 300.
  EXPECT_EQ(events.notices[2][0], 0x0001012Cu) << "code 1, index 300";
  EXPECT_EQ(Scene().hidden, (std::vector<int32_t>{3002}));
  ASSERT_EQ(pairs.createCounts[2], 1u);
  // A hidden slot does two things, a direct call to the scene, logged as 3002, and this request,
  // which carries the slot number as its parameter.
  const PairCreateRequest& hide = pairs.createRequests[2][0];
  EXPECT_EQ(hide.kind, 1);
  EXPECT_EQ(hide.spawnKind, 94);
  EXPECT_EQ(hide.parameter, 2);
  // Remembers what was last reported for the slot: -1 for nothing yet, 0 for hidden, 1 for shown.
  // Decide compares against it, which keeps an unchanged slot quiet.
  EXPECT_EQ(action_.propShown[2], 0);
  EXPECT_EQ(action_.propShown[0], 1);

  action_.Decide(false);
  EXPECT_EQ(events.noticeCounts[2], 7) << "nothing changed";
  EXPECT_EQ(pairs.createCounts[2], 1u);

  // Shown again: one notice, no request; slot 5 hidden now.
  Scene().shownMask = 0xDF;
  // 0xDF has bit 2 set again and bit 5 clear. Slot 2 goes from 0 to 1 and adds the eighth notice;
  // slot 5 goes from 1 to 0 and adds the second request.
  action_.Decide(false);
  EXPECT_EQ(events.noticeCounts[2], 8);
  EXPECT_EQ(pairs.createCounts[2], 2u);
  EXPECT_EQ(pairs.createRequests[2][1].parameter, 5);

  // An event object never touches the slots.
  CActModuleActionActor object;
  object.status = &status_;
  // The status is shared with `action_`, so from here on that actor has index 1300 too.
  status_.index = 1300;
  object.Setup();
  object.Decide(false);
  EXPECT_EQ(events.noticeCounts[2], 8);
  EXPECT_EQ(object.propShown[0], -1);
}

// A spawn parameter the test sets (the character the voice rate is of).
class VoicedStatus : public CActModuleStatusBase {
 public:
  int32_t GetSpawnParam() override { return character; }
  int32_t character = -1;
};

TEST_F(ActorActionTest, TheSceneEntrySetsTheStepWhateverTheCoreHandsIn) {
  VoicedStatus voiced;
  voiced.index = 300;
  action_.status = &voiced;
  Scene().entryStep = 1.0f;  // speed 1.0 at playback rate 2.0
  Scene().voiceRate = 0.5f;
  // An odd starting value, so the expected step of 1 cannot be a leftover.
  action_.frameStep = 3.0f;
  struct Case {
    int32_t character;
    float clockStep;
  };
  // The voice rate applies to characters 0 to 1199 only: there the clock step is 1.0 times 0.5,
  // while -1 and everything from 1200 up keep the full step.
  const Case cases[] = {{1200, 1.0f}, {5000, 1.0f}, {-1, 1.0f}, {0, 0.5f}, {1199, 0.5f}};
  for (const Case& c : cases) {
    voiced.character = c.character;
    // The 7 handed in must leave no trace; the frame step comes from the scene entry.
    action_.AdvanceTime(7.0f);
    EXPECT_EQ(action_.frameStep, 1.0f);
    EXPECT_EQ(action_.clockStep, c.clockStep) << c.character;
  }
  // Holds the step of the call before, which is 1 after several rounds. The next call stops the
  // actor and still finds 1 here.
  EXPECT_EQ(action_.previousStep, 1.0f);
  Scene().entryStep = 0.0f;
  action_.AdvanceTime(1.0f);
  EXPECT_EQ(action_.frameStep, 0.0f) << "no current entry: the actor stands";
  EXPECT_EQ(action_.previousStep, 1.0f);
  // `voiced` ends with this test while `action_` is a member that lives on, so the pointer must
  // not be left aimed at it.
  action_.status = &status_;
}

TEST_F(ActorActionTest, EventControlIsMirroredIntoTheStatus) {
  Scene().underControl = true;
  action_.BeginStep();
  // Both bits, 0x400 and 0x40, are raised together.
  EXPECT_EQ(status_.FirstFlags() & 0x440u, 0x440u);
  Scene().underControl = false;
  // Bit 0x1 is not part of the mirror, so it has to outlast the clearing of 0x440.
  status_.SetFlags(0x1, 0);
  action_.BeginStep();
  EXPECT_EQ(status_.FirstFlags(), 0x1u);
}

TEST_F(ActorActionTest, TheScenesMotionsRestartTheTimeAndClock) {
  const ActorMotionData a = Loaded();
  const ActorMotionData b = Loaded();
  action_.Setup();
  // Time and clock start away from zero to make the restart visible.
  action_.actionTime = 9.0f;
  action_.clock = 4.0f;
  Scene().motion = &a;
  Scene().secondMotion = &b;
  action_.Decide(false);
  EXPECT_EQ(action_.mainMotion, &a);
  EXPECT_EQ(action_.secondMotion, &b);
  EXPECT_EQ(action_.actionTime, 0.0f);
  EXPECT_EQ(action_.clock, 0.0f);
  EXPECT_NE(action_.actionFlags & kActorActionMotionChanged, 0u);

  // Clearing the flag shows that Decide raises it only when the motion differs from the one
  // already held.
  action_.actionFlags = 0;
  action_.actionTime = 5.0f;
  action_.clock = 3.0f;
  action_.Decide(false);
  EXPECT_EQ(action_.actionTime, 5.0f) << "the same motion runs on";
  EXPECT_EQ(action_.clock, 3.0f);
  EXPECT_EQ(action_.actionFlags, 0u);

  // An event object takes its record's motion but no second motion; an
  // actor outside both ranges none.
  status_.index = 1300;
  // The scene still offers both motions. The missing second motion here, and the missing main
  // motion for index 600 below, come from the action's own index checks.
  action_.Decide(false);
  EXPECT_EQ(action_.mainMotion, &a);
  EXPECT_EQ(action_.secondMotion, nullptr);
  status_.index = 600;
  action_.Decide(false);
  EXPECT_EQ(action_.mainMotion, nullptr);
}

TEST_F(ActorActionTest, AScriptedEndReplaysAndFadesBackInTheKind22Demo) {
  PlaybackMotion motion;
  const ActorMotionData main = Loaded();
  action_.mainMotion = &main;
  action_.actionTime = 4.0f;
  action_.endFrame = 60.0f;
  action_.frameStep = 0.5f;
  // With the script end raised, playback takes two steps: the motion is started at `endFrame`, 60,
  // and then cross-faded to the same motion at `actionTime`, 4.
  action_.actionFlags = kActorActionScriptEnd;
  Scene().kind22 = true;
  Scene().entryActorFlag = true;
  status_.SetFlags(0, 0x1000000);
  action_.UpdateMotion(&motion, 0);
  EXPECT_EQ(motion.playedFrom, 60.0f) << "replayed from the scripted end";
  EXPECT_EQ(motion.fadedTo, &main);
  EXPECT_EQ(motion.fade[0], 2.0f);
  // The elapsed part of the fade is the frame step, so the fade is already one step along when it
  // starts.
  EXPECT_EQ(motion.fade[1], 0.5f);
  EXPECT_EQ(motion.fade[2], 4.0f);
  EXPECT_EQ(motion.fade[3], -1.0f);
  EXPECT_TRUE(motion.modelFlag);
  EXPECT_FALSE(motion.bodyScale) << "the entry's model flag takes the place of the body scale";

  // A fresh recorder keeps the first call's values out. Only the scene's two answers change, which
  // shows that the replay needs the kind-22 demo and not just the flag.
  PlaybackMotion plain;
  Scene().kind22 = false;
  Scene().entryActorFlag = false;
  action_.UpdateMotion(&plain, 0);
  EXPECT_EQ(plain.playedFrom, 4.0f);
  EXPECT_EQ(plain.fadedTo, nullptr);
  EXPECT_TRUE(plain.bodyScale);
}

// ------------------------------------------------ request word, scripted demo

TEST_F(ActorActionTest, BeginStepServesTheRequestWordAfterTheMirror) {
  // The request word is found by the actor's index, so 300 must match `status_.index`.
  uint16_t& word = manager_->holdFlags[300];
  word = 0x1 | 0x40;  // hide, and a bit that is not the action's
  action_.BeginStep();
  EXPECT_EQ(status_.FirstFlags() & kStatusInactiveSet, kStatusInactiveSet);
  EXPECT_EQ(word, 0x40) << "only the served bit is cleared";

  // Showing takes two steps. BeginStep clears the request and the 0x18200 bits and raises the
  // pending flag; AdvanceMotion later clears what is left of the inactive set and drops the flag.
  // Between the two calls the actor is only partly shown.
  word = 0x2;
  action_.BeginStep();
  EXPECT_EQ(word, 0);
  EXPECT_EQ(status_.FirstFlags() & 0x18200u, 0u) << "hidden, so shown at once";
  EXPECT_NE(action_.actionFlags & kActorActionShowPending, 0u) << "the display bits wait for AdvanceMotion";
  PlaybackMotion motion;
  action_.AdvanceMotion(&motion);
  EXPECT_EQ(status_.FirstFlags() & kStatusInactiveSet, 0u);
  EXPECT_EQ(action_.actionFlags & kActorActionShowPending, 0u);
}

// The weapon type the scripted motion set is chosen by.
class ArmedStatus : public CActModuleStatusBase {
 public:
  int32_t GetWeaponTypeId() override { return weaponType; }
  int32_t weaponType = 7;
};

// A 61-frame motion as node 5 of motion set 100, which row C1 gives weapon
// type 7 in the running resource set.
class ScriptedDemoTest : public ActorActionTest {
 protected:
  // Being a static constant, it can be used inside the motion lookup lambda without a capture.
  static constexpr int32_t kScriptedSet = 100;

  void SetUp() override {
    ActorActionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // before going on.
    if (HasFatalFailure()) return;
    datawriters::A2gFile file;
    file.frameRate = 60.0f;
    file.frameCount = 61;
    datawriters::A2gTrack track;
    track.node = 0;
    track.curves.push_back({1, {0}, {datawriters::A2gLinearKey({0, 0, 0}, {10, 0, 0})}});
    file.tracks = {track};
    bytes_ = datawriters::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    data_ = hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
    // A failure here skips the test body, but TearDown still runs, which is why it checks `data_`
    // for null.
    ASSERT_NE(data_, nullptr);
    scripted_ = ActorMotionData{data_, 1};
    Script() = &scripted_;
    // Answers for one set and one id, so a wrong set from the table or a wrong node number both
    // end as no motion.
    services_->motionSetMotion = [](int32_t set, int32_t id) -> const ActorMotionData* {
      return set == kScriptedSet && id == 5 ? Script() : nullptr;
    };
    // The resource set has to exist before its tables can be written to below.
    ASSERT_TRUE(CreateActorRscSet());
    const uint16_t set = kScriptedSet;
    // Entries are two bytes wide, so weapon type 7 lies 14 bytes after the start of its row. The
    // copy goes through memcpy because the table is raw bytes.
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(CharaMotionIdTable).offset +
                    2 * (kWeaponTypeRowFirst + 7),
                &set, 2);
    // Index and lane are set again because `armed_` takes the place of the status the base fixture
    // prepared.
    armed_.index = 300;
    armed_.passLane = 2;
    action_.status = &armed_;
    // Must come after the base SetUp, which resets the log.
    Scene().kind22 = true;
  }
  // The resource set goes first, then the motion, and the shared pointer is cleared so that the
  // next test cannot see a released motion.
  void TearDown() override {
    DestroyActorRscSet();
    if (data_ != nullptr) data_->Release();
    Script() = nullptr;
    ActorActionTest::TearDown();
  }
  // Returns a reference to the pointer, so SetUp and TearDown can assign it and the lookup lambda
  // can read it without capturing the fixture.
  static const ActorMotionData*& Script() {
    static const ActorMotionData* motion = nullptr;
    return motion;
  }

  TestAllocator allocator_;
  std::vector<uint8_t> bytes_;
  hxgl::CMotionData2* data_ = nullptr;
  ActorMotionData scripted_;
  ArmedStatus armed_;
};

TEST_F(ScriptedDemoTest, TheKind22DemoPlaysTheScriptedMotionUntilItsEnd) {
  const ActorMotionData record = Loaded();
  Scene().motion = &record;
  action_.Setup();
  action_.Decide(false);
  EXPECT_EQ(action_.mainMotion, &scripted_) << "in place of the record's motion";
  EXPECT_NE(action_.actionFlags & kActorActionMotionChanged, 0u);

  // The end lies a little before the last frame: 59.999285 frames at 60 per second is about
  // 0.999988 seconds.
  const float end = (61.0f - 1.000715f) / 60.0f;
  action_.actionFlags = 0;
  // A thousandth of a second short of the end, so neither the flag nor the time may change.
  action_.actionTime = end - 0.001f;
  action_.Decide(false);
  EXPECT_EQ(action_.actionFlags & kActorActionScriptEnd, 0u);
  EXPECT_EQ(action_.actionTime, end - 0.001f);

  // Landing exactly on the end already counts as reaching it. Decide then keeps the end in
  // `endFrame` and restarts the time at 0, and the playback below relies on both.
  action_.actionTime = end;
  action_.Decide(false);
  EXPECT_NE(action_.actionFlags & kActorActionScriptEnd, 0u);
  EXPECT_EQ(action_.endFrame, end);
  EXPECT_EQ(action_.actionTime, 0.0f);

  PlaybackMotion motion;
  action_.UpdateMotion(&motion, 0);
  EXPECT_EQ(motion.playedFrom, end) << "replayed from the end, then faded back";
  EXPECT_EQ(motion.fadedTo, &scripted_);
  action_.AdvanceMotion(&motion);
  EXPECT_EQ(action_.actionFlags & kActorActionScriptEnd, 0u) << "cleared by AdvanceMotion";

  // The record's own motion is never scripted: no end however far it runs.
  Scene().kind22 = false;
  action_.Decide(false);
  EXPECT_EQ(action_.mainMotion, &record);
  // Cleared after the switch back to the record's motion, so that the next check sees only what
  // the long run time causes.
  action_.actionFlags = 0;
  action_.actionTime = 500.0f;
  action_.Decide(false);
  EXPECT_EQ(action_.actionFlags & kActorActionScriptEnd, 0u);
  EXPECT_EQ(action_.actionTime, 500.0f);
}

TEST_F(ScriptedDemoTest, NoScriptedMotionInTheGalleriesOrWithoutASet) {
  struct Case {
    uint32_t mode;
    int32_t weaponType;
    const char* what;
  };
  // The gallery rows use weapon type 7, which does have a set, so the mode must be what refuses
  // it. The other two rows run in mode 0 and fail on the weapon type.
  const Case cases[] = {{kActorModeGallery, 7, "the gallery's display"},
                        {kActorModeEditGallery, 7, "the edit screens' display"},
                        {0, 8, "a weapon type whose row names no set"},
                        {0, 125, "a weapon type past the row"}};
  for (const Case& c : cases) {
    GetActorSystemGlobals().frameFlags = c.mode;
    armed_.weaponType = c.weaponType;
    // Set beforehand so that a null afterwards proves Decide took the motion away.
    action_.mainMotion = &scripted_;
    action_.Decide(false);
    EXPECT_EQ(action_.mainMotion, nullptr) << c.what;
  }
  // The frame flags are global and would otherwise carry the gallery mode into later tests.
  GetActorSystemGlobals().frameFlags = 0;
}

TEST_F(ScriptedDemoTest, TheScenesPropSlotsRestDuringTheKind22Demo) {
  // Slots 0 to 3 are shown and 4 to 7 hidden, so either kind of report would show up if the demo
  // let one through.
  Scene().shownMask = 0x0F;
  action_.Setup();
  action_.Decide(false);
  EXPECT_EQ(manager_->events.noticeCounts[2], 0);
  EXPECT_EQ(manager_->pairs.createCounts[2], 0u);
  EXPECT_TRUE(Scene().hidden.empty());
  EXPECT_EQ(action_.propShown[0], -1) << "still to be reported once the demo ends";
  Scene().kind22 = false;
  action_.Decide(false);
  // Nothing was recorded during the demo, so all eight slots are still at -1 and go out at once:
  // four notices and four requests.
  EXPECT_EQ(manager_->events.noticeCounts[2], 4);
  EXPECT_EQ(manager_->pairs.createCounts[2], 4u);
}

}  // namespace
