/*
 * Checks collision objects through their accessors: size, orientation and bounds of the shapes,
 * dirty marking, category and group bits, user values and the lock. Objects come from the
 * fixture's helpers, or from the system by way of Keep, and teardown releases them. Results are
 * read back through an accessor or straight from the shape's data. Only the dirty test needs a
 * world, which it releases itself; the last two tests look at the lock word and then let four
 * threads share one object.
 */
#include "engine/collision/collision_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/collision/collision_world.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

using ObjectTest = CollisionFixture;

TEST_F(ObjectTest, SphereSetSizeTakesTheFirstComponentThatIsNotOne) {
  struct Case {
    S_VECTOR4 size;
    float radius;
  } cases[] = {
      {V(1, 1, 1), 2.0f}, {V(1, 3, 5), 3.0f}, {V(4, 1, 1), 4.0f}, {V(1, 1, 6), 6.0f},
  };
  // Each case starts from a new sphere of radius 2, so (1, 1, 1) shows that nothing changes, and
  // (1, 3, 5) gives 3 because x is passed over and z is not reached.
  for (const Case& c : cases) {
    S_CE_OBJECT* sphere = Sphere(0, 0, 0, 2.0f);
    sphere->SetSize(&c.size);
    S_VECTOR4 half;
    sphere->GetHalfExtents(&half);
    EXPECT_TRUE(VecEq(half, {c.radius, c.radius, c.radius, 0}));
  }
}

TEST_F(ObjectTest, CylinderSetSizeAndHalfExtents) {
  struct Case {
    S_VECTOR4 size;
    Vec half;  // (radius, half height, radius)
  } cases[] = {{V(1, 2, 4), {4, 2, 4, 0}}, {V(3, 2, 4), {3, 2, 3, 0}}};
  // The radius comes from x, or from z when x is 1, and the half height from y: (1, 2, 4) gives
  // radius 4, while (3, 2, 4) gives 3 and ignores z.
  for (const Case& c : cases) {
    S_CE_OBJECT* cylinder = Cylinder(V(0, 1, 0), 1.0f, 0.5f);
    cylinder->SetSize(&c.size);
    // Filled with nines so that a component left unwritten, such as w, would show.
    S_VECTOR4 half = V(9, 9, 9, 9);
    cylinder->GetHalfExtents(&half);
    EXPECT_TRUE(VecEq(half, c.half));
  }
}

TEST_F(ObjectTest, TriangleHalfExtentsAreNominalAndSizeScalesAboutTheCentroid) {
  S_CE_OBJECT* tri = Triangle(V(0, 0, 0), V(3, 0, 0), V(0, 3, 0));
  S_VECTOR4 half;
  tri->GetHalfExtents(&half);
  // The same ones come back whatever the triangle's real size, here 3 by 3 and flat.
  EXPECT_TRUE(VecEq(half, {1, 1, 1, 0}));
  const S_VECTOR4 twice = V(2, 2, 2);
  tri->SetSize(&twice);
  // The centroid is (1, 1, 0), and each vertex moves to twice its distance from it: x of vertex 0
  // becomes 1 + 2 * (0 - 1) = -1, and x of vertex 1 becomes 1 + 2 * (3 - 1) = 5. The centroid and
  // the plane stay.
  EXPECT_TRUE(VecEq(tri->data.triangle.vertex[0], {-1, -1, 0, 0}));
  EXPECT_TRUE(VecEq(tri->data.triangle.vertex[1], {5, -1, 0, 0}));
  EXPECT_TRUE(VecEq(tri->data.triangle.plane, {0, 0, 1, 0}));
  S_VECTOR4 centre;
  tri->GetShapeCenter(&centre);
  EXPECT_TRUE(VecEq(centre, {1, 1, 0, 1}));
}

