#include "game/stage/stage_env_ctrl.h"

#include <algorithm>
#include <cstring>

#include "game/data/tables/xls_binary.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

const LightParamSet& ZeroSet() {
  // Every byte zero, the indices included: what a special area outside
  // 0..7 (or any id past the 32 sets) is lit with.
  static const LightParamSet zero = [] {
    LightParamSet set;
    std::memset(&set, 0, sizeof(set));
    return set;
  }();
  return zero;
}

// Weighted sum rather than from + t (to - from): the difference of two
// far-apart values rounds, and a blend at weight 1 must give the target.
float Lerp(float from, float to, float t) { return from * (1.0f - t) + to * t; }

void LerpFloats(float* out, const float* from, const float* to, int32_t count, float t) {
  for (int32_t i = 0; i < count; ++i) out[i] = Lerp(from[i], to[i], t);
}

int32_t IndexOrFrom(int32_t to, int32_t from) { return to >= 0 ? to : from; }

// The time of day's sun turns one way only: the angle always decreases,
// the long way round when the target lies above it, and lands on `to`.
float WrapAngleLerp(float from, float to, float t) {
  float d = from - to;
  if (d < 0.0f) d += 360.0f;
  float a = from - t * d;
  if (a > 180.0f) {
    a -= 360.0f;
  } else if (a <= -180.0f) {
    a += 360.0f;
  }
  return a;
}

void BlendDirectional(LightParamDirectional* out, const LightParamDirectional& from,
                      const LightParamDirectional& to, float t, bool wrap) {
  LerpFloats(out->colour, from.colour, to.colour, 4, t);
  out->pitch = Lerp(from.pitch, to.pitch, t);
  out->yaw = wrap ? WrapAngleLerp(from.yaw, to.yaw, t) : Lerp(from.yaw, to.yaw, t);
}

// The time and weather grid is read only on the battle stages.
bool GridStage() { return GetStageRoot() != nullptr && IsCurStageIdIn0To32Or140To149(); }

int32_t ModWithDividendSign(int32_t a, int32_t b) { return a % b; }

}  // namespace

// --- the controller template ---

float CStageEnvCtrlState::GetBlendProgress() const { return 1.0f - remaining / std::max(total, 1.0f); }

template <typename T>
void CStageEnvCtrlBasic<T>::Reset() {
  currentId = -1;
  targetId = -1;
  requestedId = -1;
  state = kEnvCtrlReset;
  remaining = 0.0f;
  total = 0.0f;
  LightParamSet::Init(&currentSet);
  LightParamSet::Init(&fromSet);
}

template <typename T>
bool CStageEnvCtrlBasic<T>::Update(float step) {
  if (state != kEnvCtrlBlending) return true;
  remaining -= step;
  if (remaining < -0.01f) {
    // One update after the factor reached 1: the target's own set, so a
    // blend always ends exactly on it.
    currentId = targetId;
    state = kEnvCtrlSettled;
    LightParamSet::Assign(&currentSet, GetParamSet(static_cast<T>(targetId)));
    return true;
  }
  BlendLightParamSet(&currentSet, fromSet, GetParamSet(static_cast<T>(targetId)), GetBlendProgress(),
                     WrapsAngles());
  return false;
}

template <typename T>
bool CStageEnvCtrlBasic<T>::Request(T id, bool immediate) {
  const int32_t value = static_cast<int32_t>(id);
  if (immediate) {
    LightParamSet::Assign(&currentSet, GetParamSet(id));
    LightParamSet::Assign(&fromSet, currentSet);
    remaining = 0.0f;
    total = 1.0f;
    currentId = value;
    targetId = value;
    requestedId = value;
    state = kEnvCtrlSettled;
    return true;
  }
  if (value == targetId) return false;
  requestedId = value;
  return true;
}

