/*
 * Checks worlds of collision objects: how objects enter and leave, which pairs the broad phase
 * lists, and which of those reach the result callback. Scenes come from a seeded generator, and
 * the reported pairs are compared with a quadratic search over the same shape boxes. A pass looks
 * at the objects on the dirty list, so the expected set depends on how the world was run: after
 * Update every object is listed again, after Collide only those that move. Objects are named by
 * their index in the world, which changes when another object is removed.
 */
#include "engine/collision/collision_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/narrow_phase.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::S_CE_AABB;
using hxgl::S_CE_OBJECT;
using hxgl::S_CE_WORLD;
using hxgl::S_VECTOR4;

// Worlds made through NewWorld are released here before the base teardown, which releases the
// system they were created from.
class WorldTest : public CollisionFixture {
 protected:
  void TearDown() override {
    for (S_CE_WORLD* world : worlds_) world->Release();
    CollisionFixture::TearDown();
  }

  S_CE_WORLD* NewWorld(const hxgl::S_CE_WORLD_PARAMETERS* parameters = nullptr) {
    S_CE_WORLD* world = S_CE_WORLD::Create(system_, parameters);
    if (world != nullptr) worlds_.push_back(world);
    return world;
  }

  S_CE_OBJECT* Box(float x, float y, float z, float hx, float hy, float hz,
                   const S_VECTOR4& q = V(0, 0, 0, 1)) {
    // The last vector holds half extents: a box at x = 0 with hx = 1 spans -1 to 1. The axes start
    // unturned, and SetOrientation then applies q.
    const hxgl::S_ORIENTED_BOX data = {V(x, y, z, 1), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1),
                                       V(hx, hy, hz)};
    S_CE_OBJECT* box = Keep(system_->CreateBox(&data));
    if (box != nullptr) box->SetOrientation(&q);
    return box;
  }

  // Boxes and spheres of sizes 5 to 60 turned at random in a space of
  // 1,000 x 200 x 1,000.
  void AddRandomScene(S_CE_WORLD* world, int count, uint32_t seed) {
    // Seeding here makes a scene repeatable from its count and seed. Later random moves continue
    // the same stream, so an extra draw anywhere changes each move after it.
    rng_.seed(seed);
    for (int k = 0; k < count; ++k) world->AddObject(RandomObject());
  }
  S_CE_OBJECT* RandomObject() {
    std::uniform_real_distribution<float> x(0.0f, 1000.0f), y(0.0f, 200.0f), size(5.0f, 60.0f),
        unit(-1.0f, 1.0f);
    const float px = x(rng_), py = y(rng_), pz = x(rng_);
    // The sizes are full widths, so radii and half extents run from 2.5 to 30.
    if (rng_() % 2 == 0) return Sphere(px, py, pz, size(rng_) / 2.0f);
    S_VECTOR4 q = V(unit(rng_), unit(rng_), unit(rng_), unit(rng_));
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The four draws are scaled to length 1 because a quaternion stands for a pure rotation only
    // at unit length.
    q = V(q.x / len, q.y / len, q.z / len, q.w / len);
    return Box(px, py, pz, size(rng_) / 2.0f, size(rng_) / 2.0f, size(rng_) / 2.0f, q);
  }
  void MoveRandom(S_CE_OBJECT* object) {
    std::uniform_real_distribution<float> x(0.0f, 1000.0f), y(0.0f, 200.0f);
    const S_VECTOR4 to = V(x(rng_), y(rng_), x(rng_), 1);
    object->SetShapeCenter(&to);
  }

  // Every pair of strictly overlapping shape boxes, packed; with `moved`,
  // only pairs holding one of those indices.
  static std::vector<uint32_t> BruteForce(S_CE_WORLD* world, const std::set<int>* moved = nullptr) {
    std::vector<S_CE_AABB> boxes(world->objects.count);
    for (uint32_t i = 0; i < world->objects.count; ++i) {
      hxgl::ShapeGetAabb(&boxes[i], world->objects.objects[i]);
    }
    std::vector<uint32_t> pairs;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      for (uint32_t j = i + 1; j < boxes.size(); ++j) {
        const S_CE_AABB& a = boxes[i];
        const S_CE_AABB& b = boxes[j];
        // Strict comparisons leave out touching boxes: with a.max.x = 1 and b.min.x = 1, the test
        // 1 < 1 fails. The broad phase must follow the same rule for the sets to match.
        if (!(a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
              a.min.z < b.max.z && b.min.z < a.max.z)) {
          continue;
        }
        // A pair stays if either index moved, since an object at rest can be hit by a moving one.
        // Two resting objects that still overlap are left out.
        if (moved != nullptr && moved->count(int(i)) == 0 && moved->count(int(j)) == 0) continue;
        // Two indices share one 32-bit word, 16 bits each, so sorting and comparing pairs is plain
        // integer work.
        pairs.push_back(hxgl::PackPair(i, j));
      }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }
  // The union of the 32 lists, sorted, duplicates kept.
  static std::vector<uint32_t> Reported(S_CE_WORLD* world) {
    std::vector<uint32_t> pairs;
    // A pair found in two cells would appear twice here and fail the comparison, so equality also
    // proves that each pair is reported once.
    for (const hxgl::S_CE_PAIR_LIST& list : world->broadPhase->pairs) {
      pairs.insert(pairs.end(), list.pairs, list.pairs + list.count);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }
  // One pass without marking every object dirty afterwards, as a frame
  // that runs only the moved objects does.
  static bool Pass(S_CE_WORLD* world) {
    const bool ok = world->broadPhase->Run();
    // Resolve runs only after a successful Run.
    if (ok) world->broadPhase->Resolve();
    return ok;
  }
  static bool SlabBit(S_CE_WORLD* world, bool primary, int slab, int index) {
    const hxgl::S_CE_BITSET& set = primary ? world->broadPhase->primarySlabBits[slab]
                                           : world->broadPhase->secondarySlabBits[slab];
    // Each slab has one bit per object index, 32 to a word: object 35 is bit 3 of word 1.
    return ((set.words[index / 32] >> (index & 31)) & 1u) != 0;
  }

  std::vector<S_CE_WORLD*> worlds_;
  std::mt19937 rng_;
};

