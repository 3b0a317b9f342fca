// The life-title conditions: each condition at its threshold and one step
// short of it, the gates every title passes first, and the turn's search.

#include "game/realm/events/life_title_conditions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Tests the life titles by writing a condition into a title record and then putting a value where
// that condition looks. The values come from the player's statistics, the officer, the calendar,
// the purse, the held lands or the context, and small setter functions hide the difference so that
// one table can drive all conditions. The position mask and the earned flag are tested before the
// condition itself. The turn's search then applies the same check to the titles in ascending
// order.
constexpr int32_t kPlayer = 20;
constexpr int32_t kPosition = 5;

class LifeTitleConditions : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, 1);
    SetOfficerPosition(kPlayer, kPosition);
    SetPlayerOfficer(kPlayer);
    // The context is shared by the whole process, so bits left by another test would otherwise
    // count here; TearDown clears it again for whoever comes next.
    ClearLifeTitleContext(GetLifeTitleContext());
  }
  void TearDown() override {
    ClearLifeTitleContext(GetLifeTitleContext());
    RealmWorld::TearDown();
  }

  static WorkRecord28& Title(int32_t t) { return GetWorkRecord28Table()->records[t]; }
  // Bit n of `positions` admits position n. The default sets bit 5 alone, the position SetUp gives
  // the player, so a title defined without a mask passes that gate.
  static void Define(int32_t t, int32_t condition, int32_t p1, int32_t p2, uint16_t positions = 1u << kPosition) {
    WorkRecord28& r = Title(t);
    r.wordA = static_cast<int16_t>(condition);
    r.valueA = p1;
    r.valueB = p2;
    r.flags = positions;
  }
  static OfficerRecord* Officer() { return GetRealmOfficer(kPlayer); }
  static RealmPlayerStatistics& Stats() { return Player()->statistics; }
  static LifeTitleContext& Context() { return *GetLifeTitleContext(); }
};

// Each case puts `value` where its condition looks; the title must be met
// at `met` and not at `missed`.
struct Case {
  int32_t condition;
  int32_t p1;
  int32_t p2;
  void (*put)(int32_t value);
  int32_t met;
  int32_t missed;
};

void PutVirtue(int32_t v) { GetRealmOfficer(kPlayer)->live.score = static_cast<int16_t>(v); }
// Maps one running number onto five arrays: 0 and 1 are pairCounters, 2 to 7 sums, 8 to 12
// bestFive, 13 and 14 tallies, and from 15 on limited. Word 10 is thus bestFive[2] and word 17 is
// limited[2]. The upper end is not checked, so the caller must stay inside `limited`.
void PutWord(int32_t n, int32_t v) {
  RealmPlayerStatistics& s = GetRealmPlayerRecord()->statistics;
  const auto w = static_cast<uint16_t>(v);
  if (n < 2) s.pairCounters[n] = w;
  else if (n < 8) s.sums[n - 2] = w;
  else if (n < 13) s.bestFive[n - 8] = w;
  else if (n < 15) s.tallies[n - 13] = w;
  else s.limited[n - 15] = w;
}
template <int N>
void Word(int32_t v) { PutWord(N, v); }
// A negative value is stored as its unsigned bit pattern; condition 5 is met by -7, so it reads
// the word as signed.
template <int N>
void ContextWordOf(int32_t v) { GetLifeTitleContext()->words[N] = static_cast<uint32_t>(v); }
// Replaces one byte of word 0 and keeps the other three. Byte 2 with value 1 gives 0x00010000.
template <int Byte>
void ContextByte(int32_t v) {
  uint32_t& w = GetLifeTitleContext()->words[0];
  w = (w & ~(0xFFu << (8 * Byte))) | (static_cast<uint32_t>(v & 0xFF) << (8 * Byte));
}
// Clears the range and puts the value into its last word, so a condition that stopped one word
// early would miss it.
template <int First, int Last>
void Tally(int32_t v) {
  RealmCalendarBlock* c = GetRealmCalendarBlock();
  for (int32_t k = First; k <= Last; ++k) c->progressWords[k] = 0;
  c->progressWords[Last] = static_cast<uint16_t>(v);
}
// Conditions 14 and 39 read the same word and differ in the gender, so the setter must write both.
template <int Gender, int N>
void GenderAndWord(int32_t v) {
  GetRealmOfficer(kPlayer)->master.byteD = Gender;
  PutWord(N, v);
}
template <int Counter>
void TitleCounter(int32_t v) { GetRealmPlayerRecord()->statistics.counters[Counter] = static_cast<uint16_t>(v); }
// Flag 101 is set but never cleared, so the missed value has to be tried before the met one.
void EarnedPair(int32_t v) {
  SetStatisticsFlag(GetRealmPlayerRecord(), 100);
  if (v != 0) SetStatisticsFlag(GetRealmPlayerRecord(), 101);
}
void Months(int32_t v) { GetRealmCalendarBlock()->monthCount = static_cast<uint16_t>(v); }
// Turn 100; v is the earliest stamp.
void Stamp(int32_t v) {
  Months(100);
  for (int32_t n = 8; n < 13; ++n) PutWord(n, 90);
  PutWord(10, v);
}
// Adds lands and takes none away, so it too depends on the smaller number being tried first.
void Lands(int32_t v) {
  for (int32_t land = 0; land < v; ++land) SetLandHolder(land, kPlayer);
}
template <int Which>
void Purse(int32_t v) {
  // The player serves influence 1, so its purse is the influence's.
  CounterBlock& c = *GetInfluencePurse(1);
  (Which == 0 ? c.counter0 : Which == 1 ? c.counter1 : c.counter2) = v;
}
// Bit 33 is bit 1 of the context's word 9, because the bits start at word 8.
void ContextBit(int32_t v) {
  if (v != 0) SetLifeTitleContextBit(GetLifeTitleContext(), 33);
}

