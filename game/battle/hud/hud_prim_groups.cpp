/*
 * Sets up and steps small HUD records that their owners keep: icon groups, split-view rectangles,
 * pop-in states, the title panel, marker sprites and target panels. Most functions only write into
 * the record they are given and leave queuing to the caller; DrawTitlePanel alone pushes to the
 * draw list. StepPopIn advances the state that ApplyPopInTransform turns into a transform.
 */
#include "game/battle/hud/hud_prim_groups.h"

// Sections: the groups, the small records, the pop-in transform, the title
// panel, the marker sprite, the target panels.

#include <algorithm>
#include <cstring>

#include "game/battle/hud/hud_draw_push.h"

// -------------------------------------------------------------- the groups ---

void HideIconGroup(IconGroup* group) {
  if (group == nullptr) return;
  // The byte count spans from the plate to the end of the eighth mark, so whatever lies between
  // them in the group must be primitives too.
  HidePrimRange(&group->plate, static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&group->marks[0] + 8) -
                                                     reinterpret_cast<const uint8_t*>(&group->plate)));
}

// -------------------------------------------------------- the small records ---

void InitHudMarkRecord(void* record, uint32_t bytes) {
  if (record == nullptr || bytes < sizeof(int16_t)) return;
  // All bits set make each later 16-bit field read as -1: a 6-byte record becomes 200, -1, -1.
  std::memset(record, 0xFF, bytes);
  const int16_t first = 200;
  std::memcpy(record, &first, sizeof(first));
}

void SetSplitViewRect(CPrimSprt* rect, int32_t player, bool split) {
  if (rect == nullptr) return;
  rect->colour = PrimColor{0, 0, 0, 0};
  rect->x0 = 0.0f;
  rect->x1 = 1280.0f;
  // In a split view player 1 gets y 360 to 720 and any other player 0 to 360; unsplit, both get 0
  // to 720.
  rect->y0 = split && player == 1 ? 360.0f : 0.0f;
  rect->y1 = split && player != 1 ? 360.0f : 720.0f;
}

void SetSplitViewRects(CPrimSprt* const* rects, int32_t count, int32_t player, bool split) {
  if (rects == nullptr) return;
  // No more than five rectangles are touched, and a negative count touches none.
  const int32_t n = std::min(count, 5);
  for (int32_t i = 0; i < n; ++i) SetSplitViewRect(rects[i], player, split);
}

// ---------------------------------------------------- the pop-in transform ---

void ApplyPopInTransform(const PopInState& pop, CPrimVSTrans2D* transform) {
  if (transform == nullptr) return;
  if (pop.state == 1) {
    // From nothing (scale 0, fade 0) to whole, fast first.
    transform->EaseOut(0.0f, 0.0f, pop.frame, kPopInFrames, 0.0f, 0.0f, 1.0f);
  } else if (pop.state == 3) {
    transform->EaseIn(0.0f, 0.0f, pop.frame, kPopInFrames, 0.0f, 0.0f, 1.0f);
  } else {
    transform->Reset();
  }
}

void StepPopIn(PopInState* pop, int32_t ticks) {
  if (pop == nullptr || (pop->state != 1 && pop->state != 3)) return;
  pop->frame += ticks;
  if (pop->frame < kPopInFrames) return;
  // Opening (1) ends in the whole state 2 and closing (3) in state 0. Both are at rest, so later
  // ticks do nothing until the state is set again.
  pop->state = pop->state == 1 ? 2 : 0;
  pop->frame = 0;
}

// --------------------------------------------------------- the title panel ---

