/*
 * Builds the objects of a stage's sky from blobs already in memory and stores them in one
 * StageSkyObjects record. The clouds, the stars and the dome have a builder each, and these do not
 * depend on one another; within a builder the textures come first, because planes and star fields
 * are made with them. Objects go into the record as they are made, so after a failure partway
 * ReleaseStageSkyObjects still finds them. The water texture pair is loaded into a separate record
 * by the same texture path.
 */
#include "game/stage/stage_sky_objects.h"

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader.h"
#include "engine/scene/nature/cloud_plane.h"
#include "engine/scene/nature/cloud_plane_shader.h"
#include "engine/scene/nature/sky_plane.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "engine/scene/nature/star_field.h"
#include "engine/scene/nature/star_shader.h"
#include "game/data/archive/linkdata_container.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_water_surface.h"

namespace {

// A missing or empty blob gives null without reaching the service, and callers treat null as a
// failure. The result's reference passes to the caller, which adopts it or stores it directly.
hxgl::CDX9TexContext* ReadTextures(const void* blob, uint32_t size) {
  if (blob == nullptr || size == 0) return nullptr;
  return GetStageServices().createFilteredTexContext(blob, size);
}

bool MakePlane(StageSkyObjects* sky, int32_t i, float size, hxgl::CDX9GraphicsDevice* device) {
  hxgl::CCloudPlane* plane = hxgl::CCloudPlane::Create(hxgl::GetSystemAllocator(), hxgl::CCloudPlane::kMaxLayers);
  if (plane == nullptr) return false;
  // Stored before Initialize so that a plane whose set-up fails is still released with the record.
  sky->cloudPlanes[i] = plane;
  // The grid's origin puts the start point at its centre.
  const float half = static_cast<float>(kCloudPlaneCells) * kCloudCellSize * 0.5f;
  // Sixteen cells of 4,000 span 64,000, so half is 32,000 and, with the start point at 32,000 on
  // both axes, the grid's origin comes out at 0, 0.
  const hxgl::CloudPlaneParams params{kCloudPlaneCells,
                                      kCloudPlaneCells,
                                      2.0f,
                                      size,
                                      kCloudPlaneStart[0] - half,
                                      kCloudPlaneStart[2] - half,
                                      kCloudCellSize,
                                      kCloudCellSize};
  if (!plane->Initialize(params, device, sky->deviceTextures)) return false;
  // Layer 0 gets scale 2 and layer 1 scale 4, the same in both directions. kCloudLayerScales needs
  // an entry for every layer the plane reports.
  for (uint32_t layer = 0; layer < plane->GetLayerCount(); ++layer) {
    plane->GetLayer(layer)->scaleU = kCloudLayerScales[layer];
    plane->GetLayer(layer)->scaleV = kCloudLayerScales[layer];
  }
  const float centre[4] = {kCloudPlaneStart[0], kCloudPlaneStart[1], kCloudPlaneStart[2], 1.0f};
  GetStageServices().placeCloudPlane(plane, centre);
  return true;
}

}  // namespace

bool BuildCloudLayers(const void* textureBlob, uint32_t textureSize, StageSkyObjects* sky, const void* shaderBlob,
                      uint32_t shaderSize, float renderScale) {
  if (sky == nullptr) return false;
  // The new context replaces the old one even when it is null, so a failed read leaves the field
  // empty and not with stale textures.
  hxgl::AdoptTexContext(&sky->cloudTextures, ReadTextures(textureBlob, textureSize));
  if (sky->cloudTextures == nullptr) return false;
  hxgl::AdoptTexContext(&sky->deviceTextures, hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 2));
  // The planes are initialized with this two-slot context and not with cloudTextures, so it has to
  // exist and be aimed before the plane loop.
  if (sky->deviceTextures == nullptr) return false;
  for (uint32_t s = 0; s < 2; ++s) sky->deviceTextures->SetSlot(s, sky->cloudTextures->GetSlot(s));

  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  ReleaseAndClear(&sky->cloudShader);
  if (shaderBlob != nullptr && shaderSize != 0) {
    sky->cloudShader = hxgl::CreateCloudPlaneShader(shaderBlob, shaderSize, device, false);
  }
  if (sky->cloudShader == nullptr) return false;

  // Scale 1.0 gives 80,000 and 0.5 gives 40,000; 0.25 would give 20,000 and is raised to the
  // 40,000 minimum.
  const float scaled = kCloudPlaneBaseSize * renderScale;
  const float size = scaled > kCloudPlaneMinSize ? scaled : kCloudPlaneMinSize;
  for (int32_t i = 0; i < kStageCloudPlanes; ++i) {
    ReleaseAndClear(&sky->cloudPlanes[i]);
    if (!MakePlane(sky, i, size, device)) return false;
  }
  return true;
}