TEST_F(ObjectTest, BoxFromRotatedRowsGetsTheirUnitQuaternion) {
  // A quarter turn about z: x goes to y.
  const hxgl::S_ORIENTED_BOX data = {V(1, 2, 3), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(1, 2, 3)};
  S_CE_OBJECT* box = Keep(system_->CreateBox(&data));
  ASSERT_NE(box, nullptr);
  S_VECTOR4 q;
  box->GetOrientation(&q);
  // A quaternion and its negative are the same rotation, so the sign is settled by making w
  // positive before the comparison.
  const float s = q.w < 0 ? -1.0f : 1.0f;
  const S_VECTOR4 signed_q = V(q.x * s, q.y * s, q.z * s, q.w * s);
  EXPECT_TRUE(VecEq(signed_q, {0, 0, 0.70710677f, 0.70710677f}));
  EXPECT_TRUE(VecEq(box->data.box.axis_x, {0, 1, 0, 0}));
  EXPECT_TRUE(VecEq(box->data.box.axis_y, {-1, 0, 0, 0}));
  hxgl::S_CE_AABB bounds;
  box->GetBounds(&bounds);
  // The half lengths 1, 2, 3 belong to the box's own axes. After the quarter turn they reach 2
  // along x, 1 along y and 3 along z from the centre (1, 2, 3).
  EXPECT_TRUE(VecEq(bounds.max, {3, 3, 6, 1}));
  EXPECT_TRUE(VecEq(bounds.min, {-1, 1, 0, 1}));
}

TEST_F(ObjectTest, CylinderOrientationTurnsUpOntoItsAxis) {
  S_CE_OBJECT* cylinder = Cylinder(V(1, 0, 0), 2.0f, 0.5f);
  S_VECTOR4 q, axis;
  cylinder->GetOrientation(&q);
  // Compares the axis and not the quaternion, since a spin about the axis changes the quaternion
  // but not the cylinder.
  hxgl::CylinderAxisFromOrientation(&axis, &q);
  EXPECT_TRUE(VecEq(axis, {1, 0, 0, 0}));
  EXPECT_TRUE(VecEq(cylinder->data.cylinder.axis, {1, 0, 0, 0}));
}

TEST_F(ObjectTest, TriangleKeepsItsVerticesUnderItsOwnOrientation) {
  S_CE_OBJECT* tri = Triangle(V(0.3f, -1.2f, 2.0f), V(4.1f, 0.7f, -0.9f), V(-2.2f, 3.3f, 1.1f));
  const hxgl::S_PLANE_TRIANGLE before = tri->data.triangle;
  S_VECTOR4 q;
  tri->GetOrientation(&q);
  tri->SetOrientation(&q);
  for (int k = 0; k < 3; ++k) {
    // Exact comparison on purpose: setting the orientation the triangle already has must not let
    // rounding move its vertices.
    EXPECT_EQ(tri->data.triangle.vertex[k].x, before.vertex[k].x);
    EXPECT_EQ(tri->data.triangle.vertex[k].y, before.vertex[k].y);
    EXPECT_EQ(tri->data.triangle.vertex[k].z, before.vertex[k].z);
  }
  // A half turn about the normal through the centroid swaps sides.
  S_CE_OBJECT* flat = Triangle(V(0, 0, 0), V(3, 0, 0), V(0, 3, 0));
  const S_VECTOR4 turn = V(0, 0, 1, 0);  // 180 degrees about z
  S_VECTOR4 current, target;
  flat->GetOrientation(&current);
  // SetOrientation takes the whole orientation, not a change to it, so the half turn is first
  // multiplied onto the current one.
  hxgl::QuatMul(&target, &turn, &current);
  flat->SetOrientation(&target);
  // A half turn about the centroid (1, 1, 0) takes x, y to 2 - x, 2 - y: (0, 0) goes to (2, 2) and
  // (3, 0) to (-1, 2).
  EXPECT_TRUE(VecEq(flat->data.triangle.vertex[0], {2, 2, 0, 0}));
  EXPECT_TRUE(VecEq(flat->data.triangle.vertex[1], {-1, 2, 0, 0}));
  EXPECT_TRUE(VecEq(flat->data.triangle.plane, {0, 0, 1, 0}));
}