TEST_F(LifeTitleConditions, EachConditionHoldsAtItsThreshold) {
  // Conditions 3, 18, 21 and 38 take p1 in years of twelve turns: p1 = 3 asks for 36, and 35
  // fails. Condition 11 takes the counter's index from p2, while condition 40 reads counter 22
  // without being told. Condition 17 uses p1 to choose between the two context flags.
  const Case cases[] = {
      {0, 50, 0, &PutVirtue, 50, 49},
      {1, 50, 0, &PutVirtue, -50, -49},
      {2, 100, 101, &EarnedPair, 1, 0},
      {3, 2, 0, &Word<15>, 24, 23},
      {4, 7, 0, &ContextWordOf<4>, 7, 6},
      {5, 7, 0, &ContextWordOf<4>, -7, -6},
      {6, 0, 0, &ContextWordOf<1>, 1, 0},
      {7, 9, 0, &Word<0>, 9, 8},
      {8, 9, 0, &Word<1>, 9, 8},
      {9, 9, 0, &Word<2>, 9, 8},
      {10, 9, 0, &Word<3>, 9, 8},
      {11, 9, 42, &TitleCounter<42>, 9, 8},
      {12, 9, 0, &Word<4>, 9, 8},
      {13, 9, 0, &Word<5>, 9, 8},
      {14, 9, 0, &GenderAndWord<0, 6>, 9, 8},
      {15, 3, 0, &ContextWordOf<3>, 3, 2},
      {16, 3, 0, &ContextWordOf<2>, 3, 2},
      {17, 1, 0, &ContextByte<3>, 1, 0},
      {17, 2, 0, &ContextByte<2>, 1, 0},
      {18, 3, 0, &Word<16>, 36, 35},
      {19, 9, 0, &Word<14>, 9, 8},
      {20, 0, 0, &ContextByte<1>, 1, 0},
      {21, 1, 0, &Word<17>, 12, 11},
      {22, 9, 0, &Word<7>, 9, 8},
      {23, 1, 0, &Stamp, 88, 87},
      {24, 3, 0, &ContextWordOf<5>, 3, 2},
      {25, 3, 0, &Lands, 3, 2},
      {26, 500, 0, &Purse<1>, 500, 499},
      {27, 3, 0, &ContextWordOf<6>, 3, 2},
      {28, 3, 0, &ContextWordOf<7>, 3, 2},
      {29, 4, 0, &Tally<38, 41>, 4, 3},
      {30, 4, 0, &Tally<25, 31>, 4, 3},
      {31, 4, 0, &Tally<32, 37>, 4, 3},
      {32, 4, 0, &Tally<0, 3>, 4, 3},
      {33, 4, 0, &Tally<12, 16>, 4, 3},
      {34, 9, 0, &Word<13>, 9, 8},
      {35, 33, 0, &ContextBit, 1, 0},
      {36, 500, 0, &Purse<2>, 500, 499},
      {37, 500, 0, &Purse<0>, 500, 499},
      {38, 2, 0, &Months, 24, 23},
      {39, 9, 0, &GenderAndWord<1, 6>, 9, 8},
      {40, 9, 0, &TitleCounter<22>, 9, 8},
  };
  constexpr int32_t kTitle = 7;
  // Missed, met, missed: the first value comes before the met one for the setters that can only
  // add, and the last keeps a met value from reaching later rows that use the same word.
  for (const Case& c : cases) {
    Define(kTitle, c.condition, c.p1, c.p2);
    c.put(c.missed);
    EXPECT_FALSE(IsLifeTitleConditionMet(kTitle, &Context())) << "condition " << c.condition << " p1 " << c.p1;
    c.put(c.met);
    EXPECT_TRUE(IsLifeTitleConditionMet(kTitle, &Context())) << "condition " << c.condition << " p1 " << c.p1;
    c.put(c.missed);
  }
}

