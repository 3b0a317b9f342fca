#pragma once
// The computer influences' month: every influence the player does not
// serve dismisses an officer that stood poorly, acts on its lands in up to
// five passes (recruiting, levies, raising order, spending development,
// paying an officer, building), then rewards the officers it evaluated.
// The month statistics record carries the evaluations in, and is reset and
// rebuilt from the changed realm for the rules that follow.
//
// Sections: plans, actions, the month.
//
// Draws are steps of the shared generator, (x >> 16) mod n, in the order
// given. Tuning values are realm parameter rows read as trunc(entry /
// 1000): the pass thresholds 157..160, the development target 151, the
// development upkeep 161, the pay affinity 181, the merit base 138 (not
// truncated).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/realm_residence_rules.h"

inline constexpr int32_t kParamFirstPassLands = 157;
inline constexpr int32_t kParamPayAffinity = 181;
inline constexpr int32_t kInfluenceActions = 9;

// ------------------------------------------------------------------- plans
// One influence's plan for the month: its lands with the three targets of
// the pass, and what it did so far.
struct InfluencePlan {
  LandCandidateRecord lands;
  int32_t defaultAmountA;
  int32_t actionValue;
  int32_t recruitCount;
};

// ----------------------------------------------------------------- actions
// One action of the plan's influence (the holder of its first land), drawn
// by the weights of its ruler's traits among those that apply; `entries`
// is the number of its evaluation entries. True when an action was taken.
bool ChooseInfluenceAction(InfluencePlan* plan, int32_t entries);
// The officers of `list` whose affinity is at least `minimum`, in order;
// the count kept.
int32_t FilterOfficersByAffinity(int32_t* list, int32_t count, int32_t minimum);
// The land's holder influence (0..39) builds one facility in the first
// empty (kind 0) of the land's first min(facility count, 2) slots: one
// draw among the kinds other than 1, 2, 3 and 7 whose cost
// (GetFacilityCost) has an amount above 0, the cost taken from the
// influence's purse (each amount clamped), the kind written, then every
// amount below 0 raised to 0. Nothing, and no draw, without such a kind
// or an empty slot.
void BuildFacilityInLand(int32_t land);
// The land's holder influence takes an officer in play without influence,
// one standing in the land when there is any, never the player's.
void RecruitOfficerInLand(int32_t land);
// The action value an act adds to its influence: trunc(k x q), k = 1 +
// 0.15 x the turn length class, q = row 138 / 1000, single precision.
int32_t GetInfluenceActionValue();

// --------------------------------------------------------------- the month
// Dismissal, the passes and the merit of the evaluated officers; then the
// record reset and rebuilt (RebuildMonthRecord).
void RunComputerInfluenceMonth(MonthStatisticsRecord* record);
