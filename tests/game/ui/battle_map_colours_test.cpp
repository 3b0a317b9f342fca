// The battle map's marker colours: the gamma-converted entries while the
// UI's text colour block is loaded, opaque black before it and for any
// entry outside the table, and a table that no caller's copy can change.

#include "game/ui/battle_map_colours.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUi = ScopedServices<&GetUiServices, &InstallUiServices>;

bool Same(const PrimColor& a, const PrimColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The tests need only a block that is not null, since the expected colours come from the literals
// in each test and not from this array.
const uint32_t kLoadedTextColours[40] = {};

// Call this before the first GetBattleMapColour of a test that expects table colours. The lambda
// captures nothing and returns static storage, so the pointer stays valid after this helper
// returns.
void LoadTextColours(ScopedUi& ui) {
  ui->textColours = []() -> const uint32_t* { return kLoadedTextColours; };
}

TEST(BattleMapColours, EntriesAreTheConvertedValuesOnceTheUiColoursAreLoaded) {
  ScopedUi ui;
  LoadTextColours(ui);
  struct Case {
    int32_t entry;
    uint8_t r, g, b, a;
  };
  const Case cases[] = {
      {0, 0, 84, 255, 255},   {1, 255, 0, 0, 255},     {2, 255, 0, 0, 255},    {4, 160, 0, 0, 255},
      {5, 160, 0, 0, 255},    {6, 0, 84, 255, 255},    {9, 48, 104, 244, 64},  {10, 244, 48, 78, 64},
      {11, 233, 230, 58, 64}, {12, 24, 54, 64, 64},    {13, 64, 24, 39, 64},   {14, 64, 96, 29, 64},
      {15, 120, 176, 40, 255}, {16, 176, 171, 40, 255}, {17, 0, 112, 0, 255},  {18, 112, 108, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(GetBattleMapColour(c.entry), ToLinearColor(c.r, c.g, c.b, c.a))) << c.entry;
  }
  // Stored converted, not as listed: 160 red is far darker in linear light.
  EXPECT_LT(GetBattleMapColour(4).r, 160);
  EXPECT_EQ(GetBattleMapColour(4).a, 255);
}

TEST(BattleMapColours, TheThreeGroupsShareTheSideColoursWithDarkerLeaders) {
  ScopedUi ui;
  LoadTextColours(ui);
  for (int32_t side = 0; side < 3; ++side) {
    const PrimColor& plain = GetBattleMapColour(side);
    const PrimColor& special = GetBattleMapColour(2 * kBattleMapSideColourGroup + side);
    EXPECT_TRUE(Same(plain, special)) << side;
  }
  EXPECT_TRUE(Same(GetBattleMapColour(kBattleMapSideColourGroup), GetBattleMapColour(0)));
  // Entry 1 starts from red 255 and its leader from 160. The strict comparison fails if both
  // groups are filled from the same values.
  EXPECT_LT(GetBattleMapColour(kBattleMapSideColourGroup + 1).r, GetBattleMapColour(1).r);
  for (int32_t entry = 0; entry < kBattleMapColourCount; ++entry) {
    // Alpha must bypass the gamma conversion: a converted 64 would come out lower, so comparing
    // with exactly 64 shows that it is stored as listed.
    const bool translucent = entry >= 9 && entry <= 14;
    EXPECT_EQ(GetBattleMapColour(entry).a, translucent ? 64 : 255) << entry;
  }
}

TEST(BattleMapColours, OpaqueBlackBeforeTheUiColoursAndOutsideTheTable) {
  const PrimColor black{0, 0, 0, 255};
  {
    // The inner scope removes the null provider before the second ScopedUi is installed, so the
    // two set-ups do not overlap.
    ScopedUi ui;
    ui->textColours = []() -> const uint32_t* { return nullptr; };
    for (const int32_t entry : {0, 4, 18}) EXPECT_TRUE(Same(GetBattleMapColour(entry), black)) << entry;
  }
  ScopedUi ui;
  LoadTextColours(ui);
  // Entry 4 was black a moment ago. Getting its colour now shows that the black answer was not
  // remembered from before the load.
  EXPECT_TRUE(Same(GetBattleMapColour(4), ToLinearColor(160, 0, 0, 255))) << "the table once it is loaded";
  // 18 is the last valid entry, so 19 and -1 are the nearest misses on either side. The two
  // extremes catch an index check that overflows.
  for (const int32_t entry : {-1, 19, 64, INT32_MIN, INT32_MAX}) {
    EXPECT_TRUE(Same(GetBattleMapColour(entry), black)) << entry;
  }
}

TEST(BattleMapColours, ACallersCopyLeavesTheTableAsItWas) {
  ScopedUi ui;
  LoadTextColours(ui);
  const PrimColor before = GetBattleMapColour(10);
  PrimColor copy = GetBattleMapColour(10);
  copy.a = 200;
  EXPECT_TRUE(Same(GetBattleMapColour(10), before));
  EXPECT_FALSE(Same(GetBattleMapColour(10), copy));
  EXPECT_EQ(&GetBattleMapColour(10), &GetBattleMapColour(10)) << "one stored colour per entry";
  PrimColor black = GetBattleMapColour(-1);
  black.a = 0;
  EXPECT_EQ(GetBattleMapColour(-1).a, 255) << "the fallback too";
  EXPECT_NE(GetBattleMapColour(-1).a, black.a);
}

}  // namespace
