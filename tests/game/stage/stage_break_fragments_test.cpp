// The broken objects' piece groups: reset values, the parameter table, the
// piece and texture lookups with and without a descriptor, the life count
// down, release by serial, and the bodies handed to the collision world's
// release list.

#include "game/stage/stage_break_fragments.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/core/memory/program_heap.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/scene/model_data.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

using hxgl::S_VECTOR4;

// Copies the ids queued in the collision world context, in queue order, or gives an empty list
// when there is no context. Nothing in these tests drains the queue, so ids from earlier releases
// in the same test stay in the result.
std::vector<int32_t> QueuedReleases() {
  std::vector<int32_t> ids;
  const CollisionWorldContext* context = GetCollisionWorldContext();
  if (context == nullptr) return ids;
  for (uint32_t i = 0; i < context->releaseCount; ++i) ids.push_back(context->releaseIds[i]);
  return ids;
}

// A group in use as the stage code leaves it after creation.
void UseGroup(StagePieceGroup* group, int32_t serial, float life, std::initializer_list<int32_t> bodies) {
  group->serial = serial;
  group->life = life;
  group->bodyCount = 0;
  // Writes just the ids listed and leaves the rest of the table as it was. There is no bounds
  // check, so the list has to fit the table.
  for (int32_t id : bodies) group->bodyIds[group->bodyCount++] = id;
}

TEST(StagePieceGroupsTest, ResetGivesTheTableValuesAndKeepsTheCreatorsWord) {
  StagePieceGroup group;
  UseGroup(&group, 7, 3.0f, {1, 2});
  group.position = {1, 2, 3, 0};
  group.pieceCentres[4] = {5, 5, 5, 1};
  // An address of something that is not a model. Reset may clear the pointer but must not follow
  // it or release it.
  group.creation.pieces[3] = reinterpret_cast<hxgl::CModelData*>(&group);
  group.creation.paramIndex = 4;
  group.creation.pieceCount = 9;
  group.creation.word = 0x1234;
  group.value = 2.0f;
  group.variant = 3;
  static const StagePieceDescriptor descriptor{1, 2, 3};
  group.descriptor = &descriptor;
  ResetPieceGroup(&group);
  EXPECT_FALSE(IsPieceGroupInUse(&group));
  EXPECT_EQ(group.serial, kStagePieceGroupFree);
  EXPECT_EQ(group.position.w, 1.0f);
  EXPECT_EQ(group.position.x, 0.0f);
  EXPECT_EQ(group.pieceCentres[4].x, 0.0f);
  // The whole id table is cleared, not just the two ids that were in use.
  for (int32_t id : group.bodyIds) EXPECT_EQ(id, -1);
  EXPECT_EQ(group.creation.pieces[3], nullptr);
  EXPECT_EQ(group.creation.paramIndex, 0);
  EXPECT_EQ(group.creation.pieceCount, 0);
  EXPECT_EQ(group.creation.word, 0x1234) << "the creator's word is not reset";
  EXPECT_EQ(group.descriptor, nullptr);
  EXPECT_EQ(group.value, 0.0f);
  EXPECT_EQ(group.life, 0.0f);
  EXPECT_EQ(group.bodyCount, 0);
  EXPECT_EQ(group.variant, -1);

  StagePieceGroupPool pool;
  pool.serialCounter = 99;
  UseGroup(&pool.groups[5], 3, 1.0f, {});
  InitPieceGroupPool(&pool);
  EXPECT_EQ(pool.serialCounter, 0);
  // Initialising leaves the pool without a lock; RecreatePieceGroupPoolLock is the separate step
  // that gives it one.
  EXPECT_EQ(pool.lock, nullptr);
  for (const StagePieceGroup& g : pool.groups) EXPECT_FALSE(IsPieceGroupInUse(&g));
  // Serials 0 and 65535 are in use; 65536 is free.
  group.serial = 0;
  // Nothing but the serial changes after the reset, so it alone decides whether a group is in use.
  EXPECT_TRUE(IsPieceGroupInUse(&group));
  group.serial = 0xFFFF;
  EXPECT_TRUE(IsPieceGroupInUse(&group));
  EXPECT_FALSE(IsPieceGroupInUse(nullptr));
}