void DrawTitlePanel(TitlePanel* panel, const hxgl::CDX9TexContext* textures) {
  if (panel == nullptr) return;
  if (panel->state == 1) {
    panel->transform.EaseOut(-64.0f, 0.0f, panel->frame, 12, 1.0f, 1.0f, 1.0f);
  } else if (panel->state == 2) {
    panel->transform.EaseIn(-32.0f, 0.0f, panel->frame, 8, 1.0f, 1.0f, 1.0f);
  } else {
    panel->transform.Reset();
  }
  struct Layout {
    float u1, v1;
    float x0, y0, x1, y1;
  };
  static constexpr Layout kLayouts[2] = {{1.0f, 0.9375f, 0.0f, 0.0f, 512.0f, 120.0f},
                                         {0.7578125f, 1.0f, 88.0f, 44.0f, 476.0f, 108.0f}};
  for (uint16_t i = 0; i < 2; ++i) {
    CPrimSprt& s = panel->sprites[i];
    SpriteSheetRecord which;
    // The record serves only to pick the texture by index; the texture coordinates come from
    // kLayouts.
    which.textureIndex = i;
    s.texture = SheetTexture(textures, which);
    s.u0 = 0.0f;
    s.v0 = 0.0f;
    s.u1 = kLayouts[i].u1;
    s.v1 = kLayouts[i].v1;
    s.x0 = kLayouts[i].x0;
    s.y0 = kLayouts[i].y0;
    s.x1 = kLayouts[i].x1;
    s.y1 = kLayouts[i].y1;
  }
  // The range starts at the transform and takes in both sprites, so the three must stay adjacent
  // in the panel.
  PushHudPrims(&panel->transform, &panel->sprites[0] + 2);
}

// -------------------------------------------------------- the marker sprite ---

void SetMarkerSprite(CPrimSprt* sprite, const SpriteSheetRecord* entries, const hxgl::CDX9TexContext* context,
                     int32_t mode, float x, float y, float depth, int32_t timer) {
  if (sprite == nullptr) return;
  const int32_t m = mode >= 0 && mode <= 2 ? mode : 0;
  if (entries != nullptr) SetSpriteTextureAndUV(entries[kMarkerSpriteEntry + m], sprite, context);
  const float half = kMarkerSpriteSize * 0.5f;
  sprite->x0 = x - half;
  sprite->y0 = y - half;
  sprite->x1 = x + half;
  sprite->y1 = y + half;
  sprite->depth = depth;
  // Fades in over 16 counts: 0 gives 0, 8 gives 127 and 15 gives 239. A negative timer, or 16 and
  // above, means fully opaque.
  sprite->colour.a = timer >= 0 && timer < 16 ? static_cast<uint8_t>(timer * 255 / 16) : 255;
}

// -------------------------------------------------------- the target panels ---

void ResetTargetPanels(TargetPanel* panels[2]) {
  if (panels == nullptr) return;
  for (int32_t p = 0; p < 2; ++p) {
    TargetPanel* panel = panels[p];
    if (panel == nullptr) continue;
    panel->unit = panel->secondUnit = 150;
    panel->id = panel->secondId = -1;
    // A negative person also makes StepTargetPanelGauge leave the panel alone.
    panel->person = -1;
    panel->counters[0] = panel->counters[1] = 0;
    panel->ids[0] = panel->ids[1] = -1;
  }
}

void StepTargetPanelGauge(TargetPanel* panel, int32_t ticks) {
  if (panel == nullptr || panel->person < 0 || panel->person > 2269) return;
  // The maximum is settled first because it bounds the two clamps below, and its floor of 1 keeps
  // their range valid.
  panel->maximum = std::clamp(panel->maximum, 1, 1000);
  panel->current = std::clamp(panel->current, 0, panel->maximum);
  panel->previous = std::clamp(panel->previous, 0, panel->maximum);
  // The shown loss drains by 2 a tick before any new loss is added, so a fresh hit shows whole in
  // its first frame.
  panel->loss = std::max(panel->loss - 2 * ticks, 0);
  if (panel->unit != panel->keptUnit || panel->secondId != panel->keptId) {
    // Another target: its loss starts from what it has lost this frame.
    panel->loss = panel->current < panel->previous ? panel->previous - panel->current : 0;
  } else if (panel->current != panel->previous && panel->previous != panel->recorded) {
    // Added only when previous has changed since the last step, so one hit is not counted again.
    // With previous 480 and current 450 it adds 30.
    panel->loss += panel->previous - panel->current;
  }
  panel->recorded = panel->previous;
  panel->keptUnit = panel->unit;
  panel->keptId = panel->secondId;
  // A gain makes the sum above negative: loss 10 with previous 400 and current 450 gives -40,
  // which becomes 0.
  if (panel->loss < 0) panel->loss = 0;
}
