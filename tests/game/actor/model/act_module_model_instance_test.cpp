// The instance models in instanced mode: one 64-byte node block per frame,
// node matrices placed by the master's node (or the world matrix), the
// draw objects hung on the master, and no skeleton work of their own.
// Outside instanced mode they are their base.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/actor/model/act_module_model_instance.h"
#include "game/actor/model/actor_fixed_box.h"
#include "game/actor/model/act_module_model_parts_instance.h"
#include "game/actor/model/model_instance_mode.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/render/frame/frame_arena.h"

namespace model_instance_test {

// A master whose node n stands at (n, 0, 0) and whose draw object is given.
class NodeMaster : public CActModuleModel {
 public:
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    matrix = kIdentity;
    matrix.m[3][0] = static_cast<float>(node);
    return &matrix;
  }
  hxgl::S_MATRIX44 matrix;
};

struct Arena {
  explicit Arena(uint32_t bytes) {
    arena.base = memory;
    arena.capacity = bytes;
  }
  alignas(16) uint8_t memory[256] = {};
  FrameArena arena;
};

TEST(ModelInstance, InstancedModeTakesOneNodeBlockAndPlacesNodesOnTheMaster) {
  CActModuleModelInstance model;
  Arena room(256);
  // Outside instanced mode the node is the model's own (identity here).
  model.AllocateFrameBlocks(&room.arena);
  EXPECT_EQ(model.matrixBlock, nullptr);
  EXPECT_EQ(model.GetNodeMatrix(3), &CActModuleModelBase::kIdentity);

  model.flags |= kModelInstanced;
  model.AllocateFrameBlocks(&room.arena);
  ASSERT_NE(model.matrixBlock, nullptr);
  EXPECT_EQ(room.arena.used, 64u) << "one block and nothing else";
  // Without a master the world matrix places the node.
  model.worldMatrix.m[3][1] = 7.0f;
  const hxgl::S_MATRIX44* placed = model.GetNodeMatrix(3);
  EXPECT_EQ(placed, model.matrixBlock);
  EXPECT_EQ(placed->m[3][1], 7.0f);
  // With a master its node at the master node does.
  NodeMaster master;
  model.master = &master;
  model.masterNode = 5;
  EXPECT_EQ(model.GetNodeMatrix(3)->m[3][0], 5.0f);
  EXPECT_EQ(model.GetNodeMatrix(3)->m[3][1], 0.0f);

  // A block that does not fit leaves the frame without its own node
  // matrices: every node reads as the master's node it hangs on.
  Arena full(32);
  model.AllocateFrameBlocks(&full.arena);
  EXPECT_EQ(model.matrixBlock, nullptr);
  ASSERT_NE(model.GetNodeMatrix(3), nullptr);
  EXPECT_EQ(model.GetNodeMatrix(3)->m[3][0], 5.0f);
  model.master = nullptr;
}

TEST(ModelInstance, InstancedModeRecordsNoSkeletonCommands) {
  uint8_t buffer[4096];
  ActorSkeletonContext context;
  context.buffer = buffer;
  context.capacity = sizeof(buffer);
  CActModuleModelInstance model;
  model.flags = kModelInstanced | kModelSkeletonPending;
  model.BuildSkeletonCommands(&context, 0, nullptr);
  EXPECT_EQ(context.commandCount, 0u);
  EXPECT_TRUE(model.IsSkeletonPending()) << "untouched";
  // Outside instanced mode the common commands run (and mark the skeleton
  // rebuilt).
  model.flags = kModelSkeletonPending;
  model.BuildSkeletonCommands(&context, 0, nullptr);
  EXPECT_FALSE(model.IsSkeletonPending());
}

TEST(ModelInstance, DrawObjectsHangOnTheMastersNodeOrTheWorldMatrix) {
  CActMainModelObject object, masterObject;
  NodeMaster master;
  master.mainObject = &masterObject;
  CActModuleModelInstance model;
  model.mainObject = &object;
  model.flags |= kModelInstanced;
  model.PrepareDraw(0);
  EXPECT_EQ(object.GetParent(), nullptr);
  EXPECT_EQ(object.attachNode, -1);
  EXPECT_EQ(object.rootMatrix, &model.worldMatrix);

  model.master = &master;
  model.masterNode = 4;
  model.PrepareDraw(0);
  EXPECT_EQ(object.GetParent(), &masterObject);
  EXPECT_EQ(object.attachNode, 4);
  EXPECT_EQ(object.rootMatrix, nullptr);

  // Every part of a parts instance hangs alike.
  CActMainModelObject body, arm;
  CActModuleModelPartsInstance parts;
  parts.partSlots[0] = &body;
  parts.partSlots[7] = &arm;
  parts.flags |= kModelInstanced;
  parts.master = &master;
  parts.masterNode = 2;
  parts.PrepareDraw(1);
  EXPECT_EQ(body.GetParent(), &masterObject);
  EXPECT_EQ(arm.GetParent(), &masterObject);
  EXPECT_EQ(arm.attachNode, 2);
  parts.partSlots[0] = parts.partSlots[7] = nullptr;
  model.mainObject = nullptr;
  master.mainObject = nullptr;
}

// An instance whose node block did not fit answers where it hangs (never
// null: the node's callers do not check), so a side actor's box shrinks to
// the point it hangs at instead of reading past a missing matrix.
TEST(ModelInstance, ABoxWithoutTheNodeBlockStandsWhereTheInstanceHangs) {
  class NodedInstance : public CActModuleModelInstance {
   public:
    int32_t GetNodeCount(bool) override { return 3; }
  };
  CActMainModelObject object;
  CActModuleStatusBase status;
  status.flags = 0x1;  // side 0
  NodedInstance model;
  model.mainObject = &object;
  model.status = &status;
  model.category = 0;
  model.flags |= kModelInstanced;
  const ActorFixedBox fixed{{}, {-1.0f, 0.0f, -1.0f, 1.0f}, {1.0f, 2.0f, 1.0f, 1.0f}};
  model.modelData = &fixed;
  Arena full(32);
  model.AllocateFrameBlocks(&full.arena);
  ASSERT_EQ(model.GetNodeMatrix(0), model.GetWorldMatrix());
  model.UpdateBoundingBox(0);
  const hxgl::S_MATRIX44* box = model.GetBoundingBox();
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(box->m[row][c], 0.0f) << row << "," << c;
  }
  model.modelData = nullptr;
  model.mainObject = nullptr;
  model.status = nullptr;
}

// An instance on its master draws with class 6 as a person and 2 as
// anything else, whatever its own state would choose; out of instanced
// mode it takes the ordinary class again.
TEST(ModelInstance, InstancedModeDrawsWithItsOwnClasses) {
  struct Case {
    const char* name;
    int32_t category;
    uint32_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {"a person", 0, kModelInstanced, 6},
      {"an object", 3, kModelInstanced, 2},
      {"a special object", 3, kModelInstanced | kModelSpecialObject, 2},
      {"a shaded person", 0, kModelInstanced | kModelShadePublished, 6},
      {"a special object out of instanced mode", 3, kModelSpecialObject, 0},
      {"a shaded object out of instanced mode", 3, kModelShadePublished, 3},
  };
  for (const Case& c : cases) {
    CActModuleModelInstance model;
    model.category = c.category;
    model.flags = c.flags;
    EXPECT_EQ(GetDrawClass(&model), c.expected) << c.name;
  }
}

}  // namespace model_instance_test
