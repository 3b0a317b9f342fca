/*
 * Builds a stage's environment on its own heap, loads its light sets, steps it each frame and
 * tears it down. A frame first finds each view's area and ambient kind, then steps the time,
 * weather and view controllers, whose current sets feed the views' base sets. Wind, sky, water,
 * lightning and weather fades follow, and the finished base sets go to the light manager. Requests
 * wait as bits in one word until the controller step begins them. Values shared with the drawing
 * side change under the settings' environment lock, or the global one without it.
 */
#include "game/stage/stage_environment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/easing.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_light_handover.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shared_settings.h"
#include "game/stage/stage_water_surface.h"
#include "game/stage/stage_wind.h"
#include "game/stage/stage_wind_update.h"
#include "engine/scene/nature/grass_wind.h"

namespace {

// The request word is also read by the scene's stage worker without the
// lock (it only asks whether work is pending), so it changes atomically.
void ClearEnvRequest(StageSettings* settings, uint32_t bit) {
  // Only the given bit changes, so requests of other kinds stay pending. Relaxed order is enough
  // because the word announces nothing but itself.
  std::atomic_ref<uint32_t>(settings->requestFlags).fetch_and(~bit, std::memory_order_relaxed);
}
void SetEnvRequest(StageSettings* settings, uint32_t bit) {
  std::atomic_ref<uint32_t>(settings->requestFlags).fetch_or(bit, std::memory_order_relaxed);
}

// Ambient kinds the loader clears and the lightning runs on.
constexpr int32_t kAmbientSpecial = 15;
constexpr int32_t kAmbientSpecialSecond = 17;
constexpr int32_t kAmbientThunderstorm = 20;
constexpr int32_t kThunderSound = 866;

// Game-mode flags the view environments read.
constexpr uint32_t kModeTwoPlayers = 0x1;
constexpr uint32_t kModeViewsFollowCameras = 0x1000;
constexpr uint32_t kModeSecondViewUnsplit = 0x800000;

// The second view's controllers and ambient kind are stepped only while the service reports that
// view active; some steps below still write both views.
int32_t ActiveViewCount() { return GetStageServices().secondViewActive() ? 2 : 1; }

bool IsWeatherWet(int32_t id) { return id == 1 || id == 2; }

// A per-view controller that does not exist is settled.
template <typename Ctrl>
bool UpdateCtrl(Ctrl* ctrl, float step) {
  return ctrl == nullptr || ctrl->Update(step);
}

template <typename Ctrl>
void BeginCtrl(Ctrl* ctrl) {
  if (ctrl != nullptr) ctrl->BeginPending();
}

template <typename Ctrl>
Ctrl* MakeCtrl(hxgl::IMemoryAllocator* allocator, StageSettings* owner) {
  // The controller is constructed in place on the settings' heap and then reset, so it starts from
  // its own defaults. Null means the heap had no room, which callers must treat as a failed
  // set-up.
  void* memory = allocator->AllocAlignedZeroed(static_cast<uint32_t>(sizeof(Ctrl)), 16, kGameWorkTag);
  if (memory == nullptr) return nullptr;
  Ctrl* ctrl = new (memory) Ctrl(owner);
  ctrl->Reset();
  return ctrl;
}

template <typename Ctrl>
void FreeCtrl(hxgl::IMemoryAllocator* allocator, Ctrl** ctrl) {
  // Placement new needs the destructor called by hand before the memory goes back. The pointer is
  // cleared afterwards, so a second call does nothing.
  if (*ctrl == nullptr) return;
  (*ctrl)->~Ctrl();
  allocator->Free(*ctrl);
  *ctrl = nullptr;
}

// A view's light set follows the chosen source (time, or wet weather).
void AssignViewBaseSet(const StageSettings* settings, StageViewEnvironment* view) {
  LightParamSet::Assign(&view->baseSet, GetStageBaseLightSet(settings));
}

void StartViewsFromBaseSet(StageSettings* settings) {
  for (StageViewEnvironment& view : settings->views) AssignViewBaseSet(settings, &view);
}

void SetFlash(const StageLightning& lightning, float r, float a) {
  const float colour[4] = {r, r, r, a};
  GetStageServices().setFlashLight(lightning.lightSlot, lightning.direction, colour);
}

void ReleaseFlash(StageLightning* lightning) {
  // Slot 0xFF means no light is held. Resetting to it here makes a repeated release harmless and
  // lets the next flash take a slot afresh.
  if (lightning->lightSlot != 0xFF) GetStageServices().releaseFlashLight(lightning->lightSlot);
  lightning->lightSlot = 0xFF;
}

}  // namespace

// --- loading ---