TEST(StagePieceGroupsTest, ParameterTableRowsAndRowsOutsideIt) {
  struct Case {
    int32_t row;
    float a, b, c;
  };
  // Rows 0 to 15 exist, and -1 and 16 check both edges, where all three values read 0. Row 3
  // returns in the creation test, where A serves as density, B as friction and C as restitution.
  const Case cases[] = {{0, 0.001f, 0.9f, 0.0f},   {1, 0.003f, 0.9f, 0.05f}, {3, 0.003f, 0.8f, 0.0f},
                        {7, 0.0004f, 0.9f, 0.0f},  {11, 0.0007f, 0.9f, 0.2f}, {15, 0.001f, 0.9f, 0.05f},
                        {-1, 0.0f, 0.0f, 0.0f},    {16, 0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GetPieceParameterA(c.row), c.a) << c.row;
    EXPECT_FLOAT_EQ(GetPieceParameterB(c.row), c.b) << c.row;
    EXPECT_FLOAT_EQ(GetPieceParameterC(c.row), c.c) << c.row;
  }
}

// Installs a preview model set of four entries whose model and texture pointers are addresses of
// plain integers. The lookups can be compared by address, but nothing here may follow such a
// pointer.
class StagePieceLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookups are expected to answer from the preview set, so a stage root left by another
    // test must not be there.
    ASSERT_EQ(GetStageRoot(), nullptr);
    for (int32_t i = 0; i < 4; ++i) {
      models_[i].model = reinterpret_cast<hxgl::CModelData*>(&tags_[i]);
      models_[i].index = i;
    }
    set_.models = models_;
    set_.modelCount = 4;
    set_.textureContext = reinterpret_cast<hxgl::CDX9TexContext*>(&tags_[9]);
    InstallPreviewStageModelSet(&set_);
  }
  // The set is a member of the fixture, so the installed pointer has to go before the fixture
  // does.
  void TearDown() override { InstallPreviewStageModelSet(nullptr); }

  int32_t tags_[10] = {};
  StageModelEntry models_[4];
  StageModelSet set_;
};

TEST_F(StagePieceLookupTest, WithoutDescriptorTheGroupsOwnPiecesUpTo32) {
  StagePieceGroup group;
  int32_t piece = 0;
  group.creation.pieces[0] = reinterpret_cast<hxgl::CModelData*>(&piece);
  group.creation.pieces[31] = reinterpret_cast<hxgl::CModelData*>(&tags_[1]);
  // The count says 2 while piece 31 is still found below: without a descriptor the lookup is
  // limited by the table's 32 places, not by this count.
  group.creation.pieceCount = 2;
  group.creation.paramIndex = 6;
  group.creation.textures = reinterpret_cast<hxgl::CDX9TexContext*>(&tags_[2]);
  EXPECT_EQ(GetPieceGroupPiece(0, &group), &piece);
  EXPECT_EQ(GetPieceGroupPiece(31, &group), &tags_[1]);
  EXPECT_EQ(GetPieceGroupPiece(32, &group), nullptr);
  EXPECT_EQ(GetPieceGroupPiece(-1, &group), nullptr);
  EXPECT_EQ(GetPieceGroupPieceCount(&group), 2);
  EXPECT_EQ(GetPieceGroupParamIndex(&group), 6);
  EXPECT_EQ(GetPieceGroupTextures(&group), group.creation.textures);
}

