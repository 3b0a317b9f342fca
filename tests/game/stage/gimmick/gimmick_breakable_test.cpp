// Breakables, stepped floors, attack points, fires, appearing and effect
// objects, dynamic objects, base flags and the ship riders.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/stage/gimmick/gimmick_appear.h"
#include "game/stage/gimmick/gimmick_attack_point.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_dummy_ship.h"
#include "game/stage/gimmick/gimmick_dynamic_base.h"
#include "game/stage/gimmick/gimmick_effect.h"
#include "game/stage/gimmick/gimmick_fire.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_ship_attachment.h"
#include "game/stage/gimmick/gimmick_step_break.h"
#include "game/stage/stage_gimmick_set.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// What the breakables ask of the battle and the actors.
struct BreakWorld {
  // Each position is copied when the hook runs, so a test may move or destroy the object
  // afterwards and still check where the item fell.
  std::vector<std::pair<int32_t, S_VECTOR4>> drops;
  std::vector<int32_t> destroyed;
  std::vector<int32_t> alive;  // handles whose actors exist
  std::vector<int32_t> removed;
  std::vector<bool> burntSwaps;
  // The value handed out as the render write index. The dynamic object tests expect an object to
  // take hits when this equals its number modulo three: number 4 goes with index 1, number 5 with
  // index 2.
  int32_t writeIndex = 0;
  // Borrowed from the test that sets it. Null, the default, stands for no ship lying below the
  // rider.
  StageObjectRecord* carrier = nullptr;
  // Holds the start of the latest search only, because every search overwrites it.
  S_VECTOR4 carrierRayFrom{};
  int32_t carrierSearches = 0;

  // The hooks are lambdas without captures, so they have no way to carry the fixture with them and
  // reach its record through this static pointer. It is returned by reference so that SetUp and
  // TearDown can assign it.
  static BreakWorld*& Current() {
    static BreakWorld* current = nullptr;
    return current;
  }
};

// Points the stage services at a BreakWorld, so the tests can read what a gimmick reported and
// choose what it is told about actors, ships and the write index. A gimmick goes on the shared
// owner_ and parts_ through AttachAs, is driven by requests, hits and Update, and is then checked
// by its state, its parts' flags and the recorded calls.
class GimmickBreakableTest : public GimmickFixture {
 protected:
  // The base set-up comes first because the lines below write into services_ and world_, which
  // belong to the base fixture. The record is made current before any hook is installed that would
  // dereference it.
  void SetUp() override {
    GimmickFixture::SetUp();
    BreakWorld::Current() = &bw_;
    services_->dropBattleItem = [](int32_t item, const S_VECTOR4* at) { B().drops.emplace_back(item, *at); };
    services_->battleObjectDestroyed = [](int32_t number) { B().destroyed.push_back(number); };
    // An actor counts as gone unless the test has listed its handle, so an empty list means that
    // every launched actor has ended.
    services_->isActorHandleAlive = [](int32_t handle) {
      for (int32_t h : B().alive) {
        if (h == handle) return true;
      }
      return false;
    };
    services_->removeActor = [](int32_t handle) { B().removed.push_back(handle); };
    services_->swapBurntDefinition = [](StageObjectGroup*, bool burnt) { B().burntSwaps.push_back(burnt); };
    services_->renderWriteIndex = [] { return B().writeIndex; };
    // Returns the chosen carrier whatever the ray is; no geometry is tested here. The start and
    // the count let a test check where a rider looked from and how often.
    services_->findCarryingShip = [](const S_VECTOR4* from) {
      B().carrierRayFrom = *from;
      ++B().carrierSearches;
      return B().carrier;
    };
    // The default hit takes 10 and points along +z with length 1, so a part's expected impulse is
    // simply the damage, read from its z component.
    world_.attack.damage = 10;
    world_.attack.direction = S_VECTOR4{0, 0, 1, 0};
    world_.attack.secondFlags = 1;  // crates take only attacks that break crates
  }
  // The pointer is cleared because bw_ dies with the fixture. A hook called after this would
  // dereference null instead of touching the record of a finished test.
  void TearDown() override {
    BreakWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }
  // Valid between SetUp and TearDown only, since it dereferences the current record without a
  // check.
  static BreakWorld& B() { return *BreakWorld::Current(); }

  // The kind goes into both the definition and the gimmick before Attach, so the two agree when
  // the gimmick sets itself up. Tests that change part definitions, flags or locators do so before
  // this call. Durability class 1 gives the 20 points on which the damage figures below are based.
  // A second gimmick attached this way shares the same owner and parts with the first.
  void AttachAs(CGimmickBasic* gimmick, GimmickKind kind, int8_t durabilityClass = 1) {
    definition_.gimmickKind = kind;
    definition_.durabilityClass = durabilityClass;
    gimmick->kind = kind;
    gimmick->Attach(&owner_);
  }
  bool Hidden(int32_t i) const { return (parts_[i].flags & kStagePartHidden) != 0; }

  // Google Test builds a new fixture object for each test, so the record starts empty every time.
  BreakWorld bw_;
};

// --- breakables ---

TEST_F(GimmickBreakableTest, CrateWithoutABreakablePartIgnoresHitsAndCannotBeRepaired) {
  CGimmickBreak crate;
  AttachAs(&crate, kGimmickKindCrate);
  EXPECT_EQ(crate.state, CGimmickBreak::kRemoved) << "a crate waits hidden for its content";
  EXPECT_TRUE(Hidden(0) && Hidden(1) && Hidden(2));
  // Content 12 leads to no breakable part among this object's parts, so the entry stays -1 and the
  // crate stays removed. That also makes the intact state unreachable by SetState.
  crate.SetBreakTarget(12);
  EXPECT_EQ(crate.GetBreakEntry(), -1);
  EXPECT_EQ(crate.state, CGimmickBreak::kRemoved);
  EXPECT_FALSE(crate.SetState(CGimmickBreak::kIntact));
  // The durability is compared with itself rather than with a fixed figure, because the point is
  // that a crate without a breakable part does not wear at all.
  const float before = crate.durability;
  crate.OnAttacked(1, 1);
  EXPECT_EQ(crate.durability, before);
}

