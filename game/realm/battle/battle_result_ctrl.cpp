/*
 * Runs the screen that follows a realm battle as a state machine. Window callbacks do not switch
 * states themselves: they write requestedState, and OnUpdate makes the change on its next call,
 * closing the windows of the old state before opening those of the new one. Prepare has to come
 * first, since it collects the captives, clears the previous fates and grants the points.
 * Treatment choices go into a process-wide fate table, from which the recruit and dismiss steps
 * count. The settlement then runs before the fate messages read the side records. A request battle
 * goes from its points straight to the settlement and ends there.
 */
#include "game/realm/battle/battle_result_ctrl.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "engine/core/math/scalar_math.h"
#include "game/app/achievements.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/realm_progress.h"
#include "game/realm/realm_services.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

// The set-up's header bytes the result reads: the outcome byte, and the
// execution-allowed byte after the kind.
constexpr int32_t kOutcomeByte = 0;
constexpr int32_t kKindRequest = 12;
constexpr int32_t kKindPlayerDecides = 6;
// The battle marks a captured officer in his slot's fate bits; bit 1 of
// the slot's flags names the side's commander.
constexpr int32_t kCaptiveBit = 0;
constexpr int32_t kCommanderBit = 1;
// Must not exceed the size of the captives array in the controller, because CollectCaptives writes
// up to this many entries, padding included.
constexpr int32_t kMaxCaptives = 20;

// Indexed by the difficulty after clamping to 0..5, so the last two steps earn the same factor.
constexpr float kDifficultyFactor[] = {1.0f, 1.1f, 1.2f, 1.4f, 1.8f, 1.8f};
constexpr int32_t kDifficultyLast = 5;

// Inactive cursor styles.
constexpr int32_t kWindowOff = 13;
constexpr int32_t kListOff = 18;
constexpr int32_t kInfoOff = 19;
constexpr int32_t kInfoOn = 6;

// Help message owners.
constexpr int32_t kHelpPurposes = 320;
constexpr int32_t kHelpPage = 2;
constexpr int32_t kHelpDetail = 1;
constexpr int32_t kHelpTreatment = 11;
constexpr int32_t kHelpDismiss = 257;

constexpr int32_t kGuideResult = 247;
constexpr int32_t kGuideAllies = 246;
constexpr float kFadeSeconds = 0.25f;

// The codes a window passes to its handler. The list handlers test 13 to 16 as one range, so these
// values have to stay contiguous.
constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeDetail = 3;
constexpr int32_t kCodeMove = 4;
constexpr int32_t kCodeUp = 13;
constexpr int32_t kCodeDown = 14;
constexpr int32_t kCodeRight = 16;

constexpr int32_t kSceneRelease = 121;
constexpr int32_t kSceneJoined = 122;
constexpr int32_t kSceneRefused = 123;

// System text ids. The first three are format strings, so the arguments given in StepFateMessages
// must keep the order those texts expect.
constexpr int32_t kTextReleased = 2249;
constexpr int32_t kTextExecuted = 2273;
constexpr int32_t kTextJoined = 2248;
constexpr int32_t kTextTooMany = 2246;
constexpr int32_t kTextDismissAsk = 2247;
constexpr int32_t kHelpConfirm = 8;

// The answers as frameMessageAnswer reports them; DismissStep ignores any other value.
constexpr int32_t kDismissYes = 2;
constexpr int32_t kDismissNo = 3;

// Process-wide rather than part of the controller, so fates outlive the screen until Prepare
// clears them for the next battle.
int32_t g_fates[kBattleFateOfficers];
bool g_fatesReady = false;
AftermathSideRecords g_sides;
bool g_sidesReady = false;

