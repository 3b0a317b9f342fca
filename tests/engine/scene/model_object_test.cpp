// Model objects: node queries through the node map, bind states through
// the parent, what slot 6 and SetModelData release; instance contexts, the
// standard instance writer and instance ranges.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_instance_context.h"
#include "engine/scene/model_object.h"
#include "engine/scene/skeleton.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

// The sample model (node map 0, 1, none; bone 1 under bone 0 at (0, 1, 0))
// on an object whose root is at (100, 0, 0), bone 0 at (1, 2, 3) and bone 1
// at (4, 0, 0); the parent's bone 0 is at (0, 50, 0) and its own model's
// bone 0 binds at (5, 0, 0).
class ModelObjectTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // The count is taken after the device exists and before any model loads, so TearDown can
    // require that the models gave back every device block they took.
    deviceBlocks_ = device_->GetAllocator()->GetUsedBlockCount();
    model_ = Load(datawriters::SampleM1g());
    datawriters::M1gFile parentFile = datawriters::SampleM1g();
    // The bind position (5, 0, 0) differs from the parent's current bone matrix (0, 50, 0), so a
    // test can tell which of the two a query used.
    parentFile.skeletons[0].bones[0].translation = {5, 0, 0, 1};
    parentModel_ = Load(parentFile);
    ASSERT_NE(model_, nullptr);
    ASSERT_NE(parentModel_, nullptr);
    bones_ = {TestTranslation(100, 0, 0), TestTranslation(1, 2, 3), TestTranslation(4, 0, 0)};
    parentBones_ = {TestTranslation(0, 0, 0), TestTranslation(0, 50, 0)};
    // SetModelData comes first because it clears the root matrix, the bone count and the parent;
    // called after the other setters it would undo them.
    object_.SetModelData(model_);
    // The array starts with the root matrix and the bones follow it, so three matrices go with a
    // bone count of 2.
    object_.SetBoneMatrices(bones_.data(), 2);
    parent_.SetModelData(parentModel_);
    parent_.SetBoneMatrices(parentBones_.data(), 1);
    object_.SetParent(&parent_);
  }
  void TearDown() override {
    // The objects drop their references first, then the test drops the ones it got from Load. The
    // null checks cover a SetUp that stopped at a failed assertion.
    object_.ReleaseResources();
    parent_.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    if (parentModel_ != nullptr) parentModel_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks_);
    GfxDeviceTest::TearDown();
  }
  CModelData* Load(const datawriters::M1gFile& file) { return LoadTestModel(file, device_, &allocator_); }

  TestAllocator allocator_;
  int32_t deviceBlocks_ = 0;
  CModelData* model_ = nullptr;
  CModelData* parentModel_ = nullptr;
  std::vector<S_MATRIX44> bones_;
  std::vector<S_MATRIX44> parentBones_;
  CModelObject object_;
  CModelObject parent_;
};

