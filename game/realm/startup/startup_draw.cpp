/*
 * Lays out and queues the text and frame primitives that callers pass in, all on one layer. Each
 * call queues its primitive at once, so a frame is normally drawn before the texts that belong on
 * it. PlaceStartupWindow only sets the rectangle that DrawStartupFrame later reads.
 */
#include "game/realm/startup/startup_draw.h"

#include "game/ui/dominy_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kTextShadowColour = 14;

}  // namespace

void WriteStartupText(CPrimFont* font, float x, float y, const char* text, float wrapWidth, int32_t colour,
                      float fitWidth) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kStartupGlyph, kStartupGlyph}, colour, 0, kTextShadowColour);
  // Without a wrap width the context keeps its zeroed wrap fields, and fitWidth alone limits the
  // line.
  if (wrapWidth > 0.0f) {
    context.widthLimit = wrapWidth;
    context.wrap = 1;
  }
  font->SetString(&context, text != nullptr ? text : "", false, fitWidth);
  font->SetHidden(false);
  // The end pointer is one past the font, so the entry covers this single primitive.
  PushDrawEntry(font, font + 1, kLayer);
}

void DrawStartupFrame(CPrimStretch9* frame, const CDominyWindowBase& window) {
  DrawStartupFrameAt(frame, window.x, window.y, window.width, window.height);
}

void DrawStartupFrameAt(CPrimStretch9* frame, float x, float y, float width, float height) {
  SetupSheetSprite141(frame, Point2D{x, y}, Point2D{width, height});
  PushDrawEntry(frame, frame + 1, kLayer);
}

void PlaceStartupWindow(CDominyWindowBase* window, float x, float y, float width, float height) {
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
}