void SetHelp(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

// Marks the window as focused and also makes it the controller's input child; both are done
// together whenever input moves to another window.
void Focus(CDominyBattleResultCtrl* ctrl, CDominyWindowBase* window) {
  window->SetFocusWindow(true);
  ctrl->SetInputChild(window);
}

void OpenWindow(CDominyBattleResultCtrl* ctrl, CDominyWindowBase* window) {
  window->Activate(GetMenuCursorKind(true));
  Focus(ctrl, window);
}

int32_t SetupKind() { return GetBattleType(GetBattleSetup()); }

// Secondary sort key for captives. For example, officer 900 gives 1 and officer 300 gives 2, so at
// equal positions 900 comes first.
int32_t IdClass(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  if (officer >= 850 && officer <= 2049) return 1;
  return 2;
}

int32_t PositionOrder(int32_t officer) {
  // A negative position means there is none to rank by; the largest int puts such officers behind
  // those with a real position.
  const int32_t position = GetOfficerPosition(officer);
  return position >= 0 ? position : 0x7fffffff;
}

// The officer shown beside a list: the second notice always, the second
// information window only for an officer.
void ShowListOfficer(CDominyBattleResultCtrl* ctrl, int32_t officer) {
  ctrl->listNotice.officer = officer;
  if (IsOfficer(officer)) ctrl->listInfo.officer = officer;
}

void ShowCaptive(CDominyBattleResultCtrl* ctrl) {
  // Notice and information panel must get the same officer. With no captive left both receive -1.
  const int32_t captive = ctrl->CurrentCaptive();
  ctrl->captiveNotice.officer = captive;
  ctrl->captiveInfo.officer = captive;
}

// The dismiss list starts without marks; the recruit list's own rebuild
// does nothing, so it is built here.
void RebuildDismissList(CDominyBattleResultCtrl* ctrl) { ctrl->dismissList.Rebuild(); }
void RebuildRecruitList(CDominyBattleResultCtrl* ctrl) { ctrl->recruitList.RebuildList(); }

// After the last captive: the recruited ones either fit the influence (the
// recruit list) or push it past 60 (the dismiss list); none recruited
// goes straight to the settlement.
void AfterLastCaptive(CDominyBattleResultCtrl* ctrl) {
  // Counts fates, so it is only right once the last captive's treatment has been recorded.
  const int32_t recruited = CountRecruitableOfficers();
  if (recruited == 0) {
    ctrl->requestedState = kBattleResultSettle;
    return;
  }
  const int32_t officers = CountInfluenceOfficers(GetPlayerOfficerValue());
  // The recruits are added on top of the officers already held, with a negative count taken as 0.
  // With 57 officers and 3 recruits the total is 60 and fits; with 58 and 3 it is 61 and somebody
  // has to be dismissed.
  if (recruited + std::max(officers, 0) > kInfluenceOfficerLimit) {
    // The list is rebuilt before its current item is read, otherwise the officer shown beside it
    // could come from an older list.
    RebuildDismissList(ctrl);
    ShowListOfficer(ctrl, ctrl->dismissList.GetCurrentItem());
    ctrl->requestedState = kBattleResultDismiss;
  } else {
    RebuildRecruitList(ctrl);
    ShowListOfficer(ctrl, ctrl->recruitList.GetCurrentItem());
    ctrl->requestedState = kBattleResultRecruit;
  }
}

void NextCaptiveOrEnd(CDominyBattleResultCtrl* ctrl) {
  // Lowering the remaining count is what moves CurrentCaptive on to the next entry, so it has to
  // happen before ShowCaptive.
  --ctrl->captivesRemaining;
  if (ctrl->captivesRemaining <= 0) {
    ctrl->captivesRemaining = 0;
    AfterLastCaptive(ctrl);
    return;
  }
  ShowCaptive(ctrl);
  // Requests the captive state again even when it is already the current one; OnUpdate then
  // reopens the notice with the new officer.
  ctrl->requestedState = kBattleResultCaptive;
}

// State 0's step. It is repeated on each update while a fade runs, then does its work once,
// because the state it requests replaces state 0 on the next update. That matters for the points,
// which would otherwise be added again.
void Prepare(CDominyBattleResultCtrl* ctrl) {
  const ScreenFade* fade = GetScreenFade();
  if (fade != nullptr && fade->IsRunning()) return;
  const BattleSetup* setup = GetBattleSetup();
  ctrl->captiveCount = CollectCaptives(setup, ctrl->captives);
  ctrl->captivesRemaining = ctrl->captiveCount;
  ShowCaptive(ctrl);
  // Fates left from an earlier battle would be counted as recruits and would fill the recruit and
  // dismiss lists.
  for (int32_t k = 0; k < kBattleFateOfficers; ++k) SetBattleFate(k, kBattleFateNone);
  // A new battle: nothing settled yet, nothing to tell.
  ResetAftermathSideRecords();
  GrantBattlePrivilegePoints(ctrl, ReadBattlePrivilegeAward());
  ctrl->requestedState = SetupKind() == kKindRequest ? kBattleResultRequest : kBattleResultPurposes;
}

}  // namespace

// ------------------------------------------------------ the states and records ---

int32_t* GetOfficerBattleFate() {
  // Static storage starts as 0, which is not kBattleFateNone, so the table is filled with -1 on
  // first use.
  if (!g_fatesReady) {
    std::fill(std::begin(g_fates), std::end(g_fates), kBattleFateNone);
    g_fatesReady = true;
  }
  return g_fates;
}

int32_t GetBattleFate(int32_t officer) { return IsOfficer(officer) ? GetOfficerBattleFate()[officer] : kBattleFateNone; }

