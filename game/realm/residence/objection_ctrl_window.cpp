/*
 * Leads the player through a chain of windows and two-way questions, each listener or continuation
 * closing the windows of one step and opening those of the next. The notice leads to a first
 * question, which either ends the window or asks a second; that one goes straight to the stratagem
 * control or first through the land map and the commander list. The two flags, the map's cursor
 * land and the list's current item gather the answer on the way, and Report hands them over. SetUp
 * has to run before Open, because it attaches the listeners that drive the chain.
 */
#include "game/realm/residence/objection_ctrl_window.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/influence_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/event_actor_slots.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/residence/council_sequence.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/ui/ui_services.h"

// Sections: the candidate list, the window's set-up, its steps, the event.

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kInfluences = 40;
constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
// What frameMessageAnswer returns for a question's two choices. The continuations ignore other
// values, which leaves the current step open.
constexpr int32_t kAnswerFirst = 2;
constexpr int32_t kAnswerSecond = 3;

constexpr int32_t kAskObjectRow = 1320;
constexpr int32_t kAskDropRow = 1395;
constexpr int32_t kAskCommanderRow = 1321;
constexpr int32_t kHelpLandRow = 2642;
constexpr int32_t kHelpCandidateRow = 2643;
constexpr int32_t kHelpOwnerLand = 13;
constexpr int32_t kHelpOwnerCandidate = 19;

constexpr int32_t kOpenKind = kTransitionFadeIn;
constexpr int32_t kCloseKind = kTransitionFadeOut;
constexpr int32_t kListOpenKind = 1;
constexpr int32_t kListCloseKind = 14;

// Bytes of the influence's state that hold its planned invasion: the land it starts from and the
// land it aims at.
constexpr int32_t kSourceLandByte = 0;
constexpr int32_t kTargetLandByte = 1;

struct Place {
  float x, y;
};
// The notice, land info A and the candidate list share one spot, so a step has to close the one on
// show before it opens another.
constexpr Place kNoticePlace{97.0f, 136.0f};
constexpr Place kLandInfoAPlace{97.0f, 136.0f};
constexpr Place kLandInfoCPlace{97.0f, 420.0f};
constexpr Place kCandidatePlace{97.0f, 136.0f};
constexpr Place kHelpPlace{97.0f, 92.0f};
constexpr Place kMapPlace{632.0f, 166.0f};

// The cast checks nothing: a callback may only be registered with a window of this class as its
// target.
CDominyObjectionCtrlWindow* Self(void* window) { return static_cast<CDominyObjectionCtrlWindow*>(window); }

bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

// -1 unless the player serves an influence 0..39.
int32_t PlayerInfluence() {
  const int32_t officer = GetPlayerOfficerIndex();
  const int32_t influence = officer >= 0 ? GetOfficerInfluence(officer) : -1;
  return influence >= 0 && influence < kInfluences ? influence : -1;
}

// The land is passed on without a range check, so a caller has to test it with IsLand or hand it
// to something that clamps it.
int32_t PlayerLand() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 ? GetOfficerLand(officer) : -1;
}

void PlaceWindow(CDominyWindowBase* window, Place at) {
  window->x = at.x;
  window->y = at.y;
}

// Lets a step close windows without knowing which step came before it.
void CloseIfShown(CDominyWindowBase* window, int32_t kind) {
  if (window->IsShown()) window->Deactivate(kind);
}

void OpenIfClosed(CDominyWindowBase* window, int32_t kind) {
  if (!window->IsShown()) window->Activate(kind);
}

void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

// The filter clamps the land into its own range; the list then offers
// that land's candidates.
void OfferCandidatesFor(CBossBushouCandidateListWin* list, int32_t land) {
  list->SetFilterParam(land);
  list->RebuildList();
}

}  // namespace

// ---------------------------------------------------------- the candidate list ---

