#pragma once
// The character panel of a dictionary entry: name, years, description,
// the category icon and emblem and, for the officer kinds, the portrait.
// The dictionary's character windows and its related-entries detail lay it
// out; the loading screen shows the same panel.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kDictCharaNameGlyphs = 6;
inline constexpr int32_t kDictCharaYearGlyphs = 7;
inline constexpr int32_t kDictCharaDescriptionGlyphs = 154;
// Portraits: resource 26406 + person id for person ids below 100, in
// texture slot 22 (24 for a recoloured panel).
inline constexpr int32_t kDictCharaPortraitBase = 26406;
inline constexpr int32_t kDictCharaPortraitPersons = 100;
inline constexpr int32_t kDictCharaPortraitSlot = 22;
inline constexpr int32_t kDictCharaPortraitSlotRecoloured = 24;
inline constexpr int32_t kDictCharaCategories = 5;

struct DictCharaPanel {
  CPrimStretch9 outer;
  CPrimStretch9 titleBand;
  CPrimStretch9 descriptionFrame;
  CPrimStretch9 iconFrame;
  CPrimSprt name[kDictCharaNameGlyphs];
  CPrimSprt year[kDictCharaYearGlyphs];
  CPrimSprt yearLabel;
  CPrimSprt description[kDictCharaDescriptionGlyphs];
  CPrimSprt icon;
  CPrimSprt portrait;
  CPrimSprt emblem;
};

// Lays the panel out at `origin`: frames, the plain name, the year line,
// the plain description (colour 1 with `recolour`), and unless `hideIcon`
// the category icon and emblem (categories 0..4; others show none) and the
// portrait of a person id below 100, requested in its slot and shown once
// the slot holds it. True when the portrait is shown; false with
// `hideIcon`, for other persons, and while the portrait is not in. The
// portrait follows `portraitPerson`; `personId` is taken but not read
// (callers pass the same id twice).
bool DrawDictCharaPanel(int32_t personId, const char* name, DictCharaPanel* panel, int32_t portraitPerson,
                        int32_t category, int32_t firstYear, int32_t secondYear, const char* description,
                        bool hideIcon, bool recolour, Point2D origin);
// The panel's primitives on the 2D draw list.
void QueueDictCharaPanel(DictCharaPanel* panel);
// The year line of a character: both years, row 320 with both; the first
// only, row 323; the second only, row 322; none, row 321. A row that is no
// format of at most two numbers is not used as one: the years are then
// written plainly.
void FormatDictCharaYears(char* out, size_t size, int32_t first, int32_t second);