void SetBattleFate(int32_t officer, int32_t fate) {
  // Ids outside the officer range are dropped, so callers may pass the -1 of an absent captive.
  if (IsOfficer(officer)) GetOfficerBattleFate()[officer] = fate;
}

AftermathSideRecords* GetAftermathSideRecords() {
  if (!g_sidesReady) ResetAftermathSideRecords();
  return &g_sides;
}

void ResetAftermathSideRecords() {
  // Raised here as well as checked in the getter, so a direct reset is not repeated by the first
  // later read.
  g_sidesReady = true;
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t slot = 0; slot < 20; ++slot) {
      g_sides.officers[side][slot] = -1;
      g_sides.fates[side][slot] = kBattleFateNone;
      // An empty slot counts as already told; StepFateMessages therefore finds nothing to show
      // until the settlement clears some of these flags.
      g_sides.done[side][slot] = 1;
    }
    g_sides.commander[side] = -1;
    g_sides.influence[side] = -1;
  }
  g_sides.realmBattle = 0;
  g_sides.land = -1;
}

int32_t GetSetupOutcome(const BattleSetup* setup) {
  // The cast keeps the byte in 0..255, so one read as -1 becomes 255, the same value a missing
  // set-up gives.
  return setup != nullptr ? static_cast<uint8_t>(GetSetupParamByte(setup, kOutcomeByte)) : 255;
}
bool IsSetupExecutionAllowed(const BattleSetup* setup) { return GetSetupParamThreeByte(setup, 0) > 0; }
int32_t GetSetupLandIncrement(const BattleSetup* setup) { return std::max(GetSetupParamThreeByte(setup, 1), 0); }
// The first word: the event battle's scenario id (0..255), -1 none.
int32_t GetSetupEventBattleNumber(const BattleSetup* setup) {
  return setup != nullptr ? GetSetupParamFirstWord(setup) : -1;
}

// --------------------------------------------------------------- the pure rules ---

// Single precision throughout, as the factors are stated: 1.8 x 160 x 2
// is then 576 and not the 575.99... a wider type would truncate.
int32_t ComputeBattlePrivilegePoints(const BattlePrivilegeAward& award) {
  // Outcomes other than 0 and 2 earn nothing, which includes the 255 of a missing set-up.
  if (award.outcome != 0 && award.outcome != 2) return 0;
  const float m = kDifficultyFactor[std::clamp(award.difficulty, 0, kDifficultyLast)];
  float points = 0.0f;
  if (award.kind == kKindRequest) {
    // Only a negative value means no request kind. A value of 0 still earns points: at difficulty
    // 0 it gives 80 x 10 x 0.1 = 80, and a value of 10 gives 160.
    if (award.requestPoints < 0) return 0;
    points = m * 80.0f * static_cast<float>(award.requestPoints + 10) * 0.1f;
  } else {
    // The score adds to a base of 160 in proportion, doubling it at 15000. At difficulty 0 a score
    // of 7500 gives 160 x 1.5 = 240.
    points = m * 160.0f * (static_cast<float>(award.score) / 15000.0f + 1.0f);
  }
  return hxgl::TruncateToCount(points);
}

BattlePrivilegeAward ReadBattlePrivilegeAward() {
  BattlePrivilegeAward award;
  const BattleSetup* setup = GetBattleSetup();
  // The defaults carry outcome 255, so an award without a set-up computes to 0 points.
  if (setup == nullptr) return award;
  award.outcome = GetSetupOutcome(setup);
  award.kind = GetBattleType(setup);
  award.difficulty = std::max(GetRealmDifficulty(), 0);
  // Read only for a request battle; for other kinds the field stays -1 and is not used by the
  // computation.
  if (award.kind == kKindRequest) award.requestPoints = GetRealmServices().requestBattlePointsByte();
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    // The first slot of this role on side 0 supplies the score; later ones are ignored, and with
    // none the score stays 0.
    if (GetSlotKind(setup, 0, slot) == 1) {
      award.score = static_cast<uint32_t>(GetSlotValue(setup, 0, slot));
      break;
    }
  }
  return award;
}

// The two stable passes (id class, then position as the primary key) give
// the order of one stable sort on (position, id class).
int32_t CollectCaptives(const BattleSetup* setup, int32_t* captives) {
  int32_t count = 0;
  for (int32_t slot = 0; setup != nullptr && captives != nullptr && slot < kBattleSideSlots; ++slot) {
    if (!HasSlotOfficer(setup, 1, slot) || !TestSlotConditionBit(setup, 1, slot, kCaptiveBit)) continue;
    // Captives past the twentieth are dropped in slot order, before sorting, so a high position
    // does not save a late slot.
    if (count < kMaxCaptives) captives[count++] = GetSlotOfficer(setup, 1, slot);
  }
  if (count > 1) {
    // Position decides first and the id class only breaks ties. Being stable, the sort leaves
    // captives that are equal in both in slot order.
    std::stable_sort(captives, captives + count, [](int32_t a, int32_t b) {
      const int32_t pa = PositionOrder(a), pb = PositionOrder(b);
      if (pa != pb) return pa < pb;
      return IdClass(a) < IdClass(b);
    });
  }
  // Pads the rest with -1 so no captive of an earlier battle remains behind the new count.
  for (int32_t i = count; captives != nullptr && i < kMaxCaptives; ++i) captives[i] = -1;
  return count;
}