bool LoadStageLightSets(const void* data, uint32_t size, StageSettings* settings) {
  // Checked before any set is touched, so a short file leaves the settings as they were. Bytes
  // past the sets read below are ignored.
  if (data == nullptr || settings == nullptr || size < kStageLightSetFileBytes) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < kStageFileLightSets; ++i) {
    LightParamSet set;
    // Copied into a local first, since the file's bytes need not be aligned for the type, and
    // clamped there so the settings never hold an unclamped HDR value.
    std::memcpy(&set, bytes + static_cast<size_t>(i) * sizeof(LightParamSet), sizeof(set));
    ClampLightParamHdr(set.hdr);
    LightParamSet::Assign(&settings->paramSets[i], set);
  }
  // A stage starts at time 1 and weather 0, both put in force at once. The transition length is
  // written after the request is taken; on a cycling stage `remaining` then counts down to the
  // first change of time.
  if (settings->time != nullptr && settings->time->Request(static_cast<STG_TIME_ID>(1), true)) {
    settings->time->total = kStageEnvTransitionTime;
    settings->time->remaining = kStageEnvTransitionTime;
    if (settings->sky != nullptr) {
      // The sky record is shared with the drawing side, so both fields change under one hold of
      // the lock.
      LockOrGlobalScope lock(settings->envLock);
      settings->sky->nightFlag = settings->time->currentId == 3 ? 1 : 0;
      settings->sky->blendWeight = 1.0f;
    }
    StartViewsFromBaseSet(settings);
  }
  if (settings->weather != nullptr && settings->weather->Request(static_cast<ENV_STG_WEATHER_LIGHT>(0), true)) {
    settings->weather->total = kStageEnvTransitionTime;
    settings->weather->remaining = kStageEnvTransitionTime;
    StartViewsFromBaseSet(settings);
  }
  const StageServices& services = GetStageServices();
  for (int32_t v = 0; v < kStageViewCount; ++v) {
    StageViewEnvironment& view = settings->views[v];
    // The view controllers are put at their "none" ids at once, so nothing from an earlier load is
    // still in force. The base set is assigned again after each request, and ambient kinds 15 and
    // 17 are stopped for the view.
    if (view.sysDmgZone != nullptr) view.sysDmgZone->Request(STG_SYSDMGZONE_NONE, true);
    AssignViewBaseSet(settings, &view);
    if (view.location != nullptr) view.location->Request(-1, true);
    AssignViewBaseSet(settings, &view);
    if (view.specialArea != nullptr) view.specialArea->Request(-1, true);
    AssignViewBaseSet(settings, &view);
    services.stopAmbientEffects(v, kAmbientSpecial);
    services.stopAmbientEffects(v, kAmbientSpecialSecond);
  }
  // Tearing a view down raises this flag; it drops only here, once the light sets are in place and
  // the controllers have their starting ids.
  for (StageViewEnvironment& view : settings->views) view.resetFlag = 0;
  return true;
}

bool LoadStageSettings(int32_t stageNumber, StageSettings* settings, int32_t variant) {
  if (settings == nullptr || settings->arena == nullptr) return false;
  // The shared file first: the sky record it makes is what the light-set
  // load sets the night on.
  if (!LoadSharedStageSettings(settings)) return false;
  {
    // The block ends the file object's life before the parameters are loaded; by then the light
    // sets have been copied out of its bytes.
    WholeLinkDataFile file(StageFileId(kStageSettingsFiles, stageNumber));
    if (file.data() == nullptr) return false;
    if (!LoadStageSettingsImage(settings, file.data(), file.size(), variant)) return false;
  }
  return LoadStageEnvParams(stageNumber, settings);
}

bool LoadStageSettingsImage(StageSettings* settings, const uint8_t* image, uint32_t size, int32_t variant) {
  if (settings == nullptr || settings->arena == nullptr || image == nullptr) return false;
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  uint32_t at = 0;
  uint32_t bytes = 0;
  // Sub-file 0 is the common set and variant n sits at n + 1, so variant 2 reads sub-file 3. An
  // unknown variant, a missing sub-file or an empty one falls back to sub-file 0, and only its
  // absence fails the load.
  const bool known = variant >= 0 && variant < kStageVariantCount;
  if (!known || !file.GetSubFileRange(static_cast<uint32_t>(variant) + 1, &at, &bytes) || bytes == 0) {
    if (!file.GetSubFileRange(0, &at, &bytes)) return false;
  }
  if (!LoadStageLightSets(image + at, bytes, settings)) return false;
  SetUpStageWind(settings->wind, &settings->allocator);
  return true;
}

// --- the settings record ---

namespace {

// The references cleared without being released, so only for a record
// whose objects are gone or were never its own.
void ClearSettingsEnvironment(StageSettings* settings) {
  settings->water = nullptr;
  settings->sky = nullptr;
  settings->waterPair = nullptr;
  settings->wind = nullptr;
  settings->envResources = nullptr;
  settings->textureContext = nullptr;
  settings->time = nullptr;
  settings->weather = nullptr;
  settings->envLock = nullptr;
  for (LightParamSet& set : settings->paramSets) LightParamSet::Init(&set);
  settings->phase = 0;
  settings->requestFlags = 0;
  settings->fadeA = 0.0f;
  settings->fadeB = 0.0f;
}

}  // namespace

// Releases whatever the record held, then takes an arena and makes the wind, the time and weather
// controllers and both views' controllers from it. The result is all or nothing: if any piece is
// missing, everything is released again and the answer is false.
bool PrepareStageSettings(StageSettings* settings) {
  if (settings == nullptr) return false;
  ReleaseStageSettings(settings);
  void* arena = TakeArenaOnProgramHeap(&settings->allocator, kStageSettingsHeapBytes);
  if (arena == nullptr) return false;
  // Stored before anything is made on the heap, because ReleaseStageSettings takes a null arena to
  // mean there is nothing to release. A failure further down relies on it.
  settings->arena = arena;
  hxgl::IMemoryAllocator* heap = &settings->allocator;
  settings->wind = CreateStageWind(heap);
  settings->time = MakeCtrl<CTimeEnvCtrl>(heap, settings);
  settings->weather = MakeCtrl<CWeatherEnvCtrl>(heap, settings);
  bool complete = settings->wind != nullptr && settings->time != nullptr && settings->weather != nullptr;
  // The loop stops at the first view that fails; views not reached keep null controllers, which
  // the release accepts.
  for (int32_t v = 0; v < kStageViewCount && complete; ++v) {
    complete = SetUpViewEnvironment(heap, &settings->views[v], v, settings);
  }
  // The environment step has no degraded mode for a missing controller.
  if (!complete) {
    ReleaseStageSettings(settings);
    return false;
  }
  // The lock the drawing side shares with the environment step; without
  // an engine system object the global resource lock stands in.
  (void)EnsureLock(&settings->envLock);
  return true;
}

