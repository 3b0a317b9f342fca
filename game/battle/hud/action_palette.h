#pragma once
// The action palette of a view: which of the player's six battle actions
// can be used now, and the action icons' screen effects (the effect
// library's player effect slots). Once a running frame the HUD update
// refreshes each view's palette from what its player's records answer
// (HudUpdateOps::actionPaletteSource) and keeps the icons' effects going:
// a usable action loops its icon, the others show their gauge stretched by
// the action's value.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/effect/player_effect_slots.h"

inline constexpr int32_t kPaletteSlots = 6;
// Action rows are 0..127; a row at or past this is an empty entry.
inline constexpr int32_t kPaletteNoRow = 128;
// The area kind of a row that marks its slot special.
inline constexpr int32_t kPaletteSpecialArea = 6;
// The game-mode flags under which the icons show no effect.
inline constexpr uint32_t kPaletteEffectsOffFlags = kHudModeSpecial8 | kHudModeSpecial4;
// The fan angle of the icons other than the current one, in degrees: one
// view, and the first and second of two views.
inline constexpr float kPaletteFanOneView = -60.0f;
inline constexpr float kPaletteFanFirstOfTwo = -45.0f;
inline constexpr float kPaletteFanSecondOfTwo = -65.0f;
// How far (screen units) the fanned icons are raised above their place.
inline constexpr float kPaletteFanRaise = 25.0f;
// The gauge's scale per unit of the action value: this over 100.
inline constexpr float kPaletteScaleOneView = 1.0f;
inline constexpr float kPaletteScaleTwoViews = 0.8f;

struct ActionPaletteSlot {
  int32_t row = -1;  // the action row 0..127; -1 an empty entry
  uint8_t usable = 0;
  uint8_t ready = 0;
  uint8_t special = 0;
  int32_t value = 0;
};

// One per view (HudObjectTable::actionPalettes).
struct ActionPalette {
  uint8_t active = 0;
  uint8_t wasActive = 0;
  // The side set-up entry's current action word.
  int32_t currentAction = -1;
  // The slot of the player's selected action (-1 none) and last frame's.
  int32_t currentSlot = -1;
  int32_t previousSlot = -1;
  float alpha = 0.0f;
  ActionPaletteSlot slots[kPaletteSlots];
};

// What a view's player's records answer for its palette.
struct ActionPaletteSource {
  // The side set-up entry (0..41) whose actions the player holds.
  int32_t entry = -1;
  // The player's down word: the palette shows only while it is 0.
  int32_t downWord = 1;
  int32_t currentAction = -1;
  // The slot (0..5) of the player's selected action.
  int32_t selectedSlot = -1;
  // Per entry: its action row (kPaletteNoRow or more: empty), the player's
  // action test, the action value and the row's area kind.
  int32_t rows[kPaletteSlots] = {kPaletteNoRow, kPaletteNoRow, kPaletteNoRow,
                                 kPaletteNoRow, kPaletteNoRow, kPaletteNoRow};
  bool usable[kPaletteSlots] = {};
  int32_t values[kPaletteSlots] = {};
  int32_t areaKinds[kPaletteSlots] = {};
  // A one-shot of the current slot waiting to play: -1 none, 0 the plain
  // one, 1 the alternate one. The source hands it once.
  int32_t oneShot = -1;
};

// The fan angle (degrees) of view `view` with `views` views.
float ActionPaletteFanDegrees(int32_t view, int32_t views);
// The gauge scale of an action value with `views` views.
float ActionPaletteGaugeScale(int32_t value, int32_t views);
// Where slot `slot`'s icon sits on the 1280 x 720 screen for view `view`.
Effect::ScreenPoint ActionPaletteSlotPoint(int32_t view, int32_t views, int32_t slot);

// View `view`'s palette refreshed and its icons' effects kept (player
// `view`'s effect slots). Without a source the player has no palette: it
// reads as not active.
void UpdateActionPalette(int32_t view, ActionPalette* palette);
// The HUD table's palette of view `view` (nothing without the table).
void UpdateViewActionPalette(int32_t view);

// The action icons' screen effects, player p's slot i at a screen point:
// by default the effect library's player effect slots (nothing while no
// slot table exists); tests watch the palette through their own.
void PlayIconEffectOnce(int32_t p, int32_t i, const Effect::ScreenPoint& point, bool alternate);
void UpdateIconLoopA(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     bool alternate);
void UpdateIconLoopB(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     bool alternate);
void UpdateIconGauge(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     float scale, bool alternate);
void StopIconEffects(int32_t p);

struct HudIconEffectOps {
  void (*playOnce)(int32_t p, int32_t i, const Effect::ScreenPoint& point, bool alternate) = &PlayIconEffectOnce;
  void (*updateLoopA)(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                      bool alternate) = &UpdateIconLoopA;
  void (*updateLoopB)(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                      bool alternate) = &UpdateIconLoopB;
  void (*updateScaled)(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                       float scale, bool alternate) = &UpdateIconGauge;
  void (*stopAll)(int32_t p) = &StopIconEffects;
};
