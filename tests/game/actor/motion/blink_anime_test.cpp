// Blinking: the phase sequence, its random draws, the eyelid operations
// and when the motion module lets the eyes blink.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/motion/act_blink_anime.h"
#include "game/actor/motion/act_module_motion.h"
#include "game/actor/skeleton/bone_operation_list.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/motion/motion_test_fixture.h"

namespace {

// The fixed game mode (flag 0x20) for one scope.
class BlinkFixedMode {
 public:
  // Replaces the whole flag word, not just the bits passed in, so any other mode flag is clear
  // until the destructor puts the saved word back.
  explicit BlinkFixedMode(uint32_t bits) : before_(GetGameModeState()->flagsA.load()) {
    GetGameModeState()->flagsA.store(bits);
  }
  ~BlinkFixedMode() { GetGameModeState()->flagsA.store(before_); }

 private:
  uint32_t before_;
};

// Fixed mode gives a known start, 90 into a wait of 180, so the steps below can name exact times
// without seeding the random generator.
TEST(BlinkAnimeTest, FixedModeSequenceAndOvershoot) {
  BlinkFixedMode fixed(0x20);
  MotionTestModel model;
  model.eyeKind = 0;
  CActBlinkAnime blink;
  blink.Bind(&model);
  ASSERT_TRUE(blink.IsActive());
  EXPECT_EQ(blink.phase, CActBlinkAnime::kOpen);
  EXPECT_FLOAT_EQ(blink.timer, 90.0f);
  EXPECT_FLOAT_EQ(blink.phaseDuration, 180.0f);
  blink.Step(90.0f);
  EXPECT_EQ(blink.phase, CActBlinkAnime::kClosing);
  EXPECT_FLOAT_EQ(blink.phaseDuration, 8.0f);

  // Setting the timer by hand to 4 of 8 puts the lids midway through closing.
  blink.timer = 4.0f;
  auto list = std::make_unique<ActorBoneOpList>();
  blink.Apply(list.get());
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->entries[0].bone, 63);
  EXPECT_EQ(list->entries[1].bone, 72);
  EXPECT_NEAR(list->entries[0].value.y, -0.788891f, 1e-6f);
  EXPECT_EQ(list->entries[1].value.x, 0.0f);
  EXPECT_EQ(list->entries[1].kind, kBoneOpAddVector);

  // From 0, a step of 10 passes the closing length of 8 and leaves 2 for the opening phase.
  // Closure then runs backwards: 1 - 2/8 = 0.75.
  blink.timer = 0.0f;
  blink.Step(10.0f);
  EXPECT_EQ(blink.phase, CActBlinkAnime::kOpening);
  EXPECT_FLOAT_EQ(blink.timer, 2.0f) << "the overshoot carries over";
  EXPECT_FLOAT_EQ(blink.BlinkClosure(), 0.75f);
  blink.Step(6.0f);
  EXPECT_EQ(blink.phase, CActBlinkAnime::kOpen);
  EXPECT_FLOAT_EQ(blink.phaseDuration, 180.0f) << "every wait alike in the fixed modes";
  // Empties the list by hand so the next count shows only what this Apply adds.
  list->count = 0;
  blink.Apply(list.get());
  EXPECT_EQ(list->count, 0u) << "open eyes add nothing";
}

