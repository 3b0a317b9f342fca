// The turn procedures the controller's states run: the turn start, the
// turn's event, the computer phase, the player phase, the turn end and the
// passage to the next month. Each does one step per call and returns at
// once while it waits for a window, a message or the scene.
//
// Sections: shared helpers, turn start, turn event, computer phase, player
// phase, turn end, next turn.

#include <cstdio>

#include "engine/core/format_text.h"
#include "game/app/achievements.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/battles/npc_btl_process.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_refresh_flags.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/screens/dominy_change_alliance_info.h"
#include "game/realm/screens/lifetitle_ctrl_window.h"
#include "game/realm/strategy_ctrl/strategy_ctrl_window.h"
#include "game/ui/dominy_window.h"
#include "game/ui/ui_state.h"
#include "sound/managers/se_manager.h"

namespace {

// ----------------------------------------------------------------- shared helpers

constexpr int32_t kTurnStartPauseTicks = 180;
constexpr int32_t kSeasonSound = 166;
constexpr int32_t kFirstSeasonEffect = 2645;
constexpr int32_t kNoInfluencePosition = 9;
constexpr int32_t kCommandDelayTicks = 10;
constexpr int32_t kSceneBusyState = 4;
constexpr int32_t kTurnLandCount = 24;
constexpr int32_t kInfluences = 40;
constexpr int32_t kTitleEventId = 393;
constexpr int32_t kTurnEndTutorials = 4;
constexpr int32_t kPlayerPhaseTutorials = 0;
constexpr int32_t kAchievementVirtueBand = 22;
constexpr int32_t kAchievementTurnPassed = 21;
constexpr uint32_t kRefreshVirtueBand = 1u;
constexpr int32_t kTextUnifiedByOther = 1291;
constexpr int32_t kTextUnifiedByPlayer = 1292;
constexpr int32_t kTextTimeWarning = 1289;
constexpr int32_t kTextTimeReached = 1290;
constexpr int32_t kLastMonth = 599;
// The command kinds that leave the residence when they carry no event,
// and the kind that never runs (it only returns to the menu).
constexpr int32_t kLeavingKindA = 1;
constexpr int32_t kLeavingKindB = 15;
constexpr int32_t kMenuOnlyKind = 8;

bool SceneReady(const ResidenceTurnController* c) {
  return c->windows.frame != nullptr && c->windows.frame->IsSceneReady();
}

bool SceneSettled(const ResidenceTurnController* c) {
  return SceneReady(c) && c->windows.frame->GetSceneStateWord() != kSceneBusyState;
}

// The index 0..11 of the month the turn start opens: the counter still
// names the month before it (the pause's end advances it), so the new
// month's index is the old counter mod 12.
int32_t MonthIndex() { return GetMonthCounter() % 12; }

void Focus(CUIWindow* window, bool on) {
  if (window != nullptr) window->SetFocusWindow(on);
}

// The control opened (1, 0, 0) with the focus, the controller its listener.
void OpenWithListener(ResidenceTurnController* c, CCtrlWindow* control) {
  control->acceptListener = WindowHandler{c, &OnTurnStartControlClosed};
  control->Open(1, 0, 0);
  control->SetFocusWindow(true);
}

// Runs the running event one step unless the frame is leaving for a scene;
// an outcome 3 leaves for the battle. True when the event has ended.
bool RunEvent(ResidenceTurnController* c) {
  if (c->exitCode == kExitResidence) return false;
  const bool ended = ResidenceTurnStep(&c->runner);
  if (c->runner.outcome == kEventOutcomeBattle) LeaveForBattle(c);
  return ended;
}

// ----------------------------------------------------------------- turn start

// The season effects 2645..2648 follow the seasons' order.
int32_t SeasonEffect(int32_t monthIndex) { return kFirstSeasonEffect + GetRealmSeasonOfMonth(monthIndex); }

// Every alliance timer counts down; the influences whose alliance with the
// player's influence ran out this month are listed for the notices.
void CountDownAlliances(TurnStartState* s) {
  s->allianceCount = 0;
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr) return;
  const int32_t officer = GetPlayerOfficerIndex();
  const int32_t player = officer >= 0 ? GetOfficerInfluence(officer) : -1;
  for (int32_t i = 0; i < kInfluences; ++i) {
    for (int32_t j = 0; j < kInfluences; ++j) {
      RelationEntry& entry = table->records[i].relations[j];
      if (entry.byte2 == 0) continue;
      const bool ran_out = entry.byte2 == 1;
      --entry.byte2;
      if (ran_out && j == player && s->allianceCount < kAllianceListSize) s->alliances[s->allianceCount++] = i;
    }
  }
}