bool IsObjectionCommanderCandidate(int32_t officer, int32_t land) {
  if (!IsLand(land) || !IsOfficerInPlay(officer)) return false;
  const int32_t influence = PlayerInfluence();
  // Tested before the comparison, so that -1 can never count as an influence the player and the
  // officer share.
  if (influence < 0 || GetOfficerInfluence(officer) != influence) return false;
  // The ruler's, second and third posts as the influence's record holds
  // them (as the council draws its own commander), not position bytes.
  if (officer == GetInfluenceRuler(influence) || officer == GetInfluenceOfficer2(influence) ||
      officer == GetInfluenceOfficer4(influence)) {
    return true;
  }
  // Any land beside `land` that he holds, not only the first he governs.
  int32_t beside[kRealmLandListRoom];
  // Only the first `count` entries are filled. If the lands beside 5 came back as 3 and 7, the
  // holder of 7 would pass in the second round.
  const int32_t count = ListNeighbourLands(beside, land);
  for (int32_t i = 0; i < count; ++i) {
    if (GetLandHolder(beside[i]) == officer) return true;
  }
  return false;
}

// ----------------------------------------------------------- the window's set-up ---

void CDominyObjectionCtrlWindow::SetUp() {
  notice.SetUp();
  stratagems.SetUp();
  landInfoA.SetUp();
  landInfoC.SetUp();
  candidates.SetUp();
  help.SetUp();
  landMap.SetUp();
  // The IsChild tests let SetUp run again without adding a child twice.
  if (!IsChild(&notice)) AddChild(&notice);
  if (!IsChild(&stratagems)) AddCtrlChild(&stratagems);
  if (!IsChild(&landInfoA)) AddChild(&landInfoA);
  if (!IsChild(&landInfoC)) AddChild(&landInfoC);
  if (!IsChild(&candidates)) AddChild(&candidates);
  if (!IsChild(&help)) AddChild(&help);
  if (!IsChild(&landMap)) AddChild(&landMap);
  notice.eventTarget = this;
  notice.eventHandler = &OnNoticeEvent;
  candidates.eventTarget = this;
  candidates.eventHandler = &OnCandidateEvent;
  landMap.eventTarget = this;
  landMap.eventHandler = &OnMapEvent;
  // The stratagem control places its own windows.
  SetWindowCallback(&stratagems, this, &OnStratagemEvent);
  PlaceWindow(&notice, kNoticePlace);
  PlaceWindow(&landInfoA, kLandInfoAPlace);
  PlaceWindow(&landInfoC, kLandInfoCPlace);
  PlaceWindow(&candidates, kCandidatePlace);
  PlaceWindow(&help, kHelpPlace);
  PlaceWindow(&landMap, kMapPlace);
  // Only a first filling: OnMapEvent builds the list again for the land the player decides on.
  OfferCandidatesFor(&candidates, PlayerLand());
  objectionConfirmed = 0;
  directToStratagems = 0;
}

void CDominyObjectionCtrlWindow::Open(int32_t show, int32_t, int32_t) {
  if (show == 0) {
    CloseIfShown(&notice, kCloseKind);
    CloseIfShown(&candidates, kListCloseKind);
    CloseIfShown(&landInfoA, kCloseKind);
    CloseIfShown(&landInfoC, kCloseKind);
    CloseIfShown(&landMap, kCloseKind);
    CloseIfShown(&help, kCloseKind);
    // The stratagem control keeps windows of its own, so it is asked through isOpen and closed
    // through Open, not Deactivate.
    if (stratagems.isOpen != 0) stratagems.Open(0, 0, 0);
    ClearInputChild();
    return;
  }
  // Cleared at each opening, or Report could hand over the answer of an earlier council.
  objectionConfirmed = 0;
  directToStratagems = 0;
  notice.Activate(kOpenKind);
  landMap.Activate(kOpenKind);
  // Mode 0 with highlight 1 is the map for display only; OnSecondAnswer swaps both values when the
  // map becomes a choice.
  landMap.mode = 0;
  landMap.highlightMode = 1;
  SetLandMaskAll(&landMap, true);
  ClearGlowLands(&landMap.view);
  ClearArrows(&landMap.view);
  // An officer outside every influence has no plan to show: no arrow.
  const int32_t influence = PlayerInfluence();
  const InfluenceState* plan = influence >= 0 && influence < kInfluences
                                   ? GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence))
                                   : nullptr;
  // State bytes 4 and 9, for example, draw an arrow from land 4 to land 9. The old arrows are
  // cleared above, so just this one shows.
  if (plan != nullptr) {
    AddArrow(&landMap.view, GetInfluenceLandByte(plan, kSourceLandByte),
                    GetInfluenceLandByte(plan, kTargetLandByte));
  }
  landMap.view.showArrows = 1;
  SetInputChild(&notice);
}

