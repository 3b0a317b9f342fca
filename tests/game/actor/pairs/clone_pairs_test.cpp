// The clone and summon pairs: their offsets, motion classes and mirror
// layouts; the set-up, steps and ending of each kind on a real actor
// manager; and the creation drain handing a trace its delay and span.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_mirror_clone.h"
#include "game/actor/action/act_module_action_trace_clone.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/pairs/act_pair_clone_unit.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

constexpr float kClonePi = hxgl::kPi;

// A position module with a motion base and a pre-collision position of its
// own, as the motion- and collision-driven modules keep them.
class ClonePosition : public CActModulePositionBase {
 public:
  // Only x, y and z are added, so the base keeps its w of 1. Position is left alone, which lets a
  // test tell whether a pair moved the motion base, the position or both.
  void AddMotionOffset(const hxgl::S_VECTOR4* d) override {
    motionBase.x += d->x;
    motionBase.y += d->y;
    motionBase.z += d->z;
  }
  // This and the next getter return the address of the live field, so a value a test writes into
  // motionBase or settled is what a pair reads at its next step.
  const hxgl::S_VECTOR4* GetMotionPosition() override { return &motionBase; }
  const hxgl::S_VECTOR4* GetPreCollisionPosition() override { return &settled; }
  hxgl::S_VECTOR4 motionBase{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 settled{0.0f, 0.0f, 0.0f, 1.0f};
};

// Keeps what a pair writes so that it can be read back. ClearMasterInput also counts its calls,
// because after a first release a null master alone could not show whether a second release
// touched the module again.
class CloneInput : public CActModuleInputBase {
 public:
  void SetDirection(float d, uint32_t time) override {
    direction = d;
    directionTime = time;
  }
  void SetInputWord(uint64_t w) override { word = w; }
  float GetDirection() override { return direction; }
  uint64_t GetInputWord() override { return word; }
  void SetMasterInput(CActModuleInputBase* m) override { master = m; }
  void ClearMasterInput() override {
    master = nullptr;
    ++cleared;
  }
  CActModuleInputBase* master = nullptr;
  int32_t cleared = 0;
  float direction = kNoDirection;
  uint32_t directionTime = 0;
  uint64_t word = 0;
};

// Moves nothing: it remembers the last motion it was told to copy to and counts the calls that
// apply it to a position. A test can thus check the direction of the copy, from owner to clone.
class CloneMotion : public CActModuleMotionBase {
 public:
  void CopyToMotion(CActModuleMotionBase* other) override { copiedTo = other; }
  void ApplyToPosition(CActModulePositionBase*) override { ++applied; }
  CActModuleMotionBase* copiedTo = nullptr;
  int32_t applied = 0;
};

class CloneModel : public CActModuleModelBase {
 public:
  void UpdateWorldMatrices(CActModulePositionBase*) override { ++attached; }
  int32_t attached = 0;
};

// The test sets both values by hand to stand for what the owner is doing. The default state of -1
// matches none of the codes the tests use, so a state-driven branch stays off until a test turns
// it on.
class CloneOwnerAction : public CActModuleActionBase {
 public:
  int32_t GetNodeId() override { return nodeId; }
  bool TestActionState(int32_t code) override { return code == state; }
  int32_t nodeId = -1;
  int32_t state = -1;
};

// The three actor types share these fake modules and differ only in action and status. The trace
// and mirror actors carry the real action and status modules, so the flags and timers checked on
// them are the ones the game code writes.
template <typename Action, typename Status>
using CloneActorOf = CActDataTmpl<Action, CActModuleCollisionBase, CloneInput, CloneModel, CloneMotion,
                                  ClonePosition, CActModuleEffectBase, CActModuleBehaviorBase, Status>;
using CloneOwnerActor = CloneActorOf<CloneOwnerAction, CActModuleStatusBase>;
using TraceCloneActor = CloneActorOf<CActModuleActionTraceClone, CActModuleStatusCloneUnit>;
using MirrorCloneActor = CloneActorOf<CActModuleActionMirrorClone, CActModuleStatusCloneUnit>;

constexpr int32_t kTraceCloneKind = 69;
constexpr int32_t kMirrorCloneKind = 71;

// The size callback in SetUp gives this one answer for whatever kind it is asked about, and the
// build callback places its actor straight into the block. The size must therefore cover the
// largest of the three types; a new actor type has to be added here as well as there.
constexpr uint32_t LargestCloneActor() {
  uint32_t size = sizeof(CloneOwnerActor);
  if (sizeof(TraceCloneActor) > size) size = sizeof(TraceCloneActor);
  if (sizeof(MirrorCloneActor) > size) size = sizeof(MirrorCloneActor);
  return size;
}

// One recorded call of the directed effect service. Of the place only x is kept, and a null
// direction is stored as a zero vector, so the two cannot be told apart afterwards.
struct SummonEffectCall {
  int32_t entry;
  float x;
  CActDataBase* actor;
  CActDataBase* towards;
  hxgl::S_VECTOR4 direction;
};
// The service callback captures nothing and so cannot reach the fixture; it records here instead.
// The list outlives a single test, which is why SetUp empties it.
std::vector<SummonEffectCall>& SummonEffects() {
  static std::vector<SummonEffectCall> calls;
  return calls;
}

class ClonePairTest : public PooledActorManagerTest {
 protected:
  void SetUp() override {
    SummonEffects().clear();
    // The services are installed before the effect entry is replaced, so that the recording
    // callback is the one left in place when the manager starts.
    InstallActorPairServices(&*services_);
    services_->spawnPairEffectDirected = [](int32_t entry, const hxgl::S_VECTOR4* direction, const hxgl::S_VECTOR4* at,
                                            CActDataBase* actor, CActDataBase* towards) {
      SummonEffects().push_back(
          {entry, at->x, actor, towards, direction != nullptr ? *direction : hxgl::S_VECTOR4{}});
    };
    StartManager([](int32_t) -> uint32_t { return LargestCloneActor(); },
                 [](int32_t kind, void* block) -> CActDataBase* {
                   if (kind == kTraceCloneKind) return new (block) TraceCloneActor();
                   if (kind == kMirrorCloneKind) return new (block) MirrorCloneActor();
                   return new (block) CloneOwnerActor();
                 });
  }

