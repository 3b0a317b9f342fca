// The officer and influence selections of the realm rules over a small
// realm: the candidates (a person, a ruler), the fill of the result, the
// limits, the order of a shown selection and the parameters that select
// nobody.

#include "game/realm/realm_officer_selections.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;

class RealmOfficerSelections : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    // Influence 2 rules land 5 from officer 100; officers 101..104 follow
    // him there in positions 6, 3, 5, 2; officer 105 stands there without
    // a person but with the same fields.
    realm_world::RuleFrom(2, 100, 5);
    const int8_t positions[] = {6, 3, 5, 2};
    for (int32_t i = 0; i < 4; ++i) JoinAs(101 + i, 2, positions[i], 5, 100);
    JoinAs(105, 2, 4, 5, 100);
    SetRootOfficerPerson(105, -1);
  }
  static std::vector<int32_t> Ids(const int32_t* out, int32_t count) { return {out, out + count}; }
  int32_t out_[kOfficerSelectionRoom];
};

TEST_F(RealmOfficerSelections, ThePredicatesOfTheSelections) {
  realm_world::Serve(106, 2, 0);  // not in play
  OfficerAt(106)->live.extra = 5;
  struct Case {
    const char* name;
    FilterPredicate predicate;
    int32_t officer;
    int32_t parameter;
    bool passes;
  };
  const Case cases[] = {
      {"ruler: a follower", &UiFilteringFunc::IsSuperiorRuler, 101, 100, true},
      {"ruler: another superior", &UiFilteringFunc::IsSuperiorRuler, 101, 7, false},
      {"ruler: id above the table", &UiFilteringFunc::IsSuperiorRuler, 2103, 100, false},
      {"dominator: follower of the holder", &UiFilteringFunc::IsSuperiorDominator, 102, 5, true},
      {"dominator: land held by nobody", &UiFilteringFunc::IsSuperiorDominator, 102, 6, false},
      {"dominator: the holder himself", &UiFilteringFunc::IsSuperiorDominator, 100, 5, false},
      {"community: in play on the land", &UiFilteringFunc::Community::IsInCommunity, 101, 5, true},
      {"community: another land", &UiFilteringFunc::Community::IsInCommunity, 101, 4, false},
      {"community: state not 1", &UiFilteringFunc::Community::IsInCommunity, 106, 5, false},
      {"community: no person", &UiFilteringFunc::Community::IsInCommunity, 105, 5, false},
      {"edit influence: member", &UiFilteringFunc::ScenarioEdit::IsInInfluence, 103, 2, true},
      {"edit influence: no person", &UiFilteringFunc::ScenarioEdit::IsInInfluence, 105, 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.predicate(c.officer, c.parameter), c.passes) << c.name;

  // Officers without a superior do not follow an empty land's holder.
  JoinAs(110, 3, 9, 6, -1);
  EXPECT_FALSE(UiFilteringFunc::IsSuperiorDominator(110, 6));
}

TEST_F(RealmOfficerSelections, TheDominatorFollowsTheLandsCurrentHolder) {
  JoinAs(120, 4, 1, 8, -1);
  JoinAs(121, 4, 5, 8, 120);
  EXPECT_EQ(Ids(out_, SelectDominatorFollowers(5, out_)), (std::vector<int32_t>{101, 102, 103, 104}));
  GetLandRecord(5)->rulingOfficer = 120;  // the land changes hands
  EXPECT_EQ(Ids(out_, SelectDominatorFollowers(5, out_)), (std::vector<int32_t>{121}));
  EXPECT_EQ(out_[1], -1);
}

TEST_F(RealmOfficerSelections, ASelectionFillsItsArrayAndSkipsOfficersWithoutAPerson) {
  for (int32_t& id : out_) id = 77;
  CCommunityOfficerFilters filters;
  filters.SetFilterParam(0, 9);  // nobody stands in land 9
  EXPECT_EQ(SelectOfficers(filters, out_, kOfficerSelectionRoom, kOfficerSelectionRoom), 0);
  for (int32_t id : out_) ASSERT_EQ(id, -1);

  // The ruler filter alone: officer 105 has the fields but no person.
  CSuperiorRulerFilters rulers;
  rulers.SetFilterParam(0, 100);
  EXPECT_EQ(Ids(out_, SelectOfficers(rulers, out_, kOfficerSelectionRoom, kOfficerSelectionRoom)),
            (std::vector<int32_t>{101, 102, 103, 104}));
  EXPECT_EQ(SelectOfficers(rulers, nullptr, kOfficerSelectionRoom, 10), 0);
}

TEST_F(RealmOfficerSelections, ATenEntryCollectorKeepsTheFirstTenInIdOrder) {
  for (int32_t officer = 200; officer < 214; ++officer) JoinAs(officer, 7, 5, 11, -1);
  CInfluenceOfficerFilters filters;
  filters.SetFilterParam(0, 7);
  int32_t ten[10];
  const int32_t count = SelectOfficers(filters, ten, 10, 10);
  EXPECT_EQ(Ids(ten, count), (std::vector<int32_t>{200, 201, 202, 203, 204, 205, 206, 207, 208, 209}));
}

TEST_F(RealmOfficerSelections, TheLandOfficersAreOrderedByPosition) {
  const int32_t count = SelectLandCommunityOfficers(5, out_);
  EXPECT_EQ(Ids(out_, count), (std::vector<int32_t>{100, 104, 102, 103, 101}));
  EXPECT_EQ(out_[count], -1);
}

TEST_F(RealmOfficerSelections, InfluencesNeedARulerOfficer) {
  realm_world::RuleFrom(9, 130, 12);
  InfluenceAt(4)->leader = -1;
  CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Influence::IsValid, 0, 0, 1>> filters;
  // Influences whose record still reads ruler 0 from the cleared table
  // count as ruled by officer 0; the ones set to -1 do not.
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (influence != 2 && influence != 9) InfluenceAt(influence)->leader = -1;
  }
  int32_t influences[kInfluenceSelectionRoom];
  EXPECT_EQ(Ids(influences, SelectInfluences(filters, influences)), (std::vector<int32_t>{2, 9}));
  EXPECT_EQ(influences[2], -1);
}

