#pragma once
// HxglUT::CFigurePrimitive: a figure of the engine utility whose vertices
// (44 bytes each) and 32-bit indices the caller writes through locks the
// figure keeps track of, so that destroying a figure in the middle of a
// fill never leaves a buffer locked.

#include <cstdint>

#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/figure.h"

namespace HxglUT {

class CFigurePrimitive : public hxgl::CFigureBase {
 public:
  static constexpr uint32_t kStride = 44;

  // `indexCount` 0 makes a figure drawn without indices; the declaration is
  // the device's shared one for `elements`. Allocator null: the system's default allocator. Null
  // when any part cannot be made.
  static CFigurePrimitive* Create(hxgl::IMemoryAllocator* allocator,
                                  hxgl::CDX9GraphicsDevice* device,
                                  const hxgl::S_DX9_GD_VERTEX_ELEMENT* elements,
                                  uint32_t elementCount, uint32_t vertexCount,
                                  uint32_t indexCount, int32_t primitiveCode);

  // Nothing without vertices; binds the declaration and stream 0 (stride
  // 44), then draws the vertices, or the indices when there are any.
  bool Draw(hxgl::CDX9GraphicsDevice* device) override;
  int32_t GetPrimitiveCode() const override { return primitiveCode_; }

  // The stream's bytes, or null; the figure remembers the lock.
  void* LockVertices();
  void UnlockVertices();
  void* LockIndices();
  void UnlockIndices();

  bool IsVertexStreamLocked() const { return verticesLocked_ != 0; }
  bool IsIndexStreamLocked() const { return indicesLocked_ != 0; }
  uint32_t GetVertexCount() const { return vertexCount_; }
  uint32_t GetIndexCount() const { return indexCount_; }

 private:
  CFigurePrimitive(hxgl::IMemoryAllocator* allocator) : CFigureBase(allocator, 0xFFFFFFFFu) {}
  // Unlocks a stream still locked, then the base releases the rest.
  ~CFigurePrimitive() override;

  uint32_t vertexCount_ = 0;
  uint32_t indexCount_ = 0;
  int32_t primitiveCode_ = hxgl::kFigurePrimitiveTriangleList;
  uint8_t verticesLocked_ = 0;
  uint8_t indicesLocked_ = 0;
};

}  // namespace HxglUT
