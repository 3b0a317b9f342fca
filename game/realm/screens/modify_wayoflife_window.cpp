/*
 * Shows the step from one way of life to another, with the old picture above, an arrow, and the
 * larger new picture with its description below. SetWays stores the pair and requests the
 * pictures, and each draw places whatever has arrived by then. The update only moves the arrow's
 * blink counter, which the draw turns into an alpha value.
 */
#include "game/realm/screens/modify_wayoflife_window.h"

// Sections: layout, the window.

#include <cstdint>

#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

// ------------------------------------------------------------------ layout ---

constexpr int32_t kWaysOfLife = 100;
constexpr int32_t kHeadingRow = 922;
constexpr float kGlyph = 24.0f;
constexpr int32_t kTextColour = 1;
// 269 is half the window's width of 538. Both pictures are centred on it too: 119 + 300 / 2 for
// the old one and 14 + 510 / 2 for the new one.
constexpr Point2D kHeading{269.0f, 24.0f};
constexpr Point2D kOldPicture{119.0f, 67.0f};
constexpr Point2D kOldPictureSize{300.0f, 64.0f};
constexpr int32_t kArrowEntry = 9;
constexpr Point2D kArrow{269.0f, 156.0f};
constexpr Point2D kNewPicture{14.0f, 177.0f};
constexpr Point2D kNewPictureSize{510.0f, 109.0f};
constexpr Point2D kDescription{269.0f, 308.0f};
constexpr float kDescriptionLineSpacing = 10.0f;

// Guards both the picture requests and the draw, so a value such as the initial -1 never reaches a
// picture or text lookup.
bool IsWay(int32_t way) { return way >= 0 && way < kWaysOfLife; }

void LayOutCentred(CPrimFont* font, Point2D at, const char* text, float lineSpacing) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{kGlyph, kGlyph}, kTextColour, 0, 0);
  context.alignment = TEXT_ALIGN_CENTRE;
  context.lineSpacing = lineSpacing;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

// The slot's picture stretched over the rectangle; hidden until it is in.
void PlacePicture(CPrimSprt* sprite, int32_t slot, Point2D at, Point2D size) {
  sprite->SetHidden(true);
  SpriteSheetRecord sheet;
  if (!IsResourceSlotReady(slot)) return;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, slot);
  if (context == nullptr) return;
  sprite->SetSprite(context, sheet, at.x, at.y);
  // SetSprite has to come first: the far corner is then overwritten to stretch the picture to the
  // wanted size.
  sprite->x1 = at.x + size.x;
  sprite->y1 = at.y + size.y;
  sprite->SetHidden(false);
}

}  // namespace

// -------------------------------------------------------------- the window ---

CDominyModifyWayoflifeWindow::CDominyModifyWayoflifeWindow() {
  width = kModifyWayoflifeWidth;
  height = kModifyWayoflifeHeight;
}

// A value outside the range is still stored, which makes DrawContents draw nothing until a valid
// pair is set.
void CDominyModifyWayoflifeWindow::SetWays(int32_t from, int32_t to) {
  oldWay = from;
  newWay = to;
  if (IsWay(from)) SetWayoflifePicture(0, from);
  if (IsWay(to)) SetWayoflifePicture(1, to);
}

void CDominyModifyWayoflifeWindow::OnActivate() { PlayUiSe(kModifyWayoflifeSound); }

// The counter is not reset at activation, so the arrow's pulse goes on from where the last opening
// left it.
void CDominyModifyWayoflifeWindow::OnUpdate() { blink = StepPhase(blink, kModifyWayoflifeBlinkTicks); }

void CDominyModifyWayoflifeWindow::DrawContents() {
  if (!IsWay(oldWay) || !IsWay(newWay)) return;
  ModifyWayoflifePrims& p = prims;
  SetupSheetSprite141(&p.frame, Point2D{x, y}, Point2D{kModifyWayoflifeWidth, kModifyWayoflifeHeight});
  LayOutCentred(&p.heading, {x + kHeading.x, y + kHeading.y}, GetSystemText(kHeadingRow), 0.0f);
  PlacePicture(&p.oldPicture, kFirstWayoflifePictureSlot, {x + kOldPicture.x, y + kOldPicture.y}, kOldPictureSize);
  SetSheetSprite(&p.arrow, WINDOW_SHEET_COMMON, kArrowEntry, {x + kArrow.x, y + kArrow.y}, 1.0f);
  // The two constants add up to 255, the largest value the cast to a byte can keep.
  SetSpriteAlpha(&p.arrow, 1, static_cast<uint8_t>(PulseAlpha60(blink, 128.0f, 127.0f)));
  PlacePicture(&p.newPicture, kFirstWayoflifePictureSlot + 1, {x + kNewPicture.x, y + kNewPicture.y},
               kNewPictureSize);
  LayOutCentred(&p.description, {x + kDescription.x, y + kDescription.y}, GetMainTextRow22386(newWay),
                kDescriptionLineSpacing);
  // The range covers the whole struct, so frame must stay its first member and only primitives may
  // be added to it.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}