void RunMonthRules(TurnStartState* s) {
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  rules.monthValueStep();
  rules.tickLandCounters();
  rules.monthOfficerListStep();
  rules.monthOfficerValueStep();
  if (GetMonthCounter() % 3 == 0) rules.quarterlyFriendshipDecay();
  rules.monthOfficerCounterStep();
  rules.resetMonthStatistics();
  rules.buildMonthStatistics();
  rules.runComputerMonth();
  rules.closeMonthStatistics();
  s->levelsGained = rules.playerLevelUp();
  s->position = rules.monthMeritStep();
  rules.otherOfficerLevelUps();
  rules.monthLandStep();
  rules.summarisePlayerMonth();
  rules.monthPartnerStep();
}

// A turn-start control opened at sub-step `waitStep` when it exists and
// is due; otherwise the turn start goes on as if it had closed.
void OpenTurnStartControl(ResidenceTurnController* c, CCtrlWindow* control, bool due, int32_t waitStep) {
  TurnStartState& s = c->turnStart;
  if (control != nullptr && due) {
    s.subStep = waitStep;
    OpenWithListener(c, control);
  } else {
    s.subStep = waitStep + 1;
  }
}

void OpenIncomes(ResidenceTurnController* c) {
  const int32_t officer = GetPlayerOfficerIndex();
  const int32_t position = officer >= 0 ? GetOfficerPosition(officer) : kNoInfluencePosition;
  OpenTurnStartControl(c, c->turnStart.incomes, position != kNoInfluencePosition, 5);
}

void OpenLevelUp(ResidenceTurnController* c) {
  OpenTurnStartControl(c, c->turnStart.levelUp, c->turnStart.levelsGained > 0, 7);
}

// The notices go through the frame's alliance-change control; another
// control in its place shows none.
void ShowAllianceNotices(ResidenceTurnController* c) {
  TurnStartState& s = c->turnStart;
  auto* control = dynamic_cast<CDominyChangeAllianceInfo*>(s.allianceChange);
  if (control != nullptr && s.allianceCount > 0) {
    control->acceptListener = WindowHandler{c, &OnTurnStartControlClosed};
    control->SetFocusWindow(true);
    control->SetList(s.alliances, s.allianceCount);
    if (control->ShowNextNotice()) {
      // The control's listener call moves the turn start on.
      s.subStep = 30;
      return;
    }
    control->SetFocusWindow(false);
  }
  s.subStep = 4;
}

// -------------------------------------------------------------------- turn end

bool UnifyingInfluence(int32_t* influence) {
  const int32_t holder = GetLandHolderInfluence(0);
  if (holder < 0 || holder >= kInfluences) return false;
  for (int32_t land = 1; land < kTurnLandCount; ++land) {
    if (GetLandHolderInfluence(land) != holder) return false;
  }
  *influence = holder;
  return true;
}

void OpenFormatted(TurnEndState* s, int32_t row, int32_t a, int32_t b, const char* name) {
  char text[512];
  if (name != nullptr) {
    FormatText(text, sizeof text, GetSystemText(row), a, b, name);
  } else {
    FormatText(text, sizeof text, GetSystemText(row), a);
  }
  s->frame->OpenMessage(text, -1.0f, nullptr, nullptr);
}

