/*
 * Changes the active stage's time, weather and view areas on request, and answers queries about
 * them. An immediate request puts the controller's set in force and refreshes the views within the
 * call. A deferred one only records the id in the controller and raises a bit in the settings'
 * request flags, so the blend starts in a later step. Most entry points do nothing or return a
 * fallback when no settings record is active. The rest keeps two shared colours and sets, clears
 * and releases the water's drawing record.
 */
#include "game/stage/stage_env_requests.h"

#include <algorithm>
#include <atomic>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"

// Each row is a time id and a weather id. Rows 3..5 repeat 0..2 and rows 9..11 repeat 6..8, so
// only times 1 and 3 occur; row 7 is time 3 with weather 1.
const int32_t kStageTimeWeatherPairs[kStageTimeWeatherRows][2] = {{1, 0}, {1, 1}, {1, 2}, {1, 0}, {1, 1}, {1, 2},
                                                                  {3, 0}, {3, 1}, {3, 2}, {3, 0}, {3, 1}, {3, 2}};

namespace {

// Weather mode -> weather id; -1 leaves the weather alone.
constexpr int32_t kModeWeather[kStageWeatherModes] = {0,  1,  1,  1,  2,  2,  1,  1,  -1, -1, -1,
                                                      -1, -1, -1, -1, -1, 2,  -1, 1,  0,  1};
// The weather mode each pair row sets.
constexpr int32_t kRowModes[kStageTimeWeatherRows] = {0, 1, 4, 0, 1, 4, 0, 1, 4, 0, 1, 4};

// Requested like a real location id. It leads to set 256, past the last set, so the location
// controller answers with the all-zero set.
constexpr int32_t kNoAreaLocation = 255;

// An atomic OR keeps the bits other requests have raised. Being relaxed, it orders no other write
// around it.
void SetRequestFlag(StageSettings* settings, uint32_t bit) {
  // The scene's stage worker reads the word without the lock.
  std::atomic_ref<uint32_t>(settings->requestFlags).fetch_or(bit, std::memory_order_relaxed);
}

// A row outside the table counts as row 0, which means time 1 and weather 0.
int32_t RowOrFirst(int32_t row) { return row >= 0 && row < kStageTimeWeatherRows ? row : 0; }

bool IsView(int32_t view) { return view >= 0 && view < kStageViewCount; }

// Must follow the immediate Request, which itself writes total 1 and remaining 0. The controller
// is settled by then, so its Update does not count this time down.
template <typename Ctrl>
void SetOneFrameBlend(Ctrl* ctrl) {
  ctrl->total = kStageEnvTransitionTime;
  ctrl->remaining = kStageEnvTransitionTime;
}

// The time id put in force at once: blend length, the night flag (set for
// time 3, cleared for any other: no blend runs that would clear it), the
// sky's blend weight, both views refreshed.
bool TakeTimeAtOnce(StageSettings* settings, int32_t id) {
  if (settings->time == nullptr || !settings->time->Request(static_cast<STG_TIME_ID>(id), true)) return false;
  SetOneFrameBlend(settings->time);
  if (settings->sky != nullptr) {
    // Flag and weight change together under the environment lock, which is let go before the views
    // are refreshed.
    LockOrGlobalScope lock(settings->envLock);
    settings->sky->nightFlag = id == 3 ? 1 : 0;
    settings->sky->blendWeight = 1.0f;
  }
  RefreshStageViews(settings, true);
  return true;
}

bool TakeWeatherAtOnce(StageSettings* settings, int32_t id) {
  if (settings->weather == nullptr || !settings->weather->Request(static_cast<ENV_STG_WEATHER_LIGHT>(id), true)) {
    return false;
  }
  SetOneFrameBlend(settings->weather);
  RefreshStageViews(settings, true);
  return true;
}

// The colours are written by the drawing side and read elsewhere: one
// float at a time, relaxed.
float g_colourA[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float g_colourB[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The four components are stored separately, so a concurrent reader can get a mix of the old and
// the new colour.
void StoreColour(float* target, const float* colour) {
  if (colour == nullptr) return;
  for (int32_t i = 0; i < 4; ++i) std::atomic_ref<float>(target[i]).store(colour[i], std::memory_order_relaxed);
}
void LoadColour(float* target, float* out) {
  if (out == nullptr) return;
  for (int32_t i = 0; i < 4; ++i) out[i] = std::atomic_ref<float>(target[i]).load(std::memory_order_relaxed);
}

// Value and its difference from the definition's; nothing when unchanged.
void SetRelative(float* value, float* relative, float x, float base) {
  // The difference is renewed only together with the value: 2.5 against a definition of 2.0 stores
  // 0.5.
  if (*value == x) return;
  *value = x;
  *relative = x - base;
}

}  // namespace

// --- queries ---

int32_t GetStageSeaDirectionIndex() {
  const StageSettings* settings = GetCurStageSetSlot4();
  return settings != nullptr ? settings->seaDirectionIndex : 0;
}

// The fallback 0 is also a valid mode, so a caller cannot tell a missing stage from mode 0.
int32_t GetStageViewWeatherMode(int32_t view) {
  const StageSettings* settings = GetCurStageSetSlot4();
  return settings != nullptr && IsView(view) ? settings->viewAmbientKind[view] : 0;
}

int32_t GetStageView0WeatherMode() { return GetStageViewWeatherMode(0); }

// While a blend runs, the current id is still the one being left, so the answer changes only when
// the blend settles.
bool IsStageWeatherId1Or2() {
  const StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || settings->weather == nullptr) return false;
  const int32_t id = settings->weather->currentId;
  return id == 1 || id == 2;
}

int32_t GetStageTimeId() {
  const StageSettings* settings = GetCurStageSetSlot4();
  return settings != nullptr && settings->time != nullptr ? settings->time->currentId : -1;
}

StageViewEnvironment* GetStageViewEnvironment(int32_t view) {
  StageSettings* settings = GetCurStageSetSlot4();
  return settings != nullptr && IsView(view) ? &settings->views[view] : nullptr;
}

void SyncStageEnvironmentLock() { SyncEnvironmentLock(GetCurStageSetSlot4()); }

// Mode 4 gives weather 2 and mode 17 gives -1; a mode outside the table also gives -1.
int32_t GetWeatherIdOfMode(int32_t mode) {
  return mode >= 0 && mode < kStageWeatherModes ? kModeWeather[mode] : -1;
}

int32_t GetTimeWeatherRowMode(int32_t row) { return kRowModes[RowOrFirst(row)]; }

// --- requests ---

void RequestStageWeatherMode(int32_t mode) {
  StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr) return;
  const int32_t id = GetWeatherIdOfMode(mode);
  if (id >= 0 && settings->weather != nullptr &&
      settings->weather->Request(static_cast<ENV_STG_WEATHER_LIGHT>(id), false)) {
    SetRequestFlag(settings, kEnvRequestWeather);
  }
  // The mode is stored for view 0 even when it has no weather id or the controller already has
  // that weather as its target.
  StoreViewAmbientKind(*settings, 0, mode);
}