// --- The world record ---

TEST_F(WorldTest, CreationParametersFollowTheirRules) {
  struct Case {
    int32_t capacity, primary, secondary;
    uint32_t wantCapacity;
    int32_t wantPrimary, wantSecondary;
  };
  // Capacity is raised to at least 1024. Primary is held to 1 to 64, then secondary to 1 up to the
  // resulting primary: primary 0 becomes 1, which brings a secondary of 200 down to 1 as well.
  const Case cases[] = {
      {32, 0, 200, 1024, 1, 1},  // secondary at most primary
      {32, 200, 0, 1024, 64, 1},
      {32, 16, 32, 1024, 16, 16},
      {10, 8, 4, 1024, 8, 4},
      {2000, 8, 4, 2000, 8, 4},
  };
  for (const Case& c : cases) {
    const hxgl::S_CE_WORLD_PARAMETERS p = {c.capacity, 0, 0, 0, nullptr, nullptr, c.primary,
                                           c.secondary};
    S_CE_WORLD* world = NewWorld(&p);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->objects.capacity, c.wantCapacity) << c.capacity;
    EXPECT_EQ(world->broadPhase->primaryCount, c.wantPrimary) << c.primary;
    EXPECT_EQ(world->broadPhase->secondaryCount, c.wantSecondary) << c.secondary;
    // The growth step equals the starting capacity, so a full default world goes from 1024 to
    // 2048.
    EXPECT_EQ(world->parameters.growthStep, static_cast<int32_t>(c.wantCapacity));
  }
  S_CE_WORLD* defaults = NewWorld();
  EXPECT_EQ(defaults->objects.capacity, 1024u);
  EXPECT_EQ(defaults->broadPhase->primaryCount, 8);
  EXPECT_EQ(defaults->broadPhase->secondaryCount, 4);
}

