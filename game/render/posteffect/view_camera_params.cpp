// The post effects' per-view camera and light parameters.
//
// Sections: 1. the values of one view  2. the writers

#include "game/render/posteffect/view_camera_params.h"

#include <atomic>
#include <cmath>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"

namespace {

constexpr uint32_t kCameraParamKindPlain = 2;
// The frame flag under which kind 0 draws without depth of field.
constexpr uint32_t kNoApertureFrameFlag = 0x20;
// About 0.00217 per unit of focus distance: a focus at 460 gives an aperture of 1.0.
constexpr float kKind0ApertureScale = 0.01f / 4.6f;
constexpr float kUnusedFocusOverride = -1.0f;

// Which of the values the (kind, setting) pair writes.
struct CameraParamPlan {
  bool camera;
  bool light;
  bool depth;
  bool sceneTextures;
};

// A pair outside the table, such as kind 0 with setting 3 or kind 2 with setting 0, gets all flags
// false, so none of these values are written for it.
CameraParamPlan PlanCameraParams(uint32_t kind, int32_t setting) {
  if (kind == 0) {
    if (setting == 0) return {true, true, true, true};
    if (setting == 1 || setting == 2) return {false, false, true, true};
  } else if (kind == 1) {
    if (setting == 0) return {true, true, true, false};
    if (setting == 1) return {true, false, true, false};
    if (setting == 2) return {false, false, true, false};
  }
  return {false, false, false, false};
}

void WriteCameraParam(hxgl::CPostEffectParamContainer* container, const char* name, const void* value,
                      uint32_t size) {
  // The container skips a name it lacks or a parameter of another size.
  if (container != nullptr) container->SetParam(name, value, size);
}

void WriteCameraFloat(hxgl::CPostEffectParamContainer* container, const char* name, float value) {
  WriteCameraParam(container, name, &value, sizeof(value));
}

// A texture entry set to `slot`, or emptied when it is null.
void WriteCameraTexture(hxgl::CPostEffectParamContainer* container, const char* name,
                        hxgl::S_DX9_GD_TEX_SLOT* slot) {
  if (container == nullptr) return;
  const int32_t position = container->FindParam(name);
  // A negative position stands for a name the container lacks; a null slot still goes through, so
  // that the entry is emptied.
  if (position >= 0) container->SetTexture(position, slot);
}

hxgl::S_DX9_GD_TEX_SLOT* TextureSlot(hxgl::CDX9Texture* texture) {
  return texture != nullptr ? &texture->slot : nullptr;
}

}  // namespace

// ------------------------------------------------- 1. the values of one view ---

