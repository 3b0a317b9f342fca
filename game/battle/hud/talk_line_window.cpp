/*
 * Runs one subtitle window from the moment a line is handed over until it has slid away again.
 * Showing a line measures it once and stores widths, cell coordinates and text top in the window
 * record; after that the step only moves `state` and `tick` on, and the draw turns those two into
 * positions anew each frame. The states run hidden, sliding in, shown, sliding out, hidden. The
 * other message kind shares the record and the step, but its drawing is handed to a HUD service.
 * The view and side fields are read here and never set, so the holder must fill them before
 * showing a line.
 */
#include "game/battle/hud/talk_line_window.h"

// Sections: layout rules, the picture, showing, the step, the draw.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/ui/resource_slots.h"
#include "game/ui/text_layout.h"
#include "game/ui/texture_slots.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The window's width beyond its text: picture and cells.
constexpr float kSubtitleFixedWidth = 154.0f;
constexpr float kSubtitleMinWidth = 230.0f;
// A frame is this much wider than its layout width, so the narrowest frame is 230 + 154 = 384.
constexpr float kFrameExtra = 384.0f - 230.0f;
constexpr float kFrameHeight = 42.0f;
constexpr float kBaseLineOneView = 371.0f;
constexpr float kBaseLineTwoViews = 296.0f;
constexpr float kLeftInset = 68.0f;
// A fixed screen position that does not follow the slide, which is why the text is queued only in
// the shown state.
constexpr float kTextX = 223.0f;
constexpr float kTextCentre = 78.0f;
constexpr float kGlyph = 22.0f;
constexpr float kLineSpacing = 6.0f;
constexpr int32_t kTextStyle = 14;
constexpr int32_t kTextColour = 1;
constexpr float kCell = 24.0f;
// The UI texture list entry of the cells of style 0, 1 and 2.
constexpr int32_t kCellTextures[3] = {3, 10, 13};
constexpr float kCellsX = 159.0f;
constexpr float kCellTop = 9.0f;
// The picture sits above the frame, cut to 0.85 of its height.
constexpr float kPictureX = 17.0f;
constexpr float kPictureY = -32.0f;
constexpr float kPictureScaleX = 0.65f;
constexpr float kPictureScaleY = 0.56f;
constexpr float kPictureCut = 0.85f;

// Every primitive of the window lies back to back, so the window queues as
// one range from its frame up to (in the shown state through) its text.
// Members whose sizes are multiples of one shared alignment leave no gap.
static_assert(alignof(CPrimStretch3) == alignof(CPrimSprt) && alignof(CPrimFont) == alignof(CPrimSprt));
static_assert(sizeof(CPrimStretch3) % alignof(CPrimSprt) == 0 && sizeof(CPrimSprt) % alignof(CPrimFont) == 0);

// Masking the side keeps the slot at 4 or 5 whatever `side` holds.
int32_t PictureSlot(const SubtitleWindow& w) { return kSubtitlePictureSlot + (w.side & 1); }

bool SubtitleOnly() { return TestGameModeFlags(kHudModeSubtitleOnly, 0); }

}  // namespace

// --------------------------------------------------------------- layout rules ---

float SubtitleLayoutWidth(float textWidth) {
  // Text up to 154 wide gives the minimum of 230; beyond that the width grows one for one. A text
  // 300 wide gives 146 + 230 = 376.
  return std::max(textWidth - kSubtitleFixedWidth, 0.0f) + kSubtitleMinWidth;
}

float SubtitleBaseLine(uint8_t splitView) {
  return splitView != 0 && !SubtitleOnly() ? kBaseLineTwoViews : kBaseLineOneView;
}

// The tick maps to a quarter turn, 0 to pi/2, and is clamped so that an overshoot cannot carry the
// window past its end position. Sliding in starts slowly and speeds up; sliding out starts fast
// and slows down. At tick 4 of 8 both stand at about 0.29 of the width. The full width is the
// resting offset.
float SubtitleSlideOffset(int32_t state, int32_t tick, float layoutWidth) {
  const float t = static_cast<float>(std::clamp(tick, 0, kSubtitleSlideTicks)) / kSubtitleSlideTicks * kPi * 0.5f;
  switch (state) {
    case SUBTITLE_SLIDING_IN:
      return (1.0f - std::cos(t)) * layoutWidth;
    case SUBTITLE_SLIDING_OUT:
      return layoutWidth - std::sin(t) * layoutWidth;
    default:
      return layoutWidth;
  }
}

float PlaceSubtitleFrame(const SubtitleWindow& window, float layoutWidth, CPrimStretch3* frame) {
  // At rest the offset equals the layout width, so the left edge is 68 for every text length. For
  // width 230 the slide in starts at 68 - 230 = -162.
  const float left = SubtitleSlideOffset(window.state, window.tick, layoutWidth) + kLeftInset - layoutWidth;
  const float y = SubtitleBaseLine(window.splitView);
  frame->SetHorizontal(true);
  frame->x0 = left;
  frame->y0 = y;
  frame->x1 = left + layoutWidth + kFrameExtra;
  frame->y1 = y + kFrameHeight;
  return left;
}