TEST_F(WorldTest, AddObjectRefusesNullTwiceAndAnotherWorldsObject) {
  S_CE_WORLD* a = NewWorld();
  S_CE_WORLD* b = NewWorld();
  S_CE_OBJECT* sphere = Sphere(0, 0, 0, 1);
  EXPECT_FALSE(a->AddObject(nullptr));
  EXPECT_TRUE(a->AddObject(sphere));
  EXPECT_FALSE(a->AddObject(sphere));
  EXPECT_FALSE(b->AddObject(sphere));
  EXPECT_EQ(a->objects.count, 1u);
  EXPECT_EQ(b->objects.count, 0u);
  EXPECT_TRUE(a->ContainsObject(sphere));
  EXPECT_FALSE(b->ContainsObject(sphere));
  EXPECT_EQ(sphere->world, a);
  EXPECT_EQ(sphere->index, 0);
  EXPECT_EQ(a->changed, 1);
  b->RemoveObject(sphere);  // not there: nothing
  EXPECT_EQ(a->objects.count, 1u);
  a->RemoveObject(sphere);
  EXPECT_FALSE(a->ContainsObject(sphere));
  EXPECT_EQ(sphere->world, nullptr);
  EXPECT_EQ(sphere->index, -1);
  // Once the first world lets go, the object has no world and another may take it.
  EXPECT_TRUE(b->AddObject(sphere));
}

TEST_F(WorldTest, RemovingFromTheMiddleMovesTheLastObjectsIndexEntryBitsAndDirtyItem) {
  S_CE_WORLD* world = NewWorld();
  // The positions differ in x and z so that the last object's entry can be told from the one it
  // replaces.
  S_CE_OBJECT* objects[4] = {Sphere(0, 0, 0, 5), Sphere(100, 0, 0, 5), Sphere(200, 0, 100, 5),
                             Sphere(300, 0, 300, 5)};
  for (S_CE_OBJECT* object : objects) ASSERT_TRUE(world->AddObject(object));
  ASSERT_TRUE(Pass(world));
  hxgl::S_CE_BROADPHASE* bp = world->broadPhase;
  // Entry and slab bits are saved before the moves below. They hold the box from the pass at x =
  // 300, and the removal must carry exactly these to slot 1, not values worked out for the new
  // place at x = 310.
  const hxgl::S_CE_BP_ENTRY lastEntry = bp->entries[3];
  bool lastBits[2][hxgl::kCeMaxSlabs];
  for (int k = 0; k < bp->primaryCount; ++k) lastBits[0][k] = SlabBit(world, true, k, 3);
  for (int k = 0; k < bp->secondaryCount; ++k) lastBits[1][k] = SlabBit(world, false, k, 3);
  // Both the removed and the last object are listed dirty.
  const S_VECTOR4 there = V(310, 0, 300, 1);
  objects[3]->SetShapeCenter(&there);
  objects[1]->SetShapeCenter(&there);
  ASSERT_EQ(bp->dirty.count, 2);

  world->RemoveObject(objects[1]);
  EXPECT_EQ(world->objects.count, 3u);
  EXPECT_EQ(world->objects.objects[1], objects[3]);
  EXPECT_EQ(objects[3]->index, 1);
  // The list held 3 and 1. Item 1 goes with the removed object and item 3 is renamed to 1; an item
  // left at 3 would point past the three remaining objects.
  EXPECT_EQ(std::vector<int32_t>(bp->dirty.indices, bp->dirty.indices + bp->dirty.count),
            std::vector<int32_t>{1});
  EXPECT_EQ(bp->entries[1].max[0], lastEntry.max[0]);
  EXPECT_EQ(bp->entries[1].min[2], lastEntry.min[2]);
  for (int k = 0; k < bp->primaryCount; ++k) EXPECT_EQ(SlabBit(world, true, k, 1), lastBits[0][k]);
  for (int k = 0; k < bp->secondaryCount; ++k) {
    EXPECT_EQ(SlabBit(world, false, k, 1), lastBits[1][k]);
  }
  EXPECT_TRUE(world->ContainsObject(objects[3]));
  EXPECT_FALSE(world->ContainsObject(objects[1]));
}

