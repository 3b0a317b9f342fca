/*
 * Runs the stage object set's detail pass, view step, reset and defaults, and the timed object
 * slots, against fake stage services. The fakes take eye positions and answers from one global
 * record and write back which parts hold collision, so a test moves an eye, runs a pass and reads
 * the record. The pass acts when the set's timer has run out and then winds it to 1, which is why
 * some tests zero the timer first. Distances are derived from the global split-screen flag, so the
 * flag must be set before they are computed. Pools and lists come from allocators local to a test
 * and are released before it ends.
 */
#include "game/stage/stage_object_lod.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/scene/camera.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/stage/stage_coordinators.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// What the fakes saw and answer.
struct Seen {
  S_VECTOR4 views[2] = {{0, 500, 0, 1}, {0, 0, 0, 1}};
  bool secondView = false;
  std::set<const StageObjectEntry*> withCollision;
  int32_t released = 0;
  int32_t designs = 0;
  int32_t restarts = 0;
  int32_t placeable = 1000;  // placements that succeed before they fail
  int32_t placements = 0;
};
// The fakes are lambdas without captures, so whatever they read or record has to live at namespace
// scope. SetUp replaces it whole, which keeps one test's counts and collision set out of the next.
Seen g_seen;

// Both objects share the two part definitions: parts 0 and 2 use the first, parts 1 and 3 the
// second. Part n therefore belongs to object n / 2, and an odd n means the part keeps its
// collision when far.
class StageObjectLodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    // Must come before the distances are computed at the end of SetUp, because a split-screen flag
    // left in this global state would halve them.
    GetGameModeState()->flagsA.store(0);
    // The position is written for either view, but the result tells whether the view counts: view
    // 0 does at any time, view 1 once a test turns the second view on.
    services_->viewCameraPosition = [](int32_t view, float out[4]) {
      const S_VECTOR4& eye = g_seen.views[view];
      out[0] = eye.x;
      out[1] = eye.y;
      out[2] = eye.z;
      out[3] = eye.w;
      return view == 0 || g_seen.secondView;
    };
    services_->secondViewActive = [] { return g_seen.secondView; };
    services_->createPartCollision = [](StageObjectEntry* part) {
      g_seen.withCollision.insert(part);
      return true;
    };
    // erase returns how many elements it removed, so releasing a part that holds no collision
    // leaves the count as it was.
    services_->releasePartCollision = [](StageObjectEntry* part) {
      g_seen.released += g_seen.withCollision.erase(part) != 0 ? 1 : 0;
    };
    services_->applyObjectFlagDesign = [](StageObjectGroup*) { ++g_seen.designs; };
    services_->restartGimmicks = [] { ++g_seen.restarts; };
    // Failed attempts are counted too. Setting placeable to the current number of placements
    // therefore makes each later attempt fail until a test changes one of them.
    services_->placeTimedObject = [](StageTimedObjectSlot*) { return g_seen.placements++ < g_seen.placeable; };
    // Two objects 100 wide: one at x 5000, one at x 20000; two parts each.
    for (int32_t g = 0; g < 2; ++g) {
      const float x = g == 0 ? 5000.0f : 20000.0f;
      groups_[g].boxMin = {x - 50, 0, -50, 1};
      groups_[g].boxMax = {x + 50, 100, 50, 1};
      groups_[g].centre = {x, 50, 0, 1};
      groups_[g].firstEntry = &parts_[g * 2];
      groups_[g].entryCount = 2;
      for (int32_t i = 0; i < 2; ++i) parts_[g * 2 + i].definition = &definitions_[i];
    }
    definitions_[1].farCollision = 1;
    set_.groups = groups_;
    set_.groupCount = 2;
    // Gives the set its one-view distances; a test that changes the split-screen flag has to
    // derive them again.
    InitStageObjectSetDistances(&set_);
  }
  bool Has(int32_t part) const { return g_seen.withCollision.count(&parts_[part]) != 0; }

  ScopedServices<&GetStageServices, &InstallStageServices> services_;
  StageObjectGroup groups_[2];
  StageObjectEntry parts_[4];
  StagePartDefinition definitions_[2];
  StageObjectSet set_;
};

