// Stage settings files as a set load reads them: each variant's sub-file
// picked and loaded into a record prepared once, then a few environment
// steps over what it gave. A refused file must leave the controllers as
// they were; an accepted one leaves them on the morning and clear weather.
//
// Input: the settings file image (a container of the light-set sub-file 0
// and its variants 1..4).

#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_environment.h"

namespace {

StageSettings& Settings() {
  static StageSettings* state = [] {
    fuzz::EnsureWorld();
    auto* made = new StageSettings;
    if (!PrepareStageSettings(made)) std::abort();
    return made;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StageSettings& settings = Settings();
  const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  for (int32_t variant = -1; variant <= 4; ++variant) {
    settings.time->Reset();
    settings.weather->Reset();
    if (!LoadStageSettingsImage(&settings, size == 0 ? nullptr : data, length, variant)) {
      if (settings.time->state != kEnvCtrlReset) __builtin_trap();
      continue;
    }
    if (settings.time->currentId != 1 || settings.weather->currentId != 0) __builtin_trap();
    settings.requestFlags = kEnvRequestTime | kEnvRequestWeather;
    settings.time->Request(static_cast<STG_TIME_ID>(3), false);
    for (int32_t frame = 0; frame < 3; ++frame) UpdateStageEnvironment(&settings, 1.0f);
  }
  return 0;
}
