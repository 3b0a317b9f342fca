/*
 * Runs the single global collision system: it counts its users, lists its worlds and builds shape
 * objects in slots from its own pool. A typed creator works out an orientation and calls Create,
 * which takes a slot, constructs the object and copies the shape data in; the object's Destroy
 * later brings the slot back through FreeObjectSlot. The global resource lock covers the system's
 * count, creation and teardown, while lock_ guards the world list and the handing out of slots.
 * Teardown takes the global lock first, and lets go of lock_ before it destroys a world.
 */
#include "engine/collision/collision_system.h"

#include <cstring>
#include <new>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

// Holds no reference of its own: the count belongs to the callers of Acquire, and Destroy clears
// the pointer.
CCollisionSystem* g_system = nullptr;

// Rounded up to a multiple of 16, so that every slot is 16-aligned when the first one is. A size
// of 200 would become 208.
constexpr uint32_t kSlotSize = (sizeof(S_CE_OBJECT) + 15u) & ~15u;

S_MATRIX44 IdentityMatrix() {
  const S_VECTOR4 origin = {0.0f, 0.0f, 0.0f, 0.0f};
  S_MATRIX44 m;
  MatrixTranslation(&m, &origin);
  return m;
}

}  // namespace

// A chunk is one allocation: this header, then the 512 slots.
struct CCollisionSystem::Chunk {
  Chunk* next;
  // Free slots are chained by index: the first four bytes of a free slot hold the index of the
  // next one, -1 at the end. The list therefore needs no memory beyond the slots.
  int32_t freeHead;  // index of the first free slot, -1 when full
  int32_t freeCount;
  uint8_t* slots;

  bool Holds(const void* p) const {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= slots && b < slots + kSlotSize * kCeSlotsPerChunk;
  }
};

namespace {

// The chunk header, rounded so that the slots after it stay 16-aligned.
constexpr uint32_t kChunkHeaderSize = 32;

}  // namespace

CCollisionSystem::CCollisionSystem(IMemoryAllocator* allocator) : allocator_(allocator) {
  refCount_ = 1;
}

CCollisionSystem* CCollisionSystem::GetGlobal() { return g_system; }

// Works under the global lock from start to end, so two first callers cannot each build a system.
// An existing or adopted system gains a reference and the allocator choice is ignored; a new one
// already starts at 1, and that count is the caller's. Returns null when there is no allocator or
// an allocation fails.
CCollisionSystem* CCollisionSystem::Acquire(IMemoryAllocator* allocator,
                                            const S_CE_SYSTEM_OPTIONS* options) {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  if (options != nullptr && options->adopt != nullptr) g_system = options->adopt;
  if (g_system != nullptr) {
    ++g_system->refCount_;
    CCollisionSystem* system = g_system;
    global.Leave();
    return system;
  }
  // The allocator in the options wins over the argument, and the system allocator is the last
  // resort.
  if (options != nullptr && options->allocator != nullptr) allocator = options->allocator;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  CCollisionSystem* system = nullptr;
  if (allocator != nullptr) {
    void* memory = allocator->AllocAligned(sizeof(CCollisionSystem), alignof(CCollisionSystem),
                                           kCollisionTag);
    if (memory != nullptr) {
      system = new (memory) CCollisionSystem(allocator);
      // The first chunk is made up front, so a system that is handed out already has a pool. On
      // failure it is undone by hand, before g_system has pointed at it.
      if (system->NewChunk() == nullptr) {
        system->~CCollisionSystem();
        allocator->Free(memory);
        system = nullptr;
      }
    }
  }
  if (system != nullptr) {
    // This reference keeps the engine system alive until Destroy drops it.
    system->engineSystem_ = GetGlobalSystem();
    if (system->engineSystem_ != nullptr) system->engineSystem_->AddRef();
    g_system = system;
  }
  global.Leave();
  return system;
}

int32_t CCollisionSystem::Release() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // Kept in a local because Destroy frees this object before the value is returned.
  const int32_t count = --refCount_;
  global.Leave();
  if (count == 0) Destroy();
  return count;
}

