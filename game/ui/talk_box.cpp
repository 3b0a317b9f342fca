/*
 * Turns a message, its speakers and their portraits into positions, textures and glyphs in
 * primitives that the caller owns and queues. LayOutTalkBox sets the whole box from one origin and
 * leaves both portraits hidden, so SetTalkPortraits has to run after it, on every new layout.
 * SetTalkAdvanceIcon can then be called alone to step the icon without touching the text. Nothing
 * is remembered between calls, so the same origin must be passed to all three. DrawListIconLabel
 * is separate and uses only the shared text setup.
 */
#include "game/ui/talk_box.h"

#include "game/data/tables/text_tables.h"
#include "game/ui/font_system.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr TextPoint kNameGlyph{24.0f, 24.0f};
constexpr float kNameWidth = 144.0f;
constexpr int32_t kTextColour = 1;
constexpr int32_t kShadowColour = 14;
constexpr int32_t kTitleColour = 11;
constexpr TextPoint kBodyGlyph{24.0f, 24.0f};
constexpr float kBodyLineSpacing = 10.0f;
constexpr float kBodyWidth = 480.0f;
// The right side sits this far right of the left one.
constexpr float kRightSideShift = 740.0f;
constexpr float kPortraitWidth = 196.0f;
constexpr float kPortraitHeight = 256.0f;
// Equals 196 / 256, the portrait's width over its height, so a picture filling this part of a
// square texture keeps its proportions.
constexpr float kPortraitUMax = 0.765625f;
constexpr float kAdvanceIconSize = 36.0f;
// The window sheet's page-advance animation: five records in a row.
constexpr int32_t kAdvanceIconSheet = 0;
constexpr int32_t kAdvanceIconFirstRecord = 60;
constexpr TextPoint kLabelGlyph{22.0f, 22.0f};
constexpr float kLabelWidth = 154.0f;

// Callers make their further settings through the returned pointer, since the context in use need
// not be `local`.
TextLayoutContext* StartText(TextLayoutContext* local, TextPoint position, TextPoint glyph, int32_t colour) {
  TextLayoutContext* context = SharedTextStyleOr(local);
  SetTextStyle(context, position, glyph, colour, 0, kShadowColour);
  return context;
}

// Empty texts fill every record with the blank glyph, so nothing of an
// earlier, longer text stays behind.
void ClearText(CPrimSprt* first, int32_t count) {
  TextLayoutContext local{};
  TextLayoutContext* context = StartText(&local, TextPoint{0.0f, 0.0f}, kNameGlyph, kTextColour);
  (void)SetStringToPrims(context, first, "", count, true, 0.0f);
}

// `first` must have room for 32 records. The position's x is the middle of the line, not its left
// edge.
void WriteCentred(CPrimSprt* first, const char* text, TextPoint position, int32_t colour) {
  TextLayoutContext local{};
  TextLayoutContext* context = StartText(&local, position, kNameGlyph, colour);
  context->alignment = TEXT_ALIGN_CENTRE;
  context->widthLimit = kNameWidth;
  (void)SetStringToPrims(context, first, text != nullptr ? text : "", kTalkNameGlyphs, false, kNameWidth);
}

// The portrait is left alone here; the callers of this layout set its visibility themselves.
void LayOutSide(TalkSidePrims* side, float x, float y, int32_t person, int32_t title) {
  if (person == -1) {
    side->smallFrame.SetHidden(true);
    side->largeFrame.SetHidden(true);
    HidePrimChain(side->title);
    HidePrimChain(side->name);
    return;
  }
  // The small frame sits inside the large one: it covers x + 2 to x + 198 and ends at y + 255,
  // against x to x + 200 and y + 257. Both texts are centred on x + 100, the middle of the two.
  SetupSheetFrame217(&side->smallFrame, Point2D{x + 2.0f, y + 219.0f}, Point2D{196.0f, 36.0f});
  SetupSheetFrame220(&side->largeFrame, Point2D{x, y + 183.0f}, Point2D{200.0f, 74.0f});
  side->smallFrame.SetHidden(false);
  side->largeFrame.SetHidden(false);
  WriteCentred(side->name, GetPersonName(person), TextPoint{x + 100.0f, y + 225.0f}, kTextColour);
  if (title == -1) {
    HidePrimChain(side->title);
    return;
  }
  // Only -1 hides the title; any other negative number gives an empty text and is never looked up.
  WriteCentred(side->title, title < 0 ? "" : GetPositionName(title), TextPoint{x + 100.0f, y + 193.0f},
               kTitleColour);
}

void PlacePortrait(CPrimSprt* sprite, const hxgl::CDX9TexContext* context, const TalkPortraitUv& uv, float x,
                   float y) {
  if (context == nullptr) {
    sprite->SetHidden(true);
    return;
  }
  // The first texture of the context: a zero record names texture 0.
  const SpriteSheetRecord first{};
  sprite->texture = SheetTexture(context, first);
  sprite->u0 = uv.u0;
  sprite->v0 = uv.v0;
  sprite->u1 = uv.u1;
  sprite->v1 = uv.v1;
  sprite->x0 = x;
  sprite->y0 = y;
  sprite->x1 = x + kPortraitWidth;
  sprite->y1 = y + kPortraitHeight;
  sprite->colour = PrimColor{255, 255, 255, 255};
  sprite->SetHidden(false);
}

}  // namespace