TEST_F(GimmickBreakableTest, CrateBreaksItsPartAndDropsItsItem) {
  CGimmickBreak crate;
  AttachAs(&crate, kGimmickKindCrate);
  // The centre gets distinct coordinates so that the drop can be recognised as having been made
  // there: z must come back as 7.
  owner_.centre = S_VECTOR4{5, 6, 7, 1};
  // Giving the crate its content is what brings it out of hiding. With content 5 the breakable
  // part is part 1.
  crate.SetBreakTarget(5);
  ASSERT_EQ(crate.state, CGimmickBreak::kIntact);
  EXPECT_FALSE(Hidden(1));
  // The second argument is the index of the part that was hit. Part 0 is not the breakable one, so
  // all 20 points remain.
  crate.OnAttacked(1, 0);  // not the breakable part
  EXPECT_FLOAT_EQ(crate.durability, 20.0f);
  // 30 exceeds the full 20, so a single hit is enough to break the crate.
  world_.attack.damage = 30;
  crate.OnAttacked(1, 1);
  EXPECT_LT(crate.durability, 1.0f);
  // The push is the attack direction scaled by the damage: 1 times 30 along z.
  EXPECT_FLOAT_EQ(parts_[1].impulse.z, 30.0f);
  // The hit lowers the durability and pushes the part; the break with its hiding, drop and effects
  // is looked for after the next Update.
  crate.Update(1.0f / 60.0f);
  EXPECT_EQ(crate.state, CGimmickBreak::kBroken);
  EXPECT_TRUE(Hidden(1));
  ASSERT_EQ(bw_.drops.size(), 1u);
  EXPECT_EQ(bw_.drops[0].first, 5);
  EXPECT_FLOAT_EQ(bw_.drops[0].second.z, 7.0f);
  EXPECT_FALSE(world_.startedEffects.empty()) << "the broken part's effects start";
  // A broken crate satisfies request 1 and request 2 alike, so a script waiting for either of them
  // goes on.
  EXPECT_TRUE(crate.IsRequestReached(1));
  EXPECT_TRUE(crate.IsRequestReached(2));
}

TEST_F(GimmickBreakableTest, OpenedCrateInOrderBreaksPartOneWithoutDropping) {
  CGimmickBreak crate;
  AttachAs(&crate, kGimmickKindCrateInOrder);
  crate.SetBreakTarget(3);
  // With content 3 the entry is part 0 while the crate is unopened. Setting opened moves it to
  // part 1, so the entry has to be read again after that flag changes.
  EXPECT_EQ(crate.GetBreakEntry(), 0);
  crate.opened = 1;
  EXPECT_EQ(crate.GetBreakEntry(), 1);
  // The request breaks the crate without any hit or Update. Although it holds content 3, an opened
  // crate leaves nothing on the ground.
  ASSERT_TRUE(crate.ApplyRequest(1));
  EXPECT_EQ(crate.state, CGimmickBreak::kBroken);
  EXPECT_TRUE(Hidden(1));
  EXPECT_TRUE(bw_.drops.empty());
}

TEST_F(GimmickBreakableTest, BarricadeBreaksEveryDebrisPartAndOpensAPassage) {
  // Parts 0 and 2 are marked as debris and part 1 is not, so the test can tell the parts that
  // break from the one that stays. The marks are set before the barricade is attached.
  partDefinitions_[0].debrisFlags = 1;
  partDefinitions_[2].debrisFlags = 1;
  // One of the two debris parts is also an obstacle, and one passage is expected below, not one
  // for each broken part.
  partDefinitions_[2].obstacle = 1;
  CGimmickBreak barricade;
  AttachAs(&barricade, 18);
  ASSERT_EQ(barricade.state, CGimmickBreak::kIntact);
  world_.attack.damage = 25;
  // Part 1 is not debris, yet hitting it wears the whole barricade and passes the push of 25 on to
  // both debris parts, while part 1 itself gets none.
  barricade.OnAttacked(1, 1);  // any part takes the hit
  EXPECT_FLOAT_EQ(parts_[0].impulse.z, 25.0f);
  EXPECT_FLOAT_EQ(parts_[2].impulse.z, 25.0f);
  EXPECT_FLOAT_EQ(parts_[1].impulse.z, 0.0f);
  barricade.Update(1.0f / 60.0f);
  EXPECT_EQ(barricade.state, CGimmickBreak::kBroken);
  EXPECT_TRUE(Hidden(0) && Hidden(2));
  EXPECT_FALSE(Hidden(1));
  ASSERT_EQ(world_.passages.size(), 1u);
  // True in the first field of the record means that the passage was opened.
  EXPECT_TRUE(world_.passages[0].first);
  EXPECT_TRUE(bw_.drops.empty());
  // Repaired, the debris parts stand again.
  ASSERT_TRUE(barricade.ApplyRequest(0));
  EXPECT_FALSE(Hidden(0) || Hidden(2));
  // The hit of 25 had used up all 20 points, so the repair must refill the durability as well as
  // show the parts.
  EXPECT_FLOAT_EQ(barricade.durability, 20.0f);
}

TEST_F(GimmickBreakableTest, BreakableSaveKeepsContentAndBreaksQuietlyOnRestore) {
  CGimmickBreak crate;
  AttachAs(&crate, kGimmickKindCrate);
  // The owner's battle word travels in the save record too. It is set to a value that can be
  // recognised after the restore.
  owner_.battleWord = 17;
  crate.SetBreakTarget(4);
  ASSERT_TRUE(crate.ApplyRequest(1));
  // What this first break may have dropped is discarded, so the check at the end sees drops from
  // the restore alone.
  bw_.drops.clear();
  GimmickSaveRecord record;
  ASSERT_TRUE(crate.GetSaveState(&record));
  // The low 16 bits hold the content and the bits above them the state: 4 plus 1 shifted by 16
  // gives 65540, content 4 in a broken crate.
  EXPECT_EQ(record.words[0], 4 | (1 << 16));
  EXPECT_EQ(record.words[1], 17);

  CGimmickBreak restored;
  AttachAs(&restored, kGimmickKindCrate);
  // The word is spoilt on purpose, so finding 17 again proves that RestoreState wrote it back.
  owner_.battleWord = -1;
  // Both crates share the same parts, which are hidden at this point. Clearing the flags makes
  // sure that a hidden part 1 is the work of RestoreState.
  for (StageObjectPart& p : parts_) p.flags = 0;
  ASSERT_TRUE(restored.RestoreState(&record));
  EXPECT_EQ(restored.state, CGimmickBreak::kBroken);
  EXPECT_EQ(restored.content, 4);
  EXPECT_EQ(owner_.battleWord, 17);
  EXPECT_TRUE(Hidden(1));
  EXPECT_TRUE(bw_.drops.empty()) << "a restored break drops nothing again";
}

