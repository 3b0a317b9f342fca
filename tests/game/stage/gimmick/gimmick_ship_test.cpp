/*
 * Drives the chained, moving and dummy ships and the harbour through requests, hits, saves and
 * frames, and checks the parts, sounds, effects and notices that follow. The main fixture builds
 * eleven parts on one stage object and answers the ships' questions about ramps, path, rocking and
 * sounds from a ShipWorld reached through a static pointer. Attaching a ship reads the ramp table,
 * so tests fill ShipWorld first, then make the ship and step it. A second fixture adds another
 * object and a slot record to join the ramps of two harbours, and the slot tests count blocks on a
 * test allocator.
 */
#include "game/stage/gimmick/gimmick_ship_basic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/stage/gimmick/gimmick_chain_ship.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_dummy_ship.h"
#include "game/stage/gimmick/gimmick_harbor.h"
#include "game/stage/gimmick/gimmick_move_ship.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/gimmick/gimmick_ship_slots.h"
#include "game/stage/stage_gimmick_set.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/shared_random.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/test_allocator.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/allocator_objects.h"

namespace {

using hxgl::S_VECTOR4;

// Steps the gimmick `seconds` at 60 frames a second.
void SailStep(CGimmickBasic* gimmick, float seconds) {
  // Rounded and not cut, because a float product such as (1.5 + 1/60) * 60 can land just under 91.
  // A cast alone would then give 90 frames, one short of the end of a movement.
  const int32_t frames = static_cast<int32_t>(std::lround(seconds * 60.0f));
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(1.0f / 60.0f);
}

// What the ships ask of the world beyond the common gimmick services.
struct ShipWorld {
  // Entries 0..3 name for each ramp the position of its partner ship in the slot, entries 4..7 the
  // partner's ramp, and -1 means none. With 5 at index 0 and 1 at index 4, ramp 0 faces ramp 1 of
  // the ship at position 5 and is laid down at load.
  int16_t rampEntry[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  bool hasEntry = false;
  // Entries of ship numbers 0..3 when numbered.
  bool numbered = false;
  // Read for ship numbers 0..3 while numbered is set. Another number falls through to the shared
  // rampEntry, which counts only if hasEntry is set.
  int16_t byNumber[4][8] = {};
  // In degrees; the rocking tests compare the ship's tilt with this value turned into radians.
  float rockingAngle = 0.0f;
  // The path: x = 100 t, ended after pathSeconds; attack keys in [1, 1.1).
  bool hasPath = true;
  float pathSeconds = 5.0f;
  // The object id under each of the two players, -1 for none. The ship's parts have ids from 200
  // on, so 200 puts a player on the hull.
  int32_t ground[2] = {-1, -1};
  std::vector<int32_t> plainSounds, managedSounds, positionalSounds, stopped;
  // One answer for every handle. While it is true, a ship that asks after its sound hears that it
  // still runs, so a single entry in the lists shows that the sound was not started again.
  bool soundsPlay = true;

  // The service lambdas capture nothing, so they find the running test's world through this
  // pointer. SetUp sets it and TearDown clears it; a service called outside that span would go
  // through null.
  static ShipWorld*& Current() {
    static ShipWorld* current = nullptr;
    return current;
  }
};

class GimmickShipTest : public GimmickFixture {
 protected:
  // Part 0 is the hull, parts 1..4 are the four ramps and parts 5..8 their blockers, so ramp r has
  // part 1 + r and blocker 5 + r.
  static constexpr int32_t kShipParts = 11;

  void SetUp() override {
    GimmickFixture::SetUp();
    ShipWorld::Current() = &ships_;
    effects_.effectSlotCount = 8;
    // Far enough that drawing distance does not matter unless a test lowers it. The camera stands
    // 1,000 away, inside the 3,000 within which a burning ship shows its fire.
    world_.drawDistance = 1.0e6f;
    world_.cameras[0] = S_VECTOR4{0.0f, 0.0f, 1000.0f, 1.0f};
    BuildParts(shipParts_, ids_, locals_, &owner_, 0.0f);
    // The part flags are set in the definitions before a ship is made, because attaching sorts the
    // parts into collision groups by them. Part 2 is marked an obstacle to have a plain case
    // beside the chain.
    shipDefinitions_[kShipChainPart].debrisFlags = 1;
    shipDefinitions_[2].obstacle = 1;
    owner_.firstEntry = shipParts_;
    owner_.entryCount = kShipParts;
    // The numbered entries win over the shared one. Returning false means that the table has no
    // line for the ship, which leaves its ramps raised.
    services_->shipRampEntry = [](int32_t number, int16_t out[8]) {
      if (S().numbered && number >= 0 && number < 4) {
        for (int32_t i = 0; i < 8; ++i) out[i] = S().byNumber[number][i];
        return true;
      }
      if (!S().hasEntry) return false;
      for (int32_t i = 0; i < 8; ++i) out[i] = S().rampEntry[i];
      return true;
    };
    services_->shipRockingAngle = [] { return S().rockingAngle; };
    // The position uses the time cut at pathSeconds, the end the uncut time. At 5.05 s the ship
    // stays at x = 500 and the path has ended; at exactly 5 s it has not ended yet.
    services_->sampleGimmickPath = [](int32_t, float time, GimmickPathSample* out) {
      if (!S().hasPath) return false;
      const float t = std::fmin(time, S().pathSeconds);
      out->position = S_VECTOR4{100.0f * t, 0.0f, 0.0f, 1.0f};
      out->angles = S_VECTOR4{};
      out->attack = t >= 1.0f && t < 1.1f;
      out->ended = time > S().pathSeconds;
      return true;
    };
    services_->playerGroundObjectId = [](int32_t player) { return S().ground[player]; };
    // Each kind of sound answers with its own handle, 0x50 plain, 0x60 managed and 0x70
    // positional, so the stopped list tells which kind was ended.
    services_->playSe = [](int32_t id) {
      S().plainSounds.push_back(id);
      return 0x50;
    };
    services_->playManagedSe = [](int32_t id, float, float, int32_t) {
      S().managedSounds.push_back(id);
      return 0x60;
    };
    services_->playPositionalSe = [](int32_t id, const S_VECTOR4*, float, int32_t) {
      S().positionalSounds.push_back(id);
      return 0x70;
    };
    services_->isSoundPlaying = [](int32_t) { return S().soundsPlay; };
    services_->stopSound = [](int32_t handle) { S().stopped.push_back(handle); };
  }
  void BuildParts(StageObjectPart* parts, int32_t (*ids)[kSlots], hxgl::S_MATRIX44 (*locals)[kSlots],
                  StageObjectRecord* owner, float x, int32_t count = kShipParts,
                  StagePartDefinition* definitions = nullptr) {
    // Without definitions of its own a ship shares the fixture's, so the two ships of the ramp
    // tests carry the same obstacle and chain flags.
    if (definitions == nullptr) definitions = shipDefinitions_;
    for (int32_t i = 0; i < count; ++i) {
      StageObjectPart& p = parts[i];
      p.owner = owner;
      p.definition = &definitions[i];
      p.effectDefinition = &effects_;
      p.collisionData = &collision_;
      p.objectId = static_cast<uint16_t>(200 + i);
      p.collisionGroup = 1;
      // -1 marks a slot without collision, which is what HasCollision tests for, so the parts
      // start with none until a ship gives them some.
      for (int32_t k = 0; k < kSlots; ++k) ids[i][k] = -1;
      p.collisionIds = ids[i];
      p.collisionLocal = locals[i];
      p.collisionSlots = kSlots;
      // Parts stand 10 apart along x, so part 4 rests at x = 40. The sailing tests use these
      // distances to see that the parts follow the hull.
      p.position = S_VECTOR4{x + 10.0f * i, 0.0f, 0.0f, 1.0f};
      p.localMin = S_VECTOR4{-10.0f, -10.0f, -10.0f, 1.0f};
      p.localMax = S_VECTOR4{10.0f, 10.0f, 10.0f, 1.0f};
      // Position and box are filled in first, because the matrix and the bounds are derived from
      // them. A test that moves a part afterwards has to rebuild its matrix again.
      RebuildPartMatrix(&p);
      UpdatePartBounds(&p);
    }
  }
  void TearDown() override {
    ShipWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }
  static ShipWorld& S() { return *ShipWorld::Current(); }

  // Kind, group and number are set before Attach, which lays the ramps by them. Each ship made
  // here takes the same owner_ and parts, so making a second one hands it the parts in the
  // condition the first left them.
  template <typename T>
  std::unique_ptr<T> Make(GimmickKind kind, int32_t group = 0, int32_t number = 3) {
    auto ship = std::make_unique<T>();
    ship->kind = kind;
    ship->group = group;
    ship->linkId = number;
    ship->Attach(&owner_);
    return ship;
  }
  bool Hidden(int32_t part) const { return (shipParts_[part].flags & kStagePartHidden) != 0; }
  // Looks at the first collision slot alone, which is enough here because a part's slots all start
  // at -1.
  bool HasCollision(int32_t part) const { return shipParts_[part].collisionIds[0] != -1; }
  // Counts starts and not running effects: one that was started and stopped still counts until the
  // test clears the list.
  int32_t Started(int32_t slot) const {
    int32_t n = 0;
    for (int32_t s : world_.startedEffects) n += s == slot;
    return n;
  }
  // Ramp 0 lowered by the stage's ramp table.
  void LowerRampZeroByTable() {
    // Takes effect when a ship is next attached or activated, so a test calls it before Make or
    // Activate.
    ships_.hasEntry = true;
    ships_.rampEntry[0] = 5;
    ships_.rampEntry[4] = 1;
  }

