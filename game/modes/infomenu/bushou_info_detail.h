#pragma once
// CBushouInfoDetail: the officer detail panel of the info menu's officer
// command, of the realm's player information screen and (with the level-up
// view) of the realm's level-up window. One officer's record on one panel:
// name, level, relation and gender marks, position icon, the merit counter
// with its gauge, five stats with gauges, the gauge bars and level pips,
// four graded attributes, two weapons, the way of life with its kind, and
// six stratagems.
//
// Sections: the primitives, the panel, the drawing.
//
// Ids out of range (officer above 2102, weapon 4944 or more, a negative
// stratagem byte, a position, gender or way of life outside its values)
// hide what depends on them instead of drawing it.

#include <cstdint>

#include "game/realm/battle/item_icons.h"
#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"

// ------------------------------------------------------------ the primitives ---

inline constexpr int32_t kOfficerDetailStats = 5;
inline constexpr int32_t kOfficerDetailColumnLabels = 7;
inline constexpr int32_t kOfficerDetailBars = 3;
inline constexpr int32_t kOfficerDetailLevelPips = 8;
inline constexpr int32_t kOfficerDetailGrades = 4;
inline constexpr int32_t kOfficerDetailGradePips = 4;
inline constexpr int32_t kOfficerDetailWeapons = 2;
inline constexpr int32_t kOfficerDetailStratagems = 6;

// A gauge: its frame and its three layers (SetupTripleGauge). Bars and pips
// are gauges drawn full or empty.
struct OfficerGaugePrims {
  CPrimStretch3 frame;
  CPrimSprt layers[3];
};

// Queued as one range.
struct OfficerDetailPrims {
  // Drawn for every officer and for none.
  CPrimStretch9 frame;
  CPrimStretch9 panels[5];
  CPrimSprt levelMark;
  CPrimFont columnLabels[kOfficerDetailColumnLabels];
  CPrimFont attributeHeading;
  CPrimFont gradeLabels[kOfficerDetailGrades];
  CPrimFont counterLabel;
  CPrimFont personalLabel;
  CPrimFont personalKindLabel;
  // The officer's.
  CPrimSprt relation;
  CPrimSprt gender;
  CPrimSprt position;
  CPrimFont name;
  CPrimFont level;
  CPrimFont counter;
  OfficerGaugePrims counterGauge;
  CPrimFont statValues[kOfficerDetailStats];
  OfficerGaugePrims statGauges[kOfficerDetailStats];
  OfficerGaugePrims bars[kOfficerDetailBars];
  OfficerGaugePrims levelPips[kOfficerDetailLevelPips];
  OfficerGaugePrims gradePips[kOfficerDetailGrades][kOfficerDetailGradePips];
  CPrimSprt weaponIcons[kOfficerDetailWeapons][3];
  CPrimFont weaponNames[kOfficerDetailWeapons];
  CPrimFont personal;
  CPrimFont personalKind;
  CPrimSprt stratagemIcons[kOfficerDetailStratagems];
  CPrimFont stratagemNames[kOfficerDetailStratagems];
};

// ----------------------------------------------------------------- the panel ---

inline constexpr float kOfficerDetailWidth = 554.0f;
inline constexpr float kOfficerDetailHeight = 456.0f;
// Modes the owners store: 0, 1, and 2 for anything above 1.
inline constexpr int32_t kOfficerDetailModeShared = 2;
// The look codes the owners open and close the panel with.
inline constexpr int32_t kOfficerDetailOpenKind = 6;
inline constexpr int32_t kOfficerDetailCloseKind = 19;

class CBushouInfoDetail : public CDominyWindowBase {
 public:
  CBushouInfoDetail() { SetUp(); }
  ~CBushouInfoDetail() override;

  // Slot 14: officer, pad, mode and value -1, the level-up view off.
  void SetUp() override;
  void OnActivate() override {}    // slot 16
  void OnDeactivate() override {}  // slot 17
  void OnUpdate() override {}      // slot 18
  // Slot 19: the officer laid out (DrawOfficerDetail) and queued.
  void DrawContents() override;
  // Slots 24 and 25: with the focus the panel takes decide and cancel, so
  // that neither falls through to a window under it.
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }

  // The pad always; the officer only when it is 0..2102 (a pad without a
  // player officer leaves the panel on the officer it showed); the mode
  // with values above 1 stored as 2.
  void SetOfficer(int32_t officer, int32_t mode, int32_t pad);
  void SetLevelUpView(bool on) { levelUpView = on ? 1 : 0; }
  void SetValue(int32_t v) { value = v; }

  int32_t officer = -1;
  // The pad whose player officer is shown; -1 none.
  int32_t pad = -1;
  int32_t mode = -1;
  // Kept for the owners; the drawing does not read it.
  int32_t value = -1;
  uint8_t levelUpView = 0;
  OfficerDetailPrims prims;
};

// --------------------------------------------------------------- the drawing ---

// Lays `prims` out for `officer` at `position`: the frames and fixed labels
// always; for an officer 0..2102 everything else, for any other officer
// the officer's elements hidden or emptied. The level-up view shows the
// stats' base values instead of the current ones. Queues nothing.
void DrawOfficerDetail(int32_t officer, OfficerDetailPrims* prims, Point2D position, bool levelUpView);
// Every primitive of the set back to its empty state: the tear-down of a
// window that embeds the panel. Nothing for null.
void ReleaseOfficerDetailPrims(OfficerDetailPrims* prims);

// The stat shown in row `row` (0..4) of the panel: the current value, or
// with `base` the value before the officer's band lowers it. 0 for another
// row or officer.
int32_t GetOfficerStatValue(int32_t officer, int32_t row, bool base);

// SetStratagemIcon: game/realm/battle/item_icons.h.
