/*
 * Lays a character's panel out from plain values and queues it in a separate call. The layout
 * places frames and texts at fixed offsets from one origin, then picks the icon and emblem from
 * the shared picture sheets and asks the resource slot for the portrait. The portrait may arrive
 * some calls later, so the layout has to be repeated until it returns true. Pictures that cannot
 * be shown are hidden and not left out, because the queueing step pushes every primitive without
 * looking at what was laid out.
 */
#include "game/modes/dict_chara_panel.h"

#include <cstdint>
#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/dict_year_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kGlyph = 22.0f;
constexpr int32_t kNameColour = 1;
constexpr int32_t kYearColour = 1;
constexpr int32_t kDescriptionColour = 0;
constexpr int32_t kRecolouredColour = 1;
constexpr float kNameWidth = 154.0f;
// Seven year glyphs of width 16 fill exactly 112.
constexpr float kYearWidth = 112.0f;
constexpr float kDescriptionWidth = 330.0f;
// At 22 a glyph a line holds 14, so the 154 glyphs of the description make 11 full lines. With the
// spacing of 4 these are 11 * 22 + 10 * 4 = 282 high and fit the 324 high frame.
constexpr float kDescriptionWrap = 308.0f;
constexpr float kDescriptionLineSpacing = 4.0f;
constexpr float kPortraitWidth = 200.0f;
constexpr float kPortraitHeight = 376.0f;
constexpr int32_t kIconFirstRecord = 29;
// The number of whole records in one sheet's data, the upper bound for every record index.
constexpr uint32_t kSheetRecords = LinkTexSet::kDataBytes / sizeof(SpriteSheetRecord);

Point2D At(Point2D origin, float dx, float dy) { return Point2D{origin.x + dx, origin.y + dy}; }

void LayOutText(CPrimSprt* glyphs, int32_t count, const char* text, Point2D position, TextPoint glyph,
                int32_t colour, int32_t alignment, float width) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{position.x, position.y}, glyph, colour, 0, 0);
  context.alignment = alignment;
  // A missing text is laid out as an empty one.
  SetStringToPrims(&context, glyphs, text != nullptr ? text : "", count, true, width);
}

// Record `record` of the picture holder's first (`second` false) or second
// sheet at `position`; hidden without the holder or outside its table.
void SetPicture(CPrimSprt* sprite, bool second, int32_t record, Point2D position) {
  const LinkTexSet* pictures = GetLinkTexSet(LINK_TEX_SET_25875);
  const hxgl::CDX9TexContext* texture = pictures == nullptr ? nullptr : second ? pictures->textureB : pictures->textureA;
  // A missing holder leaves the texture null, so the function returns below before the holder is
  // read for its data. The sign is tested before the cast, and callers pass -1 to hide the sprite.
  const bool shown = texture != nullptr && record >= 0 && static_cast<uint32_t>(record) < kSheetRecords;
  sprite->SetHidden(!shown);
  if (!shown) return;
  SpriteSheetRecord sheet;
  const uint8_t* data = second ? pictures->dataB : pictures->dataA;
  // The sheet data is a plain byte block, so the record is copied out and not read through a cast
  // pointer, which would need suitable alignment.
  std::memcpy(&sheet, data + static_cast<size_t>(record) * sizeof sheet, sizeof sheet);
  sprite->SetSprite(texture, sheet, position.x, position.y);
}

bool LayOutPortrait(DictCharaPanel* panel, int32_t person, bool recolour, Point2D origin) {
  // Hidden first, so every early return below leaves no portrait of an earlier person on the
  // panel.
  panel->portrait.SetHidden(true);
  // Read unsigned: a negative id has no portrait.
  if (static_cast<uint32_t>(person) >= static_cast<uint32_t>(kDictCharaPortraitPersons)) return false;
  // Plain and recoloured panels use separate slots, so two panels showing different persons do not
  // replace each other's request.
  const int32_t slot = recolour ? kDictCharaPortraitSlotRecoloured : kDictCharaPortraitSlot;
  const int32_t id = kDictCharaPortraitBase + person;
  SetResourceSlot(slot, id);
  // The slot must be ready and also hold this id, since it can still have another person's
  // picture. Person 12, for example, waits for resource 26406 + 12 = 26418.
  if (!IsResourceSlotReady(slot) || !IsResourceSlotHolding(slot, id)) return false;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, slot);
  if (context == nullptr) return false;
  const Point2D at = At(origin, 380.0f, 30.0f);
  panel->portrait.SetSprite(context, sheet, at.x, at.y);
  // The corner is set after the sprite, so the portrait is always 200 x 376 whatever size its
  // sheet record gives. It ends 406 below the origin, just inside the icon frame's lower edge at
  // 407.
  panel->portrait.x1 = at.x + kPortraitWidth;
  panel->portrait.y1 = at.y + kPortraitHeight;
  panel->portrait.SetHidden(false);
  return true;
}

}  // namespace

