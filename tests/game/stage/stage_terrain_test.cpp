// The terrain record's release and the physics world: the terrain's body
// is queued for removal with the rest of what a load put in the record,
// and an id the world never gave is not.

#include "game/stage/stage_terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_world_context.h"
#include "tests/game/actor/collision/stage_collision_world.h"

namespace {

std::vector<int32_t> QueuedBodies() {
  std::vector<int32_t> ids;
  const CollisionWorldContext* context = GetCollisionWorldContext();
  if (context == nullptr) return ids;
  for (uint32_t i = 0; i < context->releaseCount; ++i) ids.push_back(context->releaseIds[i]);
  return ids;
}

class StageTerrainReleaseTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 12u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    world_ = std::make_unique<StageCollisionWorld>();
    ASSERT_TRUE(world_->Ready());
    // Two bodies, so the terrain's is not simply the first id.
    for (int32_t& id : bodies_) {
      id = world_->AddCameraWall({0, 0, 0, 1}, {10, 10, 10, 1});
      ASSERT_GE(id, 0);
    }
  }
  void TearDown() override { world_.reset(); }

  std::unique_ptr<StageCollisionWorld> world_;
  int32_t bodies_[2] = {};
};

TEST_F(StageTerrainReleaseTest, TheTerrainsBodyIsQueuedForRemovalOnceAndOthersNever) {
  struct Case {
    const char* name;
    int32_t body;  // an index into bodies_, or the id itself when negative or past the table
    bool isWorldBody;
    bool queued;
  };
  const Case cases[] = {
      {"a body of the world", 1, true, true},
      {"no body", -1, false, false},
      {"an id past the world's table", kCollisionIdCount, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetCollisionWorldContext()->releaseCount = 0;
    StageTerrain terrain;
    ASSERT_TRUE(PrepareStageTerrain(&terrain));
    const int32_t id = c.isWorldBody ? bodies_[c.body] : c.body;
    terrain.physicsBody = id;
    ReleaseStageTerrain(&terrain);
    EXPECT_EQ(terrain.physicsBody, -1);
    EXPECT_EQ(QueuedBodies(), c.queued ? std::vector<int32_t>{id} : std::vector<int32_t>{});
    // The record no longer names the body: a second release queues nothing.
    ReleaseStageTerrain(&terrain);
    ReleaseStageTerrainData(&terrain);
    EXPECT_EQ(QueuedBodies().size(), c.queued ? 1u : 0u);
  }
}

}  // namespace