bool PlayerDecidesTreatment(const BattleSetup* setup) {
  if (setup == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    // The first commander slot on side 0 settles the question either way; slots after it are not
    // looked at.
    if (!TestSlotFlag(setup, 0, slot, kCommanderBit)) continue;
    if (!IsOfficer(player) || GetSlotOfficer(setup, 0, slot) != player) return false;
    const int32_t position = GetOfficerPosition(player);
    // Kind 6 lets the player decide whatever his position, but he must still be the commander, as
    // checked above.
    return position == 1 || position == 4 || position == 7 || GetBattleType(setup) == kKindPlayerDecides;
  }
  return false;
}

bool IsFireAllyBushou(int32_t officer) {
  if (!IsOfficer(officer)) return false;
  // Recruitable captives are offered for dismissal beside the present allies, so the player can
  // make room by giving up a recruit.
  return GetBattleFate(officer) == kBattleFateRecruitable || UiFilteringFunc::Bushou::IsAlly(officer, 0);
}

bool IsRecruitAllyBushou(int32_t officer) { return GetBattleFate(officer) == kBattleFateRecruitable; }

namespace UiFilteringFunc {
// Adapters with the two-argument form of the list filters; the second argument is ignored. The
// leading :: is needed, because inside this namespace the plain name would find the adapter
// itself.
bool IsFireAllyBushou(int32_t officer, int32_t) { return ::IsFireAllyBushou(officer); }
bool IsRecruitAllyBushou(int32_t officer, int32_t) { return ::IsRecruitAllyBushou(officer); }
}  // namespace UiFilteringFunc

int32_t CountRecruitableOfficers() {
  int32_t recruited = 0;
  for (int32_t k = 0; k <= kLastOfficer; ++k) recruited += IsRecruitAllyBushou(k) ? 1 : 0;
  return recruited;
}

int32_t CountOfficersAfterDismissal() {
  const int32_t officers = std::max(CountInfluenceOfficers(GetPlayerOfficerValue()), 0);
  // Recruits count as if they had already joined. With 58 officers, 5 recruits and 3 marks the
  // result is 60, which DismissInput accepts; with 2 marks it is 61 and refused.
  return officers + CountRecruitableOfficers() - FireMarkCount;
}

// --------------------------------------------------------------------- the class ---

int32_t CDominyBattleResultCtrl::CurrentCaptive() const {
  // The index runs up as the remaining count runs down. Of 3 captives, 3 remaining gives index 0
  // and 1 remaining gives index 2; at 0 remaining the answer is -1.
  const int32_t index = captiveCount - captivesRemaining;
  if (captivesRemaining <= 0 || index < 0 || index >= captiveCount) return -1;
  return captives[index];
}

void CDominyBattleResultCtrl::SetUp() {
  struct Child {
    CDominyWindowBase* window;
    float x, y;
    DominyEventHandler handler;
  };
  // The captive and the list versions of the information panel and notice share their positions,
  // as they stand in for each other in different states. Windows with a null handler only display
  // and report nothing back.
  const Child children[] = {
      {&captiveInfo, 893, 136, nullptr},
      {&listInfo, 893, 136, nullptr},
      {&purposeWindow, 290, 234, &OnResultWindowInput},
      {&purposeStateWindow, 392, 193, &OnPurposeStateClosed},
      {&requestWindow, 418, 215, &OnResultWindowInput},
      {&bootyWindow, 0, 0, &OnBootyClosed},
      {&allyInfoWindow, 331, 114, nullptr},
      {&allyList, 367, 281, &OnResultWindowInput},
      {&captiveNotice, 432, 148, &OnArrestInfoClosed},
      {&listNotice, 432, 148, nullptr},
      {&treatmentChoice, 500, 300, &OnTreatmentChosen},
      {&dismissList, 97, 136, &DismissInput},
      {&recruitList, 97, 136, &OnRecruitListInput},
      {&pointWindow, 465, 291, &OnResultWindowInput},
  };
  // Set up again, it holds each window once.
  ClearChildren();
  for (const Child& child : children) {
    child.window->SetUp();
    PlaceDominyWindow(child.window, child.x, child.y);
    AddChild(child.window);
    if (child.handler != nullptr) {
      child.window->eventTarget = this;
      child.window->eventHandler = child.handler;
    }
  }
  for (CDominyBushouInfo_2* info : {&captiveInfo, &listInfo}) {
    info->width = 294.0f;
    info->height = 492.0f;
  }
  listNotice.captionShown = 0;
  treatmentChoice.recruitOffered = 1;
  // Read from the battle set-up at this moment, so the set-up must already be filled when SetUp is
  // called.
  treatmentChoice.executeAllowed = IsSetupExecutionAllowed(GetBattleSetup()) ? 1 : 0;
  earnedPoints = 0;
  recruitRefused = 0;
  treatmentKind = 3;
}

