#include "game/app/shell_statics.h"

#include "engine/core/frame_timer.h"
#include "game/app/game_settings.h"
#include "game/app/input_maps.h"
#include "game/app/achievements.h"

namespace {

// Computed from a record of defaults, never from the process's record,
// which the registry fills later.
float DefaultFogDistance() {
  GameSettings defaults;
  InitSettingsDefaults(defaults);
  return ResolutionScaleOfFog(defaults.fog.load(std::memory_order_relaxed)) * 80000.0f * 0.75f;
}

const float g_fogDistance = DefaultFogDistance();

}  // namespace

float ResolutionScaleOfFog(int32_t fog) {
  switch (fog) {
    case 1: return 0.5f;
    case 2: return 0.25f;
    default: return 1.0f;
  }
}

float GetResolutionScale() { return ResolutionScaleOfFog(GetGameSettings().fog.load(std::memory_order_relaxed)); }

float GetFogDistanceConstant() { return g_fogDistance; }

void InitShellStatics() {
  // The maps are built on first use; asking for one builds all six.
  GetInputMap(0);
  // Built by its static initialiser already; asking for it keeps it in
  // the program.
  GetSteamAchievements();
  GameSettings defaults;
  InitSettingsDefaults(defaults);
  SetFrameRate(defaults.vsync.load(std::memory_order_relaxed) == 2 ? 2 : 1);
}
