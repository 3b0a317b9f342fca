#pragma once
// LightManager: the lights the stepping thread edits. Per view (the two
// camera slots) three view light records and an ambient colour, and three
// light sets: directional lights (five registered slots per view, up to
// five built), point lights (a pool of 256) and spot lights (a pool of
// 128). Stage code, event scenes and effects add and remove lights; once
// per frame Update animates the point lights and builds, per view, the
// lists of lights visible from that view. The built lists are laid out
// exactly as the frame block carries them (frame_light_sets.h), so the
// frame capture copies them whole into the block being written and the
// drawer reads only that copy.
//
// Thread: the stepping thread only. No allocation after set-up: fixed
// pools with free-index rings.
//
// Sections:
//   1. Records and the free-index ring
//   2. The manager
//   3. Free operations (renderer hand-over, geometry helpers)
//   4. The process-wide manager

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "game/render/frame/frame_light_sets.h"

namespace hxgl {
class CSceneContext;
}  // namespace hxgl

// ------------------------------------------------- 1. records and ring ---

inline constexpr uint32_t kLightPresetCount = 17;   // colour and attenuation presets 0..16
inline constexpr uint32_t kLightClassCount = 17;    // classes 0..16
inline constexpr uint32_t kLightExtraRecords = 33;
// Full pools answer their capacity.
inline constexpr uint32_t kPointLightNone = kFramePointLights;
inline constexpr uint32_t kSpotLightNone = kFrameSpotLights;
inline constexpr uint32_t kDirectionalSlotNone = 255;
// Time units a removed light takes to fade out.
inline constexpr float kPointLightFadeTime = 30.0f;
// The archive file of the light parameter tables.
inline constexpr int32_t kLightParamsFile = 89;
// Tolerance of the black-colour test.
inline constexpr float kLightBlackEpsilon = 1.1920929e-05f;

struct LightColourPreset {
  float red, green, blue;
};
struct LightAttenuationPreset {
  float range, falloffScale, exponent;
};
struct LightClass {
  float onTime;
  float offTime;
  float phaseSpread;   // truncated: the phase offset is drawn from 0..n
  float colourFactor;  // scales a new light's colour; the pulse's lowest intensity
  float jitterAmplitude;
  int32_t oneShot;     // non-zero: one period, then the light is finished
};
static_assert(sizeof(LightClass) == 24);

// ViewLightRecord (frame_light_sets.h): the frame blocks carry copies.

// A ring of free indices: taken from the head, returned behind the last
// free one. The manager's rings sit over storage embedded in their set; a
// ring made without storage takes it from the program heap and owns it.
struct FreeIndexRing {
  int32_t* ring = nullptr;
  uint32_t capacity = 0;
  uint32_t freeCount = 0;
  uint32_t head = 0;
  uint8_t ownsRing = 0;

  // Places the ring over `storage` (not owned) holding 0..capacity-1.
  void Attach(int32_t* storage, uint32_t size);
  // Storage for `size` indices from the program heap, owned, holding
  // 0..size-1. False (the ring left empty) when the heap has no room.
  bool Allocate(uint32_t size);
  // Frees owned storage and leaves the ring empty; a ring over embedded
  // storage is kept as it is.
  void Release();
  void Fill();
  // With none free the head is answered without advancing (the pools check
  // their live count first).
  int32_t Take();
  void Return(int32_t index);
};

struct PointLight {
  float position[4];
  float colour[4];  // the animated colour
  float third[4];
  float attenuation[4];  // 1 / (range x falloff)^2, 1 + exponent, 1.0, range^2
  float basePosition[4];
  float baseColour[4];
  float baseThird[4];
  float jitterDirection[4];
  float previousPosition[4];
  LightStencil stencil;
  float range;
  uint32_t reserved;
  const void* region;  // stage lights: sorted by distance and frustum-checked
  float pulseTime;
  float elapsed;
  float fadeInTime;
  int32_t lightClass;  // -1: none
  int32_t viewSlot;    // -1: not visible
  uint8_t oneShot;
  uint8_t finished;
  uint8_t active;
  uint8_t visible;
  uint8_t flag;
  uint8_t fadingOut;
};

struct SpotLight {
  float constants[kSpotLightFloats];  // position, direction, colour, fourth, attenuation, cone
  float base[16];                     // copies of the four float4 values
  LightStencil stencil;
  float range;
  float cone[2];  // outer and inner angles given to the adder
  int32_t key;
  int32_t viewSlot;
  uint8_t active;
  uint8_t visible;
};

