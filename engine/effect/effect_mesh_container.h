#pragma once
// hxgl::CEffectMeshContainer: the meshes of an "ME1G" effect mesh file,
// loaded for the mesh particles, which draw one of its draw parts per
// particle with instancing. Every mesh's declaration starts with the five
// per-particle elements on stream 1 (a 64-byte record a particle), then
// the mesh's own elements on stream 0.
//
// File (little-endian): "ME1G", a zero word, a word not read, u16 mesh
// count, u16 draw part count; then each mesh (u32 element count n <= 11,
// n elements of 8 bytes, vertex count and stride, index count and format
// (2: 32-bit, 1: 16-bit, else one byte, widened to 16 bits at load),
// vertex bytes, index bytes); then
// 16-byte draw parts (u32 mesh index, u32 primitive type, u16 minimum
// vertex, u16 vertex count, u16 start index, u16 index count).
//
// Buffers are made through a callback so that a caller could place them
// elsewhere; the default one gives each mesh buffers of its own.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IInputStream;
class IMemoryAllocator;

inline constexpr uint32_t kEffectMeshMaxElements = 11;
inline constexpr uint32_t kEffectMeshInstanceElements = 5;
inline constexpr uint32_t kEffectMeshInstanceBytes = 64;

struct S_EFFECT_MESH_VERTEX_INFO {
  uint32_t count;
  uint32_t stride;
};
struct S_EFFECT_MESH_INDEX_INFO {
  uint32_t count;
  uint32_t format;  // 2: 32-bit, 1: 16-bit, other: one byte an index (made 16-bit)
};
struct S_EFFECT_MESH_VERTEX_PLACE {
  CDX9VertexStream* buffer;
  uint32_t offset;
};
struct S_EFFECT_MESH_INDEX_PLACE {
  CDX9IndexStream* buffer;
  uint32_t offset;
};

class ICreateEffectMeshContainerCallBack {
 public:
  virtual ~ICreateEffectMeshContainerCallBack() = default;
  // True when the buffer was made and every byte of it read.
  virtual bool CreateVertexStream(S_EFFECT_MESH_VERTEX_PLACE* out, uint32_t* bytesRead,
                                  const S_EFFECT_MESH_VERTEX_INFO& info, IInputStream* stream,
                                  CDX9GraphicsDevice* device) = 0;
  virtual bool CreateIndexStream(S_EFFECT_MESH_INDEX_PLACE* out, uint32_t* bytesRead,
                                 const S_EFFECT_MESH_INDEX_INFO& info, IInputStream* stream,
                                 CDX9GraphicsDevice* device) = 0;
};

// Each mesh's own vertex and index buffer, offsets 0.
ICreateEffectMeshContainerCallBack* DefaultEffectMeshCallBack();

struct S_EFFECT_MESH_ENTRY {
  CDX9VertexDeclaration* declaration;
  CDX9VertexStream* vertices;
  CDX9IndexStream* indices;
  uint32_t stride;
  uint32_t vertexOffset;
  uint32_t indexOffset;  // added to every draw part's start index
};

// On a 16-byte boundary: the draw commands name a part by its address / 16.
struct alignas(16) S_EFFECT_MESH_DRAW_PART {
  S_EFFECT_MESH_ENTRY* mesh;
  uint32_t primitiveType;  // 0 point list .. 5 triangle fan
  uint16_t minVertex;
  uint16_t vertexCount;
  uint16_t startIndex;
  uint16_t indexCount;
};

class CEffectMeshContainer : public CSafeResource {
 public:
  // Null (everything built released) for no stream, a bad header, too many
  // elements, a short read, a refused buffer or declaration, or a draw
  // part naming no mesh. Null allocator: the system's.
  static CEffectMeshContainer* CreateFromStream(CDX9GraphicsDevice* device, IInputStream* stream,
                                                IMemoryAllocator* allocator);
  void Destroy() override;

  uint32_t MeshCount() const { return meshCount_; }
  uint32_t DrawPartCount() const { return drawPartCount_; }
  const S_EFFECT_MESH_ENTRY* Mesh(uint32_t i) const { return i < meshCount_ ? &meshes_[i] : nullptr; }
  const S_EFFECT_MESH_DRAW_PART* DrawPart(uint32_t i) const {
    return i < drawPartCount_ ? &parts_[i] : nullptr;
  }

 private:
  CEffectMeshContainer() = default;
  ~CEffectMeshContainer() override = default;

  uint32_t meshCount_ = 0;      // built
  uint32_t drawPartCount_ = 0;  // read
  IMemoryAllocator* allocator_ = nullptr;
  S_EFFECT_MESH_ENTRY* meshes_ = nullptr;
  S_EFFECT_MESH_DRAW_PART* parts_ = nullptr;
};

}  // namespace hxgl