TEST_F(GimmickBreakableTest, BreakableRefusesARecordOfNoState) {
  CGimmickBreak crate;
  AttachAs(&crate, kGimmickKindCrate);
  crate.SetBreakTarget(4);
  GimmickSaveRecord record;
  ASSERT_TRUE(crate.GetSaveState(&record));
  // The content stays a valid 4 while the state above it becomes 9, so the state alone is the
  // ground for refusal.
  record.words[0] = 4 | (9 << 16);
  // Word 2 carries the durability. The 3 would show up in the crate if the record were applied
  // before its state had been checked.
  record.PutFloat(2, 3.0f);
  EXPECT_FALSE(crate.RestoreState(&record));
  EXPECT_FLOAT_EQ(crate.durability, 20.0f) << "nothing changes";
  EXPECT_EQ(crate.state, CGimmickBreak::kIntact);
}

TEST_F(GimmickBreakableTest, CratesFiledByIndexTakeTheirContentThroughTheSet) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  definition_.gimmickKind = kGimmickKindCrate;
  // The id is set before creation, since it is the index under which the set is later asked for
  // this crate.
  owner_.id = 3;
  CGimmickBasic* crate = CreateGimmick(set.get(), &owner_, GimmickPlacement{}, &allocator);
  ASSERT_NE(crate, nullptr);
  // The set finds the crate by its index and gives it content 7, which has the same effect as
  // calling SetBreakTarget on it: the hidden crate becomes intact.
  EXPECT_TRUE(SetBreakTargetByIndex(set.get(), 3, 7));
  // The static cast relies on the creator making a CGimmickBreak for the crate kind.
  EXPECT_EQ(static_cast<CGimmickBreak*>(crate)->content, 7);
  EXPECT_EQ(crate->state, CGimmickBreak::kIntact);
  // Index 4 has no crate, and 20 and -1 name none either. All of them must be answered with false.
  EXPECT_FALSE(SetBreakTargetByIndex(set.get(), 4, 7));
  EXPECT_FALSE(SetBreakTargetByIndex(set.get(), 20, 7));
  EXPECT_FALSE(SetBreakTargetByIndex(set.get(), -1, 7));
  // The unique_ptr frees the set itself; the gimmick made through the allocator is given back
  // here, while the allocator and the owner still exist.
  ReleaseStageGimmicks(set.get(), &allocator);
}

// --- stepped floors ---

TEST_F(GimmickBreakableTest, SteppedFloorBreaksTwoStepsAtOnceBelowHalf) {
  CGimmickStepBreak floor;
  AttachAs(&floor, 21);
  ASSERT_EQ(floor.state, CGimmickStepBreak::kWhole);
  // The floor goes straight past the state with one step gone, because the state follows from the
  // durability that is left and not from the number of hits.
  world_.attack.damage = 11;  // 20 -> 9, below half
  floor.OnAttacked(1, 2);
  floor.Update(1.0f / 60.0f);
  EXPECT_EQ(floor.state, CGimmickStepBreak::kTwoGone);
  EXPECT_TRUE(Hidden(0) && Hidden(1));
  EXPECT_FALSE(Hidden(2));
  // 9 minus 9 leaves exactly 0, which takes away the last step as well.
  world_.attack.damage = 9;
  floor.OnAttacked(1, 2);
  floor.Update(1.0f / 60.0f);
  EXPECT_EQ(floor.state, CGimmickStepBreak::kGone);
  EXPECT_TRUE(Hidden(2));
  EXPECT_TRUE(floor.IsRequestReached(1));
  floor.OnAttacked(1, 2);  // gone: no more hits
  EXPECT_FLOAT_EQ(floor.durability, 0.0f);
}

TEST_F(GimmickBreakableTest, SteppedFloorSavesStepsInMotionAsTheirEnd) {
  struct Case {
    float durability;
    int32_t saved;
  };
  // Starting from 20 points, 15 costs one step, 5 is below half and costs two, and 0.5 counts as
  // nothing left, so all three are gone. The saved numbers 0 to 3 count the missing steps.
  const Case cases[] = {{20.0f, 0}, {15.0f, 1}, {5.0f, 2}, {0.5f, 3}};
  for (const Case& c : cases) {
    // All cases share the same parts, so the steps hidden by the case before are shown again.
    for (StageObjectPart& p : parts_) p.flags = 0;
    CGimmickStepBreak floor;
    AttachAs(&floor, 21);
    // The durability is written directly, without a hit, so Update has to derive the state from
    // the value alone.
    floor.durability = c.durability;
    floor.Update(1.0f / 60.0f);
    // The record is taken one short frame after the change, so a floor still on its way must
    // already report the state it is heading for.
    GimmickSaveRecord record;
    ASSERT_TRUE(floor.GetSaveState(&record));
    EXPECT_EQ(record.words[0], c.saved) << c.durability;
    CGimmickStepBreak restored;
    AttachAs(&restored, 21);
    // The saved number must be a state that RestoreState accepts; a state of motion written as it
    // stands could not be compared with the resting ones here.
    EXPECT_TRUE(restored.RestoreState(&record)) << c.durability;
    EXPECT_EQ(restored.state, c.saved);
    record.words[0] = 8;
    EXPECT_FALSE(restored.RestoreState(&record)) << "a record of no state is refused";
    EXPECT_EQ(restored.state, c.saved);
  }
}

// --- attack points ---

