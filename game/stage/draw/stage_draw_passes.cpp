/*
 * Draws the passes of one stage view and fills the terrain list those passes read. A drawing pass
 * gathers device, queue and manager through FindTargets, takes camera and display lists from the
 * queue's read block, and keeps its draw calls between Attach and Detach.
 * SubmitStageTerrainForView has to build a block's terrain list before DrawStageTerrainPass or
 * DrawStageDepthPass reads that block. Device state is shared by the passes: some open a
 * StageRenderStateScope themselves, while the lit-object, water, grass and terrain passes leave
 * their states set for the caller. Sky, water and clouds also advance their animation while view 0
 * is drawn, so view 0 must come first in a frame.
 */
#include "game/stage/draw/stage_draw_passes.h"

#include <cmath>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/shader.h"
#include "engine/scene/camera.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/scene/nature/cloud_plane.h"
#include "engine/scene/nature/cloud_plane_shader.h"
#include "engine/scene/nature/grass_block.h"
#include "engine/scene/nature/grass_scene.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/grass_wind.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/sky_plane.h"
#include "engine/scene/nature/star_field.h"
#include "engine/scene/nature/star_shader.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "engine/scene/occluder.h"
#include "engine/scene/scene.h"
#include "engine/scene/terrain/blend_map_terrain.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/draw/stage_draw_states.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_material_shading.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader_set.h"
#include "game/stage/stage_sky_objects.h"
#include "game/stage/stage_terrain.h"
#include "game/stage/stage_water_surface.h"
#include "game/stage/stage_wind.h"

// Sections: cameras, scene attachment, lit objects, objects, water, fog,
// sky, grass, terrain.

// ---------------------------------------------------------------- cameras

bool TestCameraChanged(const hxgl::S_CAMERA& camera, StageCameraCache* cache) {
  if (cache == nullptr) return false;
  float d[3] = {camera.target.x - camera.eye.x, camera.target.y - camera.eye.y, camera.target.z - camera.eye.z};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // With eye and target at the same point the direction stays zero instead of being divided by
  // zero. Its dot product is then 0, which counts as a change, and the zero direction is cached,
  // so the next real direction counts as a change too.
  if (length > 0.0f) {
    for (float& c : d) c /= length;
  }
  // Both directions have length 1, so this is the cosine of the angle between them: a 10 degree
  // turn gives about 0.985 and passes as unchanged, a 20 degree turn gives about 0.940 and does
  // not. A fresh cache holds a zero direction, so its first test reports a change.
  const float dot = d[0] * cache->direction[0] + d[1] * cache->direction[1] + d[2] * cache->direction[2];
  const float m[3] = {camera.eye.x - cache->eye[0], camera.eye.y - cache->eye[1], camera.eye.z - cache->eye[2]};
  const float moved = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  // Distance is measured from the eye of the last reported change, not of the last call, so slow
  // movement adds up: steps of 200 along a line give 200, 400, then 600, and the third one trips
  // the limit of 500. Exactly 500 is still unchanged.
  const bool changed = dot < kStageCameraTurnLimit || moved > kStageCameraMoveLimit;
  cache->changed = changed ? 1 : 0;
  // The cache must stay untouched when nothing changed; refreshing it on each call would let a
  // camera creep or turn slowly without ever reaching a limit.
  if (changed) {
    cache->eye[0] = camera.eye.x;
    cache->eye[1] = camera.eye.y;
    cache->eye[2] = camera.eye.z;
    cache->eye[3] = camera.eye.w;
    for (int c = 0; c < 3; ++c) cache->direction[c] = d[c];
    cache->direction[3] = 0.0f;
    // Stored for the cache's readers; the field of view takes no part in the test above, so a zoom
    // alone reports no change.
    cache->fieldOfView = camera.fieldOfView;
  }
  return changed;
}

void UpdateStageCameras(hxgl::CCamera* const cameras[2]) {
  const RenderMgr* manager = GetRenderMgr();
  if (manager == nullptr || cameras == nullptr) return;
  if (cameras[0] != nullptr) CopyCamera(cameras[0], &manager->cameraSlots[0]);
  // Outside split view the second camera keeps whatever it held before.
  if (manager->splitView != 0 && cameras[1] != nullptr) CopyCamera(cameras[1], &manager->cameraSlots[1]);
}

