#pragma once
// The free realm's start (scenario 21): the realm prepared from the free
// realm's start data with the configuration's campaign setting deciding
// who takes part, every officer at the start values of a free officer and
// placed nowhere until the hero start places him.
//
// Threads: the thread that steps the set-up frame.

#include <cstdint>

// Whether the configuration's campaign setting lets the officer take part
// in a realm prepared over the free realm's start data (the free realm's
// own and the hero start's): IsMatchCampaignSetting with parameter 0.
bool MatchesCampaignSetting(int32_t officer);

// In order: the start data of scenario 21 read and applied
// (LoadScenarioStartData); PrepareScenarioRealm(21, class, option) with the
// campaign setting (IsMatchCampaignSetting) choosing the officers that
// take part; then every officer 0..2102 takes the start values of position
// 9 for its rank (ApplyOfficerStartValues) and finally position 255 (none).
// False, with nothing prepared, when the start data cannot be read: a
// realm prepared over the data of the last scenario would start another
// game than the one chosen.
bool PrepareFreeRealm(int32_t turnLengthClass, int32_t startOption);
