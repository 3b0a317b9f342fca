// The pair factory and the creation drain on a real actor manager: the
// pool's limits, bad and unbuilt kinds, the drain's order and its discard
// rule, removal requests around the group step, a ride requested and ended
// through the frame's action phase, and requests that outlive their actors.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/pairs/act_pair_competition.h"
#include "game/actor/pairs/act_pair_human.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "tests/game/actor/pairs/ride_fixture.h"

namespace {

// The cases build actor pairs in two ways: directly with CreateActorPair, or by putting requests
// into numbered lanes that ProcessPairCreateRequests, StepPairLevel or the action phase then
// drains. The direct way gives a pair that is listed but not set up; the drained way also seats
// the rider, so GetRider on the mount tells the two apart. Results are read from three stores on
// the shared manager: the list of pairs, the pool's free blocks and the ring of unused horse
// indices. Several cases empty that ring before posting, so its count afterwards is the number of
// reserved indices the drain gave back.
constexpr int32_t kFactoryHorseKind = 47;

// Adds handwritten requests to the ride fixture, so a case can choose the lane, the kind and the
// reserved index freely, and adds readers for the pool, the ring and the pair list.
class PairFactoryTest : public RideFixture {
 protected:
  void SetUp() override {
    RideFixture::SetUp();
    InstallActorPairServices(&*services_);
  }

  // A kind-6 request with the fields RequestActorPairCreation fills, in `lane`.
  void PostRide(int32_t lane, CActDataBase* rider, CActDataBase* mount, int8_t kind = kRidePairKind) {
    PairCreateRequest request;
    // The reset has to come before the fields are filled: whatever is not set below, such as
    // spawnIndex, keeps its reset value, and so the request asks for no partner to be spawned.
    ResetPairCreateRequest(&request);
    request.ownerHandle = MakeActorHandle(rider);
    request.partnerHandle = MakeActorHandle(mount);
    request.partnerIndex = static_cast<int16_t>(mount->GetStatus()->index);
    request.kind = kind;
    // A failed assertion here returns from this helper only; the calling test is marked as failed
    // but runs on.
    ASSERT_TRUE(AppendPairCreateRequest(&manager_->pairs, lane, request));
  }

  // An ownerless or unbuilt request holding a reserved spawn index.
  void PostReserved(int32_t lane, uint32_t ownerHandle, int8_t kind, int16_t spawnIndex, int16_t partnerIndex = -1,
                    uint32_t partnerHandle = kNoActorHandle) {
    PairCreateRequest request;
    ResetPairCreateRequest(&request);
    request.ownerHandle = ownerHandle;
    request.partnerHandle = partnerHandle;
    request.partnerIndex = partnerIndex;
    // Passing -1 means that no index is reserved; the request then refers only to a partner that
    // already exists.
    request.spawnIndex = spawnIndex;
    // The spawn kind is the horse kind whatever the pair kind is, so an index given back by the
    // drain lands in the ring that HorseRing returns.
    request.spawnKind = kFactoryHorseKind;
    request.kind = kind;
    ASSERT_TRUE(AppendPairCreateRequest(&manager_->pairs, lane, request));
  }

  // Walks the pool's free list, in which the first pointer-sized word of a free block holds the
  // address of the next one. A block in use is not on the list, so creating a pair lowers the
  // result by one and dissolving it raises it again.
  int32_t FreePairBlocks() const {
    int32_t count = 0;
    for (void* block = manager_->pairs.pairPool.head; block != nullptr; block = *static_cast<void**>(block)) ++count;
    return count;
  }

  // Pool numbers are used from 1 here while the rings are stored from 0, hence the subtraction.
  // The reference lets a case empty the ring or take indices from it directly.
  ActorIndexRing& HorseRing() { return manager_->indexRings[PoolForKind(kFactoryHorseKind) - 1]; }

