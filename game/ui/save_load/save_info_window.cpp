/*
 * Rebuilds the panel from the current header on each call: frames first, then the chosen texts
 * offset by the window's origin, then one push of everything.
 */
#include "game/ui/save_load/save_info_window.h"

#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

void CSaveInfoWindow::DrawContents() {
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{kSaveInfoWidth, kSaveInfoHeight});
  for (int32_t i = 0; i < kSaveInfoRows; ++i) {
    SetupSheetSprite142(&rows[i],
                        Point2D{x + kSaveInfoRowX, y + kSaveInfoRowY + kSaveInfoRowPitch * static_cast<float>(i)},
                        Point2D{kSaveInfoRowWidth, kSaveInfoRowHeight});
  }
  // The texts point into contents_, which lives as long as the window.
  GetSaveInfoContents(header, &contents_);
  for (int32_t i = 0; i < kSaveInfoTextCount; ++i) {
    // The pushed range spans all nine texts, so unused ones are hidden here; otherwise an earlier
    // slot's text could remain.
    if (i >= contents_.count) {
      texts[i].SetHidden(true);
      continue;
    }
    const SaveInfoText& text = contents_.texts[i];
    LayFontText(&texts[i], x + text.x, y + text.y, kSaveInfoGlyphSize, text.style,
                text.rightAligned ? TEXT_ALIGN_RIGHT : TEXT_ALIGN_LEFT, text.text);
  }
  // Needs frame, rows and texts to stay declared in this order.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &texts[kSaveInfoTextCount], kDrawLayerAll);
}
