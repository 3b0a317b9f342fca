/*
 * Lays out one stratagem's panel and queues it on the 2D draw list: the frame first, then the
 * labels and values, the description and last the picture. The cost, the duration and the
 * description all depend on DefinedRow, so a stratagem without a usable effect row blanks the
 * three together while its labels and picture are still laid out. The picture comes from a
 * resource slot that may need several frames to load, so it appears only when a later draw call
 * finds the slot ready.
 */
#include "game/realm/battle/stratagem_detail.h"

#include "engine/core/format_text.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/font_system.h"
#include "game/ui/text_layout.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = kDrawLayerAll;
constexpr int32_t kTextColour = 1;
constexpr int32_t kShadowColour = 14;
constexpr float kGlyph = 22.0f;
constexpr int32_t kCostLabelText = 378;
constexpr int32_t kDurationLabelText = 778;
constexpr int32_t kLastingText = 402;
constexpr int32_t kDurationFormatText = 779;
constexpr int32_t kLasting = -1;

// Offsets from the panel's origin. The cost and duration values are right-aligned, so their x is
// the right edge of the text: with the panel at x 100 the cost ends at 346. The description starts
// at 158 and is 440 wide, so it ends at 598, level with the right edge of the duration.
constexpr Point2D kCostLabel{158.0f, 18.0f};
constexpr float kCostLabelFit = 66.0f;
constexpr Point2D kCost{246.0f, 18.0f};
constexpr float kCostFit = 22.0f;
constexpr Point2D kDurationLabel{422.0f, 18.0f};
constexpr float kDurationLabelFit = 110.0f;
constexpr Point2D kDuration{598.0f, 18.0f};
constexpr float kDurationFit = 66.0f;
constexpr Point2D kDescription{158.0f, 48.0f};
constexpr float kDescriptionWidth = 440.0f;
constexpr float kDescriptionSpacing = 8.0f;
constexpr Point2D kPicture{13.0f, 14.0f};

// The effect row of a stratagem that has one and is one (cost not
// negative); null otherwise.
const StratagemEffectRecord* DefinedRow(int32_t stratagem) {
  const StratagemEffectRecord* row = GetStratagemEffectRecord(GetStratagemEffectTable(), stratagem);
  // The null test must come first, since the cost is read through the row. A cost of 0 still
  // counts as defined; -1 does not.
  return row != nullptr && row->pair[0] >= 0 ? row : nullptr;
}

// Ending the string at its first byte is enough to blank it. A null buffer or a size of 0 is left
// untouched.
void Clear(char* out, uint32_t size) {
  if (out != nullptr && size > 0) out[0] = '\0';
}

template <class Prim>
void Queue(Prim* prim) {
  // The entry is a range from the first prim to one past the last, so `prim + 1` queues exactly
  // one.
  PushDrawEntry(prim, prim + 1, kLayer);
}

// The description has its own layout context because it wraps over several lines, which the
// single-line labels do not. Null text is laid out as an empty string. The font is shown again at
// the end because a draw with an id out of range hides it.
void LayDescription(CPrimFont* font, Point2D at, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{kGlyph, kGlyph}, kTextColour, 0, kShadowColour);
  context.alignment = TEXT_ALIGN_LEFT;
  context.widthLimit = kDescriptionWidth;
  context.wrap = 1;
  context.lineSpacing = kDescriptionSpacing;
  font->SetString(&context, text != nullptr ? text : "", true, 0.0f);
  font->SetHidden(false);
}

// The picture shows only once the slot holds this stratagem's: while the
// request loads the slot may still show another's.
void LayPicture(CPrimSprt* picture, int32_t stratagem, Point2D at, int32_t slot) {
  // Hidden first, so that each early return below leaves no old picture on the panel; only the
  // last line shows it.
  picture->SetHidden(true);
  const int32_t id = GetRangedResourceId(kResourceRangeD, stratagem);
  // A slot that already holds this picture is not asked again. Holding is tested afresh below
  // because the request may have changed the answer, and ready alone could refer to the picture
  // held before.
  if (!IsResourceSlotHolding(slot, id)) SetResourceSlot(slot, id);
  if (!IsResourceSlotReady(slot) || !IsResourceSlotHolding(slot, id)) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, slot);
  if (context == nullptr) return;
  picture->SetSprite(context, sheet, at.x, at.y);
  picture->SetHidden(false);
}

}  // namespace