void CDominyBattleResultCtrl::OnUpdate() {
  // A pending change takes the whole update: the new state's own step runs on the next call at the
  // earliest.
  if (requestedState >= 0 && requestedState <= kBattleResultLastState) {
    const int32_t requested = requestedState;
    // CloseResultState reads currentState as the state being left, so currentState may change only
    // after it. Clearing requestedState last also discards any request made while the windows were
    // opening.
    CloseResultState(requested);
    OpenResultState(requested);
    currentState = requested;
    requestedState = -1;
    return;
  }
  switch (currentState) {
    case kBattleResultPrepare: Prepare(this); break;
    case kBattleResultTreatment:
      // The event context is stepped on every update of this state, and the treatment is finished
      // only when that step reports true.
      if (GetRealmServices().stepStrategyEventContext()) FinishTreatmentStep();
      break;
    case kBattleResultSettle:
      // Runs once, as the state requested below takes over on the next update. It must precede the
      // fate messages, which read the records it leaves.
      GetRealmServices().resolveBattleAftermath();
      requestedState = SetupKind() == kKindRequest ? kBattleResultFinished : kBattleResultFates;
      break;
    case kBattleResultFates: StepFateMessages(); break;
    default: break;
  }
}

// Decides by the target state first and by the state being left second, since several states can
// lead to the same target. Transitions not listed here close nothing.
void CDominyBattleResultCtrl::CloseResultState(int32_t requested) {
  const int32_t from = currentState;
  switch (requested) {
    case kBattleResultBooty: pointWindow.Deactivate(kWindowOff); break;
    case kBattleResultAllies:
      if (from == kBattleResultPoints) {
        pointWindow.Deactivate(kWindowOff);
      } else {
        bootyWindow.Deactivate(kWindowOff);
      }
      break;
    case kBattleResultCaptive:
      // Coming from another captive or from a treatment, the ally windows are already gone.
      if (from == kBattleResultAllies) {
        allyInfoWindow.Deactivate(kWindowOff);
        allyList.Deactivate(kListOff);
      }
      break;
    case kBattleResultSettle:
      // The settlement can follow many states. The treatment state needs no case, because
      // OnTreatmentChosen has already closed its windows.
      switch (from) {
        case kBattleResultPurposes: purposeWindow.Deactivate(kWindowOff); break;
        case kBattleResultRequest: requestWindow.Deactivate(kWindowOff); break;
        case kBattleResultBooty: bootyWindow.Deactivate(kWindowOff); break;
        case kBattleResultAllies:
          allyInfoWindow.Deactivate(kWindowOff);
          allyList.Deactivate(kListOff);
          break;
        case kBattleResultCaptive:
          captiveNotice.Deactivate(kWindowOff);
          captiveInfo.Deactivate(kInfoOff);
          break;
        // Both lists share the clean-up of the panels beside them. The cast gives the two arms of
        // the conditional a common base type, as the lists are different classes.
        case kBattleResultDismiss:
        case kBattleResultRecruit:
          (from == kBattleResultDismiss ? static_cast<CDominyWindowBase&>(dismissList) : recruitList)
              .Deactivate(kListOff);
          listNotice.Deactivate(kWindowOff);
          listInfo.Deactivate(kInfoOff);
          break;
        case kBattleResultPoints: pointWindow.Deactivate(kWindowOff); break;
        default: break;
      }
      GetUiServices().releaseCurrentMessage(false);
      break;
    case kBattleResultPoints:
      if (from == kBattleResultPurposes) purposeWindow.Deactivate(kWindowOff);
      if (from == kBattleResultRequest) requestWindow.Deactivate(kWindowOff);
      break;
    default: break;
  }
}