TEST_F(ModelObjectTest, NodeIdsResolveThroughTheNodeMap) {
  struct Case {
    const char* name;
    uint32_t node;
    bool withParent;
    const S_MATRIX44* expected;
  };
  // A plain id indexes the node map. Bit 31 sends the remaining bits to the parent's map instead,
  // so 0x80000002 asks the parent for node 2, whose entry is none, and gets the parent's root.
  const Case cases[] = {
      {"bone 0", 0, true, &bones_[1]},
      {"bone 1", 1, true, &bones_[2]},
      {"map entry none: root", 2, true, &bones_[0]},
      {"beyond the map: root", 9, true, &bones_[0]},
      {"parent's bone 0", 0x80000000u, true, &parentBones_[1]},
      {"parent's unmapped node", 0x80000002u, true, &parentBones_[0]},
      {"bit 31 without a parent: own root", 0x80000000u, false, &bones_[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_.SetParent(c.withParent ? &parent_ : nullptr);
    // Comparing addresses shows that the pointer form returns the caller's own matrix, while
    // GetNodeMatrix below fills a copy.
    EXPECT_EQ(object_.GetNodeMatrixPointer(c.node), c.expected);
    S_MATRIX44 out{};
    object_.GetNodeMatrix(c.node, &out);
    EXPECT_EQ(std::memcmp(&out, c.expected, sizeof out), 0);
  }
  object_.SetParent(&parent_);
  // Slot 3: m x world; slot 2: the inverse.
  const S_MATRIX44 m = TestTranslation(0, 0, 7);
  S_MATRIX44 out;
  // Node 0 is bone 0 at (1, 2, 3), so x is 0 + 1 = 1 and z is 7 + 3 = 10.
  object_.MultiplyByNodeMatrix(0, &out, &m);
  EXPECT_EQ(out.m[3][0], 1.0f);
  EXPECT_EQ(out.m[3][2], 10.0f);
  object_.GetNodeInverseMatrix(1, &out);
  EXPECT_EQ(out.m[3][0], -4.0f);
}

TEST_F(ModelObjectTest, NodeStateWalksTheBonesThenTheParent) {
  S_MATRIX44 state;
  // The node state comes from bind positions, not from the matrices set on the object: with the
  // parent's current matrix y would be 51 instead of 1.
  object_.GetNodeState(1, &state);
  // Bone 1 (0, 1, 0) under bone 0 (identity), then the parent's bone 0.
  EXPECT_FLOAT_EQ(state.m[3][0], 5.0f);
  EXPECT_FLOAT_EQ(state.m[3][1], 1.0f);
  object_.SetParent(nullptr);
  object_.GetNodeState(1, &state);
  EXPECT_FLOAT_EQ(state.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(state.m[3][1], 1.0f);
  object_.SetParent(&parent_);
  object_.GetNodeState(0x80000000u, &state);
  EXPECT_FLOAT_EQ(state.m[3][0], 5.0f);
}

TEST_F(ModelObjectTest, ReleaseAndSetModelDataDropWhatTheObjectHolds) {
  // One reference is from Load and one from SetModelData.
  EXPECT_EQ(model_->GetRefCount(), 2);
  S_MATRIX44 root = TestTranslation(0, 0, 0);
  object_.rootMatrix = &root;
  // The object gives up its old model and takes a reference on the new one, which then has three:
  // from Load, from parent_ and from object_.
  object_.SetModelData(parentModel_);
  EXPECT_EQ(model_->GetRefCount(), 1);
  EXPECT_EQ(parentModel_->GetRefCount(), 3);
  EXPECT_EQ(object_.rootMatrix, nullptr);
  EXPECT_EQ(object_.GetParent(), nullptr);
  object_.ReleaseResources();
  EXPECT_EQ(object_.modelData, nullptr);
  EXPECT_EQ(parentModel_->GetRefCount(), 2);
}

TEST_F(ModelObjectTest, AnotherModelStartsWithoutTheFrameBuffersSizedForTheOld) {
  // The new model has four extra node records; the old buffers were sized
  // for the sample's none (the 48-byte extra buffer: three weights).
  datawriters::M1gFile withExtras = datawriters::SampleM1g();
  withExtras.extraNodes = {{1, std::vector<std::array<int32_t, 12>>(4)}};
  struct Case {
    const char* name;
    bool release;  // slot 6 alone, else SetModelData
  };
  const Case cases[] = {{"SetModelData", false}, {"slot 6", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CModelData* larger = Load(withExtras);
    ASSERT_NE(larger, nullptr);
    // In the second pass this also makes the object let go of the larger model left from the
    // first.
    object_.SetModelData(model_);
    object_.SetBoneMatrices(bones_.data(), 2);
    std::vector<float> palette(24, 0.0f);
    object_.SetPaletteBuffer(palette);
    S_VECTOR4 weights[4] = {};
    weights[3] = {-7.0f, 0, 0, 0};  // past the old buffer's three
    object_.stretchWeights = weights;
    object_.paletteHistory = 1;
    if (c.release) {
      object_.ReleaseResources();
      // ReleaseResources leaves modelData null, so the new model is attached by hand. The AddRef
      // stands for the reference the object will later release.
      object_.modelData = larger;
      larger->AddRef();
    } else {
      object_.SetModelData(larger);
    }
    // This drops the reference from Load; from here the object's own keeps the larger model alive.
    larger->Release();
    EXPECT_EQ(object_.GetRootMatrix(), nullptr);
    EXPECT_EQ(object_.GetBoneCount(), 0);
    EXPECT_EQ(object_.GetPaletteBuffer().data(), nullptr);
    EXPECT_EQ(object_.stretchWeights, nullptr);
    EXPECT_EQ(object_.paletteHistory, 0);
    // The new model has four records, so a write through the old pointer would replace the -7 in
    // the fourth weight. With stretchWeights null nothing may be written.
    ComputeStretchWeights(&object_);
    EXPECT_EQ(weights[3].x, -7.0f);
  }
}

TEST_F(ModelObjectTest, InstanceContextStreamsAndTheStandardWriter) {
  S_DX9_GD_VERTEX_ELEMENT elements[3];
  // SetupInstancing has to run before Create, which takes the maximum of 4 instances from the
  // model.
  ASSERT_TRUE(model_->SetupInstancing(elements, BuildInstanceElements(elements), 4));
  CModelInstanceContext* context = CModelInstanceContext::Create(&allocator_, model_);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->streamCount, 1);
  EXPECT_EQ(context->slots[0], 15);
  EXPECT_EQ(context->maxInstances, 4);
  ASSERT_NE(context->Stream(0, 0), nullptr);
  // Indices 0 and 2 give the same stream, so the context holds one buffer several times over, and
  // the reference count below is 3.
  EXPECT_EQ(context->Stream(2, 0), context->Stream(0, 0));
  // An instance takes 48 bytes, three rows of four floats, so four instances need 192.
  EXPECT_EQ(context->Stream(0, 0)->length, 4u * 48u);
  EXPECT_EQ(context->Stream(0, 0)->GetRefCount(), 3);
  // The writer finds the context through the object. The test never frees the context itself; the
  // block check in TearDown passes only if releasing the object does.
  object_.instanceContext = context;

  // Setting a writer maps the stream and setting null unmaps it, so matrices can be written only
  // between the two calls.
  context->SetInstanceWriter(WriteInstanceMatrix);
  ASSERT_NE(context->mapped, nullptr);
  // The lower 16 entries count the instances written for each group, and the upper 16 hold each
  // group's first instance.
  uint16_t table[32] = {};
  table[16 + 9] = 2;  // group 9 starts at instance 2
  S_MATRIX44 world = TestTranslation(7, 8, 9);
  // The leading {1, 1} lands in group 9 and {2, 0} below lies past group 15, which fits eight
  // times the first field plus the second.
  S_INSTANCE_ITEM item = {1, 1, table, &world};
  // The writer returns true only for the first instance of a group. This one goes to slot 2 + 0,
  // the next to slot 2 + 1.
  EXPECT_TRUE(context->writer(&object_, &item));   // the group's first
  EXPECT_FALSE(WriteInstanceMatrix(&object_, &item));
  EXPECT_EQ(table[9], 2);
  float rows[12];
  // Slot 3, at byte 144, holds the second write and is the last of the four.
  std::memcpy(rows, context->mapped + 3 * 48, sizeof rows);
  EXPECT_EQ(rows[3], 7.0f);  // transposed: the translation ends each row
  EXPECT_EQ(rows[11], 9.0f);
  // Past the maximum, and groups past 15, are dropped.
  EXPECT_FALSE(WriteInstanceMatrix(&object_, &item));
  EXPECT_EQ(table[9], 2);
  S_INSTANCE_ITEM beyond = {2, 0, table, &world};
  EXPECT_FALSE(WriteInstanceMatrix(&object_, &beyond));
  context->SetInstanceWriter(nullptr);
  EXPECT_EQ(context->mapped, nullptr);
  EXPECT_EQ(context->writer, nullptr);

  S_INSTANCE_USER user = {&object_, nullptr};
  context->AddUser(&user);
  // The user is looked up by its object, not by its record. The record lives on the stack, so it
  // must be off the list before the test returns.
  context->RemoveUser(&object_);
  EXPECT_EQ(context->users, nullptr);
}

TEST_F(ModelObjectTest, MeshPartsBindOnceAndDrawEveryRecord) {
  S_SG_PRIMSET_DRAW_STATE state{};
  // The 3 is the instance count, which returns below in the frequency of stream 0.
  state.ranges[0] = {3, 1};
  S_SG_PRIMSET set{};
  set.object = &object_;
  set.drawState = &state;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  // The sample's two parts share layout, index and vertex buffers.
  for (uint32_t p = 0; p < 2; ++p) DrawMeshPart(device_, &set, model_->meshParts->Get(p), model_);
  // The second part finds the same buffers and layout bound and skips the calls, but still issues
  // its own draw.
  EXPECT_EQ(Calls("SetIndices").size(), 1u);
  EXPECT_EQ(Calls("SetVertexDeclaration").size(), 1u);
  EXPECT_EQ(Calls("SetStreamSource").size(), 1u);
  const std::vector<std::string> draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  // Searching with rfind from position 0 tests for a prefix. Primitive type 4 is a triangle list
  // in Direct3D 9.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4", 0), 0u) << draws[0];

  // Instanced: the instance streams at the pass's first instance, one
  // instanced draw per record.
  S_DX9_GD_VERTEX_ELEMENT elements[3];
  ASSERT_TRUE(model_->SetupInstancing(elements, BuildInstanceElements(elements), 8));
  CModelInstanceContext* context = CModelInstanceContext::Create(&allocator_, model_);
  ASSERT_NE(context, nullptr);
  object_.instanceContext = context;
  capture_.ClearCalls();
  BindInstanceStreams(&set, device_);
  const std::vector<std::string> bound = Calls("SetStreamSource");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].rfind("SetStreamSource 15", 0), 0u) << bound[0];
  DrawMeshPart(device_, &set, model_->meshParts->Get(0), model_);
  // 2147483649 is the instance data flag 0x80000000 plus a step of 1. The frequency then goes back
  // to 1 so that later plain draws are not instanced.
  EXPECT_EQ(Calls("SetStreamSourceFreq 15"), (std::vector<std::string>{"SetStreamSourceFreq 15 2147483649",
                                                                       "SetStreamSourceFreq 15 1"}));
  // 1073741827 is the indexed data flag 0x40000000 plus 3.
  EXPECT_EQ(Calls("SetStreamSourceFreq 0 1073741827").size(), 1u);  // three instances
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
  device_->EndScene();
  device_->ReleaseBoundObjects();
}

TEST_F(ModelObjectTest, InstanceContextRefusesAStreamNarrowerThanAMatrix) {
  S_DX9_GD_VERTEX_ELEMENT elements[3];
  // Instancing is set up successfully first, so the refusal below comes from the stride alone.
  ASSERT_TRUE(model_->SetupInstancing(elements, BuildInstanceElements(elements), 4));
  model_->instanceStrides[0] = 32;  // the writer's 48 bytes would run past each slot
  EXPECT_EQ(CModelInstanceContext::Create(&allocator_, model_), nullptr);
}

TEST_F(ModelObjectTest, NoInstanceContextWithoutIndexBuffers) {
  datawriters::M1gFile none = datawriters::SampleM1g();
  none.geometry->indexBuffers.clear();
  // The parts go together with the index buffers, so nothing left in the file refers to a buffer
  // that is gone and the model still loads.
  none.geometry->parts.clear();
  none.geometry->groups[0].meshes[0].parts.clear();
  CModelData* bare = Load(none);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(CModelInstanceContext::Create(&allocator_, bare), nullptr);
  bare->Release();
}

TEST(ModelInstanceRangesTest, GroupsTakeConsecutiveFirstInstances) {
  uint16_t counter = 5;
  S_INSTANCE_RANGES ranges = {};
  ranges.counts[0] = 2;
  ranges.counts[1] = 0;
  ranges.counts[2] = 3;
  ranges.counter = &counter;
  // Starting at 5, group 0 takes 5 and 6, group 1 is empty and shares first instance 7 with group
  // 2, and group 2 takes 7 to 9. The remaining groups get 10, and the counter ends there for the
  // next caller to go on from.
  AssignInstanceRanges(&ranges);
  EXPECT_EQ(ranges.first[0], 5);
  EXPECT_EQ(ranges.first[1], 7);
  EXPECT_EQ(ranges.first[2], 7);
  EXPECT_EQ(ranges.first[3], 10);
  EXPECT_EQ(ranges.first[15], 10);
  EXPECT_EQ(counter, 10);
}

}  // namespace
}  // namespace hxgl::test
