/*
 * Checks how a weapon's bones are posed each frame: ropes and chains driven by a byte record, and
 * the grip that carries a weapon into its holder's hands. A record read from the resource tables
 * picks the mode; BendChain, HangRope or SwingRope then rewrites the bone matrices through a work
 * context, and the nodes of a rope's block carry the pose to the next frame. Blocks come from the
 * manager's pool in Init and must go back on release. The fixtures build on a status linked to a
 * holder, with the resource set created first. Bone matrix arrays hold the root first, so bone i
 * sits at index i + 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_rope_pool.h"
#include "game/actor/model/act_func_model_grip.h"
#include "game/actor/model/act_func_model_motion_rope.h"
#include "game/actor/model/act_func_model_rope.h"
#include "game/actor/model/act_module_model_modify_weapon_tmpl.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "tests/engine/scene/sample_skeleton_fixture.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

constexpr float kNear = 1e-4f;

// Row-vector layout: the rotation rows are the identity and the translation sits in the fourth
// row, which is why the tests read positions from m[3] and a bone's x axis from m[0].
S_MATRIX44 At(float x, float y, float z) {
  S_MATRIX44 m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

S_VECTOR4 Pos(const S_MATRIX44& m) { return S_VECTOR4{m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

float Dist(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Evaluates `mat` once per coordinate, so pass an expression without side effects. The checks are
// non-fatal, and a wrong position reports each coordinate that is off.
#define EXPECT_AT(mat, ex, ey, ez)             \
  do {                                         \
    EXPECT_NEAR((mat).m[3][0], (ex), kNear);   \
    EXPECT_NEAR((mat).m[3][1], (ey), kNear);   \
    EXPECT_NEAR((mat).m[3][2], (ez), kNear);   \
  } while (0)

// A weapon status whose resource id (the rope id) and slot a test sets.
class WeaponStatus : public CActModuleStatusBase {
 public:
  int32_t GetResourceId() override { return ropeId; }
  int32_t GetWeaponSlot() override { return slot; }
  int32_t ropeId = -1;
  int32_t slot = 0;
};

// The holder: its model's option 11 and hand bones, its weapon type.
class HolderModel : public CActModuleModelBase {
 public:
  // On by default because the grip leaves the weapon alone without it; one of the no-grip cases
  // turns it off.
  bool GetOption11() override { return option11; }
  CActModelObjectBase* GetModelObject() override { return &object; }
  bool option11 = true;
  CActModelObjectBase object;
};
class HolderStatus : public CActModuleStatusBase {
 public:
  int32_t GetWeaponTypeId() override { return weaponType; }
  // The grip kind is looked up by this type, so the entry written with SetGripKind has to use the
  // same number, 7.
  int32_t weaponType = 7;
};
using Holder = CActDataTmpl<FakeAction, FakeCollision, FakeInput, HolderModel, FakeMotion, FakePosition, FakeEffect,
                            FakeBehavior, HolderStatus>;

class WeaponRopeTest : public ActorCoreTest {
 protected:
  // Kind 95 is what makes Init treat the status as a weapon; with kind 50 it takes no block. Index
  // 12, rope 77 and slot 3 reappear in the block's key. heldLink is a plain pointer into holder_,
  // so the holder has to stay alive while a test uses the status.
  void SetUp() override {
    ActorCoreTest::SetUp();
    ASSERT_TRUE(CreateActorRscSet());
    holder_ = std::make_unique<Holder>();
    holder_->status.index = 12;
    status_.kind = 95;
    status_.ropeId = 77;
    status_.slot = 3;
    status_.heldLink = holder_.get();
  }
  void TearDown() override {
    DestroyActorRscSet();
    ActorCoreTest::TearDown();
  }
  // The address is the table's offset plus the id times the record stride, with no range check, so
  // callers must stay within ids 0 to 3599.
  static uint8_t* Record(int32_t ropeId) {
    return GetActorRscSet()->tables.bytes + GetActorRscTableLayout(7).offset + ropeId * kRopeRecordBytes;
  }
  // Writes byte 1 of the type's entry, where the grip kind is stored; the entry's other bytes stay
  // as they are.
  static void SetGripKind(int32_t type, uint8_t kind) {
    GetActorRscSet()->tables.bytes[GetActorRscTableLayout(11).offset + type * kGripKindEntryBytes + 1] = kind;
  }


 public:
  // Public because the no-grip cases reach members through a WeaponGripTest pointer, and C++ does
  // not let a derived test class use protected members through a pointer to its base.
  WeaponStatus status_;
  std::unique_ptr<Holder> holder_;
};

// A skeleton: parents by bone, matrices at the given points.
struct Pose {
  // Allocates one matrix more than there are bones, since the root matrix comes first. Every
  // matrix starts at the origin, so a test only places the bones that matter to it.
  explicit Pose(std::vector<int32_t> parents) : bones(parents.size()), matrices(parents.size() + 1) {
    for (size_t i = 0; i < parents.size(); ++i) bones[i].parent = parents[i];
    for (S_MATRIX44& m : matrices) m = At(0, 0, 0);
  }
  // The context points into this pose and must not outlive it. `bones` starts after the root
  // matrix, so index -1 would reach the root. The anchor bones are the pose's own, as for a weapon
  // not hung on a holder, and a null block gives a capacity of 0, which leaves no nodes to
  // remember a pose in.
  RopeWorkContext Context(RopeWorkBlock* block) {
    RopeWorkContext context;
    context.bones = matrices.data() + 1;
    context.skeleton = bones.data();
    context.boneCount = static_cast<int32_t>(bones.size());
    context.anchorBones = context.bones;
    context.anchorCount = context.boneCount;
    context.block = block;
    context.capacity = block != nullptr ? kRopeNodesPerBlock : 0;
    return context;
  }
  S_MATRIX44& operator[](int32_t i) { return matrices[i + 1]; }
  std::vector<hxgl::S_MODEL_BONE> bones;
  std::vector<S_MATRIX44> matrices;  // root first
};

TEST_F(WeaponRopeTest, RecordsAreReadByByteAndRefusedOutsideTheTable) {
  // Some bytes have two readings: byte 3 is both the first bone and the first chain's entry (2),
  // and byte 4 is the slack. Chain entries sit at bytes 3, 6 and 9, each with its maximum bend two
  // bytes later. The value 200 is stored as a negative int8_t and must come back unsigned. Id 3599
  // is the last one accepted.
  const int8_t bytes[12] = {5, 9, 1, 2, static_cast<int8_t>(200), 30, -1, 10, 20, 4, 50, 60};
  std::memcpy(Record(3599), bytes, sizeof bytes);
  RopeRecord record;
  ASSERT_TRUE(ReadRopeRecord(3599, &record));
  EXPECT_EQ(record.anchorBone, 5);
  EXPECT_EQ(record.lastBone, 9);
  EXPECT_EQ(record.mode, 1);
  EXPECT_EQ(record.firstBone, 2);
  EXPECT_EQ(record.slack, 200) << "unsigned";
  EXPECT_EQ(record.chains[0].entry, 2);
  EXPECT_EQ(record.chains[0].maxBend, 30);
  EXPECT_EQ(record.chains[1].entry, -1);
  EXPECT_EQ(record.chains[2].entry, 4);
  EXPECT_EQ(record.chains[2].maxBend, 60);
  for (int32_t id : {-1, 3600}) EXPECT_FALSE(ReadRopeRecord(id, &record)) << id;
  DestroyActorRscSet();
  EXPECT_FALSE(ReadRopeRecord(0, &record)) << "no resource set";
}

TEST_F(WeaponRopeTest, AChainIsItsBoneAndTheLaterBonesBelowIt) {
  // Bone 2 hangs on 1, 4 on 2 and 6 on 4, so the chain from 1 is 1, 2, 4, 6. Bone 3 hangs on 0 and
  // bone 5 has no parent, so both are skipped although their indices lie in between. With seven
  // bones, index 7 is the first one out of range.
  Pose pose({-1, 0, 1, 0, 2, -1, 4});
  RopeWorkContext context = pose.Context(nullptr);
  int32_t chain[kRopeChainBoneLimit];
  ASSERT_EQ(CollectRopeChain(context, 1, chain), 4);
  EXPECT_EQ(chain[1], 2);
  EXPECT_EQ(chain[2], 4);
  EXPECT_EQ(chain[3], 6);
  EXPECT_EQ(CollectRopeChain(context, 7, chain), 0);
  EXPECT_EQ(CollectRopeChain(context, -1, chain), 0);
}

TEST_F(WeaponRopeTest, BendChainTrailsDownwardWithinTheMaximumBendAndKeepsLengths) {
  Pose pose({-1, 0, 1});
  for (int32_t i = 0; i < 3; ++i) pose[i] = At(10.0f * i, 0, 0);
  RopeWorkBlock block;
  ResetRopeBlock(&block);
  RopeWorkContext context = pose.Context(&block);
  // A fresh block remembers every bone at the origin: the chain trails
  // straight down, held at 30 degrees from its animated direction.
  ASSERT_TRUE(BendChain(&context, 0, 0.0f, 30.0f * 3.14159265f / 180.0f));
  EXPECT_EQ(context.used, 3);
  EXPECT_AT(pose[0], 0.0f, 0.0f, 0.0f);
  // The limit adds up along the chain. The first segment points 30 degrees below +x, giving (8.66,
  // -5); the second may bend 30 more from there, so it points 60 degrees below and adds (5,
  // -8.66). Both keep their animated length of 10.
  EXPECT_AT(pose[1], 10.0f * 0.8660254f, -5.0f, 0.0f);
  EXPECT_AT(pose[2], 10.0f * 0.8660254f + 5.0f, -5.0f - 10.0f * 0.8660254f, 0.0f);
  EXPECT_NEAR(pose[1].m[0][0], 0.8660254f, kNear) << "the bone is turned with its segment";
  EXPECT_NEAR(pose[1].m[0][1], -0.5f, kNear);
  EXPECT_NEAR(block.nodes[2].translation[1], pose[2].m[3][1], kNear) << "the pose is kept for the next frame";

  // Three nodes from 14 on would need 17, more than a block holds. The refusal has to come before
  // any bone is moved, otherwise the chain would be left half bent.
  context.used = 14;
  const S_MATRIX44 before = pose[2];
  EXPECT_FALSE(BendChain(&context, 0, 0.0f, 1.0f)) << "no room for three more nodes";
  EXPECT_EQ(pose[2].m[3][1], before.m[3][1]);
  RopeWorkContext unbent = pose.Context(nullptr);
  EXPECT_FALSE(BendChain(&unbent, 0, 0.0f, 1.0f)) << "without a block the chain stays as animated";
}

// A record's maximum bend is a byte of degrees: one past a half turn can
// never be exceeded, so the chain follows its last pose however far back
// it lies, and is never folded onto the mirrored side.
TEST_F(WeaponRopeTest, BendChainPastAHalfTurnIsNeverHeld) {
  for (float degrees : {200.0f, 255.0f}) {
    SCOPED_TRACE(degrees);
    Pose pose({-1, 0});
    pose[1] = At(10, 0, 0);
    RopeWorkBlock block;
    ResetRopeBlock(&block);
    block.nodes[1].translation[0] = -10.0f;  // last frame: nearly straight back, a little up
    block.nodes[1].translation[1] = 1.0f;
    RopeWorkContext context = pose.Context(&block);
    ASSERT_TRUE(BendChain(&context, 0, 0.0f, degrees * 3.14159265f / 180.0f));
    // The remembered offset (-10, 1) has length sqrt(101), while the segment keeps its animated
    // length 10, so the bone lands near (-9.95, 0.995). That is about 174 degrees from +x, inside
    // both limits.
    const float back = 10.0f / std::sqrt(101.0f);
    EXPECT_AT(pose[1], -10.0f * back, back, 0.0f);
  }
}

TEST_F(WeaponRopeTest, HangRopeSagsBetweenTheRangeAndTheAnchor) {
  Pose pose({-1, 0, 1, 2, 3, -1});
  for (int32_t i = 0; i < 5; ++i) pose[i] = At(0, 0, 0);
  pose[5] = At(40, 0, 0);
  RopeWorkContext context = pose.Context(nullptr);
  // The arguments are the anchor, the first and last bone of the range, and the slack. The 40
  // units to the anchor split into four steps of 10. At k = 1 the sag is 5 - 5 x 1 / 4 = 3.75, and
  // it returns to 0 at both ends.
  ASSERT_TRUE(HangRope(&context, 5, 0, 4, 0.5f));
  // H = 0 + 10 x 0.5; sag(k) = H - H (k - 2)^2 / 4.
  const float sag[5] = {0.0f, 3.75f, 5.0f, 3.75f, 0.0f};
  for (int32_t k = 0; k < 5; ++k) EXPECT_AT(pose[k], 10.0f * k, -sag[k], 0.0f);
  const S_VECTOR4 toNext{10.0f, -3.75f, 0.0f, 0.0f};
  const float length = std::sqrt(100.0f + 3.75f * 3.75f);
  EXPECT_NEAR(pose[0].m[0][0], toNext.x / length, kNear) << "each bone's x axis points to the next";
  EXPECT_NEAR(pose[0].m[0][1], toNext.y / length, kNear);

  // The pose has six bones, so 6 is the first index past the end. A range of one bone has no
  // segment to divide the span by.
  EXPECT_FALSE(HangRope(&context, 6, 0, 4, 0.5f)) << "anchor outside the skeleton";
  EXPECT_FALSE(HangRope(&context, 5, 3, 3, 0.5f)) << "a range of one bone";
  EXPECT_FALSE(HangRope(&context, 5, 2, 9, 0.5f)) << "a range past the skeleton";
}

TEST_F(WeaponRopeTest, SwingRopeHangsTheRangeAndTrailsTheChainBelowIt) {
  // Range 0..4, the chain 5..9 below it, the anchor 10.
  Pose pose({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1});
  pose[5] = At(40, 0, 0);
  pose[10] = At(40, 0, 0);
  RopeWorkBlock block;
  ResetRopeBlock(&block);
  RopeWorkContext context = pose.Context(&block);
  // Over bones 0..4 the curve uses only 0..2, so the 40 units are covered in two steps of 20 and
  // bones 3 and 4 rest on the anchor.
  ASSERT_TRUE(SwingRope(&context, 10, 0, 4, 0.0f));
  EXPECT_AT(pose[1], 20.0f, 0.0f, 0.0f);
  EXPECT_AT(pose[2], 40.0f, 0.0f, 0.0f);  // the curve ends two bones early, on the anchor
  EXPECT_AT(pose[4], 40.0f, 0.0f, 0.0f);
  // Nodes 5, 7, 9: 10 along the root's x axis, then 20 (no length the
  // frame before) towards where the node was, one unit lower.
  EXPECT_AT(pose[5], 40.0f, 0.0f, 0.0f);
  EXPECT_AT(pose[7], 50.0f, 0.0f, 0.0f);
  // The unit direction from (50, 0, 0) back to the remembered origin is (-1, 0, 0). Lowered by one
  // it becomes (-1, -1, 0), and rescaled to length 20 it gives an offset of (-14.14, -14.14, 0).
  EXPECT_AT(pose[9], 50.0f - 14.142136f, -14.142136f, 0.0f);
  EXPECT_AT(pose[8], 50.0f, 0.0f, 0.0f);  // the pair's second bone takes the first's pose
  EXPECT_NEAR(pose[8].m[0][0], -0.7071068f, kNear);
  EXPECT_NEAR(pose[7].m[0][1], -0.7071068f, kNear) << "turned along its segment";
  // The chain is solved in pairs, yet each of its five bones takes a node, so bone 9 is kept in
  // node 4.
  EXPECT_EQ(context.used, 5);
  EXPECT_NEAR(block.nodes[4].translation[1], -14.142136f, kNear) << "kept for the next frame";

  // The next frame: the chain's segment 7 -> 9 keeps last frame's length.
  pose[5] = At(40, 0, 0);
  // A new frame starts again at node 0, so it reads the poses the last frame kept. Left at 5, the
  // chain would take nodes that were never written.
  context.used = 0;
  ASSERT_TRUE(SwingRope(&context, 10, 0, 4, 0.0f));
  EXPECT_NEAR(Dist(Pos(pose[7]), Pos(pose[9])), 20.0f, kNear);

  Pose plain({-1, 0, 1, 2, 3, -1});
  plain[4] = At(7, 7, 7);
  RopeWorkContext unblocked = plain.Context(nullptr);
  EXPECT_TRUE(SwingRope(&unblocked, 5, 0, 3, 0.0f)) << "without a block the range still hangs";
  EXPECT_AT(plain[4], 7.0f, 7.0f, 7.0f);
  // Since the curve ends two bones early, four bones still leave it two. Three would leave a
  // single bone, a range HangRope refuses as well.
  EXPECT_FALSE(SwingRope(&unblocked, 5, 0, 2, 0.0f)) << "fewer than four bones";
}

TEST_F(WeaponRopeTest, InitKeysABlockByRopeHolderAndSlotAndReleaseGivesItBack) {
  auto rope = std::make_unique<CActFuncModelMotionRope>();
  rope->Init(&status_);
  ASSERT_EQ(rope->RopeBlock, &manager_->ropes.blocks[0]);
  EXPECT_EQ(rope->RopeId, 77);
  EXPECT_EQ(rope->RopeSlot, 3);
  EXPECT_EQ(rope->RopeOwner, 12);
  // 77 x 1200 + 12 x 8 + 3 = 92499. Two ropes cannot share a key as long as the slot stays below 8
  // and the holder index below 150.
  EXPECT_EQ(manager_->ropes.keys[0], 77 * 1200 + 12 * 8 + 3);
  EXPECT_EQ(rope->RopeBlock->nodes[15].translation[3], 1.0f) << "the nodes are reset";

  rope->Init(&status_);
  EXPECT_EQ(manager_->ropes.inUse, 1u) << "a second load does not keep two blocks";
  rope->Release();
  EXPECT_EQ(manager_->ropes.inUse, 0u);
  EXPECT_EQ(rope->RopeId, -1);
  EXPECT_EQ(rope->RopeOwner, kRopeOwnerNone);

  // For a status of another kind the rope id is still read, but no block is taken and the slot
  // stays at -1.
  status_.kind = 50;
  rope->Init(&status_);
  EXPECT_EQ(rope->RopeBlock, nullptr) << "only weapon statuses take a block";
  EXPECT_EQ(rope->RopeId, 77);
  EXPECT_EQ(rope->RopeSlot, -1);

  status_.kind = 95;
  rope->Init(&status_);
  ASSERT_NE(rope->RopeBlock, nullptr);
  rope.reset();
  EXPECT_EQ(manager_->ropes.inUse, 0u) << "a destroyed rope gives its block back";
}

TEST_F(WeaponRopeTest, TheTwentyFirstRopeHasNoBlockAndDrawsItsChainsUnbent) {
  std::vector<std::unique_ptr<CActFuncModelRope>> ropes;
  // All these ropes share one status and therefore one key, yet each occupies a block of its own;
  // a block is not shared between equal keys.
  for (int32_t i = 0; i < kRopeBlockCount; ++i) {
    ropes.push_back(std::make_unique<CActFuncModelRope>());
    ropes.back()->Init(&status_);
  }
  CActFuncModelRope last;
  last.Init(&status_);
  EXPECT_EQ(last.RopeBlock, nullptr);
  EXPECT_EQ(MakeRopeWorkContext(nullptr, -1, last.RopeBlock).capacity, 0);
  Pose pose({-1, 0});
  pose[1] = At(10, 0, 0);
  RopeWorkContext context = pose.Context(last.RopeBlock);
  EXPECT_FALSE(BendChain(&context, 0, 0.0f, 1.0f));
  EXPECT_AT(pose[1], 10.0f, 0.0f, 0.0f);
  // `last` is still alive here. Having no block, it must not count as a user of the pool.
  ropes.clear();
  EXPECT_EQ(manager_->ropes.inUse, 0u);
}

TEST_F(WeaponRopeTest, ModeZeroWithoutChainsAndOtherModesLeaveThePose) {
  CActFuncModelRope rope;
  rope.Init(&status_);
  CActModelObjectBase object;
  std::vector<S_MATRIX44> bones(3, At(1, 2, 3));
  object.SetBoneMatrices(bones.data(), 2);
  // Bytes 3, 6 and 9 are the three chain entries, and -1 marks each as unused, so mode 0 has
  // nothing to run.
  const int8_t none[12] = {0, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0};
  std::memcpy(Record(77), none, sizeof none);
  EXPECT_FALSE(rope.Update(&object, -1)) << "no chain ran";
  for (int8_t mode : {int8_t{3}, int8_t{-1}}) {
    Record(77)[2] = static_cast<uint8_t>(mode);
    EXPECT_FALSE(rope.Update(&object, -1)) << static_cast<int32_t>(mode);
  }
  EXPECT_AT(bones[1], 1.0f, 2.0f, 3.0f);
}

// The rope over a real model object: the sample model's skeleton (bone 1
// under bone 0), the record read from the resource set, the block a fresh
// one (both bones remembered at the origin).
class WeaponRopeModelTest : public hxgl::test::SampleModelTest {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;
  void SetUp() override {
    SampleModelTest::SetUp();
    // An ASSERT failing in the base SetUp returns only from that function, so this stops the rest
    // from running on a model that was not loaded.
    if (HasFatalFailure()) return;
    weapon_.SetModelData(model_);
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_TRUE(CreateActorRscSet());
    rope_.RopeId = 77;
    // The block belongs to the fixture and does not come from the pool, so the tests here need no
    // actor manager.
    rope_.RopeBlock = &block_;
  }
  void TearDown() override {
    // Detached first because a destroyed rope gives its block back, and this one was never taken
    // from the pool. The weapon's resources are released before the base fixture tears down the
    // model they were made from.
    rope_.RopeBlock = nullptr;
    DestroyActorRscSet();
    weapon_.ReleaseResources();
    SampleModelTest::TearDown();
  }
  static uint8_t* Arena() {
    // Static, as 16 MiB is too much for the stack. The tests share the storage and each SetUp
    // initialises the heap over it again, so nothing allocated from it may be kept from one test
    // to the next.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // The weapon's object, on the fixture's model.
  CActModelObjectBase weapon_;
  RopeWorkBlock block_;
  CActFuncModelRope rope_;
};

TEST_F(WeaponRopeModelTest, UpdateRunsTheRecordsModeOverTheObjectsSkeleton) {
  CActModelObjectBase holder;
  std::vector<S_MATRIX44> holderBones(4, At(0, 0, 0));
  holderBones[3] = At(0, -30, 0);  // the holder's bone 2
  holder.SetBoneMatrices(holderBones.data(), 3);
  struct Case {
    const char* why;
    bool held;  // the weapon hangs from the holder's skeleton
    int8_t record[kRopeRecordReadBytes];
    // Both the result expected from Update and whether bone 1 moves; in the unchanged cases it
    // stays at its start, (10, 0, 0).
    bool changed;
    float x, y;  // bone 1 after the update
  };
  // Stored as a negative int8_t but read as an unsigned byte of degrees. At 180 the limit does not
  // hold the chain back, so it can fall all the way to (0, -10).
  const int8_t halfTurn = static_cast<int8_t>(180);
  const Case cases[] = {
      {"a lag chain from bone 0 falls straight down", false, {0, 1, 0, 0, 0, halfTurn, -1, 0, 0, -1, 0, 0}, true, 0, -10},
      {"mode 0 without a chain", false, {0, 1, 0, -1, 0, halfTurn, -1, 0, 0, -1, 0, 0}, false, 10, 0},
      {"range 0..1 hung onto bone 0", false, {0, 1, 1, 0, 0, halfTurn, -1, 0, 0, -1, 0, 0}, true, 0, 0},
      {"range 0..1 hung onto the holder's bone 2", true, {2, 1, 1, 0, 0, 0, -1, 0, 0, -1, 0, 0}, true, 0, -30},
      {"an anchor past the holder's bones", true, {3, 1, 1, 0, 0, 0, -1, 0, 0, -1, 0, 0}, false, 10, 0},
      {"an anchor past the weapon's own bones", false, {2, 1, 1, 0, 0, 0, -1, 0, 0, -1, 0, 0}, false, 10, 0},
      {"a swinging rope of two bones", false, {0, 1, 2, 0, 0, halfTurn, -1, 0, 0, -1, 0, 0}, false, 10, 0},
      {"mode 3", false, {0, 1, 3, 0, 0, halfTurn, -1, 0, 0, -1, 0, 0}, false, 10, 0},
      {"mode -1", false, {0, 1, -1, 0, 0, halfTurn, -1, 0, 0, -1, 0, 0}, false, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<S_MATRIX44> bones = {At(0, 0, 0), At(0, 0, 0), At(10, 0, 0)};
    weapon_.SetBoneMatrices(bones.data(), 2);
    // The parent decides whose bones the anchor index refers to. The holder has bones 0 to 2 and
    // the weapon 0 and 1, so anchor 2 is valid when held and out of range when not.
    weapon_.SetParent(c.held ? &holder : nullptr);
    // Without this reset, the pose kept by one case would steer the chain of the next.
    ResetRopeBlock(&block_);
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(7).offset + 77 * kRopeRecordBytes, c.record,
                sizeof c.record);
    EXPECT_EQ(rope_.Update(&weapon_, -1), c.changed);
    EXPECT_AT(bones[2], c.x, c.y, 0.0f);
  }
  // weapon_ belongs to the fixture and outlives the local holder, so the link is cut before the
  // holder goes out of scope.
  weapon_.SetParent(nullptr);
}

// ------------------------------------------------------------------ grip

class WeaponGripTest : public WeaponRopeTest {
 protected:
  void SetUp() override {
    WeaponRopeTest::SetUp();
    // 57 bones and the root matrix in front. Each hand point is the midpoint of two bones: 32 and
    // 56 for hand A, 31 and 55 for hand B.
    hands_.assign(58, At(0, 0, 0));
    hands_[1 + 32] = At(10, 0, 0);
    hands_[1 + 56] = At(10, 2, 0);  // hand A: (10, 1, 0)
    hands_[1 + 31] = At(10, 11, 0);
    hands_[1 + 55] = At(10, 11, 0);  // hand B: (10, 11, 0), straight above A
    holder_->model.object.SetBoneMatrices(hands_.data(), 57);
    weapon_.assign(4, At(0, 0, 0));
    weapon_[1] = At(3, 4, 0);  // the root
    weapon_[2] = At(3, 9, 0);
    weapon_[3] = At(3, 4, 6);
    // The object works directly on the vector's storage, which is how the tests see the moved
    // bones in weapon_. The vector must not be reallocated while the object uses it.
    object_.SetBoneMatrices(weapon_.data(), 3);
    SetGripKind(7, 1);
    grip_.Init(&status_);
  }

 public:
  std::vector<S_MATRIX44> hands_;
  std::vector<S_MATRIX44> weapon_;
  CActModelObjectBase object_;
  CActFuncModelGrip grip_;
};

TEST_F(WeaponGripTest, TheWeaponTurnsOntoTheHandsAndMovesRigidlyIntoHandA) {
  ASSERT_TRUE(grip_.Update(&object_, -1));
  // Kind 1: the axis (1, 0, 0) turns onto +y, a quarter turn about z.
  EXPECT_AT(weapon_[1], 10.0f, 1.0f, 0.0f);
  EXPECT_AT(weapon_[2], 5.0f, 1.0f, 0.0f);  // (0, 5, 0) from the root turned to (-5, 0, 0)
  EXPECT_AT(weapon_[3], 10.0f, 1.0f, 6.0f);
  EXPECT_NEAR(weapon_[1].m[0][1], 1.0f, kNear) << "the root's axis lies along the hands";
  // The two bones lie at (0, 5, 0) and (0, 0, 6) from the root, so they are sqrt(61) apart before
  // and after. A change would mean the bones were moved separately and not as one body.
  EXPECT_NEAR(Dist(Pos(weapon_[2]), Pos(weapon_[3])), std::sqrt(25.0f + 36.0f), kNear) << "rigid";
}

TEST_F(WeaponGripTest, NoGripLeavesTheWeaponAsAnimated) {
  struct Case {
    const char* why;
    // A lambda without captures converts to a plain function pointer, so each case gets the
    // fixture as an argument.
    void (*set)(WeaponGripTest*);
  };
  const Case cases[] = {
      {"grip kind 4", [](WeaponGripTest*) { SetGripKind(7, 4); }},
      {"weapon type outside the table", [](WeaponGripTest* t) { t->holder_->status.weaponType = 125; }},
      {"hands at one point", [](WeaponGripTest* t) { t->hands_[1 + 31] = t->hands_[1 + 55] = At(10, 1, 0); }},
      {"holder model without option 11", [](WeaponGripTest* t) { t->holder_->model.option11 = false; }},
      {"no holder", [](WeaponGripTest* t) { t->status_.heldLink = nullptr; }},
      {"not a weapon status", [](WeaponGripTest* t) {
         // The kind is looked at in Init, so this case has to initialise the grip again; the
         // others change things that Update reads for itself.
         t->status_.kind = 40;
         t->grip_.Init(&t->status_);
       }},
  };
  for (const Case& c : cases) {
    // Each case on a fresh fixture.
    TearDown();
    // The framework has already run SetUp once before the loop and runs TearDown once after it, so
    // tearing down first keeps the calls paired.
    SetUp();
    c.set(this);
    EXPECT_FALSE(grip_.Update(&object_, -1)) << c.why;
    EXPECT_AT(weapon_[2], 3.0f, 9.0f, 0.0f);
  }
}

// ------------------------------------------------------------ the template

class WeaponModel : public CActModuleModel {
 public:
  CActModelObjectBase* GetModelObject() override { return object; }
  CActModelObjectBase* object = nullptr;
};
using GripRopeWeapon = CActModuleModelModifyWeaponTmpl<WeaponModel, CActFuncModelRope, CActFuncModelGrip>;

TEST_F(WeaponGripTest, TheModuleGripsAfterAnimationAndLoadsAndReleasesItsObjects) {
  auto module = std::make_unique<GripRopeWeapon>();
  module->status = &status_;
  module->object = &object_;
  // Flags are set before the load because a hidden weapon takes neither a grip status nor a rope
  // block, and the same call succeeds once the flag is cleared.
  status_.SetFlags(kStatusHidden, 0);
  module->CreateModelObjects();
  EXPECT_EQ(module->GripStatus, nullptr) << "a hidden weapon loads nothing";
  EXPECT_EQ(manager_->ropes.inUse, 0u);

  status_.ClearFlags(kStatusHidden, 0);
  module->CreateModelObjects();
  EXPECT_EQ(module->GripStatus, &status_);
  EXPECT_EQ(manager_->ropes.inUse, 1u);
  // Bone 0 arrives in hand A at (10, 1, 0), as in the direct grip test, which shows that the
  // module passes its own model object to the grip.
  module->ApplyPoseAdjusters();
  EXPECT_AT(weapon_[1], 10.0f, 1.0f, 0.0f);

  module->ReleaseModelObjects();
  EXPECT_EQ(manager_->ropes.inUse, 0u);
  // Loaded again so that the shutdown has a block to give back; after the release above, the final
  // count would be 0 whatever Shutdown did.
  module->CreateModelObjects();
  module->Shutdown();
  EXPECT_EQ(manager_->ropes.inUse, 0u) << "the shutdown releases the block";
}

}  // namespace