ViewCameraParamValues ComputeViewCameraParams(const ViewCameraInputs& in, uint32_t kind, int32_t setting,
                                              bool noAperture, float* focusOverride) {
  ViewCameraParamValues out;
  const CameraParamPlan plan = PlanCameraParams(kind, setting);
  out.writeCamera = plan.camera ? 1 : 0;
  out.writeLight = plan.light ? 1 : 0;
  out.writeDepth = plan.depth ? 1 : 0;
  out.writeSceneTextures = plan.sceneTextures ? 1 : 0;
  if (plan.camera) {
    const float dx = in.target.x - in.eye.x;
    const float dy = in.target.y - in.eye.y;
    const float dz = in.target.z - in.eye.z;
    out.focusDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The camera code's override holds for one drawn frame only. The
    // stepping thread may write a new one meanwhile: only the value read is
    // spent, a newer one waits for the next frame.
    if (focusOverride != nullptr) {
      // SetViewFocusOverride stores to this word from another thread, so both sides go through
      // atomic_ref. Relaxed order is enough because no other data is handed over with the float.
      std::atomic_ref<float> word(*focusOverride);
      float wanted = word.load(std::memory_order_relaxed);
      // If 500 is read and 800 is stored before the exchange, the exchange fails: this frame keeps
      // the eye-to-target distance and 800 stays for a later one.
      if (wanted > 0.0f && word.compare_exchange_strong(wanted, kUnusedFocusOverride, std::memory_order_relaxed)) {
        out.focusDistance = wanted;
      }
    }
    if (kind == 0) {
      out.aperture = noAperture ? 0.0f : out.focusDistance * kKind0ApertureScale;
    } else {
      out.aperture = in.aperture;
    }
  }
  if (plan.light) {
    const float* l = in.lightDirection;
    // The light's point as far behind the eye as the far plane, projected.
    const float p[4] = {in.eye.x - l[0] * in.farPlane, in.eye.y - l[1] * in.farPlane, in.eye.z - l[2] * in.farPlane,
                        in.eye.w};
    float q[4];
    for (int j = 0; j < 4; ++j) {
      // A row vector times the matrix, so the translation is in row 3 and counts by the point's w.
      q[j] = p[0] * in.viewProjection.m[0][j] + p[1] * in.viewProjection.m[1][j] + p[2] * in.viewProjection.m[2][j] +
             p[3] * in.viewProjection.m[3][j];
    }
    for (int j = 0; j < 3; ++j) out.lightViewPos[j] = q[j] / q[3];
    float v[3] = {in.eye.x - in.target.x, in.eye.y - in.target.y, in.eye.z - in.target.z};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // An eye on its target leaves v zero, which makes the shaft strength 0 instead of a division
    // by zero.
    if (length > 0.0f) {
      for (float& c : v) c /= length;
    }
    const float d = v[0] * l[0] + v[1] * l[1] + v[2] * l[2];
    // For a unit light direction, d is the cosine between it and the line from target to eye. The
    // cube narrows the effect and fabs makes looking towards and away from the light equal: d =
    // -0.5 gives 0.125, so 0.0625 for kind 0 and 0.0375 for kind 1.
    const float power = std::fabs(d * d * d);
    const float scale = kind == 0 ? 0.5f : 0.3f;
    out.lightShaftPower[0] = out.lightShaftPower[1] = out.lightShaftPower[2] = scale * power;
    out.lightShaftPower[3] = kind == 0 ? 5.0f : 3.0f;
  }
  return out;
}

void ComputeLightShaftBlurWeights(float out[kLightShaftBlurTaps]) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < kLightShaftBlurTaps; ++i) {
    const float x = static_cast<float>(i);
    // Tap 0 weighs 1 before scaling and tap 15 about 0.011, so the sum is at least 1 and its
    // reciprocal is finite.
    out[i] = std::exp(-0.02f * x * x);
    sum += out[i];
  }
  const float norm = 1.0f / sum;
  for (uint32_t i = 0; i < kLightShaftBlurTaps; ++i) out[i] *= norm;
}

// ------------------------------------------------------------- 2. the writers ---

void WriteLightShaftBlurWeights(CHXGLPfxManager* pfx) {
  if (pfx == nullptr) return;
  float weights[kLightShaftBlurTaps];
  ComputeLightShaftBlurWeights(weights);
  // The weights depend on neither view, kind nor setting, so one pass serves all containers; null
  // entries are skipped by WriteCameraParam.
  for (auto& row : pfx->containers) {
    for (hxgl::CPostEffectParamContainer* container : row) {
      WriteCameraParam(container, "vLightShaftBlurWeights", weights, sizeof(weights));
    }
  }
}

void SetViewFocusOverride(CHXGLPfxManager* pfx, uint32_t view, float distance) {
  if (pfx == nullptr || view >= kPostEffectViews) return;
  // A later call before the view draws replaces the earlier distance, so storing 0 or below also
  // withdraws a request still waiting.
  std::atomic_ref<float>(pfx->focusOverride[view]).store(distance, std::memory_order_relaxed);
}

