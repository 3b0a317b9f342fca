#pragma once
// The stage environment as each frame moves it: the light sets a settings
// record loads, the per-frame step (time of day, the hand-over of pending
// time, weather and per-view changes to the controllers, the views' base
// sets, the weather fades, the sky and water clocks, the lightning), the
// view environments' set-up and tear-down, the area tracking and the sun
// light the deferred renderer takes.
//
// Sections: loading, the frame step, the time of day, the weather fades,
// the lightning, view environments, queries.
//
// Everything here runs on the thread that steps the stage; the sky and
// water values are written under the settings' environment lock because
// the drawing side reads them.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/stage_settings.h"

struct StageLayout;

namespace hxgl {
class IMemoryAllocator;
}  // namespace hxgl

// Light sets of the settings file: 5 base sets, 4 x 3 time sets and 4 x 3
// weather sets, 608 bytes each, in that order (sets 0..28).
inline constexpr int32_t kStageFileLightSets = 29;
inline constexpr uint32_t kStageLightSetFileBytes = kStageFileLightSets * sizeof(LightParamSet);
// Time and weather transition times set on a load and whenever an id is
// put in force at once: one frame at 60 a second.
inline constexpr float kStageEnvTransitionTime = 0.01667f;

// --- loading ---

// Reads the 29 sets of the settings sub-file (`size` bytes at `data`) into
// sets 0..28, puts the time (id 1) and weather (id 0) into force at once,
// resets each view's controllers to no id and starts each view from the
// time-or-weather set. False for null data or a sub-file shorter than the
// 29 sets (nothing changed).
bool LoadStageLightSets(const void* data, uint32_t size, StageSettings* settings);

// The settings step of a set load: the shared settings file (sky, water
// textures, texture context and feature bits, stage_shared_settings.h),
// then stage `stageNumber`'s settings file read whole
// (LoadStageSettingsImage on it), then its environment parameter file
// (LoadStageEnvParams). False for a missing file or whatever a step
// refuses; each file goes back to the program heap either way.
bool LoadStageSettings(int32_t stageNumber, StageSettings* settings, int32_t variant);
// The settings file is a container: sub-file variant + 1 holds the light
// sets of that variant (0..3), sub-file 0 those of every other variant and
// of a variant whose sub-file is empty or absent. The chosen sub-file's
// light sets are loaded (LoadStageLightSets), then the winds set up. False,
// with nothing changed, for a record that was not prepared, an image that
// is no container or whose chosen sub-file leaves it, or a sub-file the
// light-set load refuses.
bool LoadStageSettingsImage(StageSettings* settings, const uint8_t* image, uint32_t size, int32_t variant);

// --- the settings record ---

// Before a load: what an earlier load left released, then the settings'
// heap (kStageSettingsHeapBytes from the program heap) with, from it, the
// wind record, the time and weather controllers (reset) and both view
// environments (indices 0 and 1). False, with nothing held, when the
// program heap or the settings' heap has no room.
bool PrepareStageSettings(StageSettings* settings);
// Gives back what PrepareStageSettings made: the lightning's held flash
// lights, the views' controllers, the weather, then the time controller,
// the wind, then the heap; the record's environment then starts over as
// ResetStageSettingsEnvironment leaves it. Nothing for a record it did not
// prepare (one a caller filled from its own storage).
void ReleaseStageSettings(StageSettings* settings);
// The record's environment put back to its starting state: the object
// references and the two controllers cleared, the 32 light sets reset
// (LightParamSet::Init), no phase, no request, both fade accumulators 0.
// What a prepared record still holds is given back first
// (ReleaseStageSettings), so clearing the references leaks nothing.
// Nothing for null.
void ResetStageSettingsEnvironment(StageSettings* settings);
// A settings record made on the program heap (a stage set's) released as
// above and given back to the program heap; nothing for null.
void DestroyStageSettings(StageSettings* settings);

// --- the frame step ---

// The stage update's environment step for the active settings (`dt` in
// the stage update's units): the views' areas and ambient kinds, the
// controllers' step, the winds' gusts, the sky and water clocks, the lightning, then the two weather fades. Nothing for null.
void UpdateStageEnvironment(StageSettings* settings, float dt);

// The controllers' part of the step: the time of day, the weather and the
// active views' controllers advanced, the active views' base sets
// refreshed while anything blends, and the pending requests begun as the
// rules allow (time and weather each once settled, location before
// special area once every view controller is settled, system damage zones
// at once).
void StepStageEnvControllers(StageSettings* settings, float step);

// --- view environments: area and ambient kind ---

