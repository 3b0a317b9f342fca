#pragma once
// The HUD's target part: the ten markers that point the players at the
// battle's start targets (a base to take) for a second, and the panel
// flags of each view that the target display setting drives. One part per
// battle scene, in the HUD object table; stepped and drawn with the HUD on
// the thread that steps the scene.

#include <cstdint>

inline constexpr int32_t kHudTargetMarkers = 10;
// A marker shows for this many frames once added.
inline constexpr int32_t kHudTargetMarkerFrames = 60;
// A marker's states: 0 just added, 1 showing, above 1 free.
inline constexpr int32_t kHudTargetMarkerAdded = 0;
inline constexpr int32_t kHudTargetMarkerFree = 2;
inline constexpr int32_t kHudTargetViews = 2;

struct HudTargetMarker {
  int32_t state = kHudTargetMarkerFree;
  float x = 0.0f;
  float z = 0.0f;
  int32_t timer = 0;
};

// A view's target panel flags.
struct HudTargetPanelFlags {
  int32_t visible = 0;
  int32_t highlight = 0;
  uint8_t blink = 0;
};

struct HudTargetPart {
  HudTargetMarker markers[kHudTargetMarkers];
  int32_t markerCount = 0;
  uint8_t alpha = 0;
  HudTargetPanelFlags panels[kHudTargetViews];
};

// The target display setting's values (HudServices::targetDisplaySetting).
inline constexpr int32_t kTargetDisplayHide = 0;
inline constexpr int32_t kTargetDisplayBlink = 1;
inline constexpr int32_t kTargetDisplayKeep = 2;

// Shows a target point at (x, z): the first free marker (state above 1)
// is added there for kHudTargetMarkerFrames, the part is shown whole and
// each view's panel flags follow the target display setting (0..2, other
// values read as 0): 0 hides and unhighlights the panel, 1 unhighlights it
// and makes a visible panel blink, 2 leaves it. Nothing in a demo battle,
// while the application is busy, without the HUD textures, without a part
// or without a free marker. True when a marker was added.
bool AddHudTargetPoint(HudTargetPart* part, float x, float z);
