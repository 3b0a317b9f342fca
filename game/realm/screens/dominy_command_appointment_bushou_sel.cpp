/*
 * Lets the player choose an officer from a filtered list, with a detail panel following the
 * choice. ConfigureAppointmentList decides which filters apply; the selection's Open then only
 * refreshes the influence and rebuilds, leaving the filter switches alone. The prefect window
 * joins such a selection to a land selection. The detail panel comes from the realm services and
 * may be absent, so its wrapper checks for null throughout. Set `help` before SetUp, since SetUp
 * hands the pointer on to the children.
 */
#include "game/realm/screens/dominy_command_appointment_bushou_sel.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/dominy_command_appointment_position_sel.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourDisabled = 5;
constexpr int32_t kLineLayer = 0;
constexpr Point2D kPositionIconAt{37.0f, 6.0f};
constexpr Point2D kNameAt{120.0f, 14.0f};
constexpr Point2D kLandAt{312.0f, 14.0f};
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kPositions = 10;
constexpr int32_t kNameHeadText = 932;
constexpr Point2D kHeadPanelAt{5.0f, 0.0f};
constexpr Point2D kHeadPanelSize{478.0f, 36.0f};
constexpr Point2D kNameHeadAt{276.0f, 6.0f};
constexpr float kHeadGlyph = 24.0f;
constexpr int32_t kHeadColour = 14;
constexpr int32_t kLastInfluence = 39;
constexpr int32_t kAppointmentDetailMode = 2;

void ShowHelpAtOnce(int32_t entry) { ShowGuideBar(entry, true); }

}  // namespace

// ------------------------------------------------------- the detail panel ---

AppointmentDetail::~AppointmentDetail() {
  // Nothing is released when no panel was ever created.
  if (panel != nullptr && release != nullptr) release(panel);
}

void AppointmentDetail::Acquire(CCtrlWindow* owner) {
  // A repeated call keeps the existing panel and only places it again, while a failed creation is
  // tried anew on the next call.
  if (panel == nullptr) {
    // The release is taken with the panel: the services in place when the
    // owner goes may be others.
    const RealmServices& realm = GetRealmServices();
    panel = realm.createOfficerDetailPanel();
    release = realm.destroyOfficerDetailPanel;
  }
  if (panel == nullptr) return;
  CDominyWindowBase* window = panel->Window();
  PlaceDominyWindow(window, kAppointmentDetailX, kAppointmentDetailY);
  window->width = kAppointmentDetailWidth;
  window->height = kAppointmentDetailHeight;
  if (owner != nullptr && !owner->IsChild(window)) owner->AddChild(window);
}

void AppointmentDetail::Show(int32_t shown, int32_t shownMode) {
  // `officer` keeps the last valid officer, but the panel is given the raw value: after Show(12)
  // and Show(-1), `officer` is still 12 while the panel was passed -1.
  if (IsOfficer(shown)) officer = shown;
  mode = shownMode;
  if (panel != nullptr) panel->ShowOfficer(shown, 0, shownMode);
}

void AppointmentDetail::Open(bool open) {
  if (panel == nullptr) return;
  if (open) {
    panel->Window()->Activate(kAppointmentDetailOpenKind);
  } else {
    panel->Window()->Deactivate(kAppointmentDetailCloseKind);
  }
}

// ---------------------------------------------------- the line and index ---

void CUiLineAppointmentBushouSelect::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  // Lines are refilled with other items, so both texts are cleared first; otherwise a line without
  // a valid officer or land would keep the previous text.
  name = "";
  landName = "";
  if (!IsOfficer(officer)) return;
  name = GetAppointmentOfficerName(officer);
  const int32_t land = GetOfficerLand(officer);
  if (land >= 0 && land < kLandCount) {
    const char* text = GetLandName(land);
    landName = text != nullptr ? text : "";
  }
}

void CUiLineAppointmentBushouSelect::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  // Disabled wins over the cursor: a disabled line under the cursor is drawn in colour 5, not 0.
  const int32_t colour = disabled ? kColourDisabled : cursor ? kColourCursor : kColourLine;
  auto at = [this](Point2D offset) { return Point2D{x + offset.x, y + offset.y}; };
  const int32_t position = GetOfficerPosition(officer);
  if (position >= 0 && position < kPositions) {
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + position, at(kPositionIconAt), 1.0f);
  } else {
    // The icon is the first primitive of the range pushed below, so it has to be hidden rather
    // than left out; otherwise the icon of an earlier officer would remain.
    prims.positionIcon.SetHidden(true);
  }
  LayAppointmentText(&prims.name, at(kNameAt), colour, name);
  LayAppointmentText(&prims.land, at(kLandAt), colour, landName);
  // Pushes everything from the icon to the end of the struct as one run, so the icon must stay its
  // first drawn member.
  PushDrawEntry(&prims.positionIcon, &prims + 1, kLineLayer);
}

void CUiAppointmentBushouListIndex::BeforeDraw() {
  SetupSheetSprite152(&heading.frame, {x + kHeadPanelAt.x, y + kHeadPanelAt.y}, kHeadPanelSize);
  heading.frame.SetHidden(false);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kNameHeadAt.x, y + kNameHeadAt.y}, TextPoint{kHeadGlyph, kHeadGlyph},
               kHeadColour, 0, 0);
  const char* caption = GetSystemText(kNameHeadText);
  heading.text.SetString(&context, caption != nullptr ? caption : "", false, 0.0f);
  heading.text.SetHidden(false);
  // Frame and caption go out as one run, which requires `frame` to be declared before `text` in
  // the heading.
  PushDrawEntry(&heading.frame, &heading.text + 1, kLineLayer);
}

