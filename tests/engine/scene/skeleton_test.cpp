// Skeleton stages: the world update (rooted, attached through nodes and
// parent words, layers), the scale-aware update against CPose, local
// matrices, combinations and edits, axis-angle poses and stretch weights.

#include "engine/scene/skeleton.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "engine/core/math/bone_transform.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

// A tolerance of 0 demands equal values, which the tests use where the arithmetic is exact, as
// with whole-number translations.
void ExpectMatrixNear(const S_MATRIX44& a, const S_MATRIX44& b, float tolerance, const char* what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
  }
}

datawriters::M1gBone SkeletonTestBone(int32_t parent, std::array<float, 4> translation) {
  datawriters::M1gBone bone;
  bone.parent = parent;
  bone.translation = translation;
  return bone;
}

// Models loaded from written files, objects over bone arrays of their own
// (slot 0 the root matrix).
class SkeletonTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  // The objects are destroyed with the fixture's members, which is after the device has been torn
  // down. Their resources are therefore released here first.
  void TearDown() override {
    for (CModelObject* o : objects_) o->ReleaseResources();
    GfxDeviceTest::TearDown();
  }

  // An object showing a model whose only skeleton is `skeleton`, with
  // `bones` matrices.
  CModelObject* MakeObject(const datawriters::M1gSkeleton& skeleton) {
    datawriters::M1gFile file = datawriters::SampleM1g();
    file.skeletons = {skeleton};
    return MakeObjectFrom(file);
  }
  // Returns null after a failed load, so callers check the result before use. EXPECT is used
  // because ASSERT cannot appear in a function that returns a value.
  CModelObject* MakeObjectFrom(const datawriters::M1gFile& file) {
    CModelData* data = LoadTestModel(file, device_, &allocator_);
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return nullptr;
    // Each Storage has its own heap block, so the object pointers handed out stay valid when the
    // vector grows.
    auto& store = storage_.emplace_back(std::make_unique<Storage>());
    const uint32_t n = file.skeletons[0].bones.size();
    // One matrix more than there are bones: slot 0 is the root and the bones follow. Two bones
    // need three matrices, yet SetBoneMatrices is given the bone count, 2.
    store->matrices.assign(n + 1, TestTranslation(0, 0, 0));
    store->object.SetModelData(data);
    // The object keeps the model in use from here on, so the reference from loading is given back.
    data->Release();
    store->object.SetBoneMatrices(store->matrices.data(), static_cast<int32_t>(n));
    objects_.push_back(&store->object);
    return &store->object;
  }

  struct Storage {
    CModelObject object;
    std::vector<S_MATRIX44> matrices;
  };
  // Declared before storage_ and therefore destroyed after it, so the allocator outlives the
  // objects whose models were loaded with it.
  TestAllocator allocator_;
  std::vector<std::unique_ptr<Storage>> storage_;
  std::vector<CModelObject*> objects_;
};

// --------------------------------------------------------- world update ---

