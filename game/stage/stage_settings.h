#pragma once
// StageSettings: the stage's lighting and atmosphere (slot 4 of a stage
// set): the flag word, the 32 light parameter sets, the time-of-day and
// weather controllers, the two player views' environments with their own
// controllers and ambient kinds, the sky and water records the drawing
// side reads, and the state of the per-frame environment step
// (stage_environment.h).
//
// The sky and water records are the least the environment step writes;
// the stage's drawing set-up that makes them is not built yet, so a loaded
// set has neither (their steps then do nothing).

#include <atomic>
#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/render/frame/light_param_set.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_height_fog.h"

namespace hxgl {
class CDX9CriticalSection;
class CDX9TexContext;
class IMemoryAllocator;
}  // namespace hxgl

// Flag word bits: the stage has a sky, water, and height objects (placed
// models whose tops are walkable); 0x80..0x400 are further feature
// switches copied from the layout header (stage_shared_settings.h).
inline constexpr uint32_t kStageSettingsSky = 0x20;
inline constexpr uint32_t kStageSettingsWater = 0x40;
inline constexpr uint32_t kStageSettingsHeightObjects = 0x800;

inline constexpr int32_t kStageViewCount = 2;
// Set 0 the default, 1..4 the locations 0..3, 5..16 the time-and-weather
// grid (5 + time * 3 + weather), 17..28 the file's weather sets (chosen by
// no controller), 29..31 the system damage zones.
inline constexpr int32_t kStageParamSetCount = 32;
inline constexpr int32_t kStageLocationFirstSet = 1;
inline constexpr int32_t kStageGridFirstSet = 5;
inline constexpr int32_t kStageSysDmgZoneFirstSet = 29;

// Request flags of the environment step (the other bits belong to the
// settings requests).
inline constexpr uint32_t kEnvRequestTime = 0x1;
inline constexpr uint32_t kEnvRequestWeather = 0x2;
inline constexpr uint32_t kEnvRequestLocation = 0x4;
inline constexpr uint32_t kEnvRequestSpecialArea = 0x8;
inline constexpr uint32_t kEnvRequestSysDmgZone = 0x1000;

struct StageSkyObjects;

inline constexpr int32_t kStageSkyVectors = 2 * kStageViewCount;

// The sky as the drawing side reads it; written under the settings'
// environment lock.
struct StageSky {
  uint8_t nightFlag = 0;
  float nightFade = 0.0f;
  float blendWeight = 0.0f;
  // Seconds of sky time, one per frame block, so the block being drawn
  // keeps its own value.
  float time[3] = {};
  // The sky's engine objects (stage_sky_objects.h); null: nothing drawn.
  StageSkyObjects* objects = nullptr;
  // The drawing side's per-view entries, written from the light set of the
  // frame being drawn (stage_draw_environment.h): per view its sun entry
  // (sky values 0..3, which GetStageSunRecord answers) and the (17, 18, 0,
  // 0) entry, at 2 x view and 2 x view + 1; the cloud cover, 0..1; and the
  // two further values (sky values 15 and 16).
  float vectors[kStageSkyVectors][4] = {};
  float cover[kStageViewCount] = {};
  float further[kStageViewCount][2] = {};
};

// The water surface's values the environment step advances, and its flow:
// the flow the stage asked for (x, 0, z, 0) with its length over the
// ground plane, and the copy the drawing side takes over, marked changed
// until it does.
struct StageWater {
  float baseHeight = 0.0f;
  float waveTime = 0.0f;
  float flow[4] = {};
  float flowLength = 0.0f;
  float renderFlow[4] = {};
  uint8_t renderFlowChanged = 0;
};

