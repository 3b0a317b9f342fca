// Sections: the fixture, refusals, picks.

#include "game/data/state/officer_picks.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/data/state/state_rules_fixture.h"

namespace {

using state_rules::TheServices;

// Officer 5 has a person and influence 3; officers of the influence in
// play are 9, 4 and 7, and 8 and 6 are linked to officer 5.
class OfficerPickTest : public state_rules::StateRulesTest {
 protected:
  // Officer 5 is left able to pick here, so each refusal below breaks one condition at a time.
  void SetUp() override {
    StateRulesTest::SetUp();
    InstallRealmData();
    GivePerson(5);
    Live(5)->influence = 3;
    TheServices().influenceOfficers = {9, 4, 7};
    TheServices().linkedOfficers = {8, 6};
    // An entry with officer -1 takes nobody; 0xAA is only filler.
    for (PickTakenEntry& entry : taken_) entry = {-1, {0xAA, 0xAA, 0xAA, 0xAA}};
  }
  PickTakenEntry taken_[kPickTakenEntries9];
};

// ---------------------------------------------------------------- refusals

TEST_F(OfficerPickTest, OfficersThatCannotPickGiveNone) {
  InstallListModel();
  // 2103 is one past the last officer id, as 4 below is one past the last kind.
  EXPECT_EQ(PickUnlistedOfficer(2103, taken_, 0), -1);
  EXPECT_EQ(PickUnlistedOfficer(-1, taken_, 0), -1);
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 4), -1);
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, -1), -1);
  EXPECT_EQ(PickUnlistedOfficer(5, nullptr, 0), -1);
  Live(5)->influence = -1;
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 0), -1);
  // Influence is put back so that the missing person alone causes the next refusal.
  Live(5)->influence = 3;
  SetRootOfficerPerson(5, -1);
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 0), -1);
  // Every refusal above came before any sorting was asked for.
  EXPECT_TRUE(TheServices().sortOrders.empty());
}

TEST_F(OfficerPickTest, ListsNeedTheListModelsOrder) {
  // Two candidates and no list model: which one the list would show first
  // is unknown.
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 2), -1);
  // One candidate needs no order.
  TheServices().linkedOfficers = {8};
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 2), 8);
  // Entry 7 is the last one the eight-entry form looks at.
  taken_[7].officer = 8;
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 2), -1);
  // No realm data: no candidates.
  services_->realmData = {};
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 0), -1);
}

// -------------------------------------------------------------------- picks

TEST_F(OfficerPickTest, FirstUntakenCandidateInTheListsOrder) {
  InstallListModel();  // descending by id
  struct Case {
    int32_t kind;
    std::vector<int32_t> takenIds;
    int32_t pick;
    OFFICER_ORDER_ID order;
  };
  // Kinds 0 and 1 draw on the influence officers, 2 and 3 on the linked ones. Kind 1 with 9 taken:
  // the list runs 9, 7, 4, so 7 is the first one left.
  const Case cases[] = {
      {0, {}, 9, OFFICER_ORDER_CLASS},
      {1, {9}, 7, OFFICER_ORDER_COUNTER},
      {0, {9, 7, 4}, -1, OFFICER_ORDER_CLASS},
      {2, {}, 8, OFFICER_ORDER_COUNTER},
      {3, {8}, 6, OFFICER_ORDER_CLASS},
  };
  for (const Case& c : cases) {
    for (PickTakenEntry& entry : taken_) entry.officer = -1;
    for (size_t i = 0; i < c.takenIds.size(); ++i) taken_[i].officer = c.takenIds[i];
    TheServices().sortOrders.clear();
    EXPECT_EQ(PickUnlistedOfficer(5, taken_, c.kind), c.pick) << "kind " << c.kind;
    // One sort happens even when every candidate is taken, as in the third case; the assert also
    // guards the index below.
    ASSERT_EQ(TheServices().sortOrders.size(), 1u);
    EXPECT_EQ(TheServices().sortOrders[0], c.order) << "kind " << c.kind;
  }
}

TEST_F(OfficerPickTest, NinthTakenEntryCountsOnlyForTheNineEntryForm) {
  InstallListModel();
  // The eight-entry form never reads index 8 and still gives 9; the nine-entry form skips 9 and
  // gives 7.
  taken_[8].officer = 9;
  EXPECT_EQ(PickUnlistedOfficer(5, taken_, 0), 9);
  EXPECT_EQ(PickUnlistedOfficer9(5, taken_, 0), 7);
}

}  // namespace
