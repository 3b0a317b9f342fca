/*
 * Turns a raw hull or mesh block into a reference-counted resource that owns its own copy. The
 * order of work is fixed: the envelope check proves that the fixed header words can be read, the
 * content check then walks the arrays and lists, and memory is taken only after both pass. The
 * accessors later compute positions from words stored in the copy, so they depend on what was
 * checked at creation.
 */
#include "engine/collision/collision_blocks.h"

#include "engine/collision/block_bytes.h"

#include <new>

#include "engine/collision/pairs/geometry.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

using ce::LoadHalf;
using ce::LoadWord;

constexpr AllocTag kBlockTag = MakeAllocTag(ALLOC_KIND_COLLISION_FILE);

// The resource header, rounded so that the block copy starts 16-aligned.
template <typename T>
constexpr uint32_t HeaderSize() {
  return static_cast<uint32_t>((sizeof(T) + 15u) & ~size_t{15});
}


// [offset, offset + count * width) inside `size` bytes.
bool RangeInside(uint64_t offset, uint64_t count, uint64_t width, uint64_t size) {
  // The offset is compared first so that size - offset cannot wrap. With size 64, two 4-byte items
  // at offset 60 fail because 8 > 4, while an empty range at offset 64 passes.
  return offset <= size && count * width <= size - offset;
}

// The envelope: the magic, the version above `minVersion`, a size that
// covers the envelope and lies within what can be read.
bool EnvelopeFits(const uint8_t* b, uint32_t available, const char* magic, uint32_t minVersion,
                  uint32_t leastSize) {
  if (b == nullptr || available < kCeBlockEnvelope) return false;
  if (std::memcmp(b, magic, 4) != 0) return false;
  if (LoadWord(b + 4) <= minVersion) return false;
  const uint32_t size = LoadWord(b + 12);
  // The content checks read header words without testing the size first, so leastSize must cover
  // the last word they load.
  return size >= leastSize && size <= available;
}

// Walks the tree depth first on its own stack. An offset is pushed only once its 48 bytes are
// known to lie inside the block, so the copy after each pop needs no check.
bool MeshTreeIsSound(const uint8_t* b, uint32_t size) {
  const uint32_t root = LoadWord(b + 20);
  const uint32_t triangles = LoadWord(b + 28);
  const uint32_t vertices = LoadWord(b + 36);
  if (!RangeInside(root, 1, sizeof(S_CE_MESH_NODE), size)) return false;
  if (triangles > size || vertices > size) return false;
  const uint64_t triangleRoom = (size - triangles) / 6;
  const uint64_t vertexCount = (size - vertices) / 16;
  // Every node lies a whole number of nodes after the root, so a walk that
  // reaches more nodes than fit behind the root reached one twice.
  const uint64_t nodeRoom = (size - root) / sizeof(S_CE_MESH_NODE);
  uint64_t visited = 0;
  struct Frame {
    uint32_t offset;
    int32_t depth;
  };
  // Cannot overflow: a pop takes one frame and adds at most 8, a net 7 per level, and nodes at
  // level 64 add none. At most 1 + 63 * 7 = 442 of the 512 frames are in use.
  Frame stack[kCeMaxMeshDepth * kCeMaxMeshChildren];
  int32_t top = 0;
  stack[top++] = {root, 1};
  while (top > 0) {
    const Frame f = stack[--top];
    if (++visited > nodeRoom) return false;
    S_CE_MESH_NODE node;
    std::memcpy(&node, b + f.offset, sizeof(node));
    if (node.childCount == 0) {
      if (!RangeInside(node.firstTriangle, node.triangleCount, 1, triangleRoom)) return false;
      for (uint32_t t = 0; t < node.triangleCount; ++t) {
        const uint8_t* tri = b + triangles + 6ull * (node.firstTriangle + t);
        for (int32_t c = 0; c < 3; ++c) {
          if (LoadHalf(tri + 2 * c) >= vertexCount) return false;
        }
      }
      continue;
    }
    // A positive firstChild puts the children behind their parent, so a path can never lead back
    // to an ancestor.
    if (node.childCount > kCeMaxMeshChildren || node.firstChild <= 0) return false;
    if (f.depth >= kCeMaxMeshDepth) return false;
    // Computed in 64 bits so that a large firstChild cannot wrap to a small offset. A node at 64
    // with firstChild 2 has its children from 64 + 96 = 160.
    const uint64_t first = f.offset + uint64_t{48} * static_cast<uint32_t>(node.firstChild);
    if (!RangeInside(first, node.childCount, 48, size)) return false;
    for (uint32_t k = 0; k < node.childCount; ++k) {
      stack[top++] = {static_cast<uint32_t>(first + 48u * k), f.depth + 1};
    }
  }
  return true;
}

// Each of the 8 table entries is a 16-bit list offset followed by a 16-bit count. `relative` says
// whether the offset counts from the table or from the block's start, and must match how the
// accessor of that table adds it up.
bool OctantListsFit(const uint8_t* b, uint32_t size, uint32_t tableOffset, bool relative,
                    uint32_t limit) {
  if (!RangeInside(tableOffset, 8, 4, size)) return false;
  for (int32_t o = 0; o < 8; ++o) {
    const uint32_t listOffset = LoadHalf(b + tableOffset + 4 * o) + (relative ? tableOffset : 0);
    const uint32_t count = LoadHalf(b + tableOffset + 4 * o + 2);
    if (!RangeInside(listOffset, count, 2, size)) return false;
    for (uint32_t k = 0; k < count; ++k) {
      if (LoadHalf(b + listOffset + 2 * k) >= limit) return false;
    }
  }
  return true;
}

