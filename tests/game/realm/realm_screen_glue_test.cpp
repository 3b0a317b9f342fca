// The residence screens' small realm operations: the weapon index's
// lookups and its two bit sets, the command sets the player's side
// unlocks and the command availability and categories they gate, the
// affinity of two officers, the clamped officer counters and purse amounts
// and the strategy control's step change.
//
// The player (officer 50) serves influence 6 in position 3; officers 60
// and 61 are of no side until a case makes them so.

#include "game/realm/realm_screen_glue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_screen_values.h"
#include "game/realm/realm_table_values.h"
#include "game/realm/weapon_index.h"
#include "tests/game/realm/commands/command_row_writer.h"
#include "tests/game/realm/realm_world.h"

namespace screen_glue_test {

constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;
constexpr int32_t kPosition = 3;
// Index of the player's record in realm table 0, which names the commands the player unlocks.
constexpr int32_t kTrait = 12;

using command_rows::RowWriter;

class ScreenGlue : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, kPosition);
    // The player's trait is read from the player record, while other officers carry theirs in
    // master.byteG.
    Player()->valueByte = kTrait;
    // With every row gated, a command counts as open to all only where a test writes that into its
    // row.
    command_rows::GateEveryRow();
    CreateWeaponIndex();
  }
  // Several tests destroy the index themselves, so destroying it here must also work when it is
  // already gone. The index goes before the world it was built from.
  void TearDown() override {
    DestroyWeaponIndex();
    RealmWorld::TearDown();
  }
  // Hands out a writer on row k whose calls can be chained; its first argument is the offset
  // within the row.
  static RowWriter Row(int32_t k) { return RowWriter{GetWorkRecord220(GetWorkRecord220Table(), k)}; }
  static StrategyEventRecord* Way(int32_t trait) { return &GetRealmTable0()->records[trait]; }
};

// ---------------------------------------------------------- the weapon index

TEST_F(ScreenGlue, TheIndexLookupsAnswerWithinTheirBoundsOnly) {
  // Taking the type from every weapon leaves 700 as the one that can be found by type.
  for (WeaponRecord& weapon : GetWeaponTable()->records) weapon.type = -1;
  // Type 124 and grade 7 are the highest that the index accepts; 125 and 8 are refused below.
  GetWeaponRecord(GetWeaponTable(), 700)->type = 124;
  GetWeaponRecord(GetWeaponTable(), 700)->grade = 7;
  // Flag 0x08 puts a weapon in the index's list, and 42 is the one weapon given it, so the list
  // has a count of 1.
  GetWeaponRecord(GetWeaponTable(), 42)->flags = 0x08;
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_TRUE(BuildWeaponIndex(index));
  // The marker is written straight into the block after the build, to test the reading alone.
  index->typeMarkers[124] = 1;
  struct Case {
    const char* what;
    int32_t got;
    int32_t want;
  };
  // A miss has its own answer for each lookup: -1 for a weapon, 0 for a marker and 1 for a power.
  // Influence 40 is out of range and so gets the same 1 as an influence whose power was not
  // changed.
  for (const Case& c : {Case{"first of 124/7", GetFirstWeapon(index, 124, 7), 700},
                        Case{"first of 124/6", GetFirstWeapon(index, 124, 6), -1},
                        Case{"grade 8", GetFirstWeapon(index, 124, 8), -1},
                        Case{"type 125", GetFirstWeapon(index, 125, 0), -1},
                        Case{"type -1", GetFirstWeapon(index, -1, 0), -1},
                        Case{"listed 0", GetListedWeapon(index, 0), 42},
                        Case{"listed 1 (count 1)", GetListedWeapon(index, 1), -1},
                        Case{"listed -1", GetListedWeapon(index, -1), -1},
                        Case{"marker 124", GetWeaponTypeMarker(index, 124), 1},
                        Case{"marker 125", GetWeaponTypeMarker(index, 125), 0},
                        Case{"marker 0", GetWeaponTypeMarker(index, 0), 0},
                        Case{"no block", GetFirstWeapon(nullptr, 124, 7), -1},
                        Case{"no block listed", GetListedWeapon(nullptr, 0), -1},
                        Case{"power 0 after the build", GetInfluencePower(0), 1},
                        Case{"power 39", GetInfluencePower(39), 1},
                        Case{"power 40", GetInfluencePower(40), 1}}) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
  // 39 is the last influence with a stored power. Both values are changed by hand so that the next
  // build has something to undo.
  index->influencePower[39] = 7;
  index->influenceAffinity[3][4] = 9;
  EXPECT_EQ(GetInfluencePower(39), 7);
  ASSERT_TRUE(BuildWeaponIndex(index));
  EXPECT_EQ(GetInfluencePower(39), 1) << "the build sets the powers back to 1";
  EXPECT_EQ(index->influenceAffinity[3][4], 0) << "and clears the affinities";
  DestroyWeaponIndex();
  EXPECT_EQ(GetInfluencePower(39), 1) << "without the block";
}