TEST_F(WorldTest, RefusedGrowthLeavesTheWorldIntact) {
  S_CE_WORLD* world = NewWorld();
  for (int k = 0; k < 1024; ++k) ASSERT_TRUE(world->AddObject(Sphere(float(k), 0, 0, 1)));
  // The extra sphere is made before allocations are refused: 1024 spheres fill two pool chunks of
  // 512, so this one opens a third. Made later, it would use up the refusal meant for the world's
  // growth.
  S_CE_OBJECT* extra = Sphere(0, 0, 0, 1);
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(world->AddObject(extra));
  EXPECT_EQ(world->objects.count, 1024u);
  EXPECT_EQ(world->objects.capacity, 1024u);
  EXPECT_EQ(extra->world, nullptr);
  // Each added object is listed dirty at once, and a failed add must not leave an item for the
  // object it turned away.
  EXPECT_EQ(world->broadPhase->dirty.count, 1024);
  allocator_.RefuseAllocation(2);  // the broad phase grows, the array does not
  EXPECT_FALSE(world->AddObject(extra));
  EXPECT_EQ(world->objects.capacity, 1024u);
  // The retry must cope with a broad phase that already grew in the attempt before, while the
  // object array stayed at 1024.
  EXPECT_TRUE(world->AddObject(extra));
  EXPECT_EQ(world->objects.capacity, 2048u);
  EXPECT_EQ(world->objects.objects[1023]->index, 1023);
  EXPECT_TRUE(world->Update());
  // Neighbouring spheres have radius 1 and centres 1 apart, so pairs must exist after the growth.
  EXPECT_FALSE(Reported(world).empty());
}