void ReleaseStageSettings(StageSettings* settings) {
  // The arena pointer marks a prepared record. It is cleared near the end, so releasing twice is
  // harmless, while a record without an arena is left entirely alone.
  if (settings == nullptr || settings->arena == nullptr) return;
  // The ocean goes first (the drawing thread may still hold it), with the
  // water textures, the texture context and the sky record, whose records
  // live on the heap freed below.
  ReleaseStageSettingsResources(settings);
  ReleaseSettingsEnvResources(settings);
  // A flash held by the last stage's lightning goes back to the light
  // manager's pool; the next stage starts with none.
  for (StageLightning& lightning : settings->lightning) {
    // Must come before the assignment, which overwrites the slot number and would leave the light
    // taken for good.
    ReleaseFlash(&lightning);
    lightning = StageLightning{};
  }
  // The next stage starts without the last one's fog.
  for (StageHeightFog& fog : settings->heightFog) fog = StageHeightFog{};
  ReleaseAndClear(&settings->envLock);
  // The views and controllers live on the settings' heap, so they are destroyed while its
  // allocator still works. Only then is the allocator detached and the arena under it given back
  // to the program heap.
  for (StageViewEnvironment& view : settings->views) TearDownViewEnvironment(&view);
  FreeCtrl(&settings->allocator, &settings->weather);
  FreeCtrl(&settings->allocator, &settings->time);
  if (settings->wind != nullptr) DestroyStageWind(settings->wind, &settings->allocator);
  settings->wind = nullptr;
  settings->allocator.Detach();
  GetProgramHeap().heap.Free(settings->arena);
  settings->arena = nullptr;
  // The next stage starts settled: no hand-over, nothing pending, no fade
  // part-way in, none of this stage's light sets.
  ClearSettingsEnvironment(settings);
}

void ResetStageSettingsEnvironment(StageSettings* settings) {
  if (settings == nullptr) return;
  ReleaseStageSettings(settings);
  // A record the release left alone (one a caller filled) is cleared all
  // the same.
  ClearSettingsEnvironment(settings);
}

void DestroyStageSettings(StageSettings* settings) {
  if (settings == nullptr) return;
  // The contents go first because the heap that holds them is a member of the record being
  // deleted.
  ReleaseStageSettings(settings);
  DeleteOnProgramHeap(settings);
}

// --- the frame step ---

void UpdateStageEnvironment(StageSettings* settings, float dt) {
  if (settings == nullptr) return;
  // Runs before the controllers because it can put a location id in force at once, and the
  // controllers' step should already see it this frame.
  UpdateViewEnvironments(settings);
  StepStageEnvControllers(settings, dt);
  if (settings->wind != nullptr) {
    // The drawing side reads the winds; the gusts and the grass winds they
    // drive move under the lock.
    LockOrGlobalScope lock(settings->envLock);
    StageWind* wind = settings->wind;
    // The views' presets follow their weather, then their gusts and turns
    // move; the record's clock grows with it.
    UpdateStageWind(wind, dt);
    for (int32_t v = 0; v < kStageWindViews; ++v) {
      wind->gust[v].Update(dt);
      if (wind->grassWind[v] != nullptr) wind->grassWind[v]->Update(wind->gust[v]);
    }
  }
  if (settings->sky != nullptr) {
    LockOrGlobalScope lock(settings->envLock);
    // The sky's clock advances under the lock because the drawing side shares the record.
    AddToFillBufferValue(settings->sky->time, dt);
  }
  if (GetActiveLayoutHeaderWord(kLayoutWaterWord) != 0 && settings->water != nullptr) {
    LockOrGlobalScope lock(settings->envLock);
    settings->water->waveTime += dt;
  }
  UpdateStageLightning(settings, dt);
  // Runs after the controllers, whose step may assign the base sets anew and so replace the snow
  // value. The ramp writes it back before the sets reach the light manager below.
  UpdateSnowCoverRamp(settings, dt);
  StepWeatherFadeB(settings, dt);
  // The views' sets as they now stand light the stepping side's scene: the
  // light manager's lists are what the next frame capture copies.
  const int32_t views = ActiveViewCount();
  for (int32_t v = 0; v < views; ++v) ApplyLightSetToLightManager(settings->views[v].baseSet, v);
}