  ShipWorld ships_;
  StagePartDefinition shipDefinitions_[kShipParts];
  int32_t ids_[kShipParts][kSlots];
  hxgl::S_MATRIX44 locals_[kShipParts][kSlots];
  StageObjectPart shipParts_[kShipParts];
};

TEST_F(GimmickShipTest, TheProductMakesTheShipsAndTheHarbour) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  // The check is a dynamic_cast on the made object, so it fails both when the creator returns
  // another class and when the kind number is tied to the wrong one.
  struct Case {
    GimmickKind kind;
    bool (*is)(CGimmickBasic*);
  } cases[] = {
      {25, [](CGimmickBasic* g) { return dynamic_cast<CGimmickChainShip*>(g) != nullptr; }},
      {26, [](CGimmickBasic* g) { return dynamic_cast<CGimmickMoveShip*>(g) != nullptr; }},
      {27, [](CGimmickBasic* g) { return dynamic_cast<CGimmickDummyShip*>(g) != nullptr; }},
      {35, [](CGimmickBasic* g) { return dynamic_cast<CGimmickHarbor*>(g) != nullptr; }},
  };
  for (const Case& c : cases) {
    definition_.gimmickKind = c.kind;
    // The last two values of the placement, 1 and 2, choose the group and the place in it. The
    // same pair later selects slot 1 and position 2 of the ship slots.
    CGimmickBasic* gimmick = CreateGimmick(set.get(), &owner_, GimmickPlacement{3, 1, 2}, &allocator);
    ASSERT_NE(gimmick, nullptr) << c.kind;
    EXPECT_TRUE(c.is(gimmick)) << c.kind;
    EXPECT_EQ(owner_.gimmick, gimmick);
    EXPECT_EQ(set->byGroup[1][2], gimmick) << "ships are found by group and slot";
  }
  ReleaseStageGimmicks(set.get(), &allocator);

