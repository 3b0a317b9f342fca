#include "game/actor/core/actor_spawn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/spawn_request.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

using SpawnLog = std::vector<std::string>;

class ActorSpawnTest : public ActorCoreTest {
 protected:
  int32_t Spawn(int32_t kind, int32_t index) {
    SpawnRequest request;
    InitActorRequestRecord(&request, kind, index);
    return SpawnActorFromRequest(request, manager_);
  }
  int32_t FreeBlocks(int32_t pool) const {
    int32_t count = 0;
    for (void* block = manager_->pools[pool].head; block != nullptr; block = *static_cast<void**>(block)) ++count;
    return count;
  }
  void Release(int32_t index) {
    CActDataBase* actor = manager_->actors[index];
    ASSERT_NE(actor, nullptr);
    const CActModuleStatusBase* status = actor->GetStatus();
    ReleaseActorSlot(status->category, manager_, actor, status->kind, index);
  }
};

TEST_F(ActorSpawnTest, AFullPoolRefusesItsKindsWhileOtherPoolsStillSpawn) {
  for (int32_t index = 0; index < 150; ++index) ASSERT_NE(Spawn(0, index), 0) << index;
  EXPECT_EQ(Spawn(0, 1000), 0);  // the 151st of pool 0
  EXPECT_EQ(manager_->actors[1000], nullptr);
  EXPECT_NE(Spawn(47, TakeVehicleActorIndex(2, 0)), 0);
}

TEST_F(ActorSpawnTest, TheStillActorPoolHoldsOneAndReusesItsBlock) {
  const int32_t index = TakeStillActorIndex();
  ASSERT_EQ(index, 1802);
  ASSERT_NE(Spawn(128, index), 0);
  CActDataBase* first = manager_->actors[index];
  EXPECT_EQ(TakeStillActorIndex(), -1);
  EXPECT_EQ(Spawn(130, 1000), 0) << "the one block is taken";
  Release(index);
  const int32_t again = TakeStillActorIndex(manager_);
  ASSERT_EQ(again, 1802);
  ASSERT_NE(Spawn(127, again), 0);
  EXPECT_EQ(manager_->actors[again], first) << "the same block";
}

TEST_F(ActorSpawnTest, AReservedVehicleIndexTakesAPoolOneBlockAndIsNotRinged) {
  const int32_t ringed = manager_->indexRings[0].count;
  const int32_t freeBlocks = FreeBlocks(1);
  ASSERT_NE(Spawn(47, 152), 0);
  EXPECT_EQ(FreeBlocks(1), freeBlocks - 1);
  Release(152);
  EXPECT_EQ(FreeBlocks(1), freeBlocks);
  EXPECT_EQ(manager_->indexRings[0].count, ringed);
}

TEST_F(ActorSpawnTest, IndexTakers) {
  struct Case {
    int32_t player;
    int32_t slot;
    int32_t index;
  };
  for (const Case& c : {Case{0, 0, 150}, Case{0, 1, 151}, Case{0, 7, 151}, Case{1, 0, 152}, Case{1, 1, 153},
                        Case{2, 0, 154}, Case{3, 1, 155}}) {
    EXPECT_EQ(TakeVehicleActorIndex(c.player, c.slot), c.index) << c.player << "," << c.slot;
  }
  for (const auto& [kind, index] : std::vector<std::pair<int32_t, int32_t>>{
           {91, 577}, {93, 578}, {94, 652}, {106, 653}, {107, 1252}, {121, 1253}, {122, 1702}, {126, 1703},
           {90, -1}, {47, -1}, {127, -1}, {-1, -1}}) {
    EXPECT_EQ(TakeActorIndexForKind(manager_, kind), index) << kind;
  }
  EXPECT_EQ(TakeObjectActorIndex(), 1254);
  EXPECT_EQ(TakePool2ActorIndex(), 300);
  EXPECT_EQ(TakePool2ActorIndex(manager_), 301);
  ResetPool2IndexRing();
  EXPECT_EQ(manager_->indexRings[1].count, 150);
  EXPECT_EQ(TakePool2ActorIndex(), 300);
}