TEST_F(GimmickBreakableTest, AttackPointLaunchesFromItsLocatorsAndIdlesWhenTheyAreGone) {
  definition_.targetSide = 1;
  // The part definition keeps a plain pointer to this array. It is declared before the attack
  // point and so outlives it.
  StagePartLocator locators[2];
  locators[0].attackId = 70;
  locators[1].attackId = 71;
  partDefinitions_[0].locators = locators;
  partDefinitions_[0].locatorCount = 2;
  // The locator count is given twice, in the part definition and in the fixture's effects, and the
  // two must agree for each locator to launch.
  effects_.locatorCount = 2;
  CGimmickAttackPoint point;
  AttachAs(&point, 16);
  ASSERT_TRUE(point.ApplyRequest(1));
  // One request launches one attack per locator, in the order of the array.
  ASSERT_EQ(world_.attacks.size(), 2u);
  EXPECT_EQ(world_.attacks[0].id, 70);
  EXPECT_EQ(world_.attacks[1].id, 71);
  // The test world gives the same handle to both launches, so one entry in the alive list below
  // keeps both actors going.
  EXPECT_EQ(point.handles[0], 0x01000005);
  EXPECT_EQ(point.handles[1], 0x01000005);
  bw_.alive = {0x01000005};
  point.Update(1.0f / 60.0f);
  EXPECT_EQ(point.state, CGimmickAttackPoint::kLaunching);
  // With no actor alive any more, the next Update forgets the handles, setting them to -1, and
  // falls back to idle, ready for another request.
  bw_.alive.clear();
  point.Update(1.0f / 60.0f);
  EXPECT_EQ(point.state, CGimmickAttackPoint::kIdle);
  EXPECT_EQ(point.handles[0], -1);
  EXPECT_FALSE(point.SetState(CGimmickAttackPoint::kDestroyed)) << "kind 16 cannot be destroyed";
  EXPECT_FALSE(point.CanBeAttacked());
}

TEST_F(GimmickBreakableTest, AttackPointLaunchesNoMoreThanItCanRemember) {
  definition_.targetSide = 1;
  StagePartLocator locators[10];
  // The ids run from 100 to 109, one for each of the ten locators.
  for (int32_t i = 0; i < 10; ++i) locators[i].attackId = static_cast<int16_t>(100 + i);
  partDefinitions_[0].locators = locators;
  partDefinitions_[0].locatorCount = 10;
  effects_.locatorCount = 10;
  CGimmickAttackPoint point;
  AttachAs(&point, 16);
  ASSERT_TRUE(point.ApplyRequest(1));
  // The launch stops at the number of handle slots, not at the number of locators. An actor
  // without a slot could not be watched or removed later.
  EXPECT_EQ(world_.attacks.size(), static_cast<size_t>(CGimmickAttackPoint::kHandles));
}

TEST_F(GimmickBreakableTest, DestructibleAttackPointRemovesItsActorsWhenBroken) {
  // This side, together with kind 31, gives the destructible variant, in contrast to kind 16 in
  // the tests above, which refuses the destroyed state.
  definition_.targetSide = 0;
  StagePartLocator locator;
  locator.attackId = 9;
  partDefinitions_[0].locators = &locator;
  partDefinitions_[0].locatorCount = 1;
  effects_.locatorCount = 1;
  CGimmickAttackPoint point;
  AttachAs(&point, 31);
  ASSERT_TRUE(point.ApplyRequest(1));
  // The launched actor is still running when the point breaks, so the point has to remove it and
  // cannot just wait for its end.
  bw_.alive = {0x01000005};
  world_.attack.damage = 30;
  point.OnAttacked(1, 1);  // only part 0 takes hits
  EXPECT_FLOAT_EQ(point.durability, 20.0f);
  // 20 minus 30 leaves nothing, and one Update then takes the point through to removed: its actor
  // is removed once and all parts are hidden.
  point.OnAttacked(1, 0);
  point.Update(1.0f / 60.0f);
  EXPECT_EQ(point.state, CGimmickAttackPoint::kRemoved);
  EXPECT_EQ(bw_.removed, std::vector<int32_t>{0x01000005});
  EXPECT_TRUE(Hidden(0) && Hidden(1) && Hidden(2));
  EXPECT_TRUE(point.IsRequestReached(2));
  GimmickSaveRecord record;
  ASSERT_TRUE(point.GetSaveState(&record));
  EXPECT_EQ(record.words[0], CGimmickAttackPoint::kRemoved);
  // Request 0 brings a removed point back with its parts shown and its durability refilled to 20.
  ASSERT_TRUE(point.ApplyRequest(0));
  EXPECT_FALSE(Hidden(0));
  EXPECT_FLOAT_EQ(point.durability, 20.0f);
}

// --- fires ---

TEST_F(GimmickBreakableTest, FlickerFireCatchesOverThreeSecondsAndSleepsNearTheCamera) {
  // The flag is set before the attachment, because that is when the parts get their flicker phase
  // and a fixed part has to be passed over.
  parts_[2].flags |= kStagePartFixed;
  CGimmickFire fire;
  AttachAs(&fire, 41);
  EXPECT_EQ(fire.state, CGimmickFire::kOut);
  EXPECT_NE(parts_[0].flags & kStagePartBobPhaseSet, 0u);
  // The phase is a fraction of a cycle, from 0 up to but not including 1. Only its range is
  // checked, not its value.
  EXPECT_GE(parts_[0].bobPhase, 0.0f);
  EXPECT_LT(parts_[0].bobPhase, 1.0f);
  EXPECT_EQ(parts_[2].flags & kStagePartBobPhaseSet, 0u) << "a fixed part does not flicker";
  ASSERT_TRUE(fire.ApplyRequest(1));
  // The request counts as reached as soon as the fire starts to catch, not only once it burns
  // fully.
  EXPECT_TRUE(fire.IsRequestReached(1));
  // The glow rises evenly over three seconds: 1.5 of 3 gives 0.5, and the second half brings it to
  // 1 and the state to burning.
  fire.Update(1.5f);
  EXPECT_NEAR(parts_[1].burnValue, 0.5f, 1e-5f);
  fire.Update(1.5f);
  EXPECT_EQ(fire.state, CGimmickFire::kBurning);
  EXPECT_FLOAT_EQ(parts_[1].burnValue, 1.0f);
  EXPECT_FLOAT_EQ(parts_[2].burnValue, 0.0f) << "a fixed part does not glow";
  EXPECT_TRUE(fire.IsRequestReached(1));
  // Seen and not too near (1,500 from the nearest part, within the drawing
  // distance): the flames start; a camera stepping in stops them.
  world_.drawDistance = 4000.0f;
  world_.cameras[0] = S_VECTOR4{0, 0, 1500, 1};
  fire.Update(1.0f / 60.0f);
  // Zero means that the flames are allowed to run. Both the drawing distance and the near distance
  // are checked against the camera, so they must be set before this Update.
  EXPECT_EQ(fire.effects.suspended, 0);
  EXPECT_FALSE(world_.startedEffects.empty());
  // Moving the camera onto a part makes the distance zero. The fire keeps burning as a state; just
  // its effects are stopped.
  world_.cameras[0] = parts_[1].centre;  // within the fire's near distance
  fire.Update(1.0f / 60.0f);
  EXPECT_EQ(fire.effects.suspended, 1);
  EXPECT_FALSE(world_.stoppedHandles.empty());
  // Dying down, the glow falls from 1 to a half, then the embers stay.
  ASSERT_TRUE(fire.ApplyRequest(2));
  EXPECT_EQ(fire.state, CGimmickFire::kDyingDown);
  // Half of the three seconds takes away half of the fall: 1 minus 0.5 times 0.5 is 0.75.
  fire.Update(1.5f);
  EXPECT_NEAR(parts_[1].burnValue, 0.75f, 1e-5f);
  fire.Update(1.5f);
  EXPECT_EQ(fire.state, CGimmickFire::kBurntOut);
  EXPECT_FLOAT_EQ(parts_[1].burnValue, CGimmickFire::kEmberIntensity);
  EXPECT_TRUE(fire.IsRequestReached(2));
}

