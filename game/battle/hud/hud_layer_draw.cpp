/*
 * Draws one view's name plates and focus sprite, then the battle map window that both views share,
 * all taken from the HUD object table. Drawing the name plates also moves their state on: slots
 * age and the frame's plates are ended, so a second call in the same frame would age them twice.
 */
#include "game/battle/hud/hud_layer_draw.h"

#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/ui_state.h"

void DrawHudLayer(int32_t view) {
  HudObjectTable* table = GetHudObjectTable();
  if (table == nullptr || view < 0 || view >= kHudViews) return;
  DrawNamePlates(table->namePlateAreas[view]);
  DrawFocusSprite(table->focusSprites[view]);
  if (table->infoMap != nullptr) table->infoMap->Draw();
}

void DrawNamePlates(NamePlateWorkArea* area) {
  if (area == nullptr || IsHudDemoBattle()) return;
  DrawLabelLayer(&area->labelLayer);
  if (area->markerShown != 0) PushHudPrims(&area->marker, &area->marker + 1);
  const int32_t ticks = GetStepTicks();
  for (NamePlateLabel& label : area->labels) {
    for (int32_t s = 0; s < kNamePlateSlots; ++s) {
      if (label.active[s] == 0) continue;
      label.age[s] += ticks;
      if (label.age[s] >= kNamePlateSlotFrames) label.active[s] = 0;
    }
  }
  AdvanceGaugeFlashes(&area->labelLayer, ticks);
  // The plates are placed again before the next draw.
  EndNamePlateFrame(area);
}

void ProjectFocusPoint(const float m[4][4], const float point[3], float out[3]) {
  float clip[4];
  for (int32_t c = 0; c < 4; ++c) {
    // The point counts as having w = 1, so row 3 is added whole as the translation: x = 2 under an
    // identity matrix with m[3][0] = 5 gives 7.
    clip[c] = point[0] * m[0][c] + point[1] * m[1][c] + point[2] * m[2][c] + m[3][c];
  }
  // Only an exact 0 is replaced, to keep the divisions below finite.
  const float w = clip[3] == 0.0f ? kFocusZeroW : clip[3];
  out[0] = clip[0] / w;
  out[1] = clip[1] / w;
  out[2] = clip[2] / w;
}

void DrawFocusSprite(FocusSprite* focus) {
  if (focus == nullptr || focus->shown == 0) return;
  const auto point = GetHudServices().focusPoint;
  const RenderMgr* manager = GetRenderMgr();
  if (point == nullptr || manager == nullptr || focus->view < 0 || focus->view >= kCameraSlotCount) return;
  float world[3];
  // Without a focus point nothing is queued, and the sprite keeps its last screen position and
  // depth.
  if (!point(focus->view, TestGameModeFlags(kHudModeEventCamera, 0), world)) return;
  ProjectFocusPoint(manager->cameraSlots[focus->view].params.viewProjection.m, world, focus->screen);
  focus->sprite.depth = focus->screen[2];
  PushHudPrims(&focus->sprite, &focus->sprite + 1);
}
