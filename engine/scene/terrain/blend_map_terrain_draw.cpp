// Drawing a blend-map terrain's display list: the base, secondary and
// overlay passes.

#include "engine/scene/terrain/blend_map_terrain.h"

namespace hxgl {

void CBlendMapTerrain::Draw(CDX9GraphicsDevice*, const CTerrainDisplayList*, void*, void*) {}
void CBlendMapTerrain::DrawSecondary(CDX9GraphicsDevice*, const CTerrainDisplayList*) {}
void CBlendMapTerrain::DrawOverlay(CDX9GraphicsDevice*, const CTerrainDisplayList*) {}

}  // namespace hxgl