TEST_F(GimmickBreakableTest, BurntModelFireSwapsItsModelAndSavesMotionAsItsEnd) {
  CGimmickFire fire;
  AttachAs(&fire, 14);
  ASSERT_TRUE(fire.ApplyRequest(1));
  // No Update has run yet. Unlike the flickering kind, this one has no three seconds of catching.
  EXPECT_EQ(fire.state, CGimmickFire::kBurning) << "the burnt model catches at once";
  // The whole list is compared, so a second swap during the same request would fail the test too.
  EXPECT_EQ(bw_.burntSwaps, std::vector<bool>{true});
  ASSERT_TRUE(fire.ApplyRequest(2));
  EXPECT_EQ(fire.state, CGimmickFire::kBurntOut);
  GimmickSaveRecord record;
  ASSERT_TRUE(fire.GetSaveState(&record));
  EXPECT_EQ(record.words[0], CGimmickFire::kBurntOut);
  ASSERT_TRUE(fire.ApplyRequest(3));
  EXPECT_TRUE(Hidden(0) && Hidden(1) && Hidden(2));
  // Only the last swap is looked at, since what matters is which model is left in place at the
  // end.
  EXPECT_EQ(bw_.burntSwaps.back(), false) << "removed, the object shows its own model";
  ASSERT_TRUE(fire.ApplyRequest(0));
  EXPECT_FALSE(Hidden(0));
}

// --- effect and appearing objects ---

TEST_F(GimmickBreakableTest, EffectObjectRunsOnlyWhileSeen) {
  struct Case {
    GimmickKind kind;
    int32_t start;
    bool takesRequests;
  };
  // Kinds 8 and 50 wait for the camera from the start and refuse requests; 9 and 51 start switched
  // off and need request 1. After the request all four must be waiting, whether it was taken or
  // refused.
  const Case cases[] = {{8, CGimmickEffect::kWaiting, false},
                        {9, CGimmickEffect::kOff, true},
                        {50, CGimmickEffect::kWaiting, false},
                        {51, CGimmickEffect::kOff, true}};
  for (const Case& c : cases) {
    // The record of effects outlives a single case, so it is emptied to keep the effects of the
    // kind before from passing the check.
    world_.startedEffects.clear();
    world_.visible[0] = true;
    CGimmickEffect effect;
    AttachAs(&effect, c.kind);
    EXPECT_EQ(effect.state, c.start) << c.kind;
    EXPECT_EQ(effect.ApplyRequest(1), c.takesRequests) << c.kind;
    EXPECT_EQ(effect.state, CGimmickEffect::kWaiting) << c.kind;
    effect.Update(1.0f / 60.0f);
    EXPECT_EQ(effect.state, CGimmickEffect::kRunning) << c.kind;
    EXPECT_FALSE(world_.startedEffects.empty()) << c.kind;
    // An owner of -1 means that the effect carries no part id. This depends on the kind alone, as
    // the object here is a plain CGimmickEffect and not the ship rider class.
    EXPECT_EQ(world_.effectOwners.back() != -1, c.kind >= 50) << "ship riders' effects carry the part ids";
    EXPECT_TRUE(effect.IsRequestReached(1));
    GimmickSaveRecord record;
    ASSERT_TRUE(effect.GetSaveState(&record));
    // A running object is saved as waiting, because whether it runs depends on the camera and is
    // settled again by the next Update.
    EXPECT_EQ(record.words[0], CGimmickEffect::kWaiting);
    world_.visible[0] = false;
    effect.Update(1.0f / 60.0f);
    EXPECT_EQ(effect.state, CGimmickEffect::kWaiting) << c.kind;
    // The object stays unseen for one more frame and is then seen again, so that its effects are
    // running when Reset is called.
    effect.Update(1.0f / 60.0f);
    world_.visible[0] = true;
    effect.Update(1.0f / 60.0f);
    // Going out of sight may already have stopped effects, so the count is taken just before Reset
    // and only the growth is checked.
    const size_t stopsBefore = world_.stoppedHandles.size();
    effect.Reset();
    EXPECT_GT(world_.stoppedHandles.size(), stopsBefore) << "a reset object leaves no effect running";
  }
}

TEST_F(GimmickBreakableTest, AppearingObjectStartsItsEffectsOncePerAppearance) {
  CGimmickAppear appear;
  parts_[0].effectSlots[0] = 9;  // a left-over effect of the last stage run
  AttachAs(&appear, 54);
  EXPECT_EQ(appear.state, CGimmickAppear::kHidden);
  // Attach drops the stale slot number. If it stayed, the part would seem to have an effect that
  // this stage run never started.
  EXPECT_EQ(parts_[0].effectSlots[0], kStagePartNoEffect);
  EXPECT_EQ(parts_[1].collisionGroup, kGimmickCollisionGroup);
  EXPECT_TRUE(Hidden(0));
  appear.Update(1.0f / 60.0f);
  EXPECT_TRUE(world_.startedEffects.empty()) << "hidden, nothing starts";
  // For this object request 0 makes it appear and request 1 hides it again.
  ASSERT_TRUE(appear.ApplyRequest(0));
  EXPECT_FALSE(Hidden(0));
  world_.visible[0] = false;
  appear.Update(1.0f / 60.0f);
  EXPECT_TRUE(world_.startedEffects.empty()) << "unseen, the effects wait";
  world_.visible[0] = true;
  appear.Update(1.0f / 60.0f);
  const size_t started = world_.startedEffects.size();
  // Six effects start across the parts in one Update, and the next Update must leave that number
  // unchanged.
  EXPECT_EQ(started, 6u);
  appear.Update(1.0f / 60.0f);
  EXPECT_EQ(world_.startedEffects.size(), started);
  ASSERT_TRUE(appear.ApplyRequest(1));
  EXPECT_TRUE(Hidden(1));
  // Hiding stops as many effects as were started, so none is left running at a place where nothing
  // is shown.
  EXPECT_EQ(world_.stoppedHandles.size(), started);
  EXPECT_FALSE(appear.SetState(5));
}