void FormatStratagemCost(char* out, uint32_t size, int32_t stratagem) {
  const StratagemEffectRecord* row = DefinedRow(stratagem);
  if (row == nullptr) {
    Clear(out, size);
    return;
  }
  (void)FormatText(out, size, "%w", static_cast<int32_t>(row->pair[0]));
}

void FormatStratagemDuration(char* out, uint32_t size, int32_t stratagem) {
  const StratagemEffectRecord* row = DefinedRow(stratagem);
  if (row == nullptr) {
    Clear(out, size);
    return;
  }
  // Tested before the number is formatted, or a lasting stratagem would show -1 as its duration.
  if (row->pair[1] == kLasting) {
    (void)FormatText(out, size, "%s", GetSystemText(kLastingText));
    return;
  }
  // The formatter takes a pointer to its values and their count, so the duration word is copied
  // into an int32_t first. The text row supplies the wording around the number.
  const int32_t duration = row->pair[1];
  (void)FormatTextWithValues(out, size, GetSystemText(kDurationFormatText), &duration, 1);
}

void DrawStratagemDetail(StratagemDetailPrims* prims, int32_t stratagem, Point2D origin, int32_t pictureSlot) {
  // Leaving here also skips the picture request, and the prims keep what the last draw gave them.
  if (prims == nullptr || Is2DDrawListFull()) return;
  SetupSheetSprite152(&prims->frame, origin, Point2D{kStratagemDetailWidth, kStratagemDetailHeight});
  Queue(&prims->frame);
  // The frame is already queued at this point, so an id such as -1 or 128 gives an empty panel.
  // The other prims are hidden so that they don't keep the last stratagem's contents.
  if (stratagem < 0 || stratagem >= kStratagemDetailIds) {
    for (CPrimFont* font : {&prims->costLabel, &prims->cost, &prims->durationLabel, &prims->duration,
                            &prims->description}) {
      font->SetHidden(true);
    }
    prims->picture.SetHidden(true);
    return;
  }
  const float x = origin.x;
  const float y = origin.y;
  char cost[32];
  char duration[128];
  FormatStratagemCost(cost, sizeof cost, stratagem);
  FormatStratagemDuration(duration, sizeof duration, stratagem);
  QueueFontText(&prims->costLabel, x + kCostLabel.x, y + kCostLabel.y, kGlyph, kTextColour, TEXT_ALIGN_LEFT,
                GetSystemText(kCostLabelText), kCostLabelFit);
  QueueFontText(&prims->cost, x + kCost.x, y + kCost.y, kGlyph, kTextColour, TEXT_ALIGN_RIGHT, cost, kCostFit);
  QueueFontText(&prims->durationLabel, x + kDurationLabel.x, y + kDurationLabel.y, kGlyph, kTextColour,
                TEXT_ALIGN_LEFT, GetSystemText(kDurationLabelText), kDurationLabelFit);
  QueueFontText(&prims->duration, x + kDuration.x, y + kDuration.y, kGlyph, kTextColour, TEXT_ALIGN_RIGHT, duration,
                kDurationFit);
  // The explanation is looked up only for a defined row, so an id whose cost is negative shows no
  // description even if the text table has a row for it.
  LayDescription(&prims->description, Point2D{x + kDescription.x, y + kDescription.y},
                 DefinedRow(stratagem) != nullptr ? GetMainTextRow21134(stratagem) : "");
  Queue(&prims->description);
  LayPicture(&prims->picture, stratagem, Point2D{x + kPicture.x, y + kPicture.y}, pictureSlot);
  // Queued even while the picture is still loading; its hidden flag decides whether it shows.
  Queue(&prims->picture);
}