TEST_F(ObjectTest, BoundsOfEachPrimitive) {
  S_CE_OBJECT* sphere = Sphere(1, 2, 3, 2.0f);
  S_CE_OBJECT* cylinder = Cylinder(V(0, 1, 0), 2.0f, 1.0f);
  const hxgl::S_CE_CAPSULE capsuleData = {V(0, 0, 0), V(0, 1, 0), 2.0f, 1.0f};
  S_CE_OBJECT* capsule = Keep(system_->CreateCapsule(&capsuleData));
  S_CE_OBJECT* tri = Triangle(V(0, 0, 0), V(3, 0, 0), V(0, 3, -1));
  // The capsule's caps add its radius to the half height, so it reaches 2 + 1 = 3 along y where
  // the cylinder stops at 2. Both corners are points, with w = 1.
  struct Case {
    S_CE_OBJECT* object;
    Vec max, min;
  } cases[] = {
      {sphere, {3, 4, 5, 1}, {-1, 0, 1, 1}},
      {cylinder, {1, 2, 1, 1}, {-1, -2, -1, 1}},
      {capsule, {1, 3, 1, 1}, {-1, -3, -1, 1}},
      {tri, {3, 3, 0, 1}, {0, 0, -1, 1}},
  };
  for (const Case& c : cases) {
    hxgl::S_CE_AABB bounds;
    c.object->GetBounds(&bounds);
    EXPECT_TRUE(VecEq(bounds.max, c.max));
    EXPECT_TRUE(VecEq(bounds.min, c.min));
  }
}

TEST_F(ObjectTest, MarkDirtyAppendsOncePerPassAndOnlyInAWorld) {
  S_CE_OBJECT* sphere = Sphere(0, 0, 0, 1.0f);
  const S_VECTOR4 there = V(4, 5, 6);
  // No world: moves, appends nothing.
  sphere->SetShapeCenter(&there);
  S_VECTOR4 centre;
  sphere->GetShapeCenter(&centre);
  EXPECT_TRUE(VecEq(centre, {4, 5, 6, 1}));
  EXPECT_EQ(sphere->dirty, 1);

  hxgl::S_CE_WORLD* world = hxgl::S_CE_WORLD::Create(system_, nullptr);
  ASSERT_NE(world, nullptr);
  // Three other spheres go in first, so the one under test gets index 3 and cannot be mistaken for
  // a zeroed entry.
  for (int k = 0; k < 3; ++k) world->AddObject(Sphere(0, 0, 0, 1.0f));
  ASSERT_TRUE(world->AddObject(sphere));
  ASSERT_TRUE(world->Update());  // the pass leaves every object listed again
  hxgl::S_CE_DIRTY_LIST& list = world->broadPhase->dirty;
  // The count and the object's flag are cleared together; with the flag still set, the calls below
  // would append nothing.
  list.count = 0;
  sphere->dirty = 0;  // as after a pass that listed nothing yet
  sphere->SetShapeCenter(&there);
  sphere->SetShapeCenter(&there);
  const S_VECTOR4 q = V(0, 0, 0, 1);
  sphere->SetOrientation(&q);
  // Two moves and a turn leave one entry, as the first call sets the flag and the others find it
  // set.
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.indices[0], 3);
  EXPECT_EQ(sphere->dirty, 1);
  // The world is not in the fixture's list, so it must go here, before teardown releases the
  // system.
  world->Release();
}

TEST_F(ObjectTest, CategoryIndexKeepsOneBit) {
  S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
  EXPECT_EQ(object->GetCategoryIndex(), -1);
  EXPECT_EQ(object->SetCategory(5), 0x20u);
  EXPECT_EQ(object->GetCategoryIndex(), 5);
  // The index wraps at 32: 37 is 32 + 5 and gives bit 5 again.
  EXPECT_EQ(object->SetCategory(37), 0x20u);
  EXPECT_EQ(object->GetCategoryIndex(), 5);
  EXPECT_EQ(object->GetFlags(), 0x20u);
  // The new bit replaces the old one, and the top bit must come back as index 31, not as a
  // negative number.
  EXPECT_EQ(object->SetCategory(31), 0x80000000u);
  EXPECT_EQ(object->GetCategoryIndex(), 31);
}

TEST_F(ObjectTest, GroupBitsAddToTheMaskAndStayWithinSixteenBits) {
  S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
  EXPECT_EQ(object->GetGroupMask(), 1);
  EXPECT_EQ(object->SetGroupBit(3), 0x8u);
  EXPECT_EQ(object->SetGroupBit(7), 0x80u);
  EXPECT_EQ(object->GetGroupMask(), 0x89);
  // The call returns the full 32-bit value, but bit 20 does not fit the 16-bit mask and is lost.
  // 47 wraps to bit 15, which does fit.
  EXPECT_EQ(object->SetGroupBit(20), 0x100000u);
  EXPECT_EQ(object->GetGroupMask(), 0x89);
  EXPECT_EQ(object->SetGroupBit(47), 0x8000u);
  EXPECT_EQ(object->GetGroupMask(), 0x8089);
  object->ResetGroupMask();
  // A reset leaves 0x2, not the 0x1 that a new object starts with.
  EXPECT_EQ(object->GetGroupMask(), 0x2);
}