// --- dynamic objects and base flags ---

TEST_F(GimmickBreakableTest, DynamicObjectTakesHitsOnlyEveryThirdStep) {
  // Part 1 alone is debris, so raising the object must show part 1 and leave part 0 hidden.
  partDefinitions_[1].debrisFlags = 1;
  CGimmickDynamicBase base;
  AttachAs(&base, CGimmickDynamicBase::kKindBattleObject);
  EXPECT_EQ(base.state, CGimmickDynamicBase::kIdle);
  EXPECT_TRUE(Hidden(0) && Hidden(1));
  base.objectNumber = 4;  // takes hits on write index 1
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kStanding));
  EXPECT_FALSE(Hidden(1));
  EXPECT_TRUE(Hidden(0)) << "only the debris parts stand";
  EXPECT_EQ(world_.hitEffects, std::vector<int32_t>{CGimmickDynamicBase::kRaiseEffect});
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kActive));
  world_.attack.damage = 15;
  int32_t taken = 0;
  // The same hit is tried on write indices 0, 1 and 2. It lands on index 1 alone, because 4 modulo
  // 3 is 1, and leaves 20 minus 15, or 5.
  for (int32_t step = 0; step < 3; ++step) {
    bw_.writeIndex = step;
    const float before = base.durability;
    base.OnAttacked(1, 1);
    // The comparison adds 1 when the hit was taken and 0 when it was not.
    taken += base.durability < before;
  }
  EXPECT_EQ(taken, 1);
  EXPECT_FLOAT_EQ(base.durability, 5.0f);
  // Back on the index that accepts hits, 15 more against the remaining 5 breaks the object.
  bw_.writeIndex = 1;
  base.OnAttacked(1, 1);
  EXPECT_EQ(bw_.destroyed, std::vector<int32_t>{4}) << "told on the hit that broke it";
  base.Update(1.0f / 60.0f);
  EXPECT_EQ(base.state, CGimmickDynamicBase::kIdle);
  EXPECT_TRUE(Hidden(1));
  EXPECT_EQ(bw_.destroyed, std::vector<int32_t>{4}) << "one loss is told once";

  GimmickSaveRecord record;
  // The object's placement is saved, not the centre of its box.
  owner_.position = S_VECTOR4{10, 0, 20, 1};
  // The centre differs from the position in every component that is checked, so saving the wrong
  // one would give 13 and 26 in place of 10 and 20.
  owner_.centre = S_VECTOR4{13, 4, 26, 1};
  ASSERT_TRUE(base.GetSaveState(&record));
  EXPECT_FLOAT_EQ(record.GetFloat(4), 10.0f);
  EXPECT_FLOAT_EQ(record.GetFloat(5), 20.0f);
  record.words[0] = 77;
  EXPECT_FALSE(base.RestoreState(&record)) << "a record of no state is refused";
}

// A saved base comes back with its state and durability where it was
// placed since: the saved position is for the save's readers only.
TEST_F(GimmickBreakableTest, DynamicObjectRestoresStateAndDurabilityButNotPosition) {
  CGimmickDynamicBase base;
  AttachAs(&base, CGimmickDynamicBase::kKindBattleObject);
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kStanding));
  // Neither number is the default, so finding them in the restored object shows that both came
  // from the record.
  base.durability = 7.0f;
  base.maximumDurability = 30.0f;
  owner_.position = S_VECTOR4{10, 0, 20, 1};
  GimmickSaveRecord record;
  ASSERT_TRUE(base.GetSaveState(&record));
  EXPECT_EQ(record.words[0], CGimmickDynamicBase::kStanding);

  CGimmickDynamicBase restored;
  AttachAs(&restored, CGimmickDynamicBase::kKindBattleObject);
  const S_VECTOR4 moved{500, 0, 900, 1};
  // The move comes before the restore: had RestoreState applied the saved position, the owner
  // would jump back to 10 and 20.
  MoveDynamicBase(&moved, &restored);
  ASSERT_TRUE(restored.RestoreState(&record));
  EXPECT_EQ(restored.state, CGimmickDynamicBase::kStanding);
  EXPECT_FLOAT_EQ(restored.durability, 7.0f);
  EXPECT_FLOAT_EQ(restored.maximumDurability, 30.0f);
  EXPECT_FLOAT_EQ(owner_.position.x, 500.0f);
  EXPECT_FLOAT_EQ(owner_.position.z, 900.0f);
}

TEST_F(GimmickBreakableTest, DynamicObjectTellsEachLossOnce) {
  partDefinitions_[1].debrisFlags = 1;
  CGimmickDynamicBase base;
  AttachAs(&base, CGimmickDynamicBase::kKindBattleObject);
  base.objectNumber = 5;  // takes hits on write index 2
  bw_.writeIndex = 2;
  // One hit of this size breaks the object from any durability used here.
  world_.attack.damage = 1000;
  // Broken by a hit while standing, destroyed once it becomes active.
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kStanding));
  base.OnAttacked(1, 1);
  // The second hit strikes an object that is already broken but has not yet gone idle, and it must
  // not report the loss again.
  base.OnAttacked(1, 1);
  EXPECT_EQ(bw_.destroyed, std::vector<int32_t>{5});
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kActive));
  // Update now carries out the destruction for which the hit has already sent the notice, so the
  // list stays at one entry.
  base.Update(1.0f / 60.0f);
  EXPECT_EQ(base.state, CGimmickDynamicBase::kIdle);
  EXPECT_EQ(bw_.destroyed, std::vector<int32_t>{5});
  // Raised again and worn down without a hit: the destruction tells it.
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kStanding));
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kActive));
  // Half a point counts as worn out. As no hit reported this loss, Update has to.
  base.durability = 0.5f;
  base.Update(1.0f / 60.0f);
  EXPECT_EQ(bw_.destroyed, (std::vector<int32_t>{5, 5}));
  // Raised and broken by a hit once more: told once more.
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kStanding));
  ASSERT_TRUE(base.SetState(CGimmickDynamicBase::kActive));
  // Raising the object has cleared the mark of the earlier notice, so this loss adds exactly one
  // more entry.
  base.OnAttacked(1, 1);
  base.Update(1.0f / 60.0f);
  EXPECT_EQ(bw_.destroyed, (std::vector<int32_t>{5, 5, 5}));
}