TEST_F(StageObjectLodTest, NearObjectsGetCollisionAndFarOnesKeepOnlyTheirFarParts) {
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_TRUE(Has(0));   // near (5000 < 8000 + half the diagonal)
  EXPECT_TRUE(Has(1));
  EXPECT_FALSE(Has(2));  // far, far byte 0
  EXPECT_TRUE(Has(3));   // far, far byte 1
  EXPECT_EQ(g_seen.designs, 2);
  EXPECT_FLOAT_EQ(set_.lodTimer, 1.0f);
}

TEST_F(StageObjectLodTest, ThePassRunsOncePerSecondAndAtOnceAfterAReset) {
  UpdateObjectLevelOfDetail(&set_);
  g_seen.views[0] = {20000, 0, 0, 1};
  // The first pass wound the timer to 1. This step leaves 0.5, so the next update does nothing
  // although the eye now stands at the second object; the second step of 0.5 uses up the rest and
  // lets the pass run.
  StepObjectLevelOfDetailTimer(&set_, 0.5f);
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_FALSE(Has(2));  // not yet
  StepObjectLevelOfDetailTimer(&set_, 0.5f);
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_TRUE(Has(2));
  EXPECT_FALSE(Has(0));
  g_seen.views[0] = {0, 0, 0, 1};
  // No timer step comes before this call, so the changed collision below shows that the reset
  // itself runs the pass, from the eye's new place at the origin.
  ResetStageObjectSet(&set_);
  EXPECT_EQ(g_seen.restarts, 1);
  EXPECT_TRUE(Has(0));
  EXPECT_FALSE(Has(2));
}

TEST_F(StageObjectLodTest, SplitScreenHalvesTheNearRadiusAndAddsTheSecondView) {
  GetGameModeState()->flagsA.store(kGameModeSplitScreen);
  // SetUp derived the distances with the flag clear, so they are computed again here. A cube of
  // side 100 has half a diagonal of about 87, so the near reach drops from about 8087 to about
  // 4087, and the object at 5000 falls outside it.
  InitStageObjectSetDistances(&set_);
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_FALSE(Has(0));  // 5000 is beyond 4000 plus half the diagonal
  g_seen.secondView = true;
  g_seen.views[1] = {19000, 0, 0, 1};
  // The pass above wound the timer to 1; without this the update would return before looking at
  // the second view, whose eye is 1000 from the second object.
  set_.lodTimer = 0.0f;
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_TRUE(Has(2));
  GetGameModeState()->flagsA.store(0);
}

TEST_F(StageObjectLodTest, PartsWithoutCollisionOrDynamicOnesAreNotGivenOrTakenByThePass) {
  parts_[0].flags |= kStagePartNoCollision;
  // Collision is planted on a near part that is flagged to have none. The pass takes it away, so
  // the flag outweighs the distance.
  g_seen.withCollision.insert(&parts_[0]);
  // This part is far and its definition keeps no far collision, so an ordinary part would lose
  // what is planted here. The dynamic kind makes the pass leave it alone.
  parts_[2].collisionKind = kStagePartCollisionDynamic;
  g_seen.withCollision.insert(&parts_[2]);
  UpdateObjectLevelOfDetail(&set_);
  EXPECT_FALSE(Has(0));
  EXPECT_TRUE(Has(2));
}

