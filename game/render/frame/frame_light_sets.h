#pragma once
// The light state a frame block carries from the stepping thread to the
// drawer: per view the built directional lights (up to five, with the row
// slots their intensities come from and the region box they share), the
// visible point lights (256) and spot lights (128) as the light volumes
// read them, the ambient colours, the block's shadow texture, and per view
// the three view light records and the light parameter set that the
// cameras' capture copies with each view's camera.
//
// The three blocks' sets live beside the render queue, one per block index;
// the drawer reads block R's. The stepping side writes block W with the
// light manager's capture (game/render/light, CaptureLightsIntoWriteBlock);
// RenderQueue::ReleaseAll puts the defaults below back.
//
// The directional lights' region box is a copy in the block, not a pointer
// into the stepping side's memory.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "game/render/frame/light_param_set.h"

namespace hxgl {
class CDX9Texture;
}  // namespace hxgl

inline constexpr uint32_t kFrameLightViews = 2;
inline constexpr uint32_t kDirectionalLightsPerView = 5;
inline constexpr uint32_t kFramePointLights = 256;
inline constexpr uint32_t kFrameSpotLights = 128;
inline constexpr uint32_t kViewLightRecords = 3;

// Region kinds of a directional light.
enum DIRECTIONAL_REGION_ID : int32_t {
  DIRECTIONAL_REGION_SCREEN = 0,
  DIRECTIONAL_REGION_BOX = 1,
  DIRECTIONAL_REGION_SPHERE = 2,
};

// A view light record: words 0..3 zero, word 4 the kind, eleven sky-light
// values in words 5..15. The light manager keeps three per view.
struct ViewLightRecord {
  uint32_t words[5];
  float values[11];
};
static_assert(sizeof(ViewLightRecord) == 64);

// Engine compare code (0 never .. 7 always), mask, reference, enable.
struct LightStencil {
  uint32_t function;
  uint32_t mask;
  uint32_t reference;
  uint8_t enable;
  uint8_t pad[3];
};
static_assert(sizeof(LightStencil) == 16);

struct DirectionalLight {
  float direction[4];
  float colour[4];
};
static_assert(sizeof(DirectionalLight) == 32);

// A registered light of a view's row.
struct DirectionalSlot {
  DirectionalLight light;
  DirectionalLight base;
  LightStencil stencil;
  int32_t key;
  int32_t kind;
  float intensity;
  uint8_t shadow;
  uint8_t active;
  uint8_t built;
  uint8_t pad;
};
static_assert(sizeof(DirectionalSlot) == 96);

// A copy of a region box with its orientation matrix.
struct FrameRegionBox {
  hxgl::S_VECTOR4 min;
  hxgl::S_VECTOR4 max;
  hxgl::S_MATRIX44 orientation;
  uint8_t present;   // 0: no region
  uint8_t oriented;  // 0: axis-aligned in world space
  uint8_t pad[2];
};

// `box` copied into `out` (its orientation too); null clears it.
void SetFrameRegionBox(FrameRegionBox* out, const hxgl::S_BOX_BOUNDS* box);
// The copy as a box record whose orientation points into `region`; false
// (nothing written) when no region is set.
bool GetFrameRegionBox(const FrameRegionBox& region, hxgl::S_BOX_BOUNDS* out);

struct DirectionalLightSet {
  DirectionalLight lights[kFrameLightViews][kDirectionalLightsPerView];
  uint32_t count[kFrameLightViews];
  uint32_t slotsUsed[kFrameLightViews];
  // The region the box and sphere lights of a view cover.
  FrameRegionBox regionBox[kFrameLightViews];
  DirectionalSlot slots[kFrameLightViews][kDirectionalLightsPerView];
  LightStencil stencil[kFrameLightViews][kDirectionalLightsPerView];
  int32_t key[kFrameLightViews][kDirectionalLightsPerView];
  int32_t kind[kFrameLightViews][kDirectionalLightsPerView];
  uint8_t shadow[kFrameLightViews][kDirectionalLightsPerView];
};

// A visible point light's first 64 bytes: position, colour, a third
// float4, attenuation (1 / (range x falloff)^2, 1 + exponent, 1.0,
// range^2: the squared reach at byte 60).
inline constexpr uint32_t kPointLightFloats = 16;
inline constexpr uint32_t kPointLightSquaredReach = 15;

struct PointLightSet {
  float constants[kFrameLightViews][kFramePointLights][kPointLightFloats];
  LightStencil stencil[kFrameLightViews][kFramePointLights];
  const void* region[kFrameLightViews][kFramePointLights];
  int32_t key[kFrameLightViews][kFramePointLights];
  uint8_t flags[kFrameLightViews][kFramePointLights];
  uint32_t count[kFrameLightViews];
};

// A visible spot light's first 96 bytes: position (0), direction (16),
// colour, a fourth float4, the attenuation terms with the squared reach at
// byte 76, then the cone values with the full cone angle at byte 88.
inline constexpr uint32_t kSpotLightFloats = 24;
inline constexpr uint32_t kSpotLightDirection = 4;
inline constexpr uint32_t kSpotLightSquaredReach = 19;
inline constexpr uint32_t kSpotLightConeAngle = 22;

struct SpotLightSet {
  float constants[kFrameLightViews][kFrameSpotLights][kSpotLightFloats];
  LightStencil stencil[kFrameLightViews][kFrameSpotLights];
  int32_t key[kFrameLightViews][kFrameSpotLights];
  uint32_t count[kFrameLightViews];
};

struct FrameLightBlock {
  DirectionalLightSet directional;
  PointLightSet point;
  SpotLightSet spot;
  float ambient[kFrameLightViews][4];
  // The shadow map the full-screen and spot lights read; null until the
  // shadow channel's results exist.
  hxgl::CDX9Texture* shadowTexture;
  // Per view, copied with that view's camera: the light manager's three
  // view light records, and the light parameter set. The drawer reads block
  // R's through GetReadViewLightRecord and GetReadLightParams; the stage's
  // drawing-side hand-over (stage_draw_environment.h) applies the set.
  ViewLightRecord viewLightRecords[kFrameLightViews][kViewLightRecords];
  LightParamSet lightParams[kFrameLightViews];
};

// Block `block` mod 3.
FrameLightBlock* GetFrameLightBlock(uint32_t block);
// Block R's copies for the view being drawn: the light parameter set of
// `view`, and its light record k. Null outside the views or records, or
// while no render queue exists.
const LightParamSet* GetReadLightParams(uint32_t view);
const ViewLightRecord* GetReadViewLightRecord(uint32_t view, uint32_t k);
// Ambient (0.4, 0.47, 0.55, 1.0) for both views; the default group of two
// directional lights per view with its three registered slots; no point or
// spot lights, their constant arrays filled with the templates; the view
// light records zero and the light parameter sets initialised.
void ResetFrameLightBlock(FrameLightBlock* block);
void ResetFrameLightBlocks();
