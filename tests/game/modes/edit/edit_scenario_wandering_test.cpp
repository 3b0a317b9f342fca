// The wandering-group and free-officer editors over a small realm: what
// each operation writes to the realm officer and influence records, the
// limits (five rows, 30 influences, 28 groups, ten entries a page, officers
// already placed) and the refusals of bad ids, which change nothing.

#include "game/modes/edit/edit_scenario_wandering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/wandering_groups.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

// Builds officers, groups and influences through small fixture helpers, runs the editing
// operations on them and compares the records that result. A placement is read as four values: a
// group's leader has position 7 and link -1, a member position 8 and the leader's number as its
// link, and a free officer position 9 with influence -1. The first tests call the realm functions
// directly; the later ones reach the same records through window objects whose cursor or column
// picks the entry acted on. Most tests of refusals check that the records or the window stayed as
// they were.
constexpr int32_t kLand = 5;

class EditScenarioWandering : public realm_world::RealmWorld {
 protected:
  // An officer with a person, in play, without influence, standing nowhere.
  static void Free(int32_t officer, int32_t position = 9, int32_t land = -1) {
    // Serve runs first, so that the fields written below end with the values asked for here,
    // whatever it put in them.
    Serve(officer, -1);
    // The position is kept in a signed byte: -1 passed here reads back as 255 through PlacementOf.
    OfficerAt(officer)->live.officerClass = static_cast<int8_t>(position);
    OfficerAt(officer)->live.extra = static_cast<int8_t>(land);
    OfficerAt(officer)->live.link = -1;
  }
  // A group led by `leader` with `members` in `land`, through the realm.
  static int32_t Group(int32_t leader, std::vector<int32_t> members, int32_t land = kLand) {
    // Slots not filled below keep their default value, which the realm call has to take as empty.
    WanderingGroupSlot slots[kWanderingGroupSlots];
    Free(leader);
    slots[0] = {leader, 7};
    for (size_t m = 0; m < members.size(); ++m) {
      Free(members[m]);
      // Slot 0 belongs to the leader, so member m goes to slot m + 1. The list must be shorter
      // than the slot array; nothing here checks it.
      slots[m + 1] = {members[m], 8};
    }
    // A refusal comes back as -1, so callers assert that the result is at least 0 before using it
    // as an influence number.
    return CreateWanderingGroup(land, slots);
  }
  // An ordinary influence ruled by `ruler`.
  static int32_t Ordinary(int32_t ruler) {
    Free(ruler, 1, 0);
    const int32_t influence = CreateForce(GetInfluenceTable(), ruler);
    // The ruler's own record is pointed at the new influence by hand, so that the officer no
    // longer counts as free. The cast limits the number to a signed byte.
    OfficerAt(ruler)->live.influence = static_cast<int8_t>(influence);
    return influence;
  }
  // Copies the officer table and then the influence table into one buffer, so that a single
  // comparison notices a change to any byte of any record, not just to the fields a test thinks
  // of.
  static std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> bytes(sizeof(OfficerTable) + sizeof(InfluenceTable));
    std::memcpy(bytes.data(), GetOfficerTable(), sizeof(OfficerTable));
    std::memcpy(bytes.data() + sizeof(OfficerTable), GetInfluenceTable(), sizeof(InfluenceTable));
    return bytes;
  }
  // The order of the fields matters, because the tests fill this with bare braces: {8, group,
  // kLand, 20} is a member in kLand led by officer 20.
  struct Placed {
    int32_t position;
    int32_t influence;
    int32_t land;
    int32_t link;
  };
  static Placed PlacementOf(int32_t officer) {
    const OfficerStateBlock& live = OfficerAt(officer)->live;
    // Only the position is read as unsigned. A cleared record, with -1 in all four fields,
    // therefore reads as {255, -1, -1, -1}.
    return {static_cast<uint8_t>(live.officerClass), live.influence, live.extra, live.link};
  }
  // Uses EXPECT for each field, so one wrong value does not hide the others. The officer number is
  // added because a failure is reported at these lines and not at the caller's.
  static void ExpectPlaced(int32_t officer, Placed want) {
    const Placed got = PlacementOf(officer);
    EXPECT_EQ(got.position, want.position) << "officer " << officer;
    EXPECT_EQ(got.influence, want.influence) << "officer " << officer;
    EXPECT_EQ(got.land, want.land) << "officer " << officer;
    EXPECT_EQ(got.link, want.link) << "officer " << officer;
  }
};

