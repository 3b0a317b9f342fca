/*
 * Lays out, animates and queues the dictionary's detail panels. A build selects the entry, fills
 * frames, texts and map from it, and tolerates a missing entry by using empty texts and no map.
 * Stepping redraws only the map from the id, origin and counter the build stored, so a panel must
 * be built before it is stepped or queued. War panels also hold a year line and a picture that
 * loads through a resource slot, which may take several builds to appear. The character panel's
 * drawing is done elsewhere; here its arguments are only gathered from the entry.
 */
#include "game/modes/dictionary/screens/dict_entry_panel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/sprite_text.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kGlyph = 22.0f;
constexpr int32_t kTitleColour = 1;
constexpr int32_t kDescriptionColour = 0;
constexpr int32_t kRecolouredColour = 1;
constexpr int32_t kYearColour = 1;
constexpr float kWordTitleWidth = 176.0f;
constexpr float kWarTitleWidth = 198.0f;
constexpr float kDescriptionWidth = 308.0f;
constexpr float kDescriptionLineSpacing = 4.0f;
constexpr float kYearWidth = 112.0f;
constexpr float kPictureWidth = 276.0f;
constexpr float kPictureHeight = 136.0f;

Point2D At(Point2D origin, float dx, float dy) { return Point2D{origin.x + dx, origin.y + dy}; }

void LayOutText(CPrimSprt* glyphs, int32_t count, const char* text, Point2D position, TextPoint glyph,
                int32_t colour, int32_t alignment, float width) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{position.x, position.y}, glyph, colour, 0, 0);
  context.alignment = alignment;
  SetStringToPrims(&context, glyphs, text != nullptr ? text : "", count, true, width);
}

// Unlike LayOutText this wraps: lines break at 308 pixels with 4 pixels between them, and the text
// is cut to the description's own glyph count.
void LayOutDescription(CPrimSprt* glyphs, const char* text, Point2D position, bool recolour) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{position.x, position.y}, TextPoint{kGlyph, kGlyph},
               recolour ? kRecolouredColour : kDescriptionColour, 0, 0);
  context.lineSpacing = kDescriptionLineSpacing;
  context.widthLimit = kDescriptionWidth;
  context.wrap = 1;
  SetStringToPrims(&context, glyphs, text != nullptr ? text : "", kDictDescriptionGlyphs, true, kDescriptionWidth);
}

// The two panels mark "no map" differently: for a word 0 means none, while for a war 0 is a valid
// map and none is -1 or any other value outside the range.
bool WordHasMap(const DictEntryPanel& panel) { return panel.mapId != 0; }
bool WarHasMap(const DictWarPanel& panel) { return panel.mapId >= 0 && panel.mapId < kDictMapCount; }

// The panel's map at its origin with its counter, or every map sprite
// hidden when the entry names no map. Hidden first: without the pictures
// the drawer leaves the sprites alone, and a new panel's are not hidden.
template <class Panel>
void LayOutMap(Panel* panel, bool hasMap) {
  HideDictMap(&panel->map);
  if (!hasMap) return;
  // The counter is passed as it stands; the step functions advance it only after this call.
  DrawDictMap(panel->mapOrigin, GetLinkTexSet(LINK_TEX_SET_25875), panel->mapId, &panel->map, panel->mapCounter);
}

// The frames shared by both panels.
template <class Panel>
void LayOutFrames(Panel* panel, Point2D origin) {
  SetupSheetSprite141(&panel->outer, origin, Point2D{674.0f, 428.0f});
  SetupSheetSprite142(&panel->titleBand, At(origin, 22.0f, 23.0f), Point2D{631.0f, 56.0f});
  SetupSheetSprite142(&panel->descriptionFrame, At(origin, 22.0f, 83.0f), Point2D{348.0f, 324.0f});
}

// TitleGlyphs is a parameter because the title arrays differ in length, 8 for words and 9 for
// wars; it must match the panel's own array, since it forms the end pointer.
template <class Panel, int32_t TitleGlyphs>
void QueueFramesAndTexts(Panel* panel) {
  // Each entry is a half-open range, so a single primitive is passed as its address and that
  // address plus one.
  PushDrawEntry(&panel->outer, &panel->outer + 1, kDrawLayerAll);
  PushDrawEntry(&panel->titleBand, &panel->titleBand + 1, kDrawLayerAll);
  PushDrawEntry(&panel->title[0], &panel->title[TitleGlyphs], kDrawLayerAll);
  PushDrawEntry(&panel->descriptionFrame, &panel->descriptionFrame + 1, kDrawLayerAll);
  PushDrawEntry(&panel->description[0], &panel->description[kDictDescriptionGlyphs], kDrawLayerAll);
}