// OnInput and OnUpdate both ask here, so the window takes input exactly while its children are
// visible.
bool CDominyObjectionCtrlWindow::EventSceneLetsThrough() {
  const int32_t talk = GetResidenceTurnRules().eventSceneTalkState();
  return talk == kEventSceneNoTalk || talk == kObjectionTalkReady;
}

bool CDominyObjectionCtrlWindow::OnInput() { return !EventSceneLetsThrough(); }

void CDominyObjectionCtrlWindow::OnUpdate() {
  // Written anew at each update. Hiding is not closing: the windows stay open and the focus stays
  // where it was, so the step resumes when the scene lets it through.
  const uint8_t hidden = EventSceneLetsThrough() ? 0 : 1;
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&notice), static_cast<CDominyWindowBase*>(&candidates),
                                    static_cast<CDominyWindowBase*>(&landInfoA),
                                    static_cast<CDominyWindowBase*>(&landInfoC), static_cast<CDominyWindowBase*>(&landMap),
                                    static_cast<CDominyWindowBase*>(&help)}) {
    window->hidden = hidden;
  }
  if (directToStratagems != 0) {
    stratagems.cardRow.hidden = hidden;
    stratagems.explanation.hidden = hidden;
    stratagems.information.hidden = hidden;
  }
}

// ------------------------------------------------------------------ its steps ---

void CDominyObjectionCtrlWindow::Ask(int32_t row, void (*continuation)(void*)) {
  // Returns before the player has answered. The continuation gets this window later and reads the
  // answer itself, so code after a call to Ask must not count on one.
  const UiServices& ui = GetUiServices();
  ui.openFrameQuestion(GetSystemText(row), 0, 0);
  ui.setFrameMessageCallback(this, continuation);
}

void CDominyObjectionCtrlWindow::Report() {
  // Land, officer and chance are copied on all roads, so a reader has to look at the flags first:
  // 0 and 0 accepts the decision, 1 and 1 drops the invasion, 1 and 0 proposes the land and
  // officer given.
  if (outcome != nullptr) {
    outcome->objected = objectionConfirmed;
    outcome->dropPlan = directToStratagems;
    outcome->land = landMap.cursorLand;
    outcome->officer = candidates.GetCurrentItem();
    outcome->chance = stratagems.shownPower;
  }
  acceptListener.Call();
}

void CDominyObjectionCtrlWindow::OnNoticeEvent(void* window, int32_t code) {
  if (window != nullptr && code == kCodeDecide) Self(window)->Ask(kAskObjectRow, &OnFirstAnswer);
}

void CDominyObjectionCtrlWindow::OnFirstAnswer(void* window) {
  if (window == nullptr) return;
  CDominyObjectionCtrlWindow* self = Self(window);
  const int32_t answer = GetUiServices().frameMessageAnswer();
  if (answer == kAnswerFirst) {
    self->Ask(kAskDropRow, &OnSecondAnswer);
  } else if (answer == kAnswerSecond) {
    // The second choice accepts the council's decision, so the outcome goes out at once without a
    // stratagem choice.
    self->objectionConfirmed = 0;
    self->directToStratagems = 0;
    self->Report();
  }
}

void CDominyObjectionCtrlWindow::OnSecondAnswer(void* window) {
  if (window == nullptr) return;
  CDominyObjectionCtrlWindow* self = Self(window);
  const int32_t answer = GetUiServices().frameMessageAnswer();
  if (answer == kAnswerFirst) {
    self->objectionConfirmed = 1;
    self->directToStratagems = 1;
    (void)StartObjectionEvent();
    self->ToStratagems();
  } else if (answer == kAnswerSecond) {
    // The map takes no cancel: a land choice without a land to choose, or
    // with the cursor on none, would hold the council for good. Without a
    // target the answer leaves the notice as it was.
    const int32_t influence = PlayerInfluence();
    int32_t targets[kRealmLandListRoom];
    const int32_t count = influence >= 0 ? ListAdjacentForeignLands(targets, influence) : 0;
    if (count == 0) return;
    CLandMap& map = self->landMap;
    // First no land can be chosen, then the loop below frees just the targets, so a decision can
    // only fall on a foreign land next to the influence.
    SetLandMaskAll(&map, false);
    map.mode = 1;
    map.highlightMode = 0;
    const int32_t land = PlayerLand();
    // Set before ToLandChoice, which shows the info of the cursor's land. A player's land of -1
    // fails IsLand and the cursor starts on the first target instead.
    map.cursorLand = IsLand(land) ? land : targets[0];
    for (int32_t i = 0; i < count; ++i) SetLandSelectable(&map.view, targets[i], true);
    self->ToLandChoice();
    (void)StartObjectionEvent();
  }
}

