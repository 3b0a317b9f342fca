/*
 * Lays out and draws a HUD prompt whose lines are each a stretched frame, a pad icon and a text.
 * An actor type selects a set, the set selects consecutive system texts, and each non-empty text
 * is measured and laid into the next free box. Showing stores positions and text pointers in the
 * prompt; drawing later builds the glyphs from them and queues the boxes. The strings are not
 * copied, so they must stay valid while the prompt is shown.
 */
#include "game/battle/hud/action_prompt.h"

#include <algorithm>

#include "game/battle/hud/hud_draw_push.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/font_system.h"
#include "game/ui/text_layout.h"

namespace {

// A box queues as one range from its frame through its text.
static_assert(alignof(CPrimStretch3) == alignof(CPrimSprt) && alignof(CPrimFont) == alignof(CPrimSprt));
// Equal alignment and sizes that are multiples of it leave no padding between the primitives,
// which the single range pushed in DrawActionPrompt relies on.
static_assert(sizeof(CPrimStretch3) % alignof(CPrimSprt) == 0 && sizeof(CPrimSprt) % alignof(CPrimFont) == 0);

// Stage-object actor types and their prompt sets.
struct TypeSet {
  int32_t type, set;
};
constexpr TypeSet kTypeSets[] = {{123, 0}, {126, 1}, {127, 2}, {128, 3}, {130, 4}};
// The pad icon of each line.
constexpr int32_t kLineIcons[kActionPromptLines] = {3, 2, 0};
// Slot positions with one view; two views put the slots higher by 320 and
// view 1 another 320 down.
constexpr float kSlotX[kActionPromptLines] = {82.0f, 200.0f, 282.0f};
// The middle box sits 52 units above its neighbours.
constexpr float kSlotY[kActionPromptLines] = {621.0f, 569.0f, 621.0f};
constexpr float kSplitRaise = 320.0f;
constexpr float kViewHeight = 320.0f;

constexpr float kGlyph = 22.0f;
constexpr float kBoxPadding = 100.0f;
constexpr float kBoxHeight = 56.0f;
constexpr float kIconInset = 12.0f;
constexpr float kTextX = 55.0f;
constexpr float kTextY = 17.0f;
constexpr int32_t kTextStyle = 14;
constexpr int32_t kTextColour = 1;

bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace

// An unlisted type returns one past the last set, which ShowActionPromptSet answers by hiding the
// prompt.
int32_t ActionPromptSet(int32_t actorType) {
  for (const TypeSet& t : kTypeSets) {
    if (t.type == actorType) return t.set;
  }
  return kActionPromptSets;
}

void ShowActionPrompt(ActionPrompt* prompt, int32_t actorType) {
  ShowActionPromptSet(prompt, ActionPromptSet(actorType));
}

void ShowActionPromptSet(ActionPrompt* prompt, int32_t set) {
  if (prompt == nullptr) return;
  if (set < 0 || set >= kActionPromptSets) {
    prompt->shown = 0;
    return;
  }
  const char* rows[kActionPromptLines];
  // Sets lie back to back in the text table, so with three lines a set, set 2 starts 6 rows past
  // the first.
  for (int32_t line = 0; line < kActionPromptLines; ++line) {
    // Rows past the table read as the empty text.
    rows[line] = GetSystemText(kActionPromptFirstRow + set * kActionPromptLines + line);
  }
  ShowActionPromptLines(prompt, rows);
}

// Null rows or all-empty texts still mark the prompt shown, but with no boxes, so nothing is
// drawn.
void ShowActionPromptLines(ActionPrompt* prompt, const char* const rows[kActionPromptLines]) {
  if (prompt == nullptr) return;
  prompt->shown = 1;
  prompt->boxCount = 0;
  // With a split view the first box's y of 621 becomes 301 for view 0 and stays 621 for view 1.
  const float dy = prompt->splitView != 0 ? -kSplitRaise + kViewHeight * static_cast<float>(prompt->view & 1) : 0.0f;
  for (int32_t line = 0; line < kActionPromptLines; ++line) {
    const char* text = rows != nullptr ? rows[line] : nullptr;
    if (Empty(text)) continue;
    const int32_t slot = prompt->boxCount;
    LayPromptLine(prompt, slot, kSlotX[slot], kSlotY[slot] + dy, kLineIcons[line], text);
    ++prompt->boxCount;
  }
}

// Fills one box without touching boxCount; the caller counts it.
void LayPromptLine(ActionPrompt* prompt, int32_t box, float x, float y, int32_t icon, const char* text) {
  if (prompt == nullptr || box < 0 || box >= kActionPromptLines) return;
  PromptLineBox& b = prompt->boxes[box];
  TextSize size{0.0f, 0.0f};
  MeasureText(text, {kGlyph, kGlyph}, 0.0f, kTextMeasureLimit, &size);
  b.frame.SetHorizontal(true);
  b.frame.slices[CPrimStretch3::SLICE_DST_FIRST] = 60.0f;
  b.frame.slices[CPrimStretch3::SLICE_DST_LAST] = 40.0f;
  b.frame.slices[CPrimStretch3::SLICE_SRC_FIRST] = 60.0f;
  b.frame.slices[CPrimStretch3::SLICE_SRC_MIDDLE] = 4.0f;
  b.frame.slices[CPrimStretch3::SLICE_SRC_LAST] = 40.0f;
  b.frame.x0 = x;
  b.frame.y0 = y;
  // The end slices take 60 + 40 units, so the minimum of 4 keeps a middle part: a text 105 wide
  // gives a frame of 200, a very short one 104.
  b.frame.x1 = x + std::max(size.width - 5.0f, 4.0f) + kBoxPadding;
  b.frame.y1 = y + kBoxHeight;
  const FontSystem* font = GetFontSystem();
  const int32_t record = PadIconRecord(std::clamp(icon, 0, 3));
  if (font != nullptr && record >= 0 && record < static_cast<int32_t>(kFontSheetRecords)) {
    b.icon.SetSprite(font->sheetContext, font->sheet[record], x + kIconInset, y + kIconInset);
  } else {
    // Without a usable icon record the sprite is collapsed to zero size, so the box can still be
    // queued whole without showing an earlier icon.
    b.icon.x0 = x + kIconInset;
    b.icon.y0 = y + kIconInset;
    b.icon.x1 = b.icon.x0;
    b.icon.y1 = b.icon.y0;
  }
  prompt->texts[box] = text;
  prompt->textX[box] = x + kTextX;
  prompt->textY[box] = y + kTextY;
}

void DrawActionPrompt(ActionPrompt* prompt) {
  if (prompt == nullptr || prompt->shown == 0 || IsHudDemoBattle()) return;
  FontSystem* font = GetFontSystem();
  for (int32_t i = 0; i < std::min(prompt->boxCount, kActionPromptLines); ++i) {
    PromptLineBox& b = prompt->boxes[i];
    // Cleared first so that a box without font or text does not queue the glyphs of an earlier
    // draw.
    b.text.count = 0;
    if (font != nullptr && prompt->texts[i] != nullptr) {
      // Styled on a copy, which leaves the font system's shared context unchanged.
      TextLayoutContext context = font->context;
      SetTextStyle(&context, {prompt->textX[i], prompt->textY[i]}, {kGlyph, kGlyph}, kTextStyle, 0, kTextColour);
      b.text.SetString(&context, prompt->texts[i], false, 0.0f);
      b.text.count = std::min(b.text.count, kActionPromptGlyphs);
    }
    // The range runs from the frame to one past the text, so it takes in the icon between them.
    PushHudPrims(&b.frame, &b.text + 1);
  }
}
