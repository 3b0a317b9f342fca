/*
 * Shows a list of officers beside a detail panel, and swaps both for a costume list when the
 * player asks for it. Events from the two lists come in through small free functions that lead to
 * OnListEvent and OnCostumeClosed; these mirror each other, each closing one side, moving focus
 * and input, and opening the other. The detail panel is not added as a child, so this window has
 * to pass update and draw calls on to it itself. A list line prepares its texts in Update and lays
 * them out in Draw.
 */
#include "game/realm/screens/dominy_info_ally_window.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/dominy_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeButton20 = 3;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// Line colours.
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourDisabled = 5;
constexpr int32_t kColourBandNumber = 11;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kLineLayer = 0;
constexpr float kNameX = 120.0f;
constexpr float kNameY = 14.0f;
constexpr float kTextGlyph = 24.0f;
constexpr float kBandNumberGlyph = 22.0f;
constexpr Point2D kPositionIconAt{37.0f, 6.0f};
constexpr Point2D kBandIconAt{274.0f, 12.0f};
constexpr Point2D kBandNumberAt{301.0f, 15.0f};
constexpr Point2D kStandingAt{377.0f, 15.0f};

// Position icons are the mark sheet's entries 6.. for positions 0..9; the
// band icons and numbers run symmetric about the middle band.
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kBandIcons[] = {5, 5, 6, 7, 7};
constexpr int32_t kBandNumbers[] = {2, 1, 0, 1, 2};
constexpr int32_t kBands = 5;

// Null text is laid as an empty string. The font is shown again at the end, because an earlier
// draw may have hidden it, as happens to the band number.
void LayFont(CPrimFont* font, Point2D at, float glyph, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{glyph, glyph}, colour, 0, kTextShadowColour);
  context.alignment = TEXT_ALIGN_LEFT;
  font->SetString(&context, text != nullptr ? text : "", true, 0.0f);
  font->SetHidden(false);
}

// The column heads of the index.
constexpr int32_t kVirtueHeadText = 741;
constexpr int32_t kFriendshipHeadText = 795;

// The scene's viewed actor while a costume preview runs (the preview
// actor) and at rest.
constexpr int32_t kViewedPreview = 0;
constexpr int32_t kViewedResting = 150;

// A null focus slot counts as no running screen; Open then leaves the screen guide alone.
bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }
void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }
// The lower bound also turns away the -1 that an empty list gives as its current item.
bool HasCostumeChoice(int32_t officer) { return officer >= 0 && officer < kCostumeStoredOfficers; }

void OnAllyListEvent(void* window, int32_t code) {
  // SetUp registers the window itself as the target, so the cast must name the same class.
  if (window != nullptr) static_cast<CDominyInfoAllyWindow*>(window)->OnListEvent(code);
}
void OnAllyCostumeClosed(void* window) {
  if (window != nullptr) static_cast<CDominyInfoAllyWindow*>(window)->OnCostumeClosed();
}

}  // namespace

// ------------------------------------------------- the list line and index ---

void CUiLineDominyBushouVirtueAndFriendship::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  // Both texts are emptied first, so a line whose id is no officer does not keep those of its
  // previous one.
  name = "";
  standing = "";
  if (!IsOfficer(officer)) return;
  name = GetOfficerLineName(officer);
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record != nullptr && officer != GetPlayerOfficerIndex()) standing = GetOfficerStandingText(record->live.rank);
}