  // Gives the owners in list order, which is the order of creation as long as nothing was removed.
  // The loop stops at the first null entry, so it relies on the list having no gaps.
  std::vector<int32_t> PairOwners() const {
    std::vector<int32_t> owners;
    for (int32_t i = 0; manager_->pairs.allPairs[i] != nullptr; ++i) {
      owners.push_back(manager_->pairs.allPairs[i]->OwnerIndex());
    }
    return owners;
  }
};

TEST_F(PairFactoryTest, CreateTakesABlockOnlyForABuiltKindWithRoomLeft) {
  RiderActor* rider = Rider(1);
  CActDataBase* horse = Mount(kFactoryHorseKind, 160);
  ASSERT_TRUE(rider && horse);
  EXPECT_EQ(GetActorServices().largestPairSize(), sizeof(CActPairLv1Competition)) << "the largest built class";
  const int32_t freeBefore = FreePairBlocks();
  // The capacity checks further down count from a full free list, so a block already taken at this
  // point would make them all wrong.
  ASSERT_EQ(freeBefore, kPairCapacity);
  for (int32_t kind : {-1, 18, 1, 9, 127}) {
    EXPECT_EQ(CreateActorPair(manager_, rider, horse, kind), nullptr) << kind;
  }
  EXPECT_EQ(CreateActorPair(manager_, nullptr, horse, kRidePairKind), nullptr);
  EXPECT_EQ(CreateActorPair(manager_, rider, nullptr, kRidePairKind), nullptr);
  // One comparison covers the seven refusals above, five kinds and two null actors; a block lost
  // by any of them would show here.
  EXPECT_EQ(FreePairBlocks(), freeBefore) << "a refused pair takes nothing";

  CActPairBase* first = CreateActorPair(manager_, rider, horse, kRidePairKind);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner, rider);
  EXPECT_EQ(first->partner, horse);
  EXPECT_EQ(first->kind, kRidePairKind);
  EXPECT_EQ(first->group, rider->status.category);
  EXPECT_EQ(first->flags, 0u);
  EXPECT_EQ(horse->GetStatus()->GetRider(), nullptr) << "Setup is the drain's, not the factory's";
  EXPECT_EQ(manager_->pairs.allPairs[0], first);
  // The factory files a new pair twice, in the list of all pairs and under the owner's category;
  // both entries must name the same object.
  EXPECT_EQ(manager_->pairs.levelLists[rider->status.category][0], first);

  // The mount's group list stays empty: the owner's group decides.
  CActPairBase* second = CreateActorPair(manager_, horse, rider, kRidePairKind);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->group, horse->GetStatus()->category);
  EXPECT_EQ(manager_->pairs.allPairs[1], second) << "appended at the end";

  // Starts at 2 because the first and second pairs already hold a block each.
  for (int32_t i = 2; i < kPairCapacity; ++i) ASSERT_NE(CreateActorPair(manager_, rider, horse, kRidePairKind), nullptr);
  EXPECT_EQ(PairCount(), kPairCapacity);
  EXPECT_EQ(CreateActorPair(manager_, rider, horse, kRidePairKind), nullptr) << "the pool is used up";

  // Dissolved, a block is free again with the free form of the base.
  DissolvePair(&manager_->pairs, first);
  EXPECT_EQ(FreePairBlocks(), 1);
  // Creating once more shows that the returned block can really be built in again, not merely that
  // it is counted.
  EXPECT_NE(CreateActorPair(manager_, rider, horse, kRidePairKind), nullptr);
  ClearAllPairs(&manager_->pairs);
  EXPECT_EQ(FreePairBlocks(), kPairCapacity);
}

