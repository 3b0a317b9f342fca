/*
 * Fills sprites and texts that the caller owns from weapon, weapon type and skill data. Nothing is
 * queued and no state is kept here, so the caller pushes the primitives itself and passes the
 * animation phase in. Sprites go through PlaceSprite and texts through LayoutPanelText. What does
 * not apply is hidden or given an empty string, which lets a caller reuse the same primitives for
 * another id on the next frame.
 */
#include "game/modes/infomenu/weapon_draw.h"

#include <cstdio>

#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/font_system.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kShadowColour = 14;
constexpr uint8_t kDimAlpha = 128;
constexpr int32_t kStarCount = 4;
constexpr float kStarPitch = 24.0f;
constexpr int32_t kLastMarkerPerson = 2007;
constexpr int32_t kNoMarkerPerson = 1701;

bool IsWeaponType(int32_t type) { return type >= 0 && type < kWeaponTypeCount; }

// The alpha is written last so that it holds over whatever colour SetSheetSprite leaves in the
// sprite.
void PlaceSprite(CPrimSprt* sprite, int32_t sheet, int32_t entry, Point2D position, float scale, uint8_t alpha) {
  SetSheetSprite(sprite, sheet, entry, position, scale);
  sprite->colour.a = alpha;
}

// The type icon, and the marker when `marker` is set.
void PlaceTypeIcon(CPrimSprt sprites[3], int32_t sheet, int32_t type, bool marker, Point2D position, float scale,
                   uint8_t alpha) {
  // Types from kWeaponTypeOwnIcons upwards have no icon of their own and share the one of type 0.
  const int32_t entry = kWeaponTypeIconEntry + (type < kWeaponTypeOwnIcons ? type : 0);
  PlaceSprite(&sprites[0], sheet, entry, position, scale, alpha);
  if (marker) {
    // The offset shrinks with the icon: at scale 0.5 the marker sits 9 to the left and 8 down.
    PlaceSprite(&sprites[1], sheet, kPreferredTypeMarkerEntry,
                Point2D{position.x - 18.0f * scale, position.y + 16.0f * scale}, scale, alpha);
  } else {
    sprites[1].SetHidden(true);
  }
}

}  // namespace

// ---------------------------------------------------------------- texts ---

void LayoutPanelText(CPrimFont* font, float x, float y, const char* text, const PanelTextStyle& style) {
  if (font == nullptr) return;
  TextLayoutContext context{};
  // A style without a glyph height gets square glyphs.
  const float height = style.glyphHeight > 0.0f ? style.glyphHeight : style.glyph;
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{style.glyph, height}, style.colour, 0, kShadowColour);
  context.alignment = style.align;
  if (style.wrapWidth > 0.0f) {
    context.widthLimit = style.wrapWidth;
    context.wrap = 1;
    context.lineSpacing = style.lineSpacing;
  }
  // Wrapping and fitting exclude each other: with a wrap width set the fit width is passed as 0. A
  // null text is laid out as an empty one.
  font->SetString(&context, text != nullptr ? text : "", true, style.wrapWidth > 0.0f ? 0.0f : style.fitWidth);
  font->SetHidden(false);
}

// The hide has to come second, because LayoutPanelText ends by showing the font.
void HidePanelText(CPrimFont* font) {
  LayoutPanelText(font, 0.0f, 0.0f, "", PanelTextStyle{});
  font->SetHidden(true);
}

void PlacePanelSeparator(CPrimSprt* sprite, Point2D at, float width) {
  constexpr int32_t kSeparatorEntry = 243;
  SetSheetSprite(sprite, WINDOW_SHEET_COMMON, kSeparatorEntry, at, 1.0f);
  // SetSheetSprite takes the size from the sheet entry, so the far corner is moved afterwards to
  // stretch the line to `width` and make it 2 high.
  sprite->x1 = sprite->x0 + width;
  sprite->y1 = sprite->y0 + 2.0f;
}

// ------------------------------------------------------- preferred types ---

bool CharacterPrefersWeaponType(int32_t officer, int32_t type) {
  // Tested first so that a type of -1 can never equal a table field that happens to hold -1.
  if (!IsWeaponType(type)) return false;
  // Four steps lead to the answer: officer to character, character to row, row to index, index to
  // the type in the Ex table. A break at any of them means no preference.
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (row == nullptr) return false;
  // The row's preferred-type index (its Ex type) picks the type.
  const int32_t index = row->value18;
  if (index < 0 || index >= kExTypeEntryCount) return false;
  return GetExTypeField(GetExTypeBlock(), EX_TYPE_A, index) == type;
}

