/*
 * Checks how actors and the pairs that join them are taken out of the manager's tables, and how
 * the lead actor's mode, links and follow light are updated. Removal and creation requests wait in
 * per-lane arrays with a count for each lane, and a later pair step applies the removals.
 * Despawning destroys a unit at once or, when the fade conditions hold, queues it and asks for a
 * fade actor. Each fixture's SetUp runs its base first, then places actors at the fixed indices
 * the tests name. Results are read from the manager's arrays and the call log.
 */
#include <gtest/gtest.h>

#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_removal.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/core/frame_fixture.h"

namespace {

class ActorPairRemovalTest : public ActorFrameTest {
 protected:
  void SetUp() override {
    ActorFrameTest::SetUp();
    a_ = Place(1, 10);
    b_ = Place(1, 11);
    c_ = Place(1, 12);
    ASSERT_NE(c_, nullptr);
  }
  // Reads allPairs only up to the first null, so it relies on removal closing the gaps: a pair
  // behind a hole would be missing from the result. The ids come back in table order, which the
  // expected lists depend on.
  std::vector<int32_t> PairIds() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kPairCapacity && manager_->pairs.allPairs[i] != nullptr; ++i) {
      ids.push_back(static_cast<FrPair*>(manager_->pairs.allPairs[i])->id);
    }
    return ids;
  }
  FrActor* a_ = nullptr;
  FrActor* b_ = nullptr;
  FrActor* c_ = nullptr;
};

// One request kind and the ids of the pairs that must survive it.
struct RemovalKindCase {
  uint8_t kind;
  std::vector<int32_t> left;
};

class PairRemovalKindTest : public ActorPairRemovalTest, public ::testing::WithParamInterface<RemovalKindCase> {};

// The request names actor index 10, which is a_. Kind 255 takes pairs 0, 1 and 2 whatever their
// kind; kind 5 takes 0 and 2, so a_ may stand on either side; kind 18 takes the same three as 255;
// kind 4 matches none. Pair 3 always stays because a_ is not in it. Pair 2 is placed on level 1,
// yet stepping level 0 removes it, so requests are not limited to the stepped level.
TEST_P(PairRemovalKindTest, RequestKindChoosesThePairs) {
  PlacePair(0, a_, b_, 5, 0);  // a first
  PlacePair(1, a_, c_, 3, 0);  // a first, other kind
  PlacePair(2, b_, a_, 5, 1);  // a second
  PlacePair(3, b_, c_, 5, 0);  // a not in it
  AppendPairRemovalRequest(&manager_->pairs, 2, 10, GetParam().kind);
  StepPairLevel(0, &manager_->pairs);
  EXPECT_EQ(PairIds(), GetParam().left);
  // The counts return to zero even for kind 4, so a request that matched nothing is used up as
  // well and does not linger into a later step.
  for (uint32_t count : manager_->pairs.removalCounts) EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PairRemovalKindTest,
                         ::testing::Values(RemovalKindCase{255, {3}}, RemovalKindCase{5, {1, 3}},
                                           RemovalKindCase{18, {3}}, RemovalKindCase{4, {0, 1, 2, 3}}));

// The request matches neither pair: index 12 is not in pair 0, and pair 1 holds c_ but has kind 3,
// not 7. Pair 0 still goes, because its first actor no longer exists, while pair 1 keeps a living
// first actor and stays.
TEST_F(ActorPairRemovalTest, PairOfAGoneFirstActorFallsToAnyRequest) {
  PlacePair(0, a_, b_, 3, 0);
  PlacePair(1, b_, c_, 3, 0);
  DestroyActorNow(a_, manager_);  // released without its pairs
  EXPECT_EQ(PairIds(), (std::vector<int32_t>{0, 1}));
  // Cleared here so that the release found at the end can only come from the step, not from
  // destroying a_.
  FrLog().entries.clear();
  AppendPairRemovalRequest(&manager_->pairs, 4, 12, 7);  // names another actor and kind
  StepPairLevel(1, &manager_->pairs);
  EXPECT_EQ(PairIds(), std::vector<int32_t>{1});
  EXPECT_TRUE(FrLog().Has("P0:Release"));
}