  // The cast holds only for kinds that the build callback turns into a CloneOwnerActor, that is
  // any but 69 and 71. Use Trace or Mirror for those two.
  CloneOwnerActor* Unit(int32_t index, int32_t kind = 0) {
    return static_cast<CloneOwnerActor*>(PlaceTestActor(manager_, kind, index));
  }
  TraceCloneActor* Trace(int32_t index) { return static_cast<TraceCloneActor*>(PlaceTestActor(manager_, kTraceCloneKind, index)); }
  // The clone's number goes into the first request word, where the mirror pair finds it. It
  // selects the side and distance of the clone: number 3 ends up at +2d on the line layout.
  MirrorCloneActor* Mirror(int32_t index, int32_t number) {
    auto* actor = static_cast<MirrorCloneActor*>(PlaceTestActor(manager_, kMirrorCloneKind, index));
    if (actor != nullptr) actor->status.requestWords[0] = number;
    return actor;
  }
  // A pair made as the drain makes it: built, the source passed, set up.
  template <typename Pair>
  Pair* Make(int32_t kind, CActDataBase* owner, CActDataBase* partner, const uint8_t* source) {
    // Setup is left to the caller, because delay, span and the link value have to be in place
    // before it runs. The pair is given the record's address, so the record must live as long as
    // the pair is used, and a test may change its bytes between steps.
    auto* pair = static_cast<Pair*>(CreateActorPair(manager_, owner, partner, kind));
    if (pair == nullptr) return nullptr;
    if (source != nullptr) pair->SetSourceData(reinterpret_cast<uintptr_t>(source));
    return pair;
  }
  // The queue is filled from the front, so the first null entry ends the search.
  bool Deferred(const CActDataBase* actor) const {
    for (const CActDataBase* queued : manager_->deferredDeletions) {
      if (queued == nullptr) return false;
      if (queued == actor) return true;
    }
    return false;
  }
  // Position, motion base and pre-collision position start out equal, so the owner has no pending
  // correction. A test then shifts just one of them to see which step reacts to it.
  static void Place(CloneOwnerActor* owner, float x, float z, float heading) {
    owner->position.Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    owner->position.motionBase = owner->position.Position;
    owner->position.settled = owner->position.Position;
    owner->position.Rotation.y = heading;
  }
};

// Compares x, y and z to within a thousandth and ignores w; a test that cares about w checks it on
// its own.
void ExpectCloneNear(const hxgl::S_VECTOR4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-3f) << what;
  EXPECT_NEAR(v.y, y, 1e-3f) << what;
  EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

}  // namespace

// ----------------------------------------------------------------- arithmetic

