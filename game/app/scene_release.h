#pragma once
// The quality table: the small detail numbers that the scene, effect and
// post-effect set-ups read for the post-effect quality setting.
// CSceneMain::ReleaseCommon lives with it (scene_release.cpp).

#include <cstdint>

inline constexpr int32_t kQualityLevels = 2;
inline constexpr int32_t kQualityItems = 3;
inline constexpr int32_t kQualitySteps = 3;
// The screen flag under which the middle column is read whatever the
// setting says.
inline constexpr uint32_t kFrameFlagMiddleQuality = 0x20;

// table[level][item][q], q the "PostEffect" setting (1 under the current
// screen's flag 0x20). Level 0..1 and item 0..2 are the callers' to keep.
int32_t GetQualityTableValue(int32_t level, int32_t item);
