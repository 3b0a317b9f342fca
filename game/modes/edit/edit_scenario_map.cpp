/*
 * Holds the rules of the scenario map's editors and menus, together with the drawing of the
 * placement and land officers windows. In the influence editor, OnInfluenceMapEvent passes a map
 * event to the handler of the current mode, which changes the state and returns the sound, help,
 * text or question the caller has to present. Handing over lands, moving a capital and dissolving
 * an influence act on the realm directly, while a placement is collected in its window and written
 * only by ApplyPlacement. The scenario menu and the area menu each allow one open item or question
 * at a time and ignore events until the matching return or confirm function has cleared it.
 */
#include "game/modes/edit/edit_scenario_map.h"

#include <cstdio>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_scenario_wandering.h"
#include "game/realm/land_distribution.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/scenario_placement.h"
#include "game/realm/wandering_groups.h"

namespace {

// Founding is refused once the count reaches this number: with 29 influences one more may be
// founded, with 30 none.
constexpr int32_t kInfluenceLimit = 30;
constexpr int32_t kLandLordLimit = 4;
constexpr int32_t kInfluenceTypes = 4;
constexpr int32_t kPositionCodes = 10;
constexpr int32_t kSoundDecide = 3;
constexpr int32_t kSoundRefused = 7;

bool IsMapLand(int32_t land) { return land >= 0 && land < kScenarioLandCount; }
bool IsInfluenceNumber(int32_t influence) { return influence >= 0 && influence < kInfluenceCount; }
bool IsCursorEvent(int32_t event) { return event >= 13 && event <= 16; }

// The % operator keeps the sign of the dividend, so a negative rest is lifted by `size`: -1 with
// size 10 becomes 9, and 10 becomes 0. `size` must be above zero.
int32_t WrapIndex(int32_t value, int32_t size) {
  const int32_t rest = value % size;
  return rest < 0 ? rest + size : rest;
}

// The influence of the land's holder, -1 when the holder is no officer or
// serves none.
int32_t HolderInfluence(int32_t land) {
  const int32_t influence = GetLandHolderInfluence(land);
  return IsInfluenceNumber(influence) ? influence : -1;
}

InfluenceRecord* InfluenceOf(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  return table == nullptr ? nullptr : GetInfluenceRecord(table, influence);
}

// `bit` has to stay within 0..31, the width of the mask; a larger shift is undefined.
void SetBit(uint32_t* mask, int32_t bit, bool on) {
  if (on) {
    *mask |= 1u << bit;
  } else {
    *mask &= ~(1u << bit);
  }
}

// `except` is the slot being changed, whose own code must not block it. Empty slots are passed
// over whatever code they carry.
bool OtherSlotHasCode(const CEditBushouPositionWin* window, int32_t except, int32_t code) {
  for (int32_t slot = 0; slot < kPlacementSlots; ++slot) {
    if (slot != except && window->slots[slot].officer != -1 && window->slots[slot].position == code) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------- the land colours

void RefreshLandColours(ScenarioLandColours* colours) {
  if (colours == nullptr) return;
  for (int32_t land = 0; land < kScenarioLandCount; ++land) {
    const int32_t influence = HolderInfluence(land);
    const InfluenceRecord* record = influence < 0 ? nullptr : InfluenceOf(influence);
    // The mask says whether a land is held at all. The colour entry is written only for a held
    // land with a colour in range, so an unheld land keeps its former entry with its bit cleared.
    SetBit(&colours->mask, land, record != nullptr);
    if (record != nullptr && record->colour >= -1 && record->colour < kScenarioLandCount) {
      colours->colours[land] = record->colour;
    }
  }
}

// ------------------------------------------------------------ the save check

int32_t ValidateScenarioLands() {
  // Stops at the first land without an influence or whose influence has no ruler; the test for a
  // single influence counts only when all lands passed. Land 0 sets the number the others are
  // compared with: holders 3, 3, 5 give 0, while 3 throughout gives kTextOneInfluenceHoldsAll.
  int32_t first = -1;
  bool oneInfluence = true;
  for (int32_t land = 0; land < kScenarioLandCount; ++land) {
    const int32_t influence = HolderInfluence(land);
    if (influence < 0 || !IsOfficer(GetInfluenceRuler(influence))) return kTextLandWithoutInfluence;
    if (land == 0) first = influence;
    oneInfluence = oneInfluence && influence == first;
  }
  return oneInfluence ? kTextOneInfluenceHoldsAll : 0;
}

// ------------------------------------------------------- the influence editor

void StartInfluenceEditor(CEditScenarioAllianceState* state) {
  if (state == nullptr) return;
  state->mode = kAllianceBrowse;
  state->pickedInfluence = -1;
  state->pickedOfficer = -1;
  state->mapUpdate = true;
}

// In idle mode OnInfluenceMapEvent finds no handler, so map events do nothing until
// StartInfluenceEditor runs again.
void ResetInfluenceEditor(CEditScenarioAllianceState* state) {
  if (state == nullptr) return;
  state->mode = kAllianceIdle;
  state->pickedInfluence = -1;
  state->pickedOfficer = -1;
}

void RefreshInfluenceMap(const CEditScenarioAllianceState* state, ScenarioLandColours* colours) {
  if (state == nullptr || colours == nullptr) return;
  // The plain colours come first because the loop below takes bits out of their mask; in the
  // reverse order the refresh would set those bits again.
  RefreshLandColours(colours);
  colours->highlight = state->mode == kAllianceInfluencePicked || state->mode == kAllianceLandLordPicked;
  colours->highlightMask = 0;
  for (int32_t land = 0; land < kScenarioLandCount; ++land) {
    const int32_t influence = HolderInfluence(land);
    if (state->mode == kAllianceInfluencePicked) {
      SetBit(&colours->highlightMask, land, influence >= 0 && influence == state->pickedInfluence);
    } else if (state->mode == kAllianceLandLordPicked) {
      // While a land lord is picked, only the lands of his influence stay in the mask, and among
      // them those he holds himself are highlighted.
      if (influence < 0 || influence != state->pickedInfluence) SetBit(&colours->mask, land, false);
      SetBit(&colours->highlightMask, land, GetLandHolder(land) == state->pickedOfficer);
    }
  }
}

bool ConfirmDissolveInfluence(CEditScenarioAllianceState* state, int32_t answer) {
  if (state == nullptr || answer != 2 || state->mode != kAllianceInfluencePicked) return false;
  // A refused dissolution leaves the mode and the picked influence as they were, so the player is
  // still in the picked state.
  if (!DissolveScenarioInfluence(state->pickedInfluence)) return false;
  state->mode = kAllianceBrowse;
  state->pickedInfluence = -1;
  return true;
}

bool StepInfluenceType(int32_t influence) {
  if (!IsInfluenceNumber(influence) || !IsOfficer(GetInfluenceRuler(influence))) return false;
  InfluenceRecord* record = InfluenceOf(influence);
  if (record == nullptr) return false;
  // Counts 0, 1, 2, 3 and then 0 again. A stored value outside that range is brought back by the
  // same step: 9 becomes 10 % 4 = 2.
  record->scenarioValue = static_cast<int16_t>(WrapIndex(record->scenarioValue + 1, kInfluenceTypes));
  return true;
}

namespace {

// Cancel and cursor moves are handled alike for every land. After that an unheld land knows only
// decide, which founds an influence, while a held one knows decide to pick its influence and event
// 4 to place officers.
InfluenceMapOutcome OnBrowseEvent(CEditScenarioAllianceState* state, CEditBushouPositionWin* placement, int32_t event,
                                  int32_t land) {
  InfluenceMapOutcome outcome;
  const int32_t influence = HolderInfluence(land);
  if (event == 2) {
    outcome.ended = true;
    return outcome;
  }
  if (IsCursorEvent(event)) {
    outcome.refreshLand = true;
    outcome.help = influence < 0 ? kHelpBrowseUnheld : kHelpBrowseOwn;
    return outcome;
  }
  if (influence < 0) {
    if (event != 1) return outcome;
    if (CountInfluences(GetInfluenceTable()) >= kInfluenceLimit) {
      outcome.text = kTextTooManyInfluences;
      return outcome;
    }
    // A new capital starts empty: the officers standing in an unheld land
    // serve nobody, and founding must not take them along unasked.
    ResetPlacement(placement);
    // Written after the reset, which sets the land to -1 and the mode to kPlacementNone.
    placement->land = land;
    placement->mode = kPlacementCapital;
    state->mode = kAlliancePlacement;
    outcome.help = kHelpPlacementEmpty;
    return outcome;
  }
  if (event == 1) {
    state->mode = kAllianceInfluencePicked;
    state->pickedInfluence = influence;
    outcome.help = kHelpInfluencePicked;
    return outcome;
  }
  if (event != 4) return outcome;
  // The mode decides which codes the slots receive: at the capital slot 0 is given code 1, in
  // another land code 4 (GetPlacementDefaultCode).
  int32_t mode = kPlacementOtherLand;
  if (GetInfluenceCapitalLand(influence) == land) {
    mode = kPlacementCapital;
  } else if (GetLandHolderRuler(land) == GetLandHolder(land) &&
             CountInfluencePosition4Officers(influence) > kLandLordLimit) {
    // Placing officers here makes a further land lord.
    outcome.text = kTextTooManyLandLords;
    return outcome;
  }
  // The help below depends on whether the land already has officers, so the window must be filled
  // before it is asked.
  FillLandPlacement(placement, land, mode);
  state->mode = kAlliancePlacement;
  outcome.help = HasPlacementOfficer(placement) ? kHelpPlacementFilled : kHelpPlacementEmpty;
  return outcome;
}

InfluenceMapOutcome OnInfluencePickedEvent(CEditScenarioAllianceState* state, int32_t event, int32_t land) {
  InfluenceMapOutcome outcome;
  const int32_t picked = state->pickedInfluence;
  const bool ownLand = HolderInfluence(land) == picked;
  // Looks the holder up again instead of using ownLand, which was read before event 1 handed the
  // land over; after a successful assignment the two differ.
  const auto pickedHelp = [&] { return HolderInfluence(land) == picked ? kHelpInfluencePicked : kHelpLandElsewhere; };
  if (event == 1) {
    // The mode stays as it is after a decide, so several lands can be handed to the picked
    // influence in a row until cancel.
    outcome.sound = AssignLandToInfluence(picked, land) ? kSoundDecide : kSoundRefused;
    outcome.help = pickedHelp();
  } else if (event == 2) {
    state->mode = kAllianceBrowse;
    outcome.help = kHelpBrowseOwn;
  } else if (event == 3 && ownLand) {
    // Only the question is raised here. The influence is dissolved by ConfirmDissolveInfluence
    // once the answer has come, and until then the mode must stay kAllianceInfluencePicked.
    outcome.question = kTextDissolveInfluence;
  } else if (event == 4 && ownLand) {
    if (MoveInfluenceCapital(picked, land)) {
      outcome.sound = kSoundDecide;
      outcome.refreshLand = true;
    } else {
      outcome.sound = kSoundRefused;
      outcome.text = kTextCapitalMoveRefused;
    }
  } else if (event == 12 && ownLand) {
    if (StepInfluenceType(picked)) outcome.sound = kSoundDecide;
  } else if (IsCursorEvent(event)) {
    outcome.refreshLand = true;
    outcome.help = pickedHelp();
  }
  return outcome;
}

InfluenceMapOutcome OnLandLordPickedEvent(CEditScenarioAllianceState* state, int32_t event, int32_t land) {
  InfluenceMapOutcome outcome;
  if (event == 1) {
    // Accepted or refused, the officer stays picked and the next land can be tried; cancel is what
    // leads back to browsing.
    outcome.sound = AssignLandToOfficer(land, state->pickedOfficer) ? kSoundDecide : kSoundRefused;
  } else if (event == 2) {
    state->mode = kAllianceBrowse;
    outcome.help = kHelpBrowseOwn;
  } else if (IsCursorEvent(event)) {
    outcome.refreshLand = true;
    outcome.help = kHelpLandLordPicked;
  }
  return outcome;
}

}  // namespace

// With a placement open or the editor idle, no case matches and the empty outcome is returned, so
// the map cannot change anything underneath the placement window.
InfluenceMapOutcome OnInfluenceMapEvent(CEditScenarioAllianceState* state, CEditBushouPositionWin* placement,
                                        int32_t event, int32_t land) {
  if (state == nullptr || placement == nullptr || !IsMapLand(land)) return {};
  switch (state->mode) {
    case kAllianceBrowse:
      return OnBrowseEvent(state, placement, event, land);
    case kAllianceInfluencePicked:
      return OnInfluencePickedEvent(state, event, land);
    case kAllianceLandLordPicked:
      return OnLandLordPickedEvent(state, event, land);
    default:
      return {};
  }
}

// Holder and influence are read from the realm at this moment, so a placement has to be applied
// before this call for the help and the picked influence to reflect it.
int32_t EndPlacement(CEditScenarioAllianceState* state, const CEditBushouPositionWin* placement, bool pickLandLord) {
  if (state == nullptr || placement == nullptr) return -1;
  const int32_t land = placement->land;
  // Slot 0 holds the officer who will take further lands. When it is empty, the request to pick
  // him falls back to browsing.
  if (pickLandLord && IsOfficer(placement->slots[0].officer) && IsMapLand(land)) {
    state->mode = kAllianceLandLordPicked;
    state->pickedOfficer = placement->slots[0].officer;
    state->pickedInfluence = HolderInfluence(land);
    return kHelpLandLordPicked;
  }
  state->mode = kAllianceBrowse;
  return IsMapLand(land) && HolderInfluence(land) >= 0 ? kHelpBrowseOwn : kHelpBrowseUnheld;
}

// -------------------------------------------------------- the placement window

void ResetPlacement(CEditBushouPositionWin* window) {
  if (window == nullptr) return;
  for (PlacementSlot& slot : window->slots) slot = {};
  window->land = -1;
  window->mode = kPlacementNone;
  window->column = 0;
}

// The window is reset before the arguments are checked, so a refused call leaves it empty with
// land -1, not showing the previous land.
bool FillLandPlacement(CEditBushouPositionWin* window, int32_t land, int32_t mode) {
  if (window == nullptr) return false;
  ResetPlacement(window);
  if (!IsMapLand(land) || (mode != kPlacementCapital && mode != kPlacementOtherLand)) return false;
  window->land = land;
  window->mode = mode;
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer && count < kPlacementSlots; ++officer) {
    // An officer record without a person reads influence -1, which matches
    // a land held by nobody: the person test keeps such records out.
    if (GetRealmPersonOfficer(officer) == nullptr) continue;
    if (!UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(officer, land)) continue;
    // `count++` hands over the number of entries already present and then counts the new one; the
    // loop ends when all slots are taken.
    InsertByBushouPosition(window->slots, count++, PlacementSlot{officer, GetOfficerPosition(officer)},
                           [](const PlacementSlot& slot) { return slot.officer; });
  }
  return true;
}

// Slot 0 gets 4 in a land that is not the capital and 1 otherwise; each further slot starts at 5,
// the one code several slots may share.
int32_t GetPlacementDefaultCode(int32_t mode, int32_t slot) {
  if (slot != 0) return 5;
  return mode == kPlacementOtherLand ? 4 : 1;
}

void MovePlacementColumn(CEditBushouPositionWin* window, int32_t step) {
  if (window == nullptr) return;
  // Stepping left from column 0 lands on the last slot, and right from the last on column 0.
  window->column = WrapIndex(window->column + step, kPlacementSlots);
}

// Walks the ten codes in the direction of `step` and stops at the first open one: 5 is open at all
// times, 2 and 3 only while no other slot has them. From 5 upwards the walk passes 6 to 9, 0 and 1
// and takes 2 if it is unused. Slot 0 and lands other than the capital keep their codes.
bool StepPlacementCode(CEditBushouPositionWin* window, int32_t step) {
  if (window == nullptr || window->mode != kPlacementCapital || (step != 1 && step != -1)) return false;
  const int32_t column = window->column;
  if (column < 1 || column >= kPlacementSlots) return false;
  PlacementSlot& slot = window->slots[column];
  if (slot.officer == -1) return false;
  int32_t code = WrapIndex(slot.position, kPositionCodes);
  for (int32_t tries = 0; tries < kPositionCodes; ++tries) {
    code = WrapIndex(code + step, kPositionCodes);
    const bool open = ((code == 2 || code == 3) && !OtherSlotHasCode(window, column, code)) || code == 5;
    if (!open) continue;
    // The walk came round to the code it began with: with 2 and 3 both used elsewhere, a slot at 5
    // finds only 5 again, and nothing has changed.
    if (code == slot.position) return false;
    slot.position = code;
    return true;
  }
  return false;
}

bool IsInPlacement(const CEditBushouPositionWin* window, int32_t officer) {
  // Empty slots hold -1 as well, so asking for -1 would otherwise match the first of them.
  if (window == nullptr || officer == -1) return false;
  for (const PlacementSlot& slot : window->slots) {
    if (slot.officer == officer) return true;
  }
  return false;
}

bool PutPlacementOfficer(CEditBushouPositionWin* window, int32_t officer) {
  if (window == nullptr || window->column < 0 || window->column >= kPlacementSlots) return false;
  if (officer != -1 && !IsOfficer(officer)) return false;
  PlacementSlot& slot = window->slots[window->column];
  // An officer may stand in one slot only. Putting him into the slot he already occupies is
  // allowed and merely sets his code back to the default.
  if (officer != -1 && officer != slot.officer && IsInPlacement(window, officer)) return false;
  slot.officer = officer;
  // A replacement does not inherit the code of the officer before him: at the capital, a newcomer
  // in column 2 starts at 5 even if the slot had code 3.
  slot.position = officer == -1 ? -1 : GetPlacementDefaultCode(window->mode, window->column);
  return true;
}

bool ClearPlacementSlot(CEditBushouPositionWin* window) {
  if (window == nullptr || window->column < 0 || window->column >= kPlacementSlots) return false;
  PlacementSlot& slot = window->slots[window->column];
  if (slot.officer == -1) return false;
  // The other slots do not move up. Emptying slot 0 therefore leaves a placement that
  // CanApplyPlacement refuses until it is filled again.
  slot = {};
  return true;
}

bool HasPlacementOfficer(const CEditBushouPositionWin* window) {
  if (window == nullptr) return false;
  for (const PlacementSlot& slot : window->slots) {
    if (slot.officer != -1) return true;
  }
  return false;
}

// A leader alone is not enough: slot 0 and at least one further slot must be filled.
bool CanApplyPlacement(const CEditBushouPositionWin* window) {
  if (window == nullptr || window->slots[0].officer == -1) return false;
  for (int32_t slot = 1; slot < kPlacementSlots; ++slot) {
    if (window->slots[slot].officer != -1) return true;
  }
  return false;
}

bool ApplyPlacement(const CEditBushouPositionWin* window) {
  if (!CanApplyPlacement(window)) return false;
  int32_t officers[kPlacementSlots];
  int32_t codes[kPlacementSlots];
  for (int32_t slot = 0; slot < kPlacementSlots; ++slot) {
    // Empty slots are passed along as officer -1, so that index 0 stays the leader and every code
    // keeps its officer's index.
    officers[slot] = window->slots[slot].officer;
    codes[slot] = window->slots[slot].position;
  }
  return PlaceLandOfficers(window->land, kPlacementSlots, officers, codes);
}

bool CEditBushouPositionWin::OnPadBit20(bool fresh) {
  // Only answers whether the press counts, namely a fresh one on an occupied slot; the slot itself
  // is not changed here.
  return fresh && column >= 0 && column < kPlacementSlots && slots[column].officer != -1;
}

bool CEditBushouPositionWin::OnPadBit3() { return CanApplyPlacement(this); }

bool CEditBushouPositionWin::CanStepCode() const {
  // Repeats the entry conditions of StepPlacementCode apart from the step itself; the two must be
  // changed together, or a step would be offered that is then refused.
  return mode == kPlacementCapital && column >= 1 && column < kPlacementSlots && slots[column].officer != -1;
}

namespace {

constexpr float kMapRowGlyph = 22.0f;
constexpr float kMapRowPitch = 34.0f;
constexpr int32_t kMapTextColour = 0;
constexpr int32_t kMapCursorColour = 5;
constexpr int32_t kMapBlinkTicks = 60;

}  // namespace

void CEditBushouPositionWin::DrawContents() {
  char count[8];
  std::snprintf(count, sizeof count, "%3d", column + 1);
  QueueFontText(&header_, x + 16.0f, y + 12.0f, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                IsMapLand(land) ? GetLandName(land) : "", 0.0f);
  // With the focus, the cursor row is coloured for pulse 0..29 and plain for 30..59. Without it
  // the row stays coloured and does not blink.
  const bool blinkOff = focused && (pulse % kMapBlinkTicks) >= kMapBlinkTicks / 2;
  for (int32_t slot = 0; slot < kPlacementSlots; ++slot) {
    const PlacementSlot& entry = slots[slot];
    const bool cursor = slot == column && !blinkOff;
    const float rowY = y + 48.0f + kMapRowPitch * slot;
    const int32_t colour = cursor ? kMapCursorColour : kMapTextColour;
    QueueFontText(&lines_[slot][0], x + 16.0f, rowY, kMapRowGlyph, colour, TEXT_ALIGN_LEFT,
                  entry.officer == -1 ? "" : GetScenarioOfficerName(entry.officer), 0.0f);
    QueueFontText(&lines_[slot][1], x + 260.0f, rowY, kMapRowGlyph, colour, TEXT_ALIGN_LEFT,
                  entry.officer == -1 ? "" : GetPositionName(entry.position), 0.0f);
  }
}

// ---------------------------------------------------- the land officers window

void CEditKingdomBushouWin::DrawContents() {
  char pages[16];
  // `page` counts from 0 and is shown from 1, so the first of three pages reads 001/003 and an
  // empty list 001/001.
  std::snprintf(pages, sizeof pages, "%03d/%03d", page + 1, GetLandOfficerPageCount(this));
  QueueFontText(&header_[0], x + 16.0f, y + 12.0f, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                IsMapLand(land) ? GetLandName(land) : "", 0.0f);
  QueueFontText(&header_[1], x + width - 16.0f, y + 12.0f, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_RIGHT, pages, 0.0f);
  const int32_t influence = IsMapLand(land) ? HolderInfluence(land) : -1;
  const InfluenceRecord* record = influence < 0 ? nullptr : InfluenceOf(influence);
  const int32_t typeText = record != nullptr ? GetInfluenceTypeText(record->scenarioValue) : 0;
  // The label and the type's name appear together or not at all. A typeText of 0 means no
  // influence or an unknown type, and the wandering and free lists do not show the type.
  const bool showType = listMode == kLandListInfluence && typeText != 0;
  QueueFontText(&header_[2], x + 16.0f, y + 44.0f, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                showType ? GetSystemText(kInfluenceTypeLabelText) : "", 0.0f);
  QueueFontText(&header_[3], x + 200.0f, y + 44.0f, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                showType ? GetSystemText(typeText) : "", 0.0f);
  for (int32_t row = 0; row < kLandOfficerPageRows; ++row) {
    const int32_t at = page * kLandOfficerPageRows + row;
    // Rows beyond the last officer get -1 and are drawn with empty text, as on a last page that is
    // only partly filled.
    const int32_t officer = at < count ? officers[at] : -1;
    const float rowY = y + 80.0f + kMapRowPitch * row;
    QueueFontText(&lines_[row][0], x + 16.0f, rowY, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                  officer == -1 ? "" : GetScenarioOfficerName(officer), 0.0f);
    QueueFontText(&lines_[row][1], x + 260.0f, rowY, kMapRowGlyph, kMapTextColour, TEXT_ALIGN_LEFT,
                  officer == -1 ? "" : GetPositionName(GetOfficerPosition(officer)), 0.0f);
  }
}

namespace {

// The influence list takes what the other two leave: officers who are neither in one of the two
// wandering positions nor in position 9, the free one.
bool TakenByListMode(int32_t officer, int32_t listMode) {
  const int32_t position = GetOfficerPosition(officer);
  const bool wandering = position == kWanderingLeaderPosition || position == kWanderingMemberPosition;
  const bool free = position == 9;
  switch (listMode) {
    case kLandListInfluence:
      return !wandering && !free;
    case kLandListWandering:
      return wandering;
    default:
      return free;
  }
}

}  // namespace

// An invalid land or mode empties the list and also sets listMode back to kLandListInfluence, so a
// caller that wants an empty list of another kind has to set the mode afterwards. The page returns
// to the first in every case.
void FillLandOfficers(CEditKingdomBushouWin* window, int32_t land, int32_t listMode) {
  if (window == nullptr) return;
  for (int32_t& officer : window->officers) officer = -1;
  window->count = 0;
  window->page = 0;
  const bool valid = IsMapLand(land) && listMode >= kLandListInfluence && listMode <= kLandListFree;
  window->land = valid ? land : -1;
  window->listMode = valid ? listMode : kLandListInfluence;
  if (!valid) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetRealmPersonOfficer(officer) == nullptr) continue;
    if (!UiFilteringFunc::IsInLand(officer, land) || !TakenByListMode(officer, listMode)) continue;
    InsertByBushouPosition(window->officers, window->count++, officer, [](int32_t entry) { return entry; });
  }
}

