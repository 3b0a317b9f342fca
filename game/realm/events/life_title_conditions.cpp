/*
 * Finds the life title the player has newly earned. Events of the turn are gathered in one shared
 * context through the setters; EvaluateTurnLifeTitle then tries the titles in ascending order and
 * returns the first whose condition holds. A title passes only if it is not yet flagged, its
 * record admits the officer's position, and its condition is met by the statistics, calendar,
 * purse or context. Nothing here sets the title's flag, and the search does not clear the context,
 * so the caller must see to both.
 */
#include "game/realm/events/life_title_conditions.h"

#include <algorithm>
#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositionCount = 10;
constexpr int32_t kMonthsPerYear = 12;
constexpr int32_t kStampFirstWord = 8;
constexpr int32_t kStampCount = 5;
constexpr int32_t kCounterOfCondition40 = 22;

// player and officer are not null once IsLifeTitleConditionMet builds this; calendar and context
// may be, and each use has to allow for it.
struct TitleInputs {
  const RealmPlayerRecord* player;
  const OfficerRecord* officer;
  const RealmCalendarBlock* calendar;
  const LifeTitleContext* context;
};

// p1 years in months, and -p1, in 64 bits: the parameters come from the
// realm data, and p1 x 12 or -p1 of an extreme one would overflow.
int64_t Years(int32_t p1) { return int64_t{p1} * kMonthsPerYear; }
int64_t Negated(int32_t p1) { return -int64_t{p1}; }

// A null context reads as zeros. The cast lets a word count as negative, which condition 5 needs
// to see a value such as -30.
int32_t ContextWord(const LifeTitleContext* context, int32_t n) {
  return context != nullptr ? static_cast<int32_t>(context->words[n]) : 0;
}

// Byte 0 is the lowest: in word 0, 0x01000000 is byte 3 and 0x00010000 is byte 2, the two marks
// SetLifeTitleContextFlag sets.
bool ContextFlagByte(const LifeTitleContext* context, int32_t byte) {
  return ((static_cast<uint32_t>(ContextWord(context, 0)) >> (8 * byte)) & 0xFFu) != 0;
}

int32_t Tallies(const RealmCalendarBlock* calendar, int32_t first, int32_t last) {
  int32_t sum = 0;
  for (int32_t kind = first; kind <= last; ++kind) sum += calendar->progressWords[kind];
  return sum;
}

// The turn stamps bound the span back to the earliest of them; a turn
// without any stamp has no span.
bool IsWithinStampSpan(const TitleInputs& in, int32_t years) {
  const int32_t turn = in.calendar->monthCount;
  int32_t earliest = turn;
  for (int32_t i = 0; i < kStampCount; ++i) {
    // A single stamp of 0 pulls the minimum to 0 and fails the test. Stamps 30, 34, 40, 41 and 50
    // at turn 52 span 22 months, which meets 2 years (24) but not 1 (12).
    earliest = std::min(earliest, GetTitleWord(&in.player->statistics, kStampFirstWord + i));
  }
  return earliest != 0 && turn - earliest <= Years(years);
}

// `condition` selects the test and p1 is mostly its threshold; p2 matters only to 2 and 11. An
// unknown number is never met. Cases that read the calendar test the pointer first, since && stops
// before the read.
bool IsConditionMet(int32_t condition, const TitleInputs& in, int32_t p1, int32_t p2) {
  const RealmPlayerStatistics& stats = in.player->statistics;
  const int32_t virtue = in.officer->live.score;
  const int32_t gender = in.officer->master.byteD;
  auto word = [&stats](int32_t n) { return GetTitleWord(&stats, n); };
  auto context = [&in](int32_t n) { return ContextWord(in.context, n); };
  switch (condition) {
    case 0: return virtue >= p1;
    case 1: return virtue <= Negated(p1);
    case 2:
      // Both parameters are title numbers here, so they are range-checked before they index the
      // flags.
      return p1 >= 0 && p1 < kLifeTitleCount && p2 >= 0 && p2 < kLifeTitleCount && TestPlayerFlag256(in.player, p1) &&
             TestPlayerFlag256(in.player, p2);
    case 3: return word(15) >= Years(p1);
    case 4: return context(4) >= p1;
    case 5: return context(4) <= Negated(p1);
    // Zero fails even if p1 is 0 or less.
    case 6: return context(1) != 0 && context(1) >= p1;
    case 7: return word(0) >= p1;
    case 8: return word(1) >= p1;
    case 9: return word(2) >= p1;
    case 10: return word(3) >= p1;
    case 11: return GetStatisticsCounter(in.player, p2) >= p1;
    case 12: return word(4) >= p1;
    case 13: return word(5) >= p1;
    case 14: return gender == 0 && word(6) >= p1;
    case 15: return context(3) >= p1;
    case 16: return context(2) >= p1;
    case 17: return (p1 == 1 && ContextFlagByte(in.context, 3)) || (p1 == 2 && ContextFlagByte(in.context, 2));
    case 18: return word(16) >= Years(p1);
    case 19: return word(14) >= p1;
    case 20: return ContextFlagByte(in.context, 1);
    case 21: return word(17) >= Years(p1);
    case 22: return word(7) >= p1;
    case 23: return in.calendar != nullptr && IsWithinStampSpan(in, p1);
    case 24: return context(5) >= p1;
    case 25: return CountPlayerInfluenceLands() >= p1;
    case 26: return GetCounterSecond(GetPlayerPurse()) >= p1;
    case 27: return context(6) >= p1;
    case 28: return context(7) >= p1;
    case 29: return in.calendar != nullptr && Tallies(in.calendar, 38, 41) >= p1;
    case 30: return in.calendar != nullptr && Tallies(in.calendar, 25, 31) >= p1;
    case 31: return in.calendar != nullptr && Tallies(in.calendar, 32, 37) >= p1;
    case 32: return in.calendar != nullptr && Tallies(in.calendar, 0, 3) >= p1;
    case 33: return in.calendar != nullptr && Tallies(in.calendar, 12, 16) >= p1;
    case 34: return word(13) >= p1;
    case 35:
      // p1 = 37 reads bit 5 of word 9, the place SetLifeTitleContextBit writes for n = 37.
      return p1 >= 0 && p1 < kLifeTitleContextBits &&
             ((static_cast<uint32_t>(context(8 + p1 / 32)) >> (p1 % 32)) & 1u) != 0;
    case 36: return GetCounterThird(GetPlayerPurse()) >= p1;
    case 37: return GetCounterFirst(GetPlayerPurse()) >= p1;
    case 38: return (in.calendar != nullptr ? in.calendar->monthCount : 0) >= Years(p1);
    case 39: return gender == 1 && word(6) >= p1;
    case 40: return GetStatisticsCounter(in.player, kCounterOfCondition40) >= p1;
    default: return false;
  }
}

}  // namespace

