#pragma once
// CFigureSpot: the cone the deferred light pass draws as the volume of
// every spot light. Apex at the origin, opening along -Y, 16 segments
// around the axis and 16 rings along it, with a base cap.

#include <cstdint>

#include "engine/gfx/figure.h"

class CFigureSpot : public hxgl::CFigureBase {
 public:
  static constexpr uint32_t kSegments = 16;
  static constexpr uint32_t kRings = 16;
  // Apex copies, the rings, the base rim and the base centre.
  static constexpr uint32_t kVertexCount = kSegments * (kRings + 2) + 1;  // 289
  static constexpr uint32_t kIndexCount = kRings * kSegments * 6;         // 1,536
  static constexpr uint32_t kStride = 28;

  // From the engine's system allocator; count 1, or null when the memory or
  // any stream or the declaration cannot be made.
  static CFigureSpot* Create(hxgl::CDX9GraphicsDevice* device, float radius, float height);

  bool Draw(hxgl::CDX9GraphicsDevice* device) override;
  int32_t GetPrimitiveCode() const override { return hxgl::kFigurePrimitiveTriangleList; }

  float radius = 0.0f, height = 0.0f;
  uint32_t segments = kSegments, rings = kRings;

 private:
  explicit CFigureSpot(hxgl::IMemoryAllocator* allocator)
      : CFigureBase(allocator, 0xFF000000u) {}
  ~CFigureSpot() override = default;

  bool Build(hxgl::CDX9GraphicsDevice* device);
};