// Steps the running blends, then begins pending requests. `a`, `b` and `c` say whether time,
// weather and the view controllers leave room for a new one. When several kinds begin in one step,
// the last one written stays in `phase`: time and a damage zone together leave 5.
void StepStageEnvControllers(StageSettings* settings, float step) {
  if (settings == nullptr) return;
  CTimeEnvCtrl* time = settings->time;
  CWeatherEnvCtrl* weather = settings->weather;
  const bool a = StepTimeOfDay(settings, step);
  bool b = true;
  // While a weather request is pending the current blend is not stepped and `b` stays true, so the
  // request begins further down in this same step. StepTimeOfDay treats a pending time the same
  // way.
  if ((settings->requestFlags & kEnvRequestWeather) == 0 && weather != nullptr && weather->state == kEnvCtrlBlending) {
    b = weather->Update(step);
  }
  const int32_t views = ActiveViewCount();
  bool c = true;
  for (int32_t v = 0; v < views; ++v) {
    StageViewEnvironment& view = settings->views[v];
    // All three step every frame, whatever the others answer.
    const bool location = UpdateCtrl(view.location, step);
    const bool special = UpdateCtrl(view.specialArea, step);
    const bool zone = UpdateCtrl(view.sysDmgZone, step);
    c = c && location && special && zone;
  }
  // Base sets are assigned again only while something is still blending, so they follow the
  // controllers' moving sets. With everything settled they are left as they are and the phase
  // returns to 0.
  if (a && b && c) {
    settings->phase = 0;
  } else {
    for (int32_t v = 0; v < views; ++v) AssignViewBaseSet(settings, &settings->views[v]);
  }
  if (a && (settings->requestFlags & kEnvRequestTime) != 0) {
    // The night flag goes up as the blend towards time 3 begins, not when it ends. StepTimeOfDay
    // takes it down once time 1 is reached.
    if (time != nullptr && time->BeginPending() && time->targetId == 3) SetSkyNightFlag(settings, 1);
    ClearEnvRequest(settings, kEnvRequestTime);
    settings->phase = 1;
  }
  if (b && (settings->requestFlags & kEnvRequestWeather) != 0) {
    if (weather != nullptr) weather->BeginPending();
    ClearEnvRequest(settings, kEnvRequestWeather);
    settings->phase = 2;
  }
  // Location and special area wait until every view controller has settled, and only one of them
  // begins per step. With both pending the location goes first, and the special area's bit stays
  // set for a later step.
  if (c) {
    if ((settings->requestFlags & kEnvRequestLocation) != 0) {
      for (int32_t v = 0; v < views; ++v) BeginCtrl(settings->views[v].location);
      ClearEnvRequest(settings, kEnvRequestLocation);
      settings->phase = 3;
    } else if ((settings->requestFlags & kEnvRequestSpecialArea) != 0) {
      for (int32_t v = 0; v < views; ++v) BeginCtrl(settings->views[v].specialArea);
      ClearEnvRequest(settings, kEnvRequestSpecialArea);
      settings->phase = 4;
    }
  }
  // The damage zone does not wait for `c`: it begins in the step that finds it pending, even while
  // a location or special area is still blending.
  if ((settings->requestFlags & kEnvRequestSysDmgZone) != 0) {
    for (int32_t v = 0; v < views; ++v) BeginCtrl(settings->views[v].sysDmgZone);
    ClearEnvRequest(settings, kEnvRequestSysDmgZone);
    settings->phase = 5;
  }
}

// --- view environments: area and ambient kind ---

void UpdateViewEnvironments(StageSettings* settings) {
  if (settings == nullptr) return;
  const int32_t views = ActiveViewCount();
  for (int32_t v = 0; v < views; ++v) UpdateViewEnvironment(settings, v);
}

void UpdateViewEnvironment(StageSettings* settings, int32_t view) {
  if (settings == nullptr || view < 0 || view >= kStageViewCount) return;
  const StageServices& services = GetStageServices();
  float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const bool found = (services.gameModeFlags() & kModeViewsFollowCameras) != 0
                         ? services.viewCameraPosition(view, at)
                         : services.playerActorPosition(view, at);
  StageViewEnvironment& record = settings->views[view];
  // Without a position the view keeps its last area rather than dropping to none.
  if (found) {
    const hxgl::S_VECTOR4 position{at[0], at[1], at[2], 1.0f};
    record.areaCell = TrackArea(&position, record.areaCell);
  }
  // The order matters: the location step may change the location id, and UpdateViewAmbient reads
  // that id when it picks the view's kind.
  UpdateViewSpecialAmbient(settings, view);
  UpdateViewLocationAmbient(settings, view);
  UpdateViewAmbient(settings, view);
}

int32_t GetStageAmbientEntry(const StageLayout* layout, int32_t index) {
  if (layout == nullptr) return -1;
  // The unsigned remainder keeps any index inside the table, negative ones included. The setting
  // byte is then read as signed, so 255 becomes -1, and a value past 20 also counts as no ambient
  // kind.
  const uint32_t entry = static_cast<uint32_t>(index) % kStageAreaCount;
  const int32_t kind = static_cast<int8_t>(layout->areaSettings[entry][0]);
  return kind >= 0 && kind <= 20 ? kind : -1;
}