TEST_F(GimmickBreakableTest, DynamicObjectIsPlacedWithItsParts) {
  CGimmickDynamicBase base;
  AttachAs(&base, kGimmickKindDynamicPlain);
  EXPECT_EQ(parts_[0].collisionGroup, kGimmickCollisionGroupPlainDynamic);
  const S_VECTOR4 at{1000, 50, 2000, 1};
  MoveDynamicBase(&at, &base);
  // A quarter turn about the y axis, in radians.
  const S_VECTOR4 angles{0, 1.5707964f, 0, 0};
  RotateDynamicBase(&base, &angles);
  // Moving and turning set the placement of the base; the parts' matrices and rotations are
  // checked after this rebuild has carried the placement over to them.
  RebuildDynamicBaseEntries(&base);
  EXPECT_FLOAT_EQ(owner_.centre.x, 1000.0f);
  for (const StageObjectPart& p : parts_) {
    EXPECT_FLOAT_EQ(p.worldMatrix.m[3][0], 1000.0f);
    EXPECT_FLOAT_EQ(p.worldMatrix.m[3][2], 2000.0f);
    // The y component of the quaternion is the sine of half the angle: sin 45° is 0.7071. The
    // absolute value is taken because a quaternion and its negative describe the same rotation.
    EXPECT_NEAR(std::fabs(p.rotation.y), 0.70710677f, 1e-5f);
  }
  MoveDynamicBase(nullptr, &base);  // refused, nothing moves
  EXPECT_FLOAT_EQ(owner_.position.z, 2000.0f);
}

TEST_F(GimmickBreakableTest, BaseFlagRaisesOneDesignAtATime) {
  CGimmickBaseFlag flag;
  AttachAs(&flag, 58);
  EXPECT_EQ(flag.state, 0);
  EXPECT_TRUE(Hidden(0) && Hidden(1) && Hidden(2));
  // The request number selects the design and with it the part to show: request 2 shows part 2.
  ASSERT_TRUE(flag.ApplyRequest(2));
  EXPECT_EQ(flag.design, 2);
  EXPECT_FALSE(Hidden(2));
  EXPECT_TRUE(flag.IsRequestReached(2));
  // The design raised before is lowered by the same call, with no request 0 in between.
  ASSERT_TRUE(flag.ApplyRequest(1));
  EXPECT_TRUE(Hidden(2));
  EXPECT_FALSE(Hidden(1));
  // Request 4 raises nothing and takes the standing design down, after which request 0 counts as
  // reached. Request 5 lies outside what is accepted.
  ASSERT_TRUE(flag.ApplyRequest(4));
  EXPECT_TRUE(Hidden(1));
  EXPECT_EQ(flag.design, CGimmickBaseFlag::kNoDesign);
  EXPECT_TRUE(flag.IsRequestReached(0));
  EXPECT_FALSE(flag.ApplyRequest(5));
  EXPECT_TRUE(flag.SetState(9)) << "any state is stored";
}

// --- ship riders ---

// A one-part dummy ship for the riders to find below them.
struct RiddenShip {
  // The record points at the hull and the definition beside it, so a copy of this struct would
  // point into the original. The ship is declared last and is therefore destroyed before the data
  // it is attached to.
  StageObjectPart hull;
  StageObjectRecord owner;
  StageObjectDefinition definition;
  CGimmickDummyShip ship;
  // The definition and the hull are linked to the record before Attach, which works from that
  // record. The gimmick pointer is set at the end and leads from the record found by the search
  // back to the ship.
  RiddenShip() {
    definition.gimmickKind = kGimmickKindDummyShip;
    owner.definition = &definition;
    owner.firstEntry = &hull;
    owner.entryCount = 1;
    hull.owner = &owner;
    ship.kind = kGimmickKindDummyShip;
    ship.Attach(&owner);
    owner.gimmick = &ship;
  }
};

