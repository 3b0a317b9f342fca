/*
 * Lays out and draws the detail panel of one officer: frames and labels that stay the same, and
 * over them the marks, stats, gauges, weapons, way of life and stratagems read from the officer's
 * record. CBushouInfoDetail keeps the chosen officer and the primitives; its DrawContents has
 * DrawOfficerDetail fill the primitives and then queues the whole structure as one range. Because
 * of that, an element with nothing to show must be hidden explicitly, or it would appear with its
 * last contents. DrawOfficerDetail only lays out, so a caller with primitives of its own has to
 * queue them itself.
 */
#include "game/modes/infomenu/bushou_info_detail.h"

#include <algorithm>
#include <cstdio>

#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/side_leader_queries.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

// Sections: shared helpers, the panel, the drawing (frames and labels, the
// officer's marks and name, stats, bars and pips, weapons, way of life,
// stratagems).

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;
// The info icon sheet: the level mark and the ten position icons.
constexpr int32_t kInfoIconSheet = WINDOW_SHEET_MARK;
constexpr int32_t kLevelMarkEntry = 5;
constexpr int32_t kFirstPositionIcon = 6;
constexpr int32_t kPositions = 10;

// RelationEntry picks one of these three marks, so the sprite is set for an officer without a
// relation too.
constexpr int32_t kPartnerEntry = 60;
constexpr int32_t kSecondOfficerEntry = 61;
constexpr int32_t kNoRelationEntry = 59;
constexpr int32_t kGenderEntries[2] = {22, 23};

constexpr int32_t kLabelColour = 2;
constexpr int32_t kHeadingColour = 7;
constexpr int32_t kValueColour = 1;
constexpr int32_t kLoweredColour = 10;

// The values at which the gauges are full. A 250 fills a quarter of an ordinary stat gauge but
// half of the character stat's.
constexpr float kCounterMax = 999999.0f;
constexpr float kStatFull = 1000.0f;
constexpr float kCharacterStatFull = 500.0f;
constexpr int32_t kCharacterStatRow = 4;
constexpr int32_t kScaledStatRow = 3;
constexpr int32_t kWayOfLifeRows = 100;
constexpr int32_t kWayOfLifeKinds = 100;

// Positions in the drawing helpers are offsets from the panel's corner, so the panel moves as a
// whole with its origin.
Point2D At(Point2D base, float dx, float dy) { return Point2D{base.x + dx, base.y + dy}; }

// A gauge is a frame and three layers, and all four must be hidden together.
void HideGauge(OfficerGaugePrims* gauge) {
  gauge->frame.SetHidden(true);
  HideSprites(gauge->layers, 3);
}

// A bar or pip: a gauge drawn full or empty.
void SetPip(OfficerGaugePrims* gauge, Point2D at, float width, bool full) {
  // Only the first layer is used, at 1 or 0, so an empty pip still shows its frame, unlike a
  // hidden one.
  SetupTripleGauge(&gauge->frame, gauge->layers, at, width, full ? 1.0f : 0.0f, 0.0f, 0.0f);
}

void SetText(CPrimFont* font, Point2D at, const char* text, const PanelTextStyle& style) {
  LayoutPanelText(font, at.x, at.y, text, style);
}

// ------------------------------------------------------- frames and labels ---