TEST_F(RealmOfficerSelections, AParameterOutsideTheRangeSelectsNobody) {
  // Officer 0 has followers: a ruler of -1 clamped to 0 would pick them.
  JoinAs(0, 5, 1, 3, -1);
  JoinAs(140, 5, 5, 3, 0);
  CSuperiorRulerFilters filters;
  filters.SetFilterParam(0, -1);
  EXPECT_EQ(filters.GetFilter(0)->parameter, 0);  // the slot itself clamps
  struct Case {
    const char* name;
    int32_t (*select)(int32_t, int32_t*);
    int32_t parameter;
  };
  const Case cases[] = {
      {"ruler -1", &SelectRulerFollowers, -1},
      {"ruler 2103", &SelectRulerFollowers, 2103},
      {"land -1", &SelectDominatorFollowers, -1},
      {"land 24", &SelectLandCommunityOfficers, 24},
      {"influence -1", &SelectInfluenceOfficers, -1},
      {"influence 40", &SelectInfluenceOfficers, 40},
  };
  for (const Case& c : cases) {
    for (int32_t& id : out_) id = 77;
    EXPECT_EQ(c.select(c.parameter, out_), 0) << c.name;
    EXPECT_EQ(out_[0], -1) << c.name;
    EXPECT_EQ(out_[kOfficerSelectionRoom - 1], -1) << c.name;
  }
  EXPECT_EQ(Ids(out_, SelectRulerFollowers(0, out_)), (std::vector<int32_t>{140}));
}

TEST_F(RealmOfficerSelections, TheInfluenceMembersAreTheFirstTenSortedWithTheirPositions) {
  // Influence 7: officers 200..213 in positions 9, 8, ..., so the first
  // ten in id order are kept and then turned round by position; officer
  // 199 has the influence but no person.
  JoinAs(199, 7, 0, 11, -1);
  SetRootOfficerPerson(199, -1);
  for (int32_t officer = 200; officer < 214; ++officer) {
    JoinAs(officer, 7, static_cast<int8_t>(9 - (officer - 200) % 10), 11, -1);
  }
  int32_t officers[kInfluenceMemberSlots];
  int32_t positions[kInfluenceMemberSlots];
  for (int32_t i = 0; i < kInfluenceMemberSlots; ++i) officers[i] = positions[i] = 77;
  ASSERT_EQ(CollectInfluenceMembers(7, officers, positions), 10);
  EXPECT_EQ(Ids(officers, 10), (std::vector<int32_t>{209, 208, 207, 206, 205, 204, 203, 202, 201, 200}));
  EXPECT_EQ(Ids(positions, 10), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // A small influence: the slots past the count read -1.
  ASSERT_EQ(CollectInfluenceMembers(2, officers, positions), 5);
  EXPECT_EQ(Ids(officers, 5), (std::vector<int32_t>{100, 104, 102, 103, 101}));
  EXPECT_EQ(Ids(positions, 5), (std::vector<int32_t>{1, 2, 3, 5, 6}));
  EXPECT_EQ(officers[5], -1);
  EXPECT_EQ(positions[9], -1);

  // -1 leaves the slots as they are; an influence past 39 is clamped.
  EXPECT_EQ(CollectInfluenceMembers(-1, officers, positions), 0);
  EXPECT_EQ(officers[0], 100);
  JoinAs(300, 39, 4, 2, -1);
  ASSERT_EQ(CollectInfluenceMembers(45, officers, positions), 1);
  EXPECT_EQ(officers[0], 300);
  EXPECT_EQ(positions[0], 4);
  EXPECT_EQ(officers[1], -1);
  // An influence nobody serves: nothing, every slot -1.
  EXPECT_EQ(CollectInfluenceMembers(20, officers, positions), 0);
  EXPECT_EQ(officers[0], -1);
  EXPECT_EQ(positions[0], -1);
}

}  // namespace
