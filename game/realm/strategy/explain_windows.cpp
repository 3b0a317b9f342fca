/*
 * Draws two explanation boxes, one for a stratagem kind and one for a plant. Each draw looks up
 * the text row, lays it out over its frame and queues the primitives as one range. The stratagem
 * text first has realm parameter numbers formatted into it.
 */
#include "game/realm/strategy/explain_windows.h"

#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kInset = 16.0f;
constexpr float kGlyph = 22.0f;
constexpr float kLineSpacing = 6.0f;
constexpr int32_t kTextColour = 14;
constexpr Point2D kOuterSize{488.0f, 186.0f};
// The outer size less the 16 inset on both sides: 488 - 32 = 456 and 186 - 32 = 154.
constexpr Point2D kInnerSize{456.0f, 154.0f};
constexpr Point2D kPlantSize{516.0f, 110.0f};
// The plant frame's width less both insets: 516 - 32.
constexpr float kPlantWrapWidth = 484.0f;
// The realm parameter row of kinds 0..3's number.
constexpr int32_t kFirstNumberRow = 46;
constexpr int32_t kTripleNumberKind = 3;

void LayOutText(CPrimFont* font, float x, float y, const char* text, float wrapWidth) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kGlyph, kGlyph}, kTextColour, 0, 0);
  context.lineSpacing = kLineSpacing;
  if (wrapWidth > 0.0f) {
    context.widthLimit = wrapWidth;
    context.wrap = 1;
  }
  font->SetString(&context, text, false, 0.0f);
  font->SetHidden(false);
}

}  // namespace

// The -1 for an unknown kind is what makes the formatter leave an empty text and DrawContents draw
// nothing.
int32_t GetExplainCode(int32_t kind) {
  return kind >= 0 && kind < kExplainKinds ? kExplainFirstStratagem + kind : -1;
}

// ------------------------------------------------------------ the stratagem ---

CDominyExplainWindow::~CDominyExplainWindow() {
  for (CPrimFont& font : fonts) font.Reset();
  for (CPrimStretch9& frame : frames) frame.Reset();
}

void CDominyExplainWindow::FormatExplanation(char* out, uint32_t size) const {
  if (out == nullptr || size == 0) return;
  // Cleared before the kind is checked, so an unknown kind leaves an empty string, not the
  // previous text.
  std::memset(out, 0, size);
  const int32_t code = GetExplainCode(kind);
  if (code < 0) return;
  int32_t values[3] = {};
  int32_t count = 0;
  // Kinds 0..3 read parameter rows 46..49. Kind 3 repeats its one number three times, for a text
  // with three places; later kinds pass no numbers.
  if (kind <= kTripleNumberKind) {
    const int32_t value = GetParameterAInt(kFirstNumberRow + kind);
    count = kind == kTripleNumberKind ? 3 : 1;
    for (int32_t i = 0; i < count; ++i) values[i] = value;
  }
  // The row is outside data: it may ask for more numbers than the kind
  // gives, and reads 0 for those.
  FormatTextWithValues(out, size, GetMainTextRow21134(code), values, count);
}

void CDominyExplainWindow::DrawContents() {
  if (GetExplainCode(kind) < 0) return;
  FormatExplanation(text, sizeof text);
  SetupSheetSprite141(&frames[0], Point2D{x, y}, kOuterSize);
  SetupSheetSprite142(&frames[1], Point2D{x + kInset, y + kInset}, kInnerSize);
  // A wrap width of 0 leaves wrapping off for this text.
  LayOutText(&fonts[0], x + kInset, y + kInset, text, 0.0f);
  // Only the first font carries text, but the range queued below covers all five, so the others
  // must be hidden.
  for (int32_t i = 1; i < 5; ++i) fonts[i].SetHidden(true);
  if (!Is2DDrawListFull()) PushDrawEntry(&frames[0], &fonts[4] + 1, kDrawLayerAll);
}

// ---------------------------------------------------------------- the plant ---

CPlantExplainWindow::~CPlantExplainWindow() {
  prims.text.Reset();
  prims.frame.Reset();
}

void CPlantExplainWindow::DrawContents() {
  SetupSheetSprite141(&prims.frame, Point2D{x, y}, kPlantSize);
  LayOutText(&prims.text, x + kInset, y + kInset, GetMainTextRow16167(plant), kPlantWrapWidth);
  if (!Is2DDrawListFull()) PushDrawEntry(&prims.frame, &prims + 1, kDrawLayerAll);
}