TEST_F(StageObjectLodTest, TimedSlotsHandOutSixteenHandlesAndSkipSlotsThatCannotStand) {
  StageTimedObjectSlots slots;
  InitTimedObjectSlots(&slots);
  const S_VECTOR4 at{1, 2, 3, 1};
  // A turn of pi about y becomes the quaternion y component sin(pi / 2) = 1, which is what the
  // slot's rotation is checked against below.
  const S_VECTOR4 angles{0, 3.14159265f, 0, 0};
  uint8_t payload[kStageTimedPayloadBytes] = {};
  payload[143] = 9;
  for (int32_t i = 0; i < kStageTimedSlotCount; ++i) {
    EXPECT_EQ(AcquireTimedObjectSlot(&slots, &at, &angles, payload, 2.0f, 0.5f), i);
  }
  // With no free slot left the call fails before it takes a handle; the handle numbers further
  // down depend on that.
  EXPECT_EQ(AcquireTimedObjectSlot(&slots, &at, &angles, payload, 2.0f, 0.5f), kStageTimedAcquireFailed);
  EXPECT_EQ(slots.slots[3].payload[143], 9);
  EXPECT_NEAR(slots.slots[3].rotation.y, 1.0f, 1e-6f);
  // The delay runs first, then the duration; then all sixteen end.
  StepTimedObjectSlots(&slots, 0.5f);
  // The delay of 0.5 is already used up, so 1.9 of the duration of 2 passes here and 0.1 remains:
  // the slot still holds its handle. The next step of 0.2 goes past the end and frees it.
  StepTimedObjectSlots(&slots, 1.9f);
  EXPECT_EQ(slots.slots[0].handle, 0u);
  StepTimedObjectSlots(&slots, 0.2f);
  EXPECT_EQ(slots.slots[0].handle, kStageTimedSlotFree);
  EXPECT_EQ(slots.slots[15].handle, kStageTimedSlotFree);
  // A slot that cannot be placed is freed and the next one tried: all
  // sixteen fail here, each taking a handle.
  g_seen.placeable = g_seen.placements;
  EXPECT_EQ(AcquireTimedObjectSlot(&slots, &at, &angles, nullptr, 1.0f, 0.0f), kStageTimedAcquireFailed);
  EXPECT_EQ(slots.slots[0].handle, kStageTimedSlotFree);
  EXPECT_EQ(slots.slots[15].handle, kStageTimedSlotFree);
  // Only the third try stands: the first two slots stay free.
  g_seen.placements = 0;
  services_->placeTimedObject = [](StageTimedObjectSlot*) { return ++g_seen.placements == 3; };
  // Handles keep counting up and are not reused: 0 to 15 went to the first sixteen slots, 16 to 31
  // to the sixteen failed placements, 32 and 33 to the two failures here, so the third try gets 34
  // in slot 2.
  EXPECT_EQ(AcquireTimedObjectSlot(&slots, &at, &angles, nullptr, 1.0f, 0.0f), 34);
  EXPECT_EQ(slots.slots[0].handle, kStageTimedSlotFree);
  EXPECT_EQ(slots.slots[2].handle, 34u);
}

// ------------------------------------------------ the frame's view step

hxgl::CCamera g_lodViewCamera;
// Read by a fake without captures, so it cannot be a local of the test. The test clears it first
// and raises it between two view steps to compare the same part with and without the bias.
bool g_lodEventKind6 = false;