TEST_F(SkeletonTest, RootedUpdateUsesTheGivenRootOnlyForItsDuration) {
  datawriters::M1gSkeleton one;
  one.nodeMap = {0};
  // A layer entry is the layer's bone count less one: 0 describes a single bone, and the six-bone
  // chain further down uses 5.
  one.layers = {0};
  one.bones = {SkeletonTestBone(-1, {1, 0, 0, 1})};
  CModelObject* object = MakeObject(one);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ActiveBoneCount(*object), 1u);

  // The root turns +x onto -z: local x root, not root x local.
  S_MATRIX44 root;
  MatrixRotationY(&root, 1.5707964f);
  root.m[3][0] = 10;
  // The local matrices are written into the bone array, and the world update then replaces them in
  // place. They must be rebuilt before another update, or the old world matrices would be taken
  // for local ones.
  BuildLocalBoneMatrices(object);
  UpdateSkeletonWorld(&root, object);
  S_MATRIX44 expected;
  MatrixRotationY(&expected, 1.5707964f);
  expected.m[3][0] = 10;
  // Rotating the bone's offset (1, 0, 0) gives (0, 0, -1), and the root's translation makes it
  // (10, 0, -1). Multiplying in the other order would give (11, 0, 0).
  expected.m[3][2] = -1;
  ExpectMatrixNear(object->GetBoneMatrices()[0], expected, 1e-6f, "with root");
  // The caller's root is a local variable here, so a pointer to it must not remain in the object
  // after the update.
  EXPECT_EQ(object->rootMatrix, nullptr);

  BuildLocalBoneMatrices(object);
  UpdateSkeletonWorld(nullptr, object);
  ExpectMatrixNear(object->GetBoneMatrices()[0], TestTranslation(1, 0, 0), 0, "identity");
  EXPECT_EQ(object->rootMatrix, nullptr);

  // The object's own root pointer wins over the argument.
  S_MATRIX44 own = TestTranslation(0, 7, 0);
  object->rootMatrix = &own;
  BuildLocalBoneMatrices(object);
  UpdateSkeletonWorld(&root, object);
  ExpectMatrixNear(object->GetBoneMatrices()[0], TestTranslation(1, 7, 0), 0, "own root");
  // The object lives until the fixture is torn down, longer than the local matrix it points to.
  object->rootMatrix = nullptr;
}

// Child: layer 0 = bone 0 (1, 0, 0) with bone 1 (0, 2, 0) below it; layer
// 1 = bone 2 (0, 0, 3). Parent: node 0 -> bone 1 at (0, 0, 60), node 1 ->
// bone 0 at (0, 50, 0), node 2 unmapped; its root at (500, 0, 0).
TEST_F(SkeletonTest, AttachedUpdateFindsEachLayersAttachMatrix) {
  struct Case {
    const char* name;
    // A node of 0 or more decides for both layers and the parent words are not consulted: with
    // unmapped node 2, both layers land on the parent's root although their words of 0 would name
    // bone 0. With -1, each layer goes by the word of its first bone.
    int32_t attachNode;
    // Parent word of bone 0, the first of layer 0. A set top bit marks a node id in the remaining
    // bits: 0x80000001 is node 1, which the parent maps to its bone 0. Without that bit the word
    // is a bone index in the parent object.
    int32_t word0;
    int32_t word2;
    std::array<float, 3> attach0;
    std::array<float, 3> attach1;
  };
  const std::array<float, 3> bone0 = {0, 50, 0};
  const std::array<float, 3> bone1 = {0, 0, 60};
  const std::array<float, 3> root = {500, 0, 0};
  const Case cases[] = {
      {"attach node mapped, later layer follows", 0, 1, 1, bone1, bone1},
      {"parent words are bone indices", -1, 0, 1, bone0, bone1},
      {"negative words are node ids", -1, static_cast<int32_t>(0x80000001u), static_cast<int32_t>(0x80000000u), bone0, bone1},
      {"unmapped node: the parent's root", 2, 0, 0, root, root},
      {"unmapped negative word: the parent's root", -1, static_cast<int32_t>(0x80000002u), 0, root, bone0},
      {"bone index past the parent's bones: its root", -1, 5, 0, root, bone0},
  };
  datawriters::M1gSkeleton parentSkeleton;
  // 0xFFFF marks a node without a bone.
  parentSkeleton.nodeMap = {1, 0, 0xFFFF};
  parentSkeleton.bones = {SkeletonTestBone(-1, {0, 0, 0, 1}), SkeletonTestBone(0, {0, 0, 0, 1})};
  CModelObject* parent = MakeObject(parentSkeleton);
  ASSERT_NE(parent, nullptr);
  // The parent's matrices are set by hand and it is not updated. Root, bone 0 and bone 1 are moved
  // along different axes, so a position in the child shows which of them it was attached to.
  parent->GetRootMatrix()[0] = TestTranslation(500, 0, 0);
  parent->GetBoneMatrices()[0] = TestTranslation(0, 50, 0);
  parent->GetBoneMatrices()[1] = TestTranslation(0, 0, 60);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datawriters::M1gSkeleton skeleton;
    skeleton.word = 1u << 1;  // layers 0 and 1 are active
    skeleton.nodeMap = {0, 1, 2};
    skeleton.layers = {1, 0};
    // Bone 1's parent word refers to bone 0 of the same object, because it is not the first bone
    // of its layer. Bones 0 and 2 open their layers, so their words refer to the parent object.
    skeleton.bones = {SkeletonTestBone(c.word0, {1, 0, 0, 1}), SkeletonTestBone(0, {0, 2, 0, 1}),
                      SkeletonTestBone(c.word2, {0, 0, 3, 1})};
    CModelObject* object = MakeObject(skeleton);
    ASSERT_NE(object, nullptr);
    object->SetParent(parent);
    object->attachNode = c.attachNode;
    BuildLocalBoneMatrices(object);
    UpdateSkeletonWorld(nullptr, object);
    // The matrix the object hangs from is the one layer 0 was attached to.
    const S_MATRIX44* hang = AttachmentMatrixAddress(object);
    ASSERT_NE(hang, nullptr);
    ExpectMatrixNear(*hang, TestTranslation(c.attach0[0], c.attach0[1], c.attach0[2]), 0, "attachment matrix");
    const S_MATRIX44* w = object->GetBoneMatrices();
    ExpectMatrixNear(w[0], TestTranslation(c.attach0[0] + 1, c.attach0[1], c.attach0[2]), 0, "bone 0");
    ExpectMatrixNear(w[1], TestTranslation(c.attach0[0] + 1, c.attach0[1] + 2, c.attach0[2]), 0, "bone 1");
    // Bone 2 starts from its own layer's attachment, not from bone 1. In the node id case that is
    // the parent's bone 1 at (0, 0, 60), which puts it at (0, 0, 63), while bone 0 lands at (1,
    // 50, 0).
    ExpectMatrixNear(w[2], TestTranslation(c.attach1[0], c.attach1[1], c.attach1[2] + 3), 0, "bone 2");
  }
}

