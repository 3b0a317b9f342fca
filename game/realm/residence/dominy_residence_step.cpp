#include "game/realm/residence/dominy_residence_step.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/realm/battle/screens/dominy_stratagem_get_window.h"
#include "game/realm/battles/battle_rules_install.h"
#include "game/realm/computer_influence_month.h"
#include "game/realm/direction/direction_install.h"
#include "game/realm/events/event_bookkeeping.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/influence_month_settlement.h"
#include "game/realm/land_requests.h"
#include "game/realm/month_appointments.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/residence/campaign_phase_install.h"
#include "game/realm/residence/edit_officer_entry.h"
#include "game/realm/residence/received_influence.h"
#include "game/realm/residence/residence_frame.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/weapon_index.h"
#include "game/realm/residence/residence_glue_install.h"
#include "game/realm/residence/residence_month_banner.h"
#include "game/realm/residence/residence_month_rules.h"
#include "game/realm/residence/residence_scene_ops_install.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/strategy_command_install.h"
#include "game/realm/residence/strategy_event_install.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/residence/tutorial_triggers.h"
#include "game/realm/screens/residence_scene_ops.h"

namespace {

constexpr int32_t kBlankFramesAfterRun = 2;

ModeServices g_mode;
int32_t (*g_otherStep)(int32_t) = nullptr;
void (*g_otherRelease)() = nullptr;
ResidenceTurnRules g_turnRules;
// The month report is the first eight words of the summary the life
// titles read; the counts of the month go after it.
void SummarisePlayerMonth() {
  int32_t report[kMonthReportWords];
  UpdatePlayerMonthRecord(report);
  LifeTitleContext* summary = GetLifeTitleContext();
  for (int32_t i = 0; i < kMonthReportWords; ++i) summary->words[i] = static_cast<uint32_t>(report[i]);
  UpdateLifeTitleSummary(summary);
}

void ResetMonthStatistics() { ClearMonthStatistics(GetMonthStatisticsRecord()); }
void BuildMonthStatistics() { RebuildMonthRecord(GetMonthStatisticsRecord()); }
void RunComputerMonth() { RunComputerInfluenceMonth(GetMonthStatisticsRecord()); }
void CloseMonthPurses() { SettleInfluencePurses(GetMonthStatisticsRecord()); }

// The computer influences' appointments of the month (the player is never
// skipped); the player officer's position after them, -1 without one.
int32_t MonthAppointmentsStep() {
  int32_t change[3];
  RunMonthAppointments(GetMonthStatisticsRecord(), change, false, false);
  const int32_t player = GetPlayerOfficerIndex();
  return IsOfficer(player) ? GetOfficerPosition(player) : -1;
}

int32_t DominyStep(int32_t step) {
  // The realm's event context exists from the mode's first step after the
  // start; without room for it the turns simply bring no event.
  (void)EnterStrategyEvents();
  if (step == kDominyStepResidence) {
    // The side may have changed since the last residence: its weapon types
    // and open commands are taken again.
    PrepareResidenceWeaponIndex();
    // Without room for it the events' messages and scenes go unrecorded.
    (void)CreateEventPresentation();
    return RunDominyResidenceStep(&HostResidenceFrame);
  }
  return g_otherStep != nullptr ? g_otherStep(step) : kDominyStepEnd;
}

void ReleaseDominyWork() {
  if (g_otherRelease != nullptr) g_otherRelease();
  ReleaseDominyResidenceWork();
}

// The four personal values of way of life `value` are the profile bytes
// of its record (after the band and position masks).
bool ReadPersonalValues(int32_t value, int32_t values[4]) {
  const StrategyEventRecord* record = GetPersonalValueRecord(value);
  if (record == nullptr || values == nullptr) return false;
  for (int32_t i = 0; i < 4; ++i) values[i] = record->bytes[i];
  return true;
}

// The running event scene is the realm event player; its talk is the
// current event record, whose play state reaches 6 once the event has
// ended.
int32_t ReadEventSceneTalkState() {
  if (gDemoRequest == nullptr) return kEventSceneNone;
  const RealmEventRecord* record = gDemoRequest->current;
  return record != nullptr ? record->playState : kEventSceneNoTalk;
}

// Without the weapon index block there is no table to keep the row in.
void StoreCouncilAffinities(int32_t influence, const int32_t affinities[kRelationTableSide]) {
  WeaponIndexBlock* index = GetWeaponIndex();
  if (index != nullptr) StoreInfluenceRelationRow(index->influenceAffinity, influence, affinities);
}

}  // namespace