TEST_F(StageObjectLodTest, TheViewStepClassesEveryDrawnPartInTheDrawnViews) {
  g_lodEventKind6 = false;
  g_lodViewCamera.Setup({0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 200000.0f, 1.0f, 0.0f);
  services_->viewCamera = [](int32_t view) -> const hxgl::S_CAMERA* {
    return view == 0 ? &g_lodViewCamera.params : nullptr;
  };
  services_->isDemoEventType6 = [] { return g_lodEventKind6; };
  set_.entries = parts_;
  set_.entryCount = 4;
  definitions_[0].lodClass = 5;  // drawing distance 20,000
  definitions_[1].lodClass = 5;
  // In front, behind the camera, beyond its distance (within it with the
  // event's bias); part 3 has no draw state.
  const float z[3] = {1000.0f, -1000.0f, 25000.0f};
  StagePartDraw draws[3];
  for (int32_t i = 0; i < 3; ++i) {
    parts_[i].centre = {0, 0, z[i], 1};
    parts_[i].radius = 10.0f;
    parts_[i].draw = &draws[i];
    // 9 is a marker that the view step is not expected to write, so finding it afterwards proves
    // that the second view's state was left untouched.
    draws[i].viewState[1] = 9;
  }
  parts_[2].definition = &definitions_[1];
  // Lets the detail pass run inside the view step, which the timer's return to 1 then shows.
  set_.lodTimer = 0.0f;
  UpdateStageObjectViews(&set_);
  EXPECT_EQ(draws[0].viewState[0], 0);
  EXPECT_EQ(draws[1].viewState[0], kStagePartViewFadedA);
  EXPECT_EQ(draws[2].viewState[0], kStagePartViewSkipped);
  EXPECT_EQ(draws[0].viewState[1], 9) << "view 1 is not drawn";
  EXPECT_FLOAT_EQ(set_.lodTimer, 1.0f) << "the detail pass ran";

  g_lodEventKind6 = true;
  // The second view now counts as drawn while the camera fake still returns null for it, which
  // separates a view that is not drawn (state kept) from one drawn without a camera (parts
  // skipped).
  g_seen.secondView = true;
  UpdateStageObjectViews(&set_);
  EXPECT_EQ(draws[2].viewState[0], 0) << "the event's bias reaches it";
  // View 1 is drawn but has no camera: every part beyond its range.
  for (const StagePartDraw& draw : draws) EXPECT_EQ(draw.viewState[1], kStagePartViewSkipped);
  UpdateStageObjectViews(nullptr);
}

// ------------------------------------------------ reset and defaults

// The flag objects' parts sit in their own table, which is walked whole:
// its count word counts the flag objects, not their parts.
TEST_F(StageObjectLodTest, TheFlagPartsTableIsWalkedWholeByTheViewStepResetAndDefaults) {
  TestAllocator allocator;
  set_.allocator = &allocator;
  ASSERT_TRUE(CreateStageObjectSetPools(&set_));
  std::vector<StageObjectEntry> flags(kStageExtraEntryCount);
  set_.extraEntries = flags.data();
  // A walk bounded by this count would stop after entry 0 and miss entry 45, so the checks below
  // pass only if the table's full length is used.
  set_.extraEntryCount = 1;
  set_.extraEntryBase = 4;
  StageObjectEntry& flag = flags[45];  // a part of the second flag object
  StagePartDraw draw;
  draw.viewState[0] = 9;
  flag.draw = &draw;
  flag.definition = &definitions_[0];  // class 0
  flag.clothObject = 3;
  draw.cloth = &set_.modelObjects->cloths[3];

  UpdateStageObjectViews(&set_);
  EXPECT_EQ(draw.viewState[0], kStagePartViewSkipped) << "no camera: beyond range";
  EXPECT_TRUE(ResetObjectSetDefaults(&set_));
  EXPECT_NE(flag.flags & kStagePartHidden, 0u);
  ResetStageObjectSet(&set_);
  EXPECT_EQ(flag.clothObject, -1);
  EXPECT_EQ(draw.cloth, nullptr) << "the part binds a free cloth object when drawn next";
  // The vector owns this table, so the set drops its pointer before the pools are released and
  // before the vector goes away.
  set_.extraEntries = nullptr;
  ReleaseStageObjectSetPools(&set_);
}

TEST_F(StageObjectLodTest, AResetGivesBackTheClothObjectsAndForgetsTheViews) {
  TestAllocator allocator;
  set_.allocator = &allocator;
  set_.entries = parts_;
  set_.entryCount = 4;
  ASSERT_TRUE(CreateStageObjectSetPools(&set_));
  StageModelObjectPools* pools = set_.modelObjects;
  StagePartDraw draw;
  parts_[0].draw = &draw;
  parts_[0].clothObject = 2;
  draw.cloth = &pools->cloths[2];
  pools->cloths[2].word = 5;
  pools->cloths[2].materialColour[0] = 0.5f;
  // No part is bound to this cloth object, so its return to the default shows that the reset goes
  // through the pool itself and not just through the parts' bindings.
  pools->cloths[40].stencilValue = 3;
  pools->models[7].materialColour[0] = 0.25f;
  // The views' records of the last frame.
  StageObjectDrawLists lists;
  // Links are indexed by group number: view 0 starts at 0 and runs 0, 1, end; view 1 starts at 1
  // and runs 1, 0, end. Both chains hold both groups, so a reset that cleared only the head would
  // leave a link behind.
  std::vector<int32_t> next[2] = {{1, -1}, {-1, 0}};
  std::vector<StageObjectEntry*> submitted[2] = {{&parts_[0], &parts_[1]}, {&parts_[2], nullptr}};
  for (int32_t v = 0; v < 2; ++v) {
    lists.visible[v] = StageVisibleChain{v, next[v].data(), 2};
    lists.submitted[v] = submitted[v].data();
    lists.submittedCount[v] = 2 - v;
    lists.viewItems[v] = 3;
  }
  lists.submittedCapacity = 2;
  lists.frameItems = 5;
  lists.shadowItems = 4;
  set_.drawLists = &lists;

  ResetStageObjectSet(&set_);
  EXPECT_EQ(parts_[0].clothObject, -1);
  EXPECT_EQ(draw.cloth, nullptr);
  EXPECT_EQ(pools->cloths[2].word, -1);
  EXPECT_FLOAT_EQ(pools->cloths[2].materialColour[0], 1.0f);
  EXPECT_EQ(pools->cloths[40].stencilValue, kStageStencilNone) << "every cloth object is reset";
  EXPECT_FLOAT_EQ(pools->models[7].materialColour[0], 1.0f);
  for (int32_t v = 0; v < 2; ++v) {
    EXPECT_EQ(lists.visible[v].head, -1);
    EXPECT_EQ(next[v], (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(submitted[v], (std::vector<StageObjectEntry*>{nullptr, nullptr}));
    EXPECT_EQ(lists.submittedCount[v], 0u);
    EXPECT_EQ(lists.viewItems[v], 0u);
  }
  EXPECT_EQ(lists.frameItems, 0u);
  EXPECT_EQ(lists.shadowItems, 0u);
  EXPECT_EQ(g_seen.restarts, 1);
  EXPECT_FLOAT_EQ(set_.lodTimer, 1.0f);
  // The lists and the arrays they point to are locals of this test, so the set must let go of them
  // before it releases what it does own.
  set_.drawLists = nullptr;
  ReleaseStageObjectSetPools(&set_);
}

TEST_F(StageObjectLodTest, TheDefaultsFollowSplitScreenAndResetThePartStates) {
  set_.entries = parts_;
  set_.entryCount = 4;
  definitions_[1].lodClass = 5;
  StagePartDraw draw;
  draw.viewState[0] = kStagePartViewSkipped;
  draw.viewState[1] = kStagePartViewFadedB;
  draw.viewDistance[1] = 300.0f;
  draw.beyondCheck = 1;
  parts_[1].draw = &draw;
  // This part is of class 5, which the defaults do not hide. That the flag is still there
  // afterwards shows that they add the hidden flag but do not clear one set elsewhere.
  parts_[3].flags = kStagePartHidden;  // hidden by its gimmick
  GetGameModeState()->flagsA.store(kGameModeSplitScreen);
  // The distances still hold SetUp's one-view values here, so the halved ones below (10000 in
  // place of 20000 for class 5) come from this call reading the flag.
  EXPECT_TRUE(ResetObjectSetDefaults(&set_));
  GetGameModeState()->flagsA.store(0);
  EXPECT_FLOAT_EQ(set_.distances[5], 10000.0f);
  EXPECT_FLOAT_EQ(set_.distances[2], 5000.0f);
  EXPECT_FLOAT_EQ(set_.distances[kStageDistanceFactorA], 0.7f);
  EXPECT_EQ(draw.viewState[0], 0);
  EXPECT_EQ(draw.viewState[1], 0);
  EXPECT_FLOAT_EQ(draw.viewDistance[1], 0.0f);
  EXPECT_EQ(draw.beyondCheck, 0);
  // Class 0 is hidden; class 5 is not, unless something else hid it.
  EXPECT_NE(parts_[0].flags & kStagePartHidden, 0u);
  EXPECT_EQ(parts_[1].flags & kStagePartHidden, 0u);
  EXPECT_NE(parts_[3].flags & kStagePartHidden, 0u);
  EXPECT_TRUE(ResetObjectSetDefaults(&set_));
  EXPECT_FLOAT_EQ(set_.distances[5], 20000.0f) << "one view again";
  EXPECT_FALSE(ResetObjectSetDefaults(nullptr));
}

// Lists made in split-screen play key their depths by the halved
// distances; once one view is drawn again the defaults key them by the
// whole ones, so a far part between the two still sorts by its depth.
TEST_F(StageObjectLodTest, TheDefaultsKeyTheDrawListsDepthsByTheNewDistances) {
  TestAllocator allocator;
  set_.allocator = &allocator;
  GetGameModeState()->flagsA.store(kGameModeSplitScreen);
  InitStageObjectSetDistances(&set_);
  for (int32_t& size : set_.listSizes) size = 4;
  ASSERT_TRUE(CreateStageObjectDrawLists(&set_));
  GetGameModeState()->flagsA.store(0);
  ASSERT_TRUE(ResetObjectSetDefaults(&set_));
  const StageObjectDrawLists& lists = *set_.drawLists;
  for (int32_t v = 0; v < kStageDrawViews; ++v) {
    for (const CStageObjectCoordinator& list : lists.lists[v]) {
      // Three quarters of the scale at 192000 means a range of 256000, and for cloth 6000 means
      // 8000. Both depths lie beyond the halved ranges of 128000 and 4000, so lists still keyed by
      // those would not give 0.75.
      EXPECT_FLOAT_EQ(DepthToBucket(&list, 192000.0f), list.bucketScale * 0.75f) << "view " << v;
    }
    EXPECT_FLOAT_EQ(DepthToBucket(&lists.cloth[v], 6000.0f), lists.cloth[v].bucketScale * 0.75f) << "view " << v;
  }
  // The allocator is a local while the set belongs to the fixture and outlives it, so the lists
  // have to go back before the test returns.
  ReleaseStageObjectSetLists(&set_);
}

TEST(StageObjectLodDefaults, WithoutServicesNoSlotIsPlacedAndNoCollisionMade) {
  StageTimedObjectSlots slots;
  const S_VECTOR4 at{0, 0, 0, 1};
  // This test does not use the fixture, so no placement fake is put in and no slot can stand. The
  // slot tried is left free again, not half taken.
  EXPECT_EQ(AcquireTimedObjectSlot(&slots, &at, &at, nullptr, 1.0f, 0.0f), kStageTimedAcquireFailed);
  EXPECT_EQ(slots.slots[0].handle, kStageTimedSlotFree);
  EXPECT_EQ(AcquireTimedObjectSlot(nullptr, &at, &at, nullptr, 1.0f, 0.0f), kStageTimedAcquireFailed);
  StageObjectSet empty;
  // A set without objects still winds its timer, so an empty stage waits its second between passes
  // like a filled one.
  UpdateObjectLevelOfDetail(&empty);
  EXPECT_FLOAT_EQ(empty.lodTimer, 1.0f);
}

}  // namespace