template <typename T>
bool CStageEnvCtrlBasic<T>::BeginPending() {
  if (requestedId == targetId) return false;
  targetId = requestedId;
  LightParamSet::Assign(&fromSet, currentSet);
  state = kEnvCtrlBlending;
  // The length of the set being left, not of the target.
  const uint32_t length = currentSet.extra != 0 ? static_cast<uint32_t>(currentSet.extra) : 2u;
  total = static_cast<float>(length);
  remaining = total;
  return true;
}

template class CStageEnvCtrlBasic<STG_TIME_ID>;
template class CStageEnvCtrlBasic<ENV_STG_WEATHER_LIGHT>;
template class CStageEnvCtrlBasic<int32_t>;
template class CStageEnvCtrlBasic<STG_SYSDMGZONE_ENV>;

// --- the five controllers ---

bool CTimeEnvCtrl::IsReady() const { return currentId >= 0 && currentId <= 3 && state == kEnvCtrlBlending; }

const LightParamSet& CTimeEnvCtrl::GetParamSet(STG_TIME_ID id) const {
  if (!GridStage() || owner == nullptr) return GetStageSettingsParamSet(owner, 0);
  const int32_t weather = owner->weather != nullptr ? owner->weather->currentId : -1;
  return GetStageSettingsParamSet(owner, 5 + ModWithDividendSign(id, 4) * 3 + weather);
}

bool CWeatherEnvCtrl::IsReady() const { return (currentId >= 0 && currentId <= 2) || state == kEnvCtrlBlending; }

const LightParamSet& CWeatherEnvCtrl::GetParamSet(ENV_STG_WEATHER_LIGHT id) const {
  if (!GridStage() || owner == nullptr) return GetStageSettingsParamSet(owner, 0);
  const int32_t weather = (id >= 0 && id <= 2) ? static_cast<int32_t>(id) : 0;
  const int32_t time = owner->time != nullptr ? owner->time->currentId : -1;
  return GetStageSettingsParamSet(owner, 5 + time * 3 + weather);
}

bool CLocationEnvCtrl::IsReady() const { return currentId >= 0 || state == kEnvCtrlBlending; }

const LightParamSet& CLocationEnvCtrl::GetParamSet(int32_t id) const {
  return GetStageSettingsParamSet(owner, id + 1);
}

bool CSpecialAreaEnvCtrl::IsReady() const { return currentId >= 0 || state == kEnvCtrlBlending; }

const LightParamSet& CSpecialAreaEnvCtrl::GetParamSet(int32_t id) const {
  if (id < 0 || id > 7) return ZeroSet();
  // Byte 1 of the area's setting is the location the area is lit as.
  const uint8_t* setting = GetStageAreaSetting(id, GetCurStageSetSlot0());
  if (setting == nullptr) return ZeroSet();
  return GetStageSettingsParamSet(owner, static_cast<int8_t>(setting[1]) + 1);
}

bool CSysDmgZoneEnvCtrl::IsReady() const { return (currentId >= 0 && currentId <= 2) || state == kEnvCtrlBlending; }

const LightParamSet& CSysDmgZoneEnvCtrl::GetParamSet(STG_SYSDMGZONE_ENV id) const {
  if (id >= 0 && id <= 2) return GetStageSettingsParamSet(owner, kStageSysDmgZoneFirstSet + id);
  if (owner != nullptr && owner->time != nullptr) return owner->time->currentSet;
  return ZeroSet();
}

// --- the blend and the set helpers ---