TEST_F(LifeTitleConditions, ParameterEdges) {
  struct Edge {
    int32_t condition, p1, p2;
    bool met;
  };
  // Years must be multiplied in more than 32 bits. 0x20000000 * 12 is 0x180000000, whose low 32
  // bits are 0x80000000; read as signed that is negative, and 50 turns would pass. In the same
  // way, negating INT32_MIN must give 2147483648, which no virtue reaches.
  const Edge edges[] = {
      {11, 0, 120, true},  // a counter past 99 reads 0, and 0 >= 0
      {17, 3, 0, false},   // no flag is asked for
      {35, 40, 0, false},  // only bits 0..39 exist
      {2, 100, 256, false},
      {23, 100, 0, false},  // every stamp 0: no span
      {41, 0, 0, false},    // no such condition
      {-1, 0, 0, false},
      // Extreme parameters compare as the numbers they are, not wrapped:
      // -p1 of the lowest p1 is above every virtue, and p1 years of a large
      // p1 is more turns than any word holds.
      {1, INT32_MIN, 0, true},
      {5, INT32_MIN, 0, true},
      {3, 0x20000000, 0, false},
      {18, 0x20000000, 0, false},
      {21, 0x20000000, 0, false},
      {38, 0x20000000, 0, false},
      {38, INT32_MIN, 0, true},
  };
  // Both flags are on, so condition 17 fails with p1 = 3 because that value asks for neither of
  // them.
  SetLifeTitleContextFlag(&Context(), true);
  SetLifeTitleContextFlag(&Context(), false);
  // With all bits of both words set, bit 40 can fail only because it is out of range.
  Context().words[8] = Context().words[9] = 0xFFFFFFFFu;
  // One half of the pair is earned, so the row with 256 fails on that number alone.
  SetStatisticsFlag(Player(), 100);
  Months(50);
  for (const Edge& e : edges) {
    Define(3, e.condition, e.p1, e.p2);
    EXPECT_EQ(IsLifeTitleConditionMet(3, &Context()), e.met) << "condition " << e.condition;
  }
  // A span of ten turns is within any large number of years.
  Stamp(90);
  Define(3, 23, 0x20000000, 0);
  EXPECT_TRUE(IsLifeTitleConditionMet(3, &Context()));
}