  // With ship slots the made ship takes its slot's position.
  ShipSlotRecord slots;
  InitShipSlotRecord(&slots);
  slots.allocator = &allocator;
  int8_t configuration[kShipSlotCount];
  // A configuration of -1 leaves a slot unused and 0 gives it a buffer, so just slot 1 can take a
  // ship here.
  for (int8_t& c : configuration) c = -1;
  configuration[1] = 0;
  ASSERT_TRUE(SetupShipSlots(&slots, configuration));
  set->shipSlots = &slots;
  definition_.gimmickKind = kGimmickKindMoveShip;
  CGimmickBasic* ship = CreateGimmick(set.get(), &owner_, GimmickPlacement{3, 1, 2}, &allocator);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(static_cast<CGimmickBasic*>(slots.slots[1].buffer[2]), ship);
  UpdateStageGimmicks(set.get(), 1.0f / 60.0f);
  // Releasing the set gives back the ship slots' buffers as well. The record itself stays the
  // test's own and is released separately below.
  ReleaseStageGimmicks(set.get(), &allocator);
  EXPECT_EQ(slots.slots[1].buffer, nullptr) << "the slots are released with their ships";
  EXPECT_EQ(slots.slots[1].configuration, kShipSlotUnused);
  ReleaseShipSlotRecord(&slots);
}

TEST_F(GimmickShipTest, AttachGroupsPartsAndSetsRampsFromTheTable) {
  LowerRampZeroByTable();
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  EXPECT_EQ(ship->state, kShipIntact);
  EXPECT_EQ(shipParts_[2].collisionGroup, kGimmickCollisionGroup) << "an obstacle part";
  EXPECT_EQ(shipParts_[kShipChainPart].collisionGroup, kGimmickCollisionGroup) << "the chain";
  EXPECT_EQ(shipParts_[3].collisionGroup, 1) << "other parts keep their group";
  EXPECT_NE(shipParts_[4].flags & kStagePartBobPhaseSet, 0u);
  EXPECT_GE(shipParts_[4].bobPhase, 0.0f);
  EXPECT_LT(shipParts_[4].bobPhase, 0.5f);

  EXPECT_EQ(ship->RampState(0), kRampLowered);
  EXPECT_TRUE(HasCollision(1)) << "a lowered ramp can be walked on";
  EXPECT_TRUE(Hidden(5)) << "its blocker is gone";
  EXPECT_EQ(Started(0), 0) << "a ramp lowered at load plays nothing";
  // The three ramps without a table entry start up: their parts have no collision and their
  // blockers are shown, the reverse of ramp 0.
  for (int32_t r = 1; r < kShipRampCount; ++r) {
    EXPECT_EQ(ship->RampState(r), kRampRaised);
    EXPECT_FALSE(HasCollision(1 + r));
    EXPECT_FALSE(Hidden(5 + r));
  }
  // Four ramps less the lowered one make three notices. The first member of each is false for a
  // closed passage.
  ASSERT_EQ(world_.passages.size(), 3u) << "only the raised ramps send a closed notice";
  for (const auto& passage : world_.passages) EXPECT_FALSE(passage.first);
  EXPECT_NEAR(ship->rampsRecord.ramps[1].angle, kRampRaisedAngle, 1e-6f);

  // Another group has no table entry: every ramp starts raised. The
  // harbour, without fire, still bobs on the water.
  for (StageObjectPart& part : shipParts_) part.flags &= ~kStagePartBobPhaseSet;
  auto other = Make<CGimmickHarbor>(kGimmickKindHarbor, 4);
  EXPECT_EQ(other->RampState(0), kRampRaised);
  EXPECT_NE(shipParts_[4].flags & kStagePartBobPhaseSet, 0u);
}

// Catching fire and burning down each last 3 s. The burn value climbs from 0 to 1 in the first and
// falls to 0.5 in the second, so half way through the first it is 0.5.
TEST_F(GimmickShipTest, FireBurnsForThreeSecondsThenSwitchesByVisibility) {
  auto ship = Make<CGimmickDummyShip>(kGimmickKindDummyShip);
  ASSERT_TRUE(ship->ApplyRequest(1));
  EXPECT_TRUE(ship->IsRequestReached(1));
  SailStep(ship.get(), 1.5f);
  EXPECT_EQ(ship->state, kShipCatchingFire);
  EXPECT_NEAR(shipParts_[0].burnValue, 0.5f, 0.02f);
  world_.startedEffects.clear();
  world_.effectOwners.clear();
  // 90 frames and then 91 make 181, one past the 180 of the movement, so that rounding in the
  // timer cannot leave it unfinished.
  SailStep(ship.get(), 1.5f + 1.0f / 60.0f);
  EXPECT_EQ(ship->state, kShipBurning);
  EXPECT_FLOAT_EQ(shipParts_[3].burnValue, 1.0f);
  SailStep(ship.get(), 1.0f / 60.0f);
  // Eleven parts with eight effect slots each make 88 starts, and the same number of stops when
  // the camera goes away. They come in the frame after the state changes to burning.
  EXPECT_EQ(world_.startedEffects.size(), static_cast<size_t>(kShipParts * 8)) << "fire on every part, in view";
  // The fire burns on the parts: it goes where the ship goes.
  for (int32_t owner : world_.effectOwners) EXPECT_NE(owner, -1);

  world_.cameras[0] = S_VECTOR4{0.0f, 0.0f, 5000.0f, 1.0f};
  world_.stoppedHandles.clear();
  SailStep(ship.get(), 1.0f / 60.0f);
  EXPECT_EQ(world_.stoppedHandles.size(), static_cast<size_t>(kShipParts * 8)) << "beyond 3,000 the fire sleeps";

  ASSERT_TRUE(ship->ApplyRequest(2));
  SailStep(ship.get(), 3.0f + 1.0f / 60.0f);
  EXPECT_EQ(ship->state, kShipBurnt);
  EXPECT_FLOAT_EQ(shipParts_[3].burnValue, 0.5f);
  EXPECT_FALSE(ship->ApplyRequest(5)) << "the dummy ship has no ramps";

  GimmickSaveRecord record;
  // Request 1 puts the burnt ship back into catching fire. The record names the burning state it
  // is heading for, so a restored ship does not resume half way through a movement.
  ASSERT_TRUE(ship->ApplyRequest(1));
  ASSERT_TRUE(ship->GetSaveState(&record));
  EXPECT_EQ(record.words[0], kShipBurning) << "a state in motion is saved as the state it moves to";
}

TEST_F(GimmickShipTest, ShipEntryEffectsPassTheHullEntryBy) {
  struct Case {
    GimmickKind kind;
    int32_t hullEntry;  // -1 none
  };
  const Case cases[] = {{kGimmickKindMoveShip, kShipHullPart},
                        {kGimmickKindChainShip, kShipChainPart},
                        {kGimmickKindDummyShip, -1}};
  for (const Case& c : cases) {
    std::unique_ptr<CGimmickShipBasic> ship;
    if (c.kind == kGimmickKindMoveShip) ship = Make<CGimmickMoveShip>(c.kind);
    if (c.kind == kGimmickKindChainShip) ship = Make<CGimmickChainShip>(c.kind);
    if (c.kind == kGimmickKindDummyShip) ship = Make<CGimmickDummyShip>(c.kind);
    // Switched off first, so effects left from attaching cannot hide a start: a slot that already
    // held an effect might not be started again.
    ship->SetShipEntryEffects(false);
    world_.effectOwners.clear();
    ship->SetShipEntryEffects(true);
    for (int32_t i = 0; i < kShipParts; ++i) {
      // Starts are told apart by the id of the part that owns them, 200 + i. Each part but the
      // kind's own exception must start its eight slots once.
      const auto started = std::count(world_.effectOwners.begin(), world_.effectOwners.end(), 200 + i);
      EXPECT_EQ(started, i == c.hullEntry ? 0 : 8) << "kind " << c.kind << " part " << i;
    }
    ship->SetShipEntryEffects(false);
    for (int32_t i = 0; i < kShipParts; ++i) {
      if (i == c.hullEntry) continue;
      for (uint8_t slot : shipParts_[i].effectSlots) EXPECT_EQ(slot, kStagePartNoEffect) << "kind " << c.kind;
    }
    ship->Reset();
  }
}

TEST_F(GimmickShipTest, PartsBeyondTheKeptPlacementsSailWithTheHull) {
  // Two more parts than the ship keeps placements for, so the last ones have to be carried by the
  // hull's motion instead of being placed one by one. The parts live on the heap, since the
  // fixture's arrays hold only eleven.
  constexpr int32_t kMany = kShipPlacedParts + 2;
  auto definitions = std::make_unique<StagePartDefinition[]>(kMany);
  auto parts = std::make_unique<StageObjectPart[]>(kMany);
  auto ids = std::make_unique<int32_t[][kSlots]>(kMany);
  auto locals = std::make_unique<hxgl::S_MATRIX44[][kSlots]>(kMany);
  BuildParts(parts.get(), ids.get(), locals.get(), &owner_, 0.0f, kMany, definitions.get());
  owner_.firstEntry = parts.get();
  owner_.entryCount = kMany;
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ASSERT_TRUE(ship->ApplyRequest(25));
  SailStep(ship.get(), 2.0f);  // sailing, and rocking (flat) every frame
  ASSERT_EQ(ship->MoveState(), kMoveSailing);
  // The last part and the last one with a kept placement are two apart, which is 20 at rest.
  // Sailing must not change that distance.
  EXPECT_NEAR(parts[kMany - 1].position.x - parts[kShipPlacedParts - 1].position.x, 20.0f, 0.01f)
      << "a carried part keeps its place on the deck";
  // The ship is destroyed while its parts still exist. Then owner_ is pointed back at the
  // fixture's own, because the heap parts die at the end of this test.
  ship.reset();
  owner_.firstEntry = shipParts_;
  owner_.entryCount = kShipParts;
}

TEST_F(GimmickShipTest, TheSetAnswersWhetherAMovingShipOfAnObjectIndexIsSailing) {
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  auto set = std::make_unique<StageGimmickSet>();
  // The query goes through the set, so the ship has to be registered there first; it is then found
  // by the id of its object.
  ASSERT_TRUE(RegisterStageGimmick(set.get(), ship.get()));
  const int32_t object = owner_.id;
  EXPECT_FALSE(IsMoveShipSubState2(set.get(), object)) << "at the start of its path";
  ASSERT_TRUE(ship->ApplyRequest(25));
  EXPECT_FALSE(IsMoveShipSubState2(set.get(), object)) << "waiting for its ramps";
  SailStep(ship.get(), 2.0f);
  ASSERT_EQ(ship->MoveState(), kMoveSailing);
  EXPECT_TRUE(IsMoveShipSubState2(set.get(), object));
  EXPECT_FALSE(IsMoveShipSubState2(set.get(), object + 1)) << "no moving ship of that object";
  EXPECT_FALSE(IsMoveShipSubState2(nullptr, object));
  *set = StageGimmickSet{};
}

TEST_F(GimmickShipTest, AMovingShipRaisesItsRampsBeforeItSailsAndArrives) {
  LowerRampZeroByTable();
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ASSERT_EQ(ship->RampState(0), kRampLowered);
  // Attaching already sent notices for the raised ramps; without clearing them the count below
  // would include those.
  world_.passages.clear();
  ASSERT_TRUE(ship->ApplyRequest(25));
  EXPECT_EQ(ship->MoveState(), kMoveWaiting);
  EXPECT_EQ(ship->RampState(0), kRampRaising);
  EXPECT_EQ(world_.passages.size(), 1u) << "the ramp's passage closes";
  EXPECT_FALSE(ship->ApplyRequest(4)) << "ramps belong to the voyage";

  // Raising takes 1.5 s, which is 90 frames. The ship leaves on the frame after that, since it
  // waits until its ramps are up.
  SailStep(ship.get(), 1.5f);
  EXPECT_EQ(ship->RampState(0), kRampRaised);
  EXPECT_FALSE(Hidden(5)) << "the blocker is back";
  SailStep(ship.get(), 1.0f / 60.0f);
  EXPECT_EQ(ship->MoveState(), kMoveSailing);

  // The attack keys lie at 1.0 to 1.1 s of the voyage, so the side and the hull's locator are set
  // before the ship gets there. The locator is a local and has to outlive the steps that read it.
  definition_.targetSide = 1;
  effects_.locatorCount = 1;
  const StagePartLocator locator{7, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
  shipDefinitions_[0].locators = &locator;
  shipDefinitions_[0].locatorCount = 1;
  // The path runs 100 units a second, so after 2 s the hull is at x = 200 and part 4, 40 further
  // along, at 240.
  SailStep(ship.get(), 2.0f);
  EXPECT_NEAR(ship->MoveTime(), 2.0f, 1e-3f);
  EXPECT_NEAR(owner_.position.x, 200.0f, 0.5f) << "posed on its path";
  EXPECT_NEAR(shipParts_[4].position.x, 240.0f, 0.5f) << "the parts follow the hull";
  EXPECT_FALSE(world_.attacks.empty()) << "the path's attack keys deal attacks";
  EXPECT_EQ(S().positionalSounds.size(), 1u) << "the sailing sound is started once and then followed";

  // Taken in mid voyage and used again further down: word 6 holds the move state and float 7 the
  // time along the path.
  GimmickSaveRecord record;
  ASSERT_TRUE(ship->GetSaveState(&record));
  EXPECT_EQ(record.words[6], kMoveSailing);
  EXPECT_NEAR(record.GetFloat(7), 2.0f, 1e-3f);

  // 2.0 s and 3.1 s pass the 5 s end of the path, which is what turns sailing into arrived.
  SailStep(ship.get(), 3.1f);
  EXPECT_EQ(ship->MoveState(), kMoveArrived);
  EXPECT_TRUE(ship->IsRequestReached(25));
  EXPECT_FALSE(S().stopped.empty()) << "the sailing sound stops on arrival";

  // Restored into a fresh ship: sailing again at the saved time.
  auto restored = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ASSERT_TRUE(restored->RestoreState(&record));
  EXPECT_EQ(restored->MoveState(), kMoveSailing);
  EXPECT_NEAR(restored->MoveTime(), 2.0f, 1e-3f);
  EXPECT_NEAR(owner_.position.x, 200.0f, 0.5f);
}

TEST_F(GimmickShipTest, AShipSavedWhileWaitingRestoresSailingFromTheStart) {
  LowerRampZeroByTable();
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  // Request 28 lets the ship be hit, which word 8 of the record keeps. Request 25 then leaves it
  // waiting for ramp 0 to rise, with no frame stepped.
  ASSERT_TRUE(ship->ApplyRequest(28));
  ASSERT_TRUE(ship->ApplyRequest(25));
  GimmickSaveRecord record;
  ASSERT_TRUE(ship->GetSaveState(&record));
  // Both movements are saved by where they lead: the raising ramp as raised, and the waiting ship
  // as sailing at time 0. The restored ship therefore sails at once without waiting for ramps.
  EXPECT_EQ(record.words[0], kRampRaised) << "a raising ramp is saved raised";
  EXPECT_EQ(record.words[6], kMoveSailing);
  EXPECT_EQ(record.GetFloat(7), 0.0f);
  EXPECT_EQ(record.words[8], 1);
  auto restored = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ASSERT_TRUE(restored->RestoreState(&record));
  EXPECT_EQ(restored->MoveState(), kMoveSailing);
  EXPECT_EQ(restored->MoveTime(), 0.0f);
  EXPECT_TRUE(restored->CanBeAttacked());
}

TEST_F(GimmickShipTest, OnlyTheChainTakesHitsAndBreaksWithDebris) {
  world_.attack.damage = 5;
  world_.attack.direction = S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  // Part 0 is the hull. The part index decides whether the hit counts, so the same blow on the
  // chain's part takes durability.
  ship->OnAttacked(1, 0);
  EXPECT_FLOAT_EQ(ship->durability, 1.0f) << "the hull shrugs hits off";
  ship->OnAttacked(1, kShipChainPart);
  EXPECT_LT(ship->durability, 1.0f);
  EXPECT_NEAR(shipParts_[kShipChainPart].impulse.x, 5.0f, 1e-5f);
  // The hit only lowers the durability and pushes the part; the chain breaks on the next update,
  // which is why a frame is stepped before the checks.
  ship->Update(1.0f / 60.0f);
  EXPECT_EQ(ship->ChainState(), kChainBroken);
  EXPECT_TRUE(Hidden(kShipChainPart));
  EXPECT_FALSE(world_.shakes.empty()) << "a breaking chain shakes the camera";
  EXPECT_GT(Started(0), 0) << "the broken chain's effects run";
  // Request 25 asks this ship for a broken chain, while the moving ship takes the same code as the
  // order to sail. Codes from 23 on have to be read together with the class.
  EXPECT_TRUE(ship->IsRequestReached(25));

  ASSERT_TRUE(ship->ApplyRequest(23));
  EXPECT_FALSE(Hidden(kShipChainPart));
  EXPECT_FLOAT_EQ(ship->durability, 1.0f) << "a mended chain is repaired";
  EXPECT_FALSE(ship->ApplyRequest(26)) << "the chained ship cannot be sunk by request";
}

TEST_F(GimmickShipTest, AMovingShipSinksWhenItsDurabilityIsSpent) {
  world_.attack.damage = 5;
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ship->OnAttacked(1, 0);
  EXPECT_FLOAT_EQ(ship->durability, 1.0f) << "hits need the hit-enable word";
  // The first hit left the durability at 1 because hits were not yet enabled. The same hit after
  // this request spends it, and the next update sinks the ship.
  ASSERT_TRUE(ship->ApplyRequest(28));
  ship->OnAttacked(1, 0);
  world_.startedEffects.clear();
  ship->Update(1.0f / 60.0f);
  EXPECT_EQ(ship->state, kShipDestroyed);
  for (int32_t i = 0; i < kShipParts; ++i) EXPECT_TRUE(Hidden(i)) << i;
  EXPECT_EQ(Started(1), 1) << "the hull's sinking effect";
}

TEST_F(GimmickShipTest, AShipSunkUnderWaySailsOnSilentlyWithoutAttacks) {
  definition_.targetSide = 1;
  effects_.locatorCount = 1;
  const StagePartLocator locator{7, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
  shipDefinitions_[0].locators = &locator;
  shipDefinitions_[0].locatorCount = 1;
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  // With a player on the hull, id 200, the ship plays the onboard sound and a managed sailing
  // sound. In the voyage test above nobody stands on it, and the sailing sound is the positional
  // one.
  ships_.ground[0] = 200;  // the player stands on the hull
  ASSERT_TRUE(ship->ApplyRequest(25));
  SailStep(ship.get(), 0.5f);
  ASSERT_EQ(ship->MoveState(), kMoveSailing);
  // Exactly one start of each after 30 frames: a sound that still plays is not started again.
  ASSERT_EQ(S().plainSounds, std::vector<int32_t>{kShipOnboardSound});
  ASSERT_EQ(S().managedSounds, std::vector<int32_t>{kShipSailingSound});

  ASSERT_TRUE(ship->ApplyRequest(26));
  world_.attacks.clear();
  S().stopped.clear();
  // This second carries the voyage from about 0.5 to 1.5 s, across the attack keys at 1.0 to 1.1
  // s, so an attack would have shown up in the list.
  SailStep(ship.get(), 1.0f);
  EXPECT_TRUE(world_.attacks.empty()) << "the path's attack keys pass a sunk ship by";
  EXPECT_EQ(S().stopped, (std::vector<int32_t>{0x50, 0x60})) << "the onboard and sailing sounds end";
  EXPECT_EQ(S().plainSounds.size(), 1u);
  EXPECT_EQ(S().managedSounds.size(), 1u);
  // With this the ship has been under way for 5.5 s, beyond the 5 s of the path. Sinking hides it
  // but does not stop its travel.
  SailStep(ship.get(), 4.0f);
  EXPECT_EQ(ship->MoveState(), kMoveArrived) << "the voyage still ends";
}

TEST_F(GimmickShipTest, ADestroyedShipStaysHiddenWhenItsRampsAreRestored) {
  LowerRampZeroByTable();
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ASSERT_TRUE(ship->ApplyRequest(3));
  GimmickSaveRecord record;
  ASSERT_TRUE(ship->GetSaveState(&record));
  // The record is changed so that it contradicts the table, with ramp 0 up and ramp 1 down.
  // Lowering ramp 1 would normally give its part 2 collision, and the destroyed state has to
  // prevent that.
  record.words[0] = kRampRaised;
  record.words[1] = kRampLowered;
  ASSERT_TRUE(ship->RestoreState(&record));
  for (int32_t i = 0; i < kShipParts; ++i) EXPECT_TRUE(Hidden(i)) << i;
  EXPECT_FALSE(HasCollision(2)) << "a hidden ramp gets no collision";

  // Activate starts the ship over: the restored ramps and the destroyed state are both dropped,
  // and the table alone decides which ramp lies down.
  ship->Activate();
  EXPECT_EQ(ship->state, kShipIntact);
  EXPECT_EQ(ship->RampState(0), kRampLowered) << "Activate takes the table again";
  EXPECT_FALSE(Hidden(0));
  EXPECT_FALSE(Hidden(6)) << "the blocker of a raised ramp is back";
  EXPECT_TRUE(Hidden(5)) << "the blocker of a lowered ramp stays away";
  EXPECT_TRUE(HasCollision(1)) << "a lowered ramp is walked on";
  for (int32_t part : {2, 3, 4}) EXPECT_FALSE(HasCollision(part)) << "a raised ramp comes back without collision";
}

// The harbour has four codes for each ramp, starting at 4 times the ramp: lowered at once, raised
// at once, lowering and raising with movement. Request 6 therefore lowers ramp 1 slowly, and 16 is
// the first code past the four ramps.
TEST_F(GimmickShipTest, HarbourRampRequests) {
  auto harbour = Make<CGimmickHarbor>(kGimmickKindHarbor);
  EXPECT_FALSE(harbour->ApplyRequest(3)) << "raising needs a lowered ramp";
  ASSERT_TRUE(harbour->ApplyRequest(2));
  SailStep(harbour.get(), 0.5f);
  EXPECT_TRUE(harbour->ApplyRequest(2)) << "already lowering";
  // 30 and 61 frames make 91, just past the 90 a lowering takes. Had the repeated request started
  // it again, the ramp would still be moving here.
  SailStep(harbour.get(), 1.0f + 1.0f / 60.0f);
  EXPECT_EQ(harbour->RampState(0), kRampLowered) << "the first lowering was not restarted";
  // A lowered ramp answers both ways of asking for it, at once and with movement.
  EXPECT_TRUE(harbour->IsRequestReached(0));
  EXPECT_TRUE(harbour->IsRequestReached(2));
  EXPECT_FALSE(harbour->ApplyRequest(16));
  GimmickSaveRecord record;
  ASSERT_TRUE(harbour->GetSaveState(&record));
  EXPECT_EQ(record.words[0], kRampLowered);
  EXPECT_EQ(record.words[1], kRampRaised);
}

TEST_F(GimmickShipTest, RampsTellTheBattleMapWhenTheirPassageOpensAndCloses) {
  auto harbour = Make<CGimmickHarbor>(kGimmickKindHarbor);
  world_.passages.clear();
  // Each step starts from what the one before it left, so the order of the rows matters. The
  // request must be accepted in all of them, even where it changes nothing and no notice follows.
  struct Step {
    int32_t request;
    float seconds;  // stepped after the request
    std::vector<bool> notices;
  } steps[] = {
      {0, 0.0f, {true}},                    // ramp 0 lowered at once
      {1, 0.0f, {false}},                   // and raised at once
      {6, 0.5f, {}},                        // ramp 1 starts down: not walkable yet
      {6, 1.0f + 1.0f / 60.0f, {true}},     // landed
      {7, 0.0f, {false}},                   // starts up
      {7, 1.5f + 1.0f / 60.0f, {}},         // up: told when it started
      {5, 0.0f, {}},                        // ramp 0 raised again: already up
  };
  for (const Step& step : steps) {
    world_.passages.clear();
    ASSERT_TRUE(harbour->ApplyRequest(step.request)) << step.request;
    SailStep(harbour.get(), step.seconds);
    ASSERT_EQ(world_.passages.size(), step.notices.size()) << step.request;
    for (size_t i = 0; i < step.notices.size(); ++i) EXPECT_EQ(world_.passages[i].first, step.notices[i]);
  }

  // Activate lays ramp 0 down by the table: its passage opens.
  LowerRampZeroByTable();
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip, 0, 3);
  // On ships the ramp codes begin at 4, after the four of the ship's own state, so 5 raises ramp 0
  // at once. Activate then changes this one ramp and sends this one notice; the ramps already up
  // send none.
  ASSERT_TRUE(ship->ApplyRequest(5));
  world_.passages.clear();
  ship->Activate();
  ASSERT_EQ(world_.passages.size(), 1u);
  EXPECT_TRUE(world_.passages[0].first);
  EXPECT_EQ(world_.passages[0].second.x, shipParts_[1].centre.x);
}

TEST(ShipRockingDegreesTest, TableBySeaDirection) {
  // Degrees by direction index, 0 to 9. An index outside that range gives 0, so the ship does not
  // tilt.
  const float expected[10] = {1, 1, 2, 2, 2, 1, 5, 1, 2, 3};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ShipRockingDegrees(i), expected[i]) << i;
  EXPECT_EQ(ShipRockingDegrees(-1), 0.0f);
  EXPECT_EQ(ShipRockingDegrees(10), 0.0f);
}

TEST_F(GimmickShipTest, RockingTiltsTheHullAndStopsAtRest) {
  ships_.rockingAngle = 5.0f;
  // The direction of the rock is random; a fixed seed makes each run take the same one.
  SetRandomSeed(1234);
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  // A rock lasts 10 s, so 5 s in the tilt is at its full size.
  SailStep(ship.get(), 5.0f);
  // The amplitude is split between x and z by the random direction, and hypot puts it together
  // again: 5 degrees or 0.0873 rad whichever way the ship rocks.
  const float tilt = std::hypot(ship->rockingRecord.tiltX, ship->rockingRecord.tiltZ);
  EXPECT_NEAR(tilt, 5.0f * 0.017453292f, 1e-6f) << "the stage's angle, in a random direction";
  // A quaternion and its negative are the same rotation, so w is compared without its sign. At 5
  // degrees it is cos(2.5 degrees) = 0.99905.
  const float w = std::fabs(owner_.rotation.w);
  EXPECT_LT(w, 0.99999f) << "half a period in, the hull is tilted";
  ASSERT_TRUE(ship->ApplyRequest(21));
  EXPECT_FALSE(ship->IsRequestReached(21));
  // Request 21 lets the running rock play out. Half of it is left, so 5.1 s are enough, and until
  // then the request does not count as reached.
  SailStep(ship.get(), 5.1f);
  EXPECT_TRUE(ship->IsRequestReached(21));
  EXPECT_NEAR(std::fabs(owner_.rotation.w), 1.0f, 1e-5f) << "finished at rest";
  EXPECT_FALSE(ship->ApplyRequest(21)) << "a still ship has no rock to finish";
  ASSERT_TRUE(ship->ApplyRequest(22));

  // Far from every camera nothing rocks.
  world_.cameras[0] = S_VECTOR4{0.0f, 0.0f, 20000.0f, 1.0f};
  world_.drawDistance = 100.0f;
  const S_VECTOR4 before = owner_.rotation;
  SailStep(ship.get(), 1.0f);
  EXPECT_EQ(owner_.rotation.x, before.x);
  EXPECT_EQ(owner_.rotation.z, before.z);
}

// A pure shift. The offset stands in the fourth row, as points are multiplied as rows from the
// left.
hxgl::S_MATRIX44 Shift(float x, float y, float z) { return hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

TEST_F(GimmickShipTest, WhatStandsOnAShipIsCarriedByTheHullOrItsLoweredRamp) {
  LowerRampZeroByTable();
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ASSERT_EQ(ship->RampState(0), kRampLowered);
  ASSERT_EQ(ship->RampState(1), kRampRaised);
  // Hull, ramp 0 and ramp 1 each move along their own axis, so the direction of the push shows
  // whose motion was used. The 7 along z must not appear: ramp 1 is raised and goes with the hull.
  ship->hullMotion = Shift(5.0f, 0.0f, 0.0f);
  ship->Ramps()->ramps[0].matrix = Shift(0.0f, 2.0f, 0.0f);
  ship->Ramps()->ramps[1].matrix = Shift(0.0f, 0.0f, 7.0f);
  const S_VECTOR4 point{10.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int32_t id;
    bool carried;
    bool ramp;
    float dx, dy, dz;
    const char* what;
  };
  const Case cases[] = {
      {-1, false, false, 0, 0, 0, "no part"},
      {199, false, false, 0, 0, 0, "an id before the ship's parts"},
      {200 + kShipParts, false, false, 0, 0, 0, "an id past them"},
      {200, true, false, 5, 0, 0, "the hull"},
      {201, true, true, 0, 2, 0, "a lowered ramp by its own motion"},
      {202, true, true, 5, 0, 0, "a raised ramp by the hull's"},
      {205, true, false, 5, 0, 0, "a blocker by the hull's"},
  };
  for (const Case& c : cases) {
    // Filled with 9 so that an output that was not written is seen as a wrong number.
    S_VECTOR4 force{9, 9, 9, 9};
    S_VECTOR4 copy{9, 9, 9, 9};
    ASSERT_EQ(ship->HitTest(&force, &copy, &point, nullptr, c.id), c.carried) << c.what;
    // Starts as the opposite of the expected answer, so the check passes only if the call really
    // writes it.
    bool ramp = !c.ramp;
    EXPECT_EQ(IsShipRampEntry(ship.get(), c.id, &ramp), c.carried) << c.what;
    if (!c.carried) continue;
    EXPECT_EQ(ramp, c.ramp) << c.what;
    EXPECT_NEAR(force.x, c.dx, 1e-4f) << c.what;
    EXPECT_NEAR(force.y, c.dy, 1e-4f) << c.what;
    EXPECT_NEAR(force.z, c.dz, 1e-4f) << c.what;
    EXPECT_EQ(force.w, 0.0f) << c.what;
    EXPECT_EQ(copy.x, force.x) << c.what;
    EXPECT_EQ(copy.z, force.z) << c.what;
  }
  // A point that is not a number would give a push that is none either, so the call must answer
  // false, as it does for a missing point.
  const S_VECTOR4 lost{std::nanf(""), 0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(ship->HitTest(nullptr, nullptr, &lost, nullptr, 200)) << "a push that is no number";
  EXPECT_FALSE(ship->HitTest(nullptr, nullptr, nullptr, nullptr, 200));
  EXPECT_TRUE(ship->HitTest(nullptr, nullptr, &point, nullptr, 200)) << "the outputs may be null";
  EXPECT_FALSE(IsShipRampEntry(nullptr, 200, nullptr));
}

TEST_F(GimmickShipTest, ASailingShipCarriesItsDeckByTheFramesMotion) {
  auto ship = Make<CGimmickMoveShip>(kGimmickKindMoveShip);
  ASSERT_TRUE(ship->ApplyRequest(25));
  SailStep(ship.get(), 2.0f);
  ASSERT_EQ(ship->MoveState(), kMoveSailing);
  // One more frame under way, so the motion the ship holds is that of a single frame: 100 / 60 =
  // 1.667 along x.
  ship->Update(1.0f / 60.0f);
  const S_VECTOR4 deck{0.0f, 0.0f, 0.0f, 1.0f};
  S_VECTOR4 push{};
  ASSERT_TRUE(ship->HitTest(&push, nullptr, &deck, nullptr, 200));
  EXPECT_NEAR(push.x, 100.0f / 60.0f, 1e-3f) << "the path moves it 100 units a second";
  EXPECT_NEAR(push.y, 0.0f, 1e-4f);
  EXPECT_NEAR(push.z, 0.0f, 1e-4f);
}

// The ramp is posed more than once in a frame (rocking, then its own
// step); what stands on it moves by the whole frame's motion.
TEST_F(GimmickShipTest, ALoweredRampCarriesByItsWholeFramesMotion) {
  ships_.rockingAngle = 5.0f;
  SetRandomSeed(1234);
  LowerRampZeroByTable();
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ASSERT_EQ(ship->RampState(0), kRampLowered);
  ASSERT_EQ(ship->RockingState(), kRockingOn);
  // A rock begins with no tilt, so it is run for a second first; at the very start the ramp would
  // hardly move.
  SailStep(ship.get(), 1.0f);
  const hxgl::S_MATRIX44 before = shipParts_[1].worldMatrix;
  ship->Update(1.0f / 60.0f);
  // The inverse of the old matrix takes a world point into the ramp's own space and the new matrix
  // brings it out again. The product is the ramp's motion over the whole frame, found without the
  // ship's own record of it.
  const hxgl::S_MATRIX44 motion =
      hxgl::MatrixProductOf(hxgl::MatrixInverseAffineOf(before), shipParts_[1].worldMatrix);
  // The point lies 300 out along the ramp, where a small tilt already gives a height change that
  // can be measured.
  const S_VECTOR4 point{shipParts_[1].position.x, shipParts_[1].position.y + 10.0f, shipParts_[1].position.z + 300.0f,
                        1.0f};
  S_VECTOR4 moved;
  hxgl::TransformPoint(&motion, &point, &moved);
  ASSERT_GT(std::fabs(moved.y - point.y), 1e-3f) << "the rocking moves the ramp";
  S_VECTOR4 push{};
  ASSERT_TRUE(ship->HitTest(&push, nullptr, &point, nullptr, 201));
  EXPECT_NEAR(push.x, moved.x - point.x, 2e-4f);
  EXPECT_NEAR(push.y, moved.y - point.y, 2e-4f);
  EXPECT_NEAR(push.z, moved.z - point.z, 2e-4f);

  // A frame in which nothing moves the ramp carries nothing.
  world_.cameras[0] = S_VECTOR4{0.0f, 0.0f, 20000.0f, 1.0f};
  world_.drawDistance = 100.0f;
  ship->Update(1.0f / 60.0f);
  ASSERT_TRUE(ship->HitTest(&push, nullptr, &point, nullptr, 201));
  EXPECT_NEAR(std::hypot(push.x, push.y, push.z), 0.0f, 1e-4f);
}

TEST_F(GimmickShipTest, ARockingShipRidesTheWatersSwellATenthAFrame) {
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ASSERT_EQ(ship->RockingState(), kRockingOn);
  // The swell is the difference of the two heights, 130 - 100 = 30. The ship closes a tenth of the
  // gap each frame: 3 at first, then 3 + 27 / 10 = 5.7.
  services_->waterHeightAt = [](const S_VECTOR4*, float* height, float* base) {
    *height = 130.0f;
    *base = 100.0f;
    return true;
  };
  ship->Update(1.0f / 60.0f);
  EXPECT_NEAR(owner_.position.y, 3.0f, 1e-4f) << "a tenth of the 30-unit swell";
  ship->Update(1.0f / 60.0f);
  EXPECT_NEAR(owner_.position.y, 5.7f, 1e-4f) << "a tenth of what is left";
  EXPECT_NEAR(shipParts_[kShipHullPart].position.y, 5.7f, 1e-4f) << "the hull rides with it";
  // A height that is not a number would spread through the position into the part matrices, so the
  // ship drops the swell and goes to its base height of 0.
  services_->waterHeightAt = [](const S_VECTOR4*, float* height, float* base) {
    *height = std::nanf("");
    *base = 100.0f;
    return true;
  };
  ship->Update(1.0f / 60.0f);
  EXPECT_EQ(owner_.position.y, 0.0f) << "a swell that is no number leaves the base height";
  services_->waterHeightAt = [](const S_VECTOR4*, float*, float*) { return false; };
  ship->Update(1.0f / 60.0f);
  EXPECT_EQ(owner_.position.y, 0.0f) << "without water the base height";
}

// A moving ship at rest shows the idle effects of its hull (slots 2..6)
// while a camera sees it, bound to the hull so that they sail with it; the
// other ships have none.
TEST_F(GimmickShipTest, OnlyAMovingShipShowsIdleEffectsAndTheyRideOnItsHull) {
  struct Case {
    GimmickKind kind;
    bool idle;
  };
  const Case cases[] = {{kGimmickKindMoveShip, true}, {kGimmickKindChainShip, false}, {kGimmickKindDummyShip, false}};
  for (const Case& c : cases) {
    // The kinds exclude each other, so exactly one of the three lines makes the ship.
    std::unique_ptr<CGimmickShipBasic> ship;
    if (c.kind == kGimmickKindMoveShip) ship = Make<CGimmickMoveShip>(c.kind);
    if (c.kind == kGimmickKindChainShip) ship = Make<CGimmickChainShip>(c.kind);
    if (c.kind == kGimmickKindDummyShip) ship = Make<CGimmickDummyShip>(c.kind);
    world_.visible[0] = true;
    // Cleared after attaching, so that only what the next update starts is counted.
    world_.startedEffects.clear();
    world_.effectOwners.clear();
    world_.stoppedHandles.clear();
    ship->Update(1.0f / 60.0f);
    if (!c.idle) {
      EXPECT_TRUE(world_.startedEffects.empty()) << c.kind;
      continue;
    }
    EXPECT_EQ(world_.startedEffects, (std::vector<int32_t>{2, 3, 4, 5, 6}));
    for (int32_t owner : world_.effectOwners) EXPECT_EQ(owner, shipParts_[kShipHullPart].objectId);
    ship->Update(1.0f / 60.0f);
    EXPECT_EQ(world_.startedEffects.size(), 5u) << "started once while it stays seen";
    world_.visible[0] = false;
    ship->Update(1.0f / 60.0f);
    EXPECT_EQ(world_.stoppedHandles.size(), 5u) << "unseen, they stop";
    for (int32_t slot = 2; slot <= 6; ++slot) EXPECT_EQ(shipParts_[kShipHullPart].effectSlots[slot], kStagePartNoEffect);
  }
}

// Every request code of each ship class, answered as attached and
// started, then after each of two requests has been carried out.
TEST_F(GimmickShipTest, RequestTablesOfTheShipsAndTheHarbour) {
  // The four take turns on the same owner_. Each is attached, asked and reset before the next one
  // is attached.
  CGimmickMoveShip move;
  CGimmickChainShip chain;
  CGimmickDummyShip dummy;
  CGimmickHarbor harbour;
  constexpr int32_t kCodes = 30;
  struct Case {
    CGimmickShipBasic* ship;
    GimmickKind kind;
    int32_t requests[2];
    // Request code i is done when character i is 1: as started, after the
    // first request, after the second.
    const char* done[3];
  };
  // For the ships, characters 0..3 stand for the ship's state, 4..19 for four ramps of four codes
  // each, 20..22 for the rocking and the rest for the class itself. The harbour has its ramps from
  // 0 on. In the moving ship's first string the block 0101 at 4..7 means that ramp 0 is up; after
  // request 4 it reads 1010.
  const Case cases[] = {
      // Ramp 0 lowered at once, then sunk quietly.
      {&move,
       kGimmickKindMoveShip,
       {4, 3},
       {"100001010101010101010011000100", "100010100101010101010011000100", "000110100101010101010011001100"}},
      // The chain broken with debris, then the rocking stopped at once.
      {&chain,
       kGimmickKindChainShip,
       {25, 20},
       {"100001010101010101010011000000", "100001010101010101010010110000", "100001010101010101011100110000"}},
      // Destroyed, then set on fire again (it catches fire anew).
      {&dummy,
       kGimmickKindDummyShip,
       {3, 1},
       {"100000000000000000000000000000", "000110000000000000000000000000", "010000000000000000000000000000"}},
      // Ramp 1 starts lowering (done neither way yet), then ramp 0 lowered
      // at once.
      {&harbour,
       kGimmickKindHarbor,
       {6, 0},
       {"010101010101010100000000000000", "010100000101010100000000000000", "101000000101010100000000000000"}},
  };
  for (const Case& c : cases) {
    c.ship->kind = c.kind;
    c.ship->linkId = 3;
    c.ship->group = 0;
    c.ship->Attach(&owner_);
    c.ship->Activate();
    for (int32_t phase = 0; phase < 3; ++phase) {
      if (phase > 0) {
        EXPECT_TRUE(c.ship->ApplyRequest(c.requests[phase - 1])) << c.kind << " phase " << phase;
      }
      // Starts at -1, which is not done in any phase. The test for code >= 0 comes first, so the
      // string is not read in front of its beginning.
      for (int32_t code = -1; code < kCodes; ++code) {
        const bool done = code >= 0 && c.done[phase][code] == '1';
        EXPECT_EQ(c.ship->IsRequestReached(code), done) << "class " << c.kind << " phase " << phase << " code " << code;
      }
    }
    c.ship->Reset();
  }
}

TEST_F(GimmickShipTest, RampReachAndPositionComeFromTheRampParts) {
  // A different length for each ramp, so a mix-up of ramps would show. A box reach of 302 gives
  // ramp 2 a length of 302 - 100 = 202.
  for (int32_t i = 0; i < kShipRampCount; ++i) shipParts_[kShipFirstRampPart + i].localMax.z = 300.0f + i;
  auto harbour = Make<CGimmickHarbor>(kGimmickKindHarbor);
  for (int32_t i = 0; i < kShipRampCount; ++i) {
    EXPECT_FLOAT_EQ(GetShipRampHeight(harbour.get(), i), 200.0f + i) << "the box reach beyond 100";
    S_VECTOR4 at{};
    ASSERT_TRUE(GetShipRampPosition(harbour.get(), i, &at));
    EXPECT_FLOAT_EQ(at.x, shipParts_[kShipFirstRampPart + i].position.x);
  }
  S_VECTOR4 at{};
  // The first index on either side of the valid range gives 0 or false instead of reading another
  // part.
  for (int32_t i : {-1, kShipRampCount}) {
    EXPECT_EQ(GetShipRampHeight(harbour.get(), i), 0.0f) << i;
    EXPECT_FALSE(GetShipRampPosition(harbour.get(), i, &at)) << i;
  }
  EXPECT_FALSE(GetShipRampPosition(harbour.get(), 0, nullptr));
  EXPECT_EQ(GetShipRampHeight(nullptr, 0), 0.0f);
  EXPECT_FALSE(GetShipRampPosition(nullptr, 0, &at));
  // An object of the hull alone has no ramp parts.
  owner_.entryCount = 1;
  auto hullOnly = Make<CGimmickHarbor>(kGimmickKindHarbor);
  EXPECT_EQ(GetShipRampHeight(hullOnly.get(), 0), 0.0f);
  EXPECT_FALSE(GetShipRampPosition(hullOnly.get(), 0, &at));
  owner_.entryCount = kShipParts;
}

// One rock of 10 s: the tilt eases in and out, s = sin((1 - cos(pi p)) pi /
// 2) of the amplitude at phase p, full at half the period and none at its
// ends.
TEST_F(GimmickShipTest, TheHullsTiltFollowsTheEasedPhaseOfTheRock) {
  ships_.rockingAngle = 5.0f;
  SetRandomSeed(99);
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ship->Activate();
  const float amplitude = 5.0f * 0.017453292f;
  struct Case {
    float seconds;  // into the rock
    float share;    // of the amplitude
  };
  // At 2.5 s the phase is 0.25: (1 - cos(45 degrees)) pi / 2 = 0.4601 and its sine is 0.44402,
  // about 2.2 of the 5 degrees. At 7.5 s the sine comes out the same on the way back.
  const Case cases[] = {{0.0f, 0.0f}, {2.5f, 0.44402f}, {5.0f, 1.0f}, {7.5f, 0.44402f}};
  float at = 0.0f;
  for (const Case& c : cases) {
    SailStep(ship.get(), c.seconds - at);
    at = c.seconds;
    // Rounding can push w a little over 1, where acos gives no number, so it is held at 1. The
    // angle found this way has no sign.
    const float angle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(owner_.rotation.w)));
    EXPECT_NEAR(angle, c.share * amplitude, 2e-4f) << c.seconds << " s";
    EXPECT_NEAR(shipParts_[kShipHullPart].rotation.w, owner_.rotation.w, 1e-5f) << "the hull turns with the object";
  }
}

TEST_F(GimmickShipTest, PosingTakesThePhaseWithinZeroToOne) {
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  const float amplitude = 0.1f;
  // The random tilt is replaced by one about x alone, so the angle of the hull is directly the
  // share times 0.1.
  ship->rockingRecord.tiltX = amplitude;
  ship->rockingRecord.tiltZ = 0.0f;
  struct Case {
    float phase;
    float share;  // of the amplitude
  };
  // Phases below 0 and above 1 give the same flat pose as the ends, and so does one that is no
  // number.
  const Case cases[] = {{0.0f, 0.0f},  {0.5f, 1.0f}, {1.0f, 0.0f},
                        {-1.0f, 0.0f}, {2.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    ship->PoseShipOnWater(c.phase, true, true);
    const float angle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(owner_.rotation.w)));
    EXPECT_NEAR(angle, c.share * amplitude, 1e-4f) << c.phase;
    // The fourth row holds the place, so this is the hull's height. It must stay finite even when
    // the phase is not a number.
    EXPECT_TRUE(std::isfinite(shipParts_[kShipHullPart].worldMatrix.m[3][1])) << c.phase;
  }
}