TEST_F(ScreenGlue, AWeaponIsFoundByTypeGradeAndVariantFromTheFirstOfItsKind) {
  // Types are cleared so that a weapon the test does not place can't match, and flags so that no
  // old variant bit remains.
  for (WeaponRecord& weapon : GetWeaponTable()->records) {
    weapon.type = -1;
    weapon.flags = 0;
  }
  auto put = [](int32_t id, int16_t type, int8_t grade, uint8_t flags) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
    weapon->type = type;
    weapon->grade = grade;
    weapon->flags = flags;
  };
  // The variant comes from the lowest set bit of the flags: 0x03 gives 0, 0x06 gives 1 and 0x04
  // gives 2. No bit at all also gives 0.
  put(100, 40, 2, 0x00);   // variant 0 (no bit)
  put(101, 40, 3, 0x02);   // another grade
  put(102, 40, 2, 0x03);   // bit 0 wins: variant 0
  put(103, 40, 2, 0x06);   // bit 1 wins: variant 1
  put(104, 40, 2, 0x04);   // variant 2
  put(105, 41, 0, 0x04);
  put(4943, 124, 7, 0x02);
  // Weapon 50 has the same type, grade and variant as 104 but a lower number, so a search through
  // the whole table would return 50 instead.
  put(50, 40, 2, 0x04);    // before the first of 40/2 once that is moved
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_TRUE(BuildWeaponIndex(index));
  // The index keeps eight grades for each type, so type 40 and grade 2 sit at 40 * 8 + 2 = 322.
  // Moving that entry to 100 after the build makes the search pass over weapon 50.
  index->firstWeapon[40 * 8 + 2] = 100;  // the scan starts at the stored first weapon
  struct Case {
    int32_t grade, type, variant;
    int32_t want;
  };
  // The fields are grade, type, variant and wanted number. Grade 3 with variant 0 finds nothing,
  // because 101, the sole weapon of that grade, is of variant 1. The last five cases put one
  // argument out of range each.
  for (const Case& c : {Case{2, 40, 0, 100}, Case{2, 40, 1, 103}, Case{2, 40, 2, 104}, Case{3, 40, 1, 101},
                        Case{3, 40, 0, -1}, Case{0, 41, 2, 105}, Case{7, 124, 1, 4943}, Case{1, 40, 0, -1},
                        Case{2, 40, 3, -1}, Case{2, 40, -1, -1}, Case{8, 40, 0, -1}, Case{2, 125, 0, -1},
                        Case{-1, 40, 0, -1}}) {
    EXPECT_EQ(FindWeaponId(index, c.grade, c.type, c.variant), c.want)
        << "grade " << c.grade << " type " << c.type << " variant " << c.variant;
  }
  // Here the type comes before the grade, the reverse of FindWeaponId. Swapped, 40 would be taken
  // for a grade and nothing would be found.
  EXPECT_EQ(FindWeaponIdIfLoaded(40, 2, 1), 103) << "the game data's argument order";
  EXPECT_EQ(FindWeaponId(nullptr, 2, 40, 0), -1);
  DestroyWeaponIndex();
  EXPECT_EQ(FindWeaponIdIfLoaded(40, 2, 1), -1) << "without the block";
}