void CDominyBattleResultCtrl::OpenResultState(int32_t state) {
  switch (state) {
    case kBattleResultPurposes:
      OpenWindow(this, &purposeWindow);
      SetHelp(kHelpPurposes);
      UpdateScreenGuide(kGuideResult, 0);
      break;
    case kBattleResultRequest:
      OpenWindow(this, &requestWindow);
      SetHelp(kHelpPage);
      break;
    case kBattleResultBooty:
      OpenWindow(this, &bootyWindow);
      SetHelp(kHelpPage);
      break;
    case kBattleResultAllies:
      // Activated without focus: it accompanies the list, and input goes to the window passed to
      // OpenWindow. The captive and list panels below follow the same pattern.
      allyInfoWindow.Activate(GetMenuCursorKind(true));
      OpenWindow(this, &allyList);
      SetHelp(kHelpPage);
      UpdateScreenGuide(kGuideAllies, 0);
      break;
    case kBattleResultCaptive:
      captiveInfo.Activate(kInfoOn);
      OpenWindow(this, &captiveNotice);
      SetHelp(kHelpPage);
      break;
    case kBattleResultTreatment:
      OpenWindow(this, &treatmentChoice);
      SetHelp(kHelpTreatment);
      break;
    case kBattleResultDismiss:
    case kBattleResultRecruit:
      listInfo.Activate(kInfoOn);
      listNotice.Activate(GetMenuCursorKind(true));
      OpenWindow(this, state == kBattleResultDismiss ? static_cast<CDominyWindowBase*>(&dismissList) : &recruitList);
      SetHelp(state == kBattleResultDismiss ? kHelpDismiss : kHelpPage);
      break;
    case kBattleResultPoints:
      OpenWindow(this, &pointWindow);
      SetHelp(kHelpPage);
      break;
    default: break;
  }
}

void CDominyBattleResultCtrl::FinishTreatmentStep() {
  // Waits until a choice was made and its scene has ended. Clearing the flag afterwards makes each
  // choice finish once.
  if (treatmentPending == 0 || GetRealmServices().officerSceneBusy()) return;
  treatmentPending = 0;
  // After a refusal the same captive is asked about again: the remaining count is untouched and
  // the state stays 6, so the windows are reopened here by hand.
  if (treatmentKind == kTreatmentRecruit && recruitRefused != 0) {
    captiveNotice.Activate(GetMenuCursorKind(true));
    captiveInfo.Activate(kInfoOn);
    OpenWindow(this, &treatmentChoice);
    return;
  }
  // Restores the offer for the next captive; without this one refusal would block recruiting for
  // all who follow.
  recruitRefused = 0;
  treatmentChoice.recruitOffered = 1;
  NextCaptiveOrEnd(this);
}

void CDominyBattleResultCtrl::DismissStep(int32_t answer) {
  if (answer == kDismissYes) {
    for (int32_t k = 0; k <= kLastOfficer; ++k) {
      // Marks become fates only after a yes. An officer holds one fate, so a marked recruit
      // changes from recruitable to dismissed and drops out of the recruit count.
      if (dismissList.IsMarked(k)) SetBattleFate(k, kBattleFateDismissed);
    }
    requestedState = kBattleResultSettle;
  } else if (answer == kDismissNo) {
    // The state is unchanged and the marks are left alone, so the player can go on choosing.
    SetHelp(kHelpDismiss);
  }
}

// Shows at most one message per call. Each call scans from the first slot again, and the done
// flags alone record how far the telling has come.
void CDominyBattleResultCtrl::StepFateMessages() {
  AftermathSideRecords& sides = *GetAftermathSideRecords();
  // When the player decides the treatment only side 0 is told; otherwise both sides are.
  const int32_t lastSide = PlayerDecidesTreatment(GetBattleSetup()) ? 0 : 1;
  for (int32_t side = 0; side <= lastSide; ++side) {
    const int32_t other = 1 - side;
    for (int32_t slot = 0; slot < 20; ++slot) {
      if (sides.done[side][slot] != 0) continue;
      const int32_t officer = sides.officers[side][slot];
      // Set before the message is attempted, so slots without an officer, a text or a notice are
      // not tried again.
      sides.done[side][slot] = 1;
      if (!IsOfficer(officer)) continue;
      const char* name = GetOfficerNameAlt(officer);
      char text[512] = {};
      switch (sides.fates[side][slot]) {
        case kBattleFateReleased: FormatText(text, sizeof text, GetSystemText(kTextReleased), name); break;
        case kBattleFateExecuted:
          // The other side's commander comes first and the executed officer second; the joined
          // text below names the officer first and then the ruler of the influence he joins.
          FormatText(text, sizeof text, GetSystemText(kTextExecuted), GetOfficerNameAlt(sides.commander[other]), name);
          break;
        case kBattleFateRecruitable: {
          const int32_t ruler = GetInfluenceRuler(sides.influence[other]);
          FormatText(text, sizeof text, GetSystemText(kTextJoined), name, GetOfficerNameAlt(ruler));
          break;
        }
        default: continue;
      }
      // No screen to show it on: the fate is told to no one and the next
      // slot follows, rather than waiting for a close that never comes.
      if (!GetUiServices().openFrameNotice(text, 0)) continue;
      GetUiServices().setFrameMessageCallback(this, &OnAftermathMessageClosed);
      // Set directly, not requested, since no windows change. OnUpdate has no step for this state,
      // so nothing happens until OnAftermathMessageClosed requests the messages again.
      currentState = kBattleResultFateWait;
      return;
    }
  }
  requestedState = kBattleResultFinished;
}