TEST(BlinkAnimeTest, EyeKindsAndRandomDraws) {
  BlinkFixedMode free(0);
  MotionTestModel model;
  struct Case {
    int32_t eyeKind;
    bool active;
    int bone0;
  };
  for (const Case& c : {Case{1, true, 61}, Case{2, true, 65}, Case{3, false, -1}, Case{-1, false, -1}}) {
    model.eyeKind = c.eyeKind;
    CActBlinkAnime blink;
    // Seeding before Bind lets an unchanged seed prove that an inactive model drew nothing.
    SetRandomSeed(1234);
    blink.Bind(&model);
    EXPECT_EQ(blink.IsActive(), c.active) << c.eyeKind;
    if (!c.active) {
      EXPECT_EQ(GetRandomSeed(), 1234u) << "no draw for a model that does not blink";
      blink.Step(500.0f);
      EXPECT_FLOAT_EQ(blink.timer, 0.0f);
      continue;
    }
    // A restart draws twice: the start timer and the wait.
    SetRandomSeed(1234);
    // Replays Bind's draws from the same seed, so the order matters: start timer first, then wait.
    const uint32_t start = RandomInt(180);
    // The cast comes before the subtraction so that low draws go negative: a draw of 3 gives -2, a
    // wait of 180 - 20 = 160.
    const int32_t wait = static_cast<int32_t>(RandomInt(10)) - 5;
    EXPECT_FLOAT_EQ(blink.timer, static_cast<float>(start));
    EXPECT_FLOAT_EQ(blink.phaseDuration, 180.0f + 10.0f * static_cast<float>(wait));
    // Forces the end of the closing phase, since the random start leaves the eyes open and Apply
    // would add nothing.
    blink.phase = CActBlinkAnime::kClosing;
    blink.timer = 8.0f;
    auto list = std::make_unique<ActorBoneOpList>();
    blink.Apply(list.get());
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->entries[0].bone, c.bone0);
    // Closing to opening draws nothing; opening to open draws the wait once.
    const uint32_t seed = GetRandomSeed();
    blink.NextBlinkPhase(false);
    EXPECT_EQ(GetRandomSeed(), seed);
    blink.NextBlinkPhase(false);
    EXPECT_EQ(blink.phase, CActBlinkAnime::kOpen);
    const uint32_t afterWait = GetRandomSeed();
    // Rewinds to the seed held before the wait was drawn; one NextRandom must then land on the
    // same state, which rules out a second draw.
    SetRandomSeed(seed);
    NextRandom();
    EXPECT_EQ(afterWait, GetRandomSeed()) << "one draw for the wait";
  }
}

TEST(BlinkAnimeTest, TheMotionModuleBlinksOnlyWhenAllowed) {
  // The fixed start of 90 lets the same two steps reach the closing phase in every row.
  BlinkFixedMode fixed(0x20);
  MotionTestKit kit;
  const ActorMotionData* m = kit.Motion(200);  // long enough to reach the closing
  struct Case {
    const char* name;
    int32_t detail;
    bool second;
    uint32_t actorFlags;
    int32_t demoKind;
    bool message;
    bool blinks;
  };
  // The last row sets both the second motion and actor flag 8, each of which stops the blink on
  // its own above, and still expects it: the demo message overrides them.
  const Case cases[] = {
      {"plain", 0, false, 0, -1, false, true},
      {"lower detail", 1, false, 0, -1, false, false},
      {"second motion", 0, true, 0, -1, false, false},
      {"actor flag 8", 0, false, 8, -1, false, false},
      {"demo without message", 0, false, 0, 7, false, false},
      {"demo message", 0, true, 8, 8, true, true},
  };
  for (const Case& c : cases) {
    // Static, so the lambdas below can read them without a capture; they are assigned again on
    // each pass because a static is initialised only once.
    static int32_t demoKind;
    static bool message;
    demoKind = c.demoKind;
    message = c.message;
    kit.services->demoRequestKind = [] { return demoKind; };
    kit.services->demoMessageShown = [] { return message; };
    GetActorSystemGlobals().frameFlags.store(c.actorFlags);
    // A new actor for each row keeps blink time from carrying over.
    auto actor = MakeMotionTestActor<CActModuleMotion>();
    actor->model.eyeKind = 0;
    actor->model.detail = c.detail;
    actor->motion.Setup();
    actor->motion.PlayRange(m, 0.0f, -1.0f);
    if (c.second) actor->motion.SetSecondMotion(m, 0.0f, 0.0f);
    // 90 + 90 uses up the wait of 180, and the further 4 stops midway through closing, where a
    // blinking actor adds one operation for each of its two eyelid bones.
    actor->motion.Step(90.0f);  // into the closing phase
    actor->motion.Step(4.0f);
    auto list = std::make_unique<ActorBoneOpList>();
    actor->motion.AddMotionBoneOps(list.get());
    EXPECT_EQ(list->count, c.blinks ? 2u : 0u) << c.name;
  }
  // The frame flags are global and the last row leaves 8 in them, which would stop blinking in
  // later tests.
  ResetActorFrameGlobals();
}

}  // namespace