// Worlds go first, while the chunks and g_system still stand, so an object destroyed along with
// its world can still give its slot back.
void CCollisionSystem::Destroy() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // Each world leaves the list as it is destroyed.
  for (;;) {
    S_CE_WORLD* world = nullptr;
    {
      // The lock is held only to pick a world, since DetachWorld takes it again during the
      // destruction. The loop ends because each destroyed world shortens the list; starting from
      // the last one leaves DetachWorld nothing to shift.
      SpinLockGuard guard(&lock_);
      if (worldCount_ > 0) world = worlds_[worldCount_ - 1];
    }
    if (world == nullptr) break;
    world->Destroy();
  }
  if (worlds_ != nullptr) allocator_->Free(worlds_);
  worlds_ = nullptr;
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    allocator_->Free(chunks_);
    chunks_ = next;
  }
  if (g_system == this) g_system = nullptr;
  // Both pointers are saved before the destructor ends the members' lives. The engine system is
  // released last, after the global lock has been left.
  CDX9System* engineSystem = engineSystem_;
  IMemoryAllocator* allocator = allocator_;
  this->~CCollisionSystem();
  allocator->Free(this);
  global.Leave();
  if (engineSystem != nullptr) engineSystem->Release();
}

// --- Worlds ---

S_CE_WORLD* CCollisionSystem::CreateWorld(const S_CE_WORLD_PARAMETERS* parameters) {
  S_CE_WORLD* world = S_CE_WORLD::Create(this, parameters);
  if (world == nullptr) return nullptr;
  bool listed = false;
  {
    SpinLockGuard guard(&lock_);
    if (worldCount_ == worldCapacity_) {
      // The capacity runs 1, 2, 4, 8. The old array is freed only after its entries are copied, so
      // a failed allocation leaves the list as it was.
      const int32_t capacity = worldCapacity_ == 0 ? 1 : worldCapacity_ * 2;
      void* memory = allocator_->Alloc(static_cast<uint32_t>(sizeof(S_CE_WORLD*) * capacity),
                                       kCollisionTag);
      if (memory != nullptr) {
        if (worlds_ != nullptr) {
          std::memcpy(memory, worlds_, sizeof(S_CE_WORLD*) * worldCount_);
          allocator_->Free(worlds_);
        }
        worlds_ = static_cast<S_CE_WORLD**>(memory);
        worldCapacity_ = capacity;
      }
    }
    if (worldCount_ < worldCapacity_) {
      worlds_[worldCount_++] = world;
      listed = true;
    }
  }
  // Done after the guard's scope has ended, because a world that detaches itself takes lock_
  // again.
  if (!listed) {
    world->Destroy();
    return nullptr;
  }
  world->AddRef();
  return world;
}

// Closes the gap and keeps the order: removing B from A, B, C moves C to index 1 and leaves a
// count of 2. A world that is not listed changes nothing.
void CCollisionSystem::DetachWorld(S_CE_WORLD* world) {
  SpinLockGuard guard(&lock_);
  for (int32_t k = 0; k < worldCount_; ++k) {
    if (worlds_[k] != world) continue;
    for (int32_t j = k + 1; j < worldCount_; ++j) worlds_[j - 1] = worlds_[j];
    --worldCount_;
    return;
  }
}

int32_t CCollisionSystem::GetWorldCount() {
  SpinLockGuard guard(&lock_);
  return worldCount_;
}

// --- Pool ---

CCollisionSystem::Chunk* CCollisionSystem::NewChunk() {
  // Takes no lock itself: AllocateObjectSlot calls it with lock_ held, and Acquire calls it on a
  // system not yet published.
  static_assert(sizeof(Chunk) <= kChunkHeaderSize);
  void* memory = allocator_->AllocAligned(kChunkHeaderSize + kSlotSize * kCeSlotsPerChunk, 16,
                                          kCollisionTag);
  if (memory == nullptr) return nullptr;
  Chunk* chunk = static_cast<Chunk*>(memory);
  chunk->slots = static_cast<uint8_t*>(memory) + kChunkHeaderSize;
  chunk->freeHead = 0;
  chunk->freeCount = kCeSlotsPerChunk;
  // Chains all the slots in order: slot 0 holds 1, slot 1 holds 2, and the last holds -1.
  for (int32_t i = 0; i < kCeSlotsPerChunk; ++i) {
    const int32_t next = i + 1 < kCeSlotsPerChunk ? i + 1 : -1;
    std::memcpy(chunk->slots + kSlotSize * i, &next, sizeof(next));
  }
  chunk->next = chunks_;
  chunks_ = chunk;
  return chunk;
}