TEST_F(ActorSpawnTest, RefusalsComeBeforeAnythingIsTaken) {
  ASSERT_NE(Spawn(49, 300), 0);
  CActDataBase* live = manager_->actors[300];
  const int32_t freePool0 = FreeBlocks(0);
  const int32_t freePool2 = FreeBlocks(2);
  struct Case {
    int32_t kind;
    int32_t index;
  };
  for (const Case& c : {Case{49, 300}, Case{0, -1}, Case{0, 1803}, Case{-1, 5}, Case{131, 5}}) {
    EXPECT_EQ(Spawn(c.kind, c.index), 0) << c.kind << " at " << c.index;
  }
  EXPECT_EQ(manager_->actors[300], live) << "the live actor keeps its slot";
  EXPECT_EQ(manager_->actors[5], nullptr);
  EXPECT_EQ(FreeBlocks(0), freePool0);
  EXPECT_EQ(FreeBlocks(2), freePool2);
  EXPECT_EQ(CreateActData(0, manager_, 5, 0), manager_->actors[5]);
  EXPECT_NE(manager_->actors[5], nullptr) << "an unused index of another pool's range is fine";
}

TEST_F(ActorSpawnTest, ASpawnWiresTheModulesAndStartsThemInOrder) {
  SpawnRequest request;
  InitActorRequestRecord(&request, 94, TakeActorIndexForKind(manager_, 94));
  const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  std::memcpy(request.position, position, sizeof(position));
  const float facing = 1.5f;
  std::memcpy(&request.orientation[1], &facing, sizeof(facing));
  ASSERT_NE(SpawnActorFromRequest(request, manager_), 0);
  CActDataBase* actor = manager_->actors[652];
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(ActorLog(), (SpawnLog{"+Status", "+Action", "+Collision", "+Input", "+Model", "+Motion", "+Position",
                                  "+Effect", "+Behavior", "Status.Setup", "Position.BeginStep", "Action.Setup",
                                  "Collision.Setup", "Input.Start", "Model.Setup", "Motion.Setup", "Effect.Start",
                                  "Behavior.Start", "Action.PlaceAfterSetup(wired)"}));
  CActModuleStatusBase* status = actor->GetStatus();
  EXPECT_EQ(status->owner, actor);
  EXPECT_EQ(status->kind, 94);
  EXPECT_EQ(status->index, 652);
  EXPECT_EQ(status->category, 3);
  EXPECT_EQ(actor->GetModel()->motion, actor->GetMotion());
  EXPECT_EQ(actor->GetAction()->behavior, actor->GetBehavior());
  EXPECT_EQ(actor->GetBehavior()->status, status);
  EXPECT_EQ(actor->GetPosition()->Position.y, 2.0f);
  EXPECT_EQ(actor->GetPosition()->Rotation.y, 1.5f);
  const CActDataBase* const* category3 = manager_->CategoryList(3);
  EXPECT_EQ(category3[0], actor);
}

TEST_F(ActorSpawnTest, AnObjectRequestMarkedSpawnOnlyIsNeitherSetUpNorStarted) {
  ObjectSpawnRequest request;
  InitObjectSpawnRequest(&request);
  request.base.kind = 120;
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  ASSERT_NE(SpawnActorFromRequestB(request, manager_), 0);
  EXPECT_EQ(ActorLog().back(), "Action.PlaceAfterSetup(wired)");

  ActorLog().clear();
  request.base.actorIndex = TakeObjectActorIndex(manager_);
  request.bytes[1] = 1;
  ASSERT_NE(SpawnActorFromRequestB(request, manager_), 0);
  EXPECT_EQ(ActorLog().back(), "+Behavior");
  EXPECT_EQ(manager_->actors[request.base.actorIndex]->GetStatus()->index, request.base.actorIndex);
}

}  // namespace