TEST_F(WorldTest, ReleasingTheSystemDestroysListedWorlds) {
  // These worlds are made by the system, which lists them, and bypass NewWorld, so this class's
  // teardown does not release them.
  hxgl::S_CE_WORLD* a = system_->CreateWorld(nullptr);
  hxgl::S_CE_WORLD* b = system_->CreateWorld(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(system_->GetWorldCount(), 2);
  a->AddObject(Sphere(0, 0, 0, 1));
  b->AddObject(Sphere(0, 0, 0, 1));
  // Dropping the caller's reference leaves the list's.
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(system_->GetWorldCount(), 2);
  // TearDown's system release must free both worlds and their objects.
}

// --- The broad phase ---

// The parallel pass forks worker threads (the ThreadSanitizer list runs
// the ThreadedWorldTest cases).
class ThreadedWorldTest : public WorldTest {};

TEST_F(ThreadedWorldTest, PairsEqualTheBruteForceSetSerialAndAtEveryThreadCount) {
  struct Case {
    bool parallel;
    int32_t threads;
  };
  const Case cases[] = {{false, 1}, {true, 1}, {true, 2}, {true, 4}, {true, 8}};
  for (const Case& c : cases) {
    system_->SetParallelFlag(c.parallel);
    S_CE_WORLD* world = NewWorld();
    world->broadPhase->threadCount = c.threads;
    // The same seed in each case gives the same scene, so only the parallel flag and thread count
    // differ.
    AddRandomScene(world, 200, 46);
    ASSERT_TRUE(world->Update());
    const std::vector<uint32_t> want = BruteForce(world);
    // A nearly empty scene would let a broken pass go unnoticed, so a fair number of pairs is
    // demanded first.
    ASSERT_GT(want.size(), 20u);
    EXPECT_EQ(Reported(world), want) << c.parallel << " x " << c.threads;
    // Update lists every object again: the next pass finds the same.
    ASSERT_TRUE(world->Update());
    EXPECT_EQ(Reported(world), want) << c.parallel << " x " << c.threads;
  }
}

// A world run only through Collide: after the first pass only moved
// objects are listed, so each frame gives the pairs that hold one.
TEST_F(WorldTest, MovedObjectsGiveExactlyTheirBruteForcePairs) {
  S_CE_WORLD* world = NewWorld();
  AddRandomScene(world, 200, 7);
  ASSERT_TRUE(world->Collide());
  EXPECT_EQ(Reported(world), BruteForce(world));
  for (int frame = 0; frame < 20; ++frame) {
    std::set<int> moved;
    // An index can be drawn twice; the set counts it once, and the loop runs until 20 different
    // objects have moved.
    while (moved.size() < 20) {
      const int k = int(rng_() % world->objects.count);
      moved.insert(k);
      MoveRandom(world->objects.objects[k]);
    }
    ASSERT_TRUE(world->Collide());
    EXPECT_EQ(Reported(world), BruteForce(world, &moved)) << "frame " << frame;
  }
}

TEST_F(WorldTest, FaceTouchingAndUnmovedBoxesNeverPair) {
  S_CE_WORLD* world = NewWorld();
  world->AddObject(Box(0, 0, 0, 1, 1, 1));
  world->AddObject(Box(2, 0, 0, 1, 1, 1));   // shares the face x = 1
  world->AddObject(Box(0, 0, 2, 1, 1, 1));   // shares the face z = 1
  world->AddObject(Box(0, 2, 0, 1, 1, 1));   // shares the face y = 1
  world->AddObject(Box(10, 0, 0, 1, 1, 1));  // overlaps the next
  world->AddObject(Box(11, 0.5f, 0.5f, 1, 1, 1));
  ASSERT_TRUE(Pass(world));
  // Indices follow the order of adding. Boxes 4 and 5 span x from 9 to 11 and from 10 to 12, so
  // they overlap; the first four only touch.
  EXPECT_EQ(Reported(world), std::vector<uint32_t>{hxgl::PackPair(4, 5)});
  ASSERT_TRUE(Pass(world));  // nothing moved
  // With nothing dirty the lists must come out empty, not keep the pair from the pass before,
  // although boxes 4 and 5 still overlap.
  EXPECT_TRUE(Reported(world).empty());
}

TEST_F(WorldTest, NonFiniteBoxNeverPairsAndStaysDirty) {
  S_CE_WORLD* world = NewWorld();
  AddRandomScene(world, 60, 3);
  S_CE_OBJECT* lost = Sphere(500, 100, 500, 30);
  world->AddObject(lost);
  const float inf = std::numeric_limits<float>::infinity();
  const S_VECTOR4 nowhere = V(inf, 0, 0, 1);
  lost->SetShapeCenter(&nowhere);
  // Two passes show that the object neither drops off the dirty list nor gets a second item when
  // Update lists every object again.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(world->Update());
    const std::vector<uint32_t> reported = Reported(world);
    EXPECT_EQ(lost->dirty, 1);
    const hxgl::S_CE_DIRTY_LIST& list = world->broadPhase->dirty;
    EXPECT_EQ(std::count(list.indices, list.indices + list.count, lost->index), 1);
    // The other objects still pair as before.
    std::vector<uint32_t> want = BruteForce(world);
    want.erase(std::remove_if(want.begin(), want.end(),
                              [&](uint32_t p) {
                                return int(p & 0xFFFF) == lost->index || int(p >> 16) == lost->index;
                              }),
               want.end());
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(reported, want);
  }
  // Back in range, it pairs again.
  const S_VECTOR4 back = V(500, 100, 500, 1);
  lost->SetShapeCenter(&back);
  // This sphere guarantees a pair for the returned object: they span x from 470 to 530 and from
  // 480 to 540.
  world->AddObject(Sphere(510, 100, 500, 30));
  ASSERT_TRUE(world->Update());
  EXPECT_EQ(Reported(world), BruteForce(world));
}

