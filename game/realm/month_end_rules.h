#pragma once
// The month-end rules that move officers: the month counter, weak vagabond
// bands dissolved, small influences refilled, free officers joining bands,
// new free officers supplied, every officer's monthly merit, the decay of
// land development, the player's month record and the companions that left.
// The residence's turn start runs them once a month in a fixed order.
//
// Sections: the calendar, influences, free officers, merit, lands, the
// player's records.
//
// Every draw is one step of the shared generator, (x >> 16) mod n, taken
// in the order each rule gives; a rule that finds nothing to draw from
// draws nothing. Tuning values are realm parameter rows read as
// trunc(entry / 1000). An officer, influence or land outside its range, or
// a missing table, makes a rule do nothing.
//
// Threads: the thread that steps the residence.

#include <cstdint>

// Parameter rows the rules read.
inline constexpr int32_t kParamBandJoinSpread = 60;
inline constexpr int32_t kParamBandJoinSpreadLow = 61;
inline constexpr int32_t kParamBandJoinCounterB = 62;
inline constexpr int32_t kParamFreeOfficerTarget = 129;
inline constexpr int32_t kParamMonthMerit = 138;

inline constexpr int32_t kMonthCounterLast = 998;
inline constexpr int32_t kMonthReportWords = 8;
inline constexpr int32_t kMonthReportYearlyBandChange = 4;

// --------------------------------------------------------------- the calendar
// The calendar's turn-length class 0..5 (2 without a calendar or past 5),
// which scales the month's merit.
int32_t GetTurnLengthClass();

// The month counter rises by one while below 998; the player's plan
// countdown falls by one while above 0.
void AdvanceMonthCounter();

// ---------------------------------------------------------------- influences
// Every vagabond band (ruler an officer of position 7) whose ruler is out
// of play or that keeps fewer than two officers in play: its officers
// released, the influence destroyed.
void DissolveWeakInfluences();
// An influence 0..39 with a ruler and at most one officer takes one: a
// drawn officer in play without influence from its lands (else from
// anywhere; never the player's); without any, a drawn officer of state 2
// (else 0) is made free in the ruler's land first.
void RefillSmallInfluence(int32_t influence);

// ------------------------------------------------------------- free officers
// The vagabond bands other than the player's with fewer than eight officers
// in play may each take one free officer (position 9) by two draws.
void FreeOfficersJoinInfluences();
// Free officers up to the target of row 129 from the officers 100..837 of
// state 0 (then 2), each in a drawn land.
void ReplenishFreeOfficers();
// Officer 100..837 or 2053..2102 of state 0 or 2 becomes a free officer in
// play in `land` (0..23): no influence, no leader, start bytes none, the
// friendship byte 5.
void MakeFreeOfficer(int32_t officer, int32_t land);

// --------------------------------------------------------------------- merit
// The month's merit of every officer in play but the player: two draws
// each; a non-negative amount goes to the merit total and to counter A or B.
void GrowOfficerMerit();

// --------------------------------------------------------------------- lands
// Every land's development level above 0 falls by 1.
void DecayLandDevelopment();
// Land 0..23's development level rises by one step (the unit the month's
// decay takes away), at most 255; nothing for another land.
void AddLandDevelopment(int32_t land);

// ---------------------------------------------------- the player's records
// The eight words of `monthReport` cleared; with a player record the band
// values at the start and at the year's start, the yearly change (word 4),
// the three month counts and the land count of last month updated. A null
// report is only skipped for the clearing.
void UpdatePlayerMonthRecord(int32_t monthReport[kMonthReportWords]);
// The second officer and the two partners that are out of play (state 2)
// and not yet in the four record are written into it
// (AddFourRecordEntry, history_entries.h).
void RecordDepartedCompanions();