void CDominyObjectionCtrlWindow::OnMapEvent(void* window, int32_t code) {
  if (window == nullptr) return;
  CDominyObjectionCtrlWindow* self = Self(window);
  if (code == kCodeDecide) {
    // The list is rebuilt for the chosen land before it opens, since who may command depends on
    // the lands beside it.
    OfferCandidatesFor(&self->candidates, self->landMap.cursorLand);
    self->ToCandidates();
    return;
  }
  // Any code but decide counts as a cursor move, and the land info follows the cursor.
  self->landInfoA.SetLand(self->landMap.cursorLand);
}

void CDominyObjectionCtrlWindow::OnCandidateEvent(void* window, int32_t code) {
  if (window == nullptr) return;
  CDominyObjectionCtrlWindow* self = Self(window);
  if (code == kCodeDecide) {
    self->Ask(kAskCommanderRow, &OnCandidateAnswer);
  } else if (code == kCodeCancel) {
    // The map still has the mask and cursor from before, so the player returns to the land he had
    // chosen.
    self->ToLandChoice();
  }
}

void CDominyObjectionCtrlWindow::OnCandidateAnswer(void* window) {
  if (window == nullptr || GetUiServices().frameMessageAnswer() != kAnswerFirst) return;
  CDominyObjectionCtrlWindow* self = Self(window);
  // directToStratagems is still 0 from Open, which marks this road as another target and not a
  // dropped plan.
  self->objectionConfirmed = 1;
  self->ToStratagems();
}

void CDominyObjectionCtrlWindow::OnStratagemEvent(void* window) {
  if (window != nullptr) Self(window)->Report();
}

// Reached from the notice and, on a cancel, from the candidate list, so both are closed here.
void CDominyObjectionCtrlWindow::ToLandChoice() {
  CloseIfShown(&notice, kCloseKind);
  CloseIfShown(&candidates, kListCloseKind);
  CloseIfShown(&landInfoC, kCloseKind);
  landInfoA.SetLand(landMap.cursorLand);
  landInfoA.Activate(kOpenKind);
  SetInputChild(&landMap);
  help.text = GetSystemText(kHelpLandRow);
  // The help window may still be open from the other step; then only its text changes.
  OpenIfClosed(&help, kOpenKind);
  SetHelpOwner(kHelpOwnerLand);
}

void CDominyObjectionCtrlWindow::ToCandidates() {
  CloseIfShown(&notice, kCloseKind);
  CloseIfShown(&landInfoA, kCloseKind);
  CloseIfShown(&landInfoC, kCloseKind);
  candidates.Activate(kListOpenKind);
  SetInputChild(&candidates);
  help.text = GetSystemText(kHelpCandidateRow);
  OpenIfClosed(&help, kOpenKind);
  SetHelpOwner(kHelpOwnerCandidate);
}

// Ends both roads, from the notice and from the candidate list. The map closes here, but Report
// still reads its cursor land afterwards.
void CDominyObjectionCtrlWindow::ToStratagems() {
  CloseIfShown(&notice, kCloseKind);
  CloseIfShown(&candidates, kListCloseKind);
  CloseIfShown(&landInfoA, kCloseKind);
  CloseIfShown(&landInfoC, kCloseKind);
  CloseIfShown(&landMap, kCloseKind);
  stratagems.Open(1, 0, 0);
  SetInputChild(&stratagems);
  CloseIfShown(&help, kCloseKind);
  SetHelpOwner(kHelpOwnerLand);
}

// ------------------------------------------------------------------ the event ---

bool StartObjectionEvent() { return RequestResidenceScene(GetResidenceTurnController(), kObjectionEvent); }
