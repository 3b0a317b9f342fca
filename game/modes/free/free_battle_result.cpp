/*
 * Pays out battle points after a free battle and leads the player through the result pages.
 * RunFreeResultPages starts the controller on its first step and then waits for the end page. In
 * between, the event handler requests a page through nextPage and OnUpdate carries the change out,
 * so a request takes effect at the next update. The award page comes first and has no window:
 * there the battle's data is read, turned into points and added to the balance, and the battle
 * kind picks the first visible page.
 */
#include "game/modes/free/free_battle_result.h"

#include <algorithm>

#include "engine/core/math/scalar_math.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/realm/battle_member_record.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kDifficultyFactor[] = {1.0f, 1.1f, 1.2f, 1.4f, 1.8f};
// Falls as the index rises: balance 0 earns 30 percent extra, balance 4 nothing.
constexpr float kBalanceFactor[] = {1.3f, 1.2f, 1.1f, 1.05f, 1.0f};
constexpr int32_t kTableLast = 4;
constexpr uint32_t kFreeModeFlag = 0x200;
constexpr int32_t kRequestBase = 80;
constexpr int32_t kArmyBase = 160;
constexpr int32_t kScoreScale = 15000;

// Page windows' places on the screen.
constexpr float kRequestInfoX = 418.0f, kRequestInfoY = 215.0f;
constexpr float kPurposeX = 290.0f, kPurposeY = 234.0f;
constexpr float kPointX = 465.0f, kPointY = 291.0f;
constexpr float kDetailX = 392.0f, kDetailY = 193.0f;

constexpr int32_t kResultGuide = 247;
constexpr int32_t kPageHelp = 2;
constexpr int32_t kDetailHelp = 1;
constexpr int32_t kPurposeHelp = 320;
constexpr int32_t kLeaveKind = 13;
constexpr float kFadeSeconds = 0.25f;

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventDetail = 3;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;

// Keeps a stray index inside the five-entry factor tables: -1 reads entry 0 and 7 reads entry 4.
int32_t ClampTableIndex(int32_t index) { return std::clamp(index, 0, kTableLast); }

void SetHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

// Also used for the purpose detail, which takes the input without becoming the current page.
void EnterPage(CFreeBattleResultCtrl* ctrl, CDominyWindowBase* window) {
  window->Activate(GetMenuCursorKind(true));
  window->SetFocusWindow(true);
  ctrl->SetInputChild(window);
}

// The award and end pages have no window and answer null, so OnUpdate enters nothing for them.
CDominyWindowBase* PageWindow(CFreeBattleResultCtrl* ctrl, int32_t page) {
  if (page == kFreeResultPagePurpose) return &ctrl->purposeWindow;
  if (page == kFreeResultPageRequest) return &ctrl->requestInfo;
  if (page == kFreeResultPagePoints) return &ctrl->pointWindow;
  return nullptr;
}

bool IsFadeBusy() {
  const ScreenFade* fade = GetScreenFade();
  return fade != nullptr && fade->IsRunning();
}

}  // namespace

// Single precision throughout, as the factors are stated: 1.8 x 160 is
// then 288 and not the 287.99... a wider type would truncate.
int32_t ComputeFreeBattlePoints(const FreeBattleAward& award) {
  // Outcomes other than 0 and 2 earn nothing, whatever the settings.
  if (award.outcome != 0 && award.outcome != 2) return 0;
  float points = 0.0f;
  if (award.battleKind == kFreeSetupKindRequest) {
    float m = 1.0f;
    if (award.freeFlag && award.haveSettings) {
      // Equal levels give 1; a stronger enemy raises the award. The 300 on both sides damps the
      // ratio: values 300 against 0 only double it.
      m = (static_cast<float>(award.enemyLevelValue) + 300.0f) / (static_cast<float>(award.allyLevelValue) + 300.0f);
    }
    // Rank 0 is worth the base of 80 and each rank adds a tenth of it: rank 5 at difficulty index
    // 2 gives 1.2 x 80 x 1.5 = 144 when m is 1.
    points = kDifficultyFactor[ClampTableIndex(award.setupDifficulty)] * static_cast<float>(kRequestBase) *
             static_cast<float>(award.requestRank + 10) * 0.1f * m;
  } else {
    float b = 1.0f;
    int32_t index = award.setupDifficulty;
    if (award.freeFlag) {
      if (award.haveSettings) {
        // The balance factor scales the level ratio, and 0.2 is added afterwards. Equal levels at
        // balance 4 give 1.2, so 192 points at difficulty 0; without settings b stays 1 and the
        // same battle gives 160.
        b = (static_cast<float>(award.enemyLevelValue) * 0.5f + 200.0f) /
                (static_cast<float>(award.allyLevelValue) * 0.5f + 200.0f) *
                kBalanceFactor[ClampTableIndex(award.forceBalance)] +
            0.2f;
      }
    } else {
      // Outside free mode the score replaces the level comparison: 15000 doubles the base. The
      // difficulty then comes from the battle request, not from the setup.
      b = static_cast<float>(award.playerScore) / static_cast<float>(kScoreScale) + 1.0f;
      index = award.requestDifficulty;
    }
    points = kDifficultyFactor[ClampTableIndex(index)] * static_cast<float>(kArmyBase) * b;
  }
  // A rank below the table's range gives no negative award.
  return hxgl::TruncateToCount(points);
}

