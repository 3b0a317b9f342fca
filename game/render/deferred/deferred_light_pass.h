#pragma once
// The light pass of the deferred lighting manager (its DrawLights). Its
// job: every light of one view of the frame block being drawn added into
// the 16-bit float light target, one covering volume per light (a
// full-screen quad, a box, a sphere or a cone) with additive blending,
// then the rain overlay; the material shaders read the light target.
//
// Each light goes through the render manager's render context: the light
// into the context's light record (in view space), the context attached to
// the frame block's camera of the view, every pass of the light-pass shader
// with the camera's projection and the volume's world x view, the figure
// drawn, the context detached. A shadowed full-screen light also brings
// the view's ambient colour; the full-screen lights and the spot lights
// read the block's shadow map through the context's shadow slot. Then the
// view's light set goes to the renderer's light record, and the rain
// overlay's plane is drawn the same way with the rain shader.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9Texture;
struct S_BOX_BOUNDS;
}  // namespace hxgl
class CDeferredLightingMgr;
struct DirectionalLight;

// Points are drawn with a sphere this much larger than their reach.
inline constexpr float kPointLightVolumeMargin = 30.0f;
// The light kind option word (word 0) of the light-pass shader.
inline constexpr uint32_t kLightKindScreen = 1;
inline constexpr uint32_t kLightKindVolume = 2;
// The technique records' word that marks them usable for a list.
inline constexpr uint32_t kTechniqueListDirectional = 1;
inline constexpr uint32_t kTechniqueListPoint = 2;
inline constexpr uint32_t kTechniqueListSpot = 3;
// Ambient kinds of the stage settings that rain: the overlay is drawn.
constexpr bool IsRainAmbientKind(int32_t kind) { return kind == 1 || kind == 2 || kind == 20; }

enum LIGHT_FIGURE_ID : uint32_t {
  LIGHT_FIGURE_PLANE = 0,  // 2 x 2 full-screen plane
  LIGHT_FIGURE_BOX = 1,    // 2 x 2 x 2 box
  LIGHT_FIGURE_SPHERE = 2, // unit sphere
  LIGHT_FIGURE_CONE = 3,   // unit cone, apex at the origin, opening along -Y
};

// One light's draw: its figure and world matrix (rows are axes, the
// fourth row the translation), the shader's option words 0, 3 and 4, the
// intensity it uploads (only when setIntensity), the technique list it
// searches and its key.
struct LightVolume {
  uint32_t figure = LIGHT_FIGURE_PLANE;
  hxgl::S_MATRIX44 world{};
  uint32_t lightKind = kLightKindVolume;
  uint32_t shadowed = 0;     // option word 3
  uint32_t intensityOn = 0;  // option word 4
  bool setIntensity = false;
  float intensity = 0.0f;
  uint32_t techniqueList = kTechniqueListDirectional;
  int32_t key = 0;
};

// The full-screen directional light (no world matrix: the plane covers the
// screen as it is). Shadowed only with both the light's flag and the
// stage layout's shadow switch.
LightVolume MakeScreenLightVolume(int32_t key, bool shadowFlag, bool stageShadows, float intensity);
// A directional light over the view's region box: the box's unit-cube
// matrix, or the sphere around the box (centre, half the diagonal). False
// (nothing to draw) without a region box.
bool MakeBoxLightVolume(const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity, LightVolume* out);
bool MakeSphereLightVolume(const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity, LightVolume* out);
// A point light from its 64-byte record: a sphere of sqrt(squared reach) +
// 30 at its position; with the flag set the intensity 1.0 is uploaded.
LightVolume MakePointLightVolume(const float* record, int32_t key, uint8_t flag);
// A spot light from its 96-byte record: the cone scaled to (R, L, R), L =
// sqrt(squared reach), R = tan(cone angle / 2) x L, turned from -Y onto the
// light's direction by the shortest arc, at the light's position.
LightVolume MakeSpotLightVolume(const float* record, int32_t key);

// The stencil test of one light: on with write mask 0, the given function,
// reference and mask and keep / keep / keep; off with write mask 255.
void SetLightStencil(hxgl::CDX9GraphicsDevice* device, bool enable, uint32_t function, uint32_t reference,
                     uint32_t mask);
// The light target pushed as the only colour target (over the current
// depth-stencil surface when there is one) and, for view 0 only, cleared
// to 0. False, with nothing left to pop, when the device cannot be drawn
// on or the push is refused.
bool PushLightTarget(uint32_t view, hxgl::CDX9Texture* target);

// The per-kind draws: false when nothing was drawn (no render context,
// shader or figure, a refused attach, or no region box for kinds 1 and 2).
bool DrawScreenLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light, int32_t key,
                     bool shadowFlag, float intensity);
bool DrawBoxLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light,
                  const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity);
bool DrawSphereLight(CDeferredLightingMgr* manager, uint32_t view, const DirectionalLight& light,
                     const hxgl::S_BOX_BOUNDS* region, int32_t key, float intensity);
bool DrawPointLight(CDeferredLightingMgr* manager, uint32_t view, const float* record, int32_t key, uint8_t flag);
bool DrawSpotLight(CDeferredLightingMgr* manager, uint32_t view, const float* record, int32_t key);
// The rain overlay of the view on the manager's overlay target.
void DrawRainOverlay(CDeferredLightingMgr* manager, uint32_t view);
