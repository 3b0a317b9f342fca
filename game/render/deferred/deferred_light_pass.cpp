#include "game/render/deferred/deferred_light_pass.h"

// Sections: 1. the volumes, 2. device steps, 3. the per-kind draws, 4. the
// rain overlay, 5. DrawLights.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/shape_records.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/shader_file.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/deferred/light_pass_shaders.h"
#include "game/render/figure/figure_spot.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"

namespace {

// Direct3D cull modes.
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullClockwise = 2;

hxgl::S_MATRIX44 ScaleTranslate(float sx, float sy, float sz, float x, float y, float z) {
  hxgl::S_MATRIX44 m{};
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[2][2] = sz;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  m.m[3][3] = 1.0f;
  return m;
}

bool DeviceUsable(const hxgl::CDX9GraphicsDevice* device) {
  return device != nullptr && device->InScene() && !device->ResetFailed() && device->GetD3DDevice() != nullptr;
}

void ClearColourToZero(hxgl::CDX9GraphicsDevice* device) {
  device->Clear(hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
}

// The light a volume draws, as the render context's light record takes it:
// its kind (0 directional, 32 bytes; 1 point, 64 bytes; 2 spot, 96 bytes),
// its frame-block record and the ambient colour that goes with it (only a
// shadowed full-screen light has one).
struct ContextLight {
  uint32_t kind = 0;
  const float* record = nullptr;
  const float* ambient = nullptr;
};

// The light into the record as the one light of its kind (no other light,
// the ambient only when given): its position moved into view space by the
// camera's view matrix, its direction turned by the view's rotation, the
// fourth components copied. A record without room for the kind takes no
// light.
void PutLightIntoRecord(hxgl::CSceneContext* context, const hxgl::S_CAMERA& camera, const ContextLight& light) {
  uint32_t word = context->useWord & ~0xFFFFu;
  float* out = context->Lights(light.kind);
  if (light.record != nullptr && out != nullptr && hxgl::SceneLightCount(context->capacityWord, light.kind) > 0) {
    const uint32_t floats = hxgl::kSceneLightBytes[light.kind] / sizeof(float);
    std::memcpy(out, light.record, floats * sizeof(float));
    const auto turn = [&camera](float* v, bool position) {
      const hxgl::S_VECTOR4 in{v[0], v[1], v[2], v[3]};
      hxgl::S_VECTOR4 moved;
      if (position) {
        hxgl::Vec3TransformCoord(&moved, &camera.view, &in);
      } else {
        hxgl::Vec3TransformNormal(&moved, &camera.view, &in);
      }
      v[0] = moved.x;
      v[1] = moved.y;
      v[2] = moved.z;
    };
    if (light.kind == 0) {
      turn(out, false);
    } else {
      turn(out, true);
      if (light.kind == 2) turn(out + kSpotLightDirection, false);
    }
    word |= 1u << (4 * light.kind);
  }
  if (light.ambient != nullptr) {
    if (float* ambient = context->Ambient()) {
      std::memcpy(ambient, light.ambient, 4 * sizeof(float));
      word |= hxgl::kSceneAmbientBit;
    }
  }
  context->useWord = word;
}

const float* RecordOf(const DirectionalLight& light) { return reinterpret_cast<const float*>(&light); }

hxgl::CFigureBase* FigureOf(const CDeferredLightingMgr* manager, uint32_t figure) {
  switch (figure) {
    case LIGHT_FIGURE_PLANE:
      return manager->plane;
    case LIGHT_FIGURE_BOX:
      return manager->box;
    case LIGHT_FIGURE_SPHERE:
      return manager->sphere;
    case LIGHT_FIGURE_CONE:
      return manager->cone;
    default:
      return nullptr;
  }
}

// One volume drawn through the render context: the light (when there is
// one) into its light record, the context attached to the frame block's
// camera of the view, then every pass of `shader` with the camera's
// projection and world x view (light volumes only; the full-screen plane
// covers the screen as it is) and the world matrix in the context's first
// matrix slot, the figure drawn; the context detached. The shadow slot is
// the scene's shadow object while the draw runs. False when nothing was
// drawn: no render manager, context or read block, a refused attach, a
// shader whose states do not apply or no figure.
bool DrawThroughRenderContext(CDeferredLightingMgr* manager, uint32_t view, hxgl::CShader* shader,
                              CLightPassShader* lightPass, const LightVolume& volume, const ContextLight* light) {
  RenderMgr* renderMgr = GetRenderMgr();
  RenderQueue* queue = GetRenderQueue();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (manager == nullptr || shader == nullptr || renderMgr == nullptr || renderMgr->scene == nullptr ||
      renderMgr->sceneContext == nullptr || queue == nullptr || device == nullptr) {
    return false;
  }
  hxgl::CScene* scene = renderMgr->scene;
  const hxgl::S_CAMERA& camera = queue->GetCamera(queue->GetReadIndex(), view).params;
  if (light != nullptr) PutLightIntoRecord(renderMgr->sceneContext, camera, *light);
  // Hung before the attach, so the frame the attach sets up already fades
  // shadows over the slot's range.
  hxgl::ISceneShadowObject* heldShadow = scene->lightState.shadow;
  if (renderMgr->shadowSlot.Texture() != nullptr) scene->lightState.shadow = &renderMgr->shadowSlot;
  if (!hxgl::AttachSceneContext(scene, &camera, nullptr, renderMgr->sceneContext)) {
    scene->lightState.shadow = heldShadow;
    return false;
  }

  bool drawn = false;
  hxgl::CFigureBase* figure = FigureOf(manager, volume.figure);
  if (figure != nullptr && shader->ApplyRenderStates()) {
    const bool isVolume = volume.figure != LIGHT_FIGURE_PLANE;
    const float* world = &volume.world.m[0][0];
    const uint32_t passes = shader->Begin();
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (!shader->BeginPass(static_cast<int32_t>(pass))) continue;
      if (isVolume) {
        if (lightPass != nullptr) {
          lightPass->CopyCameraProjection();
          lightPass->SetWorldView(world);
        }
        // The option group 2 entry matched again for the one-matrix
        // world the volume hands over.
        const hxgl::S_SHADER_OPTION2 request{shader->group2[0], shader->group2[1], shader->group2[2],
                                             shader->group2[3]};
        shader->MatchOption2(&request, nullptr);
        shader->SetSkinMatrices(1, world);
      }
      shader->CommitChanges();
      drawn = figure->Draw(device) || drawn;
      shader->EndPass();
    }
    shader->End();
    shader->ReleaseRenderStates();
  }
  scene->lightState.shadow = heldShadow;
  hxgl::DetachSceneContext(scene);
  return drawn;
}

// The light-pass shader made ready for one light: its technique chosen by
// the light's list and key (a keyed full-screen light also by the quality
// settings) and its option words and intensity set.
void PrepareLightPassShader(CLightPassShader* shader, const LightVolume& volume, bool shadowFlag) {
  if (shader == nullptr) return;
  if (volume.figure == LIGHT_FIGURE_PLANE) {
    SelectLightTechnique(shader, kTechniqueListDirectional, volume.key, true, shadowFlag);
    if (volume.key != 0) SelectTechniqueOverride(shader, GetRenderFrameServices().lightTechniqueQualityKey());
  } else {
    // The shader's forced option record (its option group 2 entry): word 2
    // keeps the current technique for point lights, word 3 for the others.
    const uint32_t forcedWord = volume.techniqueList == kTechniqueListPoint ? 2 : 3;
    if (shader->group2[forcedWord] != 1) SelectLightTechnique(shader, volume.techniqueList, volume.key, false, false);
  }
  shader->SetLightKind(volume.lightKind);
  shader->SetShadowed(static_cast<uint8_t>(volume.shadowed));
  shader->SetIntensityOn(static_cast<uint8_t>(volume.intensityOn), volume.intensity);
}

// The states the light's figure asks for, then its draw through the render
// context.
bool DrawLightVolume(CDeferredLightingMgr* manager, uint32_t view, const LightVolume& volume,
                     const ContextLight& light, bool shadowFlag = false) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (manager == nullptr || device == nullptr) return false;
  if (volume.figure == LIGHT_FIGURE_PLANE) {
    // The full-screen light keeps the pass's z test off.
    device->SetCullMode(kCullNone);
  } else {
    device->SetZEnable(true);
    device->SetDepthFunc(hxgl::COMPARE_LESS_EQUAL);
    device->SetCullMode(kCullClockwise);
  }
  CLightPassShader* shader = manager->GetLightPassShader();
  if (shader == nullptr) return false;
  PrepareLightPassShader(shader, volume, shadowFlag);
  return DrawThroughRenderContext(manager, view, shader, shader, volume, &light);
}