TEST_F(ScreenGlue, EachSetKeepsItsOwnHundredBits) {
  WeaponIndexBlock* index = GetWeaponIndex();
  // 0 and 99 are the ends of the set, and 31 and 32 lie on the two sides of a 32-bit word's edge.
  for (const int32_t n : {0, 31, 32, 99}) {
    SetCommandBit(index, n);
    EXPECT_TRUE(IsCommandBitSet(index, n)) << n;
    EXPECT_FALSE(IsTraitBitSet(index, n)) << "the trait set is apart: " << n;
  }
  // 100 and 127 would still fit in four 32-bit words, so the limit has to be the hundred itself
  // and not the room in the words.
  for (const int32_t n : {-1, 100, 127}) {
    SetCommandBit(index, n);
    SetTraitBit(index, n);
    EXPECT_FALSE(IsCommandBitSet(index, n)) << n;
    EXPECT_FALSE(IsTraitBitSet(index, n)) << n;
  }
  EXPECT_FALSE(IsCommandBitSet(index, 1));
  // Clearing the top bit of one word must leave the lowest bit of the next.
  ClearCommandBit(index, 31);
  EXPECT_FALSE(IsCommandBitSet(index, 31));
  EXPECT_TRUE(IsCommandBitSet(index, 32)) << "its neighbour stays";
  // A trait bit is set before the command set is cleared, to show that each clearing touches its
  // own set alone.
  SetTraitBit(index, 5);
  ClearCommandSet(index);
  for (const int32_t n : {0, 32, 99}) EXPECT_FALSE(IsCommandBitSet(index, n)) << n;
  EXPECT_TRUE(IsTraitBitSet(index, 5));
  ClearTraitSet(index);
  EXPECT_FALSE(IsTraitBitSet(index, 5));
  // Without a block, setting a bit is ignored and reading one gives false.
  SetCommandBit(nullptr, 3);
  EXPECT_FALSE(IsCommandBitSet(nullptr, 3));
}

// ------------------------------------------------------------- command sets

TEST_F(ScreenGlue, TheSidesTraitsSetTheCommandsTheyUnlock) {
  // The tail of a trait's record holds the numbers of the commands it unlocks. Using the first and
  // third entries shows that the build reads beyond the first.
  Way(kTrait)->tail[0] = 5;
  Way(kTrait)->tail[2] = 33;
  Row(70).Byte(24, 0);  // open to all
  // Officer 60 shares the player's influence, so trait 20 and its command 41 count for the
  // player's side as well.
  Serve(60, kInfluence);
  GetRealmOfficer(60)->master.byteG = 20;
  Way(20)->tail[1] = 41;
  WeaponIndexBlock* index = GetWeaponIndex();
  // Command 9 and trait 99 are leftovers that nothing here unlocks, so the build has to clear both
  // sets before it fills them.
  SetCommandBit(index, 9);
  SetTraitBit(index, 99);
  BuildCommandSets(index);
  for (const int32_t k : {5, 33, 41, 70}) EXPECT_TRUE(IsCommandBitSet(index, k)) << k;
  for (const int32_t k : {9, 6, 71}) EXPECT_FALSE(IsCommandBitSet(index, k)) << "cleared or never unlocked: " << k;
  EXPECT_TRUE(IsTraitBitSet(index, kTrait)) << "the player's trait from the player record";
  EXPECT_TRUE(IsTraitBitSet(index, 20));
  EXPECT_FALSE(IsTraitBitSet(index, 99));

  // A player of no influence is a side of one.
  GetRealmOfficer(kPlayer)->live.influence = -1;
  BuildCommandSets(index);
  EXPECT_FALSE(IsCommandBitSet(index, 41));
  EXPECT_FALSE(IsTraitBitSet(index, 20));
  EXPECT_TRUE(IsCommandBitSet(index, 33));
  BuildCommandSets(nullptr);
}