TEST_F(StagePieceLookupTest, ADescriptorWrapsTheIndexOverTheModelSetsEntries) {
  // First model 1, two pieces, parameter row 12.
  const StagePieceDescriptor descriptor{1, 2, 12};
  StagePieceGroup group;
  group.descriptor = &descriptor;
  group.creation.pieceCount = 30;  // ignored with a descriptor
  EXPECT_EQ(GetPieceGroupPieceCount(&group), 2);
  EXPECT_EQ(GetPieceGroupParamIndex(&group), 12);
  EXPECT_EQ(GetPieceGroupPiece(0, &group), &tags_[1]);
  EXPECT_EQ(GetPieceGroupPiece(1, &group), &tags_[2]);
  EXPECT_EQ(GetPieceGroupPiece(2, &group), &tags_[1]) << "index modulo the piece count";
  // 40 modulo 2 is 0, so this is the first model of the run again, entry 1.
  EXPECT_EQ(GetPieceGroupPiece(40, &group), &tags_[1]);
  EXPECT_EQ(GetPieceGroupTextures(&group), set_.textureContext);
  // A run reaching past the model count gives null there.
  const StagePieceDescriptor late{3, 2, 0};
  group.descriptor = &late;
  EXPECT_EQ(GetPieceGroupPiece(0, &group), &tags_[3]);
  EXPECT_EQ(GetPieceGroupPiece(1, &group), nullptr);
  // The first model is below zero, so the sum of start and index has to be checked at its lower
  // end too.
  const StagePieceDescriptor before{-2, 1, 0};
  group.descriptor = &before;
  EXPECT_EQ(GetPieceGroupPiece(0, &group), nullptr);
  // A descriptor with no pieces has no index to wrap: null, not a fault.
  const StagePieceDescriptor empty{0, 0, 0};
  group.descriptor = &empty;
  EXPECT_EQ(GetPieceGroupPiece(0, &group), nullptr);
  // A variant stage model the set has no table for gives nothing.
  group.descriptor = &descriptor;
  // The descriptor is the valid one from above, so the variant alone makes both lookups fail.
  // There is no falling back to the plain models.
  group.variant = 2;
  EXPECT_EQ(GetPieceGroupPiece(0, &group), nullptr);
  EXPECT_EQ(GetPieceGroupTextures(&group), nullptr);
  // Without a model set nothing is found either.
  group.variant = -1;
  InstallPreviewStageModelSet(nullptr);
  EXPECT_EQ(GetPieceGroupPiece(0, &group), nullptr);
  EXPECT_EQ(GetPieceGroupTextures(&group), nullptr);
}

// Gives the release tests a collision world with four real bodies, so that their ids pass the
// range check and reach the release list.
class StagePieceReleaseTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    // Static because of its size and shared by the tests of this fixture; each SetUp starts the
    // heap over on it, so nothing allocated there may outlive its test.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    world_ = std::make_unique<StageCollisionWorld>();
    ASSERT_TRUE(world_->Ready());
    for (int32_t& id : bodies_) {
      id = world_->AddCameraWall({0, 0, 0, 1}, {10, 10, 10, 1});
      ASSERT_GE(id, 0);
    }
    InitPieceGroupPool(&pool_);
  }
  void TearDown() override { world_.reset(); }

  std::unique_ptr<StageCollisionWorld> world_;
  int32_t bodies_[4] = {};
  StagePieceGroupPool pool_;
};

TEST_F(StagePieceReleaseTest, LifeRunsDownAndTheEndHandsTheBodiesBack) {
  // 0.5 and 0.25 are exact in binary, so two ticks land on exactly 0 and test the boundary itself,
  // with no rounding error in the way.
  UseGroup(&pool_.groups[2], 11, 0.5f, {bodies_[0], bodies_[1]});
  UseGroup(&pool_.groups[9], 12, 10.0f, {bodies_[2]});
  TickPieceGroups(&pool_, 0.25f);
  EXPECT_TRUE(IsPieceGroupInUse(&pool_.groups[2])) << "life 0.5 survives one tick of 0.25";
  EXPECT_FLOAT_EQ(pool_.groups[2].life, 0.25f);
  EXPECT_TRUE(QueuedReleases().empty());
  TickPieceGroups(&pool_, 0.25f);
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[2])) << "released at exactly 0";
  EXPECT_EQ(pool_.groups[2].bodyIds[0], -1);
  // The bodies are queued in the order the group holds them.
  EXPECT_EQ(QueuedReleases(), (std::vector<int32_t>{bodies_[0], bodies_[1]}));
  EXPECT_TRUE(IsPieceGroupInUse(&pool_.groups[9]));
  // Two ticks took 0.5 from 10, so the neighbour aged normally while group 2 was released.
  EXPECT_FLOAT_EQ(pool_.groups[9].life, 9.5f);
  // Free groups are not ticked.
  EXPECT_FLOAT_EQ(pool_.groups[0].life, 0.0f);
}