// What every directional light's volume shares: its intensity always set,
// its technique looked up in the directional list.
LightVolume DirectionalVolume(uint32_t figure, const hxgl::S_MATRIX44& world, int32_t key, float intensity) {
  LightVolume v;
  v.figure = figure;
  v.world = world;
  v.intensityOn = 1;
  v.setIntensity = true;
  v.intensity = intensity;
  v.techniqueList = kTechniqueListDirectional;
  v.key = key;
  return v;
}

}  // namespace

// ---------------------------------------------------------------- 1. volumes

LightVolume MakeScreenLightVolume(int32_t key, bool shadowFlag, bool stageShadows, float intensity) {
  LightVolume v =
      DirectionalVolume(LIGHT_FIGURE_PLANE, ScaleTranslate(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f), key, intensity);
  v.lightKind = kLightKindScreen;
  v.shadowed = shadowFlag && stageShadows ? 1 : 0;
  return v;
}

bool MakeBoxLightVolume(const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity, LightVolume* out) {
  if (region == nullptr || out == nullptr) return false;
  hxgl::S_MATRIX44 world;
  hxgl::BoxToMatrix(&world, region);
  *out = DirectionalVolume(LIGHT_FIGURE_BOX, world, key, intensity);
  return true;
}

bool MakeSphereLightVolume(const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity, LightVolume* out) {
  if (region == nullptr || out == nullptr) return false;
  // The centre is where the box's unit cube puts its own centre (the
  // orientation included); the radius is half the diagonal.
  hxgl::S_MATRIX44 box;
  hxgl::BoxToMatrix(&box, region);
  const float dx = region->max.x - region->min.x;
  const float dy = region->max.y - region->min.y;
  const float dz = region->max.z - region->min.z;
  const float r = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  *out = DirectionalVolume(LIGHT_FIGURE_SPHERE, ScaleTranslate(r, r, r, box.m[3][0], box.m[3][1], box.m[3][2]), key,
                           intensity);
  return true;
}