// --------------------------------------------------------- scene attachment

namespace {

// What a pass draws with; `ok` false when something is missing.
struct PassTargets {
  hxgl::CDX9GraphicsDevice* device = nullptr;
  RenderQueue* queue = nullptr;
  RenderMgr* manager = nullptr;
  // Block the pass reads from; it stays 0 when there is no queue, in which case ok is false as
  // well.
  uint32_t block = 0;
  bool ok = false;
};

// The pointers are filled in even when the result is not usable, so callers test ok before
// touching them. The view is checked while still signed, because the later casts to uint32_t would
// turn -1 into a huge index.
PassTargets FindTargets(int32_t view) {
  PassTargets t;
  t.device = hxgl::GetGraphicsDevice();
  t.queue = GetRenderQueue();
  t.manager = GetRenderMgr();
  t.ok = view >= 0 && view < static_cast<int32_t>(kRenderQueueViews) && t.device != nullptr && t.queue != nullptr &&
         t.manager != nullptr && t.manager->scene != nullptr && t.manager->sceneContext != nullptr;
  // The read index is fetched once and carried along, so the camera, lights and lists a pass takes
  // through it belong to the same block.
  if (t.queue != nullptr) t.block = t.queue->GetReadIndex();
  return t;
}

// Needs targets whose ok is true, since the manager is dereferenced unchecked. Detach is owed only
// after this returned true, and every later return of the caller has to pay it.
bool Attach(const PassTargets& t, const hxgl::S_CAMERA& camera) {
  return hxgl::AttachSceneContext(t.manager->scene, &camera, nullptr, t.manager->sceneContext);
}

void Detach(const PassTargets& t) { hxgl::DetachSceneContext(t.manager->scene); }

// Returns a reference into the queue's block, not a copy; a pass that wants a different far plane
// or eye copies the camera first.
const hxgl::S_CAMERA& ViewCamera(const PassTargets& t, int32_t view) {
  return t.queue->GetCamera(t.block, static_cast<uint32_t>(view)).params;
}

// A view may have no list in a slot; that slot is then skipped without failing the pass.
void DrawList(const PassTargets& t, int32_t view, uint32_t slot, const PrimDrawContext& context) {
  if (const SDisplayList* list = t.queue->GetDisplayList(static_cast<uint32_t>(view), slot)) {
    list->DrawOpaqueAndTranslucent(t.block, context);
  }
}

// SetAlphaFunc takes function and reference together, so the current function is read back and
// handed in again to change the reference alone.
void SetAlphaReference(hxgl::CDX9GraphicsDevice* device, uint32_t reference) {
  hxgl::S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  device->SetAlphaFunc(states.alphaFunc, reference);
}

}  // namespace

// ------------------------------------------------------------ lit objects

bool DrawStageLitObjectsForView(int32_t view, const PrimDrawContext& context) {
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  ApplyLightSetToRenderer(static_cast<uint32_t>(view), t.block);
  // These states hold for both passes below; cull mode, depth writing and the alpha reference are
  // what the passes change between them.
  t.device->SetAlphaBlendEnable(0, true);
  t.device->SetBlendState(hxgl::kDefaultBlendWord);
  t.device->SetScissorEnable(false);
  t.device->SetAlphaTestCached(true);
  SetAlphaReference(t.device, 0);
  BindStageShaders(GetStageShaderSet());

  const hxgl::S_CAMERA& camera = ViewCamera(t, view);
  // A failed attach here merely skips the translucent list; the second attach decides the result.
  if (Attach(t, camera)) {
    t.device->SetCullMode(2);
    // Without depth writing this list leaves the depth buffer as it was, so the opaque and cut-out
    // lists are not rejected against it.
    t.device->SetZWriteEnable(false);
    DrawList(t, view, kStageListTranslucent, context);
    Detach(t);
  }
  if (!Attach(t, camera)) return false;
  t.device->SetCullMode(1);
  t.device->SetZWriteEnable(true);
  // On the 0 to 255 scale 100 is an alpha of about 0.39, compared with whatever function the
  // device already has.
  SetAlphaReference(t.device, 100);
  DrawList(t, view, kStageListOpaque, context);
  DrawList(t, view, kStageListCutout, context);
  Detach(t);
  return true;
}

