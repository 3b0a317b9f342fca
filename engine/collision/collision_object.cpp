/*
 * Implements the object's accessors as short locked sections: they take the object's own spin
 * lock, then call the shape operation for its type or touch a single field. Changes of centre,
 * size or orientation end in MarkDirtyLocked, which queues the object in its world. The lifetime
 * functions manage the resource reference behind convex, mesh and height field shapes, and give
 * the record's memory back to the global collision system.
 */
#include "engine/collision/collision_object.h"

#include "engine/collision/collision_world.h"

#include <bit>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/height_field.h"
#include "engine/collision/spin_lock_guard.h"

namespace hxgl {

// Takes no resource reference. Whoever copies a hull, mesh or height field pointer into data must
// add one, because the destructor will drop it.
S_CE_OBJECT::S_CE_OBJECT(uint8_t type) : shapeType(type), data{} { refCount_ = 1; }

S_CE_OBJECT::~S_CE_OBJECT() { ReleaseShapeResource(this); }

// Follows the resource pointer without a null test, so the shape data must already be filled in.
void AddShapeResourceRef(const S_CE_OBJECT* object) {
  switch (object->shapeType) {
    case CE_SHAPE_CONVEX: object->data.convex.hull->AddRef(); break;
    case CE_SHAPE_MESH: object->data.mesh.mesh->AddRef(); break;
    case CE_SHAPE_HEIGHTFIELD: object->data.heightField.field->AddRef(); break;
    default: break;
  }
}

void ReleaseShapeResource(S_CE_OBJECT* object) {
  switch (object->shapeType) {
    case CE_SHAPE_CONVEX: ReleaseAndClear(&object->data.convex.hull); break;
    case CE_SHAPE_MESH: ReleaseAndClear(&object->data.mesh.mesh); break;
    case CE_SHAPE_HEIGHTFIELD: ReleaseAndClear(&object->data.heightField.field); break;
    default: break;
  }
}

// The destructor has to run first: returning the slot overwrites its first bytes with the pool's
// free-list link. Afterwards `this` serves only as an address.
void S_CE_OBJECT::Destroy() {
  this->~S_CE_OBJECT();
  CCollisionSystem* system = CCollisionSystem::GetGlobal();
  if (system != nullptr) system->FreeObjectSlot(this);
}

// The flag keeps an index from being queued twice: two moves in a row append it once. A new object
// starts dirty, so changes made before it joins a world queue nothing.
void S_CE_OBJECT::MarkDirtyLocked() {
  if (dirty == 0 && world != nullptr) AppendDirtyIndex(world, index);
  dirty = 1;
}

// --- Shape operations ---

S_VECTOR4* S_CE_OBJECT::GetShapeCenter(S_VECTOR4* out) {
  SpinLockGuard guard(&lock);
  ShapeGetCentre(out, this);
  return out;
}

void S_CE_OBJECT::SetShapeCenter(const S_VECTOR4* v) {
  SpinLockGuard guard(&lock);
  ShapeSetCentre(this, v);
  MarkDirtyLocked();
}

S_VECTOR4* S_CE_OBJECT::GetHalfExtents(S_VECTOR4* out) {
  SpinLockGuard guard(&lock);
  // Cleared first so that w is 0 unless the type's operation writes it.
  out->w = 0.0f;
  ShapeGetHalfExtents(out, this);
  return out;
}

void S_CE_OBJECT::SetSize(const S_VECTOR4* v) {
  SpinLockGuard guard(&lock);
  ShapeSetSize(this, v);
  MarkDirtyLocked();
}

S_VECTOR4* S_CE_OBJECT::GetOrientation(S_VECTOR4* out) {
  SpinLockGuard guard(&lock);
  *out = orientation;
  return out;
}

void S_CE_OBJECT::SetOrientation(const S_VECTOR4* q) {
  SpinLockGuard guard(&lock);
  // The copy keeps the value stable if q points into this object, whose fields are written below.
  const S_VECTOR4 copy = *q;
  orientation = copy;
  ShapeApplyOrientation(&copy, this);
  MarkDirtyLocked();
}

S_CE_AABB* S_CE_OBJECT::GetBounds(S_CE_AABB* out) {
  SpinLockGuard guard(&lock);
  ShapeGetAabb(out, this);
  return out;
}

int32_t S_CE_OBJECT::RayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_RAY* ray,
                             const S_CE_RAY_OPTIONS* options) {
  SpinLockGuard guard(&lock);
  return ShapeRayCast(hit, normal, this, ray, options);
}

// --- Words ---

int32_t S_CE_OBJECT::SetUserWord(uint32_t value) {
  SpinLockGuard guard(&lock);
  userWord = value;
  return 0;
}

uint32_t S_CE_OBJECT::GetUserWord() {
  SpinLockGuard guard(&lock);
  return userWord;
}

int32_t S_CE_OBJECT::SetUserId(uint32_t value) {
  SpinLockGuard guard(&lock);
  userId = value;
  return 0;
}

uint32_t S_CE_OBJECT::GetUserId() {
  SpinLockGuard guard(&lock);
  return userId;
}

// Replaces the word instead of adding to it, so an earlier category is lost. n wraps at 32: 33
// gives bit 1, the value 2.
uint32_t S_CE_OBJECT::SetCategory(uint32_t n) {
  SpinLockGuard guard(&lock);
  category = 1u << (n & 31u);
  return category;
}

uint32_t S_CE_OBJECT::GetFlags() {
  SpinLockGuard guard(&lock);
  return category;
}

int32_t S_CE_OBJECT::GetCategoryIndex() {
  SpinLockGuard guard(&lock);
  // Zero is tested apart because countr_zero would return 32 for it. A word of 8 gives 3.
  return category == 0 ? -1 : std::countr_zero(category);
}

// Adds to the mask. For n of 16 to 31 the returned bit lies above the 16-bit mask, which then
// stays as it was.
uint32_t S_CE_OBJECT::SetGroupBit(uint32_t n) {
  SpinLockGuard guard(&lock);
  const uint32_t bit = 1u << (n & 31u);
  groupMask = static_cast<uint16_t>(groupMask | bit);
  return bit;
}

void S_CE_OBJECT::ResetGroupMask() {
  SpinLockGuard guard(&lock);
  // The value is 2, unlike the 1 a new object starts with, so bit 0 is dropped as well.
  groupMask = 1u << 1;
}

uint16_t S_CE_OBJECT::GetGroupMask() {
  SpinLockGuard guard(&lock);
  return groupMask;
}

void* S_CE_OBJECT::GetUserPointer() {
  SpinLockGuard guard(&lock);
  return userPointer;
}

void S_CE_OBJECT::SetUserPointer(void* entity) {
  SpinLockGuard guard(&lock);
  userPointer = entity;
}

}  // namespace hxgl