// ------------------------------------------------------- the next-step choice ---

int32_t ChooseResidenceNextStep(int32_t result, const ResidenceTurnController* c) {
  if (result == kFrameSoftReset || result == kFrameQuit) return kDominyStepEnd;
  // The system window's return to the title goes through the main menu:
  // the mode sequence's rule for the realm.
  if (result == kResidenceToTitle) return kDominyStepToMainMenu;
  if (c == nullptr) return kDominyStepEnd;
  switch (c->exitCode) {
    case kExitEventScene: return kDominyStepEventScene;
    case kExitResidence:
    case kExitResidencePlayer: return kDominyStepResidence;
    case kExitStartFrame: return kDominyStepStart;
    default: break;
  }
  if (c->realmUnified != 0) return kDominyStepInfluenceEvents;
  if (c->realmLost != 0) return kDominyStepEnd;
  return kDominyStepBattle;
}

// ------------------------------------------------------------------ the step ---

int32_t HostResidenceFrame(CDominyResidenceFrame* frame) {
  static SceneControlBlock control{};
  // The appearance windows preview in this frame's scene while it runs.
  InstallResidenceSceneAnswers();
  frame->BeginResidenceScene(&control);
  GameSystem* system = GetGameSystem();
  const int32_t result = RunFrame(system, frame);
  ReleaseResidenceFrame(frame);
  return result;
}

void ReleaseResidenceFrame(CDominyResidenceFrame* frame) {
  if (frame == nullptr) return;
  // A job still on reader 0 is waited for, not cut: it writes into the
  // scene the shut-down frees.
  DrainBackReads(0, &ResidenceSetUpJob, &ResidenceTearDownJob);
  frame->SceneUnload();
  frame->SceneFlush();
  frame->SceneRelease();
  frame->stageWorker.Stop();
  // The frame's reference goes; the resource itself lives on while another
  // owner holds one.
  ReleaseAndClear(&frame->sceneResource);
  frame->sceneResourceWord = 0;
  // The scene's casts dress characters for the residence; the realm's next
  // scene starts from the characters as defined.
  Character::RestoreDefaults(GetCharacterTable());
  frame->flags &= ~kResidenceFrameFlagScene;
  // The scene the windows previewed in is gone; a set another owner
  // installed is left to it.
  if (&GetResidenceSceneOps() == GetResidenceSceneAnswers()) InstallResidenceSceneOps(nullptr);
}

int32_t RunDominyResidenceStep(ResidenceFrameHost host) {
  if (host == nullptr || !CreateResidenceTurnController()) return kDominyStepEnd;
  CDominyResidenceFrame* frame = NewOnProgramHeap<CDominyResidenceFrame>();
  if (frame == nullptr) return kDominyStepEnd;
  const int32_t result = host(frame);
  DeleteOnProgramHeap(frame);
  if (GameSystem* system = GetGameSystem()) PresentBlankFrames(system, kBlankFramesAfterRun);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  return ChooseResidenceNextStep(result, GetResidenceTurnController());
}

void ReleaseDominyResidenceWork() {
  DeleteResidenceTurnController();
  ReleaseStrategyCommandFramework();
  ReleaseStrategyEvents();
  ReleaseResidenceWeaponIndex();
  ReleaseEventPresentation();
  // The turn's battle and the titles' context belong to one realm game: a
  // game left in mid-turn must not hand them to the next one, which may go
  // on from a save without a turn start to reset them.
  ClearTurnBattleResult();
  ClearLifeTitleContext(GetLifeTitleContext());
}