// The water's swell lies 30 above its base. A rocking ship rides it; one
// finishing its rock is let down from where the swell had it to its base
// height, eased out, whatever the water does; a still ship rests at its
// base height.
TEST_F(GimmickShipTest, AFinishingRockLetsTheShipDownToItsBaseHeight) {
  services_->waterHeightAt = [](const S_VECTOR4*, float* height, float* base) {
    *height = 130.0f;
    *base = 100.0f;
    return true;
  };
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  ASSERT_EQ(ship->RockingState(), kRockingOn);
  // After 60 frames of closing a tenth of the gap, the ship has all but 0.9 to the power of 60 of
  // the 30 units, about 29.95.
  SailStep(ship.get(), 1.0f);
  const float risen = owner_.position.y;
  ASSERT_GT(risen, 25.0f);
  ASSERT_TRUE(ship->ApplyRequest(21));
  ShipRocking& rocking = ship->rockingRecord;
  ASSERT_GT(rocking.finishTimer, 1.0f);
  struct Case {
    float share;   // of the finishing time left
    float height;  // of the risen height
  };
  // With half the finishing time left the ship keeps 1 - cos(45 degrees) = 0.2929 of its risen
  // height, so it has already come down most of the way.
  const Case cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f - std::cos(0.25f * 3.1415927f)}, {0.0f, 0.0f}};
  const float duration = rocking.finishTimer;
  for (const Case& c : cases) {
    // The timer is set by hand and the ship posed directly, which tests the curve without
    // stepping. The full time is put back afterwards so that the rock can run out by itself.
    rocking.timer = c.share * duration;
    ship->PoseShipOnWater(0.3f, true, false);
    EXPECT_NEAR(owner_.position.y, c.height * risen, 1e-3f) << c.share;
    EXPECT_NEAR(shipParts_[kShipHullPart].position.y, c.height * risen, 1e-3f) << "the hull with it";
  }
  rocking.timer = duration;
  SailStep(ship.get(), 10.0f);
  ASSERT_EQ(ship->RockingState(), kRockingStill);
  EXPECT_EQ(owner_.position.y, 0.0f) << "finished at the base height";

  ASSERT_TRUE(ship->ApplyRequest(22));
  // The request poses the ship in the same call, so the first tenth of the swell is there before
  // any update.
  EXPECT_NEAR(owner_.position.y, 3.0f, 1e-4f) << "rocking again, posed at once riding the swell";
  ship->Update(1.0f / 60.0f);
  ASSERT_NEAR(owner_.position.y, 5.7f, 1e-4f);
  ASSERT_TRUE(ship->ApplyRequest(20));
  EXPECT_EQ(owner_.position.y, 0.0f) << "stilled at once, it rests at its base height";
  EXPECT_EQ(shipParts_[kShipHullPart].position.y, 0.0f);
}