// A stage's light description: the first 64 bytes of a point light and
// the region the light belongs to.
struct StageLightDesc {
  float constants[kPointLightFloats];
  const void* region;
};

// The pools behind the frame-shaped outputs.
struct LightPools {
  int32_t directionalRingStorage[kFrameLightViews][kDirectionalLightsPerView];
  FreeIndexRing directionalRing[kFrameLightViews];
  // Per view, the region record the box and sphere lights cover.
  const hxgl::S_BOX_BOUNDS* regionBox[kFrameLightViews];
  int32_t pointRingStorage[kFramePointLights];
  FreeIndexRing pointRing;
  PointLight point[kFramePointLights];
  uint32_t pointLive;
  float frameInterval;
  int32_t spotRingStorage[kFrameSpotLights];
  FreeIndexRing spotRing;
  SpotLight spot[kFrameSpotLights];
  uint32_t spotLive;
};

// One light state: view records, ambient colours, the three sets.
struct LightState {
  ViewLightRecord viewRecords[kFrameLightViews][kViewLightRecords];
  // The outputs (and the directional slots) exactly as a frame block
  // carries them; its shadow texture is not the manager's and stays null.
  FrameLightBlock out;
  LightPools pools;
};

// --------------------------------------------------------- 2. manager ---

class LightManager {
 public:
  // Both states zeroed with their rings in place; jitter period 10.
  LightManager();
  // FreeBuffers.
  ~LightManager();
  LightManager(const LightManager&) = delete;
  LightManager& operator=(const LightManager&) = delete;

  // ClearAll, then the defaults (ambient, the default directional group
  // with its three slots, empty point and spot sets, the view records,
  // jitter period 10) in both states; then ApplyLightSetToRenderer(0).
  void InitDefaults();
  // Reads the light parameter file; false (tables as they were) when the
  // file is missing or not a container.
  bool LoadParams();
  // The tables from the bytes of a parameter file. Each table takes the
  // whole records its sub-file holds (up to its size); a sub-file that is
  // missing or too short leaves the rest of its table as it was. False
  // when the bytes are not a container.
  bool LoadParamsFromBytes(const uint8_t* bytes, uint32_t size);
  // The current state's pools (records, outputs, rings), directional
  // outputs and slots and ambient colours.
  void ClearAll();
  // Frees the ring storage that the pools and rows own, in both states
  // (rings over the sets' embedded storage stay usable).
  void FreeBuffers();
  // Per-frame animation and per-view lists.
  void Update();

  // Point lights. Index, or kPointLightNone when the pool is full.
  uint32_t AddDynamicLight(uint32_t attenuation, uint32_t colour, int32_t lightClass, const float position[4]);
  uint32_t AddStageLight(const StageLightDesc& desc, int32_t lightClass);
  // fade != 0: a 30-unit fade-out; 0: freed at once. Indices above 255
  // and free records are ignored.
  void RemovePointLight(uint8_t fade, uint32_t index);
  void AnimatePointLight(uint32_t index, float onTime, float offTime, float offset, float minIntensity,
                         float amplitude, int32_t period);

  // Directional slots of view row `view`: the slot index, or 255 when the
  // row has five.
  uint32_t AddDirectionalLight(uint32_t view, uint8_t shadow, int32_t key, int32_t kind, float intensity,
                               const float direction[4], const float colour[4]);
  void FreeDirectionalSlot(uint32_t view, uint32_t index);
  void SetRegionBox(uint32_t view, const hxgl::S_BOX_BOUNDS* box);

  // Spot lights: the index, or kSpotLightNone when full.
  uint32_t AddSpotLight(const float position[4], const float direction[4], const float colour[4], float range,
                        float falloffScale, float exponent, float outerAngle, float innerAngle);
  // From a 96-byte description (the range from its squared range).
  uint32_t AddSpotLightFromRecord(const float desc[kSpotLightFloats]);
  void FreeSpotLight(uint32_t index);

  void CollectDirectionalLights(uint32_t view);
  void CollectPointLights(uint32_t view);
  void CollectSpotLights(uint32_t view);

  // The current state's built lists, ambient colours and region boxes into
  // a frame block (its shadow texture kept).
  void CaptureInto(FrameLightBlock* block) const;