TEST_F(WorldTest, RemovingAnObjectOnTheBoundsForcesARebuild) {
  S_CE_WORLD* world = NewWorld();
  AddRandomScene(world, 100, 11);
  ASSERT_TRUE(Pass(world));
  // The object reaching furthest along x sits on the bounds.
  int edge = 0;
  for (uint32_t k = 0; k < world->objects.count; ++k) {
    // Entries hold the boxes of the last pass, from which the bounds were taken, so the largest
    // max[0] marks the object to remove.
    if (world->broadPhase->entries[k].max[0] > world->broadPhase->entries[edge].max[0]) edge = int(k);
  }
  const float before = world->broadPhase->bounds.max.x;
  world->RemoveObject(world->objects.objects[edge]);
  // These indices are picked after the removal, when the last object may already sit in the freed
  // slot.
  std::set<int> moved = {1, 2, 3};
  for (int k : moved) MoveRandom(world->objects.objects[k]);
  ASSERT_TRUE(Pass(world));
  // This rests on the seeded scene: a move may place a centre as far out as x = 1000, so another
  // seed could widen the bounds again.
  EXPECT_LT(world->broadPhase->bounds.max.x, before);
  // Rebuilding the bounds must not widen the report: pairs without a moved object stay out.
  EXPECT_EQ(Reported(world), BruteForce(world, &moved));
  // Update lists every object for the pass after its own.
  ASSERT_TRUE(world->Update());
  ASSERT_TRUE(world->Update());
  EXPECT_EQ(Reported(world), BruteForce(world));
}

TEST_F(WorldTest, OneCellKeepsItsFirst4096Pairs) {
  S_CE_WORLD* world = NewWorld();
  for (int k = 0; k < 5000; ++k) ASSERT_TRUE(world->AddObject(Sphere(0, 0, 0, 1)));
  ASSERT_TRUE(world->Update());
  // All 5000 spheres coincide, which makes 5000 x 4999 / 2 = 12,497,500 overlapping pairs. The
  // cell stops at 4096, and Update still reports success.
  EXPECT_EQ(Reported(world).size(), 4096u);
  int fullCells = 0;
  for (const hxgl::S_CE_PAIR_LIST& list : world->broadPhase->pairs) fullCells += list.count > 0;
  EXPECT_EQ(fullCells, 1);
}

// Centres at one x and z: the spread is 0, but boxes have extent, so the
// mean still lies strictly inside the moved region and the split holds.
TEST_F(WorldTest, MovedObjectsAtOneXAndZStillPair) {
  S_CE_WORLD* world = NewWorld();
  for (int k = 0; k < 10; ++k) world->AddObject(Sphere(50, float(k), 50, 2));
  ASSERT_TRUE(world->Update());
  // Radius 2 gives overlap below a distance of 4, so centres 1, 2 and 3 apart pair, while those 4
  // apart only touch.
  EXPECT_EQ(BruteForce(world).size(), 24u);  // 9 + 8 + 7 neighbours
  EXPECT_EQ(Reported(world), BruteForce(world));
}

// --- The scene through the narrow phase ---

// Every push-out result the row-1 callback receives, as packed pairs.
struct SceneResults {
  unsigned int OnResult(hxgl::S_CE_BNP_INPUT* input, hxgl::S_CE_BNP_OUTPUT*) {
    // Pairs are stored as they arrive; the test sorts them before comparing and clears them before
    // each later frame.
    pairs.push_back(hxgl::PackPair(uint32_t(input->objectA->index), uint32_t(input->objectB->index)));
    return 1;
  }
  std::vector<uint32_t> pairs;
};
using SceneResultFunctor = gp::LazyConcreteFunctionoid<unsigned int (SceneResults::*)(
    hxgl::S_CE_BNP_INPUT*, hxgl::S_CE_BNP_OUTPUT*)>;

