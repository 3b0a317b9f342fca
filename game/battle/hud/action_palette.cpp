/*
 * Refreshes a view's action slots from what its source answers and re-issues their icon effects on
 * each update. UpdateViewActionPalette picks the view's palette in the HUD table,
 * UpdateActionPalette rewrites it, and KeepIconEffects turns the filled slots into screen points,
 * angles and scales. The effect calls go through the ops in the HUD services, which are tested for
 * null before use. The functions at the end are the header's defaults for those ops and forward to
 * the player effect slots, with the view number serving as the player number.
 */
#include "game/battle/hud/action_palette.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_update.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// The icons' row: one view along the bottom right of the screen, two views
// at the bottom right of each half, a little closer together.
constexpr float kOneViewLeft = 780.0f;
constexpr float kOneViewStep = 56.0f;
constexpr float kOneViewY = 664.0f;
constexpr float kTwoViewLeft = 820.0f;
// Six icons end at the same x in both layouts: 780 + 5 * 56 and 820 + 5 * 48 are both 1060.
constexpr float kTwoViewStep = 48.0f;
constexpr float kTwoViewY = 304.0f;
constexpr float kTwoViewHalf = 320.0f;

// A default slot has row -1, which KeepIconEffects skips.
void ClearSlots(ActionPalette* palette) {
  for (ActionPaletteSlot& slot : palette->slots) slot = ActionPaletteSlot{};
}

// Gives each filled slot one of three effects. Angles are passed in radians, so the fan's degrees
// are converted first.
void KeepIconEffects(int32_t view, int32_t views, const ActionPalette& palette, int32_t oneShot) {
  const HudIconEffectOps& fx = GetHudServices().iconEffects;
  const hxgl::S_VECTOR4 still{0.0f, 0.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 fan{ActionPaletteFanDegrees(view, views) * hxgl::kDegToRad, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < kPaletteSlots; ++i) {
    const ActionPaletteSlot& slot = palette.slots[i];
    if (slot.row < 0) continue;
    const Effect::ScreenPoint at = ActionPaletteSlotPoint(view, views, i);
    // Tested before the current slot, so a selected action that can't be used shows its gauge and
    // not loop A.
    if (slot.usable == 0) {
      if (fx.updateScaled != nullptr) {
        fx.updateScaled(view, i, at, fan, ActionPaletteGaugeScale(slot.value, views), false);
      }
    } else if (i == palette.currentSlot) {
      if (fx.updateLoopA != nullptr) fx.updateLoopA(view, i, at, still, false);
    } else if (fx.updateLoopB != nullptr) {
      // Screen y grows downwards, so the raise is subtracted: with one view 664 becomes 639.
      fx.updateLoopB(view, i, Effect::ScreenPoint{at.x, at.y - kPaletteFanRaise}, fan, false);
    }
  }
  // Independent of usable: the one-shot plays on the current slot even while that slot shows its
  // gauge, and is dropped when there is no current slot.
  if (oneShot >= 0 && palette.currentSlot >= 0 && fx.playOnce != nullptr) {
    fx.playOnce(view, palette.currentSlot, ActionPaletteSlotPoint(view, views, palette.currentSlot), oneShot != 0);
  }
}

}  // namespace

float ActionPaletteFanDegrees(int32_t view, int32_t views) {
  if (views < 2) return kPaletteFanOneView;
  return view == 0 ? kPaletteFanFirstOfTwo : kPaletteFanSecondOfTwo;
}

// Value 50 gives 0.5 with one view and 0.4 with two; the value is not clamped here.
float ActionPaletteGaugeScale(int32_t value, int32_t views) {
  const float factor = views >= 2 ? kPaletteScaleTwoViews : kPaletteScaleOneView;
  return static_cast<float>(value) * factor / 100.0f;
}

// Slot 2 of view 1 with two views lands at x 820 + 96 = 916, y 304 + 320 = 624.
Effect::ScreenPoint ActionPaletteSlotPoint(int32_t view, int32_t views, int32_t slot) {
  const float k = static_cast<float>(slot);
  if (views < 2) return Effect::ScreenPoint{kOneViewLeft + kOneViewStep * k, kOneViewY};
  const float half = view == 0 ? 0.0f : kTwoViewHalf;
  return Effect::ScreenPoint{kTwoViewLeft + kTwoViewStep * k, kTwoViewY + half};
}

