// The weather effect manager: the ids of each weather kind, starting,
// following and stopping a view's weather, and the view focus the weather
// follows.

#include "game/effect/weather_effect_manager.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"

// Sections: the kinds' ids, the manager, the view focus, the global root.

namespace Effect {

namespace {

constexpr uint32_t kModeTwoViews = 0x1;

// The battle request's season word chooses kind 0's mist.
constexpr int16_t kSeasonSpring = 0;
constexpr int16_t kSeasonAutumn = 2;

// The slot's reference still names the effect the slot started: a gone
// effect's cell reads -1, and once another effect takes the cell it reads
// that effect's handle, whose id is not the slot's.
bool NamesSlotEffect(const uint32_t* handleRef, int32_t id) {
  return handleRef != nullptr && id >= 0 && HandleId(*handleRef) == static_cast<uint32_t>(id);
}

bool IsSingleInstance(int32_t id) { return g_pEffectRoot != nullptr && g_pEffectRoot->IsSingleInstanceEffect(id); }

// The kind's ids into the record's slots; a slot the kind does not name
// keeps its id.
void SetKindIds(WeatherEffectRecord* record, int32_t kind) {
  int32_t* ids = record->ids;
  switch (kind) {
    case 0: {
      const int16_t season = GetBattleRequest()->season;
      if (season == kSeasonSpring) ids[0] = 1609;
      if (season == kSeasonAutumn) ids[0] = 1610;
      break;
    }
    case 1: ids[0] = 1477; ids[1] = 1478; break;
    case 2:
    case 20: ids[0] = 1479; ids[1] = 1480; break;
    case 3: ids[0] = 1481; ids[1] = 1482; break;
    case 4: ids[0] = 1620; break;
    case 5: ids[0] = 1483; ids[1] = 1484; break;
    case 16: ids[0] = 1495; ids[1] = 1496; ids[2] = 1488; break;
    case 17: ids[0] = 2089; break;
    case 18: ids[0] = 1608; break;
    default:
      if (kind >= 6 && kind <= 15) ids[0] = kind + 1479;
      break;
  }
}

}  // namespace

bool IsWeatherlessStage(int32_t stage) { return (stage >= 33 && stage <= 89) || (stage >= 150 && stage <= 179); }

// -------------------------------------------------------------- the manager ---

void CWeatherEffectManager::ClearRecord(WeatherEffectRecord* record) {
  if (record != nullptr) *record = WeatherEffectRecord{};
}

void CWeatherEffectManager::ClearGroups() {
  for (auto& group : records_) {
    for (WeatherEffectRecord& record : group) ClearRecord(&record);
  }
}

bool CWeatherEffectManager::IsSlotStarted(int32_t group, int32_t kind) const {
  const WeatherEffectRecord* record = GetRecord(group, kind);
  return record != nullptr && NamesSlotEffect(record->handleRefs[0], record->ids[0]);
}

void CWeatherEffectManager::StartWeather(int32_t kind, int32_t group) {
  WeatherEffectRecord* record = GetRecord(group, kind);
  if (record == nullptr || IsWeatherlessStage(GetBattleRequest()->stageId)) return;
  // A second start would overwrite the references of effects still
  // running, which then could never be stopped.
  if (record->active != 0) StopWeatherRecord(group, kind, this);
  record->active = 1;
  SetKindIds(record, kind);
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    const int32_t id = record->ids[slot];
    if (!IsEffectIdClassB(id)) continue;
    int32_t& state = record->playStates[slot];
    if (g_pEffectRoot != nullptr && g_pEffectRoot->resources.HasAttributeBit3(id)) {
      state = WPS_VIEW_BOUND;
    } else if (!IsSingleInstance(id)) {
      state = WPS_POSITIONAL;
    }
    if (state == WPS_POSITIONAL) {
      record->handleRefs[slot] = PlayEffectAtViewFocus(group, id);
    } else if (state == WPS_VIEW_BOUND) {
      record->handleRefs[slot] = CreateAndRestartMode(group, id);
    }
  }
}