// Hides the picture first and shows it only after every check passes, so an early return leaves
// the sprite hidden and pictureShown at 0.
void LayOutPicture(DictWarPanel* panel, Point2D origin, int32_t number, bool recolour) {
  CPrimSprt& picture = panel->picture;
  picture.SetHidden(true);
  panel->pictureShown = 0;
  // The related-entries detail has a slot of its own, so its request does not replace the picture
  // the war window's panel is using.
  const int32_t slot = recolour ? kDictWarPictureSlotRecoloured : kDictWarPictureSlot;
  const int32_t id = DictWarPictureId(number);
  // A new id drops the slot's picture and asks for this one; the same id
  // keeps a picture that is in already.
  SetResourceSlot(slot, id);
  // Being ready is not enough: the slot must also hold this id, or another entry's picture could
  // be shown.
  if (!IsResourceSlotReady(slot) || !IsResourceSlotHolding(slot, id)) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, slot);
  if (context == nullptr) return;
  const Point2D at = At(origin, 376.0f, 83.0f);
  picture.SetSprite(context, sheet, at.x, at.y);
  // The far corner is set after SetSprite so that the picture covers 276 by 136 pixels whatever
  // size the sheet record gives.
  picture.x1 = at.x + kPictureWidth;
  picture.y1 = at.y + kPictureHeight;
  picture.SetHidden(false);
  panel->pictureShown = 1;
}

}  // namespace

// ------------------------------------------------------ building and stepping ---

bool BuildDictCharaPanel(int32_t item, DictCharaPanel* panel, bool hideIcon, bool recolour, Point2D origin) {
  // False also means "not built yet" to the caller, which then tries again.
  if (panel == nullptr) return false;
  const DictEntry* entry = SelectDictEntry(DICT_SECTION_CHARA, item);
  if (entry == nullptr) {
    // No current character: the plain copies would show the last one.
    return DrawDictCharaPanel(-1, "", panel, -1, -1, 0, 0, "", true, recolour, origin);
  }
  const uint8_t* block = entry->linkBlock;
  const int32_t person = GetDictLinkField(block, kDictCharaPersonField);
  // The plain name and text belong to the entry SelectDictEntry made current above, so the
  // selection has to come first.
  return DrawDictCharaPanel(person, GetDictEntryNamePlain(), panel, person, GetDictLinkField(block, kDictCharaCategoryField),
                            GetDictLinkField16(block, kDictCharaFirstYearField),
                            GetDictLinkField16(block, kDictCharaSecondYearField), GetDictEntryTextPlain(), hideIcon,
                            recolour, origin);
}

int32_t DictWarPictureId(int32_t number) {
  // Number 12 gives 27727, while -1 and 150 both fall outside the range and give the base, 27715.
  if (number < 0 || number >= kDictWarPictureLimit) return kDictWarPictureBase;
  return kDictWarPictureBase + number;
}

void BuildDictWordPanel(int32_t item, DictEntryPanel* panel, Point2D origin, bool recolour) {
  if (panel == nullptr) return;
  const DictEntry* entry = SelectDictEntry(DICT_SECTION_WORD, item);
  LayOutFrames(panel, origin);
  LayOutText(panel->title, kDictWordTitleGlyphs, entry != nullptr ? entry->name : "", At(origin, 33.0f, 48.0f),
             TextPoint{kGlyph, kGlyph}, kTitleColour, TEXT_ALIGN_LEFT, kWordTitleWidth);
  LayOutDescription(panel->description, entry != nullptr ? entry->description : "", At(origin, 33.0f, 91.0f),
                    recolour);
  // A missing entry gets 0, which WordHasMap reads as no map.
  panel->mapId = entry != nullptr ? GetDictLinkField(entry->linkBlock, kDictWordMapField) : 0;
  // Every build starts the map's animation over. If a step lasts 2 ticks, the build draws with
  // counter 0, the first step with 0 again, and the next ones with 2 and 4.
  panel->mapCounter = 0;
  panel->mapOrigin = At(origin, 368.0f, 74.0f);
  LayOutMap(panel, WordHasMap(*panel));
}

void StepDictWordPanel(DictEntryPanel* panel) {
  if (panel == nullptr) return;
  LayOutMap(panel, WordHasMap(*panel));
  panel->mapCounter += GetStepTicks();
}