// Removal empties the entry in place instead of moving later ones down, so c_ keeps index 2. The
// next add fills the first hole, index 1. It does so even though b_ already sits in entry 0, so
// adding does not look for duplicates.
TEST_F(ActorPairRemovalTest, RemovedActorLeavesTheWatchListAndItsEntryIsTakenAgain) {
  ASSERT_EQ(AddActorToWatchList(&manager_->watchList, b_), 0);
  ASSERT_EQ(AddActorToWatchList(&manager_->watchList, a_), 1);
  ASSERT_EQ(AddActorToWatchList(&manager_->watchList, c_), 2);
  DestroyActorNow(a_, manager_);
  EXPECT_EQ(manager_->watchList.entries[0].load(), b_);
  EXPECT_EQ(manager_->watchList.entries[1].load(), nullptr) << "no entry names an actor back in its pool";
  EXPECT_EQ(manager_->watchList.entries[2].load(), c_);
  EXPECT_EQ(AddActorToWatchList(&manager_->watchList, b_), 1);
}

// Pairs 0 and 2 end inside their own step and leave the list while it is being walked. Pairs 1 and
// 3 directly follow a removed pair, so they are the ones a walk that advanced past a shifted entry
// would skip; the log must show a step for all four.
TEST_F(ActorPairRemovalTest, EndedPairGoesAndTheWalkGoesOn) {
  PlacePair(0, a_, b_, 3, 0)->ends = true;
  PlacePair(1, a_, c_, 3, 0);
  PlacePair(2, b_, c_, 3, 0)->ends = true;
  PlacePair(3, c_, a_, 3, 0);
  StepPairLevel(0, &manager_->pairs);
  EXPECT_EQ(PairIds(), (std::vector<int32_t>{1, 3}));
  for (const char* step : {"P0:StepAction", "P1:StepAction", "P2:StepAction", "P3:StepAction"}) {
    EXPECT_TRUE(FrLog().Has(step)) << step;
  }
}

// The two actors get different lanes, 3 and 1, so a request filed under the wrong actor's lane
// would show up as a wrong count.
TEST_F(ActorPairRemovalTest, LaneRequestsGoToTheActorsLane) {
  a_->status.passLane = 3;
  b_->status.passLane = 1;
  RequestActorPairRemoval(a_);
  // The ridden actor is passed first and the rider second, whereas the posted request has the
  // rider as owner and the ridden actor as partner.
  RequestActorPairCreation(b_, a_);  // a_ asks to ride b_
  EXPECT_EQ(manager_->pairs.removalCounts[3], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].actorIndex, 10);
  EXPECT_EQ(manager_->pairs.removalRequests[3][0].kind, 0);
  ASSERT_EQ(manager_->pairs.createCounts[3], 1u) << "the rider posts in its own lane";
  const PairCreateRequest& request = manager_->pairs.createRequests[3][0];
  EXPECT_EQ(request.kind, 6);
  EXPECT_EQ(request.ownerHandle, MakeActorHandle(a_));
  EXPECT_EQ(request.partnerHandle, MakeActorHandle(b_));
  EXPECT_EQ(request.partnerIndex, 11);
  // One removal is already in the lane, so these calls go past its capacity. The surplus is
  // dropped and the count stops at the limit, which keeps writes inside the lane's array.
  for (int32_t i = 0; i < kPairRequestsPerLane + 5; ++i) RequestActorPairRemoval(a_);
  EXPECT_EQ(manager_->pairs.removalCounts[3], static_cast<uint32_t>(kPairRequestsPerLane));
}

// Works at once, without a request or a step. a_ is first in pair 0 and second in pair 1, so both
// go. Pair 2 then moves from slot 1 to slot 0 of level list 2, and the freed slot becomes null,
// which keeps both tables dense.
TEST_F(ActorPairRemovalTest, RemoveFromListsTakesPairsByPartnerOrSecondIndex) {
  PlacePair(0, a_, b_, 3, 0);
  PlacePair(1, b_, a_, 4, 2);
  PlacePair(2, b_, c_, 4, 2);
  RemoveActorFromLists(&manager_->pairs, a_);
  EXPECT_EQ(PairIds(), std::vector<int32_t>{2});
  EXPECT_EQ(manager_->pairs.levelLists[2][0], manager_->pairs.allPairs[0]);
  EXPECT_EQ(manager_->pairs.levelLists[2][1], nullptr);
}

// ------------------------------------------------------------ despawn