// ------------------------------------------------------------- the list ---

void CUiAppointmentInfluenceBushouListDerivedWin::EnableFilter(int32_t slot, bool enabled) {
  CUiListBase* data = Data();
  // Without data or filters there is nothing to switch, and the list is not rebuilt either.
  if (data == nullptr || data->filtering == nullptr) return;
  if (CFilter* filter = data->filtering->GetFilter(slot)) filter->enabled = enabled;
  // Each switch rebuilds the list at once, so callers changing several filters pay for a rebuild
  // each time.
  RebuildList();
}

// -------------------------------------------------------- the selection ---

int32_t GetAppointmentListInfluence() {
  const int32_t influence = GetOfficerInfluence(GetPlayerOfficerIndex());
  // Keeps the filter parameter within 0..39: -1 becomes 0 and 45 would become 39.
  return influence < 0 ? 0 : influence > kLastInfluence ? kLastInfluence : influence;
}

// The pair is stored as well as passed on, so it can be set before or after SetUp, which copies
// the stored pair into the list again.
void CDominyCommandAppointmentBushouSel::SetListener(void* target, DominyEventHandler handler) {
  listenerTarget = target;
  listenerHandler = handler;
  list.eventTarget = target;
  list.eventHandler = handler;
}

void CDominyCommandAppointmentBushouSel::SetUp() {
  list.SetUp();
  if (!IsChild(&list)) AddChild(&list);
  list.eventTarget = listenerTarget;
  list.eventHandler = listenerHandler;
  list.help = help;
  PlaceDominyWindow(&list, kAppointmentListX, kAppointmentListY);
  detail.Acquire(this);
}

void CDominyCommandAppointmentBushouSel::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // The list and panel close before the input is dropped; the filters stay as they were for the
    // next opening.
    list.Deactivate(kAppointmentListCloseKind);
    detail.Open(false);
    ClearInputChild();
    return;
  }
  list.SetFilterParamAt(kAppointmentSlotInfluence, GetAppointmentListInfluence());
  list.RebuildList();
  list.Activate(kAppointmentListOpenKind);
  detail.Open(true);
  SetInputChild(&list);
  // Comes after the rebuild, so that the panel shows the current officer of the fresh list and not
  // one from the earlier contents.
  detail.Show(list.GetCurrentItem(), kAppointmentDetailMode);
  ShowHelpAtOnce(kAppointmentChooseHelp);
}

void ConfigureAppointmentList(CDominyCommandAppointmentBushouSel* selection, bool excludeMarshal,
                              bool excludeStrategist, int32_t allowedPrefect) {
  if (selection == nullptr) return;
  CUiAppointmentInfluenceBushouListDerivedWin& list = selection->list;
  list.SetFilterParamAt(kAppointmentSlotInfluence, GetAppointmentListInfluence());
  list.RebuildList();
  list.EnableFilter(kAppointmentSlotNotMarshal, excludeMarshal);
  list.EnableFilter(kAppointmentSlotNotStrategist, excludeStrategist);
  list.EnableFilter(kAppointmentSlotPrefect, true);
  // The parameter is set after its filter was switched on, so the rebuild inside EnableFilter
  // still ran with the old value. Only the last rebuild below sees all the settings together.
  list.SetFilterParamAt(kAppointmentSlotPrefect, allowedPrefect);
  // The land filter is switched off and its parameter reset to -1, so a land set for an earlier
  // use does not narrow this list.
  list.EnableFilter(kAppointmentSlotLand, false);
  list.SetFilterParamAt(kAppointmentSlotLand, -1);
  list.RebuildList();
}

// ---------------------------------------------------- the prefect window ---

void CDominyCommandAppointmentPrefectWindow::SetUp() {
  // The help pointer goes in before the selection's own SetUp, which passes it to its list.
  selection.help = help;
  selection.SetUp();
  if (!IsChild(&selection)) AddCtrlChild(&selection);
  landSel.help = help;
  landSel.landStates = landStates;
  landSel.SetUp();
  if (!IsChild(&landSel)) AddCtrlChild(&landSel);
}

// Leaves out the marshal and the strategist and gives the prefect filter this officer as its
// allowed one. Call it before Open, which uses prefectOfficer to fill the land states.
void CDominyCommandAppointmentPrefectWindow::SetPrefectTarget(int32_t officer, int32_t position) {
  prefectOfficer = officer;
  startPosition = position;
  ConfigureAppointmentList(&selection, true, true, officer);
}

void CDominyCommandAppointmentPrefectWindow::Open(int32_t open, int32_t, int32_t) {
  selection.Open(open, 0, 0);
  SetInputChild(&selection);
  // Filled afresh on each call, because the states depend on the player's influence and the
  // current target officer, and both can differ from the last time.
  FillAppointLandStates(landStates, GetOfficerInfluence(GetPlayerOfficerIndex()), prefectOfficer);
  ShowHelpAtOnce(kAppointmentChooseHelp);
}
