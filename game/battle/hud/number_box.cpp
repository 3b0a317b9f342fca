/*
 * Rebuilds a view's number box on each draw: DrawNumberBox takes the anchor from NumberBoxAnchor,
 * sets the plate, icon and value text at fixed offsets from it, and pushes them as one range.
 */
#include "game/battle/hud/number_box.h"

#include <cstdio>

#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr int32_t kShownKinds = 12;
constexpr int32_t kIconBase = 42;
constexpr float kBoxWidth = 124.0f;
constexpr float kBoxHeight = 48.0f;
constexpr float kGlyph = 24.0f;

}  // namespace

Point2D NumberBoxAnchor(bool split, int32_t view) {
  if (!split) return Point2D{578.0f, 39.0f};
  return Point2D{586.0f, view == 1 ? 359.0f : 39.0f};
}

int32_t NumberBoxIconEntry(const NumberBox& box) {
  // Example: changed 0 in mode 1 gives 42 + 2 + 1 = 45.
  return kIconBase + (box.changed == 0 ? 2 : 0) + (box.mode == 1 ? 1 : 0);
}

void DrawNumberBox(NumberBox* box) {
  if (box == nullptr || box->shown == 0) return;
  const int32_t kind = GetBattleSetupKind();
  if (kind < 0 || kind >= kShownKinds) return;
  const Point2D a = NumberBoxAnchor(box->splitView != 0, box->view);
  // A plain translucent plate behind the text.
  SetHudPlainRect(&box->prims[0], a, Point2D{kBoxWidth, kBoxHeight}, PrimColor{0, 0, 0, 160});
  SetHudSheetSprite(&box->prims[1], GetHudSheetA(), 0, NumberBoxIconEntry(*box), Point2D{a.x + 11.0f, a.y + 8.0f});
  char number[16];
  std::snprintf(number, sizeof(number), "%d", box->value);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{a.x + 77.0f, a.y + 13.0f}, TextPoint{kGlyph, kGlyph}, 0, 0, 0);
  context.alignment = TEXT_ALIGN_CENTRE;
  box->text.SetString(&context, number, false, 0.0f);
  // The range runs from the plate to one past the text, so text must directly follow prims in
  // NumberBox, and the plate is queued first.
  PushHudPrims(&box->prims[0], &box->text + 1);
}