namespace PostEffectMgr {

void UpdateViewCameraParams(CHXGLPfxManager* pfx, uint32_t view) {
  if (pfx == nullptr || view >= kPostEffectViews) return;
  // An index out of range falls back to kind 0, which keeps the containers lookup below within its
  // row.
  const uint32_t kind = pfx->activeTechnique[view] < kPostEffectTechniqueKinds ? pfx->activeTechnique[view] : 0;
  hxgl::CPostEffectParamContainer* container = pfx->containers[view][kind];
  CDeferredLightingMgr* deferred = GetDeferredLightingMgr();
  float uvOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (deferred != nullptr && !deferred->GetTargetUVRect(uvOffset, false)) {
    uvOffset[0] = uvOffset[1] = uvOffset[2] = uvOffset[3] = 0.0f;
  }
  WriteCameraParam(container, "vUVOffset", uvOffset, sizeof(uvOffset));
  // Kind 2 gets the offset only. Leaving here also keeps a waiting focus override unspent until a
  // kind that uses the camera is drawn.
  if (kind == kCameraParamKindPlain) return;
  SetViewExposure(static_cast<int32_t>(view), static_cast<int32_t>(kind), pfx->exposure[view]);

  const RenderFrameServices& services = GetRenderFrameServices();
  const int32_t setting = services.postEffectLevel();
  ViewCameraInputs in{};
  if (const RenderQueue* queue = GetRenderQueue()) {
    // Camera, aperture and lights are all taken from this one block, so the values belong to the
    // same frame.
    const uint32_t block = queue->GetReadIndex();
    const hxgl::S_CAMERA& camera = queue->GetCamera(block, view).params;
    in.eye = camera.eye;
    in.target = camera.target;
    in.viewProjection = camera.viewProjection;
    in.nearPlane = camera.nearPlane;
    in.farPlane = camera.farPlane;
    in.fieldOfView = camera.fieldOfView;
    in.aperture = queue->GetCameraAperture(block, view);
    // Without a light block the direction stays zero from the initialiser, so the first three
    // shaft strengths come out 0.
    if (const FrameLightBlock* lights = GetFrameLightBlock(block)) {
      const float* direction = lights->directional.lights[view][0].direction;
      for (int i = 0; i < 3; ++i) in.lightDirection[i] = direction[i];
    }
  } else {
    // Without a drawn frame there is no camera: the light point's w stays 1
    // so its projection is not a division by 0.
    in.eye.w = 1.0f;
    in.viewProjection.m[3][3] = 1.0f;
  }
  // Takes the override by address because it may spend it. A setting whose plan leaves out the
  // camera, such as kind 0 with setting 1, does not touch it.
  const ViewCameraParamValues values = ComputeViewCameraParams(
      in, kind, setting, services.currentScreenFlag(kNoApertureFrameFlag), &pfx->focusOverride[view]);
  // Values the plan left out still hold their zero defaults, so each group is written only under
  // its flag.
  if (values.writeLight) {
    WriteCameraParam(container, "vLightViewPos", values.lightViewPos, sizeof(values.lightViewPos));
    WriteCameraParam(container, "vLightShaftPower", values.lightShaftPower, sizeof(values.lightShaftPower));
  }
  if (values.writeCamera) {
    WriteCameraFloat(container, "fEyeToAtLength", values.focusDistance);
    WriteCameraFloat(container, "fAperture", values.aperture);
    WriteCameraFloat(container, "fFov", in.fieldOfView);
    WriteCameraFloat(container, "fNear", in.nearPlane);
    WriteCameraFloat(container, "fFar", in.farPlane);
  }
  if (values.writeDepth) {
    // Without a deferred manager or depth target the slot is null, which empties the entry rather
    // than keeping an earlier texture.
    WriteCameraTexture(container, "texZ", TextureSlot(deferred != nullptr ? deferred->depthTarget : nullptr));
  }
  if (values.writeSceneTextures) {
    hxgl::CDX9TexContext* blur = pfx->blurWeightTextures;
    WriteCameraTexture(container, "texBlurWeight", blur != nullptr ? blur->GetSlot(0) : nullptr);
    WriteCameraTexture(container, "texGeometry",
                       TextureSlot(deferred != nullptr ? deferred->GetGeometryTarget() : nullptr));
  }
}

void UpdateViewCameraParams(CPostEffectManager* manager, uint32_t view) {
  // The address of the embedded manager selects the other overload, so this call does not recurse.
  if (manager != nullptr) UpdateViewCameraParams(&manager->pfx, view);
}

}  // namespace PostEffectMgr
