// The officer-list filters of the strategy events, the plain pick and its
// draws, the removal of one entry and of the player's circle.

#include "game/realm/realm_officer_filters.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/shared_random.h"
#include "tests/game/realm/realm_world.h"

namespace {

class RealmOfficerFilters : public realm_world::RealmWorld {
 protected:
  static std::vector<int32_t> Of(const int32_t* list, int32_t count) { return {list, list + count}; }
  static OfficerStateBlock* Live(int32_t officer) { return &GetRealmOfficer(officer)->live; }
};

TEST_F(RealmOfficerFilters, FiltersKeepTheOrderAndReadTheStoredFields) {
  // officer, influence, land, position, linked officer
  const int32_t rows[][5] = {{10, 2, 4, 6, 30}, {11, -1, 4, 9, -1}, {12, 2, 5, 5, 30}, {13, 3, 4, 6, 31}};
  for (const auto& r : rows) {
    Serve(r[0], r[1]);
    Live(r[0])->extra = static_cast<int8_t>(r[2]);
    Live(r[0])->officerClass = static_cast<int8_t>(r[3]);
    Live(r[0])->link = static_cast<int16_t>(r[4]);
  }
  Live(13)->state = 2;  // out of play: the filters do not look
  const int32_t input[] = {13, 12, 3000, 11, 10};
  const int32_t positions[] = {5, 9};
  int32_t out[5];
  int32_t count = -1;
  FilterOfficersByInfluence(out, &count, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 10}));
  FilterOfficersByInfluence(out, &count, -1, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{11})) << "-1 keeps the officers without one";
  FilterOfficersByLand(out, &count, 4, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{13, 11, 10}));
  FilterOfficersByPosition(out, &count, 6, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{13, 10}));
  FilterOfficersByPositions(out, &count, positions, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 11}));
  FilterOfficersLinkedTo(out, &count, 30, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 10}));
  FilterOfficersLinkedTo(out, &count, -1, input, 5);
  EXPECT_EQ(count, 0) << "no link is nobody's link";

  int32_t list[] = {13, 12, 11, 10};
  FilterOfficersByInfluence(list, &count, 2, list, 4);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{12, 10})) << "in place";
  FilterOfficersByInfluence(list, &count, 2, list, -3);
  EXPECT_EQ(count, 0);
}

TEST_F(RealmOfficerFilters, InfluenceExclusionAndFriendshipFloor) {
  // officer, influence, friendship
  const int32_t rows[][3] = {{20, 2, 7}, {21, -1, 200}, {22, 3, 6}, {23, 2, 5}};
  for (const auto& r : rows) {
    Serve(r[0], r[1]);
    Live(r[0])->rank = static_cast<uint8_t>(r[2]);
  }
  const int32_t input[] = {23, 22, 3000, 21, 20};
  int32_t out[5];
  int32_t count = -1;
  ExcludeOfficersOfInfluence(out, &count, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{22, 21}));
  ExcludeOfficersOfInfluence(out, &count, -1, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{23, 22, 20})) << "-1 drops the officers without one";
  FilterOfficersByFriendshipAtLeast(out, &count, 6, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{22, 21, 20}));
  FilterOfficersByFriendshipAtLeast(out, &count, 256 + 200, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{21})) << "the low byte, unsigned";
}

TEST_F(RealmOfficerFilters, APickDrawsOnlyAmongSeveral) {
  SetRandomSeed(99);
  const int32_t list[] = {40, 41, 42};
  EXPECT_EQ(PickRandomFromList(list, 0), -1);
  EXPECT_EQ(PickRandomFromList(list, 1), 40);
  EXPECT_EQ(PickRandomFromList(nullptr, 3), -1);
  EXPECT_EQ(GetRandomSeed(), 99u);
  const int32_t picked = PickRandomFromList(list, 3);
  SetRandomSeed(99);
  EXPECT_EQ(picked, list[NextRandom() % 3]);
}

TEST_F(RealmOfficerFilters, RemovalTakesTheFirstMatchAndThePlayersCircle) {
  int32_t list[] = {5, 6, 5, 7};
  int32_t count = 4;
  RemoveFromIndexList(list, &count, 9);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{5, 6, 5, 7})) << "not listed: nothing changes";
  RemoveFromIndexList(list, &count, 5);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{6, 5, 7}));

  Player()->secondOfficer = 21;
  SetOfficerPairEntry(22, 1, Player());
  int32_t circle[] = {20, kRealmOfficer1700, 21, 23, 22, -1};
  count = 6;
  FilterOutPlayerCircle(circle, &count);
  EXPECT_EQ(Of(circle, count), (std::vector<int32_t>{20, 23, -1}));
  Player()->secondOfficer = -1;
  int32_t none[] = {-1, 20};
  count = 2;
  FilterOutPlayerCircle(none, &count);
  EXPECT_EQ(Of(none, count), (std::vector<int32_t>{-1, 20})) << "no companion removes no -1";
}

}  // namespace