// ------------------------------------------------------------ realm writes

TEST_F(EditScenarioWandering, CreatingAGroupWritesLeaderAndMembers) {
  const int32_t group = Group(20, {21, 22});
  ASSERT_GE(group, 0);
  EXPECT_TRUE(IsRulerPosition7(group));
  EXPECT_EQ(GetInfluenceRuler(group), 20);
  EXPECT_EQ(GetVagabondBandLand(group), kLand);
  ExpectPlaced(20, {7, group, kLand, -1});
  ExpectPlaced(21, {8, group, kLand, 20});
  ExpectPlaced(22, {8, group, kLand, 20});
}

TEST_F(EditScenarioWandering, RefusedGroupsChangeNothing) {
  const int32_t other = Ordinary(40);
  // Officer 41 has a person but serves the ordinary influence, which alone must bar him from a
  // group.
  Serve(41, other);
  Free(20);
  Free(21);
  Free(22);
  SetRootOfficerPerson(23, -1);  // no person
  struct Case {
    const char* name;
    int32_t land;
    WanderingGroupSlot leader;
    WanderingGroupSlot member;
  };
  // Each row breaks one rule and keeps the rest valid, so a refusal points to that rule. Officers
  // 20 and 21 are free and would be accepted as leader and member.
  const Case cases[] = {
      {"land -1", -1, {20, 7}, {21, 8}},
      {"land 24", 24, {20, 7}, {21, 8}},
      {"no leader", kLand, {-1, -1}, {21, 8}},
      {"leader coded 8", kLand, {20, 8}, {21, 8}},
      {"member coded 7", kLand, {20, 7}, {21, 7}},
      {"member without a person", kLand, {20, 7}, {23, 8}},
      {"member of an influence", kLand, {20, 7}, {41, 8}},
      {"leader twice", kLand, {20, 7}, {20, 8}},
      {"officer 2103", kLand, {20, 7}, {2103, 8}},
      {"officer -2", kLand, {-2, 7}, {21, 8}},
  };
  // Taken once, after the set-up and before the first case, so a change made by any case would
  // also show in those after it.
  const std::vector<uint8_t> before = Snapshot();
  for (const Case& c : cases) {
    WanderingGroupSlot slots[kWanderingGroupSlots];
    slots[0] = c.leader;
    // Slots 1 and 2 stay empty, so the member stands behind a gap, as it can when slots are filled
    // by column.
    slots[3] = c.member;
    EXPECT_EQ(CreateWanderingGroup(c.land, slots), -1) << c.name;
    EXPECT_TRUE(Snapshot() == before) << c.name;
  }
  EXPECT_EQ(CreateWanderingGroup(kLand, nullptr), -1);
}

TEST_F(EditScenarioWandering, UpdatingAGroupLetsDroppedOfficersGoFreeInTheirLand) {
  const int32_t group = Group(20, {21, 22});
  ASSERT_GE(group, 0);
  Free(23);
  // Member 21 becomes the leader, 23 joins, and 20 and 22 are left out. The group keeps its
  // influence number through all of this.
  WanderingGroupSlot slots[kWanderingGroupSlots] = {{21, 7}, {23, 8}};
  ASSERT_TRUE(UpdateWanderingGroup(slots, group, 9, kWanderingGroupSlots));
  EXPECT_EQ(GetInfluenceRuler(group), 21);
  ExpectPlaced(21, {7, group, 9, -1});
  ExpectPlaced(23, {8, group, 9, 21});
  // The dropped officers stay in land 5, where the group stood, and do not follow it to land 9.
  // Their link is cleared too, so 22 no longer points at the old leader.
  ExpectPlaced(20, {9, -1, kLand, -1});
  ExpectPlaced(22, {9, -1, kLand, -1});

  // Each call from here on spoils one argument, and the checks at the end show that the group from
  // the good update is still in place.
  EXPECT_FALSE(UpdateWanderingGroup(slots, group, 24, kWanderingGroupSlots)) << "land";
  EXPECT_FALSE(UpdateWanderingGroup(slots, group, 9, 11)) << "count";
  EXPECT_FALSE(UpdateWanderingGroup(slots, 40, 9, kWanderingGroupSlots)) << "influence 40";
  // The influence exists here, so it is refused for its kind and not for its number.
  EXPECT_FALSE(UpdateWanderingGroup(slots, Ordinary(40), 9, kWanderingGroupSlots)) << "no wandering group";
  const WanderingGroupSlot leaderless[2] = {{-1, -1}, {23, 8}};
  EXPECT_FALSE(UpdateWanderingGroup(leaderless, group, 9, 2)) << "members without a leader";
  EXPECT_EQ(GetInfluenceRuler(group), 21);
  ExpectPlaced(23, {8, group, 9, 21});
}

