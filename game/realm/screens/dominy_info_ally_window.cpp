#include "game/realm/screens/dominy_info_ally_window.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/dominy_window.h"
#include "game/ui/font_system.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeButton20 = 3;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// Line colours.
constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kColourDisabled = 5;
constexpr float kNameX = 120.0f;
constexpr float kNameY = 14.0f;
constexpr float kNameGlyph = 24.0f;

// The column heads of the index.
constexpr int32_t kVirtueHeadText = 741;
constexpr int32_t kFriendshipHeadText = 795;

// The scene's viewed actor while a costume preview runs (the preview
// actor) and at rest.
constexpr int32_t kViewedPreview = 0;
constexpr int32_t kViewedResting = 150;

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }
void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }
bool HasCostumeChoice(int32_t officer) { return officer >= 0 && officer < kCostumeStoredOfficers; }

void OnAllyListEvent(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyInfoAllyWindow*>(window)->OnListEvent(code);
}
void OnAllyCostumeClosed(void* window) {
  if (window != nullptr) static_cast<CDominyInfoAllyWindow*>(window)->OnCostumeClosed();
}

}  // namespace

// ------------------------------------------------- the list line and index ---

void CUiLineDominyBushouVirtueAndFriendship::Update() {
  const int32_t officer = static_cast<int32_t>(item);
  const char* text = IsOfficer(officer) ? GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer)) : nullptr;
  name = text != nullptr ? text : "";
}

void CUiLineDominyBushouVirtueAndFriendship::Draw() {
  const int32_t colour = disabled ? kColourDisabled : cursor ? kColourCursor : kColourLine;
  QueueFontText(&nameFont, x + kNameX, y + kNameY, kNameGlyph, marked ? kColourDisabled : colour, TEXT_ALIGN_LEFT,
                name, 0.0f);
}

void CUiIndexDominyBushouVirtueAndFriendship::SetUp() {
  struct Head {
    float x, y;
    int32_t text;  // system text row, -1 none
    float width;
  };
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

bool CUiAllyBushouListWin::OnButton20(bool) { return HasCostumeChoice(GetCurrentItem()); }

// ------------------------------------------------------------- the window ---

CDominyInfoAllyWindow::~CDominyInfoAllyWindow() {
  if (detail != nullptr && releaseDetail != nullptr) releaseDetail(detail);
}

CDominyWindowBase* CDominyInfoAllyWindow::Detail() const { return detail != nullptr ? detail->Window() : nullptr; }

void CDominyInfoAllyWindow::SetUp() {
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
    detail->ShowOfficer(-1, kAllyDetailPad, kAllyDetailMode);
  }
  list.x = kAllyListX;
  list.y = kAllyListY;
  if (!IsChild(&costumeList)) AddChild(&costumeList);
  costumeList.SetUp();
  costumeList.x = kAllyListX;
  costumeList.y = kAllyListY;
  SetWindowCallback(&costumeList, this, &OnAllyCostumeClosed);
}

void CDominyInfoAllyWindow::TearDown() {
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
    list.RebuildList();
  } else {
    list.Deactivate(kAllyListCloseKind);
    if (panel != nullptr) panel->Deactivate(kAllyDetailCloseKind);
    if (IsScreenRunning()) {
      CloseScreenGuide(false);
      GetUiServices().releaseCurrentMessage(false);
    }
  }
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
    CallWindowCallback(this);
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) {
    ShowHelpForCursor();
    return;
  }
  if (code != kCodeButton20) return;
  // The list offers the button only on an officer with a costume choice.
  const int32_t officer = list.GetCurrentItem();
  list.SetFocusWindow(false);
  list.Deactivate(kAllyListCloseKind);
  if (CDominyWindowBase* panel = Detail()) panel->Deactivate(kAllyDetailCloseKind);
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  ops.resetActorPreview();
  ops.setSceneBlockWord(kViewedPreview);
  costumeList.SetFocusWindow(true);
  SetInputChild(&costumeList);
  costumeList.Activate(kAllyCostumeOpenKind);
  // The costumes are named after the officer and filtered by his row
  // (which rebuilds the list); a cancel goes back to his stored costume.
  costumeList.officer = officer;
  SetCostumeListSubject(officer);
  costumeList.SetFilterParam(officer);
  SetHelpOwner(kAllyHelpCostumeList);
}

void CDominyInfoAllyWindow::OnCostumeClosed() {
  costumeList.SetFocusWindow(false);
  costumeList.Deactivate(kAllyCostumeCloseKind);
  // The costume list has deleted its preview actor; the views go back to
  // the residence.
  GetResidenceSceneOps().setSceneBlockWord(kViewedResting);
  list.Activate(kAllyListOpenKind);
  list.SetFocusWindow(true);
  SetInputChild(&list);
  if (CDominyWindowBase* panel = Detail()) panel->Activate(kAllyDetailOpenKind);
  SetHelpOwner(kAllyHelpCostume);
}
