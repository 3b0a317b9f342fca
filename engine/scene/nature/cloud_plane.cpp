/*
 * Builds a flat grid of texture coordinates and one triangle strip over it, then fades and scrolls
 * the cloud layers drawn with it. Create yields a plane with layers but no buffers; Initialize
 * must succeed before there is a grid, and may run again to replace it. Update touches only the
 * opacity and the layer offsets, so the buffers stay as Initialize wrote them. Destroy releases
 * the buffers and returns the block to the allocator that supplied it.
 */
#include "engine/scene/nature/cloud_plane.h"

#include <cmath>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/nature_alloc.h"

namespace hxgl {

namespace {

// The nature objects (wind, trees, the sea, the sky) share one kind.
constexpr S_DX9_GD_VERTEX_ELEMENT kCloudElements[] = {{0, 0, 1, 0, 0, 0}};  // (u, v), position

// Keeps an offset within -1..1; a whole turn of the texture looks the same.
float WrapOffset(float offset) {
  // fmod keeps the sign, so 1.25 becomes 0.25 and -1.25 becomes -0.25; exactly 1 or -1 is left
  // alone.
  if (offset < -1.0f || offset > 1.0f) return std::fmod(offset, 1.0f);
  return offset;
}

}  // namespace

CCloudPlane* CCloudPlane::Create(IMemoryAllocator* allocator, uint32_t layerCount) {
  if (layerCount < 1 || layerCount > kMaxLayers) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAlignedZeroed(sizeof(CCloudPlane), 16, kNatureAllocTag);
  if (block == nullptr) return nullptr;
  CCloudPlane* plane = new (block) CCloudPlane();
  plane->SetRefCount(1);
  plane->allocator_ = allocator;
  plane->layerCount_ = layerCount;
  for (uint32_t i = 0; i < layerCount; ++i) {
    // Both speeds start at 0, so a layer stands still until they are set.
    plane->layers_[i] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, i, 128 + i};
  }
  return plane;
}

bool CCloudPlane::Initialize(const CloudPlaneParams& params, CDX9GraphicsDevice* device,
                             CDX9TexContext* textures) {
  // The old buffers go before the arguments are checked, so a failed call also loses the previous
  // grid.
  ReleaseBuffers();
  if (device == nullptr || params.columns == 0 || params.rows == 0) return false;
  if (!(params.radius > 0.0f) || !std::isfinite(params.radius)) return false;
  const uint64_t vertexCount = (uint64_t{params.columns} + 1) * (uint64_t{params.rows} + 1);
  // 65536 vertices still fit, as with 255 x 255 cells, because the highest index is then 65535.
  if (vertexCount > 0x10000u) return false;  // 16-bit indices
  const uint32_t columns = params.columns, rows = params.rows;
  const uint32_t indexCount = IndexCount(columns, rows);

  declaration_ = device->CreateVertexDeclaration(kCloudElements, 1);
  indices_ = device->CreateIndexStream(0, nullptr, indexCount * 2, kIndexFormat16, 0);
  stream_ = device->CreateVertexStream(nullptr, static_cast<uint32_t>(vertexCount) * 8, 0);
  void* vertexBytes = nullptr;
  void* indexBytes = nullptr;
  if (stream_ != nullptr) stream_->Lock(&vertexBytes);
  if (indices_ != nullptr) indices_->Lock(&indexBytes);
  // A failed creation leaves its byte pointer null too, so this test covers creation and locking;
  // only what was locked is unlocked.
  if (declaration_ == nullptr || vertexBytes == nullptr || indexBytes == nullptr) {
    if (vertexBytes != nullptr) stream_->Unlock();
    if (indexBytes != nullptr) indices_->Unlock();
    ReleaseBuffers();
    return false;
  }
  float* uv = static_cast<float*>(vertexBytes);
  for (uint32_t i = 0; i <= rows; ++i) {
    for (uint32_t j = 0; j <= columns; ++j) {
      *uv++ = static_cast<float>(j) / static_cast<float>(columns);
      *uv++ = static_cast<float>(i) / static_cast<float>(rows);
    }
  }
  stream_->Unlock();
  // One strip: each band zig-zags from the last column down to column 0;
  // bands are joined by repeating the last index of one and the first of
  // the next.
  uint16_t* out = static_cast<uint16_t*>(indexBytes);
  for (uint32_t i = 0; i < rows; ++i) {
    // The two extra indices make only triangles without area. With 2 x 2 cells the strip is 5 2 4
    // 1 3 0, then 0 8, then 8 5 7 4 6 3: 14 indices, as IndexCount gives.
    if (i > 0) {
      *out = out[-1];
      ++out;
      *out++ = static_cast<uint16_t>((i + 1) * (columns + 1) + columns);
    }
    for (uint32_t j = columns + 1; j-- > 0;) {
      *out++ = static_cast<uint16_t>((i + 1) * (columns + 1) + j);
      *out++ = static_cast<uint16_t>(i * (columns + 1) + j);
    }
  }
  indices_->Unlock();

  if (textures != nullptr) textures->AddRef();
  textures_ = textures;
  params_ = params;
  opacity = 1.0f;
  targetOpacity = 1.0f;
  opacityRate = 0.2f;
  // A radius of 1000 gives 120 here and -0.0001 below.
  curvature1 = 0.12f * params.radius;
  curvature2 = -0.1f / params.radius;
  return true;
}

void CCloudPlane::Update(float dt) {
  const float step = opacityRate * dt;
  if (opacity < targetOpacity) {
    // The clamp stops a long step from overshooting; at a rate of 0.2 a full fade takes 5 seconds.
    opacity = std::fmin(opacity + step, targetOpacity);
  } else if (opacity > targetOpacity) {
    opacity = std::fmax(opacity - step, targetOpacity);
  }
  if (!(opacity > 0.0f)) return;
  for (uint32_t i = 0; i < layerCount_; ++i) {
    CloudLayer& layer = layers_[i];
    layer.offsetU = WrapOffset(layer.offsetU - dt * layer.speedU);
    layer.offsetV = WrapOffset(layer.offsetV - dt * layer.speedV);
  }
}

void CCloudPlane::ReleaseBuffers() {
  ReleaseAndClear(&stream_);
  ReleaseAndClear(&indices_);
  HoldTexContext(&textures_, nullptr);
  // The declaration's count changes under the device's lock.
  if (declaration_ != nullptr) declaration_->Release();
  declaration_ = nullptr;
}

void CCloudPlane::Destroy() {
  ReleaseBuffers();
  // The pointer is copied first because the member must not be read after the destructor has run.
  IMemoryAllocator* allocator = allocator_;
  this->~CCloudPlane();
  allocator->Free(this);
}

}  // namespace hxgl