TEST_F(EditScenarioWandering, DissolvingFreesTheRecordAndTheOfficers) {
  const int32_t group = Group(20, {21});
  ASSERT_GE(group, 0);
  ASSERT_TRUE(DissolveWanderingGroup(group));
  // The influence record is free once its ruler is no officer, which is also why a second dissolve
  // of the same number is refused.
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(group)));
  ExpectPlaced(20, {9, -1, kLand, -1});
  ExpectPlaced(21, {9, -1, kLand, -1});
  EXPECT_FALSE(DissolveWanderingGroup(group)) << "already gone";
  EXPECT_FALSE(DissolveWanderingGroup(-1));
}

// ------------------------------------------------------------ the group list

TEST_F(EditScenarioWandering, TheNewGroupRowFollowsTheLastGroupUpToFiveRows) {
  struct Case {
    int32_t groups;
    int32_t lastRow;
    bool newRowShown;
  };
  // The cursor has rows 0 to 4. Three groups take rows 0 to 2 and leave row 3 for the new group;
  // with five groups row 4 is the last group and no row is left for a new one.
  const Case cases[] = {{0, 0, true}, {3, 3, true}, {4, 4, true}, {5, 4, false}, {6, 4, false}};
  for (const Case& c : cases) {
    // The fixture is restarted by hand, because groups from the case before would otherwise still
    // be in the realm and be counted.
    TearDown();
    SetUp();
    // Each group takes its own pair of officers: g = 5 uses 110 and 111, well below the 300 and
    // 301 of the other land.
    for (int32_t g = 0; g < c.groups; ++g) ASSERT_GE(Group(100 + 2 * g, {101 + 2 * g}), 0);
    ASSERT_GE(Group(300, {301}, kLand + 1), 0);  // another land's group is not listed
    CEditEditVagavondInfluenceWin window;
    FillWanderingGroups(&window, kLand);
    // The count covers groups beyond the last row as well: with six groups it is 6 while the
    // cursor still stops at row 4.
    EXPECT_EQ(window.count, c.groups);
    EXPECT_EQ(GetWanderingGroupLastRow(&window), c.lastRow) << c.groups;
    window.cursor = c.lastRow;
    // The function answers -1 on the new-group row and an influence number on a group's row.
    EXPECT_EQ(GetWanderingGroupUnderCursor(&window) == -1, c.newRowShown) << c.groups;
    MoveWanderingGroupCursor(&window, 1);
    EXPECT_EQ(window.cursor, 0) << "wraps";
    MoveWanderingGroupCursor(&window, -1);
    EXPECT_EQ(window.cursor, c.lastRow) << "wraps back";
  }
  CEditEditVagavondInfluenceWin window;
  // A refused land leaves the window without a land and with an empty list, the state in which
  // OpenWanderingPlacement later answers -1.
  FillWanderingGroups(&window, 24);
  EXPECT_EQ(window.land, -1);
  EXPECT_EQ(window.count, 0);
}