void DrawFramesAndLabels(OfficerDetailPrims* p, Point2D o) {
  SetupSheetSprite141(&p->frame, o, Point2D{kOfficerDetailWidth, kOfficerDetailHeight});
  // Two columns run from 16 to 278 and from 280 to 538; the top panel spans both, since 16 + 522 =
  // 538. The rows start at 16, 64 and 112 with gaps of 4 between them.
  static constexpr struct {
    float x, y, w, h;
  } kPanels[5] = {{16, 16, 522, 44}, {16, 64, 262, 44}, {280, 64, 258, 44}, {16, 112, 262, 328}, {280, 112, 258, 328}};
  for (int32_t i = 0; i < 5; ++i) {
    SetupSheetSprite142(&p->panels[i], At(o, kPanels[i].x, kPanels[i].y), Point2D{kPanels[i].w, kPanels[i].h});
  }
  // The level mark is hidden when the sheets are not loaded, because it is queued with the other
  // primitives either way.
  if (IsWindowSheetLoaded()) {
    SetSheetSprite(&p->levelMark, kInfoIconSheet, kLevelMarkEntry, At(o, 328.0f, 31.0f), 1.0f);
  } else {
    p->levelMark.SetHidden(true);
  }
  // The labels stand 34 apart, each 22 above its gauge or pips: row 0 at 127 has its stat gauge at
  // 149, row 5 at 297 has the bars at 319, and row 6 at 331 has the level pips at 353. A change of
  // this spacing has to be made in DrawStats and DrawBarsAndPips too.
  static constexpr int32_t kColumn[kOfficerDetailColumnLabels] = {160, 161, 162, 400, 156, 163, 718};
  for (int32_t i = 0; i < kOfficerDetailColumnLabels; ++i) {
    SetText(&p->columnLabels[i], At(o, 42.0f, 127.0f + 34.0f * static_cast<float>(i)), GetSystemText(kColumn[i]),
            PanelText(22.0f, kLabelColour, i == 4 ? 88.0f : 66.0f));
  }
  // The heading is three table texts joined in this order; snprintf cuts a longer result to fit
  // the buffer.
  char heading[256];
  std::snprintf(heading, sizeof(heading), "%s%s%s", GetSystemText(261), GetSystemText(961), GetSystemText(800));
  SetText(&p->attributeHeading, At(o, 294.0f, 127.0f), heading, PanelText(22.0f, kHeadingColour, 154.0f));
  const char* grades[kOfficerDetailGrades] = {GetSystemText(265), GetSystemText(266), GetMainTextRow13165(),
                                              GetSystemText(267)};
  // The grades form a grid of two columns: k = 0 and 1 share the upper row, 2 and 3 the lower.
  // DrawBarsAndPips uses the same columns and puts the pips 22 below these labels.
  for (int32_t k = 0; k < kOfficerDetailGrades; ++k) {
    SetText(&p->gradeLabels[k], At(o, k % 2 == 0 ? 43.0f : 163.0f, k < 2 ? 365.0f : 399.0f), grades[k],
            PanelText(22.0f, kLabelColour, 66.0f));
  }
  SetText(&p->counterLabel, At(o, 404.0f, 27.0f), GetSystemText(717), PanelText(20.0f, kLabelColour, 40.0f));
  SetText(&p->personalLabel, At(o, 30.0f, 75.0f), GetSystemText(577), PanelText(22.0f, kHeadingColour, 66.0f));
  SetText(&p->personalKindLabel, At(o, 294.0f, 75.0f), GetSystemText(960), PanelText(22.0f, kHeadingColour, 88.0f));
}

// Hides what the officer's drawing helpers would set and leaves the frames and labels alone. An
// element added to one of those helpers must be added here too, or it stays on screen when there
// is no officer.
void HideOfficerElements(OfficerDetailPrims* p) {
  for (CPrimSprt* sprite : {&p->relation, &p->gender, &p->position}) sprite->SetHidden(true);
  for (CPrimFont* font : {&p->name, &p->level, &p->counter, &p->personal, &p->personalKind}) HidePanelText(font);
  HideGauge(&p->counterGauge);
  for (int32_t i = 0; i < kOfficerDetailStats; ++i) {
    HidePanelText(&p->statValues[i]);
    HideGauge(&p->statGauges[i]);
  }
  for (OfficerGaugePrims& bar : p->bars) HideGauge(&bar);
  for (OfficerGaugePrims& pip : p->levelPips) HideGauge(&pip);
  for (auto& row : p->gradePips) {
    for (OfficerGaugePrims& pip : row) HideGauge(&pip);
  }
  for (int32_t j = 0; j < kOfficerDetailWeapons; ++j) {
    HideSprites(p->weaponIcons[j], 3);
    HidePanelText(&p->weaponNames[j]);
  }
  HideSprites(p->stratagemIcons, kOfficerDetailStratagems);
  for (CPrimFont& font : p->stratagemNames) HidePanelText(&font);
}

// ------------------------------------------------ the officer's marks and name ---

int32_t RelationEntry(int32_t officer) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return kNoRelationEntry;
  // The partner slots are searched first, so an officer who is both a partner and the second
  // officer gets the partner mark.
  for (int32_t i = 0; i < kRealmPartnerSlots; ++i) {
    if (GetOfficerPairEntry(player, i) == officer) return kPartnerEntry;
  }
  return GetSecondOfficer(player) == officer ? kSecondOfficerEntry : kNoRelationEntry;
}