constexpr int32_t kRdRider = 20;
constexpr int32_t kRdCharacter = 700;

class ActorDespawnTest : public ActorFrameTest {
 protected:
  void SetUp() override {
    ActorFrameTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    // Answers for unit 20 only and ties it to character 700, the row that tests edit through the
    // character table.
    services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
      if (unit != kRdRider) return false;
      out->character = kRdCharacter;
      return true;
    };
    unit_ = Place(5, kRdRider);
    ASSERT_NE(unit_, nullptr);
  }
  void TearDown() override {
    ReleaseCharacterTable();
    ActorFrameTest::TearDown();
  }
  // Every condition of the fade path holds.
  void ReadyForFade() {
    // Two further conditions come from elsewhere: the kind, 5, given to Place in SetUp, and a free
    // index in ring 5.
    unit_->status.SetFlags(kStatusDead, 0);
    unit_->status.modelId = 200;
    unit_->model.loaded = true;
    manager_->unitListFreeze = 1;
  }
  // A queued unit is in the deletion list and still in the actor table, so it remains reachable
  // until the deletion is carried out.
  bool Queued() const {
    return manager_->deferredDeletions[0] == unit_ && manager_->actors[kRdRider] == unit_;
  }
  FrActor* unit_ = nullptr;
};

// Lane 2 receives two requests: a removal of kind 255, which covers the unit's pairs of every
// kind, and a creation of kind 15 with the unit as owner and an actor of kind 91 to be spawned.
TEST_F(ActorDespawnTest, FadePathQueuesTheUnitAndAsksForAFadeActor) {
  ReadyForFade();
  unit_->status.passLane = 2;
  DespawnActor(kRdRider);
  ASSERT_TRUE(Queued());
  // Only the low 16 bits are compared, so flags above them do not affect the result.
  EXPECT_EQ(unit_->status.FirstFlags() & 0xFFFFu, kStatusUnlockedDeletionSet | kStatusDead);
  EXPECT_EQ(unit_->status.SecondFlags(), kStatusSecondQueued);
  EXPECT_TRUE(IsActorHandleAlive(MakeActorHandle(unit_))) << "the unlocked queueing leaves 0x4 clear";
  ASSERT_EQ(manager_->pairs.removalCounts[2], 1u);
  EXPECT_EQ(manager_->pairs.removalRequests[2][0].kind, 255);
  ASSERT_EQ(manager_->pairs.createCounts[2], 1u);
  const PairCreateRequest& request = manager_->pairs.createRequests[2][0];
  EXPECT_EQ(request.kind, 15);
  EXPECT_EQ(request.spawnKind, 91);
  EXPECT_EQ(request.spawnIndex, 577) << "the first fade index";
  EXPECT_EQ(request.ownerHandle, MakeActorHandle(unit_));
}

// apply is a plain function pointer, so the lambdas in the case list cannot capture; they get the
// unit and manager as arguments. name becomes the test's name and must be unique and alphanumeric.
struct FadeBreak {
  const char* name;
  void (*apply)(FrActor* unit, ActorManager* manager);
};

class FadeConditionTest : public ActorDespawnTest, public ::testing::WithParamInterface<FadeBreak> {};