TEST_F(EditScenarioWandering, NewGroupsStopAtThirtyInfluencesOrTwentyEightGroups) {
  struct Case {
    int32_t ordinary;
    int32_t wandering;
    int32_t text;
  };
  // Groups count as influences too. With 2 + 27 there are 29 and room for one more; with 2 + 28
  // both limits are reached and the influence text is the one given.
  const Case cases[] = {{0, 0, 0},   {29, 0, 0},  {30, 0, kTextTooManyInfluences},
                        {0, 27, 0},  {2, 27, 0}, {0, 28, kTextTooManyWanderingGroups},
                        {2, 28, kTextTooManyInfluences}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    for (int32_t w = 0; w < c.wandering; ++w) ASSERT_GE(Group(100 + 2 * w, {101 + 2 * w}), 0);
    // Rulers start at 300, clear of the group officers, whose highest number is 155 with 28
    // groups.
    for (int32_t o = 0; o < c.ordinary; ++o) ASSERT_GE(Ordinary(300 + o), 0);
    EXPECT_EQ(CheckNewWanderingGroup(), c.text) << c.ordinary << " + " << c.wandering;
  }
}

TEST_F(EditScenarioWandering, DissolvingUnderTheCursorNeedsAGroupAndRefillsTheList) {
  const int32_t first = Group(20, {21});
  const int32_t second = Group(22, {23});
  CEditEditVagavondInfluenceWin window;
  FillWanderingGroups(&window, kLand);
  ASSERT_EQ(window.count, 2);
  // Two groups fill rows 0 and 1, so row 2 has no group to dissolve.
  window.cursor = 2;  // the new-group row
  EXPECT_FALSE(DissolveGroupUnderCursor(&window));
  EXPECT_EQ(window.count, 2);
  window.cursor = 0;
  ASSERT_TRUE(DissolveGroupUnderCursor(&window));
  EXPECT_EQ(window.count, 1);
  EXPECT_EQ(window.groups[0], second);
  // The second group has moved up to row 0, and the entry it left must be cleared or the old
  // number would stay behind the list's end.
  EXPECT_EQ(window.groups[1], -1);
  EXPECT_FALSE(IsRulerPosition7(first));
}

TEST_F(EditScenarioWandering, OpeningThePlacementRefusesANewGroupPastTheLimits) {
  // Two groups stand in kLand and the other 26 in land 0. The list therefore has free rows while
  // the realm is full, which shows that the limit counts all lands.
  for (int32_t w = 0; w < 28; ++w) ASSERT_GE(Group(100 + 2 * w, {101 + 2 * w}, w < 2 ? kLand : 0), 0);
  CEditEditVagavondInfluenceWin list;
  FillWanderingGroups(&list, kLand);
  ASSERT_EQ(list.count, 2);
  CEditBushouVagavondPositionWin placement;
  list.cursor = 2;  // the new-group row
  // The result is 0 when the placement opens, a text number when a limit forbids it, and -1 when
  // there is no list or no land to work with.
  EXPECT_EQ(OpenWanderingPlacement(&list, &placement), kTextTooManyWanderingGroups);
  list.cursor = 1;  // an existing group opens whatever the count
  ASSERT_EQ(OpenWanderingPlacement(&list, &placement), 0);
  EXPECT_EQ(placement.group, list.groups[1]);
  EXPECT_EQ(placement.land, kLand);
  // Row 1 is the group made with w = 1, so its leader is 100 + 2 and its member 101 + 2.
  EXPECT_EQ(placement.slots[0].officer, 102);
  EXPECT_EQ(placement.slots[1].officer, 103);

  ASSERT_TRUE(DissolveWanderingGroup(list.groups[0]));
  FillWanderingGroups(&list, kLand);
  // One group is left in the land, so the new-group row has moved from 2 to 1.
  list.cursor = 1;
  ASSERT_EQ(OpenWanderingPlacement(&list, &placement), 0) << "27 groups leave room";
  // Group -1 marks a placement that will found a group when it is applied.
  EXPECT_EQ(placement.group, -1);
  EXPECT_FALSE(HasWanderingPlacementOfficer(&placement));

  FillWanderingGroups(&list, 24);
  EXPECT_EQ(OpenWanderingPlacement(&list, &placement), -1) << "a list without a land";
  EXPECT_EQ(OpenWanderingPlacement(nullptr, &placement), -1);
}

