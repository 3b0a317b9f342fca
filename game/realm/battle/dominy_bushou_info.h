#pragma once
// The two passive officer panels beside the realm's officer lists:
// CDominyBushouInfo (profile and four rating rows; the confession-response
// and promotion lists) and CDominyBushouInfo_2 (profile and way of life;
// the battle booty list). The owner opens them, sets the officer and
// closes them; they take no pad input and report nothing.
//
// What a panel shows is worked out first (GetBushouInfoValues), then laid
// into the member primitives and queued as one range.
//
// Sections: the shown values, the panels.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

// ---------------------------------------------------------- the shown values

inline constexpr int32_t kBushouInfoWidth = 294;
inline constexpr int32_t kBushouInfoHeight = 482;
inline constexpr int32_t kBushouInfoAbilities = 5;
inline constexpr int32_t kBushouInfoRatings = 4;
inline constexpr int32_t kBushouInfoRatingPips = 4;
inline constexpr int32_t kBushouInfoCountAPips = 3;
inline constexpr int32_t kBushouInfoCountBPips = 8;

// The ability gauges both officer panels draw (this one and the healing
// panel): the labels' text rows, in ability order, and the values that
// fill a gauge.
inline constexpr int32_t kBushouAbilityLabelRows[kBushouInfoAbilities] = {160, 161, 162, 400, 156};
inline constexpr int32_t kBushouExperienceLabelRow = 717;
inline constexpr float kBushouAbilityFull = 1000.0f;
inline constexpr float kBushouFifthAbilityFull = 500.0f;
inline constexpr float kBushouExperienceFull = 999999.0f;
// How full a gauge of `value` stands against `full`, 0..1.
float BushouGaugeFill(float value, float full);

// A rating's pips: 1 + the index of the first threshold at least the value.
inline constexpr int32_t RatingPipThresholds[kBushouInfoRatingPips] = {33, 66, 99, 100};
// 0..33 give 1, 34..66 give 2, 67..99 give 3, 100 and above give 4.
int32_t RatingPipCount(int32_t value);

struct BushouInfoValues {
  bool shown = false;
  // Window sheet entry of the relationship plate: 60 a partner, 61 the
  // partner word's officer, else 59.
  int32_t plate = 59;
  const char* name = "";
  // Window sheet entry 22 (gender 0) or 23 (gender 1); -1 hidden.
  int32_t genderIcon = -1;
  int32_t level = 1;  // the level byte + 1
  int32_t experience = 0;
  float experienceFill = 0.0f;
  // The four ability words, then the master row's fifth ability.
  int32_t abilities[kBushouInfoAbilities] = {};
  float abilityFills[kBushouInfoAbilities] = {};
  // Count A (at most 3) and count B (at most 8) of the level; 1 each for a
  // level outside the table.
  int32_t countA = 0;
  int32_t countB = 0;
  // Per rating: pips filled (the current rating) and shown (its ceiling).
  int32_t ratingFilled[kBushouInfoRatings] = {};
  int32_t ratingShown[kBushouInfoRatings] = {};
  // The way of life 0..99 (-1: none) and the system text row of its kind
  // (2690 + kind for a kind 0..99, else -1: the empty text).
  int32_t wayOfLife = -1;
  int32_t wayOfLifeKindRow = -1;
};
// Nothing shown for an officer outside 0..2102 or without a record.
BushouInfoValues GetBushouInfoValues(int32_t officer);

// The header entries these panels share with the heal panel: the
// relationship plate of an officer and the gender icon of a record's
// gender byte, as above.
int32_t GetOfficerRelationshipPlate(int32_t officer);
int32_t GetOfficerGenderIcon(int32_t gender);

// Text as the officer panels lay it: square glyphs of `glyph` with the
// panels' shadow, fitted into `fit` (0: no fit), shown. A number goes
// through `format` (at most 15 characters).
void PlaceOfficerPanelText(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* text,
                           TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT, float fit = 0.0f);
void PlaceOfficerPanelNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* format,
                             int32_t value, TEXT_ALIGN_ID align);

// ---------------------------------------------------------------- the panels

struct BushouInfoGauge {
  CPrimStretch3 frame;
  CPrimSprt layers[3];
};

struct BushouInfoPrims {
  CPrimStretch9 frame;
  CPrimStretch9 panels[4];
  CPrimSprt plate;
  CPrimSprt gender;
  CPrimSprt levelMark;
  CPrimFont name;
  CPrimFont level;
  CPrimFont experienceLabel;
  CPrimFont experience;
  BushouInfoGauge experienceGauge;
  CPrimFont abilityLabels[kBushouInfoAbilities];
  CPrimFont abilityValues[kBushouInfoAbilities];
  BushouInfoGauge abilityGauges[kBushouInfoAbilities];
  CPrimFont countALabel;
  CPrimFont countBLabel;
  BushouInfoGauge countAPips[kBushouInfoCountAPips];
  BushouInfoGauge countBPips[kBushouInfoCountBPips];
  // CDominyBushouInfo: the section title and the rating rows.
  CPrimFont ratingTitle;
  CPrimFont ratingLabels[kBushouInfoRatings];
  BushouInfoGauge ratingPips[kBushouInfoRatings][kBushouInfoRatingPips];
  // CDominyBushouInfo_2: the two labels and the way of life's texts.
  CPrimFont wayLabels[2];
  CPrimFont wayTexts[2];
};

class CDominyBushouInfo : public CDominyWindowBase {
 public:
  CDominyBushouInfo() : CDominyWindowBase(false) {}
  ~CDominyBushouInfo() override;
  // Any value below 2103 (so -1 clears it); others change nothing.
  void SetOfficer(int32_t value);
  void DrawContents() override;

  int32_t officer = -1;

 protected:
  BushouInfoPrims prims_;
};

class CDominyBushouInfo_2 : public CDominyWindowBase {
 public:
  CDominyBushouInfo_2() : CDominyWindowBase(false) {}
  ~CDominyBushouInfo_2() override;
  // Officers 0..2102 only.
  void SetOfficer(int32_t value);
  void DrawContents() override;

  int32_t officer = -1;

 protected:
  BushouInfoPrims prims_;
};
