#pragma once
// The month's settlement of the influences' purses: the computer
// influences short of officers' pay change funds, every influence takes its
// month income and pays its officers' upkeep, and the player's influence
// keeps its purse before the income and the income itself in the turn
// record.
//
// Tuning values are realm parameter rows read as trunc(entry / 1000):
// upkeep per officer 176 (177 for a vagabond band). Purse amounts stay in
// -999,999..999,999.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct MonthStatisticsRecord;

inline constexpr int32_t kParamUpkeepPerOfficer = 176;
inline constexpr int32_t kParamUpkeepPerBandOfficer = 177;

// For each influence with a ruler: the player's influence has its purse
// kept in the turn record, any other exchanges funds; the record's income
// is added (for the player's influence kept as well); then the upkeep
// (officers x rate) leaves amount 2 at 0 when it cannot be paid in full.
void SettleInfluencePurses(MonthStatisticsRecord* record);
// An influence holding a land whose amount 1 falls short of the pay its
// first eight officers in play (in a drawn order) need: 5,000 of amount 0
// become 5,000 of amount 1, or else 5,000 of amount 2 become 6,500.
void ExchangeInfluenceFunds(int32_t influence);