TEST_F(SkeletonTest, AttachmentMatrixPrefersTheExplicitMatrixAndNeedsAParent) {
  datawriters::M1gSkeleton skeleton;
  skeleton.nodeMap = {0};
  skeleton.bones = {SkeletonTestBone(0, {1, 0, 0, 1})};
  CModelObject* parent = MakeObject(skeleton);
  CModelObject* object = MakeObject(skeleton);
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(AttachmentMatrixAddress(nullptr), nullptr);
  // Bone 0's parent word is 0, but without a parent object there is nothing for it to name.
  EXPECT_EQ(AttachmentMatrixAddress(object), nullptr) << "no parent, no explicit matrix";
  object->SetParent(parent);
  // No attach node has been set yet, so the parent word of the first bone decides.
  EXPECT_EQ(AttachmentMatrixAddress(object), parent->GetBoneMatrices()) << "default entry: parent bone 0";
  object->attachNode = 0;
  EXPECT_EQ(AttachmentMatrixAddress(object), parent->GetBoneMatrices()) << "node 0 through the map";
  S_MATRIX44 placed = TestTranslation(7, 8, 9);
  object->rootMatrix = &placed;
  // The explicit matrix wins although a parent and an attach node are both set.
  EXPECT_EQ(AttachmentMatrixAddress(object), &placed);
  object->rootMatrix = nullptr;
}

TEST_F(SkeletonTest, InactiveLayersAreLeftAlone) {
  datawriters::M1gSkeleton skeleton;  // layer 0 only is active
  skeleton.nodeMap = {0, 1};
  skeleton.layers = {0, 0};
  skeleton.bones = {SkeletonTestBone(-1, {1, 0, 0, 1}), SkeletonTestBone(-1, {0, 2, 0, 1})};
  CModelObject* object = MakeObject(skeleton);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ActiveBoneCount(*object), 1u);
  const S_MATRIX44 marker = TestTranslation(9, 9, 9);
  // If either the local build or the world update touched bone 1, its translation would be (0, 2,
  // 0) and not the marker.
  object->GetBoneMatrices()[1] = marker;
  BuildLocalBoneMatrices(object);
  UpdateSkeletonWorld(nullptr, object);
  ExpectMatrixNear(object->GetBoneMatrices()[1], marker, 0, "inactive bone");
}

