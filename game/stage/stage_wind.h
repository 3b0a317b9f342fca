#pragma once
// StageWind: the wind trees and grass sway in, kept per view: an engine
// gust state, a grass wind and the preset and direction in force, with the
// weather presets strong weather switches to.
//
// The tree wind of each view is not here yet: the engine has no tree wind
// object to hold, so the 26 tree parameters (GetStageTreeWindParams) wait
// for it.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/scene/nature/wind_gust_state.h"

namespace hxgl {
class IMemoryAllocator;
namespace grass {
class CWind;
}  // namespace grass
}  // namespace hxgl

struct StageSettings;

inline constexpr int32_t kStageWindViews = 2;
inline constexpr int32_t kStageWindPresets = 5;
inline constexpr int32_t kStageWindDirections = 9;
inline constexpr int32_t kStageWindNoPreset = 5;
inline constexpr int32_t kStageWindNoDirection = 9;
inline constexpr int32_t kStageTreeWindParams = 26;

// A view's own gusts and turns on top of its preset (stage_wind_update.h):
// the strength eases from the last gust's target to the new one, the
// direction from the last heading to a jittered new one.
struct StageWindGust {
  float gustTime = 0.0f;
  float gustDuration = 0.0f;
  float gustFade = 0.0f;  // the strength holds the previous target this long
  float directionTime = 0.0f;
  float directionPeriod = 0.0f;
  float directionFade = 0.0f;
  float previousStrength = 0.0f;
  float targetStrength = 0.0f;
  float strength = 0.0f;  // this frame's
  hxgl::S_VECTOR4 previousDirection{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 currentDirection{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};  // this frame's
  // Direction times strength, w the direction's: what the grass and the
  // sky's scroll read.
  hxgl::S_VECTOR4 windVector{0.0f, 0.0f, 0.0f, 0.0f};
};

struct StageWind {
  WindGustState gust[kStageWindViews];
  hxgl::grass::CWind* grassWind[kStageWindViews] = {};
  hxgl::IMemoryAllocator* allocator = nullptr;  // owns the winds
  int32_t preset[kStageWindViews] = {kStageWindNoPreset, kStageWindNoPreset};
  int32_t direction[kStageWindViews] = {kStageWindNoDirection, kStageWindNoDirection};
  hxgl::S_VECTOR4 vector[kStageWindViews] = {};
  int32_t words[kStageWindViews][2] = {};
  int32_t blocks[kStageWindViews][2][4] = {};
  float scales[kStageWindViews][6] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
  float time = 0.0f;
  StageWindGust gusts[kStageWindViews];
};

// A record from `allocator` (aligned 16, game work tag), constructed: no
// winds, presets 5 and directions 9, the six scales 1.0, time 0. Null
// without an allocator or room. The first construction of the process
// seeds the wind gusts' generator with 12345.
StageWind* CreateStageWind(hxgl::IMemoryAllocator* allocator);
// Releases the record's winds and gives the record back to its allocator.
void DestroyStageWind(StageWind* wind, hxgl::IMemoryAllocator* allocator);
// Releases what the record holds, keeps the allocator, then per view: the
// gust state to preset 0 facing direction 0 at once and a grass wind
// created (a view whose grass wind cannot be made keeps none).
void SetUpStageWind(StageWind* wind, hxgl::IMemoryAllocator* allocator);
// Per view the grass wind released; presets 5, directions 9, vectors and
// blocks cleared, scales 1.0, time 0, no allocator.
void ReleaseStageWind(StageWind* wind);
// Nothing when the view already has this preset and direction; else four
// of its scales back to 1.0, the preset and direction stored, the wind
// vector recomputed and, for a preset 0..4 and a direction 0..8, the gust
// state's parameters and direction set at once.
void ApplyWindPreset(StageWind* wind, int32_t view, int32_t preset, int32_t direction);
// The wind colour of a view: direction (d mod 9) times the strength of
// preset (p mod 5), w the direction's (0).
hxgl::S_VECTOR4 GetStageWindColour(int32_t preset, int32_t direction);
// A preset's wind level: strength, variation in percent and change
// interval in seconds, which the gusts of stage_wind_update.h draw from.
struct StageWindLevel {
  float strength;
  float variation;
  float interval;
};
const StageWindLevel& GetStageWindLevel(int32_t preset);  // preset mod 5
// Direction d mod 9 as a unit vector, w 0.
hxgl::S_VECTOR4 GetStageWindDirection(int32_t direction);
// The jitter of direction d mod 9: 0 for directions 0..7, 100 for 8.
float GetStageWindJitter(int32_t direction);
// The 26 tree wind parameters (the same for every preset).
const float* GetStageTreeWindParams();
// The view's grass wind; null without a wind record or for another view.
hxgl::grass::CWind* GetGrassWind(const StageSettings* settings, int32_t view);