TEST_F(StagePieceReleaseTest, OnlyTheCountedBodiesInTheWorldsRangeAreQueued) {
  StagePieceGroup* group = &pool_.groups[0];
  // Five ids are counted, three of them outside the world's range: 1024 is the first id past its
  // end. They are skipped one by one, and the valid id after them is still queued.
  UseGroup(group, 1, 1.0f, {bodies_[0], 1024, -1, 5000, bodies_[1]});
  group->bodyIds[5] = bodies_[2];  // beyond the count: not this group's
  ReleasePieceGroup(group);
  EXPECT_EQ(QueuedReleases(), (std::vector<int32_t>{bodies_[0], bodies_[1]}));
  EXPECT_FALSE(IsPieceGroupInUse(group));
  // A free group has nothing to give back.
  group->bodyIds[0] = bodies_[3];
  // The group is free by now, so its serial has to stop the release before the id and count
  // written here are read.
  group->bodyCount = 1;
  ReleasePieceGroup(group);
  EXPECT_EQ(QueuedReleases().size(), 2u);
  // A count beyond the id table reads only the table.
  UseGroup(group, 2, 1.0f, {bodies_[3]});
  // The release before cleared the id table to -1, so of all the places read only the first holds
  // a valid id, and it has to be the last one queued.
  group->bodyCount = 1000;
  ReleasePieceGroup(group);
  EXPECT_EQ(QueuedReleases().back(), bodies_[3]);
}

TEST_F(StagePieceReleaseTest, ReleaseBySerialTakesEveryHolderAndNothingElse) {
  UseGroup(&pool_.groups[1], 40, 5.0f, {bodies_[0]});
  UseGroup(&pool_.groups[3], 40, 5.0f, {bodies_[1]});
  UseGroup(&pool_.groups[4], 41, 5.0f, {bodies_[2]});
  ReleasePieceGroupsBySerial(&pool_, 77);
  // Free groups all carry this value as their serial. Without a check of its own, the call would
  // match every one of them.
  ReleasePieceGroupsBySerial(&pool_, kStagePieceGroupFree);
  EXPECT_TRUE(QueuedReleases().empty());
  for (int32_t g : {1, 3, 4}) EXPECT_TRUE(IsPieceGroupInUse(&pool_.groups[g])) << g;
  // Two groups share serial 40, and the search goes on after the first match. Their bodies are
  // queued in group order.
  ReleasePieceGroupsBySerial(&pool_, 40);
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[1]));
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[3]));
  EXPECT_TRUE(IsPieceGroupInUse(&pool_.groups[4]));
  EXPECT_EQ(QueuedReleases(), (std::vector<int32_t>{bodies_[0], bodies_[1]}));
}

TEST_F(StagePieceReleaseTest, PoolReleaseDropsItsLockAndFreesEveryGroupWithoutQueueing) {
  RecreatePieceGroupPoolLock(&pool_);
  UseGroup(&pool_.groups[0], 3, 5.0f, {bodies_[0]});
  pool_.serialCounter = 500;
  // Ticking and releasing by serial work with or without a lock of its own.
  TickPieceGroups(&pool_, 1.0f);
  // The tick left the group 4 s of life, so it is still in use here and the pool release is what
  // frees it.
  ReleasePieceGroupPool(&pool_);
  EXPECT_EQ(pool_.lock, nullptr);
  EXPECT_EQ(pool_.serialCounter, 0);
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[0]));
  // Freeing the pool drops the body ids without queueing them. Whoever needs the bodies released
  // must release the groups first.
  EXPECT_TRUE(QueuedReleases().empty());
  ReleasePieceGroupPool(nullptr);
  TickPieceGroups(nullptr, 1.0f);
  ReleasePieceGroupsBySerial(nullptr, 0);
}