// A seeded chain of six bones with non-uniform scales: the scale-aware
// update equals the translation-rotation-scale composition of CPose.
TEST_F(SkeletonTest, ScaleAwareUpdateMatchesPoseComposition) {
  // A fixed seed makes the generator repeat its sequence, so a failure can be reproduced.
  std::mt19937 random(44);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> scale(0.5f, 2.0f);
  datawriters::M1gSkeleton chain;
  chain.word = 1;  // bones carry scale
  chain.layers = {5};
  CPose* pose = CPose::Create(&allocator_, 6);
  ASSERT_NE(pose, nullptr);
  for (int32_t b = 0; b < 6; ++b) {
    // Values in a braced list are evaluated left to right, so the draws reach the components in a
    // fixed order. Normalising follows because only a unit quaternion is a pure rotation.
    S_VECTOR4 q = {unit(random), unit(random), unit(random), unit(random)};
    Vec4NormalizeInPlace(&q);
    datawriters::M1gBone bone;
    // Bone 4 hangs from bone 2 so that the chain branches.
    bone.parent = b == 0 ? -1 : b == 4 ? 2 : b - 1;
    bone.scale = {scale(random), scale(random), scale(random)};
    bone.rotation = {q.x, q.y, q.z, q.w};
    bone.translation = {2 * unit(random), 2 * unit(random), 2 * unit(random), 1};
    chain.bones.push_back(bone);
    chain.nodeMap.push_back(static_cast<uint16_t>(b));
    S_BONE_TRANSFORM& local = pose->GetLocalArray()[b];
    local.translation = {bone.translation[0], bone.translation[1], bone.translation[2], 0};
    local.rotation = q;
    local.scale = {bone.scale[0], bone.scale[1], bone.scale[2], 1};
    pose->GetParentArray()[b] = bone.parent;
    // Marks the world transform as out of date, so that GetWorldTransform composes it from the
    // local values written here.
    pose->GetWorldDirtyArray()[b] = 1;
  }
  CModelObject* object = MakeObject(chain);
  ASSERT_NE(object, nullptr);
  object->SetSkinning(SKINNING_MODE_MATRICES, 1);
  BuildLocalBoneMatrices(object);
  UpdateSkeletonWorld(nullptr, object);
  for (int32_t b = 0; b < 6; ++b) {
    const S_BONE_TRANSFORM* world = pose->GetWorldTransform(b);
    S_MATRIX44 expected;
    MatrixFromScaleQuatTrans(&expected, &world->scale, &world->rotation, &world->translation);
    // The fourth column of the first three rows is cleared in the expected matrix, so what
    // MatrixFromScaleQuatTrans puts there does not count. The bone matrices must hold 0 in it.
    for (int r = 0; r < 3; ++r) expected.m[r][3] = 0.0f;
    // Both sides reach the result by different arithmetic and rounding builds up along the chain,
    // hence a tolerance above zero.
    ExpectMatrixNear(object->GetBoneMatrices()[b], expected, 2e-5f, "bone");
  }
  pose->Release();
}