TEST_F(ScreenGlue, ADefinitionAllowsThePositionsOfItsMaskAndNoOther) {
  // Bit n of the mask stands for position n. The full mask also sets bits 10 to 15, so refusing
  // positions 10 and 15 must come from the range 0..9 and not from the mask.
  Row(21).Half(4, 0xFFFF);
  // The two end bits alone show that neither end of the range is shifted by one.
  Row(22).Half(4, (1 << 0) | (1 << 9));
  const WorkRecord220* all = GetCommandDefinition(21);
  const WorkRecord220* ends = GetCommandDefinition(22);
  for (int32_t position = 0; position < 10; ++position) {
    EXPECT_TRUE(IsPositionAllowed(position, all)) << position;
    EXPECT_EQ(IsPositionAllowed(position, ends), position == 0 || position == 9) << position;
  }
  for (const int32_t position : {10, 15, -1, 255}) EXPECT_FALSE(IsPositionAllowed(position, all)) << position;
  EXPECT_FALSE(IsPositionAllowed(0, nullptr));
}

TEST_F(ScreenGlue, TheIndexsCommandSetHoldsBackAnAvailableCommand) {
  // The mask 1 << 3 is 8, which admits the player's position and no other.
  Row(20).Half(4, 1 << kPosition);
  DestroyWeaponIndex();
  EXPECT_TRUE(IsCommandAvailable(20)) << "before the residence builds an index";
  // A new index starts with an empty command set, so the command that was just available is now
  // held back.
  CreateWeaponIndex();
  EXPECT_FALSE(IsCommandAvailable(20)) << "not in the set";
  SetCommandBit(GetWeaponIndex(), 20);
  EXPECT_TRUE(IsCommandAvailable(20));
  // The command's bit is still set, but the mask now admits position 1 and the player stands at 3.
  // Both conditions have to hold.
  Row(20).Half(4, 1 << 1);
  EXPECT_FALSE(IsCommandAvailable(20)) << "the position still decides";
}

TEST_F(ScreenGlue, ACategoryIsOpenWhenAnUnlockedCommandOfItServesThePosition) {
  // Byte 1 of a row is its category and the half word at 4 its position mask. Row 30 meets both
  // conditions, 31 fails on the position and 32 on the missing bit.
  Row(30).Byte(1, 28).Half(4, 1 << kPosition);
  Row(31).Byte(1, 23).Half(4, 1 << 1);
  Row(32).Byte(1, 30).Half(4, 1 << kPosition);
  WeaponIndexBlock* index = GetWeaponIndex();
  for (const int32_t k : {30, 31}) SetCommandBit(index, k);
  struct Case {
    int32_t category;
    bool open;
    const char* why;
  };
  for (const Case& c : {Case{28, true, "row 30 unlocked at position 3"}, Case{23, false, "row 31 is not for position 3"},
                        Case{30, false, "row 32 is not unlocked"}, Case{-1, false, "no row has it"}}) {
    EXPECT_EQ(IsCommandCategoryOpen(c.category), c.open) << c.why;
  }
  // Position 10 has no bit among 0..9, so the category closes although its command is still
  // unlocked.
  SetOfficerPosition(kPlayer, 10);
  EXPECT_FALSE(IsCommandCategoryOpen(28)) << "no position 0..9";
  // The position is put back first, so that the missing index is the one reason for the next
  // refusal.
  SetOfficerPosition(kPlayer, kPosition);
  DestroyWeaponIndex();
  EXPECT_FALSE(IsCommandCategoryOpen(28)) << "without the index";
}

