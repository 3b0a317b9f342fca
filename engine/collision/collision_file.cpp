/*
 * Turns a collision file into live objects in two stages. ReadCollisionFile checks the 16-byte
 * header and loads the whole file into one block; BuildCollisionData checks the header again,
 * because it is given only a pointer, and fills a CCollisionData from the image. The storage byte
 * picks the path: an embedded mesh or hull gives one resource and one object, while other values
 * give a list of primitives made one by one through the collision system. Once the container
 * exists, a failure goes through its Destroy, which copes with a half-filled one.
 */
#include "engine/collision/collision_file.h"

#include <cstring>
#include <new>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/core/files/input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

constexpr AllocTag kFileTag = MakeAllocTag(ALLOC_KIND_COLLISION_FILE);
constexpr AllocTag kContainerTag = MakeAllocTag(ALLOC_KIND_COLLISION_WORLD);

// Decoded values, not an overlay of the file bytes: byte 8 is skipped, so the fields have to be
// filled one at a time.
struct FileHeader {
  uint32_t version;
  int8_t offset;
  int8_t count;
  uint8_t storage;
  uint32_t size;
};

// Needs 16 readable bytes at b. The count is signed, so a byte of 0x80 or above reads as negative
// and is refused, which limits a file to 127 elements.
bool ParseHeader(const uint8_t* b, FileHeader* out) {
  if (std::memcmp(b, "OC1G", 4) != 0) return false;
  std::memcpy(&out->version, b + 4, 4);
  out->offset = static_cast<int8_t>(b[9]);
  out->count = static_cast<int8_t>(b[10]);
  out->storage = b[11];
  std::memcpy(&out->size, b + 12, 4);
  return out->version > 49 && out->count > 0 && out->size >= kCeFileHeaderSize;
}

// The size check and the creation loop in BuildCollisionData both step by this value, so they
// agree on where each element lies. A result of 0 marks a kind to be skipped.
uint32_t PrimitiveSize(uint8_t kind) {
  switch (kind) {
    case CE_SHAPE_BOX: return 80;
    case CE_SHAPE_SPHERE: return 20;
    case CE_SHAPE_CYLINDER: return 40;
    case CE_SHAPE_CAPSULE: return 40;
    default: return 0;
  }
}

S_CE_OBJECT* CreatePrimitive(CCollisionSystem* system, uint8_t kind, const uint8_t* bytes) {
  switch (kind) {
    case CE_SHAPE_BOX: {
      S_ORIENTED_BOX box;
      std::memcpy(&box, bytes, sizeof(box));
      return system->CreateBox(&box);
    }
    case CE_SHAPE_SPHERE: {
      S_CE_SPHERE sphere;
      std::memcpy(&sphere, bytes, 20);
      return system->CreateSphere(&sphere);
    }
    // Cylinder and capsule share one record layout. The caller has already skipped kinds of size
    // 0, so only these two arrive here.
    default: {
      S_CE_CYLINDER round;
      std::memcpy(&round, bytes, 40);
      return kind == CE_SHAPE_CYLINDER ? system->CreateCylinder(&round)
                                       : system->CreateCapsule(&round);
    }
  }
}

}  // namespace

void CCollisionData::Destroy() {
  // Copied to a local because the member is gone once the destructor has run, and the allocator is
  // still needed to free the container itself.
  IMemoryAllocator* allocator = allocator_;
  for (int32_t i = 0; i < objectCount_; ++i) ReleaseAndClear(&objects_[i]);
  if (objects_ != nullptr) allocator->Free(objects_);
  ReleaseAndClear(&mesh_);
  ReleaseAndClear(&hull_);
  this->~CCollisionData();
  allocator->Free(this);
}

