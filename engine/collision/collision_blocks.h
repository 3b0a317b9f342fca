#pragma once
// The shared block resources of the convex-hull and mesh shapes: a copy of
// an "HLP_" or "HVB_" block behind a reference-counted header.
//
//   1. The block records (mesh node, offsets).
//   2. hxgl::CCollisionBlock, hxgl::CConvexHull, hxgl::CTriangleMesh.
//   3. Making a resource from a block.
//
// The offsets inside a block stay 32-bit offsets from the block's first
// byte. They are checked once, when the resource is made: every array,
// list and index lies inside the block and a mesh's tree is a tree of at
// most 64 levels, so the walks need no checks of their own. Reads go
// through At() (bounds-checked) and memcpy, the block having no alignment.

#include <cstdint>
#include <cstring>

#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

class IMemoryAllocator;
struct BlockResourceMaker;

// --- 1. The block records ---

inline constexpr uint32_t kCeBlockEnvelope = 16;
inline constexpr uint32_t kCeMaxHullBlock = 65535;
inline constexpr int32_t kCeMaxMeshDepth = 64;
inline constexpr uint32_t kCeMaxMeshChildren = 8;

// A node of a mesh's bounding-volume tree (48 bytes in the block).
struct S_CE_MESH_NODE {
  S_VECTOR4 max;
  S_VECTOR4 min;
  uint32_t childCount;  // 0: a leaf
  int32_t firstChild;   // in nodes from this node; the children are consecutive
  uint32_t triangleCount;
  uint32_t firstTriangle;
};
static_assert(sizeof(S_CE_MESH_NODE) == 48);

// Three vertex indices.
struct S_CE_INDEX_TRIPLE {
  uint16_t index[3];
};
static_assert(sizeof(S_CE_INDEX_TRIPLE) == 6);

// An octant list: the indices worth testing for directions in the octant.
struct S_CE_OCTANT_LIST {
  uint32_t offset;  // from the block's first byte
  uint32_t count;
};

// --- 2. The resources ---

class CCollisionBlock : public CResource {
 public:
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: the destructor, then the memory goes back to its allocator.
  void Destroy() override;

  const uint8_t* Bytes() const;
  uint32_t Size() const { return size_; }
  // The block's bytes at [offset, offset + count), or null when they do
  // not all lie inside the block.
  const uint8_t* At(uint32_t offset, uint32_t count) const;
  uint32_t Word(uint32_t offset) const;
  uint16_t Half(uint32_t offset) const;

 protected:
  CCollisionBlock(IMemoryAllocator* allocator, uint32_t size);
  ~CCollisionBlock() override = default;

  template <typename T>
  T Read(uint32_t offset) const {
    T value{};
    const uint8_t* p = At(offset, sizeof(T));
    if (p != nullptr) std::memcpy(&value, p, sizeof(T));
    return value;
  }

 private:
  IMemoryAllocator* allocator_;
  uint32_t size_;
};

class CConvexHull : public CCollisionBlock {
 public:
  uint32_t FaceCount() const { return Word(16); }
  uint32_t VertexCount() const { return Word(24); }
  S_CE_INDEX_TRIPLE Face(uint32_t k) const {
    return Read<S_CE_INDEX_TRIPLE>(Word(20) + 6 * k);
  }
  // w as stored.
  S_VECTOR4 Vertex(uint32_t k) const { return Read<S_VECTOR4>(Half(28) + 16u * k); }
  // The face's corners (w 0) and their plane.
  S_PLANE_TRIANGLE FaceTriangle(uint32_t k) const;
  S_CE_OCTANT_LIST VertexOctant(int32_t octant) const;
  bool HasFaceOctants() const { return Half(30) != 0; }
  S_CE_OCTANT_LIST FaceOctant(int32_t octant) const;
  // Entry k of an octant list.
  uint16_t ListEntry(const S_CE_OCTANT_LIST& list, uint32_t k) const {
    return Half(list.offset + 2 * k);
  }

 private:
  friend struct BlockResourceMaker;
  CConvexHull(IMemoryAllocator* allocator, uint32_t size) : CCollisionBlock(allocator, size) {}
};

class CTriangleMesh : public CCollisionBlock {
 public:
  uint32_t RootOffset() const { return Word(20); }
  S_CE_MESH_NODE Node(uint32_t offset) const { return Read<S_CE_MESH_NODE>(offset); }
  uint32_t ChildOffset(uint32_t nodeOffset, const S_CE_MESH_NODE& node, uint32_t k) const {
    return nodeOffset + 48u * (static_cast<uint32_t>(node.firstChild) + k);
  }
  S_CE_INDEX_TRIPLE Triangle(uint32_t k) const {
    return Read<S_CE_INDEX_TRIPLE>(Word(28) + 6 * k);
  }
  S_VECTOR4 Vertex(uint32_t k) const { return Read<S_VECTOR4>(Word(36) + 16u * k); }

 private:
  friend struct BlockResourceMaker;
  CTriangleMesh(IMemoryAllocator* allocator, uint32_t size) : CCollisionBlock(allocator, size) {}
};

// --- 3. Making a resource ---

// `available` bytes can be read at `block`. Null when the envelope or any
// offset, count or index the block holds fails its check, or when the
// allocation fails.
//
// Mesh: magic "HVB_", version above 49; root, triangle and vertex arrays
// inside the block; at most 8 children per node, the children after their
// parent and inside the block; leaf triangles inside the block, their
// vertex indices naming vertices inside it; a tree (no node reached twice)
// of at most 64 levels.
CTriangleMesh* MakeMeshResource(const void* block, uint32_t available, IMemoryAllocator* allocator);
// Hull: block size at most 65,535, magic "HLP_", version above 50 (stored
// as 51); at least one face and one vertex; faces, vertices and the octant
// lists inside the block, face indices below the vertex count, octant
// entries below the vertex or face count.
CConvexHull* MakeHullResource(const void* block, uint32_t available, IMemoryAllocator* allocator);

}  // namespace hxgl