TEST_F(ScreenGlue, EnteringTheCommandMenuRebuildsTheSets) {
  Way(kTrait)->tail[0] = 5;
  WeaponIndexBlock* index = GetWeaponIndex();
  RealmUiSelection* selection = GetRealmUiSelection();
  // Leaves the selection as a used menu would: a state, a remembered entry and a set bit, so that
  // a reset can be seen.
  const auto leaveSelection = [selection] {
    selection->state = 0;
    selection->remembered = 4;
    SetSelectionBit(3);
  };
  leaveSelection();
  // The first argument is the new step and the second the old one. Staying in 6 and going from 6
  // to 5 are not entries, so neither call may rebuild the sets or reset the selection.
  OnStrategyStepChange(6, 6);
  OnStrategyStepChange(5, 6);
  EXPECT_FALSE(IsCommandBitSet(index, 5)) << "no entry into step 6";
  EXPECT_EQ(selection->remembered, 4) << "no entry into step 6";
  EXPECT_TRUE(IsSelectionBitSet(3));
  // Coming from step 2 is an entry. The sets are built, which brings in command 5 from the
  // player's trait, and the selection goes back to idle.
  OnStrategyStepChange(6, 2);
  EXPECT_TRUE(IsCommandBitSet(index, 5));
  EXPECT_EQ(selection->state, kRealmSelectionIdle);
  EXPECT_EQ(selection->remembered, -1);
  EXPECT_FALSE(IsSelectionBitSet(3));
  DestroyWeaponIndex();
  // The selection is spoiled again, since the entry before had already reset it and the next check
  // would otherwise pass without a second reset.
  leaveSelection();
  OnStrategyStepChange(6, 2);
  EXPECT_EQ(GetWeaponIndex(), nullptr) << "no index is made for it";
  EXPECT_EQ(selection->remembered, -1) << "the selection is reset without the index too";
}

// ------------------------------------------------------------------ officers

TEST_F(ScreenGlue, AffinityFallsWithTheBandAndAttributeDistances) {
  // The affinity compares the bands that the scores fall in, so the band limits have to be set
  // before it is asked for.
  realm_world::SetVirtueBands();
  Serve(60, kInfluence);
  Serve(61, kInfluence);
  // The trait numbers 20 and 21 lead to the two records whose four bytes are compared.
  GetRealmOfficer(60)->master.byteG = 20;
  GetRealmOfficer(61)->master.byteG = 21;
  const uint8_t a[4] = {1, 2, 3, 4};
  const uint8_t b[4] = {4, 2, 1, 9};  // distances 3 + 0 + 2 + 5 = 10
  for (int32_t i = 0; i < 4; ++i) {
    Way(20)->bytes[i] = a[i];
    Way(21)->bytes[i] = b[i];
  }
  struct Case {
    int16_t scoreA;
    int16_t scoreB;
    int32_t want;
  };
  // Scores 50 (band 1), 150 (band 2), 350 (band 4).
  for (const Case& c : {Case{150, 150, 60}, Case{50, 150, 10}, Case{50, 350, -90}}) {
    GetRealmOfficer(60)->live.score = c.scoreA;
    GetRealmOfficer(61)->live.score = c.scoreB;
    EXPECT_EQ(GetOfficerAffinity(60, 61), c.want) << c.scoreA << " " << c.scoreB;
    EXPECT_EQ(GetOfficerAffinity(61, 60), c.want) << "both ways";
  }
  EXPECT_EQ(GetOfficerAffinity(60, 60), 100);
  EXPECT_EQ(GetOfficerAffinity(60, 2103), 100) << "no officer";
  // Trait 100 has no record to compare, and the answer is then the full 100, as it is for the same
  // officer twice or for a number that is no officer.
  GetRealmOfficer(61)->master.byteG = 100;
  EXPECT_EQ(GetOfficerAffinity(60, 61), 100) << "no way of life";
}

