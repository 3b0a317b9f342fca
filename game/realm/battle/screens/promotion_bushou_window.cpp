/*
 * Runs the promotion screen: a list of officers with a detail panel beside it that follows the
 * cursor. The list reports its input to PromotionInput, which passes a decide or cancel to the
 * owner and on a move has TakeCurrentOfficer copy the current officer into promoteOfficer and the
 * panel. Which officers carry the candidate mark comes from one bit set shared by the whole
 * program, which the lines read at each draw.
 */
#include "game/realm/battle/screens/promotion_bushou_window.h"

// Sections: the candidates, the list line, the list, the window.

#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

constexpr int32_t kColourLine = 0;
constexpr int32_t kColourDisabled = 4;
constexpr int32_t kColourMarked = 5;
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kCandidateMarkEntry = 4;
constexpr int32_t kLineLayer = 0;
constexpr float kGlyph = 24.0f;
constexpr Point2D kPositionIconAt{37.0f, 6.0f};
constexpr Point2D kNameAt{120.0f, 14.0f};
constexpr Point2D kLandAt{300.0f, 14.0f};
constexpr Point2D kMarkAt{8.0f, 10.0f};
constexpr float kTitleHeight = 40.0f;
constexpr float kTitleTextDx = 16.0f;
constexpr float kTitleTextDy = 9.0f;
// The panel's words while it follows the list: pad 0, the shared mode.
constexpr int32_t kPanelPad = 0;
constexpr int32_t kPanelMode = 2;

void LayFont(CPrimFont* font, Point2D at, int32_t colour, const char* text) {
  (void)LayOutWindowText(font, at, kGlyph, colour, TEXT_ALIGN_LEFT, text);
}


}  // namespace

// ----------------------------------------------------------- the candidates ---

std::bitset<kPromotionOfficers>& PromotionCandidates() {
  // Built empty at the first call and kept until the program ends, so candidates set for one
  // opening are still there at the next unless someone clears them.
  static std::bitset<kPromotionOfficers> candidates;
  return candidates;
}

// IsOfficer has to come first, because the bit set's test throws for a position past its size.
bool IsPromotionCandidate(int32_t officer) { return IsOfficer(officer) && PromotionCandidates().test(officer); }

void SetPromotionCandidate(int32_t officer, bool candidate) {
  if (IsOfficer(officer)) PromotionCandidates().set(officer, candidate);
}

// ------------------------------------------------------------ the list line ---

void CUiLineDominyBushouPromotion::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  // The mark outranks the disabled state: a line with both gets colour 5, not 4. The colour is
  // chosen anew at each draw, so no update is needed after either flag changes.
  colour = marked ? kColourMarked : disabled ? kColourDisabled : kColourLine;
  const auto at = [this](Point2D offset) { return Point2D{x + offset.x, y + offset.y}; };
  const int32_t position = GetOfficerPosition(officer);
  if (position >= 0 && position < kPositions) {
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + position, at(kPositionIconAt), 1.0f);
  } else {
    prims.positionIcon.SetHidden(true);
  }
  // Hidden explicitly otherwise, because the line's sprite may still show the mark of the officer
  // it held before.
  if (IsPromotionCandidate(officer)) {
    SetSheetSprite(&prims.candidateMark, WINDOW_SHEET_MARK, kCandidateMarkEntry, at(kMarkAt), 1.0f);
  } else {
    prims.candidateMark.SetHidden(true);
  }
  LayFont(&prims.name, at(kNameAt), colour, GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer)));
  LayFont(&prims.land, at(kLandAt), colour, GetLandName(GetOfficerLand(officer)));
  // The range starts at positionIcon and runs to the end of prims, so a primitive declared ahead
  // of positionIcon would not be drawn.
  PushDrawEntry(&prims.positionIcon, &prims + 1, kLineLayer);
}

// ----------------------------------------------------------------- the list ---

void CDominyPromotionBushouListWin::DrawContents() {
  // Measured from the list's right edge, so the title follows when the list is moved or its width
  // changes.
  const float left = x + width + kPromotionTitleDx;
  SetupSheetSprite152(&title.frame, Point2D{left, y}, Point2D{kPromotionTitleWidth, kTitleHeight});
  LayFont(&title.text, Point2D{left + kTitleTextDx, y + kTitleTextDy}, kPromotionTitleColour,
          GetSystemText(kPromotionTitleRow));
  if (!Is2DDrawListFull()) PushDrawEntry(&title.frame, &title + 1, kDrawLayerAll);
  CListWindow::DrawContents();
}

// --------------------------------------------------------------- the window ---

void CDominyPromotionBushouWindow::SetUp() {
  list.SetUp();
  // The check lets SetUp run again without adding the list a second time.
  if (!IsChild(&list)) AddChild(&list);
  SetInputChild(&list);
  list.eventTarget = this;
  list.eventHandler = &PromotionInput;
  panel.SetUp();
  panel.x = kPromotionPanelX;
  panel.y = kPromotionPanelY;
  if (!IsChild(&panel)) AddChild(&panel);
  list.x = kPromotionListX;
  list.y = kPromotionListY;
}

void CDominyPromotionBushouWindow::TearDown() {
  RemoveChild(&list);
  RemoveChild(&panel);
  ClearInputChild();
  list.eventTarget = nullptr;
  list.eventHandler = nullptr;
}

void CDominyPromotionBushouWindow::Open(int32_t show, int32_t, int32_t) {
  if (show == 0) {
    list.Deactivate(CloseKindOf(list));
    panel.Deactivate(CloseKindOf(panel));
    return;
  }
  list.Activate(OpenKindOf(list));
  // The rebuild comes before TakeCurrentOfficer, which would otherwise read the current item of
  // the list as it was at the last opening.
  list.RebuildList();
  panel.Activate(OpenKindOf(panel));
  // No move has been reported yet at opening, so the panel gets its first officer here.
  TakeCurrentOfficer();
}

void CDominyPromotionBushouWindow::TakeCurrentOfficer() {
  const int32_t officer = static_cast<int32_t>(list.GetCurrentItem());
  // On an empty list the current item is no officer; promoteOfficer and the panel then keep what
  // they had.
  if (!IsOfficer(officer)) return;
  promoteOfficer = officer;
  panel.SetOfficer(officer, kPanelMode, kPanelPad);
}

void CDominyPromotionBushouWindow::PromotionInput(void* object, int32_t code) {
  auto* window = static_cast<CDominyPromotionBushouWindow*>(object);
  if (window == nullptr) return;
  if (code == kCodeDecide || code == kCodeCancel) {
    // Decide and cancel make the same call and nothing is closed here. The owner ends the screen
    // with Open(0), and promoteOfficer still holds the last officer taken.
    window->acceptListener.Call();
  } else if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    // Codes 13 to 16 arrive after a cursor move, so the current item is read again for the panel.
    window->TakeCurrentOfficer();
  }
}