TEST(CloneArithmetic, MotionClassesByTheirBounds) {
  // The ids sit on both sides of each boundary: 1573 is the last of class 1 and 1574 the first of
  // class 2. Ids between the ranges, such as 1710 to 2999, and negative ids give class 0.
  struct Case {
    int32_t id, motionClass;
  } cases[] = {{1540, 0}, {1541, 1}, {1573, 1}, {1574, 2}, {1606, 2}, {1607, 3}, {1639, 3}, {1640, 4},
               {1709, 4}, {1710, 0}, {2999, 0}, {3000, 5}, {3213, 5}, {3214, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetMotionClass(c.id), c.motionClass) << c.id;
  EXPECT_EQ(FirstMotionOfClass(1), 1541);
  EXPECT_EQ(FirstMotionOfClass(4), 1640);
  // Class 5 does have motions, from 3000 on, but this lookup gives no first one for it and answers
  // -1, as it does for class 0.
  EXPECT_EQ(FirstMotionOfClass(5), -1);
  EXPECT_EQ(FirstMotionOfClass(0), -1);
}

TEST(CloneArithmetic, OffsetsAreTurnedByTheHeading) {
  uint8_t clone[12] = {};
  // Bytes 8, 9 and 10 are the x, y and z offsets in whole units. The turn gives x' = x cos + z sin
  // and z' = z cos - x sin, so (200, 10) at a quarter turn becomes (10, -200), while y is
  // unchanged.
  clone[8] = 200;  // unsigned: 200, not -56
  clone[9] = 3;
  clone[10] = 10;
  ExpectCloneNear(ComputeCloneOffset(clone, 0.0f), 200.0f, 3.0f, 10.0f, "no heading");
  ExpectCloneNear(ComputeCloneOffset(clone, kClonePi / 2.0f), 10.0f, 3.0f, -200.0f, "a quarter turn: z goes to x");
  EXPECT_EQ(ComputeCloneOffset(nullptr, 1.0f).x, 0.0f);

  uint8_t summon[13] = {};
  hxgl::S_VECTOR4 v{};
  // Byte 2 is the mode and decides how the rest is read. In mode 23 bytes 8 to 10 are signed and
  // count in fives: -4, 2 and 6 give -20, 10 and 30.
  summon[2] = 23;
  summon[8] = static_cast<uint8_t>(-4);
  summon[9] = 2;
  summon[10] = 6;
  ASSERT_TRUE(ComputeSummonOffset(summon, 0.0f, &v));
  ExpectCloneNear(v, -20.0f, 10.0f, 30.0f, "mode 23: signed steps of 5");
  // Mode 33 takes x and z from bytes 6 and 7 in tens, here 30 and -20, and the half turn flips
  // both signs. Byte 9 still holds 2 from above, yet the height comes out 0, as this mode has
  // none.
  summon[2] = 33;
  summon[6] = 3;
  summon[7] = static_cast<uint8_t>(-2);
  ASSERT_TRUE(ComputeSummonOffset(summon, kClonePi, &v));
  ExpectCloneNear(v, -30.0f, 0.0f, 20.0f, "mode 33: steps of 10, turned half round");
  summon[2] = 25;
  EXPECT_FALSE(ComputeSummonOffset(summon, 0.0f, &v)) << "no vector for other modes";
  EXPECT_FALSE(ComputeSummonOffset(nullptr, 0.0f, &v));
}

TEST(CloneArithmetic, MirrorFanOpensOverItsOpeningTime) {
  uint8_t record[12] = {};
  record[6] = 1;   // fan behind
  record[7] = 30;  // degrees
  record[8] = 100;
  record[11] = 10;  // frames to open
  const hxgl::S_VECTOR4 base{500.0f, 20.0f, 700.0f, 1.0f};
  hxgl::S_VECTOR4 at{};
  float heading = 0.0f;
  // At frame 0 the opening fraction is 0, so the fan angle is 0 for every clone number and the
  // turn about the point behind leads back to the start.
  for (int32_t n = 0; n < 4; ++n) {
    ASSERT_TRUE(MirrorPlacement(record, base, 0.0f, n, 0.0f, &at, &heading));
    ExpectCloneNear(at, 500.0f, 20.0f, 700.0f, "closed at frame 0: on the owner's base");
    EXPECT_NEAR(heading, 0.0f, 1e-6f);
  }
  hxgl::S_VECTOR4 first{}, second{};
  float h0 = 0.0f, h1 = 0.0f;
  ASSERT_TRUE(MirrorPlacement(record, base, 0.0f, 0, 25.0f, &first, &h0));
  ASSERT_TRUE(MirrorPlacement(record, base, 0.0f, 1, 25.0f, &second, &h1));
  // Degrees to radians. With 30 degrees and a distance of 100, clone 0 stands at x = 500 + 50 and
  // z = 600 + 86.6, on a circle about (500, 600).
  const float a = 30.0f * 0.017453292f;
  // Clone 0 turns by +a about the point 100 behind, clone 1 by -a.
  ExpectCloneNear(first, 500.0f + 100.0f * std::sin(a), 20.0f, 700.0f - 100.0f + 100.0f * std::cos(a), "clone 0 open");
  EXPECT_NEAR(first.x - 500.0f, 500.0f - second.x, 1e-3f) << "clones 0 and 1 stand on opposite sides";
  EXPECT_NEAR(h0, a, 1e-5f) << "fully open after 10 frames, not wider at 25";
  EXPECT_NEAR(h1, -a, 1e-5f);
  hxgl::S_VECTOR4 half{};
  // Frame 5 of 10 is half open, and clone 2 belongs to the second pair, which turns twice as far:
  // 2 * 30 * 0.5 gives 30 degrees, the same as clone 0 fully open.
  ASSERT_TRUE(MirrorPlacement(record, base, 0.0f, 2, 5.0f, &half, &h0));
  EXPECT_NEAR(h0, 2.0f * a * 0.5f, 1e-5f) << "clone 2 at k = 2, half open";

  record[11] = 0;  // no opening time: open at once, not a division by zero
  ASSERT_TRUE(MirrorPlacement(record, base, 0.0f, 0, 0.0f, &half, &h0));
  EXPECT_NEAR(h0, a, 1e-5f);
  EXPECT_FALSE(std::isnan(half.x));
}

TEST(CloneArithmetic, MirrorLineAndRingLayouts) {
  uint8_t line[12] = {};
  line[6] = 2;
  line[7] = 90;  // the line runs across the owner's facing
  line[8] = 50;
  const hxgl::S_VECTOR4 base{0.0f, 0.0f, 0.0f, 1.0f};
  // The clone number gives both side and distance: even numbers take the negative side, odd ones
  // the positive, and each further pair stands one more step of 50 out. The frame of 7 passed
  // below changes nothing while the sweep is 0.
  const float expected[4] = {-50.0f, 50.0f, -100.0f, 100.0f};
  for (int32_t n = 0; n < 4; ++n) {
    hxgl::S_VECTOR4 at{};
    // Starts at 1 so that the 0 expected below proves the heading was written, not just left as it
    // was.
    float heading = 1.0f;
    ASSERT_TRUE(MirrorPlacement(line, base, 0.0f, n, 7.0f, &at, &heading)) << n;
    ExpectCloneNear(at, expected[n], 0.0f, 0.0f, "sweep 0 keeps -d, +d, -2d, +2d");
    EXPECT_EQ(heading, 0.0f) << "the line keeps the owner's heading";
  }
  // The sweep is multiplied by the frame: 2 * 10 = 20, so clone 1 goes from +50 to +30, towards
  // the other end of the line.
  line[10] = 2;  // sweep: 2 units a frame towards the far side
  hxgl::S_VECTOR4 at{};
  float heading = 0.0f;
  ASSERT_TRUE(MirrorPlacement(line, base, 0.0f, 1, 10.0f, &at, &heading));
  ExpectCloneNear(at, 30.0f, 0.0f, 0.0f, "clone 1 swept back by 20");

  uint8_t ring[12] = {};
  ring[6] = 0;
  ring[7] = 90;
  // The ring counts its distance in fives, so 20 means a centre at (0, 100). Clone n turns by (n +
  // 1) * 90 degrees about it, beginning from the owner's place: clone 0 reaches (-100, 100) and
  // clone 1 the far side at (0, 200).
  ring[8] = 20;  // 100 units ahead
  ASSERT_TRUE(MirrorPlacement(ring, base, 0.0f, 0, 0.0f, &at, &heading));
  ExpectCloneNear(at, -100.0f, 0.0f, 100.0f, "clone 0 a quarter round the point ahead");
  EXPECT_NEAR(heading, kClonePi / 2.0f, 1e-5f);
  ASSERT_TRUE(MirrorPlacement(ring, base, 0.0f, 1, 0.0f, &at, &heading));
  ExpectCloneNear(at, 0.0f, 0.0f, 200.0f, "clone 1 half round");

  ring[6] = 3;
  EXPECT_FALSE(MirrorPlacement(ring, base, 0.0f, 0, 0.0f, &at, &heading)) << "no placement for other layouts";
  EXPECT_FALSE(MirrorPlacement(nullptr, base, 0.0f, 0, 0.0f, &at, &heading));
}

// --------------------------------------------------------------------- kind 8

TEST_F(ClonePairTest, CloneSetupOffsetsTurnsAndTakesTheInput) {
  // The turn byte counts in steps of 5 degrees, so 18 is a quarter and 36 a half turn. The latter
  // takes 0.5 past pi and wraps to 0.5 - pi. The value 255 means no turn at all, not 1275 degrees.
  struct Case {
    uint8_t turn;
    float heading;  // of the clone, which starts at 0.5
  } cases[] = {{255, 0.5f}, {36, 0.5f - kClonePi}, {0, 0.5f}, {18, 0.5f + kClonePi / 2.0f}};
  int32_t index = 10;
  for (const Case& c : cases) {
    CloneOwnerActor* owner = Unit(index++);
    CloneOwnerActor* clone = Unit(index++);
    // The owner stands at x = 100 but the clone at the origin. The expected (0, -40) shows that
    // Setup adds the turned offset to the clone's own place and does not move it to the owner
    // first.
    Place(owner, 100.0f, 0.0f, kClonePi / 2.0f);
    clone->position.Rotation.y = 0.5f;
    uint8_t record[12] = {};
    record[8] = 40;
    record[11] = c.turn;
    auto* pair = Make<CActPairLv1CloneUnit>(kCloneUnitPairKind, owner, clone, record);
    ASSERT_NE(pair, nullptr);
    pair->Setup();
    EXPECT_NEAR(clone->position.Rotation.y, c.heading, 1e-5f) << int{c.turn};
    ExpectCloneNear(clone->position.Position, 0.0f, 0.0f, -40.0f, "the offset turned by the owner's heading");
    ExpectCloneNear(clone->position.motionBase, 0.0f, 0.0f, -40.0f, "the motion base moved with it");
    EXPECT_EQ(clone->input.master, &owner->input);
    EXPECT_EQ(pair->partnerHandle, MakeActorHandle(clone));
  }
}

TEST_F(ClonePairTest, CloneEndsOnAClassChangeButNotForClassFive) {
  CloneOwnerActor* owner = Unit(3);
  CloneOwnerActor* clone = Unit(4);
  // Setup stores the class of the owner's motion, and PostUpdate compares the current one with it.
  // Moving from 1580 to 1606 stays within class 2, while 1607, one further, is class 3 and ends
  // the pair.
  owner->action.nodeId = 1580;  // class 2
  auto* pair = Make<CActPairLv1CloneUnit>(kCloneUnitPairKind, owner, clone, nullptr);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  EXPECT_EQ(pair->motionClass, 2);
  EXPECT_FALSE(pair->PostUpdate());
  owner->action.nodeId = 3100;
  EXPECT_FALSE(pair->PostUpdate()) << "class 5 keeps the clone";
  owner->action.nodeId = 1606;
  EXPECT_FALSE(pair->PostUpdate());
  owner->action.nodeId = 1607;
  EXPECT_TRUE(pair->PostUpdate()) << "class 3";
  // Back to a motion of the stored class, so that only the flag can end the pair now. The end bit
  // lies in the upper half of the 64-bit flags, hence the shift by 32.
  owner->action.nodeId = 1580;
  owner->action.actionFlags |= uint64_t{0x40} << 32;
  EXPECT_TRUE(pair->PostUpdate()) << "the owner's end bit";
}

TEST_F(ClonePairTest, CloneFollowsUnlessItsFollowModeIsOne) {
  CloneOwnerActor* owner = Unit(3);
  CloneOwnerActor* clone = Unit(4);
  Place(owner, 0.0f, 0.0f, 0.0f);
  uint8_t record[12] = {};
  record[8] = 30;
  record[11] = 255;
  auto* pair = Make<CActPairLv1CloneUnit>(kCloneUnitPairKind, owner, clone, record);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  // Only the motion base moves, not Position, as after a motion step before physics. The clone's
  // base goes to 500 + 30, and its position is shifted by the change of its base, from 30 to 530.
  owner->position.motionBase = hxgl::S_VECTOR4{500.0f, 10.0f, 200.0f, 1.0f};
  owner->position.Rotation = hxgl::S_VECTOR4{0.1f, 0.0f, 0.2f, 0.0f};
  // An odd value, so that a copy or addition over the whole vector would show in the check below.
  clone->position.Position.w = 7.0f;
  pair->StepPrePhysics();
  ExpectCloneNear(clone->position.motionBase, 530.0f, 10.0f, 200.0f, "the clone's base on the target");
  ExpectCloneNear(clone->position.Position, 530.0f, 10.0f, 200.0f, "its position moved by the same step");
  EXPECT_EQ(clone->position.Position.w, 7.0f) << "the fourth component kept";
  EXPECT_EQ(clone->position.Rotation.z, 0.2f) << "the owner's rotation";

  // The pair still points at this record, so the new follow mode takes effect at the next step
  // without another Setup.
  record[6] = 1;
  owner->position.motionBase.x = 900.0f;
  pair->StepPrePhysics();
  EXPECT_NEAR(clone->position.Position.x, 530.0f, 1e-3f) << "follow mode 1 leaves the clone alone";
}

TEST_F(ClonePairTest, ReleaseDeletesALivePartnerAndLeavesAGoneOneAlone) {
  CloneOwnerActor* owner = Unit(3);
  CloneOwnerActor* clone = Unit(4);
  auto* pair = Make<CActPairLv1CloneUnit>(kCloneUnitPairKind, owner, clone, nullptr);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  ASSERT_EQ(clone->input.master, &owner->input);
  // Release detaches the input, queues the partner for deletion, requests removal of its pairs and
  // then leaves the invalid handle behind. That handle makes the second call find no partner, so
  // the clear count stays at 1.
  pair->Release();
  EXPECT_EQ(clone->input.master, nullptr) << "the input lets go of its master";
  EXPECT_TRUE(Deferred(clone)) << "deleted the deferred way";
  EXPECT_EQ(manager_->pairs.removalCounts[clone->status.passLane], 1u) << "a release request for its pairs";
  EXPECT_EQ(pair->partnerHandle, 0xFFFFFFFFu);
  pair->Release();
  EXPECT_EQ(clone->input.cleared, 1) << "a second release touches nothing";

  // A partner whose slot holds another actor by now is not deleted.
  CloneOwnerActor* other = Unit(6);
  CloneOwnerActor* gone = Unit(5);
  auto* second = Make<CActPairLv1CloneUnit>(kCloneUnitPairKind, other, gone, nullptr);
  ASSERT_NE(second, nullptr);
  second->Setup();
  // The pair's handle carries the generation it was made with. Raising the slot's generation makes
  // it stale although the same object still sits there, so the comparison alone must keep Release
  // from touching it.
  manager_->generations[5] = static_cast<uint8_t>(manager_->generations[5] + 1);
  second->Release();
  EXPECT_FALSE(Deferred(gone));
  EXPECT_EQ(gone->input.cleared, 0);
}

// --------------------------------------------------------------------- kind 9

TEST_F(ClonePairTest, TraceStartsOnTheOwnersMotion) {
  CloneOwnerActor* owner = Unit(3);
  TraceCloneActor* plain = Trace(400);
  owner->action.nodeId = 1234;
  owner->action.actionTime = 12.0f;
  owner->action.frameStep = 2.0f;
  auto* pair = Make<CActPairLv1CloneUnitTrace>(kCloneUnitTracePairKind, owner, plain, nullptr);
  ASSERT_NE(pair, nullptr);
  // Delay and span must be set before Setup, which turns them into the clone's hidden state and
  // fade times. Through the request path the drain does this from traceA and traceB.
  pair->delay = 0.0f;
  pair->span = 8.0f;
  // All three flags are set beforehand so that the check shows which ones Setup clears and that it
  // leaves the frozen one alone.
  plain->action.actionFlags = kTraceLoop | kTraceHold | kTraceFrozen;
  pair->Setup();
  EXPECT_EQ(plain->action.motionId, 1234u);
  EXPECT_EQ(plain->action.actionTime, 12.0f);
  EXPECT_EQ(plain->action.fadeDuration, 8.0f) << "a plain trace keeps its span";
  EXPECT_EQ(plain->action.fadeLeft, 8.0f);
  EXPECT_EQ(plain->action.actionFlags, kTraceFrozen) << "loop and hold cleared";
  EXPECT_EQ(plain->status.FirstFlags() & kCloneHiddenFlags, 0u) << "no delay: shown at once";
  pair->StepAction();
  EXPECT_EQ(plain->action.frameStep, 2.0f) << "a plain trace steps with its owner";
  owner->action.state = 15;
  EXPECT_FALSE(pair->PostUpdate()) << "state 15 ends only a trace with a description";

  TraceCloneActor* blinking = Trace(401);
  // With a record the span is scaled by the owner's frameStep: 8 * 2 = 16, where the plain trace
  // kept 8. The owner is still in state 15 from above, which now ends the pair.
  const uint8_t record[8] = {0, 0, 0, 0, 0, 0, 4, 0};
  owner->action.actionTime = -1.0f;
  auto* described = Make<CActPairLv1CloneUnitTrace>(kCloneUnitTracePairKind, owner, blinking, record);
  ASSERT_NE(described, nullptr);
  described->span = 8.0f;
  described->Setup();
  EXPECT_EQ(blinking->action.actionTime, 0.0f) << "a negative frame starts at 0";
  EXPECT_EQ(blinking->action.fadeDuration, 16.0f) << "the span in the owner's steps";
  EXPECT_EQ(blinking->action.traceRecord, record);
  EXPECT_EQ(blinking->action.frameStep, 2.0f);
  EXPECT_EQ(blinking->status.FirstFlags() & kCloneHiddenFlags, kCloneHiddenFlags);
  EXPECT_TRUE(described->PostUpdate());
  // The state is looked at afresh in each PostUpdate; leaving it makes the answer false again.
  owner->action.state = -1;
  EXPECT_FALSE(described->PostUpdate());
}

TEST_F(ClonePairTest, DrainHandsATraceItsDelayAndSpan) {
  CloneOwnerActor* owner = Unit(3);
  TraceCloneActor* clone = Trace(400);
  PairCreateRequest request{};
  // The reset comes before the fields are filled, so those the test does not name hold their
  // defaults. The owner is given by handle, the partner by its plain index.
  ResetPairCreateRequest(&request);
  request.kind = kCloneUnitTracePairKind;
  request.ownerHandle = MakeActorHandle(owner);
  request.partnerIndex = 400;
  request.traceA = 5;
  request.traceB = 9;
  ASSERT_TRUE(AppendPairCreateRequest(&manager_->pairs, 0, request));
  ProcessPairCreateRequests(manager_);
  // The manager held no pairs before, so the new one is the first entry. The dynamic cast yields
  // null if the drain built another pair class, and the assertion then stops the test before delay
  // is read.
  auto* pair = dynamic_cast<CActPairLv1CloneUnitTrace*>(manager_->pairs.allPairs[0]);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->delay, 5.0f);
  EXPECT_EQ(pair->span, 9.0f);
  EXPECT_EQ(clone->action.appearDelay, 5.0f) << "set up with them";
  EXPECT_EQ(clone->status.FirstFlags() & kCloneHiddenFlags, kCloneHiddenFlags) << "hidden while it waits";
  EXPECT_EQ(manager_->pairs.createRequests[0][0].traceA, 0) << "the request reset";
}