bool DrawStageLitObjectsForViewSaved(int32_t view, const PrimDrawContext& context) {
  // The scope ends after the draw has returned, so the cull, depth and alpha states the plain form
  // leaves behind do not reach the next pass.
  StageRenderStateScope scope;
  return DrawStageLitObjectsForView(view, context);
}

// ---------------------------------------------------------------- objects

bool DrawStageObjectsPass(int32_t view, const PrimDrawContext& context) {
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  StageRenderStateScope scope;
  t.device->SetCullMode(2);
  // The light is handed over before the attach, so it has been submitted even when the pass then
  // returns false.
  SubmitDrawnViewLightToDeferred(view, 1.0f);
  const hxgl::CCamera& viewCamera = t.queue->GetCamera(t.block, static_cast<uint32_t>(view));
  if (!Attach(t, viewCamera.params)) return false;
  DrawList(t, view, kStageListOpaque, context);
  Detach(t);

  // The cut-out kind only out to the objects' drawing distance.
  const StageObjectSet* set = GetCurStageSetSlot6();
  const float far = set != nullptr ? set->distances[kStageDistanceObjects] : viewCamera.params.farPlane;
  hxgl::CCamera nearCamera;
  CopyCamera(&nearCamera, &viewCamera);
  // The scale also applies when no object set is active and the view's own far plane stands in: a
  // distance of 10000 at scale 0.5 cuts the list off at 5000 in either case.
  nearCamera.params.farPlane = far * GetRenderFrameServices().resolutionScale();
  // Has to follow the change of the far plane, since what the camera derives from its parameters
  // was copied for the old one.
  DeriveCapturedCamera(&nearCamera);
  // The opaque list is already drawn by now, so a failure here still leaves the result true.
  if (Attach(t, nearCamera.params)) {
    DrawList(t, view, kStageListCutout, context);
    Detach(t);
  }
  return true;
}

// ------------------------------------------------------------------ water

bool DrawStageWater(StageWaterTexturePair* water, int32_t view, float* pendingTime) {
  const StageShaderSet* shaders = GetStageShaderSet();
  const StageShader* entry = shaders != nullptr ? shaders->Entry(kStageOceanShaderEntry) : nullptr;
  if (water == nullptr || water->surface == nullptr || entry == nullptr || entry->shader == nullptr ||
      entry->kind != kStageShaderKindOcean) {
    return false;
  }
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  // static_cast checks nothing at run time; the test of entry->kind above is what backs this
  // downcast.
  auto* shader = static_cast<hxgl::COceanShader*>(entry->shader);
  // Stepping on view 0 alone keeps split view from advancing the surface twice. The returns above
  // leave the gathered time alone, so time from a skipped draw stays in the sum for the next one.
  if (view == 0 && pendingTime != nullptr) {
    water->surface->Update(*pendingTime);
    *pendingTime = 0.0f;
  }
  t.device->SetDefaultStates();
  t.device->SetAlphaBlendEnable(0, true);
  t.device->SetCullMode(2);
  t.device->SetStencilEnable(true);
  const hxgl::S_CAMERA& camera = ViewCamera(t, view);
  bool drawn = false;
  if (Attach(t, camera)) {
    drawn = water->surface->Draw(shader, camera);
    Detach(t);
  }
  // No scope restores the states here, so the stencil is switched off by hand; the blending and
  // cull mode set above remain on the device.
  t.device->SetStencilEnable(false);
  return drawn;
}

// -------------------------------------------------------------------- fog