int32_t GetLandOfficerPageCount(const CEditKingdomBushouWin* window) {
  // An empty list still has one page, which keeps the divisor in TurnLandOfficerPage above zero.
  // Otherwise the division rounds up: exactly one full page gives 1, one officer more gives 2.
  if (window == nullptr || window->count <= 0) return 1;
  return (window->count - 1) / kLandOfficerPageRows + 1;
}

void TurnLandOfficerPage(CEditKingdomBushouWin* window, int32_t step) {
  if (window == nullptr) return;
  window->page = WrapIndex(window->page + step, GetLandOfficerPageCount(window));
}

int32_t GetInfluenceTypeText(int32_t type) {
  // The texts run against the types: type 0 is text 905 and type 3 is 902. Outside 0..3 the answer
  // is 0, which the land officers window takes as nothing to show.
  return type >= 0 && type < kInfluenceTypes ? 905 - type : 0;
}

// ------------------------------------------------------------ the scenario menu

ScenarioMenuOutcome OnScenarioMenuEvent(CEditScenarioMenuState* state, int32_t event, int32_t item) {
  ScenarioMenuOutcome outcome;
  // An open item, an unanswered question or a running save each block the menu, so no two of them
  // can be started on top of one another.
  if (state == nullptr || state->openItem >= 0 || state->question != 0 || state->saving) return outcome;
  switch (event) {
    case 1:
      if (item < 0 || item > kScenarioMenuFinishItem) return outcome;
      state->refresh = false;
      if (item < kScenarioMenuFinishItem) {
        state->openItem = item;
        outcome.opened = item;
        return outcome;
      }
      // Finishing starts with the land check. Any text it returns goes to the caller and no save
      // begins; only 0 sets `saving`, which then holds the menu until EndScenarioSave.
      outcome.text = ValidateScenarioLands();
      if (outcome.text == 0) {
        state->saving = true;
        outcome.startSave = true;
      }
      return outcome;
    case 2:
      state->question = kTextQuitScenarioEdit;
      return outcome;
    case 3:
      state->explanationShown = !state->explanationShown;
      return outcome;
    case 11:
      // Moves the cursor to the finish item without choosing it; a decide is still needed.
      state->cursor = kScenarioMenuFinishItem;
      return outcome;
    default:
      return outcome;
  }
}