void CUiLineDominyBushouVirtueAndFriendship::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  bandNumber = 0;
  if (!IsOfficer(officer)) return;
  // Disabled wins over the cursor. A marked line changes only its name: on the cursor line the
  // name is drawn in 5 while the standing stays in 0.
  const int32_t colour = disabled ? kColourDisabled : cursor ? kColourCursor : kColourLine;
  const Point2D origin{x, y};
  auto at = [&origin](Point2D offset) { return Point2D{origin.x + offset.x, origin.y + offset.y}; };

  const int32_t position = GetOfficerPosition(officer);
  if (position >= 0 && position < kPositions) {
    // Position 3 gives sheet entry 9. A position outside the range hides the icon, which would
    // otherwise keep the picture from an earlier draw.
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + position, at(kPositionIconAt), 1.0f);
  } else {
    prims.positionIcon.SetHidden(true);
  }
  const int32_t band = GetOfficerValueBand(officer);
  // A band outside 0..4 is shown as the middle one, 5 / 2 = 2, which has icon 6 and no number.
  // This also keeps both table lookups in range.
  const int32_t shownBand = band >= 0 && band < kBands ? band : kBands / 2;
  SetSheetSprite(&prims.bandIcon, WINDOW_SHEET_COMMON, kBandIcons[shownBand], at(kBandIconAt), 1.0f);
  bandNumber = kBandNumbers[shownBand];
  if (bandNumber != 0) {
    char digits[16];
    FormatText(digits, sizeof(digits), "%w", bandNumber);
    LayFont(&prims.bandNumber, at(kBandNumberAt), kBandNumberGlyph, kColourBandNumber, digits);
  } else {
    prims.bandNumber.SetHidden(true);
  }
  LayFont(&prims.standing, at(kStandingAt), kTextGlyph, colour, standing);
  LayFont(&prims.name, at(Point2D{kNameX, kNameY}), kTextGlyph, marked ? kColourDisabled : colour, name);
  // Pushes the whole struct as one range, from its first member to its end. positionIcon must
  // therefore stay first, and a new primitive placed in AllyLinePrims is drawn without another
  // push.
  PushDrawEntry(&prims.positionIcon, &prims + 1, kLineLayer);
}

void CUiIndexDominyBushouVirtueAndFriendship::SetUp() {
  struct Head {
    float x, y;
    int32_t text;  // system text row, -1 none
    float width;
  };
  // The first head has no text but still takes an entry with its own position and width, so the
  // name column keeps its place in the index.
  constexpr Head kHeads[] = {{115.0f, 6.0f, -1, 96.0f},
                             {270.0f, 6.0f, kVirtueHeadText, 48.0f},
                             {348.0f, 6.0f, kFriendshipHeadText, 72.0f}};
  int32_t i = 0;
  for (const Head& head : kHeads) {
    ListIndexEntry& entry = entryStore[i++];
    entry.x = head.x;
    entry.y = head.y;
    entry.text = head.text >= 0 ? GetSystemText(head.text) : "";
    entry.width = head.width;
  }
  // Three heads are drawn; the fourth entry stays empty.
  entryCount = i;
}

// --------------------------------------------------------------- the list ---

bool CUiAllyBushouListWin::OnPadBit20(bool) { return HasCostumeChoice(GetCurrentItem()); }

// ------------------------------------------------------------- the window ---

CDominyInfoAllyWindow::~CDominyInfoAllyWindow() {
  // The panel is given back through the function stored with it, not through the services current
  // at this moment.
  if (detail != nullptr && releaseDetail != nullptr) releaseDetail(detail);
}

CDominyWindowBase* CDominyInfoAllyWindow::Detail() const { return detail != nullptr ? detail->Window() : nullptr; }

void CDominyInfoAllyWindow::SetUp() {
  // The panel is made once and kept if SetUp runs again. When the services return null, the window
  // works without it and a later SetUp asks again.
  if (detail == nullptr) {
    // The release is taken with the panel: the services in place when the
    // window goes may be others.
    const RealmServices& realm = GetRealmServices();
    detail = realm.createOfficerDetailPanel();
    releaseDetail = realm.destroyOfficerDetailPanel;
  }
  list.SetUp();
  if (!IsChild(&list)) AddChild(&list);
  SetInputChild(&list);
  list.eventTarget = this;
  list.eventHandler = &OnAllyListEvent;
  if (CDominyWindowBase* panel = Detail()) {
    panel->x = kAllyDetailX;
    panel->y = kAllyDetailY;
    panel->width = kAllyDetailWidth;
    panel->height = kAllyDetailHeight;
    // No officer is named yet; the first OnUpdate with a filled list supplies one.
    detail->ShowOfficer(-1, kAllyDetailPad, kAllyDetailMode);
  }
  list.x = kAllyListX;
  list.y = kAllyListY;
  if (!IsChild(&costumeList)) AddChild(&costumeList);
  costumeList.SetUp();
  // Same place as the officer list, since the two take turns on the screen.
  costumeList.x = kAllyListX;
  costumeList.y = kAllyListY;
  SetWindowCallback(&costumeList, this, &OnAllyCostumeClosed);
}

void CDominyInfoAllyWindow::TearDown() {
  // Only the children are detached. The detail panel stays until the destructor, so a later SetUp
  // finds it and uses it again.
  RemoveChild(&costumeList);
  RemoveChild(&list);
  ClearInputChild();
}

