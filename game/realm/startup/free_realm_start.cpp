/*
 * Prepares the free realm in a fixed order: start data, then the realm itself, then the officers
 * one by one. A failed read returns before the later steps touch anything.
 */
#include "game/realm/startup/free_realm_start.h"

#include "game/data/state/officer_record.h"
#include "game/realm/new_realm_start.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup/character_select_window.h"
#include "game/realm/startup/scenario_data.h"

namespace {

constexpr int32_t kFreeOfficerPosition = 9;
// The stored 255 of an officer placed nowhere.
constexpr int32_t kNoPlacement = -1;

}  // namespace

bool MatchesCampaignSetting(int32_t officer) {
  return UiFilteringFunc::DominyCharacterSelect::IsMatchCampaignSetting(officer, 0);
}

bool PrepareFreeRealm(int32_t turnLengthClass, int32_t startOption) {
  if (!LoadScenarioStartData(kFreeRealmScenario, false)) return false;
  PrepareScenarioRealm(kFreeRealmScenario, turnLengthClass, startOption, EDIT_OFFICERS_NONE, &MatchesCampaignSetting);
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    ApplyOfficerStartValues(officer, kFreeOfficerPosition);
    // Comes last, so that -1 is the position the officer ends with, whatever start values were
    // taken.
    SetOfficerPosition(officer, kNoPlacement);
  }
  return true;
}
