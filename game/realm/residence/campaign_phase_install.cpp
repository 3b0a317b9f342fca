#include "game/realm/residence/campaign_phase_install.h"

#include "game/data/state/influence_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/screens/land_report.h"

namespace {

constexpr int32_t kCampaignNoticeText = 2204;
constexpr float kNoticeMapX = 364.0f;
constexpr float kNoticeMapY = 100.0f;
constexpr float kNoticePanelX = 97.0f;
constexpr float kNoticePredictionY = 380.0f;
constexpr float kNoticeLandInfoY = 136.0f;
constexpr int32_t kNoticeDecide = 1;
// The campaign's flag (count 1): not 0 while it runs.
constexpr int32_t kCampaignFlagCount = 1;

// The campaign the phase started last; the computer battles take it up as
// an active campaign at the turn end.
CampaignPhaseContext g_started;

bool StartNextDueCampaign() { return StartDueCampaign(&g_started); }

// The target of the campaign started last while that campaign still runs;
// the next phase start ends it, and its land is then no news.
int32_t StartedCampaignLand() {
  const InfluenceRecord* record = GetRealmInfluence(g_started.influence);
  if (record == nullptr || record->state.counts[kCampaignFlagCount] == 0) return -1;
  return record->state.landBytes[kCampaignTargetLand] == g_started.targetLand ? g_started.targetLand : -1;
}

// The land report the notice's message leads to; it runs over the
// notice's windows, which outlive it.
LandReportWindow g_report;

void ConfirmCampaignNotice(void* notice) { CDominyStrategyEventInvadeWin::NoticeInput(notice, kNoticeDecide); }

void StartCampaignLandReport(void* object) {
  auto* notice = static_cast<CDominyStrategyEventInvadeWin*>(object);
  if (notice == nullptr) return;
  g_report = LandReportWindow{};
  g_report.prediction = &notice->prediction;
  g_report.landInfo = &notice->landInfo;
  g_report.landMap = &notice->landMap;
  g_report.endTarget = notice;
  g_report.onEnd = &ConfirmCampaignNotice;
  StartLandReport(&g_report);
}

IResidenceScene* ResidenceScene() {
  const ResidenceTurnController* controller = GetResidenceTurnController();
  return controller != nullptr ? controller->windows.frame : nullptr;
}

}  // namespace

void ShowCampaignNotice(CDominyStrategyEventInvadeWin* notice) {
  if (notice == nullptr) return;
  notice->landMap.x = kNoticeMapX;
  notice->landMap.y = kNoticeMapY;
  notice->prediction.x = kNoticePanelX;
  notice->prediction.y = kNoticePredictionY;
  notice->landInfo.x = kNoticePanelX;
  notice->landInfo.y = kNoticeLandInfoY;
  const int32_t aimed = FindTargetedLandOf(GetPlayerOfficerValue());
  notice->selectedLand = aimed >= 0 ? aimed : StartedCampaignLand();
  if (IResidenceScene* scene = ResidenceScene()) {
    scene->OpenMessage(GetSystemText(kCampaignNoticeText), -1.0f, notice, &StartCampaignLandReport);
  }
}

void InstallCampaignPhase(ResidenceTurnRules* rules) {
  if (rules == nullptr) return;
  g_started = CampaignPhaseContext{};
  g_report = LandReportWindow{};
  rules->resetInfluenceArmies = &ClearCampaigns;
  rules->recomputeArmyStrength = &RevalidateInfluenceCampaign;
  rules->stepComputerInvasions = &StartNextDueCampaign;
  rules->isPlayerInvaded = &PlanCampaigns;
  rules->openInvasionNotice = &ShowCampaignNotice;
}
