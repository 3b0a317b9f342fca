// The bases a stratagem acts on when its row names none: the enemy's
// front bases, the base a seizing takes and the own base a reinforcement
// of one base goes to.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/stratagem/stratagem_base_picks.h"
#include "tests/support/stratagem_fixture.h"

namespace {

// Side 0 holds bases 0 and 1, side 1 bases 2..6. Neighbours (both ways):
// 0-2, 1-3, 0-5, 1-6; base 4 borders nothing of side 0, base 5 is closed,
// base 6 stands outside the battle world. Side 1's headquarters is base 3.
class StratagemBasePicksTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    Layout();
  }
  void Layout() {
    for (int32_t b = 0; b < 7; ++b) {
      PlaceBase(b, b < 2 ? 0 : 1, 1000.0f + 2000.0f * b, 5000.0f);
      data_->bases[b].baseFlags = 0;
      for (uint8_t& slot : data_->bases[b].neighbours) slot = static_cast<uint8_t>(kBattleNoBase);
    }
    Link(0, 2);
    Link(1, 3);
    Link(0, 5);
    Link(1, 6);
    data_->bases[5].baseFlags = 0x8u;
    data_->bases[6].position[0] = -10.0f;
    data_->sides[1].homeBase = 3;
  }
  void Link(int32_t a, int32_t b) {
    Add(a, b);
    Add(b, a);
  }
  void Add(int32_t base, int32_t neighbour) {
    for (uint8_t& slot : data_->bases[base].neighbours) {
      if (slot >= kBattleBases) {
        slot = static_cast<uint8_t>(neighbour);
        return;
      }
    }
  }
  static std::vector<int32_t> Targets(int32_t side) {
    int32_t out[kBattleBases];
    const int32_t n = CollectTargetBases(side, out, kBattleBases);
    return std::vector<int32_t>(out, out + n);
  }
  // The one draw below `count` that the generator gives next, leaving it
  // as it was.
  static int32_t NextDraw(int32_t count) {
    const uint32_t seed = GetRandomSeed();
    const int32_t draw = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count)));
    SetRandomSeed(seed);
    return draw;
  }
};

TEST_F(StratagemBasePicksTest, TargetsAreTheOpposingSidesOpenFrontBases) {
  EXPECT_EQ(Targets(0), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Targets(1), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(Targets(2).empty());
  EXPECT_TRUE(Targets(-1).empty());
  // At most the capacity, in index order.
  int32_t one[1] = {-1};
  EXPECT_EQ(CollectTargetBases(0, one, 1), 1);
  EXPECT_EQ(one[0], 2);
  EXPECT_EQ(CollectTargetBases(0, nullptr, 4), 0);
  // A base that changes hands leaves the front with it.
  data_->bases[1].owner = 1;
  EXPECT_EQ(Targets(0), (std::vector<int32_t>{2}));
}

TEST_F(StratagemBasePicksTest, SeizingNeverTakesTheHeadquartersAndDrawsOnlyAmongSeveral) {
  // Base 3 is side 1's headquarters, so base 2 is the one candidate: no draw.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(PickBaseFor(0), 2);
  EXPECT_EQ(GetRandomSeed(), seed);
  // Without a headquarters both front bases are candidates: one draw.
  data_->sides[1].homeBase = kBattleNoBase;
  const int32_t draw = NextDraw(2);
  EXPECT_EQ(PickBaseFor(0), draw == 0 ? 2 : 3);
  EXPECT_NE(GetRandomSeed(), seed);
  // Only the headquarters at the front: nothing to seize.
  data_->sides[1].homeBase = 3;
  data_->bases[2].owner = 0;
  EXPECT_EQ(PickBaseFor(0), kBattleNoBase);
  EXPECT_EQ(PickBaseFor(2), kBattleNoBase);
}

TEST_F(StratagemBasePicksTest, ReinforcementTakesAnOwnFrontBaseElseAnyOwnBase) {
  struct Case {
    const char* name;
    int32_t side;
    void (*arrange)(BattleDataBlock* data);
    std::vector<int32_t> candidates;
  } cases[] = {
      {"side 1's front", 1, [](BattleDataBlock*) {}, {2, 3}},
      {"side 0's front", 0, [](BattleDataBlock*) {}, {0, 1}},
      {"no front: any open base", 1,
       [](BattleDataBlock* data) {
         data->bases[0].owner = 1;
         data->bases[1].owner = 1;
       },
       {0, 1, 2, 3, 4}},
      {"one base left", 0,
       [](BattleDataBlock* data) {
         data->bases[1].owner = 1;
         data->bases[0].baseFlags = 0;
       },
       {0}},
      {"only a closed base", 0,
       [](BattleDataBlock* data) {
         data->bases[1].owner = 1;
         data->bases[0].baseFlags = 0x8u;
       },
       {}},
  };
  for (const Case& c : cases) {
    Layout();
    c.arrange(data_.get());
    const uint32_t seed = GetRandomSeed();
    const int32_t count = static_cast<int32_t>(c.candidates.size());
    const int32_t expected = count == 0 ? kBattleNoBase : c.candidates[count < 2 ? 0 : NextDraw(count)];
    EXPECT_EQ(PickBase(c.side), expected) << c.name;
    EXPECT_EQ(GetRandomSeed() != seed, count > 1) << c.name;
  }
}

// Neighbour bytes past the 20 bases and a headquarters word naming no
// base are not read as bases.
TEST_F(StratagemBasePicksTest, IndicesOutsideTheBasesNameNoBase) {
  for (const int32_t b : {0, 1, 2, 3}) data_->bases[b].neighbours[7] = 0xFF;
  data_->bases[4].neighbours[0] = 0xC8;
  EXPECT_EQ(Targets(0), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Targets(1), (std::vector<int32_t>{0, 1}));
  data_->sides[1].homeBase = -1;
  const int32_t draw = NextDraw(2);
  EXPECT_EQ(PickBaseFor(0), draw == 0 ? 2 : 3);
  int32_t out[kBattleBases];
  EXPECT_EQ(CollectTargetBases(0, out, -1), 0);
  EXPECT_EQ(CollectTargetBases(0, out, 0), 0);
}

TEST_F(StratagemBasePicksTest, TheKindChoosesBetweenReinforcingAndSeizing) {
  EXPECT_EQ(PickStratagemBase(59, 0), 2);
  EXPECT_EQ(PickStratagemBase(60, 0), 2);
  data_->bases[1].owner = 1;
  data_->bases[0].baseFlags = 0;
  EXPECT_EQ(PickStratagemBase(29, 0), 0);
}

}  // namespace
