#pragma once
// The rules behind the life-title reports: granting a title to the player
// (its bonuses, the way of life it may open and the month it was earned),
// the stratagem a way of life grants, and what a report shows of the
// stat a title raises.
//
// The life-title table is the realm work table of 256 records of 28
// bytes: the condition id (wordA), its two parameters (valueA, valueB),
// the position mask (flags) and five bonuses (values: abilities 1, 2, 3
// and 4, then the one shown for the level-derived value).
//
// Threads: the thread that steps the residence.

#include <cstdint>

// Bonus columns of a life-title record's five values.
enum LIFETITLE_BONUS_ID : int32_t {
  LIFETITLE_BONUS_ABILITY1,
  LIFETITLE_BONUS_ABILITY2,
  LIFETITLE_BONUS_ABILITY3,
  LIFETITLE_BONUS_ABILITY4,
  LIFETITLE_BONUS_LEVEL,
  LIFETITLE_BONUS_COUNT
};

inline constexpr int32_t kAbilityCap = 1000;
inline constexpr int32_t kLevelValueCap = 500;
// The months the chronology can show; a later month is not stored.
inline constexpr int32_t kTitleMonthLimit = 999;

// Grants title 0..255 to the player: nothing when it is earned already
// (or without the realm player record). Sets its earned bit (which reports
// achievement event 9), adds its non-zero ability bonuses to the player's
// officer (abilities 1 and 4 kept in 0..1000, 2 and 3 in 1..1000; the
// level bonus is shown only), adopts the best way of life the player now
// qualifies for, and stores the month counter (at most 999) as the month
// the title was earned.
void ApplyLifeTitle(int32_t title);

// The stratagem of the current way of life (0..99, byte 73 of its row)
// given to the player's officer; -1 when the row names none, the officer
// holds it already or there is no way of life, officer or table.
int32_t GrantWayoflifeStratagem();

// What a title's report shows: the first non-zero bonus in the order
// ability 1, 2, 3, level, ability 4, with the officer's value before it,
// the cap and the system text row of its label. All 0 (label -1) for a
// title without a bonus, outside 0..255, or without an officer.
struct LifeTitleReportValues {
  int32_t before = 0;
  int32_t bonus = 0;
  int32_t cap = 0;
  int32_t label = -1;
};
LifeTitleReportValues GetLifeTitleReportValues(int32_t title);