TEST_F(GimmickShipTest, TheBurnValueStaysWithinZeroToOneAndFixedPartsKeepTheirs) {
  // The fixed flag is set before attaching, and the part's own burn value after it, so that 0.7 is
  // the value the later calls have to leave alone.
  shipParts_[3].flags |= kStagePartFixed;
  auto ship = Make<CGimmickChainShip>(kGimmickKindChainShip);
  shipParts_[3].burnValue = 0.7f;
  struct Case {
    float value;
    float stored;
  };
  // Values are held between 0 and 1, and one that is no number is stored as 0 instead of reaching
  // the part.
  const Case cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    ship->SetShipEntryBlend(c.value);
    EXPECT_EQ(shipParts_[0].burnValue, c.stored) << c.value;
    EXPECT_EQ(shipParts_[kShipChainPart].burnValue, c.stored) << c.value;
    EXPECT_EQ(shipParts_[3].burnValue, 0.7f) << "a fixed part keeps its own";
  }

  // Stopping a burnt ship clears the burn; stopping a sunk one brings its
  // parts back.
  ASSERT_TRUE(ship->SetShipState(kShipBurnt));
  EXPECT_EQ(shipParts_[0].burnValue, 0.5f);
  ship->StopShip();
  EXPECT_EQ(ship->state, kShipIntact);
  EXPECT_EQ(shipParts_[0].burnValue, 0.0f);
  ASSERT_TRUE(ship->SetShipState(kShipDestroyed));
  ASSERT_TRUE(Hidden(kShipHullPart));
  ship->StopShip();
  EXPECT_EQ(ship->state, kShipIntact);
  EXPECT_FALSE(Hidden(kShipHullPart));
  ship->StopShip();
  EXPECT_EQ(ship->state, kShipIntact) << "an intact ship stays as it is";
}