// The vertex octant table takes bytes 32 to 63, which is why a hull needs at least 64 bytes. A
// face table offset of 0 means the hull has none.
bool HullIsSound(const uint8_t* b, uint32_t size) {
  const uint32_t faceCount = LoadWord(b + 16);
  const uint32_t faces = LoadWord(b + 20);
  const uint32_t vertexCount = LoadWord(b + 24);
  const uint32_t vertices = LoadHalf(b + 28);
  const uint32_t faceTable = LoadHalf(b + 30);
  if (size < 64 || faceCount == 0 || vertexCount == 0) return false;
  if (!RangeInside(faces, faceCount, 6, size) || !RangeInside(vertices, vertexCount, 16, size)) {
    return false;
  }
  for (uint32_t f = 0; f < faceCount; ++f) {
    for (int32_t c = 0; c < 3; ++c) {
      if (LoadHalf(b + faces + 6 * f + 2 * c) >= vertexCount) return false;
    }
  }
  if (!OctantListsFit(b, size, 32, false, vertexCount)) return false;
  return faceTable == 0 || OctantListsFit(b, size, faceTable, true, faceCount);
}

}  // namespace

// Allocates the resource and copies the block behind its header.
struct BlockResourceMaker {
// T's constructor sets the reference count to 1, so the caller owns the result. The total is
// summed in 64 bits because the allocator takes a 32-bit size.
template <typename T>
static T* CopyBlock(const uint8_t* block, uint32_t size, IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  const uint64_t total = uint64_t{HeaderSize<T>()} + size;
  if (total > UINT32_MAX) return nullptr;
  void* memory = allocator->AllocAligned(static_cast<uint32_t>(total), 16, kBlockTag);
  if (memory == nullptr) return nullptr;
  T* resource = new (memory) T(allocator, size);
  std::memcpy(static_cast<uint8_t*>(memory) + HeaderSize<T>(), block, size);
  return resource;
}
};

CCollisionBlock::CCollisionBlock(IMemoryAllocator* allocator, uint32_t size)
    : allocator_(allocator), size_(size) {
  refCount_ = 1;
}

void CCollisionBlock::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CCollisionBlock();
  allocator->Free(this);
}

const uint8_t* CCollisionBlock::Bytes() const {
  // Both resource kinds add no fields, so their headers are the same size.
  static_assert(HeaderSize<CConvexHull>() == HeaderSize<CCollisionBlock>());
  static_assert(HeaderSize<CTriangleMesh>() == HeaderSize<CCollisionBlock>());
  return reinterpret_cast<const uint8_t*>(this) + HeaderSize<CCollisionBlock>();
}

const uint8_t* CCollisionBlock::At(uint32_t offset, uint32_t count) const {
  return RangeInside(offset, count, 1, size_) ? Bytes() + offset : nullptr;
}

uint32_t CCollisionBlock::Word(uint32_t offset) const { return Read<uint32_t>(offset); }
uint16_t CCollisionBlock::Half(uint32_t offset) const { return Read<uint16_t>(offset); }

S_PLANE_TRIANGLE CConvexHull::FaceTriangle(uint32_t k) const {
  const S_CE_INDEX_TRIPLE face = Face(k);
  S_PLANE_TRIANGLE tri;
  for (int32_t c = 0; c < 3; ++c) {
    const S_VECTOR4 v = Vertex(face.index[c]);
    tri.vertex[c] = {v.x, v.y, v.z, 0.0f};
  }
  TriangleUpdatePlane(&tri);
  return tri;
}

S_CE_OCTANT_LIST CConvexHull::VertexOctant(int32_t octant) const {
  return {Half(32 + 4 * octant), Half(34 + 4 * octant)};
}

// Call it only when HasFaceOctants() is true: with a table offset of 0 the envelope would be read
// as a list entry. Adding `table` gives an offset from the block's start, which ListEntry expects.
S_CE_OCTANT_LIST CConvexHull::FaceOctant(int32_t octant) const {
  const uint32_t table = Half(30);
  return {table + Half(table + 4 * octant), Half(table + 4 * octant + 2)};
}

CTriangleMesh* MakeMeshResource(const void* block, uint32_t available,
                                IMemoryAllocator* allocator) {
  const uint8_t* b = static_cast<const uint8_t*>(block);
  if (!EnvelopeFits(b, available, "HVB_", 49, 40)) return nullptr;
  const uint32_t size = LoadWord(b + 12);
  if (!MeshTreeIsSound(b, size)) return nullptr;
  return BlockResourceMaker::CopyBlock<CTriangleMesh>(b, size, allocator);
}

CConvexHull* MakeHullResource(const void* block, uint32_t available, IMemoryAllocator* allocator) {
  const uint8_t* b = static_cast<const uint8_t*>(block);
  if (available >= kCeBlockEnvelope && LoadWord(b + 12) > kCeMaxHullBlock) return nullptr;
  if (!EnvelopeFits(b, available, "HLP_", 50, 64)) return nullptr;
  const uint32_t size = LoadWord(b + 12);
  if (!HullIsSound(b, size)) return nullptr;
  CConvexHull* hull = BlockResourceMaker::CopyBlock<CConvexHull>(b, size, allocator);
  if (hull == nullptr) return nullptr;
  // Only the copy is stamped, so the caller's block keeps its own version; a hull that arrives as
  // version 60 reads 51 here.
  uint8_t* copy = const_cast<uint8_t*>(hull->Bytes());
  std::memcpy(copy, "HLP_", 4);
  const uint32_t version = 51;
  std::memcpy(copy + 4, &version, 4);
  return hull;
}

}  // namespace hxgl