// Picks the view's ambient kind by rank: special area, then location, then the tracked area, then
// the view's default. Effects are stopped and started only when the pick differs from the stored
// kind.
void UpdateViewAmbient(StageSettings* settings, int32_t view) {
  if (settings == nullptr || view < 0 || view >= kStageViewCount) return;
  const StageViewEnvironment& record = settings->views[view];
  const StageLayout* layout = GetCurStageSetSlot0();
  const int32_t special = record.specialArea != nullptr ? record.specialArea->currentId : -1;
  const int32_t location = record.location != nullptr ? record.location->currentId : -1;
  const bool defaultValid = record.defaultAmbient >= 0 && record.defaultAmbient <= 20;
  int32_t candidate;
  if (special >= 0 && special <= 2) {
    constexpr int32_t kSpecialKinds[3] = {15, 17, 15};
    candidate = kSpecialKinds[special];
  } else if (location >= 0) {
    // Area 0 gives way to a valid default kind. With areaCell 0 and default 4 the result is 4;
    // with default -1 it is area 0's own entry.
    candidate = GetStageAmbientEntry(layout, location);
  } else if (record.areaCell >= 0 && (record.areaCell > 0 || !defaultValid)) {
    candidate = GetStageAmbientEntry(layout, record.areaCell);
  } else {
    candidate = record.defaultAmbient;
  }
  const int32_t old = settings->viewAmbientKind[view];
  if (candidate == old) return;
  const StageServices& services = GetStageServices();
  const uint32_t flags = services.gameModeFlags();
  const bool splitScreen = (flags & kModeTwoPlayers) != 0 && (flags & kModeSecondViewUnsplit) == 0;
  // In split screen a change in one view switches the effects of both, while the kind is stored
  // for the calling view. Otherwise only the calling view is touched.
  const int32_t first = splitScreen ? 0 : view;
  const int32_t last = splitScreen ? kStageViewCount - 1 : view;
  for (int32_t v = first; v <= last; ++v) {
    if (old >= 0) services.stopAmbientEffects(v, old);
    if (candidate >= 0 && !services.hasAmbientEffect(v, candidate)) StartViewAmbientEffect(v, candidate);
  }
  // Stored even where StartViewAmbientEffect declines to start anything for the stage, so the
  // fades and the lightning still follow the kind.
  StoreViewAmbientKind(*settings, view, candidate);
}

void StartViewAmbientEffect(int32_t view, int32_t kind) {
  const int32_t stage = GetCurStageId();
  // Stages 33 to 89 and 150 to 179 start no ambient effects through here; stopping them elsewhere
  // is not restricted.
  if ((stage >= 33 && stage <= 89) || (stage >= 150 && stage <= 179)) return;
  GetStageServices().startAmbientEffect(view, kind);
}

void UpdateViewSpecialAmbient(StageSettings* settings, int32_t view) {
  if (settings == nullptr || view < 0 || view >= kStageViewCount) return;
  const StageViewEnvironment& record = settings->views[view];
  const StageServices& services = GetStageServices();
  const bool on = services.playerSpecialState(view);
  const int32_t id = record.specialArea != nullptr ? record.specialArea->currentId : -1;
  // The special area's id should be 0 while the player's special state is on and -1 while it is
  // off. This function does not change the id, so the steps below repeat each frame until it
  // agrees; the check for a running effect keeps kind 15 from being started again.
  if (id == (on ? 0 : -1)) return;
  if (on) {
    if (!services.hasAmbientEffect(view, kAmbientSpecial)) StartViewAmbientEffect(view, kAmbientSpecial);
  } else {
    services.stopAmbientEffects(view, kAmbientSpecial);
  }
  services.stopAmbientEffects(view, kAmbientSpecialSecond);
}

void UpdateViewLocationAmbient(StageSettings* settings, int32_t view) {
  if (settings == nullptr || view < 0 || view >= kStageViewCount) return;
  StageViewEnvironment& record = settings->views[view];
  const StageServices& services = GetStageServices();
  // Here 5 stands for "no location", since the player's record supplies only 0 to 4. On stages 110
  // to 139 no record is read, so the location stays 5 and the type -1.
  constexpr int32_t kNoLocation = 5;
  int32_t location = kNoLocation;
  int32_t type = -1;
  if (!IsCurStageId110To139()) {
    int32_t kind = -1;
    if (services.playerLocationRecord(view, &kind, &type) && kind >= 0 && kind <= 4) location = kind;
  }
  // Location record types -1..5 map to ambient effect kinds; a type past
  // the table maps to none rather than reading beyond it.
  constexpr int32_t kTypeKinds[7] = {-1, 15, 16, -1, -1, 17, 7};
  // The table starts at type -1, hence the + 1: type 1 reads entry 2 and gives kind 16, type 4
  // gives 17. Type 6 still counts as typed below but maps to no effect.
  const int32_t mapped = type >= -1 && type <= 5 ? kTypeKinds[type + 1] : -1;
  const bool typed = type >= 1 && type <= 6;
  const int32_t current = record.location != nullptr ? record.location->currentId : -1;
  // Same location as before: nothing to do while the type holds. If location 2 loses its type, the
  // effects stop and the controller is asked for 5 instead. In the next frame 2 differs from 5 but
  // is untyped, so the other branch returns without taking it back.
  if (location == current) {
    if (location == kNoLocation || typed) return;
    services.stopAmbientEffects(view, -1);
    location = kNoLocation;
  } else {
    if (location == kNoLocation || !typed) {
      services.stopAmbientEffects(view, -1);
      return;
    }
    if (mapped >= 0 && mapped <= 20 && !services.hasAmbientEffect(view, mapped)) StartViewAmbientEffect(view, mapped);
  }
  if (record.location != nullptr) record.location->Request(location, true);
}

// --- the time of day ---