// -------------------------------------------------------- the group placement

TEST_F(EditScenarioWandering, PlacementFillsFromTheGroupLeaderFirst) {
  Free(10);
  Free(11);
  // The members are passed as 11, 10 and come back as 10, 11: slots after the leader follow the
  // officer numbers, not the order given at creation.
  const int32_t group = Group(30, {11, 10});  // the leader's number is highest
  CEditBushouVagavondPositionWin window;
  ASSERT_TRUE(FillWanderingPlacement(&window, group, kLand));
  EXPECT_EQ(window.slots[0].officer, 30);
  EXPECT_EQ(window.slots[0].position, 7);
  EXPECT_EQ(window.slots[1].officer, 10);
  EXPECT_EQ(window.slots[2].officer, 11);
  EXPECT_EQ(window.slots[3].officer, -1);
  EXPECT_TRUE(HasWanderingPlacementOfficer(&window));

  // The window still holds the group from the fill above, so this also shows that a refusal clears
  // old slots.
  EXPECT_FALSE(FillWanderingPlacement(&window, group, 24));
  EXPECT_FALSE(HasWanderingPlacementOfficer(&window)) << "a refused fill leaves the window reset";
  EXPECT_FALSE(FillWanderingPlacement(&window, 40, kLand));
  EXPECT_FALSE(FillWanderingPlacement(&window, Ordinary(50), kLand));
  // Group -1 is not an error but the start of a new group: the fill succeeds with every slot
  // empty.
  ASSERT_TRUE(FillWanderingPlacement(&window, -1, kLand));
  EXPECT_FALSE(HasWanderingPlacementOfficer(&window));
}

TEST_F(EditScenarioWandering, SlotsTakeCodeByColumnAndRefuseBadOrRepeatedOfficers) {
  CEditBushouVagavondPositionWin window;
  ResetWanderingPlacement(&window);
  window.land = kLand;
  ASSERT_TRUE(PutWanderingSlotOfficer(&window, 20));
  EXPECT_EQ(window.slots[0].position, 7);
  // Stepping left from column 0 wraps to column 9. A slot's code comes from its column, 7 in
  // column 0 and 8 in column 9, and the caller does not pass it.
  MoveWanderingPlacementColumn(&window, -1);
  EXPECT_EQ(window.column, 9);
  ASSERT_TRUE(PutWanderingSlotOfficer(&window, 21));
  EXPECT_EQ(window.slots[9].position, 8);
  EXPECT_FALSE(PutWanderingSlotOfficer(&window, 20)) << "already in slot 0";
  // The check for repeats must skip the slot under the cursor, or choosing the same officer again
  // would be refused.
  EXPECT_TRUE(PutWanderingSlotOfficer(&window, 21)) << "its own slot again";
  EXPECT_FALSE(PutWanderingSlotOfficer(&window, -1));
  EXPECT_FALSE(PutWanderingSlotOfficer(&window, 2103));
  ASSERT_TRUE(ClearWanderingSlot(&window));
  EXPECT_EQ(window.slots[9].officer, -1);
  EXPECT_FALSE(ClearWanderingSlot(&window)) << "empty slot";
}