TEST_F(PairFactoryTest, APoolSizedForSmallerPairsBuildsNone) {
  // A manager whose pool was sized by someone else's smaller classes.
  DestroyActorSystem();
  ResetActorSystem();
  // The replacement has to be in place before the new manager is set up, because the pool takes
  // its block size from this service. 24 bytes is meant to be too small for a ride pair.
  services_->largestPairSize = []() -> uint32_t { return 24; };
  manager_ = CreateActorManager();
  ASSERT_NE(manager_, nullptr);
  ASSERT_TRUE(SetUpActorManager(manager_));
  // Guards the premise: if a ride pair did fit into the small block, the refusals below would say
  // nothing about size.
  ASSERT_LT(manager_->pairs.pairPool.elementSize, sizeof(CActPairLv1RideUnit));
  RiderActor* rider = Rider(1);
  CActDataBase* horse = Mount(kFactoryHorseKind, 160);
  ASSERT_TRUE(rider && horse);
  EXPECT_EQ(CreateActorPair(manager_, rider, horse, kRidePairKind), nullptr);
  // All blocks are still free, so the refusal above came from the block size and not from a
  // used-up pool.
  EXPECT_EQ(FreePairBlocks(), kPairCapacity);

  // The drain spawns no partner for a pair that such a pool cannot hold.
  HorseRing().count = 0;
  // Only this request reserves an index, 190; the two rides after it name a horse that already
  // stands. One index can therefore come back, which is why the ring is expected to hold exactly
  // 1.
  PostReserved(0, MakeActorHandle(rider), kRidePairKind, 190);
  PostRide(0, rider, horse);
  PostRide(1, rider, horse);
  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(manager_->actors[190], nullptr) << "no actor left without its pair";
  EXPECT_EQ(HorseRing().count, 1) << "its reserved index is back";
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(manager_->pairs.createCounts[0], 0u);
  EXPECT_EQ(manager_->pairs.createCounts[1], 0u);
}

TEST_F(PairFactoryTest, ARideRequestNamesTheMountFirstAndTheRiderPostsInItsOwnLane) {
  // Riders of any index; a mount past index 299 (a summoned vehicle) is
  // found by its index alone.
  struct Case {
    int32_t riderIndex;
    int32_t mountKind;
    int32_t mountIndex;
  } const cases[] = {{8, kFactoryHorseKind, 166}, {310, kFactoryHorseKind, 167}, {9, 90, 556}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.riderIndex);
    RiderActor* rider = Rider(c.riderIndex);
    CActDataBase* mount = Mount(c.mountKind, c.mountIndex);
    ASSERT_TRUE(rider && mount);
    // Rider and mount get different lanes so that a request posted in the wrong one is noticed.
    rider->status.passLane = 3;
    mount->GetStatus()->passLane = 1;
    RequestActorPairCreation(mount, rider);
    ASSERT_EQ(manager_->pairs.createCounts[3], 1u) << "the poster's own lane";
    EXPECT_EQ(manager_->pairs.createCounts[1], 0u);
    const PairCreateRequest& request = manager_->pairs.createRequests[3][0];
    EXPECT_EQ(request.kind, kRidePairKind);
    EXPECT_EQ(request.ownerHandle, MakeActorHandle(rider));
    EXPECT_EQ(request.partnerIndex, c.mountIndex);
    // The limit of 300 concerns the mount alone. Mounts 166 and 167 are named by handle as well as
    // by index, mount 556 by index only, and rider 310 still has its handle in the request
    // although it is past 300.
    EXPECT_EQ(request.partnerHandle, c.mountIndex < 300 ? MakeActorHandle(mount) : kNoActorHandle);
    ProcessPairCreateRequests(manager_);
    ASSERT_EQ(PairCount(), 1);
    EXPECT_EQ(manager_->pairs.allPairs[0]->owner, rider);
    EXPECT_EQ(manager_->pairs.allPairs[0]->partner, mount);
    EXPECT_EQ(mount->GetStatus()->GetRider(), rider);
    // The next round expects exactly one pair, at the head of the list, so this one must be gone
    // first.
    ClearAllPairs(&manager_->pairs);
  }
}