void CDominyInfoAllyWindow::ShowHelpForCursor() {
  SetHelpOwner(HasCostumeChoice(list.GetCurrentItem()) ? kAllyHelpCostume : kAllyHelp);
}

void CDominyInfoAllyWindow::Open(int32_t open, int32_t, int32_t guide) {
  CDominyWindowBase* panel = Detail();
  if (open != 0) {
    list.Activate(kAllyListOpenKind);
    if (panel != nullptr) panel->Activate(kAllyDetailOpenKind);
    // Rebuilt at each opening, so changes in who serves the player's influence are picked up. The
    // rebuild comes before the help message below, which depends on the officer under the cursor.
    list.RebuildList();
  } else {
    list.Deactivate(kAllyListCloseKind);
    if (panel != nullptr) panel->Deactivate(kAllyDetailCloseKind);
    if (IsScreenRunning()) {
      CloseScreenGuide(false);
      GetUiServices().releaseCurrentMessage(false);
    }
  }
  // Comes after both branches, so when closing with guide set, the help message just released is
  // claimed again.
  if (guide != 0) {
    if (IsScreenRunning()) SetScreenGuideEntry(0, kAllyGuideEntry, -1);
    ShowHelpForCursor();
  }
}

void CDominyInfoAllyWindow::OnUpdate() {
  if (detail == nullptr) return;
  // An empty list reads -1 under the cursor: the panel keeps its officer.
  const int32_t officer = list.GetCurrentItem();
  detail->ShowOfficer(IsOfficer(officer) ? officer : -1, kAllyDetailPad, kAllyDetailMode);
  // Steps the panel after its officer has been set, so the step already works on the officer now
  // under the cursor.
  detail->Window()->Update();
}

void CDominyInfoAllyWindow::OnDraw() {
  if (CDominyWindowBase* panel = Detail()) panel->Draw();
}

void CDominyInfoAllyWindow::OnDrawLate() {
  if (CDominyWindowBase* panel = Detail()) panel->DrawLate();
}

void CDominyInfoAllyWindow::OnListEvent(int32_t code) {
  if (code == kCodeCancel) {
    // The window does not close itself on cancel; it only tells its owner.
    CallWindowCallback(this);
    return;
  }
  // Codes 13 to 16 are cursor moves. The help message has to follow them, since moving from
  // officer 99 to officer 100, for example, changes it from 95 to 1.
  if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    ShowHelpForCursor();
    return;
  }
  if (code != kCodeButton20) return;
  // The list offers the button only on an officer with a costume choice.
  const int32_t officer = list.GetCurrentItem();
  // Focus leaves the officer list before the costume list takes it further down, so the two do not
  // hold it together.
  list.SetFocusWindow(false);
  list.Deactivate(kAllyListCloseKind);
  if (CDominyWindowBase* panel = Detail()) panel->Deactivate(kAllyDetailCloseKind);
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  // The preview is reset before the scene is pointed at the preview actor.
  ops.resetActorPreview();
  ops.setSceneBlockWord(kViewedPreview);
  costumeList.SetFocusWindow(true);
  SetInputChild(&costumeList);
  costumeList.Activate(kAllyCostumeOpenKind);
  // The costumes are named after the officer and filtered by his row
  // (which rebuilds the list); a cancel goes back to his stored costume.
  costumeList.officer = officer;
  SetCostumeListSubject(officer);
  // Comes after the officer and the name subject are set, because the rebuild it causes should
  // find both in place.
  costumeList.SetFilterParam(officer);
  SetHelpOwner(kAllyHelpCostumeList);
}

void CDominyInfoAllyWindow::OnCostumeClosed() {
  costumeList.SetFocusWindow(false);
  costumeList.Deactivate(kAllyCostumeCloseKind);
  // The costume list has deleted its preview actor; the views go back to
  // the residence.
  GetResidenceSceneOps().setSceneBlockWord(kViewedResting);
  // The list is opened without a rebuild, so its rows and cursor are as the player left them.
  list.Activate(kAllyListOpenKind);
  list.SetFocusWindow(true);
  SetInputChild(&list);
  if (CDominyWindowBase* panel = Detail()) panel->Activate(kAllyDetailOpenKind);
  // No check of the officer is needed here: the costume list opens only from one with a costume
  // choice, and the cursor has not moved since.
  SetHelpOwner(kAllyHelpCostume);
}