void OpenBattleResult(CDominyBattleResultCtrl* ctrl) {
  if (ctrl == nullptr) return;
  ctrl->SetFocusWindow(true);
  ctrl->requestedState = kBattleResultPrepare;
  const ScreenFade* fade = GetScreenFade();
  if (fade != nullptr && fade->Shows()) SetFadeIn(kFadeSeconds);
  UpdateScreenGuide(kGuideResult, 0);
  const BattleSetup* setup = GetBattleSetup();
  // A missing set-up reads as 255 and leaves here. Outcome 2 also stops here, though it earns
  // points.
  if (GetSetupOutcome(setup) != 0) return;
  if (GetBattleType(setup) == 4) UnlockAchievementFlag(30);
  if (GetBattleType(setup) == 6) UnlockAchievementFlag(31);
}

void GrantBattlePrivilegePoints(CDominyBattleResultCtrl* ctrl, const BattlePrivilegeAward& award) {
  if (ctrl == nullptr) return;
  const int32_t points = ComputeBattlePrivilegePoints(award);
  // Called even for 0 points, because it also returns the balance to display. The point window
  // gets its own copies of both numbers.
  const int32_t balance = AddBattlePrivilegePoints(points);
  ctrl->earnedPoints = points;
  ctrl->pointBalance = balance;
  ctrl->pointWindow.earnedPoints = points;
  ctrl->pointWindow.pointBalance = balance;
}

// ----------------------------------------------------------------- the callbacks ---

void OnResultWindowInput(void* object, int32_t code) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr) return;
  // One handler serves several windows, so the current state, not the sender, tells what a decide
  // means.
  const int32_t state = ctrl->currentState;
  CDominyBattleResultPurposeWindow& purposes = ctrl->purposeWindow;
  if (code == kCodeDecide) {
    switch (state) {
      case kBattleResultPrepare: ctrl->requestedState = kBattleResultPurposes; break;
      case kBattleResultPurposes:
      case kBattleResultRequest: ctrl->requestedState = kBattleResultPoints; break;
      case kBattleResultBooty: ctrl->requestedState = kBattleResultAllies; break;
      case kBattleResultAllies: ctrl->requestedState = kBattleResultCaptive; break;
      case kBattleResultPoints:
        if (GetBattleType(GetBattleSetup()) == kKindRequest) {
          ctrl->requestedState = kBattleResultSettle;
        } else {
          // The booty page is skipped when no weapons were taken.
          ctrl->requestedState = CountBootyWeapons(GetBattleSetup()) > 0 ? kBattleResultBooty : kBattleResultAllies;
        }
        break;
      default: break;
    }
    // Catches the step from the allies page when there are no captives, which would otherwise open
    // a notice without an officer.
    if (ctrl->requestedState == kBattleResultCaptive && ctrl->captivesRemaining <= 0) {
      ctrl->requestedState = kBattleResultSettle;
    }
    return;
  }
  if (state != kBattleResultPurposes) return;
  if (code == kCodeDetail) {
    const int32_t cursor = purposes.cursor;
    // A cursor outside the filled lines falls back to record 0.
    const int32_t record = cursor >= 0 && cursor < purposes.lineCount ? purposes.lines[cursor].record : 0;
    purposes.stateShown = 1;
    // The detail window opens over the purposes without a state change, so OnPurposeStateClosed
    // must undo the focus, help and stateShown flag itself.
    ctrl->purposeStateWindow.Activate(GetMenuCursorKind(true));
    Focus(ctrl, &ctrl->purposeStateWindow);
    // Without a parameter group the detail window keeps the setting it had.
    if (const int32_t* source = GetSetupParamGroup(GetBattleSetup(), std::max(record, 0))) {
      CopySlotSetting(source, ctrl->purposeStateWindow.setting);
    }
    SetHelp(kHelpDetail);
  } else if (code == kCodeUp) {
    SelectPrevPurposeLine(&purposes);
  } else if (code == kCodeDown) {
    SelectNextPurposeLine(&purposes);
  }
}

