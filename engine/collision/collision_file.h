#pragma once
// "OC1G" collision files: a list of primitive shapes, or one embedded
// "HVB_" mesh or "HLP_" hull block, read into a container that owns the
// objects it creates (in no world) and the shared resource.
//
// File header (little-endian): magic, version (above 49), a reserved byte,
// the signed offset from byte 16 to the element data, the signed element
// count (above 0), the storage kind (1 mesh, 2 hull, else primitives) and
// the file's total size. Primitive lists hold the kinds, one byte each,
// then the elements back to back: box 80, sphere 20, cylinder 40, capsule
// 40 bytes; other kinds create nothing and take no bytes.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CCollisionSystem;
class CConvexHull;
class CTriangleMesh;
class IInputStream;
class IMemoryAllocator;
class S_CE_OBJECT;

inline constexpr uint32_t kCeFileHeaderSize = 16;

enum CE_FILE_STORAGE : uint8_t {
  CE_FILE_PRIMITIVES = 0,
  CE_FILE_MESH = 1,
  CE_FILE_HULL = 2,
};

class CCollisionData : public CResource {
 public:
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: releases every object and both resources, frees the array and
  // the container.
  void Destroy() override;

  int32_t GetObjectCount() const { return objectCount_; }
  // Null for an element whose creation failed.
  S_CE_OBJECT* GetObject(int32_t i) const {
    return i >= 0 && i < objectCount_ ? objects_[i] : nullptr;
  }
  CTriangleMesh* GetMesh() const { return mesh_; }
  CConvexHull* GetHull() const { return hull_; }

 private:
  friend CCollisionData* BuildCollisionData(const void* file, CCollisionSystem* system);
  explicit CCollisionData(IMemoryAllocator* allocator) : allocator_(allocator) { refCount_ = 1; }
  ~CCollisionData() override = default;

  IMemoryAllocator* allocator_;
  S_CE_OBJECT** objects_ = nullptr;
  int32_t objectCount_ = 0;
  CTriangleMesh* mesh_ = nullptr;
  CConvexHull* hull_ = nullptr;
};

// The whole file in one block from `allocator` (16-aligned, freed with
// allocator->Free), or null: a short read, a wrong magic, a version of 49
// or below, a count of 0 or below, or a total size below the header.
uint8_t* ReadCollisionFile(IInputStream* stream, IMemoryAllocator* allocator);

// The container of the file image `file` (its total size taken from its
// header, as ReadCollisionFile checked it), from the system's allocator.
// Null when the header fails its checks, the element data does not lie
// inside the file, an embedded block is refused, or an allocation fails.
// A primitive whose creation fails leaves a null entry.
CCollisionData* BuildCollisionData(const void* file, CCollisionSystem* system);

}  // namespace hxgl