// Models with bounds as a model file gives them, bodies in a game collision
// world with its physics scene.
class StagePieceCreationTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 12u << 20;
  void SetUp() override {
    GfxDeviceTest::SetUp();
    // The device has to exist before the models, which are loaded with it.
    ASSERT_NE(MakeDevice(), nullptr);
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    // The heap comes first, then the collision world, then the body table. TearDown destroys the
    // table before the world.
    CreateCollisionWorldContext();
    ASSERT_NE(GetCollisionWorld(), nullptr);
    CreatePhysicsBodyTable();
    ASSERT_NE(GetPhysicsBodyTable(), nullptr);
    // A flat slab 2 x 0.5 x 40 (thinner than a body may be on two sides)
    // around (1, 0, 0), and a 100-unit cube around the origin.
    models_[0] = Model({0.0f, -0.25f, -20.0f, 2.0f, 0.25f, 20.0f});
    models_[1] = Model({-50.0f, -50.0f, -50.0f, 50.0f, 50.0f, 50.0f});
    ASSERT_NE(models_[0], nullptr);
    ASSERT_NE(models_[1], nullptr);
    InitPieceGroupPool(&pool_);
    creation_.pieces[0] = models_[0];
    creation_.pieces[1] = nullptr;  // a piece that is not there makes no body
    creation_.pieces[2] = models_[1];
    // The count covers the empty place in the middle, so three pieces give two bodies.
    creation_.pieceCount = 3;
    creation_.paramIndex = 3;
    creation_.word = 9;
  }
  void TearDown() override {
    DestroyPhysicsBodyTable();
    DestroyCollisionWorldContext();
    for (hxgl::CModelData* model : models_) {
      // TearDown also runs after a failed assertion in SetUp, when a model may still be null.
      if (model != nullptr) model->Release();
    }
    GfxDeviceTest::TearDown();
  }
  hxgl::CModelData* Model(const std::array<float, 6>& corners) {
    datawriters::M1gFile file = datawriters::SampleM1g();
    // The six numbers are the smallest x, y, z followed by the largest x, y, z.
    file.geometry->corners = corners;
    return hxgl::test::LoadTestModel(file, device_, &allocator_);
  }
  // The half extents of body `id`'s box.
  static S_VECTOR4 HalfExtents(int32_t id) {
    // Starts at zero, so a body without a shape would show up as size 0 in the comparisons.
    S_VECTOR4 size{};
    GetCollisionShapeSize(id, &size);
    return size;
  }

  TestAllocator allocator_;
  hxgl::CModelData* models_[2] = {};
  StagePieceGroupPool pool_;
  StagePieceCreation creation_;
  S_VECTOR4 at_{1000, 200, 3000, 1};
};