bool BuildStarObjects(const void* textureBlob, uint32_t textureSize, StageSkyObjects* sky, const void* objectBlob,
                      uint32_t objectSize, const void* shaderBlob, uint32_t shaderSize) {
  if (sky == nullptr) return false;
  hxgl::AdoptTexContext(&sky->starTextures, ReadTextures(textureBlob, textureSize));
  if (sky->starTextures == nullptr) return false;

  // Old fields were made with the previous textures, so they go before anything below can fail; a
  // later return then leaves only fields made with the new ones.
  for (hxgl::StarField*& field : sky->stars) {
    hxgl::ReleaseStarField(field);
    field = nullptr;
  }
  if (objectBlob == nullptr || objectSize == 0) return false;
  // A little-endian container is read in place and left as it is.
  LinkDataContainer container;
  if (!container.Attach(0, const_cast<void*>(objectBlob), objectSize)) return false;
  const uint32_t count = container.GetSubFileCount();
  if (count == 0) return false;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // Files past the second are ignored: a container of three yields fields 0 and 1. A missing or
  // unusable file ends the build, with the fields made before it left in the record.
  for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(kStageStarObjects); ++i) {
    hxgl::CByteArrayInputStream stream;
    const void* file = container.GetSubFile(i);
    if (file == nullptr) return false;
    stream.Open(file, container.GetSubFileSize(i));
    hxgl::StarField* field = hxgl::CreateStarField(&stream, sky->starTextures, device, hxgl::GetSystemAllocator());
    if (field == nullptr) return false;
    // Every star field gets the same fixed rotation, so the fields turn as one sky.
    GetStageServices().computeSunRotation(&field->rotation, kStarRotation[0], kStarRotation[1], kStarRotation[2]);
    field->sizeScale = 1.0f;
    sky->stars[i] = field;
  }

  // The shader comes last, so without a usable blob the call returns false although the star
  // fields are already in place.
  ReleaseAndClear(&sky->starShader);
  if (shaderBlob != nullptr && shaderSize != 0) {
    sky->starShader = hxgl::CreateStarShader(shaderBlob, shaderSize, device, false, hxgl::kSkyPlanetRadius,
                                             hxgl::kSkyAtmosphereThickness);
  }
  return sky->starShader != nullptr;
}

bool BuildSkyDome(const void* shaderBlob, uint32_t shaderSize, StageSkyObjects* sky) {
  if (sky == nullptr) return false;
  // The old dome goes before the blob is looked at, so an empty blob removes the dome and returns
  // false.
  ReleaseAndClear(&sky->skyShader);
  if (shaderBlob != nullptr && shaderSize != 0) {
    sky->skyShader = hxgl::CreateSkyPlane(shaderBlob, shaderSize, hxgl::GetGraphicsDevice(), false);
  }
  return sky->skyShader != nullptr;
}

bool LoadWaterTexturePair(const StageTextureBlobs& description, StageWaterTexturePair* record) {
  if (record == nullptr || description.kind != kStageTextureBlobsPair) return false;
  // Each texture is replaced on its own: when only one blob loads, that texture stays in the
  // record although the result is false. Whoever holds the record still has to release it.
  for (int32_t i = 0; i < 2; ++i) {
    hxgl::AdoptTexContext(&record->textures[i], nullptr);
    record->textures[i] = ReadTextures(description.blobs[i], description.sizes[i]);
  }
  return record->textures[0] != nullptr && record->textures[1] != nullptr;
}

uint32_t AdvanceCloudPhase(StageSkyObjects* sky, int32_t view) {
  if (sky == nullptr) return 0;
  // Only 0 or 1 ever names a pair of planes.
  sky->cloudPhase &= 1u;
  // Starting from 0, successive calls with view 0 return 1, 0, 1. View 0 has to come before a
  // frame's other views, which read the phase unchanged and so get the same pair of planes.
  if (view == 0) sky->cloudPhase ^= 1u;
  return sky->cloudPhase;
}

// Also serves a record that was only partly built, since unfilled members are null and go through
// the same calls. Only the objects and the phase are reset: heights, colours, opacities, the time
// offset and the cull mode keep their values for a rebuild.
void ReleaseStageSkyObjects(StageSkyObjects* sky) {
  if (sky == nullptr) return;
  for (hxgl::CCloudPlane*& plane : sky->cloudPlanes) ReleaseAndClear(&plane);
  for (hxgl::StarField*& field : sky->stars) {
    hxgl::ReleaseStarField(field);
    field = nullptr;
  }
  ReleaseAndClear(&sky->cloudShader);
  ReleaseAndClear(&sky->starShader);
  ReleaseAndClear(&sky->skyShader);
  hxgl::AdoptTexContext(&sky->cloudTextures, nullptr);
  hxgl::AdoptTexContext(&sky->deviceTextures, nullptr);
  hxgl::AdoptTexContext(&sky->starTextures, nullptr);
  sky->cloudPhase = 0;
}