TEST_F(ScreenGlue, MeritAndCountersTakeOnlyAmountsWithinTheirRange) {
  OfficerStateBlock& live = GetRealmOfficer(60)->live;
  struct Case {
    uint32_t total, a, b;
    int32_t addB, addC;
    uint32_t wantTotal, wantA, wantB;
  };
  // The total takes both amounts, counterA the second and counterB the first: 10 + 5 + 7 = 22, 20
  // + 7 = 27 and 30 + 5 = 35. One amount out of range, such as -1 or 1,000,000, cancels the whole
  // call, even when the other is valid. Amounts in range are added and the sums cut to 999,999, as
  // in the last case.
  for (const Case& c : {Case{10, 20, 30, 5, 7, 22, 27, 35}, Case{10, 20, 30, 0, 1000000, 10, 20, 30},
                        Case{10, 20, 30, -1, 5, 10, 20, 30}, Case{999990, 999995, 0, 8, 8, 999999, 999999, 8}}) {
    live.total = c.total;
    live.counterA = c.a;
    live.counterB = c.b;
    AddOfficerMeritAndCounters(60, c.addB, c.addC);
    EXPECT_EQ(live.total, c.wantTotal) << c.addB << "/" << c.addC;
    EXPECT_EQ(live.counterA, c.wantA);
    EXPECT_EQ(live.counterB, c.wantB);
  }
  // A number that is no officer must be ignored.
  AddOfficerMeritAndCounters(2103, 1, 1);
  live.rank = 10;

  OfficerStateBlock& player = GetRealmOfficer(kPlayer)->live;
  player.total = 0;
  player.counterA = 0;
  player.counterB = 0;
  // The two amounts differ, so counters that were mixed up would show: 40 goes to counterB, 2 to
  // counterA and 42 to the merit.
  AddOfficerMeritAndCounters(kPlayer, 40, 2);
  EXPECT_EQ(GetPlayerMerit(), 42);
  EXPECT_EQ(GetPlayerCounterA(), 2);
  EXPECT_EQ(GetPlayerCounterB(), 40);
  EXPECT_TRUE(IsOfficerLevel10(60));
  // One below 10 is already enough for the level to be lost.
  live.rank = 9;
  EXPECT_FALSE(IsOfficerLevel10(60));
  EXPECT_FALSE(IsOfficerLevel10(-1));
}

TEST_F(ScreenGlue, APurseAmountIsSetOnlyWithinItsRange) {
  using Setter = void (*)(CounterBlock*, int32_t);
  struct Case {
    Setter set;
    int32_t amount;
    CounterBlock want;
  };
  // The limits of -999,999 and 999,999 are themselves allowed. An amount one beyond is refused and
  // the old value stays; it is not cut to the limit.
  for (const Case& c : {Case{&SetPurseAmount0, -999999, {-999999, 2, 3}}, Case{&SetPurseAmount1, 999999, {1, 999999, 3}},
                        Case{&SetPurseAmount1, 1000000, {1, 2, 3}}, Case{&SetPurseAmount2, -1000000, {1, 2, 3}},
                        Case{&SetPurseAmount2, 0, {1, 2, 0}}}) {
    // A new purse with three different amounts for each case shows at once if a setter writes to
    // the wrong counter.
    CounterBlock purse{1, 2, 3};
    c.set(&purse, c.amount);
    EXPECT_EQ(purse.counter0, c.want.counter0) << c.amount;
    EXPECT_EQ(purse.counter1, c.want.counter1) << c.amount;
    EXPECT_EQ(purse.counter2, c.want.counter2) << c.amount;
    // A null purse has to be accepted by each of the three setters.
    c.set(nullptr, c.amount);
  }
}

TEST_F(ScreenGlue, AFreeLandIsOneHeldByNobody) {
  // Each of the 24 lands gets the officer of its own number as holder, so none is free to begin
  // with.
  for (int32_t land = 0; land < 24; ++land) SetLandHolder(land, land);
  EXPECT_FALSE(HasFreeLand());
  // 2103 is no officer's number, and a land with such a holder counts as free, just like one with
  // -1. The last land is used so that the search has to reach the end.
  GetLandRecord(23)->rulingOfficer = 2103;
  EXPECT_TRUE(HasFreeLand()) << "a holder outside the officers";
  GetLandRecord(23)->rulingOfficer = -1;
  EXPECT_TRUE(HasFreeLand());
}

TEST_F(ScreenGlue, AchievementTypesRaiseTheirFlags) {
  // Six types are tried and three events come out, so the other types must post nothing. The
  // events are listed in the order in which they were posted, which is not the order of their
  // numbers.
  for (const int32_t type : {0, 1, 2, 3, 4, -1}) RecordAchievementByType(type);
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{24, 26, 25}));
}