bool StepTimeOfDay(StageSettings* settings, float step) {
  // True means no time blend is in the way. StepStageEnvControllers may then begin a pending time
  // and, if nothing else is blending, settle the phase.
  if (settings == nullptr || settings->time == nullptr) return true;
  if ((settings->requestFlags & kEnvRequestTime) != 0) return true;
  CTimeEnvCtrl* time = settings->time;
  if (time->state == kEnvCtrlSettled) {
    if (GetActiveLayoutHeaderWord(kLayoutTimeCycleWord) != 0) {
      // On a cycling stage the settled time counts down and then asks for the next id, 3 wrapping
      // to 0. The pending bit is set only if the controller took the request; since the answer
      // here is true, the new blend begins in this same step.
      time->remaining -= step;
      if (time->remaining < 0.0f) {
        const auto next = static_cast<STG_TIME_ID>((time->currentId + 1) % 4);
        if (time->Request(next, false)) SetEnvRequest(settings, kEnvRequestTime);
      }
    }
    return true;
  }
  if (time->state != kEnvCtrlBlending) return true;
  // The id being left, read before the update may settle on the target.
  const int32_t leaving = time->currentId;
  if (!time->Update(step)) {
    // Leaving time 3 fades the night from 1 to 0 along the blend, eased out. The other changes of
    // time leave the value alone.
    if (leaving == 3 && settings->sky != nullptr) {
      const float fade = EaseOutLerp(1.0f, 0.0f, time->GetBlendProgress());
      LockOrGlobalScope lock(settings->envLock);
      settings->sky->nightFade = fade;
    }
    return false;
  }
  if (time->currentId == 1) SetSkyNightFlag(settings, 0);
  // Restarting the count at arrival gives the new time its full stay before a cycling stage moves
  // on.
  time->total = kStageEnvTransitionTime;
  time->remaining = kStageEnvTransitionTime;
  return true;
}

// --- the weather fades ---

void UpdateSnowCoverRamp(StageSettings* settings, float step) {
  if (settings == nullptr) return;
  const int32_t mode = settings->viewAmbientKind[0];
  float v;
  // The cover builds over 10 seconds in modes 4 and 5 and goes over 3 in the others. From a full
  // 10, the first 0.1 s step away gives 9.9 / 3, held to 1, and cuts the stored value to 3; the
  // next gives 2.9 / 3, about 0.97.
  if (mode == 4 || mode == 5) {
    v = (settings->fadeA + step) / 10.0f;
    settings->fadeA = std::clamp(settings->fadeA + step, 0.0f, 10.0f);
  } else {
    v = (settings->fadeA - step) / 3.0f;
    settings->fadeA = std::clamp(settings->fadeA - step, 0.0f, 3.0f);
  }
  v = std::clamp(v, 0.0f, 1.0f);
  // Both views take the value whatever the second view's state; view 0's kind alone drives it.
  for (StageViewEnvironment& view : settings->views) view.baseSet.snowCover[12] = v;
}

void StepWeatherFadeB(StageSettings* settings, float step) {
  if (settings == nullptr) return;
  const int32_t mode = settings->viewAmbientKind[0];
  const float s = settings->fadeB;
  float v;
  if (mode == 2 || mode == 20) {
    v = std::clamp((s + step) / 10.0f, 0.0f, 1.0f);
    settings->fadeB = std::clamp(s + step, 0.0f, 10.0f);
  } else if (mode == 1) {
    // Mode 1 never passes half strength, though its counter runs on to 10: with 8 stored and a
    // step of 0.1 the value is 7.9 / 10, held to 0.5. Modes 2 and 20 reach 1.0 over the same 10
    // seconds.
    v = std::clamp((s >= 0.5f ? s - step : s + step) / 10.0f, 0.0f, 0.5f);
    settings->fadeB = std::clamp(s + step, 0.0f, 10.0f);
  } else {
    v = std::clamp((s - step) / 3.0f, 0.0f, 1.0f);
    settings->fadeB = std::clamp(s - step, 0.0f, 3.0f);
  }
  for (StageViewEnvironment& view : settings->views) view.fadeBValue = v;
}

bool IsWeatherFadeBMode(const StageSettings* settings) {
  if (settings == nullptr) return false;
  const int32_t mode = settings->viewAmbientKind[0];
  return mode == 1 || mode == 2 || mode == 20;
}

// --- the lightning ---