void FormatDictCharaYears(char* out, size_t size, int32_t first, int32_t second) {
  if (out == nullptr || size == 0) return;
  // A year of 0 stands for one that is not known; a single known year is enough for the span text.
  if (first != 0 || second != 0) {
    FormatDictYearSpan(out, size, first, second);
    return;
  }
  FormatTextWithTexts(out, static_cast<uint32_t>(size), GetSystemText(kDictYearUnknownRow), nullptr, 0);
}

bool DrawDictCharaPanel(int32_t /*personId*/, const char* name, DictCharaPanel* panel, int32_t portraitPerson,
                        int32_t category, int32_t firstYear, int32_t secondYear, const char* description,
                        bool hideIcon, bool recolour, Point2D origin) {
  if (panel == nullptr) return false;
  SetupSheetSprite141(&panel->outer, origin, Point2D{674.0f, 428.0f});
  SetupSheetSprite142(&panel->titleBand, At(origin, 22.0f, 23.0f), Point2D{348.0f, 56.0f});
  LayOutText(panel->name, kDictCharaNameGlyphs, name, At(origin, 32.0f, 48.0f), TextPoint{kGlyph, kGlyph},
             kNameColour, TEXT_ALIGN_LEFT, kNameWidth);
  char years[64] = "";
  FormatDictCharaYears(years, sizeof years, firstYear, secondYear);
  LayOutText(panel->year, kDictCharaYearGlyphs, years, At(origin, 340.0f, 48.0f), TextPoint{16.0f, kGlyph},
             kYearColour, TEXT_ALIGN_RIGHT, kYearWidth);
  LayOutText(&panel->yearLabel, 1, GetSystemText(kDictYearLabelRow), At(origin, 340.0f, 48.0f),
             TextPoint{kGlyph, kGlyph}, kYearColour, TEXT_ALIGN_LEFT, kGlyph);
  SetupSheetSprite142(&panel->descriptionFrame, At(origin, 22.0f, 83.0f), Point2D{348.0f, 324.0f});
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{origin.x + 33.0f, origin.y + 91.0f}, TextPoint{kGlyph, kGlyph},
               recolour ? kRecolouredColour : kDescriptionColour, 0, 0);
  context.lineSpacing = kDescriptionLineSpacing;
  context.widthLimit = kDescriptionWrap;
  context.wrap = 1;
  SetStringToPrims(&context, panel->description, description != nullptr ? description : "",
                   kDictCharaDescriptionGlyphs, true, kDescriptionWidth);
  SetupSheetSprite142(&panel->iconFrame, At(origin, 378.0f, 23.0f), Point2D{252.0f, 384.0f});
  // Frames and texts are complete by now. The three pictures must be hidden explicitly, since the
  // panel is reused and they are queued anyway.
  if (hideIcon) {
    panel->icon.SetHidden(true);
    panel->portrait.SetHidden(true);
    panel->emblem.SetHidden(true);
    return false;
  }
  // Category 2 takes record 29 + 2 = 31 of the first sheet as icon and record 2 of the second as
  // emblem. Any category outside 0 to 4 becomes -1, which hides both, while the portrait is still
  // tried.
  const bool known = category >= 0 && category < kDictCharaCategories;
  SetPicture(&panel->icon, false, known ? kIconFirstRecord + category : -1, At(origin, 380.0f, 24.0f));
  SetPicture(&panel->emblem, true, known ? category : -1, At(origin, 459.0f, 281.0f));
  // Only the portrait decides the result; a hidden icon or emblem does not make it false.
  return LayOutPortrait(panel, portraitPerson, recolour, origin);
}

void QueueDictCharaPanel(DictCharaPanel* panel) {
  if (panel == nullptr) return;
  // Each entry is a range from the first primitive to the address past the last. Frames go in
  // before the texts and pictures that lie on them, and the portrait before the icon and emblem,
  // whose positions fall within or beside its area.
  PushDrawEntry(&panel->outer, &panel->outer + 1, kDrawLayerAll);
  PushDrawEntry(&panel->titleBand, &panel->titleBand + 1, kDrawLayerAll);
  PushDrawEntry(&panel->descriptionFrame, &panel->descriptionFrame + 1, kDrawLayerAll);
  PushDrawEntry(&panel->iconFrame, &panel->iconFrame + 1, kDrawLayerAll);
  PushDrawEntry(&panel->name[0], &panel->name[kDictCharaNameGlyphs], kDrawLayerAll);
  PushDrawEntry(&panel->year[0], &panel->year[kDictCharaYearGlyphs], kDrawLayerAll);
  PushDrawEntry(&panel->yearLabel, &panel->yearLabel + 1, kDrawLayerAll);
  PushDrawEntry(&panel->description[0], &panel->description[kDictCharaDescriptionGlyphs], kDrawLayerAll);
  PushDrawEntry(&panel->portrait, &panel->portrait + 1, kDrawLayerAll);
  PushDrawEntry(&panel->icon, &panel->icon + 1, kDrawLayerAll);
  PushDrawEntry(&panel->emblem, &panel->emblem + 1, kDrawLayerAll);
}