// Riders 20 to 25 are numbered like their places 0 to 5. Lane 1 yields 20 and 21, lane 2 yields 22
// before its bad kind stops it, and lane 3 yields 24 although it was posted first. Rider 25 is
// discarded with the rest of lane 2, and rider 23 is named only by the bad request.
TEST_F(PairFactoryTest, TheDrainKeepsLaneOrderAndARefusalDiscardsTheRestOfItsLane) {
  std::vector<CActDataBase*> horses;
  std::vector<RiderActor*> riders;
  for (int32_t i = 0; i < 6; ++i) {
    riders.push_back(Rider(20 + i));
    horses.push_back(Mount(kFactoryHorseKind, 170 + i));
    ASSERT_TRUE(riders.back() && horses.back());
  }
  HorseRing().count = 0;
  // Lane 3 before lane 1 in posting time; lanes are drained 0..4.
  PostRide(3, riders[4], horses[4]);
  PostRide(1, riders[0], horses[0]);
  PostRide(1, riders[1], horses[1]);
  // Lane 2: a ride is made; then a bad kind discards the rest of lane 2.
  PostRide(2, riders[2], horses[2]);
  PostReserved(2, MakeActorHandle(riders[3]), 40, 193);
  PostRide(2, riders[5], horses[5]);
  // Stands behind the bad kind as the ride before it does, but holds index 191, so discarding it
  // must also return that index. Together with 193 this makes the two expected in the ring.
  PostReserved(2, MakeActorHandle(riders[5]), kRidePairKind, 191);

  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(PairOwners(), (std::vector<int32_t>{20, 21, 22, 24}));
  EXPECT_EQ(horses[2]->GetStatus()->GetRider(), riders[2]) << "each pair is set up";
  EXPECT_EQ(horses[5]->GetStatus()->GetRider(), nullptr) << "discarded behind the bad kind";
  EXPECT_EQ(manager_->actors[193], nullptr) << "nothing spawned for a bad kind";
  EXPECT_EQ(HorseRing().count, 2) << "the bad kind's and the discarded request's indices";
  for (int32_t lane = 0; lane < kPairLaneCount; ++lane) {
    EXPECT_EQ(manager_->pairs.createCounts[lane], 0u) << lane;
    EXPECT_EQ(manager_->pairs.createRequests[lane][0].kind, -1) << "requests are reset";
    EXPECT_EQ(manager_->pairs.createRequests[lane][0].ownerHandle, kNoActorHandle);
  }
}

TEST_F(PairFactoryTest, AFullPoolDiscardsEveryLaterRequestOfTheLaneOnly) {
  RiderActor* rider = Rider(1);
  CActDataBase* horse = Mount(kFactoryHorseKind, 160);
  ASSERT_TRUE(rider && horse);
  // Starts at 1 to leave exactly one block free, which the first request of lane 0 then takes.
  for (int32_t i = 1; i < kPairCapacity; ++i) ASSERT_NE(CreateActorPair(manager_, rider, horse, kRidePairKind), nullptr);
  RiderActor* last = Rider(2);
  CActDataBase* lastHorse = Mount(kFactoryHorseKind, 161);
  ASSERT_TRUE(last && lastHorse);
  HorseRing().count = 0;
  PostRide(0, last, lastHorse);  // takes the last block
  PostReserved(0, MakeActorHandle(last), kRidePairKind, 192);  // refused: the rest of lane 0 goes
  PostRide(0, last, lastHorse);
  PostRide(1, last, lastHorse);  // refused too, on its own lane's account
  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(PairCount(), kPairCapacity);
  EXPECT_EQ(manager_->actors[192], nullptr) << "no partner is spawned for a pair that cannot be made";
  EXPECT_EQ(HorseRing().count, 1) << "its reserved index is back";
  EXPECT_EQ(manager_->pairs.createCounts[0], 0u);
  EXPECT_EQ(manager_->pairs.createCounts[1], 0u);
  // The pairs built directly by the factory seat nobody, and neither do the refused requests, so
  // this rider can only come from the one request that got the last block.
  EXPECT_EQ(lastHorse->GetStatus()->GetRider(), last);
}

TEST_F(PairFactoryTest, APartnerIsSpawnedIntoItsReservedIndex) {
  RiderActor* rider = Rider(3);
  ASSERT_NE(rider, nullptr);
  const int32_t index = 165;  // reserved by the poster, slot empty
  // The request names no partner at all, only the kind and index to spawn, so the drain has to
  // create the horse before it can build and set up the pair.
  PostReserved(0, MakeActorHandle(rider), kRidePairKind, static_cast<int16_t>(index));
  ProcessPairCreateRequests(manager_);
  ASSERT_EQ(PairCount(), 1);
  CActDataBase* horse = manager_->actors[index];
  ASSERT_NE(horse, nullptr);
  EXPECT_EQ(horse->GetStatus()->kind, kFactoryHorseKind);
  EXPECT_EQ(manager_->pairs.allPairs[0]->partner, horse);
  EXPECT_EQ(horse->GetStatus()->GetRider(), rider);
}