// One player view's environment.
struct StageViewEnvironment {
  LightParamSet baseSet;         // the time-or-weather set the view starts from
  int32_t viewIndex = -1;        // 0 or 1 once set up
  int32_t locationAreaId = -1;   // the layout area the view's subject stands in
  int32_t specialAreaId = -1;
  int32_t unusedWord = -1;
  CLocationEnvCtrl* location = nullptr;
  CSpecialAreaEnvCtrl* specialArea = nullptr;
  CSysDmgZoneEnvCtrl* sysDmgZone = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;  // owns the three controllers
  int32_t requestWord = 0;
  uint8_t resetFlag = 1;         // cleared once a light-set load started the view
  float fadeBValue = 0.0f;       // output of the second weather fade, 0..1
  // The last layout area cell found for the view's position (-1 none) and
  // the ambient kind used where the area gives none.
  int32_t areaCell = -1;
  int32_t defaultAmbient = -1;
};

// A view's lightning (ambient kind 20).
struct StageLightning {
  float timer = 0.0f;
  uint8_t flashActive = 0;
  uint8_t lightSlot = 0xFF;  // 0xFF: none held
  uint8_t thunderPlayed = 0;
  float direction[4] = {};   // the held light's, for the thunder's place
};

struct StageWind;
struct StageWaterTexturePair;
struct StageEnvResources;

// Bytes of the settings' own heap, taken from the program heap when a set
// load prepares the record (PrepareStageSettings).
inline constexpr uint32_t kStageSettingsHeapBytes = 128u * 1024u;

struct StageSettings {
  // The program-heap block (null while not prepared) and the heap over it
  // that the wind, the time and weather controllers and the views'
  // controllers come from.
  void* arena = nullptr;
  hxgl::CMemoryAllocator allocator;
  StageWater* water = nullptr;
  StageSky* sky = nullptr;
  // The water textures and the ocean built from them
  // (stage_water_surface.h); null until the shared settings file is read.
  StageWaterTexturePair* waterPair = nullptr;
  StageWind* wind = nullptr;  // the views' winds (stage_wind.h); null when none
  // The water's drawing record (stage_env_requests.h), from the settings'
  // heap; null while the stage's drawing set-up has made none.
  StageEnvResources* envResources = nullptr;
  // The shared settings file's texture context (one reference); null when
  // none was made.
  hxgl::CDX9TexContext* textureContext = nullptr;
  // Row 0..9 of the ships' rocking table.
  int32_t seaDirectionIndex = 0;
  CTimeEnvCtrl* time = nullptr;
  CWeatherEnvCtrl* weather = nullptr;
  // Null: the engine system object's resource lock stands in.
  hxgl::CDX9CriticalSection* envLock = nullptr;
  uint32_t flagWord = 0;
  LightParamSet paramSets[kStageParamSetCount];
  // The last hand-over the step made: 0 all settled, 1 time, 2 weather,
  // 3 location, 4 special area, 5 system damage zone.
  int32_t phase = 0;
  uint32_t requestFlags = 0;
  float fadeA = 0.0f;  // 0..10
  float fadeB = 0.0f;  // 0..10
  StageViewEnvironment views[kStageViewCount];
  // 0..20, -1 none; drives the views' ambient effects, lightning, weather
  // fades, rain overlay and footstep sounds (view 0's also the sun's
  // elevation: 5 lowers it).
  int32_t viewAmbientKind[kStageViewCount] = {-1, -1};
  StageLightning lightning[kStageViewCount];
  // Per view the plane values of the drawn frame's light set, copied by the
  // drawing side's hand-over (stage_draw_environment.h) under envLock.
  float viewRecords[kStageViewCount][8] = {};
  // Each view's height fog for the frame being drawn: written by the
  // drawing side's environment hand-over, read by the fog pass on the
  // same thread. All zero (no fog drawn) until a hand-over fills it.
  StageHeightFog heightFog[kStageViewCount];
};

// A view's ambient kind as the drawing thread reads it while the stepping
// thread may change it: both go through these (view 0..1).
inline int32_t LoadViewAmbientKind(const StageSettings& settings, int32_t view) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(settings.viewAmbientKind[view]))
      .load(std::memory_order_relaxed);
}
inline void StoreViewAmbientKind(StageSettings& settings, int32_t view, int32_t kind) {
  std::atomic_ref<int32_t>(settings.viewAmbientKind[view]).store(kind, std::memory_order_relaxed);
}
