// The pose's model-node transfers and single-bone edits over the IK test
// skeletons, the scratch region, and the small vector and matrix
// operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/physics/ik/ik_vector_ops.h"
#include "tests/engine/physics/ik/ik_skeleton_fixture.h"

namespace hxgl::test {
namespace {

// A tolerance of 0 demands equal values. Quaternions are compared component by component, so q and
// -q count as different although they describe the same rotation.
void ExpectPoseVecNear(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
  EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// x, y, z only: exported translations carry the pose's w of 0.
void ExpectPoseVec3Near(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance, const char* what) {
  ExpectPoseVecNear({a.x, a.y, a.z, 0}, {b.x, b.y, b.z, 0}, tolerance, what);
}

// The quaternion must not be zero, since its length is the divisor.
S_VECTOR4 PoseTestNormalised(const S_VECTOR4& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

class IkPoseOperationsTest : public IkSkeletonTest {
 protected:
  // Every region starts with nothing used and lies in the same array, so a new region overwrites
  // what an earlier one held. The offset plus the capacity must stay within the 4096 bytes.
  IkScratchRegion Scratch(uint32_t capacity, uint32_t offset = 0) {
    return {scratch_ + offset, 0, capacity};
  }
  // A pose imported from the model, from a scratch region big enough.
  CPose* Imported(IkTestModel* model) {
    // The pose gets one bone per node, as an import fails when there are fewer nodes than bones.
    CPose* pose = MakePose(static_cast<int32_t>(model->records.size()));
    IkScratchRegion scratch = Scratch(sizeof scratch_);
    S_VECTOR4 out;
    // The import also normalises the rotations in the model's own records, so a test that needs
    // the original nodes has to copy them first.
    EXPECT_TRUE(pose != nullptr && pose->ImportModelNodes(&scratch, &model->buffer, &out));
    return pose;
  }
  // Returns a copy, so the result does not follow later changes to the pose.
  std::vector<int32_t> Parents(CPose* pose) {
    return std::vector<int32_t>(pose->GetParentArray(), pose->GetParentArray() + pose->GetBoneCount());
  }
  // Reads the parents from the model's skeleton and not from a pose, which gives the tests an
  // independent reference.
  std::vector<int32_t> SkeletonParents(IkTestModel* model) {
    std::vector<int32_t> parents;
    const S_MODEL_SKELETON* skeleton = model->object.GetSkeleton();
    for (uint32_t i = 0; i < skeleton->boneCount; ++i) parents.push_back(skeleton->bones[i].parent);
    return parents;
  }

  // Aligned to 16 bytes, so offset 0 needs no gap and offset 4 needs one of 12.
  alignas(16) uint8_t scratch_[4096] = {};
};

// ------------------------------------------------ import and export ---

TEST_F(IkPoseOperationsTest, ImportThenExportKeepsTheNodesAndTheScalesFourthFloat) {
  IkTestModel* model = MakeHumanoid();
  ASSERT_NE(model, nullptr);
  const int32_t n = static_cast<int32_t>(model->records.size());
  for (int32_t i = 0; i < n; i += 4) {  // some rotations not of unit length
    S_VECTOR4& q = model->records[i].rotation;
    // Scaling a quaternion by 3 leaves its rotation the same, so after the import just its length
    // may differ.
    q = {q.x * 3, q.y * 3, q.z * 3, q.w * 3};
  }
  model->records[5].scale = {1.5f, 0.5f, 2.0f, model->records[5].scale.w};
  // Taken after the edits and before the import, which rewrites the rotations in the records.
  const std::vector<S_POSE_RECORD> original = model->records;

  CPose* pose = MakePose(n);
  IkScratchRegion scratch = Scratch(sizeof scratch_);
  // Filled with 9s so that the zeros checked below must have been written by the import.
  S_VECTOR4 out = {9, 9, 9, 9};
  ASSERT_TRUE(pose->ImportModelNodes(&scratch, &model->buffer, &out));
  ExpectPoseVecNear(out, {0, 0, 0, 0}, 0.0f, "out vector");
  EXPECT_EQ(Parents(pose), SkeletonParents(model));
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const S_BONE_TRANSFORM& local = pose->GetLocalArray()[i];
    const S_VECTOR4 unit = PoseTestNormalised(original[i].rotation);
    ExpectPoseVecNear(model->records[i].rotation, unit, 1e-6f, "node normalised in place");
    ExpectPoseVecNear(local.rotation, unit, 1e-6f, "rotation");
    const S_VECTOR4& t = original[i].translation;
    // The pose sets the fourth float itself, 0 for translations and 1 for scales, and does not
    // take it from the node.
    ExpectPoseVecNear(local.translation, {t.x, t.y, t.z, 0}, 0.0f, "translation");
    const S_VECTOR4& s = original[i].scale;
    ExpectPoseVecNear(local.scale, {s.x, s.y, s.z, 1}, 0.0f, "scale");
    // The import fills in the locals only; the world transforms are marked stale and worked out
    // when they are asked for.
    EXPECT_EQ(pose->GetWorldDirtyArray()[i], 1);
    EXPECT_EQ(pose->GetLocalDirtyArray()[i], 0);
  }

  // Overwrite the nodes, export: back as imported, the fourth scale float
  // (the bind record's parent word) untouched.
  for (S_POSE_RECORD& r : model->records) {
    r.rotation = {7, 7, 7, 7};
    r.translation = {7, 7, 7, 7};
    r.scale = {7, 7, 7, r.scale.w};
  }
  ASSERT_TRUE(pose->ExportModelNodes(&model->buffer));
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ExpectPoseVecNear(model->records[i].rotation, PoseTestNormalised(original[i].rotation), 1e-6f, "rotation");
    const S_VECTOR4& t = original[i].translation;
    ExpectPoseVecNear(model->records[i].translation, {t.x, t.y, t.z, 0}, 0.0f, "translation");
    // Compared as bytes because the fourth float carries an integer word: the bits of -1, for
    // instance, read as a float are a NaN, which is not equal even to itself.
    EXPECT_EQ(std::memcmp(&model->records[i].scale, &original[i].scale, sizeof(S_VECTOR4)), 0);
  }
}

TEST_F(IkPoseOperationsTest, TooLittleScratchOrTooFewNodesChangeNothing) {
  IkTestModel* model = MakeArm();
  ASSERT_NE(model, nullptr);
  CPose* pose = MakePose(3);
  IkScratchRegion scratch = Scratch(sizeof scratch_);
  S_VECTOR4 out;
  ASSERT_TRUE(pose->ImportModelNodes(&scratch, &model->buffer, &out));
  // Written straight into the array, so an import that got as far as storing its transforms would
  // overwrite the 42.
  pose->GetLocalArray()[1].translation.x = 42.0f;  // a pose that differs from the model
  // The copy runs 108 bytes per bone from the world array, well past the 48 of a world transform,
  // so changes to the data behind it show up too.
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(pose->GetWorldArray()),
                                    reinterpret_cast<uint8_t*>(pose->GetWorldArray()) + 3 * 108);
  // Not of unit length, so an import that normalised the nodes before it failed would be noticed.
  model->records[2].rotation = {0, 0, 2, 0};
  const std::vector<S_POSE_RECORD> nodes = model->records;
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(std::memcmp(pose->GetWorldArray(), before.data(), before.size()), 0) << what;
    EXPECT_EQ(std::memcmp(model->records.data(), nodes.data(), nodes.size() * sizeof(S_POSE_RECORD)), 0) << what;
  };