void BuildDictWarPanel(DictWarPanel* panel, Point2D origin, int32_t item, bool recolour) {
  if (panel == nullptr) return;
  const DictEntry* entry = SelectDictEntry(DICT_SECTION_WAR, item);
  const uint8_t* block = entry != nullptr ? entry->linkBlock : nullptr;
  LayOutFrames(panel, origin);
  LayOutText(panel->title, kDictWarTitleGlyphs, entry != nullptr ? entry->name : "", At(origin, 32.0f, 48.0f),
             TextPoint{kGlyph, kGlyph}, kTitleColour, TEXT_ALIGN_LEFT, kWarTitleWidth);

  char years[64] = "";
  // Without an entry `block` is null and must not be read; `years` then stays the empty string it
  // was initialised to.
  if (entry != nullptr) {
    FormatDictWarYears(years, sizeof(years), GetDictLinkField16(block, kDictWarFirstYearField),
                       GetDictLinkField16(block, kDictWarSecondYearField));
  }
  TextLayoutContext yearContext{};
  SetTextStyle(&yearContext, TextPoint{origin.x + 619.0f, origin.y + 48.0f}, TextPoint{16.0f, kGlyph}, kYearColour,
               0, 0);
  // The years are right-aligned at x 619 and the label below is left-aligned at the same x, so the
  // digits end where the label begins, however many there are.
  yearContext.alignment = TEXT_ALIGN_RIGHT;
  SetStringToPrims(&yearContext, panel->year, years, kDictYearGlyphs, true, kYearWidth);
  LayOutText(&panel->yearLabel, 1, entry != nullptr ? GetSystemText(kDictYearLabelRow) : "",
             At(origin, 619.0f, 48.0f), TextPoint{kGlyph, kGlyph}, kYearColour, TEXT_ALIGN_LEFT, kGlyph);

  LayOutDescription(panel->description, entry != nullptr ? entry->description : "", At(origin, 33.0f, 91.0f),
                    recolour);
  // Without an entry the slot is left untouched: only the sprite is hidden, and no picture is
  // requested.
  if (entry != nullptr) {
    LayOutPicture(panel, origin, GetDictLinkField(block, kDictWarPictureField), recolour);
  } else {
    panel->picture.SetHidden(true);
    panel->pictureShown = 0;
  }
  // The fallback is -1 here and not 0 as for words, because map 0 would pass WarHasMap and be
  // drawn.
  panel->mapId = entry != nullptr ? GetDictLinkField(block, kDictWarMapField) : -1;
  panel->mapCounter = 0;
  panel->mapOrigin = At(origin, 368.0f, 216.0f);
  LayOutMap(panel, WarHasMap(*panel));
}

void StepDictWarPanel(DictWarPanel* panel) {
  if (panel == nullptr) return;
  // Only the map is redone here. A picture that was not ready at the build stays hidden until
  // BuildDictWarPanel runs again.
  LayOutMap(panel, WarHasMap(*panel));
  panel->mapCounter += GetStepTicks();
}

void QueueDictWordPanel(DictEntryPanel* panel) {
  if (panel == nullptr) return;
  QueueFramesAndTexts<DictEntryPanel, kDictWordTitleGlyphs>(panel);
  QueueDictMap(&panel->map, kDrawLayerAll);
}

void QueueDictWarPanel(DictWarPanel* panel) {
  if (panel == nullptr) return;
  QueueFramesAndTexts<DictWarPanel, kDictWarTitleGlyphs>(panel);
  PushDrawEntry(&panel->year[0], &panel->year[kDictYearGlyphs], kDrawLayerAll);
  PushDrawEntry(&panel->yearLabel, &panel->yearLabel + 1, kDrawLayerAll);
  // Queued without testing pictureShown; the sprite's own hidden flag, kept in step with it, marks
  // a picture that is not in.
  PushDrawEntry(&panel->picture, &panel->picture + 1, kDrawLayerAll);
  QueueDictMap(&panel->map, kDrawLayerAll);
}

// ----------------------------------------------------------- the year line ---

void FormatDictWarYears(char* out, size_t size, int32_t first, int32_t second) {
  // A size of 0 leaves no room even for the terminator, so nothing is written.
  if (out == nullptr || size == 0) return;
  // Different years go to the span formatter, including when one of them is 0. Equal years are
  // handled below: 1500 and 1500 give "1500", while 0 and 0 give the text of the unknown-year row.
  if (first != second) {
    FormatDictYearSpan(out, size, first, second);
    return;
  }
  const uint32_t limit = static_cast<uint32_t>(size);
  if (first == 0) {
    FormatTextWithTexts(out, limit, GetSystemText(kDictYearUnknownRow), nullptr, 0);
  } else {
    FormatText(out, limit, "%d", first);
  }
}
