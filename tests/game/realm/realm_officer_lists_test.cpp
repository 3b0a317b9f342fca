// The officer lists built from the whole officer table, and the game data
// reaching the two limited ones through its realm data services.

#include "game/realm/realm_officer_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/state/realm_data_hook.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Checks builders that walk the officer table, write the matching ids to a caller's buffer in
// index order and return how many they wrote. The shared buffer has room for each officer and
// starts filled with -1, so places a builder left alone can be recognised. Two builders stop at a
// fixed limit, and the game data can call them once the realm data services are filled in.
class RealmOfficerLists : public realm_world::RealmWorld {
 protected:
  std::vector<int32_t> buffer_ = std::vector<int32_t>(kOfficerCount, -1);
  std::vector<int32_t> Listed(int32_t count) const { return {buffer_.begin(), buffer_.begin() + count}; }
};

TEST_F(RealmOfficerLists, BuildersWalkTheTableInIndexOrder) {
  // Served first but listed last, since the table index decides the order.
  Serve(2102, 3);
  Serve(7, 3);
  Serve(8, 3, 2);  // out of play
  Live(9)->state = 1;  // no person
  Live(9)->influence = 3;
  Live(7)->link = 8;
  Live(8)->link = 8;
  Live(9)->link = 8;

  EXPECT_EQ(Listed(ListInfluenceOfficersInPlay(buffer_.data(), 3)), (std::vector<int32_t>{7, 2102}));
  EXPECT_EQ(Listed(ListActiveOfficers(buffer_.data())), (std::vector<int32_t>{7, 2102}));
  EXPECT_EQ(Listed(ListOfficersInPlayLinkedTo(buffer_.data(), 8)), (std::vector<int32_t>{7}));
  // This builder ignores whether an officer is in play, so 8 appears next to 7. Officer 9 has the
  // same link but no person and stays out.
  EXPECT_EQ(Listed(ListOfficersWithLinked(buffer_.data(), 8)), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(CountOfficersWithLinked(8), 2);
  const int32_t withStateTwo = ListOfficersByState(buffer_.data(), 2);
  EXPECT_EQ(Listed(withStateTwo), (std::vector<int32_t>{8}));

  // Outside the ranges, or without a list, nothing is written.
  buffer_[0] = -7;
  EXPECT_EQ(ListInfluenceOfficersInPlay(buffer_.data(), 40), 0);
  EXPECT_EQ(ListInfluenceOfficersInPlay(buffer_.data(), -1), 0);
  EXPECT_EQ(ListOfficersInPlayLinkedTo(buffer_.data(), 2103), 0);
  EXPECT_EQ(ListInfluenceOfficersInPlay(nullptr, 3), 0);
  // The marker survives, so the refused calls returned 0 without touching the buffer.
  EXPECT_EQ(buffer_[0], -7);
}

TEST_F(RealmOfficerLists, TheLimitedListsStopAfterSixtyAndReachTheGameData) {
  for (int32_t officer = 100; officer < 170; ++officer) {
    Serve(officer, 12);
    Live(officer)->link = 99;
  }
  EXPECT_EQ(ListInfluenceOfficersInPlay(buffer_.data(), 12), 60);
  // Seventy officers match, 100 to 169. The first sixty are taken, so the last one listed is 100 +
  // 59.
  EXPECT_EQ(buffer_[59], 159);
  EXPECT_EQ(buffer_[60], -1) << "nothing written past the limit";
  EXPECT_EQ(ListOfficersInPlayLinkedTo(buffer_.data(), 99), 60);

  int32_t fromGameData[kRealmOfficerListMax] = {};
  EXPECT_EQ(ListInfluenceOfficers(fromGameData, 12), 0) << "no realm data installed";
  // The game data's functions return 0 until this call connects them, so it must come before the
  // two checks below.
  FillRealmDataServices(&services_->realmData);
  EXPECT_EQ(ListInfluenceOfficers(fromGameData, 12), 60);
  EXPECT_EQ(fromGameData[0], 100);
  EXPECT_EQ(ListOfficersLinkedTo(fromGameData, 99), 60);
}

TEST_F(RealmOfficerLists, ThePlayableListTakesOnlyOfficers100To837InPlay) {
  struct Case {
    int32_t officer;
    int8_t state;
    bool listed;
  };
  // Both ends of the range are inclusive, with 99 and 838 just outside. Officer 400 is inside but
  // has state 2. Keep the rows in ascending order, because the expected list is collected from
  // them and the builder goes by index.
  const Case cases[] = {{99, 1, false}, {100, 1, true}, {400, 2, false}, {401, 1, true},
                        {837, 1, true}, {838, 1, false}, {2000, 1, false}};
  std::vector<int32_t> expected;
  for (const Case& c : cases) {
    Serve(c.officer, 4, c.state);
    if (c.listed) expected.push_back(c.officer);
  }
  Live(500)->state = 1;  // in play without a person
  EXPECT_EQ(Listed(ListPlayableOfficersInPlay(buffer_.data())), expected);
  EXPECT_EQ(ListPlayableOfficersInPlay(nullptr), 0);
}

}  // namespace