// -------------------------------------------------------------- installation ---

void InstallDominyResidence() {
  g_mode = GetModeServices();
  g_otherStep = g_mode.dominyStep;
  g_otherRelease = g_mode.releaseDominyWork;
  g_mode.dominyStep = &DominyStep;
  g_mode.releaseDominyWork = &ReleaseDominyWork;
  InstallModeServices(&g_mode);
  // The life titles announce the stratagems a way of life grants.
  InstallStratagemGetWindow();
  // The command framework first: the tutorial triggers keep its rules.
  InstallStrategyCommandFramework();
  InstallTutorialTriggers();
  // The battle result's officer scenes play on the frame's direction
  // manager; the event scenes' talks are prepared as its talks are.
  InstallStrategyDirection();
  // The battle result settles a realm battle by the aftermath rules.
  InstallRealmBattleRules();
  InstallMonthEndSteps();
  InstallStrategyEvents();
  // The shops' weapon types, the task rules' command categories and the
  // captive rules' affinities answered from the realm's own tables.
  InstallResidenceGlue();
}

void InstallMonthEndSteps() {
  g_turnRules = GetResidenceTurnRules();
  g_turnRules.enterEditOfficers = &EnterPendingEditOfficers;
  g_turnRules.enterNewOfficers = &InsertReceivedInfluence;
  g_turnRules.advanceRealmMonth = &AdvanceMonthCounter;
  g_turnRules.dissolveVagabondGroups = &DissolveWeakInfluences;
  g_turnRules.influenceTurnStartStep = &RefillSmallInfluence;
  g_turnRules.monthValueStep = &FreeOfficersJoinInfluences;
  g_turnRules.tickLandCounters = &DecayLandDevelopment;
  g_turnRules.monthOfficerListStep = &ReplenishFreeOfficers;
  g_turnRules.monthOfficerCounterStep = &GrowOfficerMerit;
  g_turnRules.resetMonthStatistics = &ResetMonthStatistics;
  g_turnRules.buildMonthStatistics = &BuildMonthStatistics;
  g_turnRules.runComputerMonth = &RunComputerMonth;
  g_turnRules.closeMonthStatistics = &CloseMonthPurses;
  g_turnRules.monthMeritStep = &MonthAppointmentsStep;
  g_turnRules.monthLandStep = &AgeLandSlots;
  g_turnRules.summarisePlayerMonth = &SummarisePlayerMonth;
  g_turnRules.monthPartnerStep = &RecordDepartedCompanions;
  g_turnRules.quarterlyFriendshipDecay = &QuarterlyFriendshipDecay;
  g_turnRules.playerLevelUp = &PlayerLevelUp;
  g_turnRules.otherOfficerLevelUps = &OtherOfficerLevelUps;
  g_turnRules.recordBattleOutcome = &RecordTurnBattleOutcome;
  g_turnRules.recordUnification = &RecordUnification;
  g_turnRules.holdsLifeTitle86 = &BuildLifeTitleConditions;
  g_turnRules.markServedOfficers = &MarkServedOfficers;
  g_turnRules.clearTurnBattleResult = &ClearTurnBattleResult;
  g_turnRules.requestMonthBanner = [](int32_t monthIndex) { RequestMonthBanner(monthIndex); };
  g_turnRules.isMonthBannerReady = [] { return IsMonthBannerReady(); };
  g_turnRules.playSeasonEffect = &PlaySeasonEffect;
  g_turnRules.playEffect = &PlayResidenceEffect;
  // The council hands a lord's plan levels on from his way of life.
  g_turnRules.getPersonalValues = &ReadPersonalValues;
  // The council's row of the player influence goes into the affinity
  // table the campaign rules read, beside the rows they build themselves.
  g_turnRules.councilQueueStep = &StoreCouncilAffinities;
  // The objection window waits for the council's scene to finish talking.
  g_turnRules.eventSceneTalkState = &ReadEventSceneTalkState;
  InstallCampaignPhase(&g_turnRules);
  InstallResidenceTurnRules(&g_turnRules);
}