  // Record operations.
  PointLight* GetPointLight(uint32_t index);
  SpotLight* GetSpotLight(uint32_t index);
  DirectionalSlot* GetDirectionalSlot(uint32_t view, uint32_t index);
  ViewLightRecord* GetViewLightRecord(uint32_t view, uint32_t record);
  float* GetAmbient(uint32_t view);
  // onTime + offTime of class n; 0 outside 0..16.
  float ClassPeriod(int32_t n) const;
  // The current colour := base colour x factor (all four components).
  void ScalePointLightColour(uint32_t index, float factor);
  // Moves a light's base position by an offset (x, y, z).
  void OffsetPointLightBase(uint32_t index, const float offset[3]);
  uint32_t PointLiveCount() const { return state.pools.pointLive; }
  uint32_t SpotLiveCount() const { return state.pools.spotLive; }

  LightState state;
  // A second state of the same shape that InitDefaults keeps like the
  // first; nothing reads it.
  LightState spare;
  LightColourPreset colourPresets[kLightPresetCount] = {};
  LightAttenuationPreset attenuationPresets[kLightPresetCount] = {};
  LightClass lightClasses[kLightClassCount] = {};
  float extraRecords[kLightExtraRecords][3] = {};
  int32_t jitterPeriod = 10;

 private:
  // A taken pool entry becomes live in class `c` (its colour scaled by
  // the class's factor).
  void ActivatePointLight(PointLight* light, int32_t c);
  void FreePointRecord(uint32_t index);
  bool IsCulled(uint32_t view, const float position[3], float radius, const float eye[3]) const;
};

// Record helpers.
void ClearPointLightRecord(PointLight* light);
void ClearSpotLightRecord(SpotLight* light);
void ClearDirectionalSlotRecord(DirectionalSlot* slot);
// Position, colour and the attenuation terms 1 / (range x falloff)^2,
// 1 + exponent, 1.0, range^2 into a 64-byte light record.
void FillLightRecord(float out[kPointLightFloats], const float position[4], const float colour[4], float range,
                     float falloffScale, float exponent);
// (3, 3, value, enabled).
void SetLightStencilValue(LightStencil* stencil, uint32_t value);
// Red, green and blue all within 1.1920929e-05 of 0.
bool IsBlackColour(const float colour[4]);

// ---------------------------------------------------------- 3. free ops ---

// View g's ambient colour and directional lights of `block` into the
// renderer's light record: the directional count (up to the record's
// capacity) in the state word, the lights at the start of the light data
// and, when the record has an ambient slot, the ambient behind its
// entries.
void ApplyLightSetToContext(hxgl::CSceneContext* context, const FrameLightBlock& block, uint32_t view);
// The same for frame block `block` into the render manager's light record
// (LightServices::rendererLightContext); nothing without a record or for a
// view beyond the block's.
void ApplyLightSetToRenderer(uint32_t view, uint32_t block);
// The same for frame block R of the render queue; nothing without a queue.
void ApplyLightSetToRenderer(uint32_t view);
// The view's first directional slot's direction, turned by the view's
// camera matrix and scaled by `length`, added to both corners; the box
// becomes the union of both (w 1.0). False (box unchanged) without a
// manager or camera.
bool ExtendBoxAlongLight(uint32_t view, hxgl::S_VECTOR4 box[2], float length);
// out = (f(a r), f(a g), f(a b), w), f(x) = x (b x + 1) / (x + 1).
void ApplyLightColourCurve(float out[4], float a, float b, float red, float green, float blue, float w);
// The curve over the colours of n directional lights (directions and the
// colours' w copied).
void ApplyLightColourCurve(DirectionalLight* out, const DirectionalLight* in, uint32_t n, float a, float b);
// The view's light to the deferred lighting through the stage: always with
// 0.15; with 0.05 when the stage's state word of the view is 5, else 0.
void SubmitViewLightScaled(uint32_t view);
void SubmitViewLightByState(uint32_t view);
// Yaw and pitch of a light direction.
void LightDirectionToAngles(const float direction[3], float* yaw, float* pitch);

// --------------------------------------------------------- 4. process ---

LightManager* GetLightManager();
// Made on the program heap (null when it has no room) and stored; an
// existing manager is kept and returned. The render system set-up calls
// InitDefaults (and, in its first form, LoadParams) after it.
LightManager* CreateLightManager();
// Destroy, pointer null. Nothing without a manager.
void DestroyLightManager();
// Forwarders over the global manager (nothing without one).
void UpdateLightManager();
void ClearLightManager();
// The manager's lists into frame block W of the render queue (the frame
// capture's light step); nothing without a manager or queue.
void CaptureLightsIntoWriteBlock();