// Two harbours in slot 0, positions 0 and 1, whose ramps 0 face each other
// across a gap; the second's ramp part stands `dx` along x and `dy` up from
// the first's.
class ShipRampJoinTest : public GimmickShipTest {
 protected:
  void SetUp() override {
    GimmickShipTest::SetUp();
    InitShipSlotRecord(&slots_);
    slots_.allocator = &allocator_;
    int8_t configuration[kShipSlotCount];
    for (int8_t& c : configuration) c = -1;
    configuration[0] = 0;
    ASSERT_TRUE(SetupShipSlots(&slots_, configuration));
    ships_.numbered = true;
    // Ramp 0 of ship 0 points at position 1, ramp 0, and the second line points back at position
    // 0, so the two links name each other.
    const int16_t first[8] = {1, -1, -1, -1, 0, -1, -1, -1};
    const int16_t second[8] = {0, -1, -1, -1, 0, -1, -1, -1};
    std::copy(first, first + 8, ships_.byNumber[0]);
    std::copy(second, second + 8, ships_.byNumber[1]);
    owner2_.definition = &definition_;
    owner2_.firstEntry = parts2_;
    owner2_.entryCount = kShipParts;
  }
  void TearDown() override {
    ReleaseShipSlotRecord(&slots_);
    GimmickShipTest::TearDown();
  }
  // Ramp lengths are the ramp parts' box reach beyond 100.
  void Place(float dx, float dy, float rampLength) {
    // Both ships have their ramp part 10 along from their own start, so the gap between the two
    // ramps is exactly dx.
    BuildParts(parts2_, ids2_, locals2_, &owner2_, dx);
    for (int32_t i = 0; i < kShipParts; ++i) parts2_[i].position.y = dy;
    for (StageObjectPart* parts : {shipParts_, parts2_}) {
      parts[1].localMax.z = rampLength + 100.0f;
      RebuildPartMatrix(&parts[1]);
    }
    // The heights were changed after BuildParts had made the matrices, so the second ship's have
    // to be made again before it is attached.
    for (int32_t i = 0; i < kShipParts; ++i) RebuildPartMatrix(&parts2_[i]);
    a_ = Make<CGimmickHarbor>(kGimmickKindHarbor, 0, 0);
    a_->member = 0;
    // Built by hand because Make attaches to owner_, and this harbour belongs to the second
    // object.
    b_ = std::make_unique<CGimmickHarbor>();
    b_->kind = kGimmickKindHarbor;
    b_->group = 0;
    b_->linkId = 1;
    b_->member = 1;
    b_->Attach(&owner2_);
    // Registering needs kind, group and member to be set: the group picks the slot, the member the
    // position in it. The position is what the other ship's ramp entry names as partner.
    ASSERT_TRUE(RegisterShip(a_.get(), &slots_));
    ASSERT_TRUE(RegisterShip(b_.get(), &slots_));
    MarkEmptyShipSlots(&slots_);
    ASSERT_EQ(a_->RampState(0), kRampLowered);
    ASSERT_EQ(b_->RampState(0), kRampLowered);
  }
  float AngleA() const { return a_->rampsRecord.ramps[0].angle; }
  float AngleB() const { return b_->rampsRecord.ramps[0].angle; }