void BlendLightParamSet(LightParamSet* out, const LightParamSet& from, const LightParamSet& to, float t,
                        bool wrapAngles) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Built apart and assigned, so `out` may be `from` or `to`.
  LightParamSet r;
  LightParamSet::Init(&r);
  LerpFloats(r.ambient, from.ambient, to.ambient, 4, t);
  BlendDirectional(&r.light0, from.light0, to.light0, t, wrapAngles);
  BlendDirectional(&r.light1, from.light1, to.light1, t, false);
  BlendDirectional(&r.light2, from.light2, to.light2, t, false);
  LerpFloats(r.lightMapColours, from.lightMapColours, to.lightMapColours, 8, t);
  LerpFloats(r.viewRecord0, from.viewRecord0, to.viewRecord0, 6, t);
  LerpFloats(r.planeValues, from.planeValues, to.planeValues, 8, t);
  // Groups a stage does not use are taken from the target rather than
  // left undefined: nothing reads them there, and a later stage that does
  // starts from real values.
  if (GetActiveLayoutHeaderWord(kLayoutSkyBlendWord) != 0) {
    LerpFloats(r.sky, from.sky, to.sky, 24, t);
  } else {
    LightParamSet::AssignSky(r.sky, to.sky);
  }
  LerpFloats(r.rainOverlay, from.rainOverlay, to.rainOverlay, 6, t);
  LightParamSet::AssignWater(&r.water, to.water);
  if (GetActiveLayoutHeaderWord(kLayoutWaterWord) != 0) {
    LerpFloats(r.water.colours, from.water.colours, to.water.colours, 16, t);
    r.water.strengthClass = IndexOrFrom(to.water.strengthClass, from.water.strengthClass);
    r.water.directionIndex = IndexOrFrom(to.water.directionIndex, from.water.directionIndex);
  }
  LerpFloats(r.hdr, from.hdr, to.hdr, 14, t);
  LerpFloats(r.snowCover, from.snowCover, to.snowCover, 23, t);
  r.indexA = IndexOrFrom(to.indexA, from.indexA);
  r.indexB = IndexOrFrom(to.indexB, from.indexB);
  r.extra = to.extra;
  LightParamSet::Assign(out, r);
}

const LightParamSet& GetZeroLightParamSet() { return ZeroSet(); }

const LightParamSet& GetStageSettingsParamSet(const StageSettings* settings, int32_t index) {
  // The time controller's index takes the weather id unchecked; a weather
  // that was never set (-1) or a stray id must not read past the sets.
  if (settings == nullptr || index < 0 || index >= kStageParamSetCount) return ZeroSet();
  return settings->paramSets[index];
}

void CopySysDmgZoneParamSets(const LightParamSet sets[3]) {
  StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || sets == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) LightParamSet::Assign(&settings->paramSets[kStageSysDmgZoneFirstSet + i], sets[i]);
}

uint32_t GetActiveLayoutHeaderWord(uint32_t offset) {
  const StageLayout* layout = GetCurStageSetSlot0();
  if (layout == nullptr || offset + 2 > kStageLayoutHeaderBytes) return 0;
  uint16_t word = 0;
  std::memcpy(&word, layout->header + offset, sizeof(word));
  return word;
}

void LoadLightParamSetRow(const CXLSBinary* table, uint32_t row, LightParamSet* out) {
  if (out == nullptr) return;
  LightParamSet::Init(out);
  if (table == nullptr) return;
  // The typed reads answer 0 for a column of another kind or a row past
  // the table.
  const auto f = [&](uint32_t column) { return table->GetFloat(column, row); };
  out->viewRecord0[4] = f(0);
  out->viewRecord0[5] = f(1);
  for (uint32_t i = 0; i < 4; ++i) out->viewRecord0[i] = f(2 + i);
  out->planeValues[4] = f(6);
  out->planeValues[5] = f(7);
  for (uint32_t i = 0; i < 4; ++i) out->planeValues[i] = f(8 + i);
  out->planeValues[6] = f(12);
  out->planeValues[7] = f(13);
  for (uint32_t i = 0; i < 6; ++i) out->hdr[8 + i] = f(14 + i);
  for (uint32_t i = 0; i < 3; ++i) out->hdr[i] = f(20 + i);
  for (uint32_t i = 0; i < 3; ++i) out->hdr[4 + i] = f(23 + i);
  out->extra = table->GetInt32(26, row);
}
