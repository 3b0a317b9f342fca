/*
 * Builds and releases the stage's one ocean surface, which is replaced whole rather than adjusted
 * in place. A build drops the previous surface and creates the new one under the render lock, then
 * fills in maps, wind, scroll and colours while the record still holds null, and stores the
 * pointer last. The record's surface is therefore either null or fully set up. The record's
 * textures and water record must be filled before the build, which reads them only then.
 */
#include "game/stage/stage_water_surface.h"

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/nature/choppy_water_tile.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "game/stage/stage_services.h"

namespace {

constexpr float kSurfaceSize = 10000.0f;
constexpr float kSurfacePeriod = 100.0f;
constexpr hxgl::ChoppyWaterThreadParams kSurfaceThreads = {3, 1};
constexpr float kGravity = 980.0f;
constexpr float kWaveHeight = 10.0f;
// The second view is split (0x1) and drawn whole (0x800000).
constexpr uint32_t kModeTwoViews = 0x1;
constexpr uint32_t kModeSecondViewWhole = 0x800000;

void SetColour(float out[4], float r, float g, float b, float a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

// Gives the surface both shared maps or clears both, and keeps sharedMapsInUse in step with that
// choice.
void ShareRenderMaps(hxgl::CStatisticalOcean* surface, StageWaterTexturePair* record) {
  const StageServices& services = GetStageServices();
  const uint32_t flags = services.gameModeFlags();
  hxgl::CDX9Texture* reflection = nullptr;
  hxgl::CDX9Texture* depth = nullptr;
  // Flags 0 and 0x800001 allow sharing, 0x1 alone does not. Without it the && below stops early,
  // so waterSharedMaps is not called and the maps are cleared.
  const bool share = (flags & kModeTwoViews) == 0 || (flags & kModeSecondViewWhole) != 0;
  if (share && services.waterSharedMaps(&reflection, &depth)) {
    surface->SetMap(hxgl::OCEAN_MAP_REFLECTION, reflection);
    surface->SetMap(hxgl::OCEAN_MAP_DEPTH, depth);
    record->sharedMapsInUse = 1;
    return;
  }
  surface->SetMap(hxgl::OCEAN_MAP_REFLECTION, nullptr);
  surface->SetMap(hxgl::OCEAN_MAP_DEPTH, nullptr);
  record->sharedMapsInUse = 0;
}

void BindAreaTexture(hxgl::CStatisticalOcean* surface, const StageWaterRecord* resource) {
  if (resource == nullptr || resource->texture == nullptr) return;
  // Kinds 1 and 2 become indices 0 and 1; any other kind, 0 included, takes index 1.
  const int32_t index = resource->kind == 1 || resource->kind == 2 ? resource->kind - 1 : 1;
  // Full extents first, then their halves: extents 400 and 200 give {400, 200, 200, 100}.
  const float values[4] = {resource->extentX, resource->extentZ, resource->extentX * 0.5f,
                           resource->extentZ * 0.5f};
  GetStageServices().setOceanAreaTexture(surface, resource->texture, index, values);
}

}  // namespace

void ReleaseWaterSurface(StageWaterTexturePair* record) {
  if (record == nullptr || record->surface == nullptr) return;
  RenderLockScope lock;
  record->surface->Release();
  record->surface = nullptr;
  record->sharedMapsInUse = 0;
}

bool BuildWaterSurface(StageWaterTexturePair* record) {
  if (record == nullptr) return false;
  hxgl::CStatisticalOcean* surface = nullptr;
  {
    RenderLockScope lock;
    // The pointer is cleared straight after the release, so a failed Create leaves the record
    // empty instead of pointing at a released surface.
    if (record->surface != nullptr) record->surface->Release();
    record->surface = nullptr;
    record->sharedMapsInUse = 0;
    surface = hxgl::CStatisticalOcean::Create(nullptr, hxgl::GetGraphicsDevice(), kSurfaceSize, kSurfaceSize,
                                              kSurfacePeriod, kSurfaceThreads);
  }
  if (surface == nullptr) return false;
  // The record gets the surface only once it is set up (below): the
  // drawing thread reads the record's surface, and would otherwise draw
  // one whose textures and values are still being written.

  surface->gravityTarget = kGravity;
  // The wave patch holds a gravity of its own and may be null, so it is set apart from the
  // surface's target. A patch already at 980 is not marked dirty.
  if (hxgl::CDX9ChoppyWaterTile* patch = surface->GetWavePatch()) {
    if (patch->gravity != kGravity) {
      patch->gravity = kGravity;
      patch->MarkSpectrumDirty();
    }
  }
  surface->SetNormalMaps(record->textures[0]);
  surface->normalMapDistance = 1000.0f;
  surface->normalMapFrameRate = 15.0f;
  // The battle request's water surface setting word belongs in the wave
  // settings here; the request record has no place for it yet, so the
  // wave patch keeps the engine's own settings.

  ShareRenderMaps(surface, record);

  surface->windTarget = {0.0f, 0.0f, 200.0f, 0.0f};
  surface->computeWindHeading = 1;
  surface->SetStatisticsTextures(record->textures[1]);
  surface->scrollWrapX = 3000.0f;
  surface->scrollWrapZ = 3000.0f;
  BindAreaTexture(surface, record->waterRecord);

  surface->statisticsHeightScale = 2.0f;
  if (hxgl::CDX9ChoppyWaterTile* patch = surface->GetWavePatch()) {
    if (patch->GetWaveHeight() != kWaveHeight) patch->SetWaveHeight(kWaveHeight);
  }
  surface->waveHeightTarget = kWaveHeight;
  SetColour(surface->waterColourC, 0.1f, 0.1f, 0.1f, 1.0f);
  SetColour(surface->waterColourB, 0.4f, 0.4f, 0.5f, 100.0f);
  surface->depthFadeDistance = 100.0f;
  surface->refractionIndex = 1.333f;
  surface->fresnelBias = 0.1f;
  surface->fresnelScale = 0.6f;
  SetColour(surface->waterColourA, 0.0f, 0.1f, 0.4f, 1.0f);
  SetColour(surface->shallowColour, 0.2f, 0.3f, 0.7f, 1.0f);
  // Held until the function returns, so the pointer is stored under the same lock that guards its
  // release.
  RenderLockScope lock;
  record->surface = surface;
  return true;
}
