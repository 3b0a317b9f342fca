#pragma once
// The small draw routines of the weapon and skill pages, shared with the
// weapon lists, the weapon trade and the battle notices: a weapon type's
// icon with the preferred-type marker, a weapon's icon set (type, marker,
// affinity), the four proficiency stars, a pulsing sprite, three
// highlighted row cells and one equipment skill line. Each lays out the
// primitives it is given; the owner queues them with the rest of its
// block.
//
// Ids out of range (weapon type 125 or more, officer above 2102, skill
// outside 0..103) hide what depends on them instead of drawing it.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

struct WeaponRecord;

// A panel text laid out into `font` without queueing it: `text` (null:
// empty) at (x, y), glyphs `glyph` wide and high (`glyphHeight` above 0:
// that high), `colour` with the menus' shadow colour 14, narrowed to
// `fitWidth` (0: no limit), or, with `wrapWidth` above 0, broken into
// lines that wide, `lineSpacing` apart. The font is shown.
struct PanelTextStyle {
  float glyph = 22.0f;
  float glyphHeight = 0.0f;
  int32_t colour = 1;
  TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT;
  float fitWidth = 0.0f;
  float wrapWidth = 0.0f;
  float lineSpacing = 0.0f;
};
void LayoutPanelText(CPrimFont* font, float x, float y, const char* text, const PanelTextStyle& style);
// The style most panel texts use: one glyph size, a colour, a fit width.
inline PanelTextStyle PanelText(float glyph, int32_t colour, float fitWidth, TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT) {
  PanelTextStyle style;
  style.glyph = glyph;
  style.colour = colour;
  style.fitWidth = fitWidth;
  style.align = align;
  return style;
}
// The font emptied and hidden, so that a panel shown again later never
// flashes the text it held before.
void HidePanelText(CPrimFont* font);
// The panels' separator line (window-sheet record 243), `width` wide and
// 2 high from `at`.
void PlacePanelSeparator(CPrimSprt* sprite, Point2D at, float width);

// Window-sheet records these routines use. Types 0..91 have their own
// icon from kWeaponTypeIconEntry on; 92..124 share the first.
inline constexpr int32_t kWeaponTypeIconEntry = 76;
inline constexpr int32_t kWeaponTypeOwnIcons = 92;
inline constexpr int32_t kPreferredTypeMarkerEntry = 235;
inline constexpr int32_t kWeaponAffinityIconEntry = 236;  // + affinity 0..2
inline constexpr int32_t kProficiencyStarFullEntry = 239;
inline constexpr int32_t kProficiencyStarEmptyEntry = 240;
inline constexpr int32_t kPulseSpriteEntry = 241;
inline constexpr int32_t kSkillLineIconEntry = 242;

// Whether the character of `officer` (an officer id, or a person id used
// as one: the officer-to-character map reads both) prefers weapon type
// `type`: the character row's preferred-type index (below 140) names that
// type in the preferred-type table. False for anything out of range.
bool CharacterPrefersWeaponType(int32_t officer, int32_t type);

// Person ids that can carry the preferred-type marker: 0..1700, 1702..2007.
bool IsMarkerPerson(int32_t person);

// sprites[0] the type icon at `position`, its record's size times `scale`;
// sprites[1] the preferred-type marker at (x - 18 s, y + 16 s) when
// `person` (not -1) is a marker person whose character prefers the type;
// sprites[2] always hidden. Alpha 255, or 128 with `dim`. A type outside
// 0..124 hides the icon and the marker.
void DrawWeaponTypeIcon(Point2D position, CPrimSprt sprites[3], int32_t sheet, int32_t type, int32_t person,
                        float scale, bool dim);

// The icon set of a weapon: the type icon and marker as DrawWeaponTypeIcon
// (the marker for an officer 0..2102), and sprites[2] the affinity icon
// (affinity from flag bits 0..2; hidden when none is set) at
// (x + 28 s, y + 14 s), 20 s square. A null record or a type outside
// 0..124 hides all three.
void DrawWeaponIconSet(CPrimSprt sprites[3], int32_t sheet, const WeaponRecord* record, int32_t officer,
                       Point2D position, float scale);

// The officer's proficiency in the category of weapon type `type`: star i
// (24 apart from `position`) is full while i is below the stage of the
// officer's proficiency, empty while below the stage of its cap (at least
// one star), else hidden. All four hidden for an officer above 2102, a
// type above 124 or a type without a category.
void DrawProficiencyStars(int32_t type, int32_t officer, int32_t sheet, CPrimSprt stars[4], Point2D position);

// The pulse sprite at `position` with alpha trunc(255 x 0.99 x 0.5 x
// (1 - cos(pi x phase / 30))): a 60-frame cycle.
void DrawPulsingSprite(int32_t sheet, CPrimSprt* sprite, Point2D position, int32_t phase);

// Heights of the row cells by height index 0..3.
inline constexpr float kRowCellHeights[4] = {32.0f, 52.0f, 60.0f, 78.0f};
// Three blinking row frames side by side from (x + 19, y + 3), cell i
// `widths[i]` wide, each 2 units after the last. A height index outside
// 0..3 hides all three.
void DrawRowCellHighlights(CPrimStretch9 cells[3][3], Point2D position, int32_t heightIndex, const float widths[3],
                           int32_t phase);

// One equipment skill as a line.
struct SkillLinePrims {
  CPrimStretch9 frame;
  CPrimSprt icon;
  // The cursor and its pulsing copy.
  CPrimStretch9 cursor[2];
  CPrimFont name;
  CPrimFont level;
};
inline constexpr int32_t kSkillLineCount = 104;
inline constexpr int32_t kSkillLineNameColour = 1;
inline constexpr int32_t kSkillLineDisabledColour = 5;
// Lays the line out at `position`: the frame (174 wide, with `framed`),
// the icon (grey when not `enabled`), the cursor pair (194 wide, with
// `highlighted`; the copy pulses with `phase`), the name (main text
// 13481 + skill, further left for a skill with levels) and, for a skill
// with levels at a level above 0, the level right-aligned. A skill outside
// 0..103 hides the icon and empties both texts.
void DrawSkillLine(int32_t sheet, Point2D position, SkillLinePrims* block, int32_t skill, bool highlighted,
                   int32_t phase, bool enabled, bool framed);