TEST_F(PairFactoryTest, AnOwnerlessSimpleAttackCleansUpAfterItself) {
  RiderActor* gone = Rider(4);
  ASSERT_NE(gone, nullptr);
  // The handle is taken while the actor still exists; after the deletion the pointer must not be
  // used, and the handle is what a late request would still carry.
  const uint32_t goneHandle = MakeActorHandle(gone);
  DeleteActor(gone, true, false);
  HorseRing().count = 0;
  CActDataBase* spawned = Mount(kFactoryHorseKind, 200);
  CActDataBase* object = Mount(kFactoryHorseKind, 201);
  ASSERT_TRUE(spawned && object);

  RiderActor* kept = Rider(5);
  ASSERT_NE(kept, nullptr);

  // These five requests share the deleted owner and differ in what is left to tidy up: a reserved
  // index, an index whose slot is occupied, or a partner that is deleted for kind 7 and left alone
  // for kind 6.
  PostReserved(0, goneHandle, 7, 195);                 // reserved, never spawned: back to the ring
  PostReserved(0, goneHandle, 7, 200);                 // its slot taken: kept by the actor there
  PostReserved(0, goneHandle, 6, 196);                 // any kind's reserved index goes back
  PostReserved(0, goneHandle, 7, -1, 201, MakeActorHandle(object));  // the object it made is deleted
  PostReserved(0, goneHandle, 6, -1, 5, MakeActorHandle(kept));       // another kind's partner stays
  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(PairCount(), 0);
  ASSERT_EQ(HorseRing().count, 2) << "no reserved index is lost with its owner";
  // Indices come out in the order the drain put them in, which follows the posting order within
  // the lane.
  EXPECT_EQ(HorseRing().Take(), 195);
  EXPECT_EQ(HorseRing().Take(), 196);
  EXPECT_EQ(manager_->actors[200], spawned);
  EXPECT_NE(object->GetStatus()->FirstFlags() & kStatusLeavingPlay, 0u) << "queued for the deferred deletion";
  EXPECT_EQ(kept->status.FirstFlags() & kStatusLeavingPlay, 0u);
}

TEST_F(PairFactoryTest, AFadeRequestOfAUnitLeavingPlayGivesItsIndexBack) {
  // A defeated unit is queued for deletion before its fade is requested,
  // so the drain finds its owner gone.
  RiderActor* unit = Rider(11);
  ASSERT_NE(unit, nullptr);
  // This ring is left filled, unlike the horse ring in other cases, because RequestFadeActor
  // itself takes an index from it when posting. The reference shows the live count, while the copy
  // below keeps the starting value.
  ActorIndexRing& fades = manager_->indexRings[PoolForKind(91) - 1];
  const int32_t before = fades.count;
  ASSERT_GT(before, 0);
  QueueActorDeletion(unit, manager_);
  RequestFadeActor(unit);
  ASSERT_EQ(fades.count, before - 1);
  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(fades.count, before) << "the fade index is not lost";
}