void DrawMarksAndName(OfficerDetailPrims* p, Point2D o, int32_t officer, const OfficerRecord* record) {
  SetSheetSprite(&p->relation, kSheet, RelationEntry(officer), At(o, 260.0f, 22.0f), 1.0f);
  // The gender byte: 0 and 1 have a mark, anything else none.
  const int32_t gender = record->master.byteD;
  // The test also guards the table below, which has entries for 0 and 1 only.
  if (gender == 0 || gender == 1) {
    SetSheetSprite(&p->gender, kSheet, kGenderEntries[gender], At(o, 297.0f, 29.0f), 1.0f);
  } else {
    p->gender.SetHidden(true);
  }
  // Positions 0 to 9 are consecutive entries from 6 on, so position 3 uses entry 9. A position
  // outside that range or a sheet that is not loaded hides the icon.
  const int32_t position = GetOfficerPosition(officer);
  if (IsWindowSheetLoaded() && position >= 0 && position < kPositions) {
    SetSheetSprite(&p->position, kInfoIconSheet, kFirstPositionIcon + position, At(o, 22.0f, 21.0f), 1.0f);
  } else {
    p->position.SetHidden(true);
  }
  SetText(&p->name, At(o, 90.0f, 25.0f), GetPersonName(GetRootOfficerPerson(officer)),
          PanelText(28.0f, kValueColour, 168.0f));
  char text[16];
  // The record counts levels from 0 and the panel from 1, so a stored 0 is shown as 1.
  std::snprintf(text, sizeof(text), "%2d", record->live.level + 1);
  SetText(&p->level, At(o, 364.0f, 31.0f), text, PanelText(24.0f, kValueColour, 0.0f));
  const int32_t counter = static_cast<int32_t>(record->live.total);
  std::snprintf(text, sizeof(text), "%d", counter);
  // The number ends at 530, the right end of its gauge, which starts at 404 and is 126 wide.
  SetText(&p->counter, At(o, 530.0f, 27.0f), text, PanelText(20.0f, kValueColour, 0.0f, TEXT_ALIGN_RIGHT));
  SetupTripleGauge(&p->counterGauge.frame, p->counterGauge.layers, At(o, 404.0f, 48.0f), 126.0f,
                   static_cast<float>(counter) / kCounterMax, 0.0f, 0.0f);
}

// ------------------------------------------------------------------ stats ---

void DrawStats(OfficerDetailPrims* p, Point2D o, int32_t officer, const OfficerRecord* record, bool levelUpView) {
  // A level band other than 0 means that the stats shown are below their base values, which the
  // colour marks.
  const bool lowered = GetLevelBand(record->live.band) != 0;
  for (int32_t row = 0; row < kOfficerDetailStats; ++row) {
    const float dy = 34.0f * static_cast<float>(row);
    const float full = row == kCharacterStatRow ? kCharacterStatFull : kStatFull;
    const int32_t base = GetOfficerStatValue(officer, row, true);
    // The level-up view shows the base values, without what the band takes away.
    const int32_t shown = levelUpView ? base : GetOfficerStatValue(officer, row, false);
    // The character stat keeps the normal colour, since GetOfficerStatValue returns the same
    // number for it whether or not the base is asked for.
    const int32_t colour = !levelUpView && lowered && row != kCharacterStatRow ? kLoweredColour : kValueColour;
    char text[16];
    std::snprintf(text, sizeof(text), "%3d", shown);
    SetText(&p->statValues[row], At(o, 254.0f, 125.0f + dy), text, PanelText(24.0f, colour, 0.0f, TEXT_ALIGN_RIGHT));
    // With a base of 800 and 600 shown, fill is 0.6 and lost is 0.8: lost is the base's own share
    // of the gauge and not the difference of the two. The level-up view passes 0 and so has no
    // third layer.
    const float fill = static_cast<float>(shown) / full;
    // The third layer runs on from the fill to the base value: what the
    // officer's band took away.
    const float lost = levelUpView ? 0.0f : static_cast<float>(base) / full;
    SetupTripleGauge(&p->statGauges[row].frame, p->statGauges[row].layers, At(o, 43.0f, 149.0f + dy), 208.0f,
                     fill, 0.0f, lost);
  }
}

// -------------------------------------------------------------- bars and pips ---