int32_t ReturnToScenarioMenu(CEditScenarioMenuState* state) {
  if (state == nullptr) return -1;
  // Taken before the reset, so the caller learns which editor has just closed; -1 means that none
  // was open.
  const int32_t item = state->openItem;
  state->openItem = -1;
  state->refresh = true;
  return item;
}

bool ConfirmQuitScenarioEdit(CEditScenarioMenuState* state, int32_t answer) {
  if (state == nullptr || state->question != kTextQuitScenarioEdit) return false;
  // Any answer ends the question and frees the menu again; 2 alone confirms the quit.
  state->question = 0;
  return answer == 2;
}

bool EndScenarioSave(CEditScenarioMenuState* state, bool succeeded) {
  if (state == nullptr || !state->saving) return false;
  // The menu accepts events again even when the save failed, so the player can go on editing or
  // try once more.
  state->saving = false;
  return succeeded;
}

int32_t ListRulerOverviewInfluences(int32_t* influences) {
  int32_t count = 0;
  for (int32_t influence = 0; influence < kRulerOverviewInfluences; ++influence) {
    if (!IsOfficer(GetInfluenceRuler(influence))) continue;
    // Influences without a ruler are skipped, so the numbers are packed from index 0. A null array
    // only counts; any other needs room for kRulerOverviewInfluences entries.
    if (influences != nullptr) influences[count] = influence;
    ++count;
  }
  return count;
}