// -------------------------------------------------------------------- prices

TEST_F(ScreenGlue, PricesDoubleForKindsSevenToNineAndAreZeroOutsideTheTables) {
  // 4943 is the last weapon number; 4944 already gives a price of 0.
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 4943);
  weapon->type = 5;
  weapon->price = 300;
  // Weapon 10 has a price of 300, so the 0 expected for it comes from its type alone.
  GetWeaponRecord(GetWeaponTable(), 10)->type = 0;
  GetWeaponRecord(GetWeaponTable(), 10)->price = 300;
  GetWeaponRecord(GetWeaponTable(), 11)->type = 5;
  // The price is unsigned and above INT32_MAX even before kind 8 doubles it, and doubling would
  // overflow 32 bits. The result has to stop at INT32_MAX instead of wrapping.
  GetWeaponRecord(GetWeaponTable(), 11)->price = 0xF0000000u;
  GetStratagemTable()->records[127].word0 = 40;
  // The largest 16-bit price shows that doubling is done in a wider type: 65,535 * 2 = 131,070.
  GetEquipItemTable()->records[0].word0 = 65535;
  struct Case {
    const char* what;
    int32_t got;
    int32_t want;
  };
  // Kinds 6 and 10 on either side of the doubled range keep the single price.
  for (const Case& c : {Case{"weapon kind 0", GetWeaponPrice(4943, 0), 300},
                        Case{"weapon kind 6", GetWeaponPrice(4943, 6), 300},
                        Case{"weapon kind 7", GetWeaponPrice(4943, 7), 600},
                        Case{"weapon kind 8", GetWeaponPrice(4943, 8), 600},
                        Case{"weapon kind 9", GetWeaponPrice(4943, 9), 600},
                        Case{"weapon kind 10", GetWeaponPrice(4943, 10), 300},
                        Case{"weapon 4944", GetWeaponPrice(4944, 0), 0},
                        Case{"weapon -1", GetWeaponPrice(-1, 0), 0},
                        Case{"weapon of type 0", GetWeaponPrice(10, 0), 0},
                        Case{"a price beyond the range", GetWeaponPrice(11, 8), INT32_MAX},
                        Case{"stratagem 127", GetStratagemPrice(127, 0), 40},
                        Case{"stratagem 127 kind 8", GetStratagemPrice(127, 8), 80},
                        Case{"stratagem 128", GetStratagemPrice(128, 0), 0},
                        Case{"item 0 kind 9", GetEquipItemPrice(0, 9), 131070},
                        Case{"item 128", GetEquipItemPrice(128, 0), 0},
                        Case{"item -1", GetEquipItemPrice(-1, 0), 0}}) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
}

// Gives fixed answers and keeps the two apart, so a case can offer a rate and still say that it
// does not apply.
class RateOwner : public IPriceRateOwner {
 public:
  RateOwner(bool applies, float rate) : applies_(applies), rate_(rate) {}
  bool HasPriceRate() const override { return applies_; }
  float GetPriceRate() const override { return rate_; }

 private:
  bool applies_;
  float rate_;
};