// -------------------------------------------------------------------- kind 10

TEST_F(ClonePairTest, RecycledTraceLengthsAreTwentyLessTheLag) {
  // The length is 20 minus the lag, and only a lag from 0 to 19 leaves any. At 20 it reaches 0,
  // and a negative lag also gives 0, not 23.
  struct Case {
    int16_t lag;
    float length;
  } cases[] = {{0, 20.0f}, {19, 1.0f}, {7, 13.0f}, {20, 0.0f}, {-3, 0.0f}};
  int32_t index = 400;
  for (const Case& c : cases) {
    // Owner and clone advance together, owners from 3 and clones from 400. The owner's index is
    // worked out first because the next line raises the counter.
    CloneOwnerActor* owner = Unit(3 + index - 400);
    TraceCloneActor* clone = Trace(index++);
    auto* pair = Make<CActPairLv1CloneUnitTraceRecycle>(kCloneUnitTraceRecyclePairKind, owner, clone, nullptr);
    ASSERT_NE(pair, nullptr);
    pair->SetLinkValue(c.lag);
    pair->Setup();
    EXPECT_EQ(clone->action.fadeDuration, c.length) << c.lag;
    EXPECT_EQ(clone->action.fadeLeft, c.length) << c.lag;
    EXPECT_NE(clone->action.actionFlags & kTraceFrozen, 0u);
    EXPECT_FALSE(pair->PostUpdate());
  }
}

