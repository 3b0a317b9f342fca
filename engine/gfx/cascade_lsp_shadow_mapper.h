#pragma once
// hxgl::CCascadeLSPShadowMapper: the shadow mapper with up to four
// cascades. The camera's view range is cut at split distances into slices;
// each slice gets its own light matrix, warped by a light-space perspective
// when the light is far enough from the view direction, and the cascades
// are packed as tiles into one shadow texture (or use one texture each).
//
// The fitting runs on the cascaded shadow-map channel's worker, which calls
// back into this mapper through CascadeLSPShadowMapperOps(); the channel is
// created with that table. Per frame: Reset, Compute (submits the job),
// Finalize (applies the result, lays the tiles out for the active cascades
// and builds the split planes), passes per active cascade, receivers.
//
// The channel's camera block, as this mapper fills and reads it:
//   0-3 eye, 4-7 target, 8 field of view (vertical, radians), 9 aspect,
//   10 near, 11 far, 12 t_warp, 13 t_near.
// The light block: 0-3 the light direction.
// The cascade settings' values per cascade: split, the warp's n (0: chosen
// automatically), the minimum n, keep-nearest-depth; the settings' mapper
// flag asks for the automatic n.

#include <cstdint>

#include "engine/core/threads/shadow_map_records.h"
#include "engine/gfx/shadow_mapper.h"

namespace hxgl {

class CCascadeLSPShadowMapChannel;
class CShadowMapChannelResult;
struct CascadeShadowMapperOps;

// Tile rectangle {x, y, width, height} in texels.
struct S_SHADOW_TILE_RECT {
  int32_t x, y, width, height;
};

class CCascadeLSPShadowMapper : public CShadowMapper {
 public:
  static CCascadeLSPShadowMapper* Create(IMemoryAllocator* allocator, uint32_t cascades);

  bool SetShadowTarget(CDX9Texture* texture, CDX9Surface* companion) override;
  void Compute(const void* visibleSet) override;
  void Finalize() override;
  ShadowFitVisitor GetFitVisitor(uint32_t mode) override;
  ShadowCollectVisitor GetCollectVisitor(uint32_t mode) override;
  bool Reset() override;
  void SetReceiverParameters(CShader* shader) override;
  virtual const S_MATRIX44* GetCascadeMatrix(uint32_t i) const;  // 17

  // One texture per cascade (null entries: none); null goes back to the
  // one shared texture.
  void SetCascadeTextures(CDX9Texture* const* textures);
  // The channel and the result its jobs fill (references taken).
  void SetChannel(CCascadeLSPShadowMapChannel* channel, CShadowMapChannelResult* result);
  // Lays out the tiles of the cascades in `mask`; the others get {0, 0, 1,
  // 1}. Also recomputes the tile transforms.
  void LayoutTiles(uint32_t mask);

  // --- fields, in order (after the plain mapper's) ---
  S_MATRIX44 cascadeMatrices[4] = {};
  S_VECTOR4 depthPlane{};   // "vS2VZ"
  S_VECTOR4 splitDiffs{};   // "vSMDF"
  S_VECTOR4 tileTransforms[4] = {};
  S_VECTOR4 separateSizes[4][2] = {};
  S_VECTOR4 lightPlaneRows[4][3] = {};
  S_VECTOR4 cascadeTreeRows[4][2] = {};
  S_SHADOW_SPLIT_RECORD splits{};
  S_SHADOW_TILE_RECT tiles[4] = {};
  uint8_t singleClear = 1;
  uint8_t separateTargets = 0;
  CDX9Texture* cascadeTextures[4] = {};  // referenced
  CCascadeLSPShadowMapChannel* channel = nullptr;  // referenced
  CShadowMapChannelResult* result = nullptr;       // referenced
  uint8_t jobPending = 0;
  // Thresholds on |view . light| below which the cascades are warped and
  // the automatic n takes the near-far form.
  float warpThreshold = 0.9f;
  float nearThreshold = 0.5f;

 protected:
  explicit CCascadeLSPShadowMapper(IMemoryAllocator* allocator);
  friend class CShadowMapper;
  ~CCascadeLSPShadowMapper() override;

  const S_MATRIX44* PassMatrix(uint32_t cascade) const override;
  void PassRect(uint32_t cascade, int32_t rect[4]) const override;
  CDX9Texture* PassTexture(uint32_t cascade) const override;
  bool TakeClear(uint32_t cascade) override;
};

// The cascade fitting and the mapper's fields as the channel's worker and
// ApplyResult need them; every entry is set.
const CascadeShadowMapperOps* CascadeLSPShadowMapperOps();

// The columns and rows of n tiles in a W x H texture.
void ShadowTileGrid(uint32_t n, uint32_t width, uint32_t height, uint32_t* columns, uint32_t* rows);

}  // namespace hxgl