TEST_F(ScreenGlue, AnOwnersRateScalesTheWeaponPriceOnlyWhenItAppliesOne) {
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 20);
  weapon->type = 5;
  weapon->price = 300;
  GetWeaponRecord(GetWeaponTable(), 21)->type = 5;
  // The highest price that still fits in the signed result, so that a rate of 2 takes it out of
  // range.
  GetWeaponRecord(GetWeaponTable(), 21)->price = 0x7FFFFFFFu;
  struct Case {
    const char* what;
    int32_t weapon;
    int32_t kind;
    bool applies;
    float rate;
    int32_t want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The rate is applied after the doubling: kind 8 gives 300 * 2 * 1.5 = 900. The product loses
  // its fraction, so 300 * 0.333 = 99.9 becomes 99. A negative result becomes 0, an infinite or
  // too large one INT32_MAX, and a rate that is not a number leaves the price at 300.
  for (const Case& c : {Case{"no rate", 20, 0, false, 2.0f, 300}, Case{"rate 1.5", 20, 0, true, 1.5f, 450},
                        Case{"truncated", 20, 0, true, 0.333f, 99}, Case{"kind 8 doubled first", 20, 8, true, 1.5f, 900},
                        Case{"negative rate", 20, 0, true, -1.0f, 0}, Case{"not a number", 20, 0, true, nan, 300},
                        Case{"infinite", 20, 0, true, inf, INT32_MAX},
                        Case{"beyond the range", 21, 0, true, 2.0f, INT32_MAX},
                        Case{"no weapon", 4944, 0, true, 2.0f, 0}}) {
    const RateOwner owner(c.applies, c.rate);
    EXPECT_EQ(GetWeaponPriceWithRate(c.weapon, c.kind, &owner), c.want) << c.what;
  }
  // Without an owner the plain price is given.
  EXPECT_EQ(GetWeaponPriceWithRate(20, 0, nullptr), 300);
}

// -------------------------------------------------------------- step choices

TEST_F(ScreenGlue, AStepChoiceIsReadFromTheFirstStepOfItsKind) {
  // The kinds of the row's three steps lie 20 bytes apart, at 48, 68 and 88.
  auto kinds = [](int32_t a, int32_t b, int32_t c) { Row(40).Word(48, a).Word(68, b).Word(88, c); };
  CDominyCmdBase command(0);
  command.commandId = 40;
  for (int32_t i = 0; i < kCommandSteps; ++i) {
    InitElementResult(&command.elementResults[i]);
    // The step number is part of each stored value, so an answer tells which step it was read
    // from: land 21 is the land of step 1.
    command.elementResults[i].influence = 10 + i;
    command.elementResults[i].land = 20 + i;
    command.elementResults[i].members.slots[0].officer = static_cast<int16_t>(30 + i);
  }
  struct Case {
    int32_t kinds[3];
    int32_t influence;  // -1: no step of kind 4
    int32_t land;       // -1: no step of kind 5
    int32_t leader;     // -1: no member step
  };
  // Kind 4 chooses an influence, 5 a land, and 7, 14 and 15 are member steps. With {5, 4, 4} the
  // first of the two influence steps wins and gives 11. With {14, 15, 5} the members come from
  // step 0, so the leader is 30, and the land from step 2, which is 22.
  for (const Case& c : {Case{{4, 5, 7}, 10, 21, 32}, Case{{5, 4, 4}, 11, 20, -1}, Case{{14, 15, 5}, -1, 22, 30},
                        Case{{-1, 15, 4}, 12, -1, 31}, Case{{-1, -1, -1}, -1, -1, -1}}) {
    kinds(c.kinds[0], c.kinds[1], c.kinds[2]);
    EXPECT_EQ(GetChosenInfluence(&command), c.influence) << c.kinds[0] << c.kinds[1] << c.kinds[2];
    // -7 is a value that no step holds, so it shows whether the output was written.
    int32_t land = -7;
    EXPECT_EQ(GetChosenLand(40, command.elementResults, &land), c.land >= 0);
    EXPECT_EQ(land, c.land >= 0 ? c.land : -7) << "untouched without the step";
    BattleMemberRecord members;
    // The fresh record has -1 as its first officer, which is also what the cases without a member
    // step expect to find afterwards.
    InitBattleMemberRecord(&members);
    EXPECT_EQ(GetStepMembers(40, command.elementResults, &members), c.leader >= 0);
    EXPECT_EQ(members.slots[0].officer, c.leader);
  }
  kinds(4, 5, 7);
  // Command 100 has no definition, so the answer is false even though the results are filled, and
  // the null output must not matter.
  EXPECT_FALSE(GetChosenLand(100, command.elementResults, nullptr)) << "no definition";
  EXPECT_FALSE(GetStepMembers(40, nullptr, nullptr));
  EXPECT_EQ(GetChosenInfluence(nullptr), -1);
}

}  // namespace screen_glue_test