TEST_F(ClonePairTest, RecycledTraceShowsTheSampleOrHides) {
  CloneOwnerActor* owner = Unit(0);
  // This flag selects row 1 of the trace records, and the link value of 3 below selects the sample
  // in that row. The sample filled in further down has to sit at exactly [1][3].
  owner->status.SetFlags(0x2, 0);  // the second player's samples
  TraceCloneActor* clone = Trace(400);
  auto* pair = Make<CActPairLv1CloneUnitTraceRecycle>(kCloneUnitTraceRecyclePairKind, owner, clone, nullptr);
  ASSERT_NE(pair, nullptr);
  pair->SetLinkValue(3);
  pair->Setup();

  pair->StepAction();
  EXPECT_EQ(clone->status.FirstFlags() & kCloneHiddenFlags, kCloneHiddenFlags) << "no sample: hidden";
  TraceRecord& sample = manager_->traceRecords[1][3];
  // Words 0 to 2 hold the position, word 3 the heading and word 5 the motion time, as float bits
  // in integer words, hence the bit casts. Word 4 is the motion id, a plain integer.
  sample.words[0] = std::bit_cast<int32_t>(150.0f);
  sample.words[1] = std::bit_cast<int32_t>(5.0f);
  sample.words[2] = std::bit_cast<int32_t>(-70.0f);
  sample.words[3] = std::bit_cast<int32_t>(4.0f);
  sample.words[4] = 1600;
  sample.words[5] = std::bit_cast<int32_t>(11.5f);
  pair->StepAction();
  EXPECT_EQ(clone->status.FirstFlags() & kCloneHiddenFlags, 0u);
  EXPECT_EQ(clone->action.motionId, 1600u);
  EXPECT_EQ(clone->action.actionTime, 11.5f);
  EXPECT_EQ(clone->action.node, nullptr) << "an owner without node tables gives no node";
  // Showing and placing are separate steps: StepAction set the motion and visibility, and this one
  // reads the same sample again for the place. The heading of 4.0 lies beyond pi and comes out as
  // about -2.283.
  pair->StepPrePhysics();
  ExpectCloneNear(clone->position.Position, 150.0f, 5.0f, -70.0f, "placed at the sample");
  EXPECT_NEAR(clone->position.Rotation.y, 4.0f - 2.0f * kClonePi, 1e-5f) << "the heading wrapped";

  // The sample is still valid here, so the owner's flag alone hides the clone. It is cleared
  // before the next case, which leaves motion 0 as the only reason.
  owner->action.actionFlags |= uint64_t{0x8000} << 32;
  pair->StepAction();
  EXPECT_EQ(clone->status.FirstFlags() & kCloneHiddenFlags, kCloneHiddenFlags) << "the owner holds its history";
  owner->action.actionFlags = 0;
  sample.words[4] = 0;
  pair->StepAction();
  EXPECT_EQ(clone->status.FirstFlags() & kCloneHiddenFlags, kCloneHiddenFlags) << "motion 0 shows nothing";
  sample.words[4] = 4500;
  // A marker: the sample still says 150, so x would jump there if the invalid motion id of 4500
  // were not checked.
  clone->position.Position.x = 1.0f;
  pair->StepPrePhysics();
  EXPECT_EQ(clone->position.Position.x, 1.0f) << "an invalid sample places nothing";
}

