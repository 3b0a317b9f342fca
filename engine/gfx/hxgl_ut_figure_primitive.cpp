/*
 * Builds and draws a figure whose vertex and index buffers are filled after creation. Create makes
 * the declaration and the streams without data and hands the figure out when no part failed. The
 * caller then writes through the lock calls and unlocks again before Draw binds the streams. One
 * flag per stream records an open lock for the unlock calls and the destructor.
 */
#include "engine/gfx/hxgl_ut_figure_primitive.h"

#include <new>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"

namespace HxglUT {

CFigurePrimitive* CFigurePrimitive::Create(hxgl::IMemoryAllocator* allocator,
                                           hxgl::CDX9GraphicsDevice* device,
                                           const hxgl::S_DX9_GD_VERTEX_ELEMENT* elements,
                                           uint32_t elementCount,
                                           uint32_t vertexCount, uint32_t indexCount,
                                           int32_t primitiveCode) {
  if (device == nullptr || elements == nullptr || vertexCount == 0) return nullptr;
  // The allocator goes in by address and may be changed by the call, so the constructor has to be
  // given it afterwards.
  void* block = AllocBlock(&allocator, sizeof(CFigurePrimitive));
  if (block == nullptr) return nullptr;
  auto* figure = new (block) CFigurePrimitive(allocator);
  figure->vertexCount_ = vertexCount;
  figure->indexCount_ = indexCount;
  figure->primitiveCode_ = primitiveCode;
  device->AddRef();
  figure->device_ = device;
  figure->decl_ = device->CreateVertexDeclaration(elements, elementCount);
  figure->vertices_ = device->CreateVertexStream(nullptr, vertexCount * kStride, 0);
  bool made = figure->decl_ != nullptr && figure->vertices_ != nullptr;
  if (made && indexCount > 0) {
    figure->indices_ =
        device->CreateIndexStream(0, nullptr, indexCount * 4, hxgl::kIndexFormat32, 0);
    made = figure->indices_ != nullptr;
  }
  if (!made) {
    // Parts are stored on the figure as they are made, so one Destroy also undoes a half-finished
    // creation.
    figure->Destroy();
    return nullptr;
  }
  return figure;
}

CFigurePrimitive::~CFigurePrimitive() {
  // Has to happen here: the base destructor, which releases the streams, runs after this one.
  if (verticesLocked_ != 0) UnlockVertices();
  if (indicesLocked_ != 0) UnlockIndices();
}

bool CFigurePrimitive::Draw(hxgl::CDX9GraphicsDevice* device) {
  if (vertexCount_ < 1) return true;
  Bind(device, kStride);
  if (indices_ == nullptr) {
    // The device gets a vertex count, not a primitive count: two unindexed list triangles pass 6.
    device->DrawPrimitive(static_cast<uint32_t>(primitiveCode_), vertexCount_, 0);
  } else {
    device->SetIndices(indices_);
    device->DrawIndexedPrimitive(static_cast<uint32_t>(primitiveCode_), indexCount_, 0,
                                 vertexCount_, 0);
  }
  return true;
}

void* CFigurePrimitive::LockVertices() {
  void* data = nullptr;
  if (vertices_ != nullptr) vertices_->Lock(&data);
  // A failed lock leaves the flag clear, so the matching unlock skips the stream.
  if (data != nullptr) verticesLocked_ = 1;
  return data;
}

void CFigurePrimitive::UnlockVertices() {
  if (vertices_ != nullptr && verticesLocked_ != 0) vertices_->Unlock();
  verticesLocked_ = 0;
}

void* CFigurePrimitive::LockIndices() {
  void* data = nullptr;
  if (indices_ != nullptr) indices_->Lock(&data);
  if (data != nullptr) indicesLocked_ = 1;
  return data;
}

void CFigurePrimitive::UnlockIndices() {
  if (indices_ != nullptr && indicesLocked_ != 0) indices_->Unlock();
  indicesLocked_ = 0;
}

}  // namespace HxglUT
