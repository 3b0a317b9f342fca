// The actor object: member layout and getters, construction and destruction
// order, in-place destruction, the shutdown order and the status base.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/actor_fakes.h"

namespace {

using Log = std::vector<std::string>;

// The getters array follows the order in which the members are declared, so each address must lie
// above the one before it. The closing checks write through a getter and ask again, because
// callers may keep the returned module pointers for the actor's lifetime.
TEST(ActorDataTest, GettersReturnMembersInOrderInsideTheBlockAndStayStable) {
  alignas(16) static uint8_t block[sizeof(FakeActor)];
  CActDataBase* actor = new (block) FakeActor();
  const auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t getters[] = {
      address(actor->GetStatus()),   address(actor->GetAction()),   address(actor->GetCollision()),
      address(actor->GetInput()),    address(actor->GetModel()),    address(actor->GetMotion()),
      address(actor->GetPosition()), address(actor->GetEffect()),   address(actor->GetBehavior())};
  // Past the table pointer, ascending, inside the block.
  EXPECT_GT(getters[0], address(block));
  for (size_t i = 1; i < std::size(getters); ++i) EXPECT_GT(getters[i], getters[i - 1]) << i;
  EXPECT_LT(getters[8], address(block) + sizeof(FakeActor));
  actor->GetStatus()->index = 7;  // "initialised"
  EXPECT_EQ(address(actor->GetStatus()), getters[0]);
  EXPECT_EQ(address(actor->GetBehavior()), getters[8]);
  // The object was built by placement new in static storage, so it is ended by an explicit
  // destructor call; a delete would hand the static block to the heap.
  actor->~CActDataBase();
}

TEST(ActorDataTest, ConstructsStatusFirstAndDestroysInReverseWithoutFreeing) {
  // The log is shared by every fake actor in the process, so it is emptied before the construction
  // that is to be compared.
  ActorLog().clear();
  alignas(16) static uint8_t block[sizeof(FakeActor)];
  CActDataBase* actor = new (block) FakeActor();
  EXPECT_EQ(ActorLog(), (Log{"+Status", "+Action", "+Collision", "+Input", "+Model", "+Motion", "+Position",
                             "+Effect", "+Behavior"}));
  ActorLog().clear();
  // Destruction in place through the base: no heap is involved, the block
  // can be built into again.
  actor->~CActDataBase();
  EXPECT_EQ(ActorLog(), (Log{"~Behavior", "~Effect", "~Position", "~Motion", "~Model", "~Input", "~Collision",
                             "~Action", "~Status"}));
  CActDataBase* again = new (block) FakeActor();
  EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(block));
  again->~CActDataBase();
  // The second actor has added its own construction and destruction lines, which would otherwise
  // show up in the next test's log.
  ActorLog().clear();
}

TEST(ActorDataTest, ShutdownRunsSlotTwoOfEachModuleInItsOrder) {
  alignas(16) static uint8_t block[sizeof(FakeActor)];
  CActDataBase* actor = new (block) FakeActor();
  // The kind and both flag words get non-neutral values, so the later checks prove that the status
  // was really reset and not merely logged.
  actor->GetStatus()->kind = 49;
  actor->GetStatus()->SetFlags(0x100, 0x1);
  ActorLog().clear();
  ShutdownActorModules(actor);
  // This is not the reverse of construction: Position moves from third to eighth place, and Model
  // is shut down after Input and Collision. Status still comes last.
  EXPECT_EQ(ActorLog(), (Log{"Behavior.Reset", "Effect.Stop", "Motion.Reset", "Input.Reset", "Collision.Reset",
                             "Model.Shutdown", "Action.Reset", "Position.Reset", "Status.Reset"}));
  EXPECT_EQ(actor->GetStatus()->kind, -1);
  EXPECT_EQ(actor->GetStatus()->flags.load(), 0u);
  actor->~CActDataBase();
  ActorLog().clear();
}

TEST(ActorDataTest, StartRunsSlotOneOfEachModuleInItsOrderThenPlacesTheAction) {
  alignas(16) static uint8_t block[sizeof(FakeActor)];
  CActDataBase* actor = new (block) FakeActor();
  ActorLog().clear();
  StartActorModules(actor);
  // Position moves up to second place here, before Action, although it is constructed seventh.
  // Action is called twice, and its placement has to wait until all nine modules are set up.
  EXPECT_EQ(ActorLog(), (Log{"Status.Setup", "Position.BeginStep", "Action.Setup", "Collision.Setup", "Input.Start",
                             "Model.Setup", "Motion.Setup", "Effect.Start", "Behavior.Start",
                             "Action.PlaceAfterSetup"}));
  actor->~CActDataBase();
  ActorLog().clear();
}

