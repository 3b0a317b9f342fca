#pragma once
// hxgl::S_CE_OBJECT: one shape placed in the world, and the shape
// operation table that every generic operation on a shape goes through.
//
//   1. Shape data.
//   2. The object record and its guarded accessors.
//   3. The shape operation table.
//
// Objects come from the collision system's pool (collision_system.h) with
// a count of 1, and go back to it when the count reaches 0.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/collision/shape_data.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"

namespace hxgl {

class S_CE_WORLD;  // collision_world.h

// --- 1. Shape data ---

union S_CE_SHAPE_DATA {
  S_ORIENTED_BOX box;
  S_CE_SPHERE sphere;
  S_CE_CYLINDER cylinder;
  S_CE_CAPSULE capsule;
  S_PLANE_TRIANGLE triangle;
  S_CE_CONVEX_DATA convex;
  S_CE_MESH_DATA mesh;
  S_CE_HEIGHTFIELD_DATA heightField;
};
static_assert(sizeof(S_CE_SHAPE_DATA) == kCeMaxShapeData);

// One shape's record copied into `storage`, for routines that take any
// shape type by its union.
template <typename Shape>
const S_CE_SHAPE_DATA* AsShapeData(const Shape* shape, S_CE_SHAPE_DATA* storage) {
  static_assert(sizeof(Shape) <= sizeof(S_CE_SHAPE_DATA));
  std::memcpy(static_cast<void*>(storage), shape, sizeof(Shape));
  return storage;
}

// --- 2. The object record ---

class S_CE_OBJECT : public CResource {
 public:
  // Slot 0: drops the shared resource reference of types 5 to 7.
  ~S_CE_OBJECT() override;
  // Slot 1: counted without a lock of its own.
  bool IsSafe() const override { return false; }
  // Slot 2: destructor, then the record goes back to the system's pool.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  // Destroys the object at 0.
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Shape operations under the object's lock.
  // Operation 0; returns out.
  S_VECTOR4* GetShapeCenter(S_VECTOR4* out);
  // Operation 1, then mark dirty.
  void SetShapeCenter(const S_VECTOR4* v);
  // out.w cleared, then operation 2.
  S_VECTOR4* GetHalfExtents(S_VECTOR4* out);
  // Operation 3, then mark dirty.
  void SetSize(const S_VECTOR4* v);
  // A copy of the orientation taken under the lock.
  S_VECTOR4* GetOrientation(S_VECTOR4* out);
  // Stores q, operation 5 with q, then mark dirty.
  void SetOrientation(const S_VECTOR4* q);
  // Operation 7: world bounds, maximum corner first.
  S_CE_AABB* GetBounds(S_CE_AABB* out);
  // Operation 8; its result (0 while the type has no ray test).
  int32_t RayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_RAY* ray, const S_CE_RAY_OPTIONS* options);

  // Words under the object's lock. The user id is the word the pair filter
  // reads as the partner mask (the game's exclude mask); the user word is
  // the owner's own (its tag in the high half, its slot index in the low
  // half).
  int32_t SetUserWord(uint32_t value);
  uint32_t GetUserWord();
  int32_t SetUserId(uint32_t value);
  uint32_t GetUserId();
  // The category word (the game's kind word, set through its SetKindBit)
  // keeps one bit: 1 << (n & 31). Returns the bit.
  uint32_t SetCategory(uint32_t n);
  uint32_t GetFlags();
  // The lowest set bit of the category word (the game's GetKindIndex), -1
  // when none.
  int32_t GetCategoryIndex();
  // group mask |= 1 << (n & 31), kept to 16 bits; returns the bit.
  uint32_t SetGroupBit(uint32_t n);
  // The group mask becomes bit 1 alone: the physics object's own callback
  // key, dropping every other group (a woken body leaves the sleepers').
  void ResetGroupMask();
  uint16_t GetGroupMask();
  // The physics entity that owns the object.
  void* GetUserPointer();
  void SetUserPointer(void* entity);