  TestAllocator allocator_;
  ShipSlotRecord slots_;
  StageObjectRecord owner2_;
  int32_t ids2_[kShipParts][kSlots];
  hxgl::S_MATRIX44 locals2_[kShipParts][kSlots];
  StageObjectPart parts2_[kShipParts];
  // Declared last, so the harbours are destroyed first, while the parts and the slot record they
  // point to still exist.
  std::unique_ptr<CGimmickHarbor> a_, b_;
};

// The record made on an allocator gives back every slot buffer and then
// itself, each once, whichever slots were configured; the holder is
// cleared so a second release frees nothing more.
TEST(ShipSlotRecordRecord, ReleasingFreesEveryBufferAndTheRecordOnce) {
  const struct {
    const char* name;
    std::vector<int32_t> buffered;  // slots given configuration 0
  } cases[] = {{"no buffers", {}}, {"one buffer", {3}}, {"first and last", {0, kShipSlotCount - 1}}};
  for (const auto& c : cases) {
    TestAllocator allocator;
    ShipSlotRecord* record = NewOnAllocator<ShipSlotRecord>(&allocator, kGameWorkTag);
    ASSERT_NE(record, nullptr) << c.name;
    InitShipSlotRecord(record);
    record->allocator = &allocator;
    int8_t configuration[kShipSlotCount];
    for (int8_t& k : configuration) k = -1;
    for (int32_t slot : c.buffered) configuration[slot] = 0;
    ASSERT_TRUE(SetupShipSlots(record, configuration)) << c.name;
    // One block for the record and one for each slot with a buffer: with slots 0 and the last one
    // that makes 3.
    EXPECT_EQ(allocator.LiveBlocks(), 1 + static_cast<int32_t>(c.buffered.size())) << c.name;
    ShipSlotRecord* holder = record;
    ReleaseShipSlotRecordRecord(&allocator, &holder);
    EXPECT_EQ(holder, nullptr) << c.name;
    EXPECT_EQ(allocator.LiveBlocks(), 0) << c.name;
    // The holder is null by now, and then no holder at all is passed; neither may lead to another
    // free.
    ReleaseShipSlotRecordRecord(&allocator, &holder);
    ReleaseShipSlotRecordRecord(&allocator, nullptr);
    EXPECT_EQ(allocator.BadFrees(), 0) << c.name;
  }
}