FreeBattleAward ReadFreeBattleAward(int32_t requestRank) {
  FreeBattleAward award;
  const BattleSetup* setup = GetBattleSetup();
  award.outcome = GetFreeSetupOutcome(setup);
  award.battleKind = GetBattleType(setup);
  award.setupDifficulty = GetFreeSetupDifficulty(setup);
  award.requestDifficulty = GetBattleRequest()->battleLevel;
  award.requestRank = requestRank;
  for (int32_t slot = 0; setup != nullptr && slot < kBattleSideSlots; ++slot) {
    // Only side 0 is searched, and the first matching slot supplies the score. Without a match the
    // award keeps its initial score.
    if (GetSlotKind(setup, 0, slot) == kMemberFirstPlayer) {
      award.playerScore = GetSlotValue(setup, 0, slot);
      break;
    }
  }
  award.freeFlag = TestGameModeFlags(kFreeModeFlag, 0);
  if (const FreeBattleSettings* settings = GetFreeBattleSettings()) {
    award.haveSettings = true;
    award.allyLevelValue = GetFreeLevelValue(settings->allyLevel);
    award.enemyLevelValue = GetFreeLevelValue(settings->enemyLevel);
    award.forceBalance = settings->forceBalance;
  }
  return award;
}

void AwardFreeBattlePoints(CFreeBattleResultCtrl* ctrl, const FreeBattleAward& award) {
  if (ctrl == nullptr) return;
  const int32_t points = ComputeFreeBattlePoints(award);
  // Adds to the stored balance on each call, so this must run once per result; a repeated call
  // would pay again.
  const int32_t balance = AddBattlePrivilegePoints(points);
  ctrl->earnedPoints = points;
  ctrl->pointBalance = balance;
  ctrl->pointWindow.earnedPoints = points;
  ctrl->pointWindow.pointBalance = balance;
}

void CFreeBattleResultCtrl::SetUp() {
  CDominyWindowBase* pages[] = {&purposeWindow, &requestInfo, &pointWindow};
  for (CDominyWindowBase* page : pages) {
    page->SetUp();
    AddChild(page);
    page->eventTarget = this;
    // The three pages share one handler, which tells them apart by the controller's currentPage
    // and not by the window that sent the event.
    page->eventHandler = &OnResultPageEvent;
  }
  purposeDetail.SetUp();
  AddChild(&purposeDetail);
  purposeDetail.eventTarget = this;
  purposeDetail.eventHandler = &OnResultDetailClosed;
  requestInfo.x = kRequestInfoX;
  requestInfo.y = kRequestInfoY;
  purposeWindow.x = kPurposeX;
  purposeWindow.y = kPurposeY;
  pointWindow.x = kPointX;
  pointWindow.y = kPointY;
  purposeDetail.x = kDetailX;
  purposeDetail.y = kDetailY;
}