TEST_F(StagePieceCreationTest, TheFirstFreeGroupTakesTheBreakAndABodyPerModelPiece) {
  // Marks group 0 as taken by hand without touching the counter. The break goes to group 1 and
  // still gets serial 0, since serials do not follow the group index.
  pool_.groups[0].serial = 3;  // in use
  const int32_t serial = CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 2.5f, 4.0f);
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(pool_.serialCounter, 1);
  const StagePieceGroup& group = pool_.groups[1];
  EXPECT_EQ(group.serial, 0);
  EXPECT_FLOAT_EQ(group.position.z, 3000.0f);
  EXPECT_FLOAT_EQ(group.value, 2.5f);
  EXPECT_FLOAT_EQ(group.life, 4.0f);
  EXPECT_EQ(group.creation.word, 9);
  // Bodies are packed: body 0 belongs to piece 0 and body 1 to piece 2, and the piece centres use
  // the same packed index.
  ASSERT_EQ(group.bodyCount, 2);
  EXPECT_EQ(group.bodyIds[2], -1);
  // Each body is a dynamic box over its model's bounds, offset from the
  // break by the bounds' middle, at least 5 a side.
  const S_VECTOR4 slab = HalfExtents(group.bodyIds[0]);
  // The slab's halves are 1, 0.25 and 20. The first two are raised to the minimum of 5, while 20
  // stays.
  EXPECT_FLOAT_EQ(slab.x, 5.0f);
  EXPECT_FLOAT_EQ(slab.y, 5.0f);
  EXPECT_FLOAT_EQ(slab.z, 20.0f);
  // The middle of 0 and 2 is 1, added to the break's x of 1000. The raised thickness does not move
  // the centre.
  EXPECT_FLOAT_EQ(group.pieceCentres[0].x, 1001.0f);
  EXPECT_FLOAT_EQ(group.pieceCentres[0].y, 200.0f);
  EXPECT_FLOAT_EQ(HalfExtents(group.bodyIds[1]).y, 50.0f);
  EXPECT_FLOAT_EQ(group.pieceCentres[1].z, 3000.0f);
  for (int32_t b = 0; b < 2; ++b) {
    const int32_t id = group.bodyIds[b];
    ASSERT_NE(GetPhysicsBody(id), nullptr) << b;
    // The centre of the shape in the collision world has to agree with the one the group
    // remembers.
    S_VECTOR4 centre{};
    GetCollisionObject(id)->GetShapeCenter(&centre);
    EXPECT_FLOAT_EQ(centre.x, group.pieceCentres[b].x) << b;
    EXPECT_FLOAT_EQ(centre.z, group.pieceCentres[b].z) << b;
  }
  // Row 3: density 0.003 gives the cube's mass; surface values 0.8 and 0.
  hxgl::CPhysEntity* cube = GetPhysicsBody(group.bodyIds[1]);
  // 1,000,000 cubic units x 0.003 is a mass of 3,000.
  EXPECT_NEAR(GetPhysicsBodyMass(group.bodyIds[1]), 100.0f * 100.0f * 100.0f * 0.003f, 1.0f);
  EXPECT_FLOAT_EQ(cube->friction, 0.8f);
  EXPECT_FLOAT_EQ(cube->restitution, 0.0f);
}

TEST_F(StagePieceCreationTest, SerialsWrapAndAFullPoolOrNoBodyGivesNone) {
  // The highest serial allowed. It is still handed out, and the counter then wraps so that it
  // never reaches 65536, the free marker.
  pool_.serialCounter = 0xFFFF;
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 0.0f, 1.0f), 0xFFFF);
  EXPECT_EQ(pool_.serialCounter, 0) << "the counter wraps from 65535 to 0";
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 0.0f, 1.0f), 0);
  // One model piece a group from here on, so the scene's room lasts.
  creation_.pieceCount = 1;
  for (int32_t i = 2; i < kStagePieceGroupCount; ++i) {
    const int32_t serial = CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 0.0f, 1.0f);
    // Groups 0 and 1 took serials 65535 and 0, so group 2 gets serial 1 and group i gets i - 1.
    EXPECT_EQ(serial, i - 1);
    EXPECT_NE(serial, kStagePieceGroupFree);
  }
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 0.0f, 1.0f), kStagePieceGroupNone);

  // No body made (no model among the pieces): the group is free again and
  // nothing is handed out.
  ReleasePieceGroup(&pool_.groups[4]);
  StagePieceCreation none = creation_;
  none.pieces[0] = nullptr;
  const int32_t counter = pool_.serialCounter;
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &none, nullptr, -1, 0.0f, 1.0f), kStagePieceGroupNone);
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[4]));
  // The failed attempt has used up its serial: the counter moves on although the group was given
  // back.
  EXPECT_EQ(pool_.serialCounter, (counter + 1) & 0xFFFF);
  // A variant group's pieces are texture entries: no bounds, no body.
  static const StagePieceDescriptor descriptor{0, 1, 0};
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation_, &descriptor, 2, 0.0f, 1.0f), kStagePieceGroupNone);
  // A damaged counter never hands out the free marker.
  pool_.serialCounter = 0x10000;
  // 65536 is brought back into range as 0. Group 1 still holds serial 0 from before, so two groups
  // now share it, and a release by that serial would take both.
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation_, nullptr, -1, 0.0f, 1.0f), 0);
  EXPECT_EQ(CreatePieceGroup(nullptr, &at_, &creation_, nullptr, -1, 0.0f, 1.0f), kStagePieceGroupNone);
}