TEST_F(ObjectTest, WordsAndUserPointer) {
  S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
  // The word and the id get different values, so a shared field would show when they are read
  // back.
  EXPECT_EQ(object->SetUserWord(0xABCD0017u), 0);
  EXPECT_EQ(object->SetUserId(0x123u), 0);
  EXPECT_EQ(object->GetUserWord(), 0xABCD0017u);
  EXPECT_EQ(object->GetUserId(), 0x123u);
  int entity = 0;
  EXPECT_EQ(object->GetUserPointer(), nullptr);
  object->SetUserPointer(&entity);
  EXPECT_EQ(object->GetUserPointer(), &entity);
}

TEST_F(ObjectTest, TheSpinLockGuardHoldsTheWordForItsScopeAndTheAccessorsLeaveItFree) {
  pf::os::CSpinLock word;
  {
    hxgl::SpinLockGuard guard(&word);
    EXPECT_EQ(*word.Word(), 1u);
    // The holding thread is refused too: the lock does not nest.
    EXPECT_FALSE(word.TryLock());
    guard.Release();
    EXPECT_EQ(*word.Word(), 0u);
    guard.Release();  // a second release stores nothing
    EXPECT_EQ(*word.Word(), 0u);
    // A released guard can be used again, and this time the end of the scope frees the word.
    guard.Acquire(&word);
    EXPECT_EQ(*word.Word(), 1u);
  }
  EXPECT_EQ(*word.Word(), 0u);

  // Every guarded accessor gives the object's word back: a left-over hold
  // would stall the world's next update of the object.
  S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
  // Reads the raw word without trying the lock, so the check cannot change what it looks at.
  const auto held = [object] { return *object->lock.Word(); };
  (void)object->SetUserWord(7);
  EXPECT_EQ(held(), 0u);
  (void)object->GetUserWord();
  EXPECT_EQ(held(), 0u);
  (void)object->SetUserId(9);
  (void)object->GetUserId();
  EXPECT_EQ(held(), 0u);
  (void)object->SetCategory(4);
  (void)object->GetFlags();
  (void)object->GetCategoryIndex();
  EXPECT_EQ(held(), 0u);
  (void)object->SetGroupBit(2);
  EXPECT_EQ(held(), 0u);
}

TEST_F(ObjectTest, FourThreadsSeeOnlyWholeValues) {
  S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
  const S_VECTOR4 zero = V(0, 0, 0, 0);
  // Round 0 reads an orientation before its thread has written one, so the object must start with
  // four equal components; an identity quaternion would count as torn.
  object->SetOrientation(&zero);
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) {
    threads.emplace_back([object, id, &torn] {
      for (int i = 0; i < 5000; ++i) {
        // Every value written has four equal bytes, every centre three
        // equal coordinates and every orientation four equal components.
        const uint32_t word = 0x01010101u * static_cast<uint32_t>((id * 5000 + i) & 0xFF);
        // At most 3 * 5000 + 4999 = 19999, a whole number that a float holds exactly.
        const float f = static_cast<float>(id * 5000 + i);
        const S_VECTOR4 v = V(f, f, f, f);
        if ((i & 1) == 0) {
          object->SetUserWord(word);
          object->SetUserId(word);
          object->SetShapeCenter(&v);
        } else {
          object->SetOrientation(&v);
        }
        // Another thread may have written in between, so the value itself cannot be foretold; only
        // its pattern is checked.
        const uint32_t read = object->GetUserWord();
        const uint32_t readId = object->GetUserId();
        S_VECTOR4 c, q;
        object->GetShapeCenter(&c);
        object->GetOrientation(&q);
        if (read != 0x01010101u * (read & 0xFF) || readId != 0x01010101u * (readId & 0xFF) ||
            c.x != c.y || c.y != c.z || q.x != q.y || q.y != q.z || q.z != q.w) {
          torn.fetch_add(1);
        }
      }
    });
  }
  // All threads must have ended before the count is read and before the object and the counter
  // they use go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
