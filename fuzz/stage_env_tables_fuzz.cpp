// Stage environment tables as a set load reads them: the area effects'
// two definitions and the damage zones' light sets, then a few frames of
// area effects spawning from what was read. A refused file must leave both
// definitions empty; an accepted one must keep every definition within its
// ten rows and its weight sum equal to its rows' weights.
//
// Input: the file image (a container of three XL tables).

#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_env_tables.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

struct World {
  StageRoot root;
  StageSettings settings;
  StageAreaEffectTable table;
};

World& TheWorld() {
  static World* world = [] {
    fuzz::EnsureWorld();
    auto* made = new World;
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
  const bool loaded = LoadStageEnvironmentTablesImage(&world.table, size == 0 ? nullptr : data, length);
  for (const StageAreaEffectDefinition& definition : world.table.definitions) {
    if (!loaded && (definition.rowCount != 0 || definition.weightSum != 0)) __builtin_trap();
    if (definition.rowCount < 0 || definition.rowCount > kAreaEffectRowCapacity) __builtin_trap();
    uint32_t sum = 0;
    for (int32_t r = 0; r < definition.rowCount; ++r) sum += definition.rows[r].weight;
    if (sum != definition.weightSum) __builtin_trap();
  }
  if (!loaded) return 0;
  const hxgl::S_VECTOR4 centre{1000.0f, 0.0f, 1000.0f, 1.0f};
  for (int32_t i = 0; i < 3; ++i) PlaceAreaEffect(&world.table, &centre);
  for (int32_t frame = 0; frame < 6; ++frame) UpdateAreaEffects(&world.table, 1.0f);
  ResetAreaEffects(&world.table);
  return 0;
}