TEST_F(EditScenarioWandering, ApplyingNeedsALandALeaderAndAMember) {
  Free(20);
  Free(21);
  CEditBushouVagavondPositionWin window;
  ASSERT_TRUE(FillWanderingPlacement(&window, -1, kLand));
  ASSERT_TRUE(PutWanderingSlotOfficer(&window, 20));
  const std::vector<uint8_t> before = Snapshot();
  EXPECT_FALSE(ApplyWanderingPlacement(&window)) << "only a leader";
  EXPECT_TRUE(Snapshot() == before);

  // Columns 1 to 3 stay empty; gaps between the leader and a member do not stop the apply.
  window.column = 4;
  ASSERT_TRUE(PutWanderingSlotOfficer(&window, 21));
  // The slots are now complete, so the missing land is the only reason left to refuse.
  window.land = -1;
  EXPECT_FALSE(ApplyWanderingPlacement(&window)) << "no land";
  window.land = kLand;
  ASSERT_TRUE(ApplyWanderingPlacement(&window));
  // A successful apply stores the new influence number in the window, which is what makes the next
  // apply an update.
  const int32_t group = window.group;
  ASSERT_GE(group, 0);
  ExpectPlaced(20, {7, group, kLand, -1});
  ExpectPlaced(21, {8, group, kLand, 20});

  // The same window again rewrites the group instead of founding another.
  window.column = 4;
  ASSERT_TRUE(ClearWanderingSlot(&window));
  Free(22);
  window.column = 1;
  ASSERT_TRUE(PutWanderingSlotOfficer(&window, 22));
  ASSERT_TRUE(ApplyWanderingPlacement(&window));
  EXPECT_EQ(window.group, group);
  ExpectPlaced(22, {8, group, kLand, 20});
  // Clearing a slot touches only the window; officer 21 goes free in the group's land when the
  // window is applied.
  ExpectPlaced(21, {9, -1, kLand, -1});
}

// -------------------------------------------------------- the free officers

class EditScenarioFreeOfficers : public EditScenarioWandering {
 protected:
  // The realm is prepared first, and every test then starts with a window of its own that has no
  // land yet.
  void SetUp() override {
    EditScenarioWandering::SetUp();
    window_ = std::make_unique<CEditFreeOfficerSelWin>();
  }
  std::unique_ptr<CEditFreeOfficerSelWin> window_;
};

TEST_F(EditScenarioFreeOfficers, TheListHoldsThePersonsWithoutInfluenceInTheLand) {
  // Officer 12 is placed before 10, yet the list gives 10 first: entries follow the officer
  // numbers.
  Free(12, 9, kLand);
  Free(10, 9, kLand);
  Free(11, 9, kLand + 1);  // another land
  Free(13, 5, kLand);      // no free position
  Free(14, 9, kLand);
  SetRootOfficerPerson(14, -1);  // no person
  Serve(15, Ordinary(40));
  // Position and land are set to those of a free officer after he joins, so his influence alone
  // keeps him off the list.
  OfficerAt(15)->live.officerClass = 9;
  OfficerAt(15)->live.extra = kLand;  // serves an influence
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  ASSERT_EQ(window_->count, 2);
  EXPECT_EQ(window_->officers[0], 10);
  EXPECT_EQ(window_->officers[1], 12);
  EXPECT_EQ(window_->officers[2], -1);
  EXPECT_FALSE(SetFreeOfficerLand(window_.get(), 24));
  EXPECT_FALSE(SetFreeOfficerLand(window_.get(), -1));
  // The land chosen before survives a refused one.
  EXPECT_EQ(window_->land, kLand);
}

TEST_F(EditScenarioFreeOfficers, PagesEndInTheAddEntry) {
  struct Case {
    int32_t count;
    int32_t pages;
    int32_t lastPageEntries;
  };
  // The add entry counts as one more: pages are count / 10 + 1 and the last page has count % 10 +
  // 1 entries. Nine officers fill one page with ten entries; ten push the add entry onto a second
  // page.
  const Case cases[] = {{0, 1, 1}, {9, 1, 10}, {10, 2, 1}, {15, 2, 6}, {20, 3, 1}};
  for (const Case& c : cases) {
    // Only the count is set, without any officers behind it, since the page figures follow from
    // the count alone.
    window_->count = c.count;
    EXPECT_EQ(GetFreeOfficerPageCount(window_.get()), c.pages) << c.count;
    EXPECT_EQ(GetFreeOfficerPageEntries(window_.get(), c.pages - 1), c.lastPageEntries) << c.count;
    if (c.pages > 1) {
      EXPECT_EQ(GetFreeOfficerPageEntries(window_.get(), 0), 10);
    }
    EXPECT_EQ(GetFreeOfficerPageEntries(window_.get(), c.pages), 0) << "past the last page";
  }
  EXPECT_EQ(GetFreeOfficerPageEntries(nullptr, 0), 0) << "no window";
  // Ten free officers: the second page shows only the add entry.
  for (int32_t o = 0; o < 10; ++o) Free(100 + o, 9, kLand);
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  TurnFreeOfficerPage(window_.get(), 1);
  EXPECT_EQ(window_->page, 1);
  EXPECT_EQ(GetFreeOfficerUnderCursor(window_.get()), -1);
  MoveFreeOfficerColumn(window_.get(), 1);
  EXPECT_EQ(window_->column, 0) << "one entry wraps onto itself";
  TurnFreeOfficerPage(window_.get(), 1);
  EXPECT_EQ(window_->page, 0) << "wraps over all pages";
  // The second page has a single entry, so column 3 would point past its end; turning the page
  // puts the column back to 0.
  window_->column = 3;
  TurnFreeOfficerPage(window_.get(), -1);
  EXPECT_EQ(window_->page, 1);
  EXPECT_EQ(window_->column, 0);
  window_->page = 0;
  // The first page is full, so a step left from column 0 lands on its tenth entry, column 9.
  MoveFreeOfficerColumn(window_.get(), -1);
  EXPECT_EQ(window_->column, 9);
}