void UpdateActionPalette(int32_t view, ActionPalette* palette) {
  if (palette == nullptr || view < 0 || view >= kHudViews) return;
  const HudServices& services = GetHudServices();
  const int32_t views = GetHudViewCount();
  ActionPaletteSource source;
  // A null op and a false answer are treated alike: the palette turns inactive and its current
  // action reads -1.
  const bool known =
      services.update.actionPaletteSource != nullptr && services.update.actionPaletteSource(view, &source);
  // Saved before active is overwritten, because the stop below depends on the last state.
  palette->wasActive = palette->active;
  palette->active = known && source.downWord == 0 ? 1 : 0;
  palette->currentAction = known ? source.currentAction : -1;
  palette->previousSlot = palette->currentSlot;
  palette->alpha = palette->active != 0 ? 1.0f : 0.0f;
  // Leaving here keeps the slots and currentSlot of the last full refresh, and a one-shot in this
  // source is not played. The mode flags suppress only the effects: active and alpha stay as just
  // set.
  if (palette->active == 0 || TestGameModeFlags(kPaletteEffectsOffFlags, 0)) {
    // Only a palette that was showing has effects to take down.
    if (palette->wasActive != 0 && services.iconEffects.stopAll != nullptr) services.iconEffects.stopAll(view);
    return;
  }
  // An empty entry shows nothing: what it held last is not kept.
  ClearSlots(palette);
  // Stays -1 when the selected slot is empty, since the loop skips empty entries before it
  // compares the index.
  palette->currentSlot = -1;
  for (int32_t i = 0; i < kPaletteSlots; ++i) {
    if (source.rows[i] < 0 || source.rows[i] >= kPaletteNoRow) continue;
    ActionPaletteSlot& slot = palette->slots[i];
    slot.row = source.rows[i];
    slot.usable = source.usable[i] ? 1 : 0;
    // Comes from a separate test on the set-up entry; the effects follow usable, not ready.
    slot.ready = IsActionUsable(i, source.entry, nullptr) ? 1 : 0;
    slot.value = source.values[i];
    slot.special = source.areaKinds[i] == kPaletteSpecialArea ? 1 : 0;
    if (i == source.selectedSlot) palette->currentSlot = i;
  }
  // Runs after the loop because the choice of effect needs the final currentSlot.
  KeepIconEffects(view, views, *palette, source.oneShot);
}

void UpdateViewActionPalette(int32_t view) {
  HudObjectTable* table = GetHudObjectTable();
  if (table == nullptr || view < 0 || view >= kHudViews) return;
  UpdateActionPalette(view, &table->actionPalettes[view]);
}

// The slot table is looked up on each call, so the ops can be called before it exists or after it
// is gone.
void PlayIconEffectOnce(int32_t p, int32_t i, const Effect::ScreenPoint& point, bool alternate) {
  if (Effect::g_pPlayerEffectSlots != nullptr) Effect::g_pPlayerEffectSlots->PlayOnce(p, i, point, alternate);
}

void UpdateIconLoopA(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     bool alternate) {
  if (Effect::g_pPlayerEffectSlots != nullptr) {
    Effect::g_pPlayerEffectSlots->UpdateLoopA(p, i, point, angles, alternate);
  }
}

void UpdateIconLoopB(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     bool alternate) {
  if (Effect::g_pPlayerEffectSlots != nullptr) {
    Effect::g_pPlayerEffectSlots->UpdateLoopB(p, i, point, angles, alternate);
  }
}

void UpdateIconGauge(int32_t p, int32_t i, const Effect::ScreenPoint& point, const hxgl::S_VECTOR4& angles,
                     float scale, bool alternate) {
  if (Effect::g_pPlayerEffectSlots != nullptr) {
    Effect::g_pPlayerEffectSlots->UpdateScaled(p, i, point, angles, scale, alternate);
  }
}

void StopIconEffects(int32_t p) {
  if (Effect::g_pPlayerEffectSlots != nullptr) Effect::g_pPlayerEffectSlots->StopAll(p);
}