// Takes a slot from the first chunk that has one free and adds a chunk when all are full. The
// memory comes back raw, with the old link still in it, and the caller must construct the object
// there.
void* CCollisionSystem::AllocateObjectSlot() {
  SpinLockGuard guard(&lock_);
  Chunk* previous = nullptr;
  Chunk* chunk = chunks_;
  while (chunk != nullptr && chunk->freeCount == 0) {
    previous = chunk;
    chunk = chunk->next;
  }
  if (chunk == nullptr) {
    chunk = NewChunk();
    if (chunk == nullptr) return nullptr;
  } else if (previous != nullptr) {
    // Moves the chunk to the front so that the next search finds it at once. With A full and B
    // having room, A, B, C becomes B, A, C. A new chunk is already in front and a first chunk
    // needs no move.
    previous->next = chunk->next;
    chunk->next = chunks_;
    chunks_ = chunk;
  }
  uint8_t* slot = chunk->slots + kSlotSize * chunk->freeHead;
  // Pops the head: the link must be read now, before an object is constructed over it.
  std::memcpy(&chunk->freeHead, slot, sizeof(chunk->freeHead));
  --chunk->freeCount;
  return slot;
}

// Finds the owning chunk by address range and pushes the slot on its free list, so the slot freed
// last is the first reused in that chunk. An address outside the chunks is ignored. Chunks stay
// allocated even when empty, until the system is destroyed.
void CCollisionSystem::FreeObjectSlot(void* slot) {
  SpinLockGuard guard(&lock_);
  for (Chunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next) {
    if (!chunk->Holds(slot)) continue;
    const int32_t index =
        static_cast<int32_t>((static_cast<uint8_t*>(slot) - chunk->slots) / kSlotSize);
    std::memcpy(slot, &chunk->freeHead, sizeof(chunk->freeHead));
    chunk->freeHead = index;
    ++chunk->freeCount;
    return;
  }
}

int32_t CCollisionSystem::GetChunkCount() const {
  int32_t count = 0;
  for (const Chunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next) ++count;
  return count;
}

// --- Creators ---

S_CE_OBJECT* CCollisionSystem::Create(uint8_t type, const void* data, uint32_t size,
                                      const S_VECTOR4* q) {
  void* slot = AllocateObjectSlot();
  if (slot == nullptr) return nullptr;
  S_CE_OBJECT* object = new (slot) S_CE_OBJECT(type);
  std::memcpy(&object->data, data, size);
  // Must follow the copy, because the orientation operation works on the shape data in the object.
  // The object is in no world yet, so this queues nothing.
  object->SetOrientation(q);
  return object;
}

S_CE_OBJECT* CCollisionSystem::CreateBox(const S_ORIENTED_BOX* data) {
  // A box record begins with its pose rows, so the leading bytes are enough to derive the
  // quaternion.
  S_POSE_ROWS rows;
  std::memcpy(&rows, data, sizeof(rows));
  S_VECTOR4 q;
  PoseRowsToQuat(&q, &rows);
  return Create(CE_SHAPE_BOX, data, sizeof(*data), &q);
}

S_CE_OBJECT* CCollisionSystem::CreateSphere(const S_CE_SPHERE* data) {
  const S_VECTOR4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
  return Create(CE_SHAPE_SPHERE, data, sizeof(*data), &identity);
}

namespace {

// Round shapes carry only an axis, so their orientation is derived from that axis and +Y, then
// normalised. A turn about the axis itself is not represented.
S_VECTOR4 OrientationOfAxis(const S_VECTOR4& axis) {
  const S_VECTOR4 up = {0.0f, 1.0f, 0.0f, 0.0f};
  S_VECTOR4 q;
  QuatFromTwoVectors(&axis, &up, &q);
  return *Vec4NormalizeInPlace(&q);
}

}  // namespace

S_CE_OBJECT* CCollisionSystem::CreateCylinder(const S_CE_CYLINDER* data) {
  const S_VECTOR4 q = OrientationOfAxis(data->axis);
  return Create(CE_SHAPE_CYLINDER, data, sizeof(*data), &q);
}

S_CE_OBJECT* CCollisionSystem::CreateCapsule(const S_CE_CAPSULE* data) {
  const S_VECTOR4 q = OrientationOfAxis(data->axis);
  return Create(CE_SHAPE_CAPSULE, data, sizeof(*data), &q);
}

S_CE_OBJECT* CCollisionSystem::CreateTriangle(const S_PLANE_TRIANGLE* data) {
  S_VECTOR4 q;
  TriangleOrientation(&q, data);
  return Create(CE_SHAPE_TRIANGLE, data, sizeof(*data), &q);
}