void CFreeBattleResultCtrl::OnUpdate() {
  // A page change takes up the whole update. The award is therefore computed at the earliest one
  // update after its page became current.
  if (nextPage >= 0 && nextPage <= kFreeResultPageLast) {
    if (nextPage == kFreeResultPagePoints) {
      // Both the purpose and the request page lead here, so the window to close is looked up from
      // currentPage, which must not be overwritten before this.
      if (CDominyWindowBase* leaving = PageWindow(this, currentPage);
          leaving != nullptr && leaving != &pointWindow) {
        leaving->Deactivate(kLeaveKind);
      }
    } else if (nextPage == kFreeResultPageEnd) {
      GetUiServices().releaseCurrentMessage(false);
    }
    if (CDominyWindowBase* entering = PageWindow(this, nextPage)) {
      EnterPage(this, entering);
      if (nextPage == kFreeResultPagePurpose) UpdateScreenGuide(kResultGuide, 0);
      SetHelp(kPageHelp);
    }
    currentPage = nextPage;
    nextPage = -1;
    return;
  }
  // The award waits until the screen fade has ended; a missing fade counts as ended.
  if (currentPage != kFreeResultPageAward || IsFadeBusy()) return;
  const FreeBattleAward award = ReadFreeBattleAward(requestRank);
  AwardFreeBattlePoints(this, award);
  // Setting nextPage in the same step makes the next update leave the award page, which keeps the
  // points from being added twice.
  nextPage = award.battleKind == kFreeSetupKindRequest ? kFreeResultPageRequest : kFreeResultPagePurpose;
}

void OnResultPageEvent(void* target, int32_t event) {
  auto* ctrl = static_cast<CFreeBattleResultCtrl*>(target);
  if (ctrl == nullptr) return;
  const int32_t page = ctrl->currentPage;
  if (event == kEventDecide) {
    if (page == kFreeResultPageAward) ctrl->nextPage = kFreeResultPagePurpose;
    // Purpose and request are alternatives, not a sequence: either one goes straight to the
    // points.
    if (page == kFreeResultPagePurpose || page == kFreeResultPageRequest) ctrl->nextPage = kFreeResultPagePoints;
    if (page == kFreeResultPagePoints) ctrl->nextPage = kFreeResultPageEnd;
    return;
  }
  // Detail and cursor events have a meaning on the purpose page alone.
  if (page != kFreeResultPagePurpose) return;
  CDominyBattleResultPurposeWindow& purposes = ctrl->purposeWindow;
  if (event == kEventDetail) {
    // An empty list has lineCount 0, so this also stops the detail from opening without a line.
    if (purposes.cursor < 0 || purposes.cursor >= purposes.lineCount) return;
    const int32_t record = purposes.lines[purposes.cursor].record;
    const int32_t* source = GetSetupParamGroup(GetBattleSetup(), record);
    if (source != nullptr) CopySlotSetting(source, ctrl->purposeDetail.setting);
    // currentPage stays on the purpose page, whose window is not deactivated; closing the detail
    // only has to hand focus and input back.
    EnterPage(ctrl, &ctrl->purposeDetail);
    SetHelp(kDetailHelp);
  } else if (event == kEventUp) {
    SelectPrevPurposeLine(&purposes);
  } else if (event == kEventDown) {
    SelectNextPurposeLine(&purposes);
  }
}

// Decide and cancel both close the detail; other events leave it open.
void OnResultDetailClosed(void* target, int32_t event) {
  auto* ctrl = static_cast<CFreeBattleResultCtrl*>(target);
  if (ctrl == nullptr || (event != kEventDecide && event != kEventCancel)) return;
  ctrl->purposeWindow.SetFocusWindow(true);
  ctrl->SetInputChild(&ctrl->purposeWindow);
  ctrl->purposeDetail.Deactivate(GetMenuCursorKind(false));
  SetHelp(kPurposeHelp);
}

void StartFreeResultCtrl(CFreeBattleResultCtrl* ctrl) {
  if (ctrl == nullptr) return;
  ctrl->SetFocusWindow(true);
  // Only requests the award page; the controller's next update makes it current.
  ctrl->nextPage = kFreeResultPageAward;
  const ScreenFade* fade = GetScreenFade();
  if (fade != nullptr && fade->Shows()) SetFadeIn(kFadeSeconds);
  UpdateScreenGuide(kResultGuide, 0);
}

// Called repeatedly with the same state until it answers true. A null state counts as finished.
bool RunFreeResultPages(int32_t* state, CFreeBattleResultCtrl* ctrl) {
  if (state == nullptr) return true;
  switch (*state) {
    case 0:
      StartFreeResultCtrl(ctrl);
      *state = 1;
      return false;
    case 1:
      // Without a controller there are no pages to wait for, so the sequence runs straight to its
      // end.
      if (ctrl == nullptr || ctrl->currentPage == kFreeResultPageEnd) *state = 2;
      return false;
    case 2:
    // States 2 and 3 each let one call pass, so true comes on the third call after the end page
    // was noticed.
    case 3:
      ++*state;
      return false;
    case 4:
      *state = -1;
      return true;
    // Covers the -1 left by state 4: further calls keep answering true and do not start the pages
    // again.
    default:
      return true;
  }
}
