#pragma once
// The stage's environment controllers: which light parameter set is in
// force for the time of day, the weather and, per view, the location, the
// special area and the system damage zone, and the blend from one set to
// the next when a controller's id changes.
//
// Sections: ids, the controller template, the five controllers, the blend
// and the set helpers.
//
// A controller belongs to one stage settings record (stage_settings.h),
// which holds the 32 sets the controllers choose from and steps them once
// a frame (stage_environment.h). Ids are plain 32-bit words; -1 is none.

#include <cstdint>

#include "game/render/frame/light_param_set.h"

struct StageSettings;

// --- ids ---

enum STG_TIME_ID : int32_t { STG_TIME_NONE = -1 };                     // 0..3
enum ENV_STG_WEATHER_LIGHT : int32_t { ENV_STG_WEATHER_NONE = -1 };    // 0..2
enum STG_SYSDMGZONE_ENV : int32_t { STG_SYSDMGZONE_NONE = -1 };        // 0..2

// States of a controller.
inline constexpr int32_t kEnvCtrlReset = -1;
inline constexpr int32_t kEnvCtrlSettled = 0;
inline constexpr int32_t kEnvCtrlBlending = 1;

// --- the controller template ---

// Holds the shared state; the id type only shapes the calls.
class CStageEnvCtrlState {
 public:
  int32_t currentId = -1;    // the id in force, or the id a blend leaves
  int32_t targetId = -1;     // the id a running blend goes to
  int32_t requestedId = -1;  // asked for, not begun yet
  int32_t state = kEnvCtrlReset;
  float remaining = 0.0f;    // frames still to go (the time of day's hold between blends)
  float total = 0.0f;        // frames of the running blend
  LightParamSet currentSet;  // the set in force, written by every blend step
  LightParamSet fromSet;     // the current set when the blend began

  // 1 - remaining / max(total, 1).
  float GetBlendProgress() const;
  // The settings record whose sets the controller chooses from.
  StageSettings* owner = nullptr;
};

template <typename T>
class CStageEnvCtrlBasic : public CStageEnvCtrlState {
 public:
  explicit CStageEnvCtrlBasic(StageSettings* settings) { owner = settings; }
  virtual ~CStageEnvCtrlBasic() = default;                          // 1
  // Ids -1, state -1, remaining and total 0, both sets reset.
  virtual void Reset();                                             // 2
  // Advances a running blend by `step` frames; true when settled (no blend,
  // or the blend just ended), false while it still runs.
  virtual bool Update(float step);                                  // 3
  // Immediate: the id's set in force at once, true. Otherwise the id is
  // recorded for BeginPending; false (nothing changed) when it is already
  // the target.
  virtual bool Request(T id, bool immediate);                       // 4
  // Starts the blend towards the requested id from the current set, over
  // the current set's blend length (2 frames when it holds 0); false when
  // the requested id is the target already.
  virtual bool BeginPending();                                      // 5
  // The first directional light's angle blends the short way downwards.
  virtual bool WrapsAngles() const { return false; }                // 6
  virtual bool IsReady() const = 0;                                 // 7
  virtual const LightParamSet& GetParamSet(T id) const = 0;         // 8
};

extern template class CStageEnvCtrlBasic<STG_TIME_ID>;
extern template class CStageEnvCtrlBasic<ENV_STG_WEATHER_LIGHT>;
extern template class CStageEnvCtrlBasic<int32_t>;
extern template class CStageEnvCtrlBasic<STG_SYSDMGZONE_ENV>;

// --- the five controllers ---

// Time of day 0..3; its set is the time-and-weather grid's.
class CTimeEnvCtrl : public CStageEnvCtrlBasic<STG_TIME_ID> {
 public:
  using CStageEnvCtrlBasic::CStageEnvCtrlBasic;
  bool WrapsAngles() const override { return true; }
  bool IsReady() const override;
  const LightParamSet& GetParamSet(STG_TIME_ID id) const override;
};

// Weather 0..2 (other ids read as 0); the grid's set for the time of day.
class CWeatherEnvCtrl : public CStageEnvCtrlBasic<ENV_STG_WEATHER_LIGHT> {
 public:
  using CStageEnvCtrlBasic::CStageEnvCtrlBasic;
  bool IsReady() const override;
  const LightParamSet& GetParamSet(ENV_STG_WEATHER_LIGHT id) const override;
};

// A view's location 0..3: set id + 1.
class CLocationEnvCtrl : public CStageEnvCtrlBasic<int32_t> {
 public:
  using CStageEnvCtrlBasic::CStageEnvCtrlBasic;
  bool IsReady() const override;
  const LightParamSet& GetParamSet(int32_t id) const override;
};

// A view's special area 0..7: the set of the location the layout gives
// the area.
class CSpecialAreaEnvCtrl : public CStageEnvCtrlBasic<int32_t> {
 public:
  using CStageEnvCtrlBasic::CStageEnvCtrlBasic;
  bool IsReady() const override;
  const LightParamSet& GetParamSet(int32_t id) const override;
};

// A view's system damage zone 0..2: sets 29..31.
class CSysDmgZoneEnvCtrl : public CStageEnvCtrlBasic<STG_SYSDMGZONE_ENV> {
 public:
  using CStageEnvCtrlBasic::CStageEnvCtrlBasic;
  bool IsReady() const override;
  const LightParamSet& GetParamSet(STG_SYSDMGZONE_ENV id) const override;
};

// --- the blend and the set helpers ---

// out = the member-wise blend of from and to at t (clamped to 0..1): the
// floats linearly, the indices and the blend length from `to` (an index
// from `from` where `to` has none). The sky group only when the active
// layout's header word at byte 28 is set, the water group only when the
// stage has water (word at byte 40); otherwise out takes to's group.
void BlendLightParamSet(LightParamSet* out, const LightParamSet& from, const LightParamSet& to, float t,
                        bool wrapAngles);

// Set `index` (0..31) of a settings record; the all-zero set for a null
// record or an index out of range.
const LightParamSet& GetStageSettingsParamSet(const StageSettings* settings, int32_t index);
// A set whose bytes are all zero (its blend length 0 means 2 frames).
const LightParamSet& GetZeroLightParamSet();

// Copies three sets into sets 29..31 of the active settings record;
// nothing without one.
void CopySysDmgZoneParamSets(const LightParamSet sets[3]);

// The 16-bit word at `offset` of the active layout's header; 0 without one.
uint32_t GetActiveLayoutHeaderWord(uint32_t offset);
inline constexpr uint32_t kLayoutTimeCycleWord = 24;
inline constexpr uint32_t kLayoutSkyBlendWord = 28;
inline constexpr uint32_t kLayoutWaterWord = 40;

class CXLSBinary;
// Resets `out`, then fills it from row `row` of an environment table:
// columns 0..25 as floats (kind 7) into the fog, plane and HDR values,
// column 26 as the blend length (kind 1); a column of another kind or a
// row past the table reads 0.
void LoadLightParamSetRow(const CXLSBinary* table, uint32_t row, LightParamSet* out);