// 2007 passes, while 2008 and 1701 do not. DrawWeaponIconSet tests with IsOfficer instead, so the
// two icon drawers can differ over the marker for the same id.
bool IsMarkerPerson(int32_t person) {
  return person >= 0 && person <= kLastMarkerPerson && person != kNoMarkerPerson;
}

// ----------------------------------------------------------------- icons ---

void DrawWeaponTypeIcon(Point2D position, CPrimSprt sprites[3], int32_t sheet, int32_t type, int32_t person,
                        float scale, bool dim) {
  if (sprites == nullptr) return;
  // Callers hand over the same three sprites as for a weapon, but a bare type has no third icon,
  // so one left from an earlier weapon is hidden.
  sprites[2].SetHidden(true);
  if (!IsWeaponType(type)) {
    HideSprites(sprites, 2);
    return;
  }
  const bool marker = person != -1 && IsMarkerPerson(person) && CharacterPrefersWeaponType(person, type);
  PlaceTypeIcon(sprites, sheet, type, marker, position, scale, dim ? kDimAlpha : 255);
}

void DrawWeaponIconSet(CPrimSprt sprites[3], int32_t sheet, const WeaponRecord* record, int32_t officer,
                       Point2D position, float scale) {
  if (sprites == nullptr) return;
  const int32_t type = GetWeaponType(record);
  if (!IsWeaponType(type)) {
    HideSprites(sprites, 3);
    return;
  }
  const bool marker = IsOfficer(officer) && CharacterPrefersWeaponType(officer, type);
  PlaceTypeIcon(sprites, sheet, type, marker, position, scale, 255);
  // With none of the low three flag bits set there is no style to show, and GetStyleFromBits is
  // not asked for one.
  if ((record->flags & 0x7) == 0) {
    sprites[2].SetHidden(true);
    return;
  }
  const Point2D at{position.x + 28.0f * scale, position.y + 14.0f * scale};
  // Placed at scale 1 and then sized by hand, so the icon is 20 * scale on each side whatever size
  // its sheet entry has.
  PlaceSprite(&sprites[2], sheet, kWeaponAffinityIconEntry + GetStyleFromBits(record), at, 1.0f, 255);
  sprites[2].x1 = sprites[2].x0 + 20.0f * scale;
  sprites[2].y1 = sprites[2].y0 + 20.0f * scale;
}

// The type leads to a category and the officer's tiers in that category give both counts. A bad
// type, officer or category hides all four stars.
void DrawProficiencyStars(int32_t type, int32_t officer, int32_t sheet, CPrimSprt stars[4], Point2D position) {
  if (stars == nullptr) return;
  const int32_t category =
      IsWeaponType(type) ? GetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), type)) : -1;
  if (!IsOfficer(officer) || category < 0 || category >= kOfficerStyleCount) {
    HideSprites(stars, kStarCount);
    return;
  }
  // The cap gives the stars shown, the proficiency the full ones.
  int32_t filled = 0;
  int32_t shown = GetOfficerStyleTiers(officer, category, &filled);
  // One star always shows, even where the cap is 0.
  if (shown < 1) shown = 1;
  for (int32_t i = 0; i < kStarCount; ++i) {
    const Point2D at{position.x + kStarPitch * static_cast<float>(i), position.y};
    // With 2 filled and 3 shown this gives two full stars, one empty and the fourth hidden. Full
    // is tested first, so a filled count above the cap still draws full stars.
    if (i < filled) {
      PlaceSprite(&stars[i], sheet, kProficiencyStarFullEntry, at, 1.0f, 255);
    } else if (i < shown) {
      PlaceSprite(&stars[i], sheet, kProficiencyStarEmptyEntry, at, 1.0f, 255);
    } else {
      stars[i].SetHidden(true);
    }
  }
}

// `phase` is the caller's running counter; the sprite fades within 0 to 255, the range the cast to
// a byte needs.
void DrawPulsingSprite(int32_t sheet, CPrimSprt* sprite, Point2D position, int32_t phase) {
  if (sprite == nullptr) return;
  PlaceSprite(sprite, sheet, kPulseSpriteEntry, position, 1.0f,
              static_cast<uint8_t>(PulseAlpha60(phase, 0.0f, 255.0f)));
}

