// The shared stage settings file as a set load reads it, once with the
// layout asking for a sky and once without, into a settings record
// prepared once; then the same bytes as an environment parameter file's
// header. A refused file must leave the record holding no sky and no water
// textures; an accepted one with the sky asked for must hold a sky.
//
// Input: the file image (a container of at least three sub-files).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_shared_settings.h"

namespace {

struct World {
  StageRoot root;
  StageLayout layout;
  StageSettings settings;
};

World& TheWorld() {
  static World* world = [] {
    fuzz::EnsureWorld();
    auto* made = new World;
    if (!PrepareStageSettings(&made->settings)) std::abort();
    made->root.sets[0].layout = &made->layout;
    made->root.sets[0].settings = &made->settings;
    made->root.stageNumber[0] = 5;
    made->root.setCount = 1;
    made->root.defaultSet = 0;
    InstallStageRoot(&made->root);
    return made;
  }();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  const uint8_t* image = size == 0 ? nullptr : data;
  for (uint16_t skyWord : {uint16_t{0}, uint16_t{1}}) {
    std::memcpy(world.layout.header + 28, &skyWord, sizeof(skyWord));
    const bool loaded = LoadSharedStageSettingsImage(&world.settings, image, length);
    if (!loaded && (world.settings.sky != nullptr || world.settings.waterPair != nullptr)) __builtin_trap();
    if (loaded && skyWord != 0 && world.settings.sky == nullptr) __builtin_trap();
    if (loaded) UpdateStageEnvironment(&world.settings, 1.0f);
  }
  ReleaseStageSettingsResources(&world.settings);
  const uint8_t* records = nullptr;
  uint32_t count = 0;
  uint32_t bytes = 0;
  if (ReadStageEnvParamHeader(image, length, &records, &count, &bytes)) {
    if (bytes + kStageEnvParamHeaderBytes != length || records != image + kStageEnvParamHeaderBytes) {
      __builtin_trap();
    }
  }
  return 0;
}