// -------------------------------------------------------------------- kind 11

TEST_F(ClonePairTest, MirrorSetsUpRestartsAndPlaces) {
  CloneOwnerActor* owner = Unit(3);
  MirrorCloneActor* clone = Mirror(400, 3);
  Place(owner, 1000.0f, 1000.0f, 0.0f);
  uint8_t record[12] = {};
  // Bytes 4 and 5 form one 16-bit value with the low byte first, so 0x34 and 0x12 read as 0x1234.
  record[4] = 0x34;
  record[5] = 0x12;
  record[6] = 2;
  record[7] = 0;
  record[8] = 40;
  auto* pair = Make<CActPairLv1CloneUnitMirror>(kCloneUnitMirrorPairKind, owner, clone, record);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  EXPECT_EQ(clone->action.mirrorParam, 0x1234u);
  EXPECT_NE(clone->motion.flags & CActModuleMotionBase::kRootLock, 0u);
  EXPECT_NE(clone->status.SecondFlags() & 0x20u, 0u) << "the line layout's mark";

  // The owner's action changes from -1 to 50. In the ring layout used further down such a change
  // restarts the clone, so this shows that the line layout leaves it out.
  owner->action.nodeId = 50;
  pair->StepAction();
  EXPECT_EQ(clone->action.actionFlags & kMirrorRestart, 0u) << "the line never restarts";

  // The angle is 0, so the line runs along the owner's facing, and number 3 means +2 * 40: z goes
  // from 1000 to 1080.
  owner->position.Rotation = hxgl::S_VECTOR4{0.3f, 0.0f, 0.0f, 0.0f};
  pair->StepPrePhysics();
  ExpectCloneNear(clone->position.Position, 1000.0f, 0.0f, 1080.0f, "clone 3 at +2d along the line");
  EXPECT_EQ(clone->position.Rotation.x, 0.3f);
  EXPECT_EQ(clone->motion.applied, 1);

  pair->StepLateModel();
  EXPECT_EQ(owner->motion.copiedTo, &clone->motion);

  // The correction is Position less the pre-collision position, which still stands at (1000,
  // 1000): +10 in x and -5 in z. StepFinish adds it to the clone, so z goes from 1080 to 1075, and
  // then updates the model matrices.
  owner->position.Position = hxgl::S_VECTOR4{1010.0f, 0.0f, 995.0f, 1.0f};
  pair->StepFinish();
  ExpectCloneNear(clone->position.Position, 1010.0f, 0.0f, 1075.0f, "moved by the owner's collision correction");
  EXPECT_EQ(clone->model.attached, 1);

  // Switches the live record to the ring layout, which does restart on a new action.
  record[6] = 0;
  owner->action.nodeId = 51;
  pair->StepAction();
  EXPECT_NE(clone->action.actionFlags & kMirrorRestart, 0u) << "another action restarts the clone";
  EXPECT_EQ(clone->action.storedActionNumber, 51);
  // Clears the restart flag by hand so that the next check sees only what the next step sets. The
  // stored number is now 51 and equals the owner's action, so nothing is raised.
  clone->action.actionFlags = 0;
  pair->StepAction();
  EXPECT_EQ(clone->action.actionFlags & kMirrorRestart, 0u) << "the same action does not";

  EXPECT_FALSE(pair->PostUpdate());
  owner->action.actionFlags |= uint64_t{0x40} << 32;
  EXPECT_TRUE(pair->PostUpdate());
  pair->Release();
  EXPECT_TRUE(Deferred(clone));
}