// Starts from a state that would fade and breaks one condition, so each case shows that its
// condition is needed by itself. The unit must then be gone from the table with nothing queued.
TEST_P(FadeConditionTest, AnyMissingConditionDestroysAtOnce) {
  ReadyForFade();
  GetParam().apply(unit_, manager_);
  DespawnActor(kRdRider);
  EXPECT_EQ(manager_->actors[kRdRider], nullptr);
  EXPECT_EQ(manager_->deferredDeletions[0], nullptr);
  EXPECT_EQ(manager_->pairs.createCounts[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FadeConditionTest,
    ::testing::Values(
        FadeBreak{"SubSetKind", [](FrActor* u, ActorManager*) { u->status.kind = 13; }},
        FadeBreak{"KindOutsideRanges", [](FrActor* u, ActorManager*) { u->status.kind = 44; }},
        FadeBreak{"ModelIdBelow100", [](FrActor* u, ActorManager*) { u->status.modelId = 99; }},
        FadeBreak{"NotDead", [](FrActor* u, ActorManager*) { u->status.ClearFlags(kStatusDead, 0); }},
        FadeBreak{"ModelNotLoaded", [](FrActor* u, ActorManager*) { u->model.loaded = false; }},
        FadeBreak{"NotDuringTheReport", [](FrActor*, ActorManager* m) { m->unitListFreeze = 0; }},
        FadeBreak{"NoFadeIndex",
                  [](FrActor*, ActorManager* m) {
                    // Take returns a negative value once the ring is empty, so this loop uses up
                    // all fade indices.
                    while (m->indexRings[5].Take() >= 0) {
                    }
                  }}),
    [](const ::testing::TestParamInfo<FadeBreak>& info) { return std::string(info.param.name); });

// Without ReadyForFade the unit is destroyed immediately. Its character row gets type code 183,
// and a pair of kind 6 joins it as first actor to the mount at index 151; rider, mount and pair
// all go in one call.
TEST_F(ActorDespawnTest, MountedOfficerTakesItsMountAlong) {
  GetCharacterRecord(GetCharacterTable(), kRdCharacter)->typeCode = 183;
  FrActor* mount = Place(47, 151);
  ASSERT_NE(mount, nullptr);
  PlacePair(0, unit_, mount, 6, 0);
  const int32_t ringBefore = manager_->indexRings[0].count;
  DespawnActor(kRdRider);
  EXPECT_EQ(manager_->actors[kRdRider], nullptr);
  EXPECT_EQ(manager_->actors[151], nullptr);
  EXPECT_EQ(CountPairs(), 0);
  EXPECT_EQ(manager_->indexRings[0].count, ringBefore) << "indices 150..153 are never put into the ring";
}

TEST_F(ActorDespawnTest, FadeRequestWithoutAFreeIndexPostsNothing) {
  while (manager_->indexRings[5].Take() >= 0) {
  }
  RequestFadeActor(unit_);
  for (uint32_t count : manager_->pairs.createCounts) EXPECT_EQ(count, 0u);
}

// The lane is made full by setting its count alone. An index taken for the fade actor has to go
// back when the post is refused, otherwise every refusal would shrink the ring by one.
TEST_F(ActorDespawnTest, FadeRequestTurnedAwayByAFullLaneGivesItsIndexBack) {
  const int32_t lane = unit_->status.passLane;
  manager_->pairs.createCounts[lane] = 300;
  const int32_t freeBefore = manager_->indexRings[5].count;
  RequestFadeActor(unit_);
  EXPECT_EQ(manager_->pairs.createCounts[lane], 300u);
  EXPECT_EQ(manager_->indexRings[5].count, freeBefore);
}

// An empty slot, a negative index and one past the last are all ignored. The item removal that
// follows must take only the item and leave the unit in place.
TEST_F(ActorDespawnTest, EntryPointsIgnoreEmptySlots) {
  DestroyActorAt(77);
  DestroyActorAt(-1);
  DeleteActorNowAt(kLastActorIndex + 1);
  FrActor* item = Place(123);
  ASSERT_NE(item, nullptr);
  // Read before the removal, since the actor must not be used after it is destroyed.
  const int32_t itemIndex = item->status.index;
  EXPECT_EQ(DestroyItemActors(), manager_);
  EXPECT_EQ(manager_->actors[itemIndex], nullptr);
  EXPECT_NE(manager_->actors[kRdRider], nullptr);
  EXPECT_EQ(DeleteLeadActor(true), 0) << "no actor 0";
  DeleteActorAt(kRdRider, false);
  EXPECT_EQ(manager_->deferredDeletions[0], unit_);
  EXPECT_FALSE(IsActorHandleAlive(MakeActorHandle(unit_))) << "the locked queueing marks it dead";
}

// ------------------------------------------------------------ lead actor

class ActorLeadTest : public ActorDespawnTest {
 protected:
  // The lead actor is the one at index 0. Its charaId selects the same character row that Row
  // returns, so edits there affect its mode.
  void SetUp() override {
    ActorDespawnTest::SetUp();
    lead_ = Place(1, 0);
    ASSERT_NE(lead_, nullptr);
    lead_->status.charaId = kRdCharacter;
  }
  CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kRdCharacter); }
  FrActor* lead_ = nullptr;
};