bool DrawHeightFog(const StageHeightFog& fog, int32_t view) {
  if (!IsHeightFogDrawn(fog)) return false;
  const StageShaderSet* shaders = GetStageShaderSet();
  const StageShader* entry = shaders != nullptr ? shaders->Entry(kStageHeightFogShaderEntry) : nullptr;
  CDeferredLightingMgr* deferred = GetDeferredLightingMgr();
  if (entry == nullptr || entry->shader == nullptr || entry->kind != kStageShaderKindHeightFog ||
      deferred == nullptr || deferred->plane == nullptr) {
    return false;
  }
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  StageRenderStateScope scope;
  hxgl::CShader* shader = entry->shader;
  const hxgl::S_CAMERA& camera = ViewCamera(t, view);
  if (!Attach(t, camera)) return false;
  bool drawn = false;
  // The shader's states go in first, so where the device calls below touch the same state, theirs
  // is the value that holds.
  if (shader->ApplyRenderStates()) {
    t.device->SetDefaultStates();
    t.device->SetZEnable(true);
    t.device->SetAlphaBlendEnable(0, true);
    t.device->SetBlendState(hxgl::kDefaultBlendWord);
    t.device->SetStencilEnable(true);
    t.device->SetStencilWriteMask(0);
    // Passes where (1 & 3) <= (stencil & 3): a stencil value of 1, 2 or 3 takes fog and 0 does
    // not, while 4 fails because its low two bits are 0. Terrain pixels qualify through the tag 1
    // that DrawStageTerrainPass sets. The zero write mask and the keep operations leave the tags
    // as they are for later passes.
    t.device->SetStencilFunc(hxgl::COMPARE_LESS_EQUAL, 1, 3);
    t.device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP);
    const StageHeightFogValues values = ComputeHeightFogValues(fog, camera.nearPlane);
    const uint32_t passes = shader->Begin();
    for (uint32_t pass = 0; pass < passes; ++pass) {
      // A pass that did not begin must not be ended, so the whole body is skipped, EndPass
      // included.
      if (!shader->BeginPass(static_cast<int32_t>(pass))) continue;
      GetStageServices().setHeightFogValues(shader, values, GetDeferredDepthTarget());
      // The values were set inside an already begun pass, so they have to be committed before the
      // plane is drawn.
      shader->CommitChanges();
      // The draw stands left of the || on purpose: the other way round, one successful pass would
      // short-circuit the draws of the following ones.
      drawn = deferred->plane->Draw(t.device) || drawn;
      shader->EndPass();
    }
    shader->End();
    shader->ReleaseRenderStates();
  }
  Detach(t);
  return drawn;
}

// -------------------------------------------------------------------- sky

