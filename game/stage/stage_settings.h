#pragma once
// StageSettings: the stage's lighting and atmosphere (slot 4 of a stage
// set). Only what the height and footstep answers read is here yet: the
// flag word and each player view's ambient kind; the light parameter
// sets, the environment controllers and the rest of the view records are
// the environment code's to add.

#include <cstdint>

// Flag word bits: the stage has a sky, water, and height objects (placed
// models whose tops are walkable).
inline constexpr uint32_t kStageSettingsSky = 0x20;
inline constexpr uint32_t kStageSettingsWater = 0x40;
inline constexpr uint32_t kStageSettingsHeightObjects = 0x800;

inline constexpr int32_t kStageViewCount = 2;

struct StageSettings {
  uint32_t flagWord = 0;
  // 0..20, -1 none; drives the views' ambient effects and footstep sounds.
  int32_t viewAmbientKind[kStageViewCount] = {-1, -1};
};