void CWeatherEffectManager::Update() {
  const GameModeState* mode = GetGameModeState();
  const bool twoViews = mode != nullptr && (mode->flagsA.load(std::memory_order_relaxed) & kModeTwoViews) != 0;
  const int32_t groups = twoViews ? 2 : 1;
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    for (int32_t group = 0; group < groups; ++group) {
      const WeatherEffectRecord& record = records_[group][kind];
      if (record.active == 0) continue;
      for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const int32_t id = record.ids[slot];
        if (!IsEffectIdClassB(id) || IsSingleInstance(id)) continue;
        if (record.playStates[slot] != WPS_POSITIONAL || !NamesSlotEffect(record.handleRefs[slot], id)) continue;
        PlaceEffectAtViewFocus(record.handleRefs[slot], group);
      }
    }
  }
}

void StopWeatherRecord(int32_t group, int32_t kind, CWeatherEffectManager* manager) {
  WeatherEffectRecord* record = manager != nullptr ? manager->GetRecord(group, kind) : nullptr;
  if (record == nullptr) return;
  for (int32_t slot = 0; slot < CWeatherEffectManager::kSlotCount; ++slot) {
    const int32_t state = record->playStates[slot];
    if (!IsEffectIdClassB(record->ids[slot]) || (state != WPS_POSITIONAL && state != WPS_VIEW_BOUND)) continue;
    const uint32_t* ref = record->handleRefs[slot];
    if (NamesSlotEffect(ref, record->ids[slot])) StopEffectByHandle(*ref, true);
  }
  CWeatherEffectManager::ClearRecord(record);
}

// ------------------------------------------------------------ the view focus ---

bool GetViewFocusPosition(hxgl::S_VECTOR4* position, int32_t view, hxgl::S_VECTOR4* direction) {
  if (direction != nullptr) *direction = hxgl::S_VECTOR4{0.0f, 0.0f, 1.0f, 1.0f};
  if (position == nullptr) return false;
  const EffectServices& services = GetEffectServices();
  if (IsDemoEventOfType(6) || IsDemoEventOfType(7)) return services.demoFocusActorPosition(position);
  *position = services.boundActorPosition(view == 1 ? 1 : 0);
  return true;
}

void PlaceEffectAtViewFocus(const uint32_t* handleRef, int32_t view) {
  if (handleRef == nullptr) return;
  CNormalEffectObject* object = FindEffectObject(*handleRef);
  if (object == nullptr) return;
  hxgl::S_VECTOR4 focus{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 direction{};
  // Without a focus the effect stays where it is rather than jump to the
  // origin.
  if (!GetViewFocusPosition(&focus, view, &direction)) return;
  SetEffectObjectMatrix(object, TranslationOf(focus));
}

const uint32_t* PlayEffectAtViewFocus(int32_t view, int32_t id) {
  if (g_pEffectRoot == nullptr || id < 0 || id > kMaxEffectId) return nullptr;
  hxgl::S_VECTOR4 focus{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 direction{};
  GetViewFocusPosition(&focus, view, &direction);
  return g_pEffectRoot->CreateAndPlayAtPosition(id, focus, 1.0f);
}

// ----------------------------------------------------------- the global root ---

void StartWeather(int32_t kind, int32_t group) {
  if (g_pEffectRoot != nullptr) g_pEffectRoot->weatherManager.StartWeather(kind, group);
}

void StopWeatherRecord(int32_t kind, int32_t group) {
  if (g_pEffectRoot != nullptr) StopWeatherRecord(group, kind, &g_pEffectRoot->weatherManager);
}

bool IsWeatherSlotStarted(int32_t group, int32_t kind) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->weatherManager.IsSlotStarted(group, kind);
}

}  // namespace Effect
