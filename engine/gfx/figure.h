#pragma once
// hxgl::CFigureBase and the pre-built figures: a plane, a box and a sphere
// that deferred-lighting and debug passes draw as light volumes and
// markers. Each keeps its own vertex stream, declaration and (the sphere)
// index stream, and draws itself with one call through the device. Their
// streams are static, so figures survive device resets.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IMemoryAllocator;

// Primitive code every figure draws with: a triangle list.
inline constexpr int32_t kFigurePrimitiveTriangleList = 3;

class CFigureBase : public CResource {
 public:
  // Slot 2: runs the destructor and frees through the figure's allocator.
  void Destroy() override;
  // Slot 3: binds the figure's declaration and streams and draws it; true.
  virtual bool Draw(CDX9GraphicsDevice* device) = 0;
  // Slot 4: the primitive code the figure draws with.
  virtual int32_t GetPrimitiveCode() const = 0;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  CDX9VertexStream* GetVertexStream() const { return vertices_; }
  CDX9IndexStream* GetIndexStream() const { return indices_; }
  CDX9VertexDeclaration* GetDeclaration() const { return decl_; }
  uint32_t GetColor() const { return color_; }

 protected:
  CFigureBase(IMemoryAllocator* allocator, uint32_t color);
  // A zeroed 16-aligned block for a figure; a null *allocator becomes the
  // system's default one. Null when there is no room.
  static void* AllocBlock(IMemoryAllocator** allocator, size_t bytes);
  // Releases the streams, the declaration and the device reference.
  ~CFigureBase() override;

  // Creates the static vertex stream of `bytes` and the declaration and
  // lets `write` fill the locked vertices; on success keeps a reference on
  // the device. False on any failure (what was made is released by the
  // destructor).
  bool Build(CDX9GraphicsDevice* device, uint32_t bytes, bool withTexcoord,
             void (*write)(const CFigureBase* figure, uint8_t* vertices));
  // Binds the declaration and stream 0 with `stride`.
  void Bind(CDX9GraphicsDevice* device, uint32_t stride) const;

  CDX9GraphicsDevice* device_ = nullptr;  // a reference is held
  IMemoryAllocator* allocator_;
  CDX9VertexDeclaration* decl_ = nullptr;
  CDX9VertexStream* vertices_ = nullptr;
  CDX9IndexStream* indices_ = nullptr;
  uint32_t color_;  // A<<24 | R<<16 | G<<8 | B in every vertex
};

// Allocator null: the system's default allocator. Results have a count of
// 1, or are null.
class CFigurePlane : public CFigureBase {
 public:
  // w x h facing +Z, two triangles with texture coordinates.
  static CFigurePlane* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                              uint32_t color, float width, float height);
  bool Draw(CDX9GraphicsDevice* device) override;
  int32_t GetPrimitiveCode() const override { return kFigurePrimitiveTriangleList; }

  float width = 0.0f, height = 0.0f;

 private:
  using CFigureBase::CFigureBase;
  ~CFigurePlane() override = default;
};

class CFigureBox : public CFigureBase {
 public:
  // Twelve triangles around the origin, face normals on every vertex.
  static CFigureBox* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device, float width,
                            float height, float depth);
  bool Draw(CDX9GraphicsDevice* device) override;
  int32_t GetPrimitiveCode() const override { return kFigurePrimitiveTriangleList; }

  float width = 0.0f, height = 0.0f, depth = 0.0f;

 private:
  using CFigureBase::CFigureBase;
  ~CFigureBox() override = default;
};

class CFigureSphere : public CFigureBase {
 public:
  static constexpr uint32_t kSlices = 8;
  static constexpr uint32_t kStacks = 8;
  static constexpr uint32_t kVertexCount = kSlices * (kStacks - 1) + 2;       // 58
  static constexpr uint32_t kIndexCount = (kStacks * 6 - 6) * kSlices;       // 336

  // Poles on the y axis, 8 slices and 8 stacks, 32-bit indices.
  static CFigureSphere* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                               float radius);
  bool Draw(CDX9GraphicsDevice* device) override;
  int32_t GetPrimitiveCode() const override { return kFigurePrimitiveTriangleList; }

  float radius = 0.0f;
  uint32_t slices = kSlices, stacks = kStacks;

 private:
  using CFigureBase::CFigureBase;
  ~CFigureSphere() override = default;
};

}  // namespace hxgl