TEST_F(GimmickBreakableTest, ShipFireFindsItsShipAndRidesWithTheHull) {
  RiddenShip ridden;
  StageObjectPart& hull = ridden.hull;
  StageObjectRecord& shipOwner = ridden.owner;
  CGimmickDummyShip& ship = ridden.ship;
  bw_.carrier = &shipOwner;

  CGimmickShipAttachmentTemplate<CGimmickFire> fire;
  owner_.centre = S_VECTOR4{0, 100, 0, 1};
  AttachAs(&fire, 49);
  // The first Update finds the ship and takes the hull's present place as the starting point;
  // movement is measured from there.
  fire.Update(1.0f / 60.0f);
  EXPECT_EQ(fire.CarryingShip(), &ship);
  EXPECT_FLOAT_EQ(bw_.carrierRayFrom.y, 150.0f) << "the ray starts 50 above the centre";
  // The hull's matrix is moved directly. Part 1 began at x 100, so it must end at 600, while the
  // owner, which began at 0, ends at 500.
  hull.worldMatrix.m[3][0] += 500.0f;
  hull.worldMatrix.m[3][2] += 30.0f;
  fire.Update(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(parts_[1].worldMatrix.m[3][0], 600.0f);
  EXPECT_FLOAT_EQ(parts_[1].position.z, 30.0f);
  EXPECT_FLOAT_EQ(owner_.worldMatrix.m[3][0], 500.0f);
  // The hull has not moved since the last frame, so a rider that added the whole distance again
  // would end at 1100.
  fire.Update(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(parts_[1].worldMatrix.m[3][0], 600.0f) << "a still hull moves nothing";

  // Burning, it starts its effects with the parts' ids.
  ASSERT_TRUE(fire.ApplyRequest(1));
  // A single step of three seconds takes the fire through its whole catching time, so its flames
  // may start.
  fire.Update(3.0f);
  world_.drawDistance = 4000.0f;
  // The camera follows the shift: the hull moved 30 along z, so 1530 keeps the distance to the
  // nearest part at 1,500, within the drawing distance.
  world_.cameras[0] = S_VECTOR4{500, 0, 1530, 1};  // seen, 1,500 from the nearest part
  fire.Update(1.0f / 60.0f);
  ASSERT_FALSE(world_.effectOwners.empty());
  // The first and last recorded owners belong to the first and last part, which shows that each of
  // them passed its own id and not a shared one.
  EXPECT_EQ(world_.effectOwners.front(), parts_[0].objectId);
  EXPECT_EQ(world_.effectOwners.back(), parts_[kParts - 1].objectId);
}

TEST_F(GimmickBreakableTest, RiderWithoutAShipStaysWhereItIs) {
  CGimmickShipAttachmentTemplate<CGimmickBasic> rider;
  AttachAs(&rider, 47);
  // No carrier is set, so both searches find nothing. The rider must go through its normal Update
  // without a ship to follow.
  rider.Update(1.0f / 60.0f);
  rider.Update(1.0f / 60.0f);
  EXPECT_EQ(rider.CarryingShip(), nullptr);
  EXPECT_FLOAT_EQ(parts_[1].worldMatrix.m[3][0], 100.0f);
}

TEST_F(GimmickBreakableTest, RiderKeepsLookingUntilAShipLiesBelowIt) {
  RiddenShip ridden;
  StageObjectPart& hull = ridden.hull;
  StageObjectRecord& shipOwner = ridden.owner;
  CGimmickDummyShip& ship = ridden.ship;

  CGimmickShipAttachmentTemplate<CGimmickBasic> rider;
  AttachAs(&rider, 47);
  rider.Update(1.0f / 60.0f);
  rider.Update(1.0f / 60.0f);
  EXPECT_EQ(bw_.carrierSearches, 2) << "each frame without a ship looks again";
  EXPECT_FLOAT_EQ(parts_[1].worldMatrix.m[3][0], 100.0f);

  bw_.carrier = &shipOwner;
  // The third search succeeds. The hull has not moved yet, so this Update only ties the rider to
  // the ship.
  rider.Update(1.0f / 60.0f);
  EXPECT_EQ(rider.CarryingShip(), &ship);
  hull.worldMatrix.m[3][0] += 500.0f;
  // The rider now follows from the stored ship: 100 plus 500 is 600, with the search count still
  // at 3.
  rider.Update(1.0f / 60.0f);
  EXPECT_EQ(bw_.carrierSearches, 3) << "a rider that has its ship stops looking";
  EXPECT_FLOAT_EQ(parts_[1].worldMatrix.m[3][0], 600.0f);
}

TEST_F(GimmickBreakableTest, ProductCreatorsMakeTheBreakableClasses) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  // Pairs a kind with a test for its class. The lambdas capture nothing and so convert to plain
  // function pointers.
  struct Case {
    GimmickKind kind;
    bool (*is)(CGimmickBasic*);
  };
  // A dynamic_cast also accepts a derived class, so a row asks for at least the class it names.
  // The rows for kinds 40, 47 and 49 to 51 name the ship attachment around the class, not just the
  // class inside it.
  const Case cases[] = {
      {10, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBreak*>(g) != nullptr; }},
      {18, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBreak*>(g) != nullptr; }},
      {45, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBreak*>(g) != nullptr; }},
      {21, [](CGimmickBasic* g) { return dynamic_cast<CGimmickStepBreak*>(g) != nullptr; }},
      {16, [](CGimmickBasic* g) { return dynamic_cast<CGimmickAttackPoint*>(g) != nullptr; }},
      {31, [](CGimmickBasic* g) { return dynamic_cast<CGimmickAttackPoint*>(g) != nullptr; }},
      {14, [](CGimmickBasic* g) { return dynamic_cast<CGimmickFire*>(g) != nullptr; }},
      {41, [](CGimmickBasic* g) { return dynamic_cast<CGimmickFire*>(g) != nullptr; }},
      {8, [](CGimmickBasic* g) { return dynamic_cast<CGimmickEffect*>(g) != nullptr; }},
      {9, [](CGimmickBasic* g) { return dynamic_cast<CGimmickEffect*>(g) != nullptr; }},
      {13, [](CGimmickBasic* g) { return dynamic_cast<CGimmickAppear*>(g) != nullptr; }},
      {54, [](CGimmickBasic* g) { return dynamic_cast<CGimmickAppear*>(g) != nullptr; }},
      {55, [](CGimmickBasic* g) { return dynamic_cast<CGimmickDynamicBase*>(g) != nullptr; }},
      {56, [](CGimmickBasic* g) { return dynamic_cast<CGimmickDynamicBase*>(g) != nullptr; }},
      {44, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBaseFlag*>(g) != nullptr; }},
      {57, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBaseFlag*>(g) != nullptr; }},
      {58, [](CGimmickBasic* g) { return dynamic_cast<CGimmickBaseFlag*>(g) != nullptr; }},
      {40, [](CGimmickBasic* g) { return dynamic_cast<CGimmickShipAttachmentTemplate<CGimmickBreak>*>(g) != nullptr; }},
      {47, [](CGimmickBasic* g) { return dynamic_cast<CGimmickShipAttachmentTemplate<CGimmickBasic>*>(g) != nullptr; }},
      {49, [](CGimmickBasic* g) { return dynamic_cast<CGimmickShipAttachmentTemplate<CGimmickFire>*>(g) != nullptr; }},
      {50, [](CGimmickBasic* g) { return dynamic_cast<CGimmickShipAttachmentTemplate<CGimmickEffect>*>(g) != nullptr; }},
      {51, [](CGimmickBasic* g) { return dynamic_cast<CGimmickShipAttachmentTemplate<CGimmickEffect>*>(g) != nullptr; }},
  };
  for (const Case& c : cases) {
    definition_.gimmickKind = c.kind;
    // The same owner serves every kind, so the gimmick of the case before is unlinked first. It
    // still belongs to the set.
    owner_.gimmick = nullptr;
    CGimmickBasic* gimmick = CreateGimmick(set.get(), &owner_, GimmickPlacement{}, &allocator);
    ASSERT_NE(gimmick, nullptr) << c.kind;
    EXPECT_TRUE(c.is(gimmick)) << c.kind;
  }
  // The gimmicks of all the cases are released together here, before the set and the allocator go
  // out of scope.
  ReleaseStageGimmicks(set.get(), &allocator);
}

}  // namespace