TEST_F(EditScenarioFreeOfficers, AddingOnTheAddEntryPlacesTheOfficerAndMovesOn) {
  Free(20, 0, -1);  // never placed
  SetRootOfficerPerson(21, -1);
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  ASSERT_TRUE(AddFreeOfficer(window_.get(), 20));
  ExpectPlaced(20, {9, -1, kLand, -1});
  EXPECT_EQ(window_->count, 1);
  EXPECT_EQ(window_->column, 1) << "onto the new add entry";
  // An officer without a person can still be added: he gets position 9 and an entry in the window
  // but no land.
  ASSERT_TRUE(AddFreeOfficer(window_.get(), 21));
  EXPECT_EQ(PlacementOf(21).position, 9);
  EXPECT_EQ(PlacementOf(21).land, -1) << "no person, no land";
  EXPECT_EQ(window_->count, 2);
}

TEST_F(EditScenarioFreeOfficers, AddingOnAnOfficerReplacesAndReleasesIt) {
  Free(20, 9, kLand);
  Free(21, 0, -1);
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  window_->column = 0;
  ASSERT_TRUE(AddFreeOfficer(window_.get(), 21));
  EXPECT_EQ(window_->count, 1);
  EXPECT_EQ(window_->officers[0], 21);
  EXPECT_EQ(window_->column, 0) << "the cursor stays on the entry";
  // The replaced officer is released completely and does not stay free in the land, or he would
  // return with the next fill.
  ExpectPlaced(20, {255, -1, -1, -1});
  EXPECT_EQ(OfficerAt(20)->live.state, 1);
  ExpectPlaced(21, {9, -1, kLand, -1});
}

TEST_F(EditScenarioFreeOfficers, RefusedAddsChangeNothing) {
  Free(20, 9, kLand);
  const int32_t influence = Ordinary(40);
  Serve(41, influence);
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  const std::vector<uint8_t> before = Snapshot();
  // In turn: two bad numbers, an officer already in the list, the ruler of an influence and one
  // who serves it.
  for (const int32_t officer : {-1, 2103, 20, 40, 41}) {
    EXPECT_FALSE(AddFreeOfficer(window_.get(), officer)) << officer;
    EXPECT_TRUE(Snapshot() == before) << officer;
    EXPECT_EQ(window_->count, 1) << officer;
  }
  const auto unset = std::make_unique<CEditFreeOfficerSelWin>();
  EXPECT_FALSE(AddFreeOfficer(unset.get(), 21)) << "no land yet";
}