void StoreVirtueBand() {
  OfficerRecord* record = GetPlayerRealmOfficer();
  if (record == nullptr) return;
  const int32_t band = ClassifyByThresholds5(record->live.score);
  if (band == record->live.byte25) return;
  if (band >= 0 && band <= 4) record->live.byte25 = static_cast<int8_t>(band);
  UnlockAchievementFlag(kAchievementVirtueBand);
  RealmRefreshFlags() |= kRefreshVirtueBand;
}

// Sub-step 10: true when the game ends with this turn (the outcome set).
bool CheckEndOfGame(TurnEndState* s) {
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const int32_t counter = GetMonthCounter();
  const int32_t year = calendar != nullptr ? GetRealmYearOfMonth(calendar->baseYear, counter) : 0;
  int32_t influence = -1;
  if (UnifyingInfluence(&influence)) {
    const int32_t officer = GetPlayerOfficerIndex();
    const bool player = officer >= 0 && GetOfficerInfluence(officer) == influence;
    s->outcome = player ? kTurnRealmUnified : kTurnRealmLost;
    const int32_t ruler = GetInfluenceRuler(influence);
    OpenFormatted(s, player ? kTextUnifiedByPlayer : kTextUnifiedByOther, year, GetRealmMonthIndex(counter) + 1,
                  GetOfficerName(GetRealmOfficer(ruler)));
    rules.recordUnification(counter, ruler);
    return true;
  }
  switch (counter) {
    case 564: OpenFormatted(s, kTextTimeWarning, 3, 0, nullptr); s->subStep = 1; return false;
    case 576: OpenFormatted(s, kTextTimeWarning, 2, 0, nullptr); s->subStep = 1; return false;
    case 588: OpenFormatted(s, kTextTimeWarning, 1, 0, nullptr); s->subStep = 1; return false;
    default: break;
  }
  if (counter > kLastMonth) {
    s->outcome = kTurnRealmLost;
    OpenFormatted(s, kTextTimeReached, 0, 0, nullptr);
    return true;
  }
  s->subStep = 11;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ turn start

void OnTurnStartControlClosed(void* object) {
  auto* c = static_cast<ResidenceTurnController*>(object);
  if (c == nullptr) return;
  TurnStartState& s = c->turnStart;
  switch (s.subStep) {
    case 30:
      Focus(s.allianceChange, false);
      s.subStep = 4;
      break;
    case 5:
      Focus(s.incomes, false);
      s.subStep = 6;
      break;
    case 7:
      Focus(s.levelUp, false);
      s.subStep = 8;
      break;
    default: break;
  }
}

bool TurnStartStep(ResidenceTurnController* c) {
  TurnStartState& s = c->turnStart;
  if (s.subStep < 0) return true;
  if (!SceneReady(c)) return false;
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  switch (s.subStep) {
    case 0:
      // The controls of the frame that runs this turn start (a pointer
      // kept from an earlier frame would be stale).
      s.incomes = c->windows.incomes;
      s.levelUp = c->windows.levelUp;
      s.allianceChange = c->windows.allianceChange;
      rules.buildPlayerResultSlots(0);
      if (GetRealmCalendarBlock() != nullptr) rules.requestMonthBanner(MonthIndex());
      s.subStep = 1;
      break;
    case 1:
      // Without a calendar there is no month to show; the turn goes on.
      if (GetRealmCalendarBlock() == nullptr) {
        s.subStep = 2;
      } else if (rules.isMonthBannerReady()) {
        rules.playSeasonEffect(SeasonEffect(MonthIndex()));
        (void)PlaySe(kSeasonSound, nullptr, 0, 1.0f, 0.0f, 0.0f);
        s.subStep = 2;
      }
      break;
    case 2:
      s.ticks += GetStepTicks();
      if (s.ticks < kTurnStartPauseTicks) break;
      rules.enterEditOfficers();
      rules.enterNewOfficers();
      rules.advanceRealmMonth();
      rules.dissolveVagabondGroups();
      for (int32_t i = 0; i < kInfluences; ++i) rules.influenceTurnStartStep(i);
      CountDownAlliances(&s);
      s.subStep = 3;
      break;
    case 3: ShowAllianceNotices(c); break;
    case 4:
      RunMonthRules(&s);
      OpenIncomes(c);
      break;
    case 6: OpenLevelUp(c); break;
    case 8:
    case 9:
    case 10: s.subStep = 11; break;
    case 11: s.subStep = -1; return true;
    default: break;  // 5, 7, 30: a control is open
  }
  return false;
}

void LeaveForBattle(ResidenceTurnController* c) {
  c->exitCode = kExitEventScene;
  if (c->windows.frame != nullptr) c->windows.frame->EndFrame(kResidenceLeave);
}

// ------------------------------------------------------------------ turn event

void TurnEventStep(ResidenceTurnController* c) {
  if (!RunEvent(c)) return;
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  rules.buildPlayerResultSlots(0);
  c->subStep = 0;
  switch (c->runner.outcome) {
    case kEventOutcomeNone: c->state = kTurnComputerPhase; break;
    case kEventOutcomeLeave:
      if (c->windows.frame != nullptr) c->windows.frame->EndFrame(kResidenceLeave);
      break;
    default: c->state = IsCouncilDue() ? kTurnCouncil : kTurnPlayerPhase; break;
  }
}

// -------------------------------------------------------------- computer phase

void ComputerPhaseStep(ResidenceTurnController* c) {
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  switch (c->subStep) {
    case 0:
      if (!SceneReady(c)) return;
      if (GetRealmCalendarBlock() != nullptr && GetMonthCounter() >= 2) {
        rules.resetInfluenceArmies();
        for (int32_t i = 0; i < kInfluences; ++i) rules.recomputeArmyStrength(i);
        c->subStep = 1;
      } else {
        c->subStep = 4;
      }
      return;
    case 1:
      if (rules.stepComputerInvasions()) return;
      if (rules.isPlayerInvaded()) {
        CDominyStrategyEventInvadeWin* notice = c->windows.invasion;
        rules.openInvasionNotice(notice);
        if (notice != nullptr) {
          notice->Open(1, 0, 0);
          notice->SetFocusWindow(true);
        }
        c->subStep = 3;
      } else {
        c->subStep = 4;
      }
      return;
    case 3: {
      CDominyStrategyEventInvadeWin* notice = c->windows.invasion;
      if (rules.isInvasionNoticeBusy() || (notice != nullptr && notice->IsBusy())) return;
      if (notice != nullptr) {
        notice->HideAtOnce();
        notice->SetFocusWindow(false);
      }
      rules.hideInvasionNotice();
      c->subStep = 4;
      return;
    }
    case 4:
      c->state = IsCouncilDue() ? kTurnCouncil : kTurnPlayerPhase;
      c->subStep = 0;
      return;
    default: return;
  }
}

// ---------------------------------------------------------------- player phase

namespace {

void OpenStrategyWindows(ResidenceTurnController* c) {
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  rules.pointMapMarkers(GetMonthCounter() % 2 != 0);
  rules.resetCommandQueue();
  ResidenceWindows& w = c->windows;
  if (w.strategy != nullptr) {
    w.strategy->information = w.information;
    w.strategy->Open(1, 0, 0);
    w.strategy->SetFocusWindow(true);
  }
  if (w.information != nullptr) w.information->Activate(kTransitionFadeIn);
  if (w.mask != nullptr) {
    if (w.mask->instant != 0) {
      w.mask->hidden = 0;
    } else {
      w.mask->Activate(kTransitionFadeIn);
    }
  }
  c->tutorialDue = 1;
}

void HideMask(ResidenceTurnController* c) {
  if (c->windows.mask != nullptr) c->windows.mask->Deactivate(kTransitionCloseAtOnce);
}

void DropCommand(ResidenceTurnController* c) { c->runningCommand = nullptr; }

// No command runs, or it was dropped: the strategy control takes the
// player back to its command menu and the phase idles.
void BackToCommandMenu(ResidenceTurnController* c) {
  c->handedCommandId = -1;
  if (c->windows.strategy != nullptr) CStrategyCtrlWindow::ReturnToCommandMenu(c->windows.strategy);
  c->subStep = 3;
}

// Sub-step 1 without the command rules: a finished command carries no
// event of its own.
void CheckRunningCommandPlain(ResidenceTurnController* c) {
  CDominyCmdBase* command = c->runningCommand;
  if (command == nullptr) {
    BackToCommandMenu(c);
    return;
  }
  if (command->ended == 0) return;
  if (command->cancelled != 0 || command->kind == kMenuOnlyKind) {
    DropCommand(c);
    BackToCommandMenu(c);
  } else if (command->kind == kLeavingKindA || command->kind == kLeavingKindB) {
    c->subStep = 11;
  } else {
    HideMask(c);
    c->subStep = 5;
  }
}

void Call(void (*handler)(ResidenceTurnController*), ResidenceTurnController* c, void (*fallback)(ResidenceTurnController*)) {
  if (handler != nullptr) {
    handler(c);
  } else {
    fallback(c);
  }
}

}  // namespace

void ReturnPlayerPhaseToCommandMenu(ResidenceTurnController* c) { BackToCommandMenu(c); }

void OnStrategyCtrlDone(void* controller) {
  auto* c = static_cast<ResidenceTurnController*>(controller);
  CStrategyCtrlWindow* strategy = c->windows.strategy;
  if (strategy == nullptr) return;
  strategy->SetFocusWindow(false);
  strategy->Open(0, 0, 0);
  if (c->state != kTurnPlayerPhase) return;
  if (strategy->handedTurnEnd != 0) {
    // Where the turn-end command arrives once it has run and resolved.
    strategy->handedTurnEnd = 0;
    HideMask(c);
    c->subStep = 15;
  } else if (strategy->handedCommandId >= 0) {
    c->handedCommandId = strategy->handedCommandId;
    strategy->handedCommandId = -1;
    c->subStep = 1;
  }
}

void StepResidenceView(void* controller) {
  auto* c = static_cast<ResidenceTurnController*>(controller);
  c->viewIndex = (c->viewIndex + 1) % kResidenceViews;
  GetResidenceTurnRules().buildPlayerResultSlots(0);
}

void PlayerPhaseStep(ResidenceTurnController* c) {
  const bool ready = SceneReady(c);
  c->sceneReady = ready ? 1 : 0;
  if (c->playerPhaseStarted == 0) {
    if (ready) c->playerPhaseStarted = 1;
    return;
  }
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  switch (c->subStep) {
    case 0:
      if (!SceneSettled(c)) return;
      OpenStrategyWindows(c);
      c->subStep = 3;
      return;
    case 1: Call(rules.checkRunningCommand, c, &CheckRunningCommandPlain); return;
    case 2:
      Call(rules.popStrategyCommand, c, [](ResidenceTurnController* r) {
        if (r->runningCommand != nullptr) r->runningCommand->Execute();
        r->subStep = 1;
      });
      return;
    case 3:
      if (c->windows.frame != nullptr) c->windows.frame->SetSceneShown(false);
      if (c->tutorialDue != 0) {
        c->tutorialDue = 0;
        (void)GetRealmServices().showTutorials(kPlayerPhaseTutorials);
      }
      if (rules.hasPushedCommand()) c->subStep = 2;
      return;
    case 5:
      if (c->delayCounter < kCommandDelayTicks) {
        c->delayCounter += GetStepTicks();
        if (c->delayCounter > kCommandDelayTicks) c->delayCounter = kCommandDelayTicks;
        if (c->delayCounter < kCommandDelayTicks) return;
      }
      c->delayCounter = 0;
      Call(rules.resolveRunningCommand, c, [](ResidenceTurnController* r) {
        DropCommand(r);
        r->subStep = 15;
      });
      return;
    case 6:
    case 9:
      if (!RunEvent(c)) return;
      rules.markCommandEventDone(c);
      c->subStep = c->subStep == 6 ? 10 : 15;
      return;
    case 7:
      if (c->runningCommand != nullptr) c->subStep = 1;
      return;
    case 10:
      if (SceneSettled(c)) c->subStep = 1;
      return;
    case 11:
      if (c->windows.frame != nullptr) c->windows.frame->EndFrame(kResidenceLeave);
      c->resumePoint = kResumePlayerPhase;
      c->subStep = 12;
      return;
    case 13: c->subStep = 14; return;
    case 14: c->subStep = 5; return;
    case 15:
      Call(rules.checkTurnEndBattles, c, [](ResidenceTurnController* r) { r->subStep = 17; });
      return;
    case 16: c->subStep = 17; return;
    case 17:
      rules.buildPlayerResultSlots(0);
      PrepareTurnEnd(c);
      return;
    default: return;  // 8, 12: a message's continuation or the frame's end
  }
}

// -------------------------------------------------------------------- turn end

bool TurnEndStep(ResidenceTurnController* c) {
  TurnEndState& s = c->turnEnd;
  if (s.subStep < 0) return true;
  // A turn end outlives its frame when the title event's battle leaves the
  // residence; it goes on with the controls of the frame that runs now (the
  // ones it was prepared with are gone, and their frame cleared them).
  s.frame = c->windows.frame;
  s.lifeTitles = c->windows.lifeTitles;
  s.computerBattles = c->windows.computerBattles;
  if (s.frame == nullptr || !s.frame->IsSceneReady()) return false;
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  switch (s.subStep) {
    case 0: s.subStep = 2; break;
    case 1:
      if (s.frame->IsMessageFinished()) s.subStep = 11;
      break;
    case 2:
      StoreVirtueBand();
      s.subStep = 3;
      break;
    case 3:
      if (rules.holdsLifeTitle86()) {
        rules.startStrategyEvent(&c->runner, kTitleEventId);
        s.subStep = 4;
      } else {
        s.subStep = 5;
      }
      break;
    case 4:
      if (RunEvent(c)) s.subStep = 5;
      break;
    case 5:
      if (s.lifeTitles != nullptr) {
        s.lifeTitles->ShowNextReport();
        s.lifeTitles->SetFocusWindow(true);
      }
      s.subStep = 6;
      break;
    case 6: {
      if (!AreLifeTitleWindowsClosed(s.lifeTitles)) break;
      const bool queued = GetRealmServices().showTutorials(kTurnEndTutorials);
      Focus(s.lifeTitles, false);
      s.subStep = queued ? 7 : 8;
      break;
    }
    case 7:
      if (s.frame->IsTutorialQueueEmpty()) s.subStep = 8;
      break;
    case 8:
      StartNpcBattles(s.computerBattles);
      s.subStep = 9;
      break;
    case 9:
      if (s.computerBattles == nullptr || s.computerBattles->IsIdle()) s.subStep = 10;
      break;
    case 10:
      if (CheckEndOfGame(&s)) {
        s.subStep = -1;
        return true;
      }
      break;
    case 11: s.subStep = -1; return true;
    default: break;
  }
  return false;
}

// ------------------------------------------------------------------- next turn

void BeginNextTurn(ResidenceTurnController* c) {
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  rules.markServedOfficers();
  UnlockAchievementFlag(kAchievementTurnPassed);
  c->state = kTurnStart;
  c->subStep = 0;
  TurnStartState& s = c->turnStart;
  s.subStep = 0;
  s.ticks = 0;
  s.levelsGained = 0;
  s.position = -1;
  s.incomes = c->windows.incomes;
  s.levelUp = c->windows.levelUp;
  s.allianceChange = c->windows.allianceChange;
  c->turnEnd.outcome = -1;
  rules.clearTurnBattleResult();
  rules.clearMonthlyFlag();
}
