// The maps' colour tables: the influence colours and the battle map's
// marker colours are the gamma-converted values (the battle map's only
// while the UI's text colour block is loaded), opaque black for a number
// or entry outside the table, and no caller's copy changes a table.

#include "game/ui/map_colour_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUi = ScopedServices<&GetUiServices, &InstallUiServices>;

// Compares all four channels exactly, with no tolerance, so an entry matches only when it went
// through the very same conversion as the expected colour.
bool Same(const PrimColor& a, const PrimColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The block is all zero while the battle map colours expected below are not, so those colours are
// not read from here. What the tests need from it is a pointer that is not null.
const uint32_t kLoadedTextColours[40] = {};

void LoadTextColours(ScopedUi& ui) {
  ui->textColours = []() -> const uint32_t* { return kLoadedTextColours; };
}

TEST(MapColourTables, InfluenceColoursAreStoredConvertedAndNoCopyChangesThem) {
  struct Case {
    int32_t key;
    uint8_t r, g, b;
  };
  // Every number, so a shifted or mistyped row shows.
  const Case cases[] = {
      {0, 64, 96, 255},    {1, 255, 58, 0},     {2, 86, 183, 0},     {3, 255, 238, 0},    {4, 255, 162, 65},
      {5, 255, 105, 0},    {6, 204, 164, 20},   {7, 158, 89, 255},   {8, 90, 27, 179},    {9, 166, 39, 0},
      {10, 129, 38, 255},  {11, 0, 242, 161},   {12, 185, 201, 6},   {13, 138, 191, 38},  {14, 115, 213, 255},
      {15, 102, 128, 255}, {16, 41, 181, 255},  {17, 45, 67, 179},   {18, 115, 115, 115}, {19, 0, 191, 127},
      {20, 240, 127, 255}, {21, 172, 27, 191},  {22, 0, 140, 93},    {23, 229, 36, 255},
  };
  // The key is streamed after each check because the loop goes on past a failure, and the log then
  // names every row that is off.
  for (const Case& c : cases) {
    const PrimColor want = ToLinearColor(c.r, c.g, c.b, 255);
    const PrimColor& got = GetInfluenceColour(c.key);
    EXPECT_EQ(got.r, want.r) << c.key;
    EXPECT_EQ(got.g, want.g) << c.key;
    EXPECT_EQ(got.b, want.b) << c.key;
    EXPECT_EQ(got.a, 255) << c.key;
  }
  // The loop above takes its expected values from ToLinearColor itself, so it would also pass if
  // that function changed nothing. This line fails in that case.
  EXPECT_LT(GetInfluenceColour(18).r, 115) << "grey 115 is stored in linear light";
  // One key inside the table and three outside it: the fallback black has to withstand a caller's
  // changes just as a real entry does.
  for (const int32_t key : {5, -1, INT32_MIN, INT32_MAX}) {
    const PrimColor before = GetInfluenceColour(key);
    PrimColor copy = GetInfluenceColour(key);
    copy.a = 64;
    copy.r = 1;
    // The stored alpha is 255 for all four keys, so the 64 written to the copy would show at once
    // if the copy were tied to the table.
    EXPECT_NE(GetInfluenceColour(key).a, copy.a) << key;
    EXPECT_EQ(GetInfluenceColour(key).a, before.a) << key;
    EXPECT_EQ(GetInfluenceColour(key).r, before.r) << key;
    // Equal addresses show that the getter hands out a reference to one stored colour, not to a
    // fresh object for each call.
    EXPECT_EQ(&GetInfluenceColour(key), &GetInfluenceColour(key)) << key;
  }
  ScopedUi ui;
  // A null text colour block turns the battle map's colours black, so an influence colour that
  // stays yellow here shows that this table does not depend on the block.
  ui->textColours = []() -> const uint32_t* { return nullptr; };
  EXPECT_TRUE(Same(GetInfluenceColour(3), ToLinearColor(255, 238, 0, 255))) << "no other table is asked";
  // The keys run from 0 to 23, so -1 and 24 are the nearest misses on either side, and the two
  // extremes would expose index arithmetic that wraps.
  for (const int32_t key : {-1, 24, INT32_MIN, INT32_MAX}) {
    EXPECT_TRUE(Same(GetInfluenceColour(key), PrimColor{0, 0, 0, 255})) << key;
  }
}

TEST(MapColourTables, BattleMapEntriesAreTheConvertedValuesOnceTheUiColoursAreLoaded) {
  ScopedUi ui;
  LoadTextColours(ui);
  struct Case {
    int32_t entry;
    uint8_t r, g, b, a;
  };
  // Entries 3, 7 and 8 have no row here. Rows 9 to 14 carry alpha 64, the others 255.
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
  // Alpha is not gamma-converted: 255 stays 255, and the translucent entries keep their 64.
  EXPECT_EQ(GetBattleMapColour(4).a, 255);
}

TEST(MapColourTables, TheBattleMapGroupsShareTheSideColoursWithDarkerLeaders) {
  ScopedUi ui;
  LoadTextColours(ui);
  // The plain and the special group are compared side by side, special entries starting two group
  // lengths after the plain ones.
  for (int32_t side = 0; side < 3; ++side) {
    const PrimColor& plain = GetBattleMapColour(side);
    const PrimColor& special = GetBattleMapColour(2 * kBattleMapSideColourGroup + side);
    EXPECT_TRUE(Same(plain, special)) << side;
  }
  // Side 0 is the exception to the darker leaders: its leader has the plain colour. Side 1 does
  // darken, from 255 red to 160 before conversion.
  EXPECT_TRUE(Same(GetBattleMapColour(kBattleMapSideColourGroup), GetBattleMapColour(0)));
  EXPECT_LT(GetBattleMapColour(kBattleMapSideColourGroup + 1).r, GetBattleMapColour(1).r);
  for (int32_t entry = 0; entry < kBattleMapColourCount; ++entry) {
    const bool translucent = entry >= 9 && entry <= 14;
    EXPECT_EQ(GetBattleMapColour(entry).a, translucent ? 64 : 255) << entry;
  }
}

TEST(MapColourTables, BattleMapIsOpaqueBlackBeforeTheUiColoursAndOutsideTheTable) {
  const PrimColor black{0, 0, 0, 255};
  {
    // The inner block ends this service set before the loaded one below is built, so the two never
    // overlap.
    ScopedUi ui;
    ui->textColours = []() -> const uint32_t* { return nullptr; };
    for (const int32_t entry : {0, 4, 18}) EXPECT_TRUE(Same(GetBattleMapColour(entry), black)) << entry;
  }
  ScopedUi ui;
  LoadTextColours(ui);
  // Entry 4 was answered with black a moment ago. Getting its red now shows that the early black
  // answer was not kept.
  EXPECT_TRUE(Same(GetBattleMapColour(4), ToLinearColor(160, 0, 0, 255))) << "the table once it is loaded";
  // The last entry is 18, so 19 is the first one past the end.
  for (const int32_t entry : {-1, 19, 64, INT32_MIN, INT32_MAX}) {
    EXPECT_TRUE(Same(GetBattleMapColour(entry), black)) << entry;
  }
}

TEST(MapColourTables, ACallersCopyLeavesTheBattleMapTableAsItWas) {
  ScopedUi ui;
  LoadTextColours(ui);
  const PrimColor before = GetBattleMapColour(10);
  PrimColor copy = GetBattleMapColour(10);
  // Entry 10 is stored with alpha 64, so 200 makes the copy differ for certain and the
  // EXPECT_FALSE below means something.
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