// -------------------------------------------------------------------- kind 13

TEST_F(ClonePairTest, SummonModeThirtyThreeTurnsMarksAndSpawnsItsEffectOnce) {
  CloneOwnerActor* owner = Unit(3);
  CloneOwnerActor* summoned = Unit(300, 88);
  Place(owner, 100.0f, 100.0f, 0.0f);
  // The summoned unit is put on the owner first, because Setup adds its offset to where the unit
  // already stands.
  summoned->position.Position = owner->position.Position;
  summoned->position.motionBase = owner->position.Position;
  uint8_t record[13] = {};
  record[2] = 33;
  // In mode 33 bytes 6 and 7 are the offset in tens, so (20, 10) is added to (100, 100). Byte 8 is
  // the turn in steps of 5 degrees and byte 10 the effect entry, where modes 23 and 24 read
  // offsets.
  record[6] = 2;
  record[7] = 1;
  record[8] = 18;  // a quarter turn
  record[10] = 74;
  auto* pair = Make<CActPairLv1SummonUnit>(kSummonUnitPairKind, owner, summoned, record);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  ExpectCloneNear(summoned->position.Position, 120.0f, 0.0f, 110.0f, "beside the owner");
  EXPECT_NEAR(summoned->position.Rotation.y, kClonePi / 2.0f, 1e-5f);
  EXPECT_EQ(summoned->input.master, &owner->input) << "kind 88 takes the owner's input";
  EXPECT_NE(summoned->status.SecondFlags() & 0x4000u, 0u);

  pair->StepAction();
  pair->StepAction();
  ASSERT_EQ(SummonEffects().size(), 1u) << "the first step only";
  EXPECT_EQ(SummonEffects()[0].entry, 74);
  EXPECT_EQ(SummonEffects()[0].x, 120.0f);
  EXPECT_EQ(SummonEffects()[0].actor, summoned);
  EXPECT_EQ(SummonEffects()[0].towards, owner);
  // Along the summoned unit's heading (a quarter turn from the owner's 0).
  ExpectCloneNear(SummonEffects()[0].direction, 1.0f, 0.0f, 0.0f, "the summon's direction");
  // This bit records that the effect has been spawned and keeps the second StepAction from
  // spawning another.
  EXPECT_NE(pair->flags & 0x1u, 0u);

  EXPECT_FALSE(pair->Follows());
  pair->Release();
  EXPECT_EQ(summoned->input.master, nullptr);
  EXPECT_TRUE(Deferred(summoned));
}