uint8_t* ReadCollisionFile(IInputStream* stream, IMemoryAllocator* allocator) {
  if (stream == nullptr || allocator == nullptr) return nullptr;
  uint8_t head[kCeFileHeaderSize];
  if (stream->Read(head, 0, kCeFileHeaderSize) != kCeFileHeaderSize) return nullptr;
  FileHeader header;
  if (!ParseHeader(head, &header)) return nullptr;
  auto* block = static_cast<uint8_t*>(allocator->AllocAligned(header.size, 16, kFileTag));
  if (block == nullptr) return nullptr;
  std::memcpy(block, head, kCeFileHeaderSize);
  // Cannot wrap, as ParseHeader refuses a total size below 16. A size of exactly 16 leaves 0 and
  // skips the second read.
  const uint32_t rest = header.size - kCeFileHeaderSize;
  if (rest != 0 && stream->Read(block, kCeFileHeaderSize, rest) != rest) {
    allocator->Free(block);
    return nullptr;
  }
  return block;
}

CCollisionData* BuildCollisionData(const void* file, CCollisionSystem* system) {
  if (file == nullptr || system == nullptr) return nullptr;
  const uint8_t* b = static_cast<const uint8_t*>(file);
  FileHeader header;
  if (!ParseHeader(b, &header)) return nullptr;
  // Computed as signed so that a negative offset is caught: -1 gives 15, which is below the header
  // size and refused.
  const int32_t start = static_cast<int32_t>(kCeFileHeaderSize) + header.offset;
  if (start < static_cast<int32_t>(kCeFileHeaderSize) || static_cast<uint32_t>(start) > header.size) {
    return nullptr;
  }
  const uint8_t* data = b + start;
  const uint32_t available = header.size - static_cast<uint32_t>(start);
  IMemoryAllocator* allocator = system->GetAllocator();
  void* memory = allocator->AllocAligned(sizeof(CCollisionData), 16, kContainerTag);
  if (memory == nullptr) return nullptr;
  auto* container = new (memory) CCollisionData(allocator);
  const uint32_t count = static_cast<uint32_t>(header.count);
  container->objects_ = static_cast<S_CE_OBJECT**>(
      allocator->AllocAligned(sizeof(S_CE_OBJECT*) * count, 16, kContainerTag));
  if (container->objects_ == nullptr) {
    container->Destroy();
    return nullptr;
  }
  // One embedded block: its resource and the one object made from it.
  auto embedded = [&](auto* resource, auto create) -> CCollisionData* {
    if (resource == nullptr) {
      container->Destroy();
      return nullptr;
    }
    // A null from the creator still counts as an entry. The created object takes its own reference
    // on the resource, apart from the one the container holds.
    container->objects_[container->objectCount_++] = (system->*create)(resource);
    return container;
  };
  if (header.storage == CE_FILE_MESH) {
    container->mesh_ = MakeMeshResource(data, available, allocator);
    return embedded(container->mesh_, &CCollisionSystem::CreateMesh);
  }
  if (header.storage == CE_FILE_HULL) {
    container->hull_ = MakeHullResource(data, available, allocator);
    return embedded(container->hull_, &CCollisionSystem::CreateConvex);
  }
  // The kinds, then the elements: all must lie inside the file.
  uint64_t need = count;
  // A box and a sphere need 2 + 80 + 20 = 102 bytes. The bound on available keeps the reads of the
  // kinds inside the file; if it cuts the loop short, count alone already exceeds available and
  // the test below refuses the file.
  for (uint32_t i = 0; i < count && i < available; ++i) need += PrimitiveSize(data[i]);
  if (need > available) {
    container->Destroy();
    return nullptr;
  }
  uint32_t at = count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t kind = data[i];
    const uint32_t size = PrimitiveSize(kind);
    // A skipped kind adds no entry, so an object's index can be lower than its element's position
    // in the file.
    if (size == 0) continue;
    container->objects_[container->objectCount_++] = CreatePrimitive(system, kind, data + at);
    at += size;
  }
  return container;
}

}  // namespace hxgl