TEST_F(SkeletonTest, ScaledUpdateCarriesParentScalesIntoTranslations) {
  datawriters::M1gSkeleton chain;
  chain.nodeMap = {0, 1};
  chain.layers = {1};
  chain.bones = {SkeletonTestBone(-1, {0, 0, 0, 1}), SkeletonTestBone(0, {1, 1, 1, 1})};
  CModelObject* object = MakeObject(chain);
  ASSERT_NE(object, nullptr);
  const S_VECTOR4 scales[2] = {{2, 3, 4, 0}, {5, 1, 1, 0}};
  BuildLocalBoneMatrices(object);
  // Bone 1's offset (1, 1, 1) is multiplied by its parent's scale and becomes (2, 3, 4). Its axes
  // take its own scale (5, 1, 1) alone; an inherited scale would have made them (10, 3, 4).
  UpdateSkeletonWorldScaled(nullptr, object, scales);
  const S_MATRIX44 expected0 = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}};
  const S_MATRIX44 expected1 = {{{5, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}}};
  ExpectMatrixNear(object->GetBoneMatrices()[0], expected0, 0, "bone 0");
  ExpectMatrixNear(object->GetBoneMatrices()[1], expected1, 0, "bone 1");
}

// ------------------------------------------- local matrices and edits ---

TEST_F(SkeletonTest, LocalMatricesFromPosesAndAxisAnglePoses) {
  datawriters::M1gSkeleton skeleton;
  skeleton.word = 1;
  skeleton.nodeMap = {0};
  skeleton.layers = {0};
  skeleton.bones = {SkeletonTestBone(-1, {0, 0, 0, 1})};
  CModelObject* object = MakeObject(skeleton);
  ASSERT_NE(object, nullptr);

  S_POSE_RECORD pose[1];
  const S_POSE_BUFFER buffer{object, pose};
  ResetPoseToBind(&buffer);
  pose[0].scale = {2, 1, 1, 0};
  const float half = std::sqrt(0.5f);
  pose[0].rotation = {0, half, 0, half};  // 90 degrees about y
  pose[0].translation = {1, 2, 3, 1};
  BuildLocalBoneMatricesFromPose(object, pose);
  const S_MATRIX44 fromQuat = object->GetBoneMatrices()[0];
  // Scale first, then rotate: the scaled x axis turns onto -z.
  EXPECT_NEAR(fromQuat.m[0][2], -2.0f, 1e-6f);
  EXPECT_NEAR(fromQuat.m[3][2], 3.0f, 0);

  // Converts the record in place: the rotation becomes axis times angle, here (0, pi/2, 0) with w
  // = 0. From then on it must go to the axis-angle builder, since the other one would read it as a
  // quaternion.
  ConvertPoseToAxisAngle(&buffer);
  EXPECT_NEAR(pose[0].rotation.x, 0.0f, 1e-6f);
  EXPECT_NEAR(pose[0].rotation.y, 1.5707964f, 1e-6f);
  EXPECT_EQ(pose[0].rotation.w, 0.0f);
  BuildLocalBoneMatricesFromAxisAnglePose(object, pose);
  // R x S: the scale multiplies columns, so x of every row doubles.
  const S_MATRIX44 fromAxisAngle = object->GetBoneMatrices()[0];
  // The doubled factor now belongs to column 0: the -1 in column 2 stays as it is, while the 1 in
  // row 2, column 0 becomes 2. The translation is not scaled and keeps its x of 1.
  EXPECT_NEAR(fromAxisAngle.m[0][2], -1.0f, 1e-6f);
  EXPECT_NEAR(fromAxisAngle.m[2][0], 2.0f, 1e-6f);
  EXPECT_NEAR(fromAxisAngle.m[3][0], 1.0f, 0);

  // The identity has no axis, as its vector part has length 0. The conversion must give exact
  // zeros and not divide by that length.
  pose[0].rotation = {0, 0, 0, 1};
  ConvertPoseToAxisAngle(&buffer);
  EXPECT_EQ(pose[0].rotation.x, 0.0f);
  EXPECT_EQ(pose[0].rotation.y, 0.0f);
  EXPECT_EQ(pose[0].rotation.z, 0.0f);
}