  // Fields in the record's order.
  uint32_t category = 0;        // what the object is; one bit set by the game
  uint32_t userId = 0;          // owner's id; the pair filter's partner mask
  uint32_t handlerMask = 0;     // bit k: state in event handler k
  uint32_t eventWord = 0;       // handler parameter
  uint32_t eventMask = 0;       // handler bits
  uint32_t eventExclusive = 0;  // non-zero: handlerMask decides which handlers see it
  S_VECTOR4 orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  pf::os::CSpinLock lock;
  uint32_t userWord = 0;
  uint32_t userWord3 = 0;
  uint16_t groupMask = 1;  // bit k: takes part in the callbacks of key k
  uint8_t shapeType = 0;
  uint8_t dirty = 1;  // bounds to be recomputed at the next world pass
  S_CE_WORLD* world = nullptr;
  int32_t index = -1;
  void* userPointer = nullptr;
  S_CE_SHAPE_DATA data;

 private:
  friend class CCollisionSystem;
  explicit S_CE_OBJECT(uint8_t type);
  // When not yet dirty and in a world, appends the index to the world's
  // dirty list; then dirty = 1. Runs under the object's lock.
  void MarkDirtyLocked();
};

// The shared resource of types 5 to 7: one more reference (a copied
// object), or the object's reference dropped and the pointer cleared.
void AddShapeResourceRef(const S_CE_OBJECT* object);
void ReleaseShapeResource(S_CE_OBJECT* object);

// --- 3. The shape operation table ---
// Nine rows of eight entries (one per shape type). A null entry does
// nothing and returns 0 (null). Rows 4 and 6 are unused but keep their
// places so the other rows keep their numbers.

using CeGetCentreFn = S_VECTOR4* (*)(S_VECTOR4* out, const S_CE_OBJECT* object);
using CeSetCentreFn = void (*)(S_CE_OBJECT* object, const S_VECTOR4* v);
using CeGetHalfExtentsFn = S_VECTOR4* (*)(S_VECTOR4* out, const S_CE_OBJECT* object);
using CeSetSizeFn = void (*)(S_CE_OBJECT* object, const S_VECTOR4* v);
using CeUnusedFn = void (*)(S_CE_OBJECT* object);
using CeApplyOrientationFn = void (*)(const S_VECTOR4* q, S_CE_OBJECT* object);
using CeGetAabbFn = S_CE_AABB* (*)(S_CE_AABB* out, const S_CE_OBJECT* object);
using CeRayCastFn = int32_t (*)(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* object,
                                const S_CE_RAY* ray, const S_CE_RAY_OPTIONS* options);

struct S_CE_SHAPE_OPERATIONS {
  CeGetCentreFn getCentre[kCeShapeTypeCount];                // 0
  CeSetCentreFn setCentre[kCeShapeTypeCount];                // 1
  CeGetHalfExtentsFn getHalfExtents[kCeShapeTypeCount];      // 2
  CeSetSizeFn setSize[kCeShapeTypeCount];                    // 3
  CeUnusedFn unused4[kCeShapeTypeCount];                     // 4
  CeApplyOrientationFn applyOrientation[kCeShapeTypeCount];  // 5
  CeUnusedFn unused6[kCeShapeTypeCount];                     // 6
  CeGetAabbFn getAabb[kCeShapeTypeCount];                    // 7
  CeRayCastFn rayCast[kCeShapeTypeCount];                    // 8
};

const S_CE_SHAPE_OPERATIONS& ShapeOperations();

// Calls of one row for the object's type, without taking its lock (the
// world, which holds its own locks, and the accessors above use these).
S_VECTOR4* ShapeGetCentre(S_VECTOR4* out, const S_CE_OBJECT* object);
void ShapeSetCentre(S_CE_OBJECT* object, const S_VECTOR4* v);
S_VECTOR4* ShapeGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* object);
void ShapeSetSize(S_CE_OBJECT* object, const S_VECTOR4* v);
void ShapeApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* object);
S_CE_AABB* ShapeGetAabb(S_CE_AABB* out, const S_CE_OBJECT* object);
int32_t ShapeRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* object,
                     const S_CE_RAY* ray, const S_CE_RAY_OPTIONS* options);

}  // namespace hxgl