void SetStageTimeWeatherRow(int32_t row, StageSettings* settings) {
  if (settings == nullptr) return;
  // Time goes first because the weather's set is looked up with the current time id. On a grid
  // stage, row 7 makes the weather take set 5 + 3 * 3 + 1 = 15.
  const int32_t r = RowOrFirst(row);
  (void)TakeTimeAtOnce(settings, kStageTimeWeatherPairs[r][0]);
  (void)TakeWeatherAtOnce(settings, kStageTimeWeatherPairs[r][1]);
}

void ApplyStageTimeWeatherRow(int32_t row) {
  SetStageTimeWeatherRow(row, GetCurStageSetSlot4());
  // The row's mode maps to the same weather the row has just set (row 2: mode 4, weather 2). The
  // controller therefore refuses the request, and what remains is storing the mode.
  RequestStageWeatherMode(GetTimeWeatherRowMode(row));
}

// The immediate path applies an id again even if it is in force; the deferred path returns false
// for the current target and raises no flag.
bool RequestStageTime(StageSettings* settings, int32_t id, bool immediate) {
  if (settings == nullptr) return false;
  if (immediate) return TakeTimeAtOnce(settings, id);
  if (settings->time == nullptr || !settings->time->Request(static_cast<STG_TIME_ID>(id), false)) return false;
  SetRequestFlag(settings, kEnvRequestTime);
  return true;
}

bool RequestStageWeather(StageSettings* settings, int32_t id, bool immediate) {
  if (settings == nullptr) return false;
  if (immediate) return TakeWeatherAtOnce(settings, id);
  if (settings->weather == nullptr ||
      !settings->weather->Request(static_cast<ENV_STG_WEATHER_LIGHT>(id), false)) {
    return false;
  }
  SetRequestFlag(settings, kEnvRequestWeather);
  return true;
}

bool RequestViewLocation(int32_t view, StageSettings* settings, int32_t id, bool immediate) {
  if (settings == nullptr || !IsView(view)) return false;
  StageViewEnvironment& record = settings->views[view];
  if (record.location == nullptr) return false;
  if (!immediate) {
    // The flag goes first: the step must see the request once it exists.
    SetRequestFlag(settings, kEnvRequestLocation);
    // The flag stays raised even if the id is refused; BeginPending returns false when there is
    // nothing new to blend to.
    return record.location->Request(id, false);
  }
  if (!record.location->Request(id, true)) return false;
  (void)RefreshViewBaseSet(settings, &record);
  return true;
}