TEST_F(SkeletonTest, CombinationModesAndNodeEdits) {
  const S_MATRIX44 m = {{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};
  const S_MATRIX44 g = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 2}}};
  S_MATRIX44 mg;
  MatrixProduct(&mg, &m, &g);
  S_MATRIX44 gm;
  MatrixProduct(&gm, &g, &m);
  S_MATRIX44 rotationOnly = mg;
  rotationOnly.m[3][0] = rotationOnly.m[3][1] = rotationOnly.m[3][2] = 0;
  rotationOnly.m[3][3] = 1;
  S_MATRIX44 row3 = m;
  // Mode 4 multiplies the last rows element by element and keeps the rest of m: 3 * 10, 4 * 20, 5
  // * 30 and 1 * 2.
  row3.m[3][0] = 30;
  row3.m[3][1] = 80;
  row3.m[3][2] = 150;
  row3.m[3][3] = 2;
  const struct {
    int32_t mode;
    S_MATRIX44 expected;
  } cases[] = {{0, mg}, {1, rotationOnly}, {2, gm}, {3, g}, {4, row3}, {5, m}};
  for (const auto& c : cases) {
    // The combination works in place, so each mode starts from a fresh copy of m.
    S_MATRIX44 out = m;
    CombineMatrix(c.mode, &out, &g);
    ExpectMatrixNear(out, c.expected, 1e-6f, std::to_string(c.mode).c_str());
  }

  datawriters::M1gSkeleton skeleton;
  skeleton.nodeMap = {1, 0xFFFF, 0};
  skeleton.layers = {1};
  skeleton.bones = {SkeletonTestBone(-1, {0, 0, 0, 1}), SkeletonTestBone(0, {0, 0, 0, 1})};
  CModelObject* object = MakeObject(skeleton);
  ASSERT_NE(object, nullptr);
  object->GetBoneMatrices()[0] = m;
  object->GetBoneMatrices()[1] = m;
  // Node 0 maps to bone 1, node 1 is unmapped and node 7 lies past the three-entry map. The last
  // two must be skipped without stopping the run or touching bone 0.
  const S_NODE_MATRIX_EDIT edits[] = {{0, 3, &g}, {1, 3, &g}, {7, 3, &g}};
  EditNodeMatrices(3, object, edits);
  ExpectMatrixNear(object->GetBoneMatrices()[1], g, 0, "node 0 -> bone 1");
  ExpectMatrixNear(object->GetBoneMatrices()[0], m, 0, "unmapped nodes skipped");
  const S_MATRIX44 all[2] = {g, g};
  CombineBoneMatrices(2, object, all);
  ExpectMatrixNear(object->GetBoneMatrices()[0], gm, 1e-6f, "combine all");
}

TEST_F(SkeletonTest, PoseRecordEdits) {
  datawriters::M1gSkeleton skeleton;
  skeleton.nodeMap = {0, 0xFFFF};
  skeleton.layers = {0};
  skeleton.bones = {SkeletonTestBone(-1, {0, 0, 0, 1})};
  CModelObject* object = MakeObject(skeleton);
  ASSERT_NE(object, nullptr);
  // The w of 9 must not get through: the expected scale keeps its w of 7 and the translation its w
  // of 1.
  const S_VECTOR4 v = {2, 3, 4, 9};
  const S_VECTOR4 q = {0, 0, 1, 0};  // half turn about z
  const S_VECTOR4 r = {1, 0, 0, 0};  // half turn about x
  // Half turns about perpendicular axes give products that differ only in sign when the order is
  // swapped, so comparing rq with qr tells operations 8 and 9 apart.
  S_VECTOR4 rq;
  QuatMul(&rq, &r, &q);
  S_VECTOR4 qr;
  QuatMul(&qr, &q, &r);
  struct Case {
    uint8_t op;
    const S_VECTOR4* value;
    S_VECTOR4 scale, rotation, translation;
  };
  const S_VECTOR4 s0 = {1, 1, 2, 7};
  const S_VECTOR4 t0 = {1, 2, 3, 1};
  // Operations 1 to 3 set, add to and multiply the translation, 4 to 6 do the same to the scale,
  // and 7 to 9 replace the rotation or multiply it from either side. Adding (2, 3, 4) to (1, 2, 3)
  // gives (3, 5, 7). Operation 0 changes nothing.
  const Case cases[] = {
      {1, &v, s0, r, {2, 3, 4, 1}}, {2, &v, s0, r, {3, 5, 7, 1}}, {3, &v, s0, r, {2, 6, 12, 1}},
      {4, &v, {2, 3, 4, 7}, r, t0}, {5, &v, {3, 4, 6, 7}, r, t0},   {6, &v, {2, 3, 8, 7}, r, t0},
      {7, &q, s0, q, t0},           {8, &q, s0, rq, t0},            {9, &q, s0, qr, t0},
      {0, &v, s0, r, t0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    S_POSE_RECORD pose[1] = {{s0, r, t0}};
    const S_POSE_BUFFER buffer{object, pose};
    // The first edit names unmapped node 1 and must be skipped. If it fell through to bone 0, the
    // addition would run twice and give (5, 8, 11).
    const S_POSE_RECORD_EDIT edits[] = {{1, c.op, c.value}, {0, c.op, c.value}};
    EditPoseRecords(2, &buffer, edits);
    const S_VECTOR4* got[3] = {&pose[0].scale, &pose[0].rotation, &pose[0].translation};
    const S_VECTOR4* want[3] = {&c.scale, &c.rotation, &c.translation};
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(got[k]->x, want[k]->x);
      EXPECT_FLOAT_EQ(got[k]->y, want[k]->y);
      EXPECT_FLOAT_EQ(got[k]->z, want[k]->z);
      EXPECT_FLOAT_EQ(got[k]->w, want[k]->w);
    }
  }
}

