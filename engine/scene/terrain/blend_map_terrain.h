#pragma once
// hxgl::CBlendMapTerrain: the terrain drawn by blending up to three layer
// textures per strip with the blend-map terrain shader. Loaded from a
// "QFTQ" file; its strips name their shader techniques by id in the file
// and by index while a shader is attached (SetShader converts both ways).

#include <cstdint>

#include "engine/scene/terrain/terrain.h"

namespace hxgl {

class CShader;
class IInputStream;

inline constexpr uint32_t kBlendMapTerrainKind = 549;

class CBlendMapTerrain final : public CTerrain {
 public:
  // A terrain with one reference, or null with nothing left allocated.
  // A null allocator means the system allocator.
  static CBlendMapTerrain* CreateFromStream(IInputStream* stream, CDX9GraphicsDevice* device,
                                            IMemoryAllocator* allocator);

  // Attaches (or with null detaches) the main shader. False, with no main
  // shader and the strips holding ids, for a shader that is not a
  // blend-map terrain shader of the terrain's kind or lacks one of the
  // strips' techniques.
  bool SetShader(CShader* shader);
  // Swaps the main shader without any conversion or check; true.
  bool ReplaceShader(CShader* shader);

  bool Initialize(CDX9GraphicsDevice* device) override;
  uint32_t GetKind() const override { return kBlendMapTerrainKind; }
  // 0x10000000 and 0x30000000 first, then the strips' other ids ascending
  // without duplicates, as many as `byteSize` holds; the count written.
  uint32_t CollectTechniqueIds(uint32_t* ids, uint32_t byteSize) const override;
  bool HasGeometryQuery() const override { return true; }
  bool UsesDistanceMorphing() const override { return true; }
  uint32_t ReservedQuery() const override { return 0; }
  void Draw(CDX9GraphicsDevice* device, const CTerrainDisplayList* list, void* objectA,
            void* objectB) override;
  void DrawSecondary(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) override;
  void DrawOverlay(CDX9GraphicsDevice* device, const CTerrainDisplayList* list) override;

  // The 16-bit id a strip's technique field stands for: the field itself
  // without a shader, else the id of the technique it indexes (0xFFFF
  // past the technique count).
  uint32_t StripTechniqueId(const S_TERRAIN_STRIP& strip) const;

  // --- fields, in order ---
  CShader* shader = nullptr;           // referenced
  CShader* secondaryShader = nullptr;  // referenced
  CDX9TexContext* extraTexturesA = nullptr;  // referenced
  CDX9TexContext* extraTexturesB = nullptr;  // referenced

 private:
  CBlendMapTerrain() = default;
  ~CBlendMapTerrain() override;
  friend class CTerrainLoader;
};

enum TERRAIN_PASS_KIND_ID : int32_t { TERRAIN_PASS_BASE = 0, TERRAIN_PASS_OVERLAY = 1, TERRAIN_PASS_SECONDARY = 2 };

// Strips [first, end) of a patch that pass kind `passKind` draws for morph
// class `morphClass` (0 when morphing is off); first == end draws none.
struct S_TERRAIN_STRIP_RANGE {
  uint32_t first, end;
};
S_TERRAIN_STRIP_RANGE TerrainStripRange(const S_TERRAIN_PATCH& patch, int32_t passKind, int32_t morphClass);

// The technique count of a shader's library and the 32-bit id of technique
// i (the first word of its option key; 0xFFFFFFFF past the count).
uint32_t ShaderTechniqueCount(const CShader* shader);
uint32_t ShaderTechniqueId(const CShader* shader, uint32_t i);

}  // namespace hxgl