TEST(ShipSlotKinds, OnlyTheChainedShipIsNotANonChainShip) {
  // The query is more than a test for the chained ship's kind: crates and the empty kind are no
  // ships and get false too.
  const struct {
    GimmickKind kind;
    bool nonChain;
  } cases[] = {{kGimmickKindChainShip, false}, {kGimmickKindMoveShip, true}, {kGimmickKindDummyShip, true},
               {kGimmickKindHarbor, true},     {kGimmickKindShipCrate, false}, {kGimmickKindNone, false},
               {0, false}};
  for (const auto& c : cases) EXPECT_EQ(IsNonChainShipKind(c.kind), c.nonChain) << c.kind;
}

// Activation decides only a configured slot that nothing has decided yet:
// an empty one stays empty, an unused or bufferless one stays out.
TEST(ShipSlotActivation, OnlyAnUndecidedConfiguredSlotBecomesActive) {
  const struct {
    int32_t configuration;
    int32_t active;
    // A slot value of 0 is undecided, -1 empty and 1 active. Configuration 2 gets no buffer, so
    // its slot stays at 0 like an unused one.
    int32_t expected;
  } cases[] = {{0, 0, 1}, {0, -1, -1}, {0, 1, 1}, {kShipSlotUnused, 0, 0}, {2, 0, 0}};
  for (const auto& c : cases) {
    ShipSlot slot;
    slot.configuration = c.configuration;
    slot.active = c.active;
    ActivateShipSlot(&slot);
    EXPECT_EQ(slot.active, c.expected) << c.configuration << " " << c.active;
  }
  ActivateShipSlot(nullptr);
}

// One slot is given back alone: its buffer freed once, the slot unused
// with its number, the other slots untouched; a second release frees
// nothing more.
TEST(ShipSlotRelease, OneSlotGivesBackItsBufferAndKeepsItsNumber) {
  TestAllocator allocator;
  ShipSlotRecord record;
  InitShipSlotRecord(&record);
  record.allocator = &allocator;
  int8_t configuration[kShipSlotCount];
  for (int8_t& k : configuration) k = -1;
  configuration[4] = 0;
  configuration[9] = 0;
  ASSERT_TRUE(SetupShipSlots(&record, configuration));
  // Neither slot has a ship, so both go from undecided to -1. That makes the return of slot 4 to 0
  // below visible, while slot 9 keeps its -1.
  MarkEmptyShipSlots(&record);
  ASSERT_EQ(allocator.LiveBlocks(), 2);

  ReleaseShipSlot(&record.slots[4], record.allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 1);
  EXPECT_EQ(record.slots[4].buffer, nullptr);
  EXPECT_EQ(record.slots[4].number, 4);
  EXPECT_EQ(record.slots[4].configuration, kShipSlotUnused);
  EXPECT_EQ(record.slots[4].active, 0);
  EXPECT_EQ(record.slots[4].secondWord, 0);
  EXPECT_EQ(record.slots[4].linkWord, -1);
  EXPECT_NE(record.slots[9].buffer, nullptr) << "the other slot keeps its buffer";
  EXPECT_EQ(record.slots[9].active, -1);

  ReleaseShipSlot(&record.slots[4], record.allocator);
  ReleaseShipSlot(nullptr, record.allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 1);
  ReleaseShipSlotRecord(&record);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(allocator.BadFrees(), 0);
  for (int32_t i = 0; i < kShipSlotCount; ++i) EXPECT_EQ(record.slots[i].number, i);
}

// Released onto another heap: the old buffers go back to the old heap and
// the next set-up takes its buffers from the new one.
TEST(ShipSlotRelease, TheRecordCanBeHandedToAnotherAllocator) {
  TestAllocator first;
  TestAllocator second;
  ShipSlotRecord record;
  InitShipSlotRecord(&record);
  record.allocator = &first;
  int8_t configuration[kShipSlotCount];
  for (int8_t& k : configuration) k = -1;
  configuration[0] = 0;
  ASSERT_TRUE(SetupShipSlots(&record, configuration));
  ASSERT_EQ(first.LiveBlocks(), 1);

  // The buffer is freed on the allocator it came from before the record takes the second one. In
  // the other order the free would go to a heap that did not make the block.
  ReleaseShipSlotRecord(&record, &second);
  EXPECT_EQ(first.LiveBlocks(), 0);
  EXPECT_EQ(record.allocator, &second);
  ASSERT_TRUE(SetupShipSlots(&record, configuration));
  EXPECT_EQ(second.LiveBlocks(), 1);
  EXPECT_EQ(first.LiveBlocks(), 0);

  ReleaseShipSlotRecord(&record, nullptr);
  EXPECT_EQ(second.LiveBlocks(), 0);
  EXPECT_EQ(record.allocator, nullptr);
  EXPECT_EQ(first.BadFrees() + second.BadFrees(), 0);
}

TEST_F(ShipRampJoinTest, FacingRampsMeetInTheMiddle) {
  // The ramps are 600 long and the gap is 1,000, so each covers half of it: cos = 500 / 600 gives
  // about 33.6 degrees for both.
  Place(1000.0f, 0.0f, 600.0f);
  JoinAllShipRamps(&slots_);
  const float expected = std::acos(500.0f / 600.0f);
  EXPECT_NEAR(AngleA(), expected, 1e-4f);
  EXPECT_NEAR(AngleB(), expected, 1e-4f);
  EXPECT_EQ(a_->rampsRecord.ramps[0].joined, 1);
  EXPECT_EQ(b_->rampsRecord.ramps[0].joined, 1);

  // Nothing moved since: the ramps keep what they have.
  a_->Update(1.0f / 60.0f);
  b_->Update(1.0f / 60.0f);
  a_->Update(1.0f / 60.0f);
  b_->Update(1.0f / 60.0f);
  a_->rampsRecord.ramps[0].angle = 0.25f;
  JoinAllShipRamps(&slots_);
  EXPECT_EQ(AngleA(), 0.25f) << "a pair none of whose ramps moved is left alone";
}

TEST_F(ShipRampJoinTest, ShortRampsTakeOnlyTheSlope) {
  // Two ramps of 400 cannot bridge a gap of 1,000, so they do not meet in the middle. Each takes
  // just the slope between the ships, atan(100 / 1000) or about 5.7 degrees, with opposite signs
  // for the lower and the higher one.
  Place(1000.0f, 100.0f, 400.0f);
  JoinAllShipRamps(&slots_);
  const float slope = std::acos(1000.0f / std::sqrt(1000.0f * 1000.0f + 100.0f * 100.0f));
  EXPECT_NEAR(AngleA(), -slope, 1e-4f) << "the lower ramp";
  EXPECT_NEAR(AngleB(), slope, 1e-4f) << "the higher ramp";
}

TEST_F(ShipRampJoinTest, RegistrationRefusesWhatTheSlotsCannotHold) {
  Place(1000.0f, 0.0f, 600.0f);
  struct Case {
    GimmickKind kind;
    int32_t slot;
    int32_t position;
  } cases[] = {
      {kGimmickKindChainShip, 16, 0},     // no such slot
      {kGimmickKindChainShip, 1, 0},      // a slot without buffer
      {kGimmickKindChainShip, 0, 64},     // past the buffer
      {kGimmickKindChainShip, 0, -1},
      {kGimmickKindCrate, 0, 2},          // not a ship
      {kGimmickKindShipCrate, 0, 2},      // rides a ship, is none
      {47, 0, 2},                         // a plain ship rider
  };
  // The harbours here are not attached, since the refusal depends on kind, group and member alone.
  for (const Case& c : cases) {
    CGimmickHarbor harbour;
    harbour.kind = c.kind;
    harbour.group = c.slot;
    harbour.member = c.position;
    EXPECT_FALSE(RegisterShip(&harbour, &slots_)) << c.slot << " " << c.position;
  }
  EXPECT_EQ(slots_.slots[0].active, 1);
  EXPECT_EQ(slots_.slots[1].active, 0) << "an unused slot is never activated";
}

TEST_F(ShipRampJoinTest, ALinkOutsideTheSlotIsSkipped) {
  // A partner position past the slot's buffer, and a partner ramp past
  // the four.
  const int16_t strayPosition[8] = {70, -1, -1, -1, 0, -1, -1, -1};
  const int16_t strayRamp[8] = {0, -1, -1, -1, 5, -1, -1, -1};
  // The entries are changed before Place, because the harbours read them when they are attached.
  // Both ramps are still laid down at load, though their links lead nowhere.
  std::copy(strayPosition, strayPosition + 8, ships_.byNumber[0]);
  std::copy(strayRamp, strayRamp + 8, ships_.byNumber[1]);
  Place(1000.0f, 0.0f, 600.0f);
  JoinAllShipRamps(&slots_);
  // Neither link can be followed, so both ramps stay unjoined and keep the angle 0 of a ramp
  // lowered by the table.
  EXPECT_EQ(a_->rampsRecord.ramps[0].joined, 0);
  EXPECT_EQ(b_->rampsRecord.ramps[0].joined, 0);
  EXPECT_EQ(AngleA(), 0.0f);
  EXPECT_EQ(AngleB(), 0.0f);
}

}  // namespace
