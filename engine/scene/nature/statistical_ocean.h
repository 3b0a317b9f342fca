#pragma once
// The engine's ocean interface and the statistical ocean, the sea of the
// battle stages: it owns the wave patch, the ring of grid streams, the
// instance streams and the tile index buffer, eases the wave parameters
// towards the stage's targets once a frame, and answers height queries.
//
// Sections: the ocean interface, the statistical ocean.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/nature/choppy_water_tile.h"
#include "engine/scene/nature/ocean_tile_mesh.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9TexContext;
class CDX9Texture;
class COceanShader;
class CDX9VertexDeclaration;
class CDX9VertexStream;
class IMemoryAllocator;
struct S_CAMERA;

// ---------------------------------------------------- the ocean interface ---

// The single maps of an ocean, in sampler order after the normal maps.
enum OCEAN_MAP_ID : uint32_t {
  OCEAN_MAP_REFLECTION,
  OCEAN_MAP_REFRACTION,
  OCEAN_MAP_DEPTH,
  OCEAN_MAP_EXTRA,
  OCEAN_MAP_THIRD,
  kOceanMaps
};

class COcean : public CSafeResource {
 public:
  // Slot 3: once a frame with the frame time in seconds.
  virtual bool Update(float dt) = 0;
  // Slot 4: the visible sea through `shader` for the camera of the view
  // being drawn.
  virtual bool Draw(COceanShader* shader, const S_CAMERA& camera) = 0;
  // Slots 5-9: see ocean_surface_query.h. Positions give x and z; y is
  // written.
  virtual float GetHeight(S_VECTOR4* position) = 0;
  virtual float GetHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal) = 0;
  virtual bool GetSurfaceHeight(S_VECTOR4* position, const S_CAMERA* camera) = 0;
  virtual bool GetSurfaceHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal, const S_CAMERA* camera) = 0;
  virtual float GetWaveAmplitude() = 0;

  // Written by the stage between frames.
  double time = 0.0;
  float seaLevel = 0.0f;
  float waterColourA[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float waterColourB[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float waterColourC[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  float waterColourD[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // kept for the stage
  float normalMapDistance = 1000.0f;
  float normalMapFrameRate = 1.0f;
  float windHeading = 0.0f;  // degrees, written by Update
  float fresnelBias = 0.1f;
  float fresnelScale = 1.0f;
  float refractionIndex = 1.33299f;
  float depthFadeDistance = 100.0f;
  uint8_t useSceneCameraForRefraction = 0;
  uint8_t frozen = 0;
  float animation[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float foamColour[4] = {0.2f, 0.2f, 0.5f, 1.0f};
  float shallowColour[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float foamScalar = 0.1f;

  // The seven textures the ocean shader binds, each held by a reference of
  // the ocean's own: the animated normal-map list, the reflection,
  // refraction, depth, extra and third projected maps, the animated
  // texture list (sampled at textureIndex).
  void SetNormalMaps(CDX9TexContext* maps);
  void SetMap(uint32_t which, CDX9Texture* map);
  void SetAnimatedTextures(CDX9TexContext* list);
  CDX9TexContext* NormalMaps() const { return normalMaps_; }
  CDX9Texture* Map(uint32_t which) const { return which < kOceanMaps ? maps_[which] : nullptr; }
  CDX9TexContext* AnimatedTextures() const { return animatedTextures_; }
  int32_t textureIndex = -1;

 protected:
  COcean() = default;
  ~COcean() override;

  CDX9GraphicsDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;

 private:
  CDX9TexContext* normalMaps_ = nullptr;
  CDX9Texture* maps_[kOceanMaps] = {};
  CDX9TexContext* animatedTextures_ = nullptr;
};

// ---------------------------------------------------- the statistical ocean ---

class CStatisticalOcean : public COcean {
 public:
  static constexpr uint32_t kRingSize = 2;

  // A referenced ocean whose wave patch runs its first pass, or null when
  // a buffer, declaration or the patch cannot be made. The far distance and
  // the instance capacity follow the nature view distance. The stage uses
  // Lx = Lz = 10,000, T = 100 and threads {3, 1}.
  static CStatisticalOcean* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device, float sizeX,
                                   float sizeZ, float period, const ChoppyWaterThreadParams& threads);

  void Destroy() override;
  // Collects the finished grid into this frame's grid stream (unless
  // frozen), advances the time, eases the parameters, kicks the next pass.
  bool Update(float dt) override;
  // The tiles in view out to the far distance, instanced, then one flat
  // quad to the horizon; nothing when the sea is not in view.
  bool Draw(COceanShader* shader, const S_CAMERA& camera) override;
  float GetHeight(S_VECTOR4* position) override;
  float GetHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal) override;
  bool GetSurfaceHeight(S_VECTOR4* position, const S_CAMERA* camera) override;
  bool GetSurfaceHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal, const S_CAMERA* camera) override;
  float GetWaveAmplitude() override;

  // The level of a tile whose centre lies `distance` ahead of the eye.
  uint32_t SelectLevel(float distance) const { return SelectOceanLevel(thresholds_, distance); }
  // Makes the texture-coordinate stream and the declaration that reads it;
  // false when either cannot be made (the ocean then draws without).
  bool CreateTexcoordStream();

  CDX9ChoppyWaterTile* GetWavePatch() const { return tile_; }
  const OceanGridBox& GetBox() const { return box_; }
  float GetFarDistance() const { return farDistance_; }
  uint32_t GetInstanceCapacity() const { return instanceCapacity_; }
  uint32_t GetGridRingIndex() const { return gridRing_; }
  CDX9VertexStream* GetGridStream(uint32_t slot) const { return slot < kRingSize ? gridStreams_[slot] : nullptr; }
  CDX9VertexStream* GetTexcoordStream() const { return texcoordStream_; }
  CDX9VertexDeclaration* GetTileDeclaration() const { return tileDeclaration_; }
  CDX9IndexStream* GetTileIndices() const { return tileIndices_; }
  CDX9IndexStream* GetFarQuadIndices() const { return farQuadIndices_; }
  const float* GetThresholds() const { return thresholds_; }

  // Targets and rates the stage writes; Update eases the wave patch
  // towards the targets by rate x (dt / rate divisor).
  S_VECTOR4 windTarget = {0.0f, 0.0f, 0.0f, 0.0f};
  float windSpeedTarget = 0.0f;
  float windSpeedRate = 0.0f;
  float windTurnRate = 0.0f;  // radians about y
  float choppinessTarget = 0.0f;
  float choppinessRate = 0.0f;
  float gravityTarget = 980.0f;
  float gravityRate = 0.0f;
  float smallWaveLengthTarget = 0.0f;
  float smallWaveLengthRate = 0.0f;
  float waveHeightTarget = 0.0f;
  float waveHeightRate = 0.0f;
  float scrollWrapX = 0.0f;
  float scrollWrapZ = 0.0f;
  S_VECTOR4 scrollVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
  float scrollOffsetU = 0.0f;
  float scrollOffsetV = 0.0f;
  uint8_t alignScrollWithWind = 0;
  uint8_t computeWindHeading = 0;
  S_VECTOR4 headingReference = {0.0f, 0.0f, 1.0f, 0.0f};
  float statisticsTextureScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float rateDivisor = 1.0f;
  float statisticsHeightScale = 1.0f;
  int32_t statisticsTextureIndex = -1;
  // Asked for each tile in view with its centre, box, the camera, its
  // level and `tileFilterData`; true skips the tile.
  bool (*tileFilter)(const S_VECTOR4& centre, const OceanGridBox& box, const S_CAMERA& camera, uint32_t level,
                     void* data) = nullptr;
  void* tileFilterData = nullptr;
  // Tiles listed by the last Draw (the far quad not counted).
  uint32_t GetDrawnTileCount() const { return drawnTiles_; }
  // The statistics texture list (referenced), sampled at its index.
  void SetStatisticsTextures(CDX9TexContext* list);
  CDX9TexContext* StatisticsTextures() const { return statisticsTextures_; }
  float GetSizeX() const { return sizeX_; }
  float GetSizeZ() const { return sizeZ_; }

 private:
  CStatisticalOcean() = default;
  ~CStatisticalOcean() override = default;
  bool Initialize(float sizeX, float sizeZ, float period, const ChoppyWaterThreadParams& threads);
  void ReleaseAll();
  void EaseParameters(float dt);
  void DrawSea(COceanShader* shader, const S_CAMERA& camera);
  struct OceanSurfaceView View() const;

  uint32_t gridRing_ = 0;
  uint32_t farQuadRing_ = 0;
  CDX9VertexDeclaration* tileDeclaration_ = nullptr;
  CDX9VertexDeclaration* farQuadDeclaration_ = nullptr;
  CDX9VertexStream* gridStreams_[kRingSize] = {};
  CDX9IndexStream* tileIndices_ = nullptr;
  float period_ = 0.0f;
  float sizeX_ = 0.0f;
  float sizeZ_ = 0.0f;
  float farDistance_ = 0.0f;
  CDX9VertexStream* texcoordStream_ = nullptr;
  CDX9TexContext* statisticsTextures_ = nullptr;
  CDX9ChoppyWaterTile* tile_ = nullptr;
  OceanGridBox box_ = {};
  float thresholds_[kOceanLevelCount] = {};
  uint32_t indexCount_ = 0;
  CDX9VertexStream* farQuadStreams_[kRingSize] = {};
  CDX9IndexStream* farQuadIndices_ = nullptr;
  uint32_t instanceCapacity_ = 0;
  uint32_t instanceRing_ = 0;
  CDX9VertexStream* instanceStreams_[kRingSize] = {};
  const OceanTileRange** instanceRanges_ = nullptr;  // instance capacity entries
  uint32_t drawnTiles_ = 0;
};

}  // namespace hxgl