int32_t LayOutTalkBox(Point2D origin, TalkBoxPrims* prims, int32_t leftPerson, int32_t leftTitle,
                      int32_t rightPerson, int32_t rightTitle, const char* text, bool advanceIcon) {
  if (prims == nullptr) return 0;
  const float x = origin.x;
  const float y = origin.y;
  // Clearing has to come before the sides are laid out, or it would wipe the names and titles just
  // written.
  ClearText(prims->body, kTalkBodyGlyphs);
  ClearText(prims->left.title, kTalkNameGlyphs);
  ClearText(prims->left.name, kTalkNameGlyphs);
  ClearText(prims->right.title, kTalkNameGlyphs);
  ClearText(prims->right.name, kTalkNameGlyphs);
  LayOutSide(&prims->left, x, y, leftPerson, leftTitle);
  LayOutSide(&prims->right, x + kRightSideShift, y, rightPerson, rightTitle);
  prims->left.portrait.SetHidden(true);
  prims->right.portrait.SetHidden(true);

  // The body frame runs from x + 100 to x + 842, so it overlaps the left side's large frame (to x
  // + 200) and the right side's (from x + 740).
  SetupSheetFrame220(&prims->bodyFrame, Point2D{x + 100.0f, y + 147.0f}, Point2D{742.0f, 120.0f});
  prims->bodyFrame.SetHidden(false);
  TextLayoutContext local{};
  // With the 480 width limit the text column spans x + 211 to x + 691, between the left frame's
  // edge at x + 200 and the advance icon at x + 701.
  TextLayoutContext* context = StartText(&local, TextPoint{x + 211.0f, y + 178.0f}, kBodyGlyph, kTextColour);
  context->lineSpacing = kBodyLineSpacing;
  context->widthLimit = kBodyWidth;
  context->wrap = 1;
  const int32_t count =
      SetStringToPrims(context, prims->body, text != nullptr ? text : "", kTalkBodyGlyphs, false, kBodyWidth);

  if (advanceIcon) {
    SetTalkAdvanceIcon(origin, prims, 0);
  } else {
    prims->advanceIcon.SetHidden(true);
  }
  return count < 0 ? 0 : (count > kTalkBodyGlyphs ? kTalkBodyGlyphs : count);
}

void SetTalkAdvanceIcon(Point2D origin, TalkBoxPrims* prims, int32_t frame) {
  if (prims == nullptr) return;
  // The second modulo keeps negative frames in range: -1 gives -1 + 5 = 4, while 7 gives 2 + 5 = 7
  // and then 2.
  const int32_t f = ((frame % kTalkAdvanceFrames) + kTalkAdvanceFrames) % kTalkAdvanceFrames;
  CPrimSprt* icon = &prims->advanceIcon;
  SetSheetSprite(icon, kAdvanceIconSheet, kAdvanceIconFirstRecord + f, Point2D{origin.x + 701.0f, origin.y + 206.0f},
                 1.0f);
  // Must follow SetSheetSprite, as it replaces the far corner to make the icon 36 x 36 whatever
  // size the call chose.
  icon->x1 = icon->x0 + kAdvanceIconSize;
  icon->y1 = icon->y0 + kAdvanceIconSize;
  icon->SetHidden(false);
}

void SetTalkPortraits(const hxgl::CDX9TexContext* left, const TalkPortraitUv* uv, Point2D origin,
                      TalkBoxPrims* prims, const hxgl::CDX9TexContext* right) {
  if (prims == nullptr) return;
  const TalkPortraitUv whole{0.0f, 0.0f, kPortraitUMax, 1.0f};
  const TalkPortraitUv& coords = uv != nullptr ? *uv : whole;
  PlacePortrait(&prims->left.portrait, left, coords, origin.x + 2.0f, origin.y);
  // The 740 here has to stay equal to kRightSideShift, or the portrait drifts off its frames.
  PlacePortrait(&prims->right.portrait, right, coords, origin.x + 2.0f + 740.0f, origin.y);
}

void HidePrimChain(CPrimSprt* first) {
  if (first == nullptr) return;
  // Always writes 32 records, so `first` must start an array at least that long.
  HideSprites(first, kTalkNameGlyphs);
}

void DrawListIconLabel(const hxgl::CDX9TexContext* sheet, const SpriteSheetRecord& iconRecord,
                       ListIconLabelPrims* prims, int32_t entry, Point2D position) {
  // A rejected entry leaves the primitives as they were, including whatever an earlier call put
  // there.
  if (prims == nullptr || entry < 0 || entry >= kListIconLabelEntries) return;
  prims->icon.SetSprite(sheet, iconRecord, position.x, position.y);
  prims->icon.colour = PrimColor{255, 255, 255, 255};
  TextLayoutContext local{};
  TextLayoutContext* context =
      StartText(&local, TextPoint{position.x + 86.0f, position.y + 5.0f}, kLabelGlyph, kTextColour);
  context->widthLimit = kLabelWidth;
  (void)SetStringToPrims(context, prims->glyphs, GetMainText(kListIconLabelFirstRow + entry), kListIconLabelGlyphs,
                         false, kLabelWidth);
  ShowSprites(prims->glyphs, kListIconLabelGlyphs);
}