bool DrawSky(int32_t view, StageSkyObjects* sky, float cloudTime) {
  if (sky == nullptr) return false;
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  const hxgl::CCamera& viewCamera = t.queue->GetCamera(t.block, static_cast<uint32_t>(view));
  const hxgl::S_VECTOR4 eye = viewCamera.params.eye;
  // The sky is drawn around the eye: the camera at the origin keeps the
  // far dome and the planes' precision.
  hxgl::CCamera skyCamera;
  CopyCamera(&skyCamera, &viewCamera);
  skyCamera.params.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  // Subtracting the eye keeps the viewing direction: eye (1000, 50, 0) with target (1010, 50, 0)
  // becomes a target of (10, 0, 0) seen from the origin.
  skyCamera.params.target = {viewCamera.params.target.x - eye.x, viewCamera.params.target.y - eye.y,
                             viewCamera.params.target.z - eye.z, 1.0f};
  DeriveCapturedCamera(&skyCamera);

  // View 0 moves the phase on and other views reuse it, so the views of a frame show the same
  // pair. The low bit selects the pair: 0 means planes 0 and 1, 1 means planes 2 and 3.
  const uint32_t pair = (view == 0 ? AdvanceCloudPhase(sky, view) : sky->cloudPhase) & 1u;
  if (view == 0) {
    const uint32_t requests = t.queue->GetViewports(t.block).count;
    // A pair has two planes, so further viewport requests are ignored.
    for (uint32_t r = 0; r < requests && r < 2; ++r) {
      hxgl::CCloudPlane* plane = sky->cloudPlanes[pair * 2 + r];
      if (plane == nullptr) continue;
      const float centre[4] = {eye.x, eye.y + sky->cloudHeight[pair], eye.z, 1.0f};
      GetStageServices().placeCloudPlane(plane, centre);
      for (int c = 0; c < 4; ++c) plane->colour[c] = sky->cloudColour[pair][c];
      plane->opacity = plane->targetOpacity = sky->cloudOpacity[pair];
      plane->Update(cloudTime + sky->cloudTimeOffset);
    }
  }

  StageRenderStateScope scope;
  t.device->SetDefaultStates();
  t.device->SetDepthFunc(hxgl::COMPARE_LESS_EQUAL);
  t.device->SetZEnable(true);
  // The sky tests depth but leaves none behind, so scenery drawn later is not rejected against the
  // dome or the planes.
  t.device->SetZWriteEnable(false);
  t.device->SetAlphaTestCached(false);
  t.device->SetAlphaFunc(hxgl::COMPARE_GREATER, 0);
  t.device->SetAlphaBlendEnable(0, true);
  t.device->SetCullMode(sky->cullMode);
  t.device->SetStencilEnable(false);

  bool drawn = false;
  if (sky->skyShader != nullptr && Attach(t, skyCamera.params)) {
    drawn = static_cast<hxgl::CSkyPlane*>(sky->skyShader)->Draw(skyCamera.params);
    Detach(t);
  }
  // Stars come before clouds because nothing here writes depth: the draw order alone puts the
  // blended planes over the stars.
  if (Attach(t, skyCamera.params)) {
    if (sky->starShader != nullptr) {
      auto* stars = static_cast<hxgl::CStarShader*>(sky->starShader);
      for (const hxgl::StarField* field : sky->stars) {
        if (field == nullptr) continue;
        stars->DrawStars(*field, skyCamera.params);
        drawn = true;
      }
    }
    if (sky->cloudShader != nullptr) {
      auto* clouds = static_cast<hxgl::CCloudPlaneShader*>(sky->cloudShader);
      // EndPlanes is owed only when BeginPlanes succeeded.
      if (clouds->BeginPlanes()) {
        for (uint32_t k = 0; k < 2; ++k) {
          if (const hxgl::CCloudPlane* plane = sky->cloudPlanes[pair * 2 + k]) {
            clouds->DrawPlane(*plane);
            drawn = true;
          }
        }
        clouds->EndPlanes();
      }
    }
    Detach(t);
  }
  return drawn;
}

bool DrawStageSky(StageSettings* settings, int32_t view) {
  if (settings == nullptr) return false;
  // The lock is held through the whole draw, since the sky objects are read and updated in it. It
  // is released by hand, so no return may be added before the matching leave call.
  EnterLockOrGlobal(settings->envLock);
  bool drawn = false;
  if (settings->sky != nullptr && settings->sky->objects != nullptr) {
    const RenderQueue* queue = GetRenderQueue();
    // Block 0 is a mere placeholder when there is no queue; DrawSky then finds its targets missing
    // and draws nothing.
    const uint32_t block = queue != nullptr ? queue->GetReadIndex() : 0;
    drawn = DrawSky(view, settings->sky->objects, settings->sky->time[block]);
  }
  LeaveLockOrGlobal(settings->envLock);
  return drawn;
}

// ------------------------------------------------------------------ grass

bool SetGrassShaderView(hxgl::CGrassShader* shader, const hxgl::S_CAMERA& camera, float viewDistance) {
  if (shader == nullptr || shader->ownBlock == nullptr) return false;
  const float eye[4] = {camera.eye.x, camera.eye.y, camera.eye.z, camera.eye.w};
  bool changed = hxgl::SetCachedVec4(shader->ownBlock, hxgl::GRASS_EYE_POSITION, eye);
  // The far clip runs over the last fifth of the view distance: 5000 gives a range from 4000 to
  // 5000. Keeping each setter left of the || makes sure it runs even after an earlier value has
  // changed.
  changed = hxgl::SetCachedFloat(shader->ownBlock, hxgl::GRASS_FAR_CLIP_BEGIN, viewDistance * 0.8f) || changed;
  changed = hxgl::SetCachedFloat(shader->ownBlock, hxgl::GRASS_FAR_CLIP_END, viewDistance) || changed;
  changed = hxgl::SetCachedFloat(shader->ownBlock, hxgl::GRASS_NEAR_CLIP, 64.0f) || changed;
  return changed;
}