// A model file whose bounds are no numbers gives its piece no body, and a
// break whose pieces all are such gives no group.
TEST_F(StagePieceCreationTest, APieceWhoseBoundsAreNoNumbersMakesNoBody) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Covers a NaN in the lower corner and an infinity in the upper one. The sound cube between them
  // shows that a rejected piece does not end the loop.
  hxgl::CModelData* broken[2] = {Model({nan, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}),
                                 Model({0.0f, 0.0f, 0.0f, inf, 1.0f, 1.0f})};
  ASSERT_NE(broken[0], nullptr);
  ASSERT_NE(broken[1], nullptr);
  StagePieceCreation creation;
  creation.pieces[0] = broken[0];
  creation.pieces[1] = models_[1];
  creation.pieces[2] = broken[1];
  creation.pieceCount = 3;
  const int32_t serial = CreatePieceGroup(&pool_, &at_, &creation, nullptr, -1, 0.0f, 1.0f);
  ASSERT_NE(serial, kStagePieceGroupNone);
  const StagePieceGroup& group = pool_.groups[0];
  ASSERT_EQ(group.bodyCount, 1) << "only the cube's";
  // The cube is piece 1 but body 0, as rejected pieces leave no gap in the body list.
  EXPECT_FLOAT_EQ(HalfExtents(group.bodyIds[0]).x, 50.0f);
  creation.pieces[1] = nullptr;
  EXPECT_EQ(CreatePieceGroup(&pool_, &at_, &creation, nullptr, -1, 0.0f, 1.0f), kStagePieceGroupNone);
  // Group 0 is held by the first break, so the second attempt took group 1 and had to give it
  // back.
  EXPECT_FALSE(IsPieceGroupInUse(&pool_.groups[1]));
  // The fixture releases just its own two models, so these are released here.
  for (hxgl::CModelData* model : broken) model->Release();
}

TEST(StagePieceGroupPoolTest, AnObjectSetMakesItsPoolWithALockAndGivesBothBack) {
  render_frame_test::ProgramHeapWorld world;
  StageObjectSet set;
  ASSERT_TRUE(PrepareStageObjectSet(&set));
  ASSERT_NE(set.pieceGroups, nullptr);
  EXPECT_NE(set.pieceGroups->lock, nullptr) << "the engine system object makes the pool its own lock";
  EXPECT_EQ(set.pieceGroups->serialCounter, 0);
  for (const StagePieceGroup& group : set.pieceGroups->groups) EXPECT_FALSE(IsPieceGroupInUse(&group));
  // Counted after the first preparation, so an equal count after the second shows that the old
  // pool was given back or reused.
  const int32_t blocks = set.allocator->GetUsedBlockCount();
  // Preparing again starts from a fresh pool, not a second one.
  set.pieceGroups->groups[0].serial = 5;
  ASSERT_TRUE(PrepareStageObjectSet(&set));
  EXPECT_FALSE(IsPieceGroupInUse(&set.pieceGroups->groups[0]));
  EXPECT_EQ(set.allocator->GetUsedBlockCount(), blocks);
  ReleaseStageObjectSet(&set);
  EXPECT_EQ(set.pieceGroups, nullptr);
  EXPECT_EQ(set.arena, nullptr);
}

}  // namespace
