/*
 * Builds the mesh of a closed cone and draws it as an indexed triangle list. Create allocates the
 * figure, stores its size and runs Build, which hands WriteCone to the base class as the vertex
 * writer and then makes the index stream itself. WriteCone and Build share one vertex order: 16
 * apex copies, 16 rings of 16, a second copy of the last ring for the cap, and the cap's centre. A
 * change to that order in one must be made in the other.
 */
#include "game/render/figure/figure_spot.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"

namespace {

void PutVertex(uint8_t* at, float x, float y, float z, const float normal[3], uint32_t color) {
  const float position[3] = {x, y, z};
  std::memcpy(at, position, 12);
  std::memcpy(at + 12, normal, 12);
  std::memcpy(at + 24, &color, 4);
}

// The side normal is square to the slope: with radius 3 and height 4 the slant is 5, and segment 0
// gets (0.8, 0.6, 0) for its edge (3, -4, 0). A cone of no size gets zero normals instead of a
// division by zero.
void WriteCone(const hxgl::CFigureBase* figure, uint8_t* out) {
  const auto* spot = static_cast<const CFigureSpot*>(figure);
  constexpr uint32_t S = CFigureSpot::kSegments;
  constexpr uint32_t R = CFigureSpot::kRings;
  const float r = spot->radius;
  const float h = spot->height;
  const float slant = std::sqrt(r * r + h * h);
  float side[S][3];
  float cosines[S], sines[S];
  for (uint32_t k = 0; k < S; ++k) {
    const float o = static_cast<float>(k) * 2.0f * hxgl::kPi / static_cast<float>(S);
    cosines[k] = std::cos(o);
    sines[k] = std::sin(o);
    // (h, r, 0) / slant turned about Y by -o.
    side[k][0] = slant > 0.0f ? h * cosines[k] / slant : 0.0f;
    side[k][1] = slant > 0.0f ? r / slant : 0.0f;
    side[k][2] = slant > 0.0f ? h * sines[k] / slant : 0.0f;
  }
  const uint32_t color = spot->GetColor();
  uint32_t n = 0;
  // The apex is a single point, yet it is stored once per segment because each copy carries its
  // own segment's normal.
  for (uint32_t k = 0; k < S; ++k) PutVertex(out + CFigureSpot::kStride * n++, 0, 0, 0, side[k], color);
  for (uint32_t j = 1; j <= R; ++j) {
    const float ringRadius = static_cast<float>(j) * r / static_cast<float>(R);
    const float y = -static_cast<float>(j) * h / static_cast<float>(R);
    for (uint32_t k = 0; k < S; ++k) {
      PutVertex(out + CFigureSpot::kStride * n++, cosines[k] * ringRadius, y, sines[k] * ringRadius, side[k],
                color);
    }
  }
  // The cap repeats the last ring's positions, since a vertex holds one normal and the cap's
  // points straight down.
  const float down[3] = {0.0f, -1.0f, 0.0f};
  for (uint32_t k = 0; k < S; ++k) {
    PutVertex(out + CFigureSpot::kStride * n++, cosines[k] * r, -h, sines[k] * r, down, color);
  }
  PutVertex(out + CFigureSpot::kStride * n, 0.0f, -h, 0.0f, down, color);
}

}  // namespace

CFigureSpot* CFigureSpot::Create(hxgl::CDX9GraphicsDevice* device, float radius, float height) {
  hxgl::IMemoryAllocator* allocator = hxgl::GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAlignedZeroed(sizeof(CFigureSpot), 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  auto* spot = new (block) CFigureSpot(allocator);
  // Both sizes must be set before Build, because WriteCone reads them from the figure.
  spot->radius = radius;
  spot->height = height;
  if (!spot->Build(device)) {
    spot->Destroy();
    return nullptr;
  }
  return spot;
}

bool CFigureSpot::Build(hxgl::CDX9GraphicsDevice* device) {
  color_ = 0xFFFFFFFFu;
  segments = kSegments;
  rings = kRings;
  if (!CFigureBase::Build(device, kVertexCount * kStride, false, WriteCone)) return false;
  constexpr uint32_t S = kSegments;
  constexpr uint32_t R = kRings;
  uint32_t indices[kIndexCount];
  uint32_t i = 0;
  for (uint32_t k = 0; k < S; ++k) {  // the apex fan
    indices[i++] = k;
    indices[i++] = S + (k + 1) % S;
    indices[i++] = S + k;
  }
  // Fifteen bands join the 16 rings with two triangles per segment. With 16 triangles in the fan
  // and 16 in the cap that makes 512, or 1,536 indices.
  for (uint32_t n = 1; n < R; ++n) {
    const uint32_t b = S * n;
    const uint32_t c = b + S;
    for (uint32_t k = 0; k < S; ++k) {
      const uint32_t next = (k + 1) % S;
      indices[i++] = b + k;
      indices[i++] = b + next;
      indices[i++] = c + k;
      indices[i++] = b + next;
      indices[i++] = c + next;
      indices[i++] = c + k;
    }
  }
  for (uint32_t k = 0; k < S; ++k) {  // the base cap
    indices[i++] = S * (R + 2);
    indices[i++] = S * (R + 1) + k;
    indices[i++] = S * (R + 1) + (k + 1) % S;
  }
  indices_ = device->CreateIndexStream(0, indices, sizeof indices, hxgl::kIndexFormat32, 0);
  return indices_ != nullptr;
}

bool CFigureSpot::Draw(hxgl::CDX9GraphicsDevice* device) {
  device->SetIndices(indices_);
  Bind(device, kStride);
  device->DrawIndexedPrimitive(hxgl::kFigurePrimitiveTriangleList, kIndexCount, 0, kVertexCount,
                               0);
  return true;
}
