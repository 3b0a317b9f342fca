// The stage settings' light-set sub-file as a set load reads it, then a few
// environment steps over what it gave: a refused sub-file must leave every
// set untouched, an accepted one must leave the controllers settled on the
// morning and clear weather.
//
// Input: the settings sub-file (29 light parameter sets of 608 bytes).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_environment.h"

namespace {

struct SettingsUnderTest {
  StageSettings settings;
  CTimeEnvCtrl time{&settings};
  CWeatherEnvCtrl weather{&settings};
  StageSky sky;
  SettingsUnderTest() {
    settings.time = &time;
    settings.weather = &weather;
    settings.sky = &sky;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  static SettingsUnderTest* state = new SettingsUnderTest;
  StageSettings& settings = state->settings;
  for (LightParamSet& set : settings.paramSets) LightParamSet::Init(&set);
  state->time.Reset();
  state->weather.Reset();
  const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  if (!LoadStageLightSets(size == 0 ? nullptr : data, length, &settings)) {
    if (size >= kStageLightSetFileBytes || state->time.state != kEnvCtrlReset) __builtin_trap();
    return 0;
  }
  if (state->time.currentId != 1 || state->weather.currentId != 0) __builtin_trap();
  // The file's blend lengths and values drive the blends that follow.
  settings.requestFlags = kEnvRequestTime | kEnvRequestWeather;
  state->time.Request(static_cast<STG_TIME_ID>(3), false);
  state->weather.Request(static_cast<ENV_STG_WEATHER_LIGHT>(2), false);
  for (int32_t frame = 0; frame < 4; ++frame) UpdateStageEnvironment(&settings, 1.0f);
  float record[kSunLightRecordFloats];
  ConvertSunLight(settings.views[0].baseSet, record);
  return 0;
}