LightVolume MakePointLightVolume(const float* record, int32_t key, uint8_t flag) {
  // A reach of 0 (or a damaged negative one) still gets the margin.
  const float reach = std::sqrt(std::max(record[kPointLightSquaredReach], 0.0f));
  const float r = reach + kPointLightVolumeMargin;
  LightVolume v;
  v.figure = LIGHT_FIGURE_SPHERE;
  v.world = ScaleTranslate(r, r, r, record[0], record[1], record[2]);
  v.intensityOn = flag != 0 ? 1 : 0;
  v.setIntensity = flag != 0;
  v.intensity = 1.0f;
  v.techniqueList = kTechniqueListPoint;
  v.key = key;
  return v;
}

LightVolume MakeSpotLightVolume(const float* record, int32_t key) {
  const float length = std::sqrt(std::max(record[kSpotLightSquaredReach], 0.0f));
  const float radius = std::tan(record[kSpotLightConeAngle] * 0.5f) * length;
  // The cone opens along (0, -1, 0): turned by the shortest arc onto the
  // light's direction (a zero direction keeps it).
  const float* d = record + kSpotLightDirection;
  const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const hxgl::S_VECTOR4 down{0.0f, -1.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 direction = n > 0.0f ? hxgl::S_VECTOR4{d[0] / n, d[1] / n, d[2] / n, 0.0f} : down;
  hxgl::S_VECTOR4 turn;
  hxgl::QuatFromTwoVectors(&direction, &down, &turn);
  const hxgl::S_VECTOR4 scale{radius, length, radius, 0.0f};
  const hxgl::S_VECTOR4 position{record[0], record[1], record[2], 1.0f};
  LightVolume v;
  v.figure = LIGHT_FIGURE_CONE;
  hxgl::MatrixFromScaleQuatTrans(&v.world, &scale, &turn, &position);
  v.techniqueList = kTechniqueListSpot;
  v.key = key;
  return v;
}

// ------------------------------------------------------------ 2. device steps

void SetLightStencil(hxgl::CDX9GraphicsDevice* device, bool enable, uint32_t function, uint32_t reference,
                     uint32_t mask) {
  if (device == nullptr) return;
  if (enable) {
    device->SetStencilEnable(true);
    device->SetStencilWriteMask(0);
    device->SetStencilFunc(function, reference, mask);
    device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP);
  } else {
    device->SetStencilEnable(false);
    device->SetStencilWriteMask(255);
  }
}