TEST_F(ClonePairTest, SummonFollowsFlatAndHandsOverTheInput) {
  CloneOwnerActor* owner = Unit(3);
  CloneOwnerActor* summoned = Unit(300, 89);
  Place(owner, 0.0f, 0.0f, 0.0f);
  uint8_t record[13] = {};
  record[2] = 24;
  record[6] = 1;  // follows
  record[8] = 10;
  record[9] = 10;
  auto* pair = Make<CActPairLv1SummonUnit>(kSummonUnitPairKind, owner, summoned, record);
  ASSERT_NE(pair, nullptr);
  pair->Setup();
  ExpectCloneNear(summoned->position.Position, 50.0f, 50.0f, 0.0f, "mode 24: steps of 5");
  EXPECT_EQ(summoned->input.master, nullptr) << "only kind 88 in mode 33 takes the input";
  EXPECT_EQ(summoned->status.SecondFlags() & 0x4000u, 0u);

  // The base moves by (300, 90, 40). The unit takes x and z, going from 50 to 350 and from 0 to
  // 40, and drops the 90, so its height stays at 50.
  owner->position.motionBase = hxgl::S_VECTOR4{300.0f, 90.0f, 40.0f, 1.0f};
  pair->StepPrePhysics();
  ExpectCloneNear(summoned->position.Position, 350.0f, 50.0f, 40.0f, "only the horizontal move");
  // Only the difference from the pre-collision position of 0 counts, here (10, 4, 0). Unlike the
  // motion follow above, this step also passes on the height: 50 becomes 54.
  owner->position.Position = hxgl::S_VECTOR4{10.0f, 4.0f, 0.0f, 1.0f};
  pair->StepFinish();
  ExpectCloneNear(summoned->position.Position, 360.0f, 54.0f, 40.0f, "the owner's correction in full");

  // The owner's input is copied only in state 20, so the first call must leave the word at 0. The
  // direction is handed over with a fixed time of 14400.
  owner->input.direction = 1.25f;
  owner->input.word = 0xABCDu;
  pair->StepPreAction();
  EXPECT_EQ(summoned->input.word, 0u) << "not outside state 20";
  owner->action.state = 20;
  pair->StepPreAction();
  EXPECT_EQ(summoned->input.direction, 1.25f);
  EXPECT_EQ(summoned->input.directionTime, 14400u);
  EXPECT_EQ(summoned->input.word, 0xABCDu);

  pair->StepAction();
  EXPECT_TRUE(SummonEffects().empty()) << "no effect outside mode 33";
  EXPECT_FALSE(pair->PostUpdate());
}