void SetGrassShaderWind(hxgl::CGrassShader* shader, const hxgl::grass::CWind& wind) {
  if (shader == nullptr) return;
  hxgl::S_GRASS_WIND_VALUES values{};
  values.power = wind.strength;
  values.direction = wind.direction;
  // The order matters to the shader: calm then full amplitude, followed by calm then full
  // frequency.
  values.attribute = {wind.amplitudeCalm, wind.amplitudeFull, wind.frequencyCalm, wind.frequencyFull};
  values.phase = wind.phase;
  hxgl::CGrassShader::SetWind(values, shader);
}

void DrawGrassPatches(hxgl::grass::CBlock* const* blocks, uint32_t count, hxgl::CDX9VertexDeclaration* declaration,
                      hxgl::CDX9IndexStream* indices, hxgl::CShader* shader, hxgl::CDX9GraphicsDevice* device) {
  if (shader == nullptr || device == nullptr || declaration == nullptr) return;
  // Bytes per vertex; it has to agree with the declaration the caller passes in.
  constexpr uint32_t kGrassVertexStride = 64;
  constexpr uint32_t kTriangleList = 3;
  const uint32_t passes = shader->Begin();
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (!shader->BeginPass(static_cast<int32_t>(pass))) continue;
    device->SetVertexDeclaration(declaration);
    device->UpdateSoftwareVertexProcessing();
    // Declaration and indices are common to the blocks, so they are bound once per pass and just
    // the vertex stream changes inside the loop.
    device->SetIndices(indices);
    shader->CommitChanges();
    // A null array is caught here rather than at the top, so the shader's passes still begin and
    // end, with nothing drawn in them.
    for (uint32_t i = 0; blocks != nullptr && i < count; ++i) {
      const hxgl::grass::CBlock* block = blocks[i];
      if (block == nullptr || block->poolRecord == nullptr || block->poolRecord->stream == nullptr ||
          block->quadCount == 0) {
        continue;
      }
      const uint32_t n = block->quadCount;
      device->SetStreamSource(0, block->poolRecord->stream, kGrassVertexStride, 0);
      // Each quad has 4 vertices and 6 indices: 10 quads draw 40 vertices through 60 indices,
      // which makes 20 triangles. Every block starts at the front of the shared index stream, so
      // that stream must be long enough for the block with the most quads.
      device->DrawIndexedPrimitive(kTriangleList, 6 * n, 0, 4 * n, 0);
    }
    shader->EndPass();
  }
  shader->End();
}

bool DrawStageGrassPass(int32_t view, const hxgl::grass::CScene* grass, hxgl::CGrassShader* shader) {
  if (grass == nullptr || shader == nullptr || grass->blockCount == 0) return false;
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  // Without a wind for the view the shader keeps the wind values it was last given.
  if (const hxgl::grass::CWind* wind = GetGrassWind(GetDrawStageSetSlot4(), view)) SetGrassShaderWind(shader, *wind);
  const hxgl::S_CAMERA& camera = ViewCamera(t, view);
  SetGrassShaderView(shader, camera, grass->viewDistance);
  SubmitDrawnViewLightToDeferred(view, 0.15f);
  t.device->SetCullMode(1);
  // Light, wind and cull mode are already set at this point and stay so when the attach fails.
  if (!Attach(t, camera)) return false;
  DrawGrassPatches(grass->blocks, grass->blockCount, grass->declaration, grass->indices, shader, t.device);
  Detach(t);
  return true;
}

// ---------------------------------------------------------------- terrain

namespace {

// The level of detail reaches this far (x the detail factor) off the
// battle stages.
constexpr float kTerrainLodRange = 80000.0f;

}  // namespace