// ------------------------------------------------------------ the title context

LifeTitleContext* GetLifeTitleContext() {
  // One object for the whole program, all zero at first; callers share it through the pointer and
  // must not free it.
  static LifeTitleContext context{};
  return &context;
}

void ClearLifeTitleContext(LifeTitleContext* context) {
  if (context != nullptr) *context = LifeTitleContext{};
}

void SetLifeTitleContextBit(LifeTitleContext* context, int32_t n) {
  if (context == nullptr || n < 0 || n >= kLifeTitleContextBits) return;
  // The conditions read words 0 to 7 as flags and counts, so the bits start at word 8.
  context->words[8 + n / 32] |= 1u << (n % 32);
}

void SetLifeTitleContextFlag(LifeTitleContext* context, bool flag) {
  if (context == nullptr) return;
  // Or-ed in, so both marks can stand together until the context is cleared. A true flag satisfies
  // condition 17 with p1 = 1, a false one with p1 = 2.
  context->words[0] |= flag ? 0x01000000u : 0x00010000u;
}

// --------------------------------------------------------------- the conditions

int32_t GetTitleWord(const RealmPlayerStatistics* s, int32_t n) {
  if (s == nullptr || n < 0 || n >= kTitleWordCount) return 0;
  // One running number covers five arrays, each bound being where the next begins: 7 is sums[5], 8
  // is bestFive[0], 16 is limited[1]. The bounds must follow the arrays' sizes.
  if (n < 2) return s->pairCounters[n];
  if (n < 8) return s->sums[n - 2];
  if (n < 13) return s->bestFive[n - 8];
  if (n < 15) return s->tallies[n - 13];
  return s->limited[n - 15];
}

bool IsLifeTitleConditionMet(int32_t title, const LifeTitleContext* context) {
  if (title < 0 || title >= kLifeTitleCount) return false;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return false;
  const OfficerRecord* officer = GetRealmOfficer(GetRealmPlayerOfficer(player));
  if (officer == nullptr || TestPlayerFlag256(player, title)) return false;
  const WorkRecord28* record = GetWorkRecord28(static_cast<const WorkRecord28Table*>(GetWorkRecord28Table()), title);
  if (record == nullptr) return false;
  const int32_t position = officer->live.officerClass;
  // The range test must come before the shift, which a negative position would make undefined.
  // Position 3 needs bit 3 (value 8) in the flags.
  if (position < 0 || position >= kPositionCount || (record->flags & (1u << position)) == 0) return false;
  const TitleInputs in{player, officer, GetRealmCalendarBlock(), context};
  return IsConditionMet(record->wordA, in, record->valueA, record->valueB);
}

// ------------------------------------------------------------ the turn's search

int32_t FindNextLifeTitle(const LifeTitleContext* summary) {
  if (summary == nullptr) return -1;
  // When several titles are met the lowest number wins; the others can only come up in a later
  // call.
  for (int32_t title = 0; title < kLifeTitleCount; ++title) {
    if (IsLifeTitleConditionMet(title, summary)) return title;
  }
  return -1;
}

int32_t EvaluateTurnLifeTitle() {
  const int32_t title = FindNextLifeTitle(GetLifeTitleContext());
  return title >= 0 ? title : kNoLifeTitle;
}