void DrawBarsAndPips(OfficerDetailPrims* p, Point2D o, int32_t officer, const OfficerRecord* record) {
  // Capped at the number of bars the panel has; with 0 or less every bar is hidden.
  const int32_t bars = std::min(GetOfficerRankBonus(officer), kOfficerDetailBars);
  for (int32_t i = 0; i < kOfficerDetailBars; ++i) {
    if (i < bars) {
      SetPip(&p->bars[i], At(o, 43.0f + 70.0f * static_cast<float>(i), 319.0f), 65.0f, true);
    } else {
      HideGauge(&p->bars[i]);
    }
  }
  // This count needs no cap, because the loop ends at the last pip the panel has.
  const int32_t pips = GetOfficerLevelC(GetOfficerStateBlock(record));
  for (int32_t i = 0; i < kOfficerDetailLevelPips; ++i) {
    if (i < pips) {
      SetPip(&p->levelPips[i], At(o, 43.0f + 26.0f * static_cast<float>(i), 353.0f), 22.0f, true);
    } else {
      HideGauge(&p->levelPips[i]);
    }
  }
  for (int32_t k = 0; k < kOfficerDetailGrades; ++k) {
    // Starts at 1 so that the value is defined before the call that receives its address.
    int32_t filled = 1;
    int32_t shown = GetOfficerStyleTiers(officer, k, &filled);
    // Both counts are held between 1 and the length of the row, so each grade shows at least one
    // full pip, even for a 0.
    shown = std::clamp(shown, 1, kOfficerDetailGradePips);
    filled = std::clamp(filled, 1, kOfficerDetailGradePips);
    const Point2D row = At(o, k % 2 == 0 ? 43.0f : 163.0f, k < 2 ? 387.0f : 421.0f);
    for (int32_t j = 0; j < kOfficerDetailGradePips; ++j) {
      OfficerGaugePrims* pip = &p->gradePips[k][j];
      // The number of pips shown and the number filled are separate: with 3 shown and 2 filled,
      // the first two are full, the third is an empty frame and the rest are hidden. A filled
      // count above the shown one adds nothing.
      if (j < shown) {
        SetPip(pip, At(row, 22.0f * static_cast<float>(j), 0.0f), 22.0f, j < filled);
      } else {
        HideGauge(pip);
      }
    }
  }
}

// ---------------------------------------------------------------- weapons ---

void DrawWeapons(OfficerDetailPrims* p, Point2D o, int32_t officer, const OfficerRecord* record) {
  for (int32_t j = 0; j < kOfficerDetailWeapons; ++j) {
    // The officer's record holds an index into the weapon table; it is checked against the table's
    // size before the table is read, so an index outside it counts as an empty place.
    const int32_t slot = record->live.weapons[j];
    const WeaponRecord* weapon =
        slot >= 0 && slot < kWeaponCount ? GetWeaponRecord(GetWeaponTable(), slot) : nullptr;
    const float dy = 42.0f * static_cast<float>(j);
    if (weapon == nullptr) {
      // An empty place hides its icons and sets an empty name, which replaces the name of the
      // officer drawn before.
      HideSprites(p->weaponIcons[j], 3);
      SetText(&p->weaponNames[j], At(o, 361.0f, 163.0f + dy), "", PanelText(24.0f, kValueColour, 144.0f));
      continue;
    }
    DrawWeaponIconSet(p->weaponIcons[j], kSheet, weapon, officer, At(o, 309.0f, 154.0f + dy), 1.0f);
    // The name goes by the index that GetWeaponIndex gives for the record, not by the slot, which
    // only says where the record lies in the table.
    SetText(&p->weaponNames[j], At(o, 361.0f, 163.0f + dy), GetWeaponName(GetWeaponIndex(weapon)),
            PanelText(24.0f, kValueColour, 144.0f));
  }
}

// ------------------------------------------------------------ way of life ---

void DrawWayOfLife(OfficerDetailPrims* p, Point2D o, int32_t officer) {
  const int32_t value = GetOfficerPersonalValue(officer);
  // The value selects a row of the text table, so one outside 0 to 99 hides both texts before any
  // lookup.
  if (value < 0 || value >= kWayOfLifeRows) {
    HidePanelText(&p->personal);
    HidePanelText(&p->personalKind);
    return;
  }
  SetText(&p->personal, At(o, 116.0f, 74.0f), GetMainTextRow22286(value), PanelText(24.0f, kValueColour, 144.0f));
  // The kind is looked up from the value and has its own range check; a kind outside its table
  // leaves the second text empty while the first still shows.
  const int32_t kind = GetWayOfLifeKind(value);
  SetText(&p->personalKind, At(o, 402.0f, 74.0f),
          kind >= 0 && kind < kWayOfLifeKinds ? GetSystemTextRow2690(kind) : "", PanelText(22.0f, kValueColour, 96.0f));
}