// Id -1 selects the all-zero set and leaves the controller settled but not ready. The view's base
// set is refreshed afterwards so that it sees this state.
void ClearViewSpecialArea(int32_t view) {
  StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || !IsView(view)) return;
  StageViewEnvironment& record = settings->views[view];
  if (record.specialArea == nullptr) return;
  (void)record.specialArea->Request(-1, true);
  (void)RefreshViewBaseSet(settings, &record);
}

void TrackViewArea(StageViewEnvironment* view, const hxgl::S_VECTOR4* position) {
  if (view == nullptr || position == nullptr) return;
  view->locationAreaId = TrackArea(position, view->locationAreaId);
  CLocationEnvCtrl* location = view->location;
  if (location == nullptr) return;
  const StageLayout* layout = GetCurStageSetSlot0();
  int32_t wanted = kNoAreaLocation;
  if (layout != nullptr && view->locationAreaId >= 0) {
    // Byte 1 of the area's setting is its location id; the modulo keeps the index inside the
    // table.
    wanted = layout->areaSettings[static_cast<uint32_t>(view->locationAreaId) % kStageAreaCount][1];
  }
  // Compared with the id last asked for, not the one in force, so a recorded request is not
  // repeated while it waits to begin.
  if (wanted == location->requestedId) return;
  if (location->owner != nullptr) SetRequestFlag(location->owner, kEnvRequestLocation);
  (void)location->Request(wanted, false);
}

void RefreshStageViews(StageSettings* settings, bool all) {
  if (settings == nullptr) return;
  (void)RefreshViewBaseSet(settings, &settings->views[0]);
  if (all || GetStageServices().secondViewActive()) (void)RefreshViewBaseSet(settings, &settings->views[1]);
}

// --- colours ---

void SetStageColourA(const float colour[4]) { StoreColour(g_colourA, colour); }
void SetStageColourB(const float colour[4]) { StoreColour(g_colourB, colour); }
void GetStageColourA(float out[4]) { LoadColour(g_colourA, out); }
void GetStageColourB(float out[4]) { LoadColour(g_colourB, out); }

// --- the water's drawing record ---

void SetEnvRecordColour(StageEnvResources* record, const float colour[4]) {
  if (record == nullptr || colour == nullptr) return;
  if (std::equal(colour, colour + 4, record->colour)) return;
  std::copy(colour, colour + 4, record->colour);
}

void SetWaterHeightA(StageEnvResources* record, float value) {
  if (record == nullptr) return;
  const float base = record->definition != nullptr ? record->definition->heightA : 0.0f;
  SetRelative(&record->heightA, &record->heightARelative, value, base);
}

void SetWaterHeightB(StageEnvResources* record, float value) {
  if (record == nullptr) return;
  const float base = record->definition != nullptr ? record->definition->heightB : 0.0f;
  // The floor applies before the difference is taken: 0 against a definition of 1.0 stores 0.1 and
  // -0.9.
  SetRelative(&record->heightB, &record->heightBRelative, std::max(value, 0.1f), base);
}

void SetWaterScroll(StageEnvResources* record, float value) {
  if (record == nullptr) return;
  const float base = record->definition != nullptr ? record->definition->scroll : 0.0f;
  SetRelative(&record->scroll, &record->scrollRelative, value, base);
}

void ClearEnvResourceRecord(StageEnvResources* record) {
  if (record == nullptr) return;
  // The texture pointers are carried over because they hold references, which a plain reset would
  // lose.
  StageEnvResources cleared;
  std::copy(std::begin(record->textures), std::end(record->textures), cleared.textures);
  *record = cleared;
}

void ReleaseStageEnvResources(StageEnvResources* record, hxgl::IMemoryAllocator* allocator) {
  if (record == nullptr) return;
  for (hxgl::CDX9TexContext*& texture : record->textures) {
    // A result of 1 is taken to mean that this was the last reference.
    if (texture != nullptr && texture->DropRef() == 1) texture->Destroy();
    texture = nullptr;
  }
  // Has to come after the loop: clearing keeps the texture pointers, which are null by now.
  ClearEnvResourceRecord(record);
  // Without an allocator the record stays allocated, reset and usable; with one it is destroyed
  // and its memory returned, so the caller must drop its pointer.
  if (allocator == nullptr) return;
  record->~StageEnvResources();
  allocator->Free(record);
}

void ReleaseSettingsEnvResources(StageSettings* settings) {
  if (settings == nullptr || settings->envResources == nullptr) return;
  ReleaseStageEnvResources(settings->envResources, settings->arena != nullptr ? &settings->allocator : nullptr);
  // Nulled so that a second call finds nothing to release.
  settings->envResources = nullptr;
}