// The 200-object scene, 20 frames of Collide and DeliverResults moving 20
// objects each: the result callback sees each brute-force pair (after the
// first frame, those holding a moved object) whose push-out hits, once;
// and the spheres' answers are their centre distance against r1 + r2.
TEST_F(WorldTest, SceneThroughTheNarrowPhaseDeliversExactlyTheHittingPairs) {
  S_CE_WORLD* world = NewWorld();
  AddRandomScene(world, 200, 11);
  SceneResults results;
  SceneResultFunctor functor{&results, &SceneResults::OnResult};
  ASSERT_TRUE(world->SetGroupCallback(1, 0, hxgl::CE_GROUP_BOTH, &functor));
  int spherePairs = 0;
  // Repeats the push-out on each candidate and keeps those that hit. Overlapping boxes are not
  // enough: spheres of radius 10 at (0, 0, 0) and (15, 15, 0) have overlapping boxes, yet their
  // centres are about 21.2 apart, more than 20. Candidates come in sorted, so the hits stay
  // sorted.
  auto hitting = [&](const std::vector<uint32_t>& candidates) {
    std::vector<uint32_t> hits;
    for (uint32_t packed : candidates) {
      const S_CE_OBJECT* a = world->objects.objects[packed & 0xFFFFu];
      const S_CE_OBJECT* b = world->objects.objects[packed >> 16];
      S_VECTOR4 pa, pb;
      const bool hit = hxgl::DispatchPushOut(nullptr, a, &pa, &pb, b) != 0;
      if (a->shapeType == hxgl::CE_SHAPE_SPHERE && b->shapeType == hxgl::CE_SHAPE_SPHERE) {
        const S_VECTOR4& ca = a->data.sphere.centre;
        const S_VECTOR4& cb = b->data.sphere.centre;
        const float d = std::sqrt((ca.x - cb.x) * (ca.x - cb.x) + (ca.y - cb.y) * (ca.y - cb.y) +
                                  (ca.z - cb.z) * (ca.z - cb.z));
        // Sphere pairs are also checked by plain distance, because comparing one push-out with
        // another would not show an error common to both.
        EXPECT_EQ(hit, d < a->data.sphere.radius + b->data.sphere.radius);
        ++spherePairs;
      }
      if (hit) hits.push_back(packed);
    }
    return hits;
  };
  ASSERT_TRUE(world->Collide());
  // Collide finds the pairs, and the callback's results are read only after this call has
  // delivered them.
  EXPECT_EQ(world->DeliverResults(), 1);
  std::sort(results.pairs.begin(), results.pairs.end());
  const std::vector<uint32_t> first = hitting(BruteForce(world));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(results.pairs, first);
  for (int frame = 0; frame < 20; ++frame) {
    results.pairs.clear();
    std::set<int> moved;
    while (moved.size() < 20) {
      const int k = int(rng_() % world->objects.count);
      moved.insert(k);
      MoveRandom(world->objects.objects[k]);
    }
    ASSERT_TRUE(world->Collide());
    world->DeliverResults();
    std::sort(results.pairs.begin(), results.pairs.end());
    EXPECT_EQ(results.pairs, hitting(BruteForce(world, &moved))) << "frame " << frame;
  }
  // Without a single pair of spheres the distance check above would have tested nothing.
  EXPECT_GT(spherePairs, 0);
  // The functor is a local, while the world lives until TearDown, so it is taken out before it
  // goes out of scope.
  world->RemoveGroupCallback(1, 0, &functor);
}

}  // namespace