TEST(ActorDataTest, StatusBaseAnswersNeutralValuesAndKeepsBothFlagWords) {
  // Only the percentage and the body radius are overridden, so the other answers show what the
  // base derives: 150 percent gives a rate of 1.5, while the hit radius stays 3.0 and is not
  // scaled to 4.5.
  struct Larger : CActModuleStatusBase {
    int32_t GetSizePercent() override { return 150; }
    float GetBodyRadius() override { return 3.0f; }
  };
  Larger status;
  EXPECT_EQ(status.kind, -1);
  EXPECT_EQ(status.index, -1);
  EXPECT_EQ(status.category, -1);
  EXPECT_EQ(status.GetSpawnParam(), -1);
  EXPECT_FLOAT_EQ(status.GetSizeRate(), 1.5f);
  EXPECT_FLOAT_EQ(status.GetHitRadius(), 3.0f);
  EXPECT_FLOAT_EQ(CActModuleStatusBase().GetSizeRate(), 1.0f);
  // Bit 31 of the first word is set on purpose: widened with its sign, it would fill the whole
  // second word and the check for 0x1000000 would fail.
  status.SetFlags(0x80000004u, 0x1000000u);
  EXPECT_EQ(status.FirstFlags(), 0x80000004u);
  EXPECT_EQ(status.SecondFlags(), 0x1000000u);
  status.ClearFlags(0x4, 0);
  // Both words share one 64-bit value, the second in the upper half. Clearing 0x4 leaves
  // 0x80000000 below and must not touch 0x1000000 above.
  EXPECT_EQ(status.flags.load(), (uint64_t{0x1000000} << 32) | 0x80000000u);
}

TEST(ActorDataTest, StatusResetRestoresTheRecordForTheNextSpawn) {
  FakeActor owner;
  CActModuleStatusBase status;
  status.kind = 90;
  status.owner = &owner;
  status.index = 1802;
  status.SetFlags(kStatusDeletionSet, kStatusSecondEditData);
  status.category = 2;
  status.passLane = 4;
  status.editSlot = 17;
  EXPECT_EQ(status.GetSpawnParam(), 17);
  EXPECT_EQ(status.Reset(), -1);
  EXPECT_EQ(status.kind, -1);
  EXPECT_EQ(status.owner, nullptr);
  EXPECT_EQ(status.index, -1);
  EXPECT_EQ(status.flags.load(), 0u);
  EXPECT_EQ(status.category, -1);
  // Unlike kind, index and category, which return to -1, the pass lane's neutral value is 0.
  EXPECT_EQ(status.passLane, 0);
  EXPECT_EQ(status.GetSpawnParam(), -1);
}

// Both flag words live in one 64-bit value, so each change rewrites the other word as well. If the
// change were not atomic, the main thread could write back an old second word and lose a bit the
// marker had just set. The 2000 rounds go through all 32 bits at least 62 times, and each set of
// 0x10 is followed by its clear, hence the final 0xFFFFFFFF and 0.
TEST(ActorDataTest, SecondFlagWordSurvivesConcurrentChangesOfTheFirst) {
  CActModuleStatusBase status;
  std::thread marker([&] {
    for (int i = 0; i < 2000; ++i) status.SetFlags(0, 1u << (i % 32));
  });
  for (int i = 0; i < 2000; ++i) {
    status.SetFlags(0x10, 0);
    status.ClearFlags(0x10, 0);
  }
  // The join comes before the reads, since the marker may still have bits to set; a std::thread
  // destroyed while joinable would also end the process.
  marker.join();
  EXPECT_EQ(status.SecondFlags(), 0xFFFFFFFFu);
  EXPECT_EQ(status.FirstFlags(), 0u);
}

}  // namespace