bool PushLightTarget(uint32_t view, hxgl::CDX9Texture* target) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (!DeviceUsable(device) || target == nullptr) return false;
  hxgl::CDX9Surface* surface = target->LevelSurface(0);
  if (surface == nullptr || !device->PushColorsOverDepth(1, &surface, true)) return false;
  // Every view adds into the one target: only the first starts it empty.
  if (view == 0) ClearColourToZero(device);
  return true;
}

// ---------------------------------------------------------- 3. per-kind draws

bool DrawScreenLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light, int32_t key,
                     bool shadowFlag, float intensity) {
  const bool stageShadows = GetRenderFrameServices().stageShadowSwitch();
  // A shadowed light brings the view's ambient colour into the record and
  // reads the block's shadow map.
  const RenderQueue* queue = GetRenderQueue();
  const FrameLightBlock* block = queue != nullptr ? GetFrameLightBlock(queue->GetReadIndex()) : nullptr;
  ContextLight entry{0, RecordOf(light), nullptr};
  if (shadowFlag && block != nullptr && view < kFrameLightViews) entry.ambient = block->ambient[view];
  if (block != nullptr) BindRenderShadowTexture(block->shadowTexture);
  return DrawLightVolume(manager, view, MakeScreenLightVolume(key, shadowFlag, stageShadows, intensity), entry,
                         shadowFlag);
}

bool DrawBoxLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light,
                  const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity) {
  LightVolume v;
  return MakeBoxLightVolume(region, key, intensity, &v) &&
         DrawLightVolume(manager, view, v, ContextLight{0, RecordOf(light), nullptr});
}

bool DrawSphereLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light,
                     const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity) {
  LightVolume v;
  return MakeSphereLightVolume(region, key, intensity, &v) &&
         DrawLightVolume(manager, view, v, ContextLight{0, RecordOf(light), nullptr});
}

bool DrawPointLight(CDeferredLightingMgr* manager, uint32_t view, const float* record, int32_t key, uint8_t flag) {
  return record != nullptr &&
         DrawLightVolume(manager, view, MakePointLightVolume(record, key, flag), ContextLight{1, record, nullptr});
}

bool DrawSpotLight(CDeferredLightingMgr* manager, uint32_t view, const float* record, int32_t key) {
  return record != nullptr &&
         DrawLightVolume(manager, view, MakeSpotLightVolume(record, key), ContextLight{2, record, nullptr});
}

// ----------------------------------------------------------- 4. rain overlay

void DrawRainOverlay(CDeferredLightingMgr* manager, uint32_t view) {
  if (manager == nullptr || TestGameModeFlags(kGameModeFlagNoOverlay, 0)) return;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (!DeviceUsable(device) || manager->overlayTarget == nullptr) return;
  hxgl::CDX9Surface* surface = manager->overlayTarget->LevelSurface(0);
  if (surface == nullptr || !device->PushColorsOverDepth(1, &surface, true)) return;
  // The material shaders read the overlay whatever the weather: without
  // rain they read it empty.
  ClearColourToZero(device);
  if (IsRainAmbientKind(GetRenderFrameServices().stageAmbientKind())) {
    device->SetZEnable(false);
    device->SetZWriteEnable(false);
    device->SetCullMode(kCullNone);
    device->SetColorWriteEnable(0, true, true);
    // The rain shader's full-screen plane with the lights the record holds.
    LightVolume plane;
    plane.figure = LIGHT_FIGURE_PLANE;
    DrawThroughRenderContext(manager, view, manager->GetRainShader(), nullptr, plane, nullptr);
  }
  device->PopRenderTargets();
}