void UpdateStageLightning(StageSettings* settings, float dt) {
  // Each view runs its own small cycle: wait, flicker, fade, release. `timer` serves twice, as the
  // wait between tries and then as the age of the flash, so it goes back to 0 at every change
  // between the two.
  if (settings == nullptr) return;
  const StageServices& services = GetStageServices();
  for (int32_t v = 0; v < kStageViewCount; ++v) {
    StageLightning& l = settings->lightning[v];
    if (settings->viewAmbientKind[v] != kAmbientThunderstorm) {
      // A flash cut off by a change of area ends with it, so the next storm
      // starts with its 2-second wait rather than half a flash.
      ReleaseFlash(&l);
      l.flashActive = 0;
      continue;
    }
    if (l.flashActive == 0) {
      l.timer += dt;
      if (l.timer > 2.0f) {
        // Each time the wait passes 2 seconds there is about a 40 percent chance of a flash. A
        // miss clears the timer too, so the next try comes after another full wait.
        if (NextRandom() % 100 < 40) {
          l.flashActive = 1;
          l.thunderPlayed = 0;
        }
        l.timer = 0.0f;
      }
      continue;
    }
    // If no light is free the slot stays 0xFF. The flash then runs its course without light,
    // thunder included, and each frame tries again with a newly drawn direction.
    if (l.lightSlot == 0xFF) {
      l.lightSlot = services.takeFlashLight();
      // Spreads a 16-bit draw over the circle: 0 gives -180 degrees, 32768 gives 0 and 65535 just
      // under 180.
      const float yaw = static_cast<float>(NextRandom()) * 360.0f / 65536.0f - 180.0f;
      hxgl::S_VECTOR4 direction;
      hxgl::DirFromAnglesDeg(&direction, yaw, 70.0f);
      l.direction[0] = direction.x;
      l.direction[1] = direction.y;
      l.direction[2] = direction.z;
      l.direction[3] = 0.0f;
      if (l.lightSlot != 0xFF) SetFlash(l, 5.0f, 1.0f);
    }
    if (l.timer < 0.3f) {
      // The first 0.3 s flicker in tenths: on at 0.05, off at 0.15, on again at 0.25.
      const bool on = static_cast<int32_t>(std::floor(l.timer / 0.1f)) % 2 == 0;
      if (l.lightSlot != 0xFF) SetFlash(l, on ? 5.0f : 0.0f, 1.0f);
    } else if (l.timer < 1.0f) {
      // Falls evenly from 1 at 0.3 s to 0 at 1.0 s. At 0.65 s it is 0.5, so the colour is 2.5 and
      // the fourth component 0.5.
      const float m = 1.0f - (l.timer - 0.3f) / 0.7f;
      if (l.lightSlot != 0xFF) SetFlash(l, 5.0f * m, m);
      // One thunder per flash, in the first frame of the fade.
      if (m > 0.97f && l.thunderPlayed == 0) {
        float camera[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        services.viewCameraPosition(v, camera);
        // The sound sits 3000 units from the camera against the flash's direction, so it is heard
        // from the side the light comes from.
        const float at[4] = {camera[0] - 3000.0f * l.direction[0], camera[1] - 3000.0f * l.direction[1],
                             camera[2] - 3000.0f * l.direction[2], 1.0f};
        services.playPositionalSe(kThunderSound, at, 1.0f);
        l.thunderPlayed = 1;
      }
    } else {
      // The light is set to black before its slot is handed back, so the flash does not leave its
      // last colour behind.
      if (l.lightSlot != 0xFF) SetFlash(l, 0.0f, 1.0f);
      l.timer = 0.0f;
      l.flashActive = 0;
      ReleaseFlash(&l);
      continue;
    }
    l.timer += dt;
  }
}

// --- view environments ---

bool SetUpViewEnvironment(hxgl::IMemoryAllocator* allocator, StageViewEnvironment* view, int32_t index,
                          StageSettings* owner) {
  if (view == nullptr) return false;
  // Whatever the view held is freed and every field put back to its default, so a view can be set
  // up again without leaking its controllers.
  TearDownViewEnvironment(view);
  if (allocator == nullptr) return false;
  view->viewIndex = index;
  // Stored before the first controller is made, because the teardown frees through it. If the
  // second or third allocation fails, the ones already made still go back to the heap.
  view->allocator = allocator;
  view->location = MakeCtrl<CLocationEnvCtrl>(allocator, owner);
  view->specialArea = MakeCtrl<CSpecialAreaEnvCtrl>(allocator, owner);
  view->sysDmgZone = MakeCtrl<CSysDmgZoneEnvCtrl>(allocator, owner);
  if (view->location == nullptr || view->specialArea == nullptr || view->sysDmgZone == nullptr) {
    // The step has no degraded mode for a view missing a controller.
    TearDownViewEnvironment(view);
    return false;
  }
  return true;
}

void TearDownViewEnvironment(StageViewEnvironment* view) {
  if (view == nullptr) return;
  // A view without an allocator was never set up or is already torn down. Nothing is freed then,
  // but the defaults are still written.
  if (view->allocator != nullptr) {
    FreeCtrl(view->allocator, &view->sysDmgZone);
    FreeCtrl(view->allocator, &view->specialArea);
    FreeCtrl(view->allocator, &view->location);
  }
  LightParamSet::Init(&view->baseSet);
  view->viewIndex = -1;
  view->locationAreaId = -1;
  view->specialAreaId = -1;
  view->unusedWord = -1;
  view->location = nullptr;
  view->specialArea = nullptr;
  view->sysDmgZone = nullptr;
  view->allocator = nullptr;
  view->requestWord = 0;
  view->resetFlag = 1;
  view->fadeBValue = 0.0f;
  view->areaCell = -1;
  view->defaultAmbient = -1;
}

bool RefreshViewBaseSet(const StageSettings* settings, StageViewEnvironment* view) {
  if (view == nullptr) return false;
  // The set is assigned whatever the answer; the result only reports whether the view's location
  // controller is ready, false when it has none.
  AssignViewBaseSet(settings, view);
  return view->location != nullptr && view->location->IsReady();
}

// --- queries ---

const LightParamSet& GetStageBaseLightSet(const StageSettings* settings) {
  if (settings == nullptr) return GetZeroLightParamSet();
  const CTimeEnvCtrl* time = settings->time;
  const CWeatherEnvCtrl* weather = settings->weather;
  const bool timeBlending = time != nullptr && time->state == kEnvCtrlBlending;
  // The weather's set is used when the current or requested weather is wet, so a change from 0 to
  // 1 shows its blend from the start and a change back shows it until the current id leaves 1. A
  // running time blend takes precedence and uses the time's set.
  if (!timeBlending && weather != nullptr && (IsWeatherWet(weather->currentId) || IsWeatherWet(weather->requestedId))) {
    return weather->currentSet;
  }
  if (time != nullptr) return time->currentSet;
  return GetStageSettingsParamSet(settings, 0);
}

void SetSkyNightFlag(StageSettings* settings, uint8_t value) {
  if (settings == nullptr || settings->sky == nullptr) return;
  LockOrGlobalScope lock(settings->envLock);
  settings->sky->nightFlag = value;
}

// Takes the lock and lets it go at once. The empty hold is the purpose: the call returns only
// after another thread inside the lock has left it. Without a sky record there is no wait.
void SyncEnvironmentLock(StageSettings* settings) {
  if (settings == nullptr || settings->sky == nullptr) return;
  LockOrGlobalScope lock(settings->envLock);
}

int32_t FindTimeWeatherPair(const StageSettings* settings) {
  if (settings == nullptr || settings->time == nullptr || settings->weather == nullptr) return -1;
  const CTimeEnvCtrl* time = settings->time;
  int32_t timeId = time->currentId;
  // On a cycling stage the sky switches its variant half way through the
  // blend rather than at its end.
  if (time->state == kEnvCtrlBlending && time->GetBlendProgress() >= 0.5f &&
      GetActiveLayoutHeaderWord(kLayoutTimeCycleWord) != 0) {
    timeId = time->targetId;
  }
  // The weather side always compares the current id, even during a weather blend. A pair that is
  // not in the table gives -1, which callers must not use as a row.
  for (int32_t row = 0; row < kStageTimeWeatherRows; ++row) {
    if (kStageTimeWeatherPairs[row][0] == timeId && kStageTimeWeatherPairs[row][1] == settings->weather->currentId) {
      return row;
    }
  }
  return -1;
}

int32_t TrackArea(const hxgl::S_VECTOR4* position, int32_t previous) {
  if (position == nullptr) return previous;
  if (IsCurStageId110To139()) return 0;
  const StageLayout* layout = GetCurStageSetSlot0();
  const int32_t found = GetCellAreaAt(layout, position);
  if (found == previous) return found;
  // Four probes 10 units away: the area changes only when all agree, so a
  // subject standing on a border does not flicker between two areas.
  const float offsets[4][2] = {{0.0f, 10.0f}, {10.0f, 0.0f}, {0.0f, -10.0f}, {-10.0f, 0.0f}};
  // With a border at x = 0, a subject crossing to x = 5 keeps its old area because the probe at -5
  // still lies in it. At x = 12 all four probes agree and the new area is taken.
  for (const auto& offset : offsets) {
    hxgl::S_VECTOR4 probe = *position;
    probe.x += offset[0];
    probe.z += offset[1];
    if (GetCellAreaAt(layout, &probe) != found) return previous;
  }
  return found;
}

float GetWaterBaseHeight(StageSettings* settings) {
  if (settings == nullptr) return 0.0f;
  // Held from before the water pointer is tested until the height is read, so the record cannot be
  // swapped by another holder of the lock in between.
  LockOrGlobalScope lock(settings->envLock);
  if (GetActiveLayoutHeaderWord(kLayoutWaterWord) == 0 || settings->water == nullptr) return 0.0f;
  return settings->water->baseHeight;
}

void ConvertSunLight(const LightParamSet& set, float out[kSunLightRecordFloats]) {
  // Fixed at the first conversion of the process: a stage whose view 0
  // starts in weather mode 5 keeps its lower sun for the whole run.
  static const float elevation = [] {
    const StageSettings* settings = GetCurStageSetSlot4();
    return settings != nullptr && LoadViewAmbientKind(*settings, 0) == 5 ? 50.0f : 70.0f;
  }();
  hxgl::S_VECTOR4 direction;
  hxgl::DirFromAnglesDeg(&direction, -90.0f, elevation);
  // The name covers more than snow: entries 0 to 3 and 6 to 9 of this array also go into the
  // record. Entry 12 is the value written by UpdateSnowCoverRamp.
  const float* sun = set.snowCover;
  const float values[kSunLightRecordFloats] = {
      direction.x, direction.y, direction.z, direction.w, sun[0], sun[1], sun[2], sun[3],
      0.95f, 0.95f, 0.95f, 1.0f, sun[6], sun[6], sun[6],
      std::pow(2.0f, 10.0f * std::clamp(sun[7], 0.0f, 1.0f)),
      0.0f, 0.0f, 0.0f, 0.0f, sun[8], sun[9], sun[12]};
  std::memcpy(out, values, sizeof(values));
}

namespace {

void SubmitBlockViewLight(bool drawn, int32_t view, float scale) {
  const RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || view < 0 || view >= static_cast<int32_t>(kFrameLightViews)) return;
  // The queue's read index picks the block being drawn and the write index the one being filled,
  // so each caller gets the light that belongs to its own frame.
  const FrameLightBlock* block = GetFrameLightBlock(drawn ? queue->GetReadIndex() : queue->GetWriteIndex());
  float record[kSunLightRecordFloats];
  ConvertSunLight(block->lightParams[view], record);
  // Only the record's last float is scaled; direction and colours go out as converted.
  record[kSunLightRecordFloats - 1] *= scale;
  GetStageServices().submitSunLight(record);
}

}  // namespace

void SubmitViewLightToDeferred(int32_t view, float scale) { SubmitBlockViewLight(false, view, scale); }

void SubmitDrawnViewLightToDeferred(int32_t view, float scale) { SubmitBlockViewLight(true, view, scale); }