TEST_F(PairFactoryTest, RequestsWhoseActorsLeftOrWereReplacedMakeNoPair) {
  RiderActor* rider = Rider(5);
  CActDataBase* horse = Mount(kFactoryHorseKind, 162);
  ASSERT_TRUE(rider && horse);
  // The rider left and a new actor took its slot before the drain.
  RequestActorPairCreation(horse, rider);
  DeleteActor(rider, true, false);
  RiderActor* successor = Rider(5);
  // The successor has the same index 5 as the deleted rider, so only the handle in the request can
  // tell them apart.
  ASSERT_NE(successor, nullptr);
  // The mount left and another took its slot.
  RequestActorPairCreation(horse, successor);
  DeleteActor(horse, true, false);
  CActDataBase* newHorse = Mount(kFactoryHorseKind, 162);
  ASSERT_NE(newHorse, nullptr);
  // Two stale requests are drained: the first has lost its owner and its mount, the second has a
  // living owner but a mount that was replaced. Looking up index 162 alone would wrongly find the
  // new horse.
  ProcessPairCreateRequests(manager_);
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(newHorse->GetStatus()->GetRider(), nullptr);
  EXPECT_EQ(successor->status.FirstFlags() & 0x1000, 0u) << "nobody was seated";

  // A live ride ends with its mount: the successor in the mount's slot
  // inherits neither the pair nor the rider.
  RequestActorPairCreation(newHorse, successor);
  ProcessPairCreateRequests(manager_);
  ASSERT_EQ(PairCount(), 1);
  // Deleting the mount ends the pair within the call; no drain or group step is needed before the
  // count drops.
  DeleteActor(newHorse, true, false);
  EXPECT_EQ(PairCount(), 0);
  CActDataBase* third = Mount(kFactoryHorseKind, 162);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetStatus()->GetRider(), nullptr);
  EXPECT_EQ(successor->status.FirstFlags() & 0x1000, 0u);
}

TEST_F(PairFactoryTest, RemovalsBeforeTheStepMissTheNewPairAndLaterOnesEndIt) {
  RiderActor* rider = Rider(6);
  CActDataBase* horse = Mount(kFactoryHorseKind, 163);
  ASSERT_TRUE(rider && horse);
  const int32_t group = rider->status.category;
  AppendPairRemovalRequest(&manager_->pairs, 0, 6, kRidePairKind);
  RequestActorPairCreation(horse, rider);
  // A single step handles both queues, removals before creations. The removal names its target by
  // owner index and pair kind, and at that moment no such pair exists.
  StepPairLevel(group, &manager_->pairs);
  ASSERT_EQ(PairCount(), 1) << "the removal was drained before the pair existed";
  EXPECT_EQ(horse->GetStatus()->GetRider(), rider);

  // The same removal, now posted in another lane and with the pair in place, is carried out by the
  // next step.
  AppendPairRemovalRequest(&manager_->pairs, 4, 6, kRidePairKind);
  StepPairLevel(group, &manager_->pairs);
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(horse->GetStatus()->GetRider(), nullptr) << "released: the mount forgot its rider";
  EXPECT_EQ(rider->status.FirstFlags() & 0x1000, 0u);
}

TEST_F(PairFactoryTest, ARideRequestedInAFrameLivesUntilTheRiderDismounts) {
  ASSERT_TRUE(SetFrameRate(1));
  RiderActor* rider = Rider(7);
  auto* horse = static_cast<VehicleActor*>(Mount(kFactoryHorseKind, 164));
  ASSERT_TRUE(rider && horse);
  rider->status.passLane = 2;
  RequestActorPairCreation(horse, rider);
  ASSERT_EQ(manager_->pairs.createCounts[2], 1u) << "posted in the rider's lane";

  // One action phase drains the request, builds the pair and sets it up, so the seat and the input
  // link can be checked straight away.
  UpdateActorsAction();
  ASSERT_EQ(PairCount(), 1);
  CActPairBase* pair = manager_->pairs.allPairs[0];
  EXPECT_EQ(pair->owner, rider);
  EXPECT_EQ(pair->partner, horse);
  EXPECT_EQ(horse->status.GetRider(), rider);
  // While the ride lasts, the horse's input points at the rider's input module; the end of the
  // ride must clear it, or it would go on pointing at a rider who has dismounted.
  EXPECT_EQ(horse->input.master, &rider->input);

  UpdateActorsAction();
  EXPECT_EQ(PairCount(), 1) << "riding keeps it";

  // Emptying the rider's action states stands for the dismount. The pair notices it during the
  // next action phase, without any removal request being posted.
  rider->action.states.clear();
  UpdateActorsAction();
  EXPECT_EQ(PairCount(), 0) << "the dismount ended it";
  EXPECT_EQ(horse->status.GetRider(), nullptr);
  EXPECT_EQ(horse->input.master, nullptr);
  EXPECT_EQ(FreePairBlocks(), kPairCapacity);
}

}  // namespace