  // Room for the transforms (48 x 3) but not for the parents (16).
  IkScratchRegion small = Scratch(3 * 48 + 15);
  // A failed import must leave the out vector alone as well.
  out = {5, 5, 5, 5};
  EXPECT_FALSE(pose->ImportModelNodes(&small, &model->buffer, &out));
  EXPECT_EQ(out.x, 5.0f);
  unchanged("scratch");
  IkScratchRegion none = Scratch(0);
  EXPECT_FALSE(pose->ImportModelNodes(&none, &model->buffer, &out));
  unchanged("no scratch");

  // Four bones against the arm's three nodes. The scratch region is large enough here, so the
  // refusals come from the node count.
  CPose* larger = MakePose(4);
  IkScratchRegion room = Scratch(sizeof scratch_);
  EXPECT_FALSE(larger->ImportModelNodes(&room, &model->buffer, &out));
  EXPECT_FALSE(larger->ExportModelNodes(&model->buffer));
  // Where it succeeds, this call returns the bone's former parent; -1 reports the failure.
  EXPECT_EQ(larger->ImportAndReparent(&room, &model->buffer, &out, 2, 0), -1);
  unchanged("fewer nodes than bones");
}

TEST_F(IkPoseOperationsTest, ScratchBlocksStartOnSixteenByteBoundaries) {
  struct Case {
    uint32_t offset;
    uint32_t capacity;
    uint32_t request;
    bool taken;
    uint32_t used;  // after the request
  };
  // The used count includes the gap: from offset 4 the next boundary is 12 bytes on, and 12 + 32 =
  // 44.
  const Case cases[] = {
      {0, 64, 32, true, 32},   // aligned: no gap
      {4, 64, 32, true, 44},   // a gap of 12 first
      {4, 44, 32, true, 44},   // exactly enough
      {4, 43, 32, false, 12},  // the block does not fit: the gap stays taken
      {4, 8, 32, false, 0},    // not even the gap fits: nothing taken
      {0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    // The helper takes the capacity first and the offset second, the reverse of the table's order.
    IkScratchRegion scratch = Scratch(c.capacity, c.offset);
    void* block = scratch.Take(c.request);
    EXPECT_EQ(block != nullptr, c.taken) << c.offset << " " << c.capacity;
    EXPECT_EQ(scratch.used, c.used) << c.offset << " " << c.capacity;
    if (block != nullptr) {
      // The boundary applies to the address itself, not to the distance from the start of the
      // region.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    }
  }
  IkScratchRegion empty;
  // A region with no memory returns null even for 0 bytes, unlike the last table row, where a
  // region of capacity 0 still has an address.
  EXPECT_EQ(empty.Take(0), nullptr);
}

// ------------------------------------------------------ re-parenting ---

TEST_F(IkPoseOperationsTest, ImportAndReparentMovesABoneUnderAnEarlierOneOnly) {
  IkTestModel* model = MakeHumanoid();
  ASSERT_NE(model, nullptr);
  const std::vector<int32_t> parents = SkeletonParents(model);
  CPose* reference = Imported(model);
  // The world transform is copied by value as the place the hand has to keep after it is moved.
  const S_BONE_TRANSFORM hand = *reference->GetWorldTransform(19);

  struct Case {
    int32_t a, b;
    int32_t newParent;  // -2: parents unchanged
  };
  // The bone moves only if b has a smaller index than a. In a skeleton whose parents come before
  // their children this keeps that order and rules out a cycle, such as bone 3 under its own
  // descendant 7.
  const Case cases[] = {
      {3, 7, -2},   // b (the left foot) under a (the left thigh)
      {3, 3, -2},   // a itself
      {5, 20, -2},  // a later bone
      {19, 10, 10}, // the left hand under the chest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " under " << c.b);
    CPose* pose = MakePose(static_cast<int32_t>(parents.size()));
    IkScratchRegion scratch = Scratch(sizeof scratch_);
    S_VECTOR4 out;
    // The return value is the parent before the call, whether or not the bone was moved.
    EXPECT_EQ(pose->ImportAndReparent(&scratch, &model->buffer, &out, c.a, c.b), parents[c.a]);
    std::vector<int32_t> expected = parents;
    if (c.newParent != -2) expected[c.a] = c.newParent;
    EXPECT_EQ(Parents(pose), expected);
    // A moved bone's stored local still refers to its old parent, so it is marked stale; a refused
    // move leaves it valid.
    EXPECT_EQ(pose->GetLocalDirtyArray()[c.a], c.newParent != -2 ? 1 : 0);
    if (c.newParent != -2) {
      // The bone keeps its place in the world; its local follows b.
      const S_BONE_TRANSFORM* moved = pose->GetWorldTransform(c.a);
      ExpectPoseVecNear(moved->translation, hand.translation, 1e-5f, "kept world");
      ExpectPoseVecNear(moved->rotation, hand.rotation, 1e-5f, "kept world");
    }
  }
  // The rule on its own tells whether it moved the bone.
  for (const Case& c : cases) {
    // Each case imports a new pose, because a successful move changes the parent array.
    CPose* pose = Imported(model);
    EXPECT_EQ(pose->ReparentUnder(c.a, c.b), c.newParent != -2) << c.a << " under " << c.b;
    EXPECT_EQ(Parents(pose)[c.a], c.newParent != -2 ? c.newParent : parents[c.a]);
  }
  CPose* pose = Imported(model);
  EXPECT_FALSE(pose->ReparentUnder(-1, 0));
  EXPECT_FALSE(pose->ReparentUnder(19, -1));
  // The bone count is the first index past the end.
  EXPECT_FALSE(pose->ReparentUnder(static_cast<int32_t>(parents.size()), 0));
  EXPECT_EQ(Parents(pose), parents);
}

TEST_F(IkPoseOperationsTest, SetParentIfEarlierExportsRelativeToTheNewParentOnly) {
  IkTestModel* model = MakeHumanoid();
  ASSERT_NE(model, nullptr);
  const std::vector<int32_t> parents = SkeletonParents(model);
  CPose* pose = Imported(model);
  S_BONE_TRANSFORM expected = *pose->GetWorldTransform(19);
  // Converts in place: the copied world transform of bone 19 becomes its local relative to bone
  // 10.
  TransformLocalFromWorld(&expected, pose->GetWorldTransform(10));
  const std::vector<S_POSE_RECORD> before = model->records;

  ASSERT_TRUE(pose->SetParentIfEarlier(19, 10, &model->buffer));
  // The new parent applies to the export alone; afterwards the pose has its former hierarchy
  // again.
  EXPECT_EQ(Parents(pose), parents);
  // The local was last derived under bone 10 and is wrong for the restored parent, so it has to
  // stay marked as stale.
  EXPECT_EQ(pose->GetLocalDirtyArray()[19], 1);
  ExpectPoseVecNear(model->records[19].translation, expected.translation, 1e-5f, "node under b");
  ExpectPoseVecNear(model->records[19].rotation, expected.rotation, 1e-5f, "node under b");
  // A sample of the remaining bones, bone 10 included, shows that their nodes are not affected.
  for (int32_t i : {0, 10, 17, 21, 26}) {
    ExpectPoseVecNear(model->records[i].rotation, before[i].rotation, 1e-6f, "other nodes");
  }
  // Once exported again the stale local is re-derived under the old parent.
  ASSERT_TRUE(pose->ExportModelNodes(&model->buffer));
  ExpectPoseVec3Near(model->records[19].translation, before[19].translation, 1e-5f, "node back");
  ExpectPoseVecNear(model->records[19].rotation, before[19].rotation, 1e-5f, "node back");
}

// ------------------------------------------------ single-bone edits ---

TEST_F(IkPoseOperationsTest, ExportAfterSetWorldRotationWritesTheNewLocalRotation) {
  IkTestModel* model = MakeArm();
  ASSERT_NE(model, nullptr);
  const std::vector<S_POSE_RECORD> before = model->records;
  CPose* pose = Imported(model);
  const S_VECTOR4 parentRotation = pose->GetWorldTransform(0)->rotation;
  const S_VECTOR4 q = {0.3f, -0.6f, 0.9f, 1.5f};  // not of unit length
  pose->SetWorldRotation(1, &q);
  ASSERT_TRUE(pose->ExportModelNodes(&model->buffer));
  // For a unit quaternion the conjugate is the inverse, so the expected local rotation is the
  // parent's inverse times the new world rotation.
  const S_VECTOR4 conj = {-parentRotation.x, -parentRotation.y, -parentRotation.z, parentRotation.w};
  S_VECTOR4 expected;
  const S_VECTOR4 unit = PoseTestNormalised(q);
  QuatMul(&expected, &conj, &unit);
  ExpectPoseVecNear(model->records[1].rotation, expected, 1e-5f, "bone 1");
  // Only the rotation was set, so the bone keeps its offset from the parent. Its child keeps its
  // local transform and therefore swings along in the world.
  ExpectPoseVec3Near(model->records[1].translation, before[1].translation, 1e-5f, "bone 1 stays");
  ExpectPoseVecNear(model->records[2].rotation, before[2].rotation, 1e-6f, "child keeps its local");

  // A zero quaternion keeps the rotation.
  const S_VECTOR4 world = pose->GetWorldTransform(2)->rotation;
  const S_VECTOR4 zero = {0, 0, 0, 0};
  pose->SetWorldRotation(2, &zero);
  // A zero quaternion cannot be normalised, so the call leaves the rotation exactly as it was.
  ExpectPoseVecNear(pose->GetWorldTransform(2)->rotation, world, 0.0f, "zero quaternion");
}

TEST_F(IkPoseOperationsTest, SetLocalTransformCarriesTheDescendantsAlong) {
  IkTestModel* model = MakeArm();
  ASSERT_NE(model, nullptr);
  CPose* pose = Imported(model);
  // The wrist placed in the world: its local is stale until needed.
  S_BONE_TRANSFORM wrist = *pose->GetWorldTransform(2);
  wrist.translation.x += 0.5f;
  pose->SetWorldTransform(2, &wrist);
  const S_BONE_TRANSFORM elbow = {{0.1f, -0.4f, 0.2f, 0}, PoseTestNormalised({0.2f, 0.1f, 0, 1}), {1, 1, 1, 1}};
  // The wrist's stale local has to be derived while the elbow is still in its old place. Derived
  // afterwards, it would cancel the elbow's move and hold the wrist where it was in the world.
  pose->SetLocalTransform(1, &elbow);
  EXPECT_EQ(pose->GetLocalDirtyArray()[1], 0);
  EXPECT_EQ(pose->GetLocalDirtyArray()[2], 0);  // re-derived against the old elbow
  // The flags are read before GetWorldTransform is called, since that call brings the worlds up to
  // date.
  EXPECT_EQ(pose->GetWorldDirtyArray()[1], 1);
  EXPECT_EQ(pose->GetWorldDirtyArray()[2], 1);
  ExpectPoseVecNear(pose->GetLocalArray()[1].rotation, elbow.rotation, 0.0f, "local");

  S_BONE_TRANSFORM expected;
  TransformConcat(&expected, pose->GetWorldTransform(0), &elbow);
  // Builds the chain from the root outwards, shoulder world, elbow local, wrist local; the output
  // is also the first input here.
  TransformConcat(&expected, &expected, &pose->GetLocalArray()[2]);
  const S_BONE_TRANSFORM* now = pose->GetWorldTransform(2);
  ExpectPoseVecNear(now->translation, expected.translation, 1e-5f, "wrist follows");
  ExpectPoseVecNear(now->rotation, expected.rotation, 1e-5f, "wrist follows");
}

// ------------------------------------------ vector and matrix helpers ---

TEST(IkVectorOpsTest, SmallOperationsFollowTheirRows) {
  S_VECTOR4 v;
  // The helpers return their output pointer, so a call can be checked directly.
  ExpectPoseVecNear(*Vec4SetPoint(&v, 1, 2, 3), {1, 2, 3, 1}, 0.0f, "point");
  const S_VECTOR4 a = {1, 2, 3, 4};
  // The fourth float, -8, would stand out if a helper passed it on where it has to set its own.
  const S_VECTOR4 b = {-1, 0.5f, 2, -8};
  ExpectPoseVecNear(*Vec4SetW1(&v, &a), {1, 2, 3, 1}, 0.0f, "w1");
  ExpectPoseVecNear(*PointFromVec3(&v, &b), {-1, 0.5f, 2, 1}, 0.0f, "point from vec3");
  ExpectPoseVecNear(*Vec4Zero(&v), {0, 0, 0, 0}, 0.0f, "zero");
  S_BONE_TRANSFORM t;
  // The order is rotation, translation, scale. The same vector serves as translation and scale, so
  // its fourth float of 4 must become 0 in one and 1 in the other.
  NodeToTransform(&t, &b, &a, &a);
  ExpectPoseVecNear(t.translation, {1, 2, 3, 0}, 0.0f, "node translation");
  ExpectPoseVecNear(t.rotation, b, 0.0f, "node rotation");
  ExpectPoseVecNear(t.scale, {1, 2, 3, 1}, 0.0f, "node scale");

  const S_MATRIX44 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  S_MATRIX44 r;
  // Just the upper 3 x 3 block is transposed; the fourth column 4, 8, 12 and the last row stay in
  // place.
  MatrixTransposeRotation(&r, &m);
  const S_MATRIX44 transposed = {{{1, 5, 9, 4}, {2, 6, 10, 8}, {3, 7, 11, 12}, {13, 14, 15, 16}}};
  EXPECT_EQ(std::memcmp(&r, &transposed, sizeof r), 0);
  S_MATRIX44 sum = m;
  // Three rows are added and the last stays 13 to 16, with the sum written over the first operand.
  MatrixAdd3x4(&sum, &m);
  const S_MATRIX44 doubled = {{{2, 4, 6, 8}, {10, 12, 14, 16}, {18, 20, 22, 24}, {13, 14, 15, 16}}};
  EXPECT_EQ(std::memcmp(&sum, &doubled, sizeof sum), 0);
  // The fourth column is scaled too: row 1 times 0.5 gives 2.5, 3, 3.5, 4. The last row is not
  // copied but set to 0, 0, 0, 1.
  MatrixScaleRows(&r, &m, &b);
  const S_MATRIX44 scaled = {{{-1, -2, -3, -4}, {2.5f, 3, 3.5f, 4}, {18, 20, 22, 24}, {0, 0, 0, 1}}};
  EXPECT_EQ(std::memcmp(&r, &scaled, sizeof r), 0);

  // v times the cross-product matrix of r is r x v.
  MatrixCrossProduct(&r, &a);
  S_VECTOR4 product, cross;
  // A w of 0 keeps the matrix's last row out of the product.
  const S_VECTOR4 direction = {b.x, b.y, b.z, 0};
  Vec4Transform(&product, &r, &direction);
  // The expected vector is (1, 2, 3) x (-1, 0.5, 2) = (2.5, -5, 2.5); swapped operands would flip
  // its signs.
  Vec3Cross(&cross, &a, &direction);
  ExpectPoseVecNear(product, cross, 1e-6f, "cross matrix");
}

}  // namespace
}  // namespace hxgl::test