// -------------------------------------------------------------- 5. DrawLights

void CDeferredLightingMgr::DrawLights(uint32_t view) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  hxgl::InitRenderStateSet(&saved);
  device->GetRenderStateSet(&saved);

  device->SetColorWriteEnable(0, true, true);
  device->SetAlphaBlendEnable(0, true);
  device->SetBlendState(hxgl::MakeBlendWord(hxgl::BLEND_OP_ADD, hxgl::BLEND_OP_ADD, hxgl::BLEND_ONE, hxgl::BLEND_ONE,
                                            hxgl::BLEND_ONE, hxgl::BLEND_ONE));
  device->SetAlphaTestCached(false);
  device->SetZWriteEnable(false);
  device->SetZEnable(false);

  RenderQueue* queue = GetRenderQueue();
  if (PushLightTarget(view, lightTarget)) {
    if (queue != nullptr && view < kFrameLightViews) {
      queue->ApplyReadViewport(view, device);
      const FrameLightBlock* block = GetFrameLightBlock(queue->GetReadIndex());

      const DirectionalLightSet& directional = block->directional;
      const uint32_t directionalCount = std::min(directional.count[view], kDirectionalLightsPerView);
      hxgl::S_BOX_BOUNDS regionBox;
      const hxgl::S_BOX_BOUNDS* region =
          GetFrameRegionBox(directional.regionBox[view], &regionBox) ? &regionBox : nullptr;
      for (uint32_t i = 0; i < directionalCount; ++i) {
        const LightStencil& s = directional.stencil[view][i];
        SetLightStencil(device, s.enable != 0, s.function, s.reference, s.mask);
        const DirectionalLight& light = directional.lights[view][i];
        const int32_t key = directional.key[view][i];
        const float intensity = directional.slots[view][i].intensity;
        switch (directional.kind[view][i]) {
          case DIRECTIONAL_REGION_SCREEN:
            DrawScreenLight(this, view, light, key, directional.shadow[view][i] != 0, intensity);
            break;
          case DIRECTIONAL_REGION_BOX:
            DrawBoxLight(this, view, light, region, key, intensity);
            break;
          case DIRECTIONAL_REGION_SPHERE:
            DrawSphereLight(this, view, light, region, key, intensity);
            break;
          default:
            break;
        }
        // The light target's alpha is the first light's alone.
        if (i == 0) device->SetColorWriteEnable(0, true, false);
      }

      const PointLightSet& point = block->point;
      const uint32_t pointCount = std::min(point.count[view], kFramePointLights);
      for (uint32_t i = 0; i < pointCount; ++i) {
        const LightStencil& s = point.stencil[view][i];
        SetLightStencil(device, s.enable != 0, s.function, s.reference, s.mask);
        DrawPointLight(this, view, point.constants[view][i], point.key[view][i], point.flags[view][i]);
      }

      BindRenderShadowTexture(block->shadowTexture);
      const SpotLightSet& spot = block->spot;
      const uint32_t spotCount = std::min(spot.count[view], kFrameSpotLights);
      for (uint32_t i = 0; i < spotCount; ++i) {
        const LightStencil& s = spot.stencil[view][i];
        SetLightStencil(device, s.enable != 0, s.function, s.reference, s.mask);
        DrawSpotLight(this, view, spot.constants[view][i], spot.key[view][i]);
      }
    }
    device->PopRenderTargets();
  }
  ApplyLightSetToRenderer(view);
  SetLightStencil(device, false, 0, 0, 0);
  DrawRainOverlay(this, view);
  device->ApplyRenderStateSet(&saved);
}

void DeferredDrawLights(uint32_t view) {
  if (CDeferredLightingMgr* manager = GetDeferredLightingMgr()) manager->DrawLights(view);
}