namespace {
// The created officers the realm holds: persons 850..1699.
constexpr int32_t kRulerCreatedLast = 1699;
}  // namespace

bool GetRulerOverviewCell(int32_t influence, RulerOverviewCell* out) {
  if (out == nullptr) return false;
  *out = RulerOverviewCell{};
  const InfluenceRecord* record = IsInfluenceNumber(influence) ? InfluenceOf(influence) : nullptr;
  if (record == nullptr) return false;
  // A colour out of range leaves the swatch at the default set above instead of failing the whole
  // cell.
  if (record->colour >= 0 && record->colour < kScenarioLandCount) out->swatch = record->colour;
  // An influence with a name of its own returns here; the ruler's name and the special text colour
  // apply only to those without one.
  if (record->nameId >= 0 && record->nameId < kInfluenceNameIdLimit) {
    out->name = FormatInfluenceName(influence);
    return true;
  }
  const int32_t ruler = GetInfluenceRuler(influence);
  out->name = GetScenarioOfficerName(ruler);
  const EditOfficerData* created =
      ruler >= kEditOfficerEntryPerson && ruler <= kRulerCreatedLast
          ? GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), ruler - kEditOfficerEntryPerson)
          : nullptr;
  // A created ruler whose reference points at an existing character gets the copy colour. For a
  // ruler outside the created range `created` is null, and the name keeps its default colour.
  if (created != nullptr && created->reference >= 0 && created->reference < kCharacterCount) {
    out->textColour = kRulerNameCopyColour;
  }
  return true;
}

