/*
 * Draws an explanation panel for one equipment item and, in the derived window, a pulsing frame
 * around it. The whole panel is laid out and queued again at each draw from the current item id,
 * so the windows keep no derived state to refresh. The pulse is split in two: the update steps its
 * counter and the drawing reads it.
 */
#include "game/modes/infomenu/equip_item_explain_window.h"

#include "game/data/state/equip_item_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = kDrawLayerAll;
constexpr int32_t kBlinkTicks = 60;
constexpr int32_t kTextColour = 1;

// Offsets inside the panel.
constexpr Point2D kUpperPanel{16.0f, 12.0f};
constexpr Point2D kUpperPanelSize{288.0f, 54.0f};
constexpr Point2D kLowerPanel{16.0f, 74.0f};
constexpr Point2D kLowerPanelSize{288.0f, 64.0f};
constexpr Point2D kIcon{24.0f, 16.0f};
constexpr Point2D kSubtitle{76.0f, 16.0f};
constexpr Point2D kName{76.0f, 34.0f};
constexpr Point2D kDescription{28.0f, 80.0f};
// The pulsing frame lies just outside the panel.
constexpr float kBlinkMargin = 4.0f;

bool IsItem(int32_t item) { return item >= 0 && item < kEquipItemIds; }

// The type is deduced so that prim + 1 ends the range right after this one object, whatever its
// size.
template <class Prim>
void Queue(Prim* prim) {
  PushDrawEntry(prim, prim + 1, kLayer);
}

}  // namespace

void DrawEquipItemExplain(EquipItemExplainPrims* prims, Point2D position, int32_t item) {
  if (prims == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  SetupSheetSprite152(&prims->frame, position, Point2D{kEquipItemExplainWidth, kEquipItemExplainHeight});
  SetupSheetSprite142(&prims->upperPanel, Point2D{x + kUpperPanel.x, y + kUpperPanel.y}, kUpperPanelSize);
  SetupSheetSprite142(&prims->lowerPanel, Point2D{x + kLowerPanel.x, y + kLowerPanel.y}, kLowerPanelSize);
  Queue(&prims->frame);
  Queue(&prims->upperPanel);
  Queue(&prims->lowerPanel);
  if (!IsItem(item)) {
    // The primitives outlive the call, so whatever an earlier item left in them is hidden here;
    // the return also keeps them out of the queue.
    prims->icon.SetHidden(true);
    prims->subtitle.SetHidden(true);
    prims->name.SetHidden(true);
    prims->description.SetHidden(true);
    return;
  }
  PlaceEquipItemIcon(&prims->icon, item, Point2D{x + kIcon.x, y + kIcon.y}, 1.0f);
  Queue(&prims->icon);
  QueueFontText(&prims->subtitle, x + kSubtitle.x, y + kSubtitle.y, 14.0f, kTextColour, TEXT_ALIGN_LEFT,
                GetMainTextRow21518(item), 140.0f);
  QueueFontText(&prims->name, x + kName.x, y + kName.y, 24.0f, kTextColour, TEXT_ALIGN_LEFT,
                GetEquipItemName(item), 96.0f);
  PanelTextStyle style;
  style.glyph = 22.0f;
  style.colour = kTextColour;
  // The text starts 12 inside the lower panel (28 - 16), and 264 leaves the same 12 on the right
  // of its 288.
  style.wrapWidth = 264.0f;
  style.lineSpacing = 4.0f;
  LayoutPanelText(&prims->description, x + kDescription.x, y + kDescription.y, GetMainTextRow21646(item),
                  style);
  // QueueFontText queues what it lays out, but LayoutPanelText only lays out, so the description
  // needs its own entry.
  Queue(&prims->description);
}

// ----------------------------------------------------------- the windows ---

CEquipItemExplainWindow::CEquipItemExplainWindow() {
  // The panel itself is drawn from the constants; these members size the pulsing frame, so the two
  // must agree.
  width = kEquipItemExplainWidth;
  height = kEquipItemExplainHeight;
}

void CEquipItemExplainWindow::DrawContents() { DrawEquipItemExplain(&prims, Point2D{x, y}, item); }

// The counter steps without a look at the item, so a change of item does not restart the pulse.
void CEquipItemExplainBottomWindow::OnUpdate() { blink = StepPhase(blink, kBlinkTicks); }

void CEquipItemExplainBottomWindow::DrawContents() {
  CEquipItemExplainWindow::DrawContents();
  // The base drawing does not report whether it had an item, so the id is tested again.
  if (!IsItem(item)) return;
  // The corner moves out by one margin and the size grows by two: a panel at (100, 200) gets a 328
  // x 158 frame at (96, 196).
  SetupPulsingFramePair(blinkFrames, blink, Point2D{x - kBlinkMargin, y - kBlinkMargin},
                        Point2D{width + 2.0f * kBlinkMargin, height + 2.0f * kBlinkMargin});
  PushDrawEntry(&blinkFrames[0], &blinkFrames[2], kLayer);
}