// --------------------------------------------------------- stretch ---

TEST_F(SkeletonTest, StretchWeightsFallFromRestToMaximum) {
  struct Case {
    float length;  // distance between the two points
    float maxLength;
    float rest;
    float weight;
  };
  // Between rest and maximum the weight is (max - length) / (max - rest): for length 3 that is (4
  // - 3) / (4 - 2) = 0.5. Outside that range it is held at 1 or 0. When rest equals maximum the
  // divisor is 0, so the weight steps from 1 at length 2 to 0 beyond it.
  const Case cases[] = {
      {2.0f, 4.0f, 2.0f, 1.0f},  {1.0f, 4.0f, 2.0f, 1.0f}, {3.0f, 4.0f, 2.0f, 0.5f},
      {4.0f, 4.0f, 2.0f, 0.0f},  {9.0f, 4.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 2.0f, 1.0f},
      {2.5f, 2.0f, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    datawriters::M1gFile file = datawriters::SampleM1g();
    std::array<int32_t, 12> record{};
    record[0] = 0;  // node 0 -> bone 0
    record[1] = 1;  // node 1 -> bone 1
    // With the first six floats zero, the measured points are the bones' own origins. The maximum
    // length lands in word 8 of the record and the rest length in word 9.
    const float floats[8] = {0, 0, 0, 0, 0, 0, c.maxLength, c.rest};
    // Copies the bit patterns, since assigning the floats to integer words would convert their
    // values.
    std::memcpy(&record[2], floats, sizeof floats);
    file.extraNodes = {{1, {record}}};
    CModelObject* object = MakeObjectFrom(file);
    ASSERT_NE(object, nullptr);
    object->GetBoneMatrices()[0] = TestTranslation(1, 0, 0);
    // Both bones are moved 1 along x, so a length taken from the world origin instead of from bone
    // 0 would come out wrong.
    object->GetBoneMatrices()[1] = TestTranslation(1 + c.length, 0, 0);
    // Starting at -1, which is no valid weight, shows that the call wrote the values. There is one
    // record, so y must become 0 and not keep its old value.
    S_VECTOR4 weight = {-1, -1, -1, -1};
    object->stretchWeights = &weight;
    ComputeStretchWeights(object);
    EXPECT_FLOAT_EQ(weight.x, c.weight);
    EXPECT_EQ(weight.y, 0.0f);
    // The weights are local to this pass of the loop, while the object lives on until the fixture
    // is torn down.
    object->stretchWeights = nullptr;
  }
}

}  // namespace
}  // namespace hxgl::test