TEST_F(LifeTitleConditions, GatesBeforeTheCondition) {
  // The condition itself holds throughout this test, so each false answer comes from a gate.
  Define(4, 0, 0, 0);  // virtue >= 0: holds
  EXPECT_TRUE(IsLifeTitleConditionMet(4, &Context()));
  Define(4, 0, 0, 0, static_cast<uint16_t>(~(1u << kPosition)));
  EXPECT_FALSE(IsLifeTitleConditionMet(4, &Context())) << "position not in the mask";
  Define(4, 0, 0, 0);
  SetOfficerPosition(kPlayer, 10);
  EXPECT_FALSE(IsLifeTitleConditionMet(4, &Context())) << "position outside 0..9";
  SetOfficerPosition(kPlayer, kPosition);
  // The flag's index is the title's number, so this marks title 4 as earned.
  SetStatisticsFlag(Player(), 4);
  EXPECT_FALSE(IsLifeTitleConditionMet(4, &Context())) << "earned already";
  // Title numbers run from 0 to 255, and the numbers on either side are refused.
  EXPECT_FALSE(IsLifeTitleConditionMet(-1, &Context()));
  EXPECT_FALSE(IsLifeTitleConditionMet(256, &Context()));
}

TEST_F(LifeTitleConditions, TurnSearchTakesTheFirstUnearnedTitle) {
  // Every title starts as condition 0 with p1 0 and no position: none met.
  EXPECT_EQ(EvaluateTurnLifeTitle(), kNoLifeTitle);
  // Defined out of order on purpose to show that the number decides. With word 0 at 1, title 12 is
  // met and 30 is not, so once 12 is earned the search goes on to 200. With word 0 at 2, title 30
  // comes first.
  Define(30, 7, 2, 0);
  Define(12, 7, 1, 0);
  Define(200, 37, 0, 0);  // first purse amount >= 0 always
  PutWord(0, 1);
  EXPECT_EQ(EvaluateTurnLifeTitle(), 12);
  SetStatisticsFlag(Player(), 12);
  EXPECT_EQ(EvaluateTurnLifeTitle(), 200) << "title 30 asks for two";
  PutWord(0, 2);
  EXPECT_EQ(EvaluateTurnLifeTitle(), 30);
  SetStatisticsFlag(Player(), 30);
  SetStatisticsFlag(Player(), 200);
  EXPECT_EQ(EvaluateTurnLifeTitle(), kNoLifeTitle);
}

TEST(LifeTitleContextTest, BitsAndFlags) {
  LifeTitleContext c{};
  SetLifeTitleContextBit(&c, 0);
  // Bit 39 is bit 7 of word 9, hence 0x80. The calls with 40 and -1 must change nothing.
  SetLifeTitleContextBit(&c, 39);
  SetLifeTitleContextBit(&c, 40);
  SetLifeTitleContextBit(&c, -1);
  EXPECT_EQ(c.words[8], 1u);
  EXPECT_EQ(c.words[9], 0x80u);
  SetLifeTitleContextFlag(&c, true);
  EXPECT_EQ(c.words[0], 0x01000000u);
  // The second flag joins the first instead of replacing it: 0x01000000 becomes 0x01010000.
  SetLifeTitleContextFlag(&c, false);
  EXPECT_EQ(c.words[0], 0x01010000u);
  ClearLifeTitleContext(&c);
  for (uint32_t w : c.words) EXPECT_EQ(w, 0u);
}

TEST_F(LifeTitleConditions, FindNextLifeTitleReadsTheGivenSummary) {
  LifeTitleContext summary{};
  // Titles 3 and 5 come before the one that can be met, so the search has to step over conditions
  // that do not exist instead of stopping at them.
  Define(3, 41, 0, 0);    // no condition 41: never found
  Define(5, -1, 0, 0);    // nor a negative one
  Define(7, 15, 2, 0);    // summary word 3 at least 2
  Define(9, 0, 0, 0);     // virtue at least 0
  SetStatisticsFlag(Player(), 9);
  EXPECT_EQ(FindNextLifeTitle(&summary), -1) << "title 9 is earned already";
  summary.words[3] = 2;
  EXPECT_EQ(FindNextLifeTitle(&summary), 7);
  EXPECT_EQ(EvaluateTurnLifeTitle(), kNoLifeTitle) << "the process-wide context is another summary";
  EXPECT_EQ(FindNextLifeTitle(nullptr), -1);
  // The summary still satisfies title 7, so the missing player officer is what ends the search.
  Player()->playerOfficer = -1;
  EXPECT_EQ(FindNextLifeTitle(&summary), -1) << "without a player officer";
}

}  // namespace
