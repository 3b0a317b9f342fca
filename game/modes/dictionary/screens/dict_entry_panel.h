#pragma once
// The detail panels of the dictionary's words and wars: the entry's name
// and description in framed boxes, for wars also the years and a picture,
// and the map the entry names. Built again whenever the shown entry
// changes, stepped every frame for the map's animation. The related-entries
// detail builds the same panels with their descriptions recoloured.
//
// Sections: the panels, building and stepping, the year line.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/modes/dict_chara_panel.h"
#include "game/modes/dictionary/dict_map.h"
#include "game/modes/dictionary/dict_year_text.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// -------------------------------------------------------------- the panels ---

inline constexpr int32_t kDictWordTitleGlyphs = 8;
inline constexpr int32_t kDictWarTitleGlyphs = 9;
inline constexpr int32_t kDictDescriptionGlyphs = 154;
inline constexpr int32_t kDictYearGlyphs = 7;
// Where the character, word and war panels stand on their own screens and
// in the related-entries detail.
inline constexpr float kDictPanelX = 516.0f;
inline constexpr float kDictPanelY = 136.0f;
inline constexpr Point2D kDictPanelOrigin{kDictPanelX, kDictPanelY};
// War pictures: resource 27715 + the picture number, 27715 itself for a
// number of 150 or more; texture slot 21, 23 for the related-entries
// detail.
inline constexpr int32_t kDictWarPictureBase = 27715;
inline constexpr int32_t kDictWarPictureLimit = 150;
inline constexpr int32_t kDictWarPictureSlot = 21;
inline constexpr int32_t kDictWarPictureSlotRecoloured = 23;

struct DictEntryPanel {
  CPrimStretch9 outer;
  CPrimStretch9 titleBand;
  CPrimSprt title[kDictWordTitleGlyphs];
  CPrimStretch9 descriptionFrame;
  CPrimSprt description[kDictDescriptionGlyphs];
  DictMapPrims map;
  int32_t mapCounter = 0;
  // The map the entry names; 0 none.
  int32_t mapId = 0;
  Point2D mapOrigin{};
};

struct DictWarPanel {
  CPrimStretch9 outer;
  CPrimStretch9 titleBand;
  CPrimSprt title[kDictWarTitleGlyphs];
  CPrimStretch9 descriptionFrame;
  CPrimSprt description[kDictDescriptionGlyphs];
  DictMapPrims map;
  int32_t mapCounter = 0;
  // The map the entry names; -1 none (any value outside 0..301).
  int32_t mapId = -1;
  Point2D mapOrigin{};
  CPrimSprt year[kDictYearGlyphs];
  CPrimSprt yearLabel;
  CPrimSprt picture;
  uint8_t pictureShown = 0;
};

// ------------------------------------------------------ building and stepping ---

// Word entry `item` made current and the panel laid out at `origin`; with
// `recolour` the description takes colour 1. An item that is no word
// entry empties the texts and hides the map.
void BuildDictWordPanel(int32_t item, DictEntryPanel* panel, Point2D origin, bool recolour);
// The map of the panel's map id with its counter, the counter advanced by
// the frame's ticks.
void StepDictWordPanel(DictEntryPanel* panel);
// As the word panel, for war entry `item`, with the year line and the
// picture: requested in slot 21 (23 with `recolour`) and shown once the
// slot holds it; until then pictureShown stays clear and the owner builds
// the panel again.
void BuildDictWarPanel(DictWarPanel* panel, Point2D origin, int32_t item, bool recolour);
void StepDictWarPanel(DictWarPanel* panel);
// The panels' primitives on the 2D draw list.
void QueueDictWordPanel(DictEntryPanel* panel);
void QueueDictWarPanel(DictWarPanel* panel);

// Character entry `item` made current and its panel laid out with its
// plain name and description, person id, category and years; true when
// the portrait is shown (the owner builds the panel again until it is).
// An item that is no character entry lays out an empty panel.
bool BuildDictCharaPanel(int32_t item, DictCharaPanel* panel, bool hideIcon, bool recolour, Point2D origin);

// The resource id of war picture `number`.
int32_t DictWarPictureId(int32_t number);

// ----------------------------------------------------------- the year line ---

// The year line of a war: both years equal, the year ("%d"), or row 321
// when it is 0; only the second, row 322 with it; only the first, row 323
// with it; both, row 320 with both. A row is used as a format only when
// its conversions are at most two numbers; for any other the years are
// written plainly ("%d" or "%d-%d"), so no row can read what was not
// passed.
void FormatDictWarYears(char* out, size_t size, int32_t first, int32_t second);