// ------------------------------------------------------------- stratagems ---

void DrawStratagems(OfficerDetailPrims* p, Point2D o, const OfficerRecord* record) {
  for (int32_t s = 0; s < kOfficerDetailStratagems; ++s) {
    const int32_t stratagem = record->live.byteGroup[s];
    const float dy = 32.0f * static_cast<float>(s);
    // The table is asked only for a number of 0 or more; a negative one marks an empty place,
    // which the next test hides.
    const StratagemRecord* entry = stratagem >= 0 ? GetStratagemRecord(GetStratagemTable(), stratagem) : nullptr;
    if (stratagem < 0) {
      p->stratagemIcons[s].SetHidden(true);
      HidePanelText(&p->stratagemNames[s]);
      continue;
    }
    SetText(&p->stratagemNames[s], At(o, 361.0f, 244.0f + dy), GetStratagemName(stratagem),
            PanelText(24.0f, kValueColour, 144.0f));
    // The name needs only the number, while the icon comes from the record; without a record the
    // name still stands and the icon call gets -1.
    SetStratagemIcon(&p->stratagemIcons[s], entry != nullptr ? entry->bytes[2] : -1, At(o, 311.0f, 242.0f + dy));
  }
}

}  // namespace

// ------------------------------------------------------------------ the panel ---

CBushouInfoDetail::~CBushouInfoDetail() { ReleaseOfficerDetailPrims(&prims); }

// Resets the panel to no officer, so until SetOfficer is called the drawing has only the number -1
// to look up.
void CBushouInfoDetail::SetUp() {
  officer = -1;
  pad = -1;
  mode = -1;
  value = -1;
  levelUpView = 0;
}

// A number above kLastOfficer is ignored and the earlier officer stays, although the pad and the
// mode are still taken over. A negative number is accepted. Modes above 1 all become the shared
// mode.
void CBushouInfoDetail::SetOfficer(int32_t newOfficer, int32_t newMode, int32_t newPad) {
  pad = newPad;
  if (newOfficer <= kLastOfficer) officer = newOfficer;
  mode = newMode > 1 ? kOfficerDetailModeShared : newMode;
}

void CBushouInfoDetail::DrawContents() {
  DrawOfficerDetail(officer, &prims, Point2D{x, y}, levelUpView != 0);
  // The range runs from the first frame to the end of the structure, so the frame has to stay the
  // first member and only primitives may follow it.
  PushDrawEntry(&prims.frame, &prims + 1, kDrawLayerAll);
}

// ---------------------------------------------------------------- the drawing ---

int32_t GetOfficerStatValue(int32_t officer, int32_t row, bool base) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return 0;
  // Rows 0 to 2 pass the inverse of base as the flag of the stat functions. Row 3 chooses between
  // the stored stat and the scaled one, and row 4 ignores base. An unknown row gives 0, as a
  // missing officer does.
  switch (row) {
    case 0: return GetOfficerEffectiveStatC(officer, !base, 0);
    case 1: return GetOfficerEffectiveStatB(officer, !base, 0);
    case 2: return GetOfficerEffectiveStatA(officer, !base, 0);
    case kScaledStatRow: return base ? record->live.statW4 : GetOfficerScaledStat(officer);
    case kCharacterStatRow: return GetOfficerCharacterStat(officer);
    default: return 0;
  }
}

void ReleaseOfficerDetailPrims(OfficerDetailPrims* prims) {
  // The size covers the whole structure counted from its frame, which again relies on the frame
  // being the first member.
  if (prims != nullptr) ResetPrimRange(&prims->frame, sizeof *prims);
}

void DrawOfficerDetail(int32_t officer, OfficerDetailPrims* prims, Point2D position, bool levelUpView) {
  if (prims == nullptr) return;
  // Drawn before the officer is looked up, so the panel keeps its frames and labels without one.
  DrawFramesAndLabels(prims, position);
  const OfficerRecord* record = GetRealmOfficer(officer);
  // The helpers below read the record without testing it, so they may run only after this check.
  if (record == nullptr) {
    HideOfficerElements(prims);
    return;
  }
  DrawMarksAndName(prims, position, officer, record);
  DrawStats(prims, position, officer, record, levelUpView);
  DrawBarsAndPips(prims, position, officer, record);
  DrawWeapons(prims, position, officer, record);
  DrawWayOfLife(prims, position, officer);
  DrawStratagems(prims, position, record);
}