void DrawRowCellHighlights(CPrimStretch9 cells[3][3], Point2D position, int32_t heightIndex, const float widths[3],
                           int32_t phase) {
  if (cells == nullptr || widths == nullptr) return;
  // Index 3 is still valid. Outside 0..3 there is no height to read, so all nine pieces are
  // hidden.
  if (heightIndex < 0 || heightIndex > 3) {
    for (int32_t i = 0; i < 3; ++i) {
      for (int32_t j = 0; j < 3; ++j) cells[i][j].SetHidden(true);
    }
    return;
  }
  float x = position.x + 19.0f;
  for (int32_t i = 0; i < 3; ++i) {
    DrawBlinkRowFrame(cells[i], phase, Point2D{x, position.y + 3.0f}, Point2D{widths[i], kRowCellHeights[heightIndex]},
                      true);
    // Leaves a gap of 2 between cells: widths of 100 and 50 put the three cells at 19, 121 and 173
    // from the row's left edge.
    x += widths[i] + 2.0f;
  }
}

// ------------------------------------------------------------ skill line ---

void DrawSkillLine(int32_t sheet, Point2D position, SkillLinePrims* block, int32_t skill, bool highlighted,
                   int32_t phase, bool enabled, bool framed) {
  if (block == nullptr) return;
  const float x = position.x;
  const float y = position.y;
  if (framed) {
    SetupSheetSprite142(&block->frame, Point2D{x - 2.0f, y - 2.0f}, Point2D{174.0f, 36.0f});
  } else {
    block->frame.SetHidden(true);
  }
  if (highlighted) {
    // The cursor is 20 wider and 20 higher than the frame and starts further up and left, so it
    // surrounds the frame.
    SetupCursorFramePair(block->cursor, phase, Point2D{x - 11.0f, y - 12.0f}, Point2D{194.0f, 56.0f});
  } else {
    block->cursor[0].SetHidden(true);
    block->cursor[1].SetHidden(true);
  }
  const SkillRecord* record =
      skill >= 0 && skill < kSkillLineCount ? GetSkillRecord(GetSkillTable(), skill) : nullptr;
  // The frame and cursor are already settled at this point, so an empty line can still be framed
  // and highlighted.
  if (skill < 0 || skill >= kSkillLineCount) {
    block->icon.SetHidden(true);
    LayoutPanelText(&block->name, x, y, "", PanelTextStyle{});
    LayoutPanelText(&block->level, x, y, "", PanelTextStyle{});
    return;
  }
  PlaceSprite(&block->icon, sheet, kSkillLineIconEntry, position, 1.0f, 255);
  const uint8_t shade = enabled ? 255 : 128;
  // A disabled line darkens the icon's colour to half and keeps it opaque, unlike the dimmed type
  // icon, which turns see-through.
  block->icon.colour.r = block->icon.colour.g = block->icon.colour.b = shade;

  // Only skills with flag 0 set carry a level. Their names get a fit width of 110 instead of 154
  // and another x, which leaves the right end to the digits.
  const bool levels = record != nullptr && TestSkillFlag(record, 0);
  PanelTextStyle name;
  name.colour = enabled ? kSkillLineNameColour : kSkillLineDisabledColour;
  name.fitWidth = levels ? 110.0f : 154.0f;
  LayoutPanelText(&block->name, x + (levels ? 63.0f : 85.0f), y + 5.0f, GetMainTextRow13481(skill), name);
  // The level byte sits where the table's new mark is kept.
  const int32_t level = record != nullptr ? GetSkillField(record, SKILL_NEW_MARK) : 0;
  char text[16] = "";
  // A level of 0 prints nothing, so the text starts out empty and still replaces the old number.
  if (levels && level != 0) std::snprintf(text, sizeof(text), "%d", level);
  PanelTextStyle digits;
  digits.glyph = 16.0f;
  digits.glyphHeight = 22.0f;
  digits.colour = name.colour;
  digits.align = TEXT_ALIGN_RIGHT;
  digits.fitWidth = 32.0f;
  LayoutPanelText(&block->level, x + 162.0f, y + 5.0f, text, digits);
}