int32_t MeasureSubtitleLine(const char* text, float widthLimit, TextSize* size) {
  return MeasureText(text, {kGlyph, kGlyph}, kLineSpacing, widthLimit, size);
}

float SubtitleLineTop(float textHeight, uint8_t splitView) {
  return kTextCentre - textHeight / 2.0f + SubtitleBaseLine(splitView);
}

void LayOutSubtitleLine(CPrimFont* glyphs, const char* text, float top, float widthLimit, bool wrap) {
  // Cleared before the font check, so that a missing font leaves no glyphs from an earlier layout.
  glyphs->count = 0;
  FontSystem* font = GetFontSystem();
  if (font == nullptr) return;
  // A copy, so the style, spacing and wrap set here do not leak into the font system's shared
  // context.
  TextLayoutContext context = font->context;
  SetTextStyle(&context, {kTextX, top}, {kGlyph, kGlyph}, kTextStyle, 0, kTextColour);
  context.lineSpacing = kLineSpacing;
  context.widthLimit = widthLimit;
  context.wrap = wrap ? 1 : 0;
  glyphs->SetString(&context, text, false, 0.0f);
}

void ResetTalkLineWindow(SubtitleWindow* window) {
  if (window == nullptr) return;
  window->state = SUBTITLE_HIDDEN;
  window->tick = 0;
  window->subtitle = 0;
  window->glyphCount = 0;
  window->line[0] = '\0';
}

// ---------------------------------------------------------------- the picture ---

void RequestSpeakerPicture(SubtitleWindow* window, int32_t voiceId, int32_t speakerRow) {
  if (window == nullptr) return;
  const HudTalkOps& ops = GetHudServices().talk;
  // A missing service counts as -1, which ends in the speaker's character image below.
  const int32_t picture = ops.voicePicture != nullptr ? ops.voicePicture(voiceId) : -1;
  const int32_t file = ops.pictureFile != nullptr ? ops.pictureFile(speakerRow, picture) : -1;
  // Both requests leave a slot that already holds the asked picture alone.
  if (file < 0 || file >= kResourceIdLimit) {
    SetResourceSlotCharacter(PictureSlot(*window), speakerRow);
  } else {
    SetResourceSlot(PictureSlot(*window), file);
  }
}

// ------------------------------------------------------------------- showing ---

void ShowSubtitle(SubtitleWindow* window, int32_t style, const char* text, int32_t cellsIndex) {
  if (window == nullptr) return;
  // Hidden while the record is being rebuilt; the sliding-in state is set last, once every field
  // the step and the draw read is in place.
  window->state = SUBTITLE_HIDDEN;
  window->cellsIndex = cellsIndex;
  // The style indexes the three-entry texture table, so out-of-range values are pulled to its
  // nearest end.
  window->style = std::clamp(style, 0, 2);
  const HudTalkOps& ops = GetHudServices().talk;
  std::memset(window->cellCoords, 0, sizeof window->cellCoords);
  const bool cells = ops.subtitleCells != nullptr && ops.subtitleCells(cellsIndex, window->cellCoords);
  const hxgl::S_DX9_GD_TEX_SLOT* texture =
      ops.uiTexture != nullptr ? ops.uiTexture(kCellTextures[window->style]) : nullptr;
  for (int32_t i = 0; i < kSubtitleCells; ++i) {
    CPrimSprt& cell = window->cells[i];
    const uint16_t packed = window->cellCoords[i];
    // The low 6 bits are the column of a 64-column sheet and the rest is the row, each row 1/128
    // of the height. A value of 133 is 2 * 64 + 5: column 5, row 2, so u0 = 5/64 and v0 = 2/128.
    cell.u0 = static_cast<float>(packed & 63) / 64.0f;
    cell.v0 = static_cast<float>(packed >> 6) / 128.0f;
    cell.u1 = cell.u0 + 1.0f / 64.0f;
    cell.v1 = cell.v0 + 1.0f / 128.0f;
    cell.texture = texture;
    // Without cell data the coordinates are all zero, so the cells are hidden rather than drawn
    // from the sheet's first entry.
    cell.SetHidden(!cells);
  }
  std::strncpy(window->line, text != nullptr ? text : "", kSubtitleTextBytes - 1);
  // strncpy writes no terminator when the text fills the buffer, so the last byte is set by hand.
  window->line[kSubtitleTextBytes - 1] = '\0';
  TextSize size{0.0f, 0.0f};
  const int32_t glyphs = MeasureSubtitleLine(window->line, kTextMeasureLimit, &size);
  window->glyphCount = std::min(glyphs, kSubtitleGlyphs);
  window->textWidth = size.width;
  // The text top is fixed here while the frame's base line is worked out at every draw, so
  // `splitView` must already be right when the line is shown.
  window->textY = SubtitleLineTop(size.height, window->splitView);
  window->layoutWidth = SubtitleLayoutWidth(size.width);
  window->tick = 0;
  window->subtitle = 1;
  window->state = SUBTITLE_SLIDING_IN;
}