bool SubmitStageTerrainForView(StageTerrain* terrain, int32_t view, uint32_t block) {
  RenderQueue* queue = GetRenderQueue();
  if (terrain == nullptr || terrain->terrain == nullptr || queue == nullptr || view < 0 ||
      view >= static_cast<int32_t>(kRenderQueueViews)) {
    return false;
  }
  hxgl::CTerrainDisplayList* list = queue->GetTerrainList(static_cast<uint32_t>(view), block);
  if (list == nullptr) return false;
  hxgl::CCamera camera;
  // A copy, because the far plane is replaced below and the queue's own camera serves other
  // passes.
  CopyCamera(&camera, &queue->GetCamera(block, static_cast<uint32_t>(view)));
  camera.params.farPlane = terrain->farValue;
  DeriveCapturedCamera(&camera);
  // Identity: the terrain's own coordinates are used as world coordinates.
  const hxgl::S_MATRIX44 world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float lodScale = 0.0f;  // the whole terrain at full detail
  if (!IsCurStageIdIn0To32Or140To149()) {
    // The scale at which the engine's level-of-detail range is the wanted
    // reach.
    const hxgl::CTerrain& t = *terrain->terrain;
    const float range = kTerrainLodRange * GetRenderFrameServices().resolutionScale();
    // Size of the whole terrain edge in leaf patches, 2^(depth - 1), times the patch size, over
    // twice the tangent of half the field of view in radians. Depth 7, patches of 1000 and 90
    // degrees give 64 * 1000 / 2 = 32000; over a range of 80000 the scale is 0.4, and at
    // resolution scale 0.5 the range halves and the scale becomes 0.8.
    const float perScale = std::ldexp(1.0f, static_cast<int32_t>(t.parameters.depth) - 1) *
                           t.parameters.leafPatchSize / (std::tan(camera.params.fieldOfView * 0.5f) * 2.0f);
    // A range of zero would divide by zero; it falls back to 0, the full-detail value.
    lodScale = range > 0.0f ? perScale / range : 0.0f;
  }
  if (!hxgl::CTerrain::BuildDisplayList(&world, list, terrain->terrain, &camera.params, lodScale)) return false;
  // The patches behind the layout's occluder of the view leave the list.
  // An occluder not yet built for a camera since its quads were loaded
  // would hide nothing.
  const StageLayout* layout = GetCurStageSetSlot0();
  // Indexing by view relies on the range check at the top of the function.
  const hxgl::COccluder* occluder =
      layout != nullptr && layout->occluders != nullptr ? layout->occluders->occluders[view] : nullptr;
  if (occluder != nullptr && occluder->IsBuilt()) {
    hxgl::S_TERRAIN_BOX_TRANSFORM transform;
    hxgl::MakeTerrainBoxTransform(&transform, occluder, (list->flags & hxgl::kTerrainListWorldNotIdentity) != 0,
                                  &list->world);
    hxgl::CTerrainDisplayList::RemoveOccluded(&transform, list);
  }
  // Also true when the occluder removed patches, even if few or none remain in the list.
  return true;
}

bool SubmitActiveStageTerrainForView(int32_t view) {
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr) return false;
  // The write block is the one being filled, while the drawing passes look at the read block, so a
  // list built here is drawn once its block has become the read block.
  return SubmitStageTerrainForView(GetCurStageSetSlot1(), view, queue->GetWriteIndex());
}

bool DrawStageTerrainPass(int32_t view, StageTerrain* terrain) {
  if (terrain == nullptr || terrain->terrain == nullptr) return false;
  // The record holds a general terrain pointer; a terrain of another kind fails the cast and is
  // not drawn by this pass.
  auto* blendMap = dynamic_cast<hxgl::CBlendMapTerrain*>(terrain->terrain);
  if (blendMap == nullptr || blendMap->shader == nullptr) return false;
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  const hxgl::CTerrainDisplayList* list = t.queue->GetTerrainList(static_cast<uint32_t>(view), t.block);
  if (list == nullptr) return false;
  t.device->SetCullMode(2);
  t.device->SetAlphaBlendEnable(0, false);
  t.device->SetAlphaTestCached(false);
  SubmitDrawnViewLightToDeferred(view, 1.0f);
  // This tag is what DrawHeightFog later tests for, so without it the fog would pass over the
  // terrain's pixels.
  SetStencilTag(1, true, t.device);
  if (!Attach(t, ViewCamera(t, view))) return false;
  blendMap->Draw(t.device, list, nullptr, nullptr);
  Detach(t);
  return true;
}