namespace {

// The ground tests of a module with heights, which the base reads through
// its ground and grid slots.
class GroundedPosition : public CActModulePositionBase {
 public:
  float ground = 0.0f;
  float grid = 0.0f;
  float GetGroundHeight() override { return ground; }
  float GetGridHeight() override { return grid; }
};

// Light bodies are held to -32..64 and heavy ones to -64..128. A speed of 100 is therefore cut to
// 64 for a light body but passes unchanged for a heavy one, and 5 lies inside both ranges.
TEST(ActorPositionBaseTest, VerticalSpeedIsClampedByWeight) {
  struct Case {
    float vy;
    bool heavy;
    float stored;
  } const cases[] = {{-100.0f, false, -32.0f}, {-100.0f, true, -64.0f}, {100.0f, false, 64.0f},
                     {100.0f, true, 100.0f},   {200.0f, true, 128.0f}, {5.0f, false, 5.0f}};
  CActModulePositionBase position;
  for (const Case& c : cases) {
    position.SetVerticalSpeed(c.vy, c.heavy);
    EXPECT_EQ(position.VerticalSpeed, c.stored) << c.vy << " " << c.heavy;
  }
}

TEST(ActorPositionBaseTest, BrakesAndFallFollowTheirThresholds) {
  CActModulePositionBase position;
  // The fast brake starts at exactly 24: 23.9 is left alone, while 24 loses 0.4 in a step of 1.
  // The plain brake stops at 0 and does not turn a speed of 0.5 negative.
  position.MoveSpeed = 23.9f;
  position.BrakeFastSpeed(1.0f);
  EXPECT_EQ(position.MoveSpeed, 23.9f);
  position.MoveSpeed = 24.0f;
  position.BrakeFastSpeed(1.0f);
  EXPECT_FLOAT_EQ(position.MoveSpeed, 23.6f);
  position.MoveSpeed = 0.5f;
  position.BrakeSpeed(1.0f);
  EXPECT_EQ(position.MoveSpeed, 0.0f);
  position.MoveSpeed = 8.0f;
  position.DecaySpeed(2.0f);
  EXPECT_FLOAT_EQ(position.MoveSpeed, 2.0f);

  position.VerticalSpeed = 0.0f;
  position.ApplyFall(1.0f, 0.0f, false);
  EXPECT_EQ(position.VerticalSpeed, 0.0f);
  position.VerticalSpeed = -30.0f;
  position.ApplyFall(1.0f, 0.0f, false);
  EXPECT_GT(position.VerticalSpeed, -30.0f);  // the drag slows a fast fall
  position.VerticalSpeed = 0.0f;
  position.ApplyGravity(1.0f, false);
  EXPECT_EQ(position.VerticalSpeed, -1.0f);
}

// With the flag false a body counts as grounded less than 120 above the ground, so 169 passes and
// 170 fails; with it true, 50.1 over a ground of 50 is already too high. Landing looks ahead by
// the fall speed: from 5 above, -10 reaches the ground and -1 does not.
TEST(ActorPositionBaseTest, GroundTestsMeasureFromTheGroundUnlessTheGridIsFarAbove) {
  GroundedPosition position;
  position.ground = 50.0f;
  EXPECT_TRUE(position.IsOnGroundAt(false, 0.0f, 50.0f + 119.0f));
  EXPECT_FALSE(position.IsOnGroundAt(false, 0.0f, 50.0f + 120.0f));
  EXPECT_FALSE(position.IsOnGroundAt(false, 1.0f, 50.0f));  // rising
  EXPECT_TRUE(position.IsOnGroundAt(true, 0.0f, 50.0f));
  EXPECT_FALSE(position.IsOnGroundAt(true, 0.0f, 50.1f));
  EXPECT_TRUE(position.IsLanding(true, -10.0f, 55.0f));
  EXPECT_FALSE(position.IsLanding(true, -1.0f, 55.0f));
  // The grid now lies 150 above the ground, and even a body exactly at ground height is neither
  // standing nor landing.
  position.grid = 200.0f;
  EXPECT_FALSE(position.IsOnGroundAt(false, 0.0f, 50.0f));
  EXPECT_FALSE(position.IsLanding(false, 0.0f, 50.0f));
}

// The neutral direction is kTwoPi and not 0, the same value the base input answers for its
// direction, and an idle request time is -1.
TEST(ActorPositionBaseTest, ResetRestoresDirectionAndRequests) {
  CActModulePositionBase position;
  position.MoveDirection = 1.0f;
  position.FaceRequestTime = 3.0f;
  position.TurnRequestTime = 3.0f;
  position.FacePointTime = 3.0f;
  position.Position = hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  position.Reset();
  EXPECT_EQ(position.MoveDirection, hxgl::kTwoPi);
  EXPECT_EQ(position.FaceRequestTime, -1.0f);
  EXPECT_EQ(position.TurnRequestTime, -1.0f);
  EXPECT_EQ(position.FacePointTime, -1.0f);
  EXPECT_EQ(position.Position.x, 0.0f);
  EXPECT_EQ(position.CollisionCorrection.w, 0.0f);
}

TEST(ActorInputBaseTest, ButtonMasksComeFromTheInputWord) {
  struct WordInput : CActModuleInputBase {
    // The held buttons start at bit 23 and the pressed ones at bit 0, so this word has to split
    // into 5 and 3 with neither leaking into the other.
    uint64_t GetInputWord() override { return (uint64_t{0x5} << 23) | 0x3; }
  };
  WordInput input;
  EXPECT_EQ(input.GetHeldButtons(), 0x5u);
  EXPECT_EQ(input.GetPressedButtons(), 0x3u);
  EXPECT_EQ(CActModuleInputBase().GetDirection(), hxgl::kTwoPi);
}

}  // namespace