// View 0, and view 1 while split view is on: UpdateViewEnvironment.
void UpdateViewEnvironments(StageSettings* settings);
// The view's subject (its camera while game-mode flag 0x1000 is set, else
// its player's actor) tracked into its area, then the special, location
// and ambient steps below.
void UpdateViewEnvironment(StageSettings* settings, int32_t view);
// The ambient kind the view stands in (special area, location, area,
// default, in that order), with the ambient effects moved along when it
// changes (both views' in split-screen play).
void UpdateViewAmbient(StageSettings* settings, int32_t view);
// The special state's effects: kind 15 while on, none of 15 and 17 when
// off, whenever the special controller disagrees with the state.
void UpdateViewSpecialAmbient(StageSettings* settings, int32_t view);
// The player's location (kinds 0..4, 5 none) fed into the view's location
// controller, with its mapped ambient effect.
void UpdateViewLocationAmbient(StageSettings* settings, int32_t view);
// Starts the view's ambient effect of `kind`; never on stages 33..89 and
// 150..179.
void StartViewAmbientEffect(int32_t view, int32_t kind);
// The layout's ambient kind for an area or location entry (index mod
// 128); -1 when the entry holds none (outside 0..20) or without a layout.
int32_t GetStageAmbientEntry(const StageLayout* layout, int32_t index);

// --- the time of day ---

// True when the time controller is settled. With the layout's time-cycle
// word set, a settled time holds for its duration and then asks for the
// next id; while leaving time 3 the sky's night fade eases from 1 to 0;
// reaching time 1 clears the night flag.
bool StepTimeOfDay(StageSettings* settings, float step);

// --- the weather fades ---

// The snow cover ramp (fade A): view 0's ambient kind 4 or 5 raises the
// cover amount (d12 of both views' sets) over 10 units, any other lowers it
// over 3. Fade B (modes 2 and 20 rise, 1 rises to half, others fall) into
// both views' fade-B values.
void UpdateSnowCoverRamp(StageSettings* settings, float step);
void StepWeatherFadeB(StageSettings* settings, float step);
// View 0's ambient kind is 1, 2 or 20 (the kinds that raise fade B).
bool IsWeatherFadeBMode(const StageSettings* settings);

// --- the lightning ---

// Per view: ambient kind 20 checks every 2 s for a flash (40 %), which
// blinks for 0.3 s at 0.1-s steps, fades over 0.7 s with one thunder at
// its start and then gives its light back; any other kind gives a held
// light back.
void UpdateStageLightning(StageSettings* settings, float dt);

// --- view environments ---

// Tears the view down, then makes its location, special-area and system
// damage zone controllers from `allocator` (aligned 16, game work tag)
// and resets them. False, with the view torn down, when an allocation
// fails.
bool SetUpViewEnvironment(hxgl::IMemoryAllocator* allocator, StageViewEnvironment* view, int32_t index,
                          StageSettings* owner);
// Destroys the view's controllers (system damage zone, special area,
// location) and puts the block back to its constructed state.
void TearDownViewEnvironment(StageViewEnvironment* view);
// Copies the base set of the moment into the view; the view's location
// controller's readiness (false without one).
bool RefreshViewBaseSet(const StageSettings* settings, StageViewEnvironment* view);

// --- queries ---

// The base set rule: the weather controller's current set while the time
// does not blend and the weather's current or requested id is 1 or 2,
// else the time controller's current set (the default set without them).
const LightParamSet& GetStageBaseLightSet(const StageSettings* settings);
// Stores the sky's night flag under the environment lock; nothing without
// a sky.
void SetSkyNightFlag(StageSettings* settings, uint8_t value);
// Takes and releases the environment lock once; nothing without a sky.
void SyncEnvironmentLock(StageSettings* settings);
// The row 0..11 of the (time, weather) pair table matching the time and
// weather of the moment; -1 for none.
int32_t FindTimeWeatherPair(const StageSettings* settings);
// Area lookups with hysteresis on the active layout: the area at the
// position unless it differs from `previous` and one of the four probes 10
// units away disagrees; 0 on stages 110..139.
int32_t TrackArea(const hxgl::S_VECTOR4* position, int32_t previous);
// The water's base height under the environment lock; 0 unless the layout
// has water and the settings a water record.
float GetWaterBaseHeight(StageSettings* settings);

// The deferred sun-light record made from a set's sun record: direction,
// colour and the values the deferred renderer takes (23 floats; the last
// is the wetness).
inline constexpr int32_t kSunLightRecordFloats = 23;
void ConvertSunLight(const LightParamSet& set, float out[kSunLightRecordFloats]);
// Converts the light parameter set of `view` in the frame block being
// filled, scales its wetness (the record's last value) by `scale` and
// hands the record to the deferred lighting. Nothing without a render
// queue or for another view.
void SubmitViewLightToDeferred(int32_t view, float scale);
// The same from the frame block being drawn, for the drawing thread's
// passes: the block being filled may already hold the next frame's light.
void SubmitDrawnViewLightToDeferred(int32_t view, float scale);