void ShowTalkSubtitle(SubtitleWindow* window, int32_t voiceId, int32_t speakerRow, int32_t style, const char* text,
                      int32_t cellsIndex) {
  RequestSpeakerPicture(window, voiceId, speakerRow);
  ShowSubtitle(window, style, text, cellsIndex);
}

// The last subtitle's text and widths stay in the record; with the subtitle byte clear the draw
// does not use them.
void ShowSubtitleMessage(SubtitleWindow* window) {
  if (window == nullptr) return;
  window->subtitle = 0;
  window->tick = 0;
  window->state = SUBTITLE_SLIDING_IN;
}

// ------------------------------------------------------------------ the step ---

void StepSubtitleWindow(SubtitleWindow* window, bool lineShowing, int32_t ticks) {
  if (window == nullptr || window->state == SUBTITLE_HIDDEN) return;
  const bool talk = window->subtitle != 0;
  // Subtitles count frames whatever `ticks` says, while the other message kind follows the passed
  // tick count.
  window->tick += talk ? 1 : ticks;
  switch (window->state) {
    case SUBTITLE_SLIDING_IN:
      // The change of state restarts the tick at 0 and drops any excess. With 3 ticks a step the
      // count runs 3, 6, 9, and the shown state starts from 0, not 1.
      if (window->tick >= kSubtitleSlideTicks) {
        window->state = SUBTITLE_SHOWN;
        window->tick = 0;
      }
      return;
    case SUBTITLE_SHOWN:
      // The tick goes on counting while the line is still showing. A subtitle whose line ends
      // after 300 frames therefore slides out at the next step, while one whose line ends after 50
      // stays until 128. The other message kind ignores `lineShowing`.
      if (window->tick >= kSubtitleShowTicks && !(talk && lineShowing)) {
        window->state = SUBTITLE_SLIDING_OUT;
        window->tick = 0;
      }
      return;
    case SUBTITLE_SLIDING_OUT:
      if (window->tick >= kSubtitleSlideTicks) {
        window->state = SUBTITLE_HIDDEN;
        window->tick = 0;
      }
      return;
    default:
      window->state = SUBTITLE_HIDDEN;
      return;
  }
}

// ------------------------------------------------------------------ the draw ---

void DrawSubtitleWindow(SubtitleWindow* window) {
  if (window == nullptr || window->state == SUBTITLE_HIDDEN) return;
  if (window->subtitle == 0) {
    if (auto draw = GetHudServices().talk.drawMessageWindow) draw(window->side & 1);
    return;
  }
  const float left = PlaceSubtitleFrame(*window, window->layoutWidth, &window->frame);
  const float y = SubtitleBaseLine(window->splitView);

  CPrimSprt& picture = window->picture;
  const TextureSlotTable* slots = GetTextureSlotTable();
  const int32_t slot = PictureSlot(*window);
  // Checked every frame, because the slot may become ready after the window has opened; until then
  // the picture is hidden and the rest is drawn without it.
  const bool ready = slots != nullptr && IsResourceSlotReady(slot);
  picture.SetHidden(!ready);
  if (ready) {
    const TextureSlot& s = slots->slots[slot];
    const float pw = static_cast<float>(s.imageWidth);
    const float ph = static_cast<float>(s.imageHeight);
    picture.x0 = left + kPictureX;
    picture.y0 = y + kPictureY;
    picture.x1 = picture.x0 + kPictureScaleX * pw;
    picture.y1 = picture.y0 + kPictureScaleY * ph;
    picture.texture = s.context != nullptr ? s.context->GetSlot(0) : nullptr;
    picture.u0 = picture.v0 = 0.0f;
    // The image may fill only part of its texture, so the coordinates stop at the image's edge. A
    // 200 x 200 image in a 256 x 256 texture gives u1 = 0.78 and v1 = 0.78 * 0.85 = 0.66, drawn
    // 130 wide and 112 high. A zero texture size falls back to the whole texture, which also
    // avoids a division by zero.
    picture.u1 = s.textureWidth != 0 ? pw / static_cast<float>(s.textureWidth) : 1.0f;
    picture.v1 = (s.textureHeight != 0 ? ph / static_cast<float>(s.textureHeight) : 1.0f) * kPictureCut;
  }
  for (int32_t i = 0; i < kSubtitleCells; ++i) {
    CPrimSprt& cell = window->cells[i];
    cell.x0 = left + kCellsX + kCell * static_cast<float>(i);
    cell.x1 = cell.x0 + kCell;
    cell.y0 = y + kCellTop;
    cell.y1 = y + kCellTop + kCell;
  }
  if (window->state != SUBTITLE_SHOWN) {
    // The end pointer is exclusive, so this queues frame, picture and cells without the text. It
    // relies on those members standing in that order in the record.
    PushHudPrims(&window->frame, &window->text);
    return;
  }
  LayOutSubtitleLine(&window->text, window->line, window->textY, kTextMeasureLimit, false);
  // Holds the count to the same 50 glyphs as the stored `glyphCount`.
  window->text.count = std::min(window->text.count, kSubtitleGlyphs);
  PushHudPrims(&window->frame, &window->text + 1);
}
