#pragma once
// hxgl::CCloudPlane: a large curved grid high above the stage, textured with
// one or two scrolling cloud layers and faded in and out as the weather
// changes. The plane holds the grid's buffers, its shape, its layers and
// its opacity; the cloud shader turns it into shader parameters and draws
// it.

#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9TexContext;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IMemoryAllocator;

// One scrolling cloud layer.
struct CloudLayer {
  float scaleU;   // 1.0
  float scaleV;   // 1.0
  float offsetU;  // kept within -1..1
  float offsetV;
  float speedU;   // offset change per second (subtracted)
  float speedV;
  uint32_t textureIndex;  // index into the texture set: the layer number
  uint32_t bindingCode;   // 128 + the layer number
};

// The eight words of Initialize: grid size, then six floats.
struct CloudPlaneParams {
  uint32_t columns;
  uint32_t rows;
  float shape;
  float radius;
  float offsetX;
  float offsetY;
  float scaleX;
  float scaleY;
};
static_assert(sizeof(CloudPlaneParams) == 32);

class CCloudPlane : public CSafeResource {
 public:
  static constexpr uint32_t kMaxLayers = 2;

  // A plane of 1 or 2 layers with one reference, taken from `allocator`
  // (null: the system's); null for other layer counts or no memory.
  static CCloudPlane* Create(IMemoryAllocator* allocator, uint32_t layerCount);

  // Makes the grid's declaration, stream ((columns + 1) x (rows + 1)
  // vertices (u, v)) and index strip, keeps a reference to the texture set
  // (may be null: the plane is then never drawn) and copies the
  // parameters. False for a grid of no cells, one too large for 16-bit
  // indices, a radius that is not above 0, no device, or a buffer that
  // cannot be made; the plane then holds no buffers.
  bool Initialize(const CloudPlaneParams& params, CDX9GraphicsDevice* device, CDX9TexContext* textures);

  // Moves the opacity towards its target by rate x dt and, while the plane
  // is visible, scrolls the layers.
  void Update(float dt);

  void Destroy() override;

  // Indices of the strip and triangles it draws.
  static uint32_t IndexCount(uint32_t columns, uint32_t rows) { return 2 * rows * (columns + 2) - 2; }
  uint32_t GetLayerCount() const { return layerCount_; }
  CloudLayer* GetLayer(uint32_t i) { return i < layerCount_ ? &layers_[i] : nullptr; }
  const CloudLayer* GetLayer(uint32_t i) const { return i < layerCount_ ? &layers_[i] : nullptr; }
  CDX9VertexDeclaration* GetDeclaration() const { return declaration_; }
  CDX9VertexStream* GetStream() const { return stream_; }
  CDX9IndexStream* GetIndices() const { return indices_; }
  CDX9TexContext* GetTextures() const { return textures_; }
  const CloudPlaneParams& GetParams() const { return params_; }
  // Moves the grid (its corner at x, z) without rebuilding it: the stage
  // keeps the clouds centred on the camera.
  void SetGridOrigin(float x, float z) {
    params_.offsetX = x;
    params_.offsetY = z;
  }

  // Set by the stage.
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float opacity = 1.0f;
  float targetOpacity = 1.0f;
  float opacityRate = 0.2f;
  float curvature1 = 1.0f;   // 0.12 x R once initialised
  float curvature2 = 0.1f;   // -0.1 / R once initialised
  float parameter4 = 1.0f;
  float parameter5 = 0.0f;

 private:
  CCloudPlane() = default;
  ~CCloudPlane() override = default;
  void ReleaseBuffers();

  IMemoryAllocator* allocator_ = nullptr;
  CDX9VertexDeclaration* declaration_ = nullptr;
  CDX9VertexStream* stream_ = nullptr;
  CDX9IndexStream* indices_ = nullptr;
  CDX9TexContext* textures_ = nullptr;
  CloudPlaneParams params_ = {};
  uint32_t layerCount_ = 0;
  CloudLayer layers_[kMaxLayers] = {};
};

}  // namespace hxgl