TEST_F(EditScenarioFreeOfficers, RemovingReleasesAndMovesTheRestUp) {
  for (const int32_t officer : {20, 21, 22}) Free(officer, 9, kLand);
  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  // With three officers in columns 0 to 2, column 3 is the add entry, which holds nobody to
  // remove.
  window_->column = 3;
  EXPECT_FALSE(RemoveFreeOfficer(window_.get())) << "the add entry";
  window_->column = 1;
  ASSERT_TRUE(RemoveFreeOfficer(window_.get()));
  EXPECT_EQ(window_->count, 2);
  EXPECT_EQ(window_->officers[0], 20);
  EXPECT_EQ(window_->officers[1], 22);
  EXPECT_EQ(window_->officers[2], -1);
  ExpectPlaced(21, {255, -1, -1, -1});
  // Reading the list anew from the officer records gives the same count, so the removal changed
  // both and not just the window.
  FillFreeOfficers(window_.get());
  EXPECT_EQ(window_->count, 2) << "the realm agrees with the window";
}

// ------------------------------------------------------ the placement backup

TEST_F(EditScenarioFreeOfficers, RestoreUndoesEveryChangeSinceTheBackup) {
  Free(20, 9, kLand);  // replaced, then restored
  Free(21, 0, -1);     // stood nowhere, then added
  Free(22, 9, kLand);  // removed
  Free(23, 9, -1);     // free but unplaced, then added
  const int32_t influence = Ordinary(40);
  SetRootOfficerPerson(24, -1);
  OfficerAt(24)->live.officerClass = -1;
  OfficerAt(24)->live.extra = -1;
  OfficerAt(24)->live.state = 0;
  auto backup = std::make_unique<OfficerPlacementBackup>();
  BackupOfficerPlacement(backup.get());
  // Index 2 of a backup row holds the officer's influence, in an unsigned form where 255 stands
  // for none.
  EXPECT_EQ(backup->values[40][2], influence);
  EXPECT_EQ(backup->values[24][2], 255) << "no person";

  ASSERT_TRUE(SetFreeOfficerLand(window_.get(), kLand));
  // The list is 20, 22 and the column 0, so 21 takes the place of 20. Removing column 1 then drops
  // 22, which turns column 1 into the add entry where 23 goes.
  ASSERT_TRUE(AddFreeOfficer(window_.get(), 21));  // over 20
  window_->column = 1;
  ASSERT_TRUE(RemoveFreeOfficer(window_.get()));
  ASSERT_TRUE(AddFreeOfficer(window_.get(), 23));
  RestoreOfficerPlacement(backup.get());

  ExpectPlaced(20, {9, -1, kLand, -1});
  ExpectPlaced(21, {0, -1, -1, -1});
  ExpectPlaced(22, {9, -1, kLand, -1});
  // Position 9 without a land is a valid state of its own and must come back as it was, not as a
  // placement in kLand.
  ExpectPlaced(23, {9, -1, -1, -1});
  ExpectPlaced(40, {1, influence, 0, -1});
  EXPECT_EQ(OfficerAt(24)->live.state, 0) << "nothing in range: unplaced, still out of the scenario";
  FillFreeOfficers(window_.get());
  EXPECT_EQ(window_->count, 2);
}

// An officer that stood nowhere is left unplaced by a cancel, but one out
// of the scenario, gone or taken out must not come back into play.
TEST_F(EditScenarioFreeOfficers, RestoreKeepsOfficersOutOfPlayOutOfPlay) {
  // Only state 3 changes, to 1. The others come back as they were, although none of these officers
  // has a position or a land.
  const struct {
    int8_t state;
    int8_t want;
  } cases[] = {{0, 0}, {2, 2}, {-1, -1}, {1, 1}, {3, 1}};
  int32_t officer = 30;
  for (const auto& c : cases) {
    Free(officer, -1, -1);
    // Set after Free, so that nothing the helper writes can replace the state under test.
    OfficerAt(officer)->live.state = c.state;
    ++officer;
  }
  auto backup = std::make_unique<OfficerPlacementBackup>();
  BackupOfficerPlacement(backup.get());
  // Nothing is edited between backup and restore, so any change in state comes from the restore
  // itself.
  RestoreOfficerPlacement(backup.get());
  officer = 30;
  for (const auto& c : cases) {
    EXPECT_EQ(OfficerAt(officer)->live.state, c.want) << "state " << int{c.state};
    ExpectPlaced(officer, {255, -1, -1, -1});
    ++officer;
  }
}

}  // namespace