// ---------------------------------------------------------------- the area menu

void StartScenarioAreaMenu(CEditScenarioAreaMenuState* state) {
  if (state == nullptr) return;
  state->openEditor = kAreaEditorNone;
  state->colourRefresh = true;
  state->question = 0;
}

void CloseScenarioAreaMenu(CEditScenarioAreaMenuState* state) {
  if (state == nullptr) return;
  state->colourRefresh = false;
  state->openEditor = kAreaEditorNone;
  state->question = 0;
}

AreaMenuOutcome OnScenarioAreaMenuEvent(CEditScenarioAreaMenuState* state, CEditScenarioAllianceState* influences,
                                        int32_t event, int32_t item) {
  AreaMenuOutcome outcome;
  // The influence editor's state is required for every event, although only opening that editor
  // uses it.
  if (state == nullptr || influences == nullptr || state->openEditor != kAreaEditorNone || state->question != 0) {
    return outcome;
  }
  if (event == 1 && item >= kAreaEditorInfluences && item <= kAreaEditorFree) {
    state->openEditor = item;
    outcome.opened = item;
    if (item == kAreaEditorInfluences) {
      // The influence editor has its own colouring in RefreshInfluenceMap; a plain refresh would
      // bring back the lands it takes out of the mask while a land lord is picked.
      state->colourRefresh = false;
      StartInfluenceEditor(influences);
    }
  } else if (event == 2) {
    outcome.ended = true;
  } else if (event == 3) {
    state->question = kTextClearScenarioMapQuestion;
  } else if (event == 4) {
    int32_t lands[kScenarioLandCount];
    // Only the number of unheld lands matters here. When every land is held, nothing is
    // distributed and `distributed` keeps its default.
    if (CollectUnheldLands(lands) > 0) outcome.distributed = DistributeLandsRandomly();
  }
  return outcome;
}

bool ConfirmClearScenarioMap(CEditScenarioAreaMenuState* state, int32_t answer) {
  if (state == nullptr || state->question != kTextClearScenarioMapQuestion) return false;
  // Cleared ahead of the answer test, so declining also lets the area menu react again.
  state->question = 0;
  if (answer != 2) return false;
  (void)ResetRealmAssignments();
  return true;
}

int32_t ReturnToScenarioAreaMenu(CEditScenarioAreaMenuState* state, CEditScenarioAllianceState* influences) {
  if (state == nullptr) return kAreaEditorNone;
  const int32_t editor = state->openEditor;
  state->openEditor = kAreaEditorNone;
  state->colourRefresh = true;
  // Only the influence editor keeps state outside its windows that has to be put back; the number
  // of the closed editor was read before openEditor was cleared.
  if (editor == kAreaEditorInfluences) ResetInfluenceEditor(influences);
  return editor;
}