// word8 is written to lookWords[0] and word10 to lookWords[2]; modeWord is the expected result.
struct LeadModeCase {
  int32_t mode;
  int16_t word8;
  int16_t word10;
  uint32_t modeWord;
};

class LeadModeTest : public ActorLeadTest, public ::testing::WithParamInterface<LeadModeCase> {};

// Mode 12 depends on word8: 100 gives 14 and 200 gives 16. Mode 14 depends on word10: 50 gives 14
// and 150 gives 16. Modes 18 and 40 give the mode plus 2, with 0x2000 added for 18.
TEST_P(LeadModeTest, ModeWordFollowsTheCharacter) {
  const LeadModeCase& c = GetParam();
  Row()->lookWords[0] = c.word8;
  Row()->lookWords[2] = c.word10;
  SetLeadActorActionMode(manager_, c.mode, false);
  EXPECT_EQ(lead_->action.modeWord, c.modeWord);
  EXPECT_TRUE(FrLog().Has("0:A.ClearNodeTableSelector"));
}

INSTANTIATE_TEST_SUITE_P(Modes, LeadModeTest,
                         ::testing::Values(LeadModeCase{12, 200, 50, 16}, LeadModeCase{12, 100, 50, 14},
                                           LeadModeCase{14, 200, 50, 14}, LeadModeCase{14, 200, 150, 16},
                                           LeadModeCase{18, 0, 0, 20 | 0x2000}, LeadModeCase{40, 0, 0, 42}));

TEST_F(ActorLeadTest, LinksRefreshTheAttachedActors) {
  FrActor* weapon = Place(94);
  FrActor* other = Place(95);
  PlacePair(0, lead_, weapon, 0, 0);
  PlacePair(1, lead_, other, 1, 0);  // not kind 0
  // Gives the two pairs different slots, 2 and 3, so that only the weapon's pair qualifies for a
  // reload.
  services_->pairAttachmentSlot = [](CActPairBase* pair) -> int32_t { return pair->kind == 0 ? 2 : 3; };
  UpdateLeadActorLinks(manager_);
  EXPECT_TRUE(FrLog().Has("0:M.ReloadNow"));
  EXPECT_TRUE(FrLog().Has(std::to_string(weapon->status.index) + ":M.ReloadNow"));
  EXPECT_FALSE(FrLog().Has(std::to_string(other->status.index) + ":M.ReloadNow"));
  MarkFocusActor();
  EXPECT_NE(lead_->status.FirstFlags() & 0x20000u, 0u);
}

// The first update adds the light and leaves the time at 2. The second lowers it to 1 and moves
// the light to 100 + 5 = 105. The third reaches 0 and releases the light without another move,
// then resets the entry for reuse.
TEST_F(ActorLeadTest, FollowLightIsReleasedInTheFrameItsTimeReachesZero) {
  // Static so that lambdas without captures can write to it, and cleared because it keeps its
  // contents if the test is repeated in one process.
  static std::vector<std::string> lights;
  lights.clear();
  services_->addDynamicLight = [](const hxgl::S_VECTOR4*, int32_t, int32_t, int32_t) -> int32_t {
    lights.push_back("add");
    return 7;
  };
  services_->moveDynamicLight = [](int32_t index, const hxgl::S_VECTOR4* at) {
    lights.push_back("move " + std::to_string(index) + " " + std::to_string(static_cast<int32_t>(at->x)));
  };
  services_->releaseDynamicLight = [](int32_t index) { lights.push_back("release " + std::to_string(index)); };
  lead_->position.Position = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  FollowLightEntry& entry = manager_->frame.followLights[4];
  entry.active = 1.0f;
  entry.timeLeft = 2.0f;
  entry.offset = hxgl::S_VECTOR4{5.0f, 0.0f, 0.0f, 1.0f};
  entry.actor = MakeActorHandle(lead_);
  UpdateActorFollowEntries(manager_);
  EXPECT_EQ(entry.timeLeft, 2.0f) << "registration takes the first frame";
  UpdateActorFollowEntries(manager_);
  UpdateActorFollowEntries(manager_);
  EXPECT_EQ(lights, (std::vector<std::string>{"add", "move 7 105", "release 7"}));
  EXPECT_EQ(entry.lightIndex, -1);
  EXPECT_EQ(entry.active, 0.0f);
  EXPECT_EQ(entry.actor, kNoActorHandle);
}

}  // namespace