namespace {

// Depth-function index of less-or-equal; solid fill and Gouraud shading.
constexpr uint32_t kDepthPassFunc = 3;
// Fill and shade are Direct3D 9's own numbers, D3DFILL_SOLID and D3DSHADE_GOURAUD. The depth
// function above is instead an index counted from 0, as Direct3D itself numbers less-or-equal 4.
constexpr uint32_t kDepthPassFill = 3;
constexpr uint32_t kDepthPassShade = 2;

}  // namespace

bool DrawStageDepthPass(int32_t view, StageTerrain* terrain, const StageDepthTarget& target) {
  if (terrain == nullptr || terrain->terrain == nullptr || target.colour == nullptr) return false;
  auto* blendMap = dynamic_cast<hxgl::CBlendMapTerrain*>(terrain->terrain);
  if (blendMap == nullptr) return false;
  const PassTargets t = FindTargets(view);
  if (!t.ok) return false;
  const hxgl::CTerrainDisplayList* list = t.queue->GetTerrainList(static_cast<uint32_t>(view), t.block);
  if (list == nullptr) return false;
  StageRenderStateScope scope;
  if (!Attach(t, ViewCamera(t, view))) return false;
  // Checked with the scene already attached, so this return has to detach, as does the one after a
  // failed push.
  if (t.device->ResetFailed()) {
    Detach(t);
    return false;
  }
  hxgl::CDX9Surface* colours[1] = {target.colour};
  const hxgl::S_DX9_GD_COLOR black{0, 0, 0, 0};
  const bool pushed =
      target.depth != nullptr
          ? t.device->SetRenderTargets(colours, target.depth, 1, hxgl::kClearColorTargets | hxgl::kClearDepth, black,
                                       1.0f, 0)
          : t.device->SetRenderTargets(colours, nullptr, 1, hxgl::kClearColorTargets, black, 0.0f, 0);
  if (!pushed) {
    Detach(t);
    return false;
  }
  t.device->SetAlphaBlendEnable(0, false);
  SetAlphaReference(t.device, 0);
  t.device->SetZEnable(true);
  SetDepthFuncState(kDepthPassFunc);
  SetStencilEnableState(false);
  SetFillModeState(kDepthPassFill);
  SetShadeModeState(kDepthPassShade);
  t.device->SetCullMode(2);
  t.device->SetZWriteEnable(true);
  // A sampler still holding the depth texture of an earlier pass would
  // read the surface being drawn into.
  t.device->UnbindTextures();
  blendMap->Draw(t.device, list, nullptr, nullptr);
  // Undone in reverse order of setup: the targets are popped before the scene is detached. Pushing
  // and popping must stay paired, or later passes would draw into this target.
  t.device->PopRenderTargets();
  Detach(t);
  return true;
}

// The result 0 for a missing source looks the same as ground at height 0, so a caller that must
// tell them apart checks the source itself.
float SampleStageHeight(const StageHeightSource* source, float x, float z) {
  if (source == nullptr || source->sample == nullptr) return 0.0f;
  return source->sample(x, z, source->user);
}

bool DrawStageTerrainView(int32_t view) {
  StageRenderStateScope scope;
  return DrawStageTerrainPass(view, GetCurStageSetSlot1());
}

bool DrawStageTerrainStencil(int32_t view) {
  StageRenderStateScope scope;
  // With no device the tag is skipped, and the pass below then returns false through its own
  // checks.
  if (scope.device() != nullptr) SetStencilTag(1, true, scope.device());
  return DrawStageTerrainPass(view, GetCurStageSetSlot1());
}

bool DrawStageObjectsView0(bool withShadowCamera, const PrimDrawContext& context) {
  (void)withShadowCamera;
  return DrawStageObjectsPass(0, context);
}

bool DrawStageSkySaved(int32_t view) {
  StageRenderStateScope scope;
  const RenderQueue* queue = GetRenderQueue();
  // Checked here although DrawSky checks the view too, because the light set is applied first and
  // takes the view as an unsigned index.
  if (queue == nullptr || view < 0 || view >= static_cast<int32_t>(kRenderQueueViews)) return false;
  ApplyLightSetToRenderer(static_cast<uint32_t>(view), queue->GetReadIndex());
  // The drawing thread's settings: those of the block it draws, which the
  // stepping side may already have moved past.
  return DrawStageSky(GetDrawStageSetSlot4(), view);
}
