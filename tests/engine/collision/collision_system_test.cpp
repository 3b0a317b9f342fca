/*
 * Checks the lifetime of the shared collision system, the chunked pool its objects come from, and
 * the copying of one object into another. The fixture's tests run on a ready system with a test
 * allocator, whose live block count shows what was taken and given back. The creation test stands
 * outside the fixture because it needs a moment when no system exists.
 */
#include "engine/collision/collision_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::CCollisionSystem;
using hxgl::S_CE_OBJECT;

using SystemTest = CollisionFixture;

TEST_F(SystemTest, AcquireSharesTheOneSystem) {
  EXPECT_EQ(CCollisionSystem::GetGlobal(), system_);
  // Acquire on an existing system adds a reference and returns the same pointer, so the Release
  // below answers 1: the fixture's own reference remains.
  CCollisionSystem* again = CCollisionSystem::Acquire(nullptr, nullptr);
  EXPECT_EQ(again, system_);
  EXPECT_EQ(again->Release(), 1);
  EXPECT_EQ(allocator_.Tags()[0].kind, 17u);
}

TEST(SystemCreation, RefusedFirstChunkOrNoAllocatorGivesNull) {
  TestAllocator allocator;
  allocator.RefuseAllocation(2);  // the system object comes, its chunk does not
  EXPECT_EQ(CCollisionSystem::Acquire(&allocator, nullptr), nullptr);
  // The system object was already allocated when its chunk was refused, so creation has to give it
  // back and leave the global pointer null.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(CCollisionSystem::GetGlobal(), nullptr);
  // Without an engine system there is no default allocator.
  EXPECT_EQ(CCollisionSystem::Acquire(nullptr, nullptr), nullptr);
  TestAllocator other;
  const hxgl::S_CE_SYSTEM_OPTIONS options = {&other, nullptr};
  CCollisionSystem* system = CCollisionSystem::Acquire(&allocator, &options);
  ASSERT_NE(system, nullptr);
  // An allocator in the options wins over the argument. The two blocks are the system object and
  // its first chunk.
  EXPECT_EQ(other.LiveBlocks(), 2);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(system->Release(), 0);
  EXPECT_EQ(other.LiveBlocks(), 0);
}

TEST_F(SystemTest, The513thObjectOpensAChunkAndFreedSlotsAreReused) {
  std::vector<S_CE_OBJECT*> spheres;
  for (int i = 0; i < hxgl::kCeSlotsPerChunk; ++i) spheres.push_back(Sphere(0, 0, 0, 1.0f));
  EXPECT_EQ(system_->GetChunkCount(), 1);
  // Spheres live in slots of the chunk, so 512 of them add no block to the initial two.
  EXPECT_EQ(allocator_.LiveBlocks(), 2);

  // A full pool whose next chunk is refused gives null.
  allocator_.RefuseAllocation(1);
  EXPECT_EQ(Sphere(0, 0, 0, 1.0f), nullptr);
  EXPECT_EQ(system_->GetChunkCount(), 1);

  // A freed slot is the next one given out; no chunk is added for it.
  S_CE_OBJECT* victim = spheres[100];
  // The victim leaves the list before its last release, so the list keeps no pointer to a freed
  // slot.
  objects_.erase(std::find(objects_.begin(), objects_.end(), victim));
  EXPECT_EQ(victim->Release(), 0);
  S_CE_OBJECT* reused = Sphere(0, 0, 0, 1.0f);
  EXPECT_EQ(static_cast<void*>(reused), static_cast<void*>(victim));
  EXPECT_EQ(system_->GetChunkCount(), 1);

  // Reusing the slot filled the first chunk again, so this object needs a second one: three blocks
  // with the system object.
  S_CE_OBJECT* extra = Sphere(0, 0, 0, 1.0f);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(system_->GetChunkCount(), 2);
  EXPECT_EQ(allocator_.LiveBlocks(), 3);
}

TEST_F(SystemTest, CloneCopiesDataOrientationCategoryAndUserId) {
  S_CE_OBJECT* source = Cylinder(V(0, 0, 1), 2.0f, 0.5f);
  source->SetCategory(9);
  source->SetUserId(0x456);
  source->SetUserWord(0x789);
  source->SetGroupBit(4);
  const hxgl::S_VECTOR4 at = V(1, 2, 3);
  source->SetShapeCenter(&at);
  // The source was moved after creation, so the clone must take its present data, not the data it
  // was created with.
  S_CE_OBJECT* clone = Keep(system_->CloneObject(source));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->shapeType, hxgl::CE_SHAPE_CYLINDER);
  EXPECT_EQ(std::memcmp(&clone->data, &source->data, sizeof(hxgl::S_CE_CYLINDER)), 0);
  EXPECT_EQ(std::memcmp(&clone->orientation, &source->orientation, sizeof(hxgl::S_VECTOR4)), 0);
  EXPECT_EQ(clone->GetFlags(), 1u << 9);
  EXPECT_EQ(clone->GetUserId(), 0x456u);
  // What the clone does not copy starts as in a new object.
  EXPECT_EQ(clone->GetUserWord(), 0u);
  // The source's group bit 4 is not carried over; the clone has the starting mask of 1.
  EXPECT_EQ(clone->GetGroupMask(), 1);
  EXPECT_EQ(clone->GetRefCount(), 1);
  EXPECT_EQ(clone->world, nullptr);
  EXPECT_EQ(clone->index, -1);
}

TEST(ShapeDataSize, EachTypeCopiesItsOwnRecord) {
  // Sizes are literal byte counts, so a record that grows or shrinks fails here.
  EXPECT_EQ(hxgl::ShapeDataSize(hxgl::CE_SHAPE_BOX), 80u);
  EXPECT_EQ(hxgl::ShapeDataSize(hxgl::CE_SHAPE_TRIANGLE), 64u);
  EXPECT_EQ(hxgl::ShapeDataSize(hxgl::CE_SHAPE_CONVEX), 112u);
  EXPECT_EQ(hxgl::ShapeDataSize(hxgl::CE_SHAPE_MESH), 112u);
  EXPECT_EQ(hxgl::ShapeDataSize(hxgl::CE_SHAPE_HEIGHTFIELD), 40u);
}

}  // namespace
