/*
 * Opens and closes a dictionary window, finds the related-entries window its owner lends, and lays
 * a string into glyph sprites. The immediate paths set the window's shown state and clear its
 * counter directly; the others start a slide motion.
 */
#include "game/modes/dictionary/screens/dict_base_window.h"

#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/sprite_text.h"

void CDictBaseWindow::OpenClose(bool open, bool immediate) {
  if (open) {
    if (immediate) {
      SetPartWindowShown(this, true);
      counter = 0;
      return;
    }
    OpenPartWindow(this, kDictOpenMotion, false);
    return;
  }
  if (immediate) {
    SetPartWindowShown(this, false);
    counter = 0;
    return;
  }
  ClosePartWindow(this, kDictCloseMotion, false);
}

CDictBaseWindow* GetDictRelatedWindow(const CDictBaseWindow* window) {
  // Entry windows are owned by the menu, which hands them its back
  // callback; anything else has no related-entries window to offer.
  if (window == nullptr || window->callback != &ReturnToDictionaryMenu || window->userData == nullptr) return nullptr;
  // The callback test above is what makes this cast valid: userData is untyped, and
  // ReturnToDictionaryMenu itself treats its target as a CDictMenuWin.
  return static_cast<const CDictMenuWin*>(window->userData)->related;
}

void LayOutDictTextCells(CPrimSprt* cells, int32_t count, const char* text, Point2D position, TextPoint glyph,
                         int32_t style, int32_t alignment, float width, float wrapWidth) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{position.x, position.y}, glyph, style, 0, 0);
  context.alignment = alignment;
  // With wrapWidth 0 the context keeps its zeroed wrap fields, and only `width` governs the fit.
  if (wrapWidth > 0.0f) {
    context.wrap = 1;
    context.widthLimit = wrapWidth;
    context.lineSpacing = 4.0f;
  }
  SetStringToPrims(&context, cells, text != nullptr ? text : "", count, true, width);
  ShowSprites(cells, static_cast<uint32_t>(count));
}