void OnPurposeStateClosed(void* object, int32_t) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr) return;
  ctrl->SetFocusWindow(true);
  Focus(ctrl, &ctrl->purposeWindow);
  ctrl->purposeStateWindow.Deactivate(kWindowOff);
  SetHelp(kHelpPurposes);
  ctrl->purposeWindow.stateShown = 0;
}

void OnBootyClosed(void* object, int32_t) {
  if (auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object)) ctrl->requestedState = kBattleResultAllies;
}

void OnArrestInfoClosed(void* object, int32_t) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr) return;
  // If the player has no say, the next captive follows at once and no fate is recorded here.
  if (PlayerDecidesTreatment(GetBattleSetup())) {
    ctrl->requestedState = kBattleResultTreatment;
    return;
  }
  NextCaptiveOrEnd(ctrl);
}

void OnTreatmentChosen(void* object, int32_t code) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr || code != kCodeDecide) return;
  ctrl->captiveNotice.Deactivate(kWindowOff);
  ctrl->captiveInfo.Deactivate(kInfoOff);
  ctrl->treatmentChoice.Deactivate(kWindowOff);
  const CDominyBattleResultArrestShoguuSelWindow& choice = ctrl->treatmentChoice;
  const int32_t captive = ctrl->CurrentCaptive();
  // A cursor that points at no entry counts as the recruit choice. The kind is copied out before a
  // refusal rebuilds the entries.
  const int32_t kind = choice.cursor >= 0 && choice.cursor < choice.entryCount && choice.cursor < 3
                           ? choice.entries[choice.cursor]
                           : kTreatmentRecruit;
  ctrl->treatmentKind = kind;
  const RealmServices& services = GetRealmServices();
  if (kind == kTreatmentRelease) {
    if (IsOfficer(captive)) services.presentOfficerScene(kSceneRelease, captive);
    SetBattleFate(captive, kBattleFateReleased);
  } else if (kind == kTreatmentExecute) {
    if (IsOfficer(captive)) services.startCaptiveExecution(captive);
    SetBattleFate(captive, kBattleFateExecuted);
  } else if (ctrl->recruitRefused == 0) {
    if (services.rollRecruitAcceptance(captive)) {
      services.presentOfficerScene(kSceneJoined, captive);
      SetBattleFate(captive, kBattleFateRecruitable);
    } else {
      ctrl->recruitRefused = 1;
      // The flag is cleared before the entries are rebuilt so that the rebuild works from the new
      // value.
      ctrl->treatmentChoice.recruitOffered = 0;
      ctrl->treatmentChoice.RebuildEntries();
      services.presentOfficerScene(kSceneRefused, captive);
    }
  }
  // Pending even when no scene or event started (no captive to show):
  // state 6 then goes on at its next step instead of waiting for ever.
  ctrl->treatmentPending = 1;
}

// The dismiss list's input. Its decide is refused with a notice while the
// influence would still hold more than 60 officers; otherwise the
// confirmation is asked and its answer comes to DismissStep.
void DismissInput(void* object, int32_t code) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr) return;
  const UiServices& ui = GetUiServices();
  if (code == kCodeDecide) {
    if (CountOfficersAfterDismissal() > kInfluenceOfficerLimit) {
      ui.openFrameNotice(GetSystemText(kTextTooMany), 0);
      return;
    }
    // The callback is set only if the question really opened; otherwise the list simply stays and
    // decide can be pressed again.
    if (ui.openFrameQuestion(GetSystemText(kTextDismissAsk), 0, 0)) {
      ui.setFrameMessageCallback(ctrl, &OnDismissAnswered);
      ui.setCurrentMessageOwner(kHelpConfirm, true);
    }
  } else if (code == kCodeMove || (code >= kCodeUp && code <= kCodeRight)) {
    ShowListOfficer(ctrl, ctrl->dismissList.GetCurrentItem());
    ui.setCurrentMessageOwner(kHelpDismiss, true);
  }
}

void OnDismissAnswered(void* object) {
  if (auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object)) ctrl->DismissStep(GetUiServices().frameMessageAnswer());
}

void OnRecruitListInput(void* object, int32_t code) {
  auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object);
  if (ctrl == nullptr) return;
  if (code == kCodeDecide) {
    // No limit check is needed, as AfterLastCaptive requests this list only when everyone fits.
    ctrl->requestedState = kBattleResultSettle;
  } else if (code >= kCodeUp && code <= kCodeRight) {
    ShowListOfficer(ctrl, ctrl->recruitList.GetCurrentItem());
  }
}

void OnAftermathMessageClosed(void* object) {
  // Leaves the wait state through a normal request; the following update looks for the next untold
  // slot.
  if (auto* ctrl = static_cast<CDominyBattleResultCtrl*>(object)) ctrl->requestedState = kBattleResultFates;
}