// Copies the source's fields to locals under its lock and creates the clone after letting go, so
// the object lock and the pool lock are not held together. Only shape, orientation, category and
// user id carry over; the group mask, user word, user pointer and world keep a new object's
// defaults.
S_CE_OBJECT* CCollisionSystem::CloneObject(S_CE_OBJECT* source) {
  S_CE_SHAPE_DATA data;
  S_VECTOR4 q;
  uint32_t category = 0;
  uint32_t userId = 0;
  uint8_t type = 0;
  {
    SpinLockGuard guard(&source->lock);
    type = source->shapeType;
    std::memcpy(&data, &source->data, ShapeDataSize(type));
    q = source->orientation;
    category = source->category;
    userId = source->userId;
  }
  S_CE_OBJECT* object = Create(type, &data, ShapeDataSize(type), &q);
  if (object == nullptr) return nullptr;
  // Create copied the resource pointer as plain bytes. Without this reference, the destructors of
  // source and clone would both drop the same one.
  AddShapeResourceRef(object);
  object->category = category;
  object->userId = userId;
  return object;
}

S_CE_OBJECT* CCollisionSystem::CreateConvex(CConvexHull* hull) {
  return CreatePlaced<S_CE_CONVEX_DATA>(CE_SHAPE_CONVEX, hull, &S_CE_CONVEX_DATA::hull,
                                        GetHullWorldBounds);
}

S_CE_OBJECT* CCollisionSystem::CreateHeightField(const S_CE_HEIGHTFIELD_DATA* data) {
  if (data == nullptr || data->field == nullptr) return nullptr;
  const S_VECTOR4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
  S_CE_OBJECT* object = Create(CE_SHAPE_HEIGHTFIELD, data, sizeof(*data), &identity);
  // Taken only once the object exists, so a failed creation has no reference to undo.
  if (object != nullptr) data->field->AddRef();
  return object;
}

S_CE_OBJECT* CCollisionSystem::CreateMesh(CTriangleMesh* mesh) {
  return CreatePlaced<S_CE_MESH_DATA>(CE_SHAPE_MESH, mesh, &S_CE_MESH_DATA::mesh,
                                      GetMeshWorldBounds);
}

// The hull and the mesh start unturned at the origin with scale 1; the
// object takes a reference on the resource.
template <typename Data, typename Resource>
S_CE_OBJECT* CCollisionSystem::CreatePlaced(uint8_t type, Resource* resource,
                                            Resource* Data::*slot,
                                            S_CE_AABB* (*bounds)(const Data*, S_CE_AABB*)) {
  // One body serves hull and mesh: the member pointer says where the resource goes in the record,
  // and the function pointer computes that type's bounds.
  if (resource == nullptr) return nullptr;
  Data data = {};
  SetShapeMatrix(data.matrix, IdentityMatrix());
  data.scale = 1.0f;
  data.*slot = resource;
  // Matrix, scale and resource must be set before this call, since the bounds are worked out from
  // the same record.
  bounds(&data, &data.bounds);
  S_VECTOR4 q;
  GetShapeOrientation(&q, data.matrix, data.scale);
  S_CE_OBJECT* object = Create(type, &data, sizeof(data), &q);
  if (object != nullptr) resource->AddRef();
  return object;
}

// CloneObject copies by this size, so it reads only the bytes that belong to the shape's type and
// not the whole union. An unknown type gives 0, and nothing is copied.
uint32_t ShapeDataSize(uint8_t shapeType) {
  switch (shapeType) {
    case CE_SHAPE_BOX: return sizeof(S_ORIENTED_BOX);
    case CE_SHAPE_SPHERE: return sizeof(S_CE_SPHERE);
    case CE_SHAPE_CYLINDER: return sizeof(S_CE_CYLINDER);
    case CE_SHAPE_CAPSULE: return sizeof(S_CE_CAPSULE);
    case CE_SHAPE_TRIANGLE: return sizeof(S_PLANE_TRIANGLE);
    case CE_SHAPE_CONVEX: return sizeof(S_CE_CONVEX_DATA);
    case CE_SHAPE_MESH: return sizeof(S_CE_MESH_DATA);
    case CE_SHAPE_HEIGHTFIELD: return sizeof(S_CE_HEIGHTFIELD_DATA);
    default: return 0;
  }
}

}  // namespace hxgl
