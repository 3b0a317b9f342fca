/*
 * Pins down the rules that translate, classify and tint effect ids by running tables of inputs
 * against expected results. Where an id set or block must match exactly, a loop over a whole range
 * compares the function with a rule spelled out in the test, so an unlisted id that slips in fails
 * too. Functions that write through pointers get outputs preset to values no rule yields, which
 * tells "left alone" from "written". Most tests need no set-up; the button test builds fake pads
 * first, because that lookup reads the pads' bindings.
 */
#include "game/effect/effect_id_remap.h"

#include <gtest/gtest.h>

#include "tests/engine/core/fake_pad_devices.h"

namespace {

using namespace Effect;

// One input and its expected result; depending on the table, out is an id, a draw class or a slot
// code, and -1 means there is none.
struct IdCase {
  int32_t in;
  int32_t out;
};

TEST(EffectIdRemap, FoldsTheSecondViewBlockOntoTheFirst) {
  // Ids from 2651 to 2680 move down by 717, so 2655 becomes 1938 and 2680 becomes 1963. 2650 is
  // the last id that stays as it is; negative ids and those from 2681 on give -1.
  const IdCase cases[] = {{0, 0},       {1933, 1933}, {1934, 1934}, {2650, 2650}, {2651, 1934},
                          {2655, 1938}, {2680, 1963}, {2681, -1},   {-5, -1},     {100000, -1}};
  for (const IdCase& c : cases) EXPECT_EQ(RemapEffectId(c.in), c.out) << c.in;
}

TEST(EffectIdRemap, EverySecondViewIdRemapsIntoTheFirstViewBlockWithItsDrawClass) {
  for (int32_t id = kScreenEffectFirstView1; id <= kMaxEffectId; ++id) {
    const int32_t mapped = RemapEffectId(id);
    // An id keeps its offset within the block when it is folded. The draw class must agree as
    // well, or the folded id would be drawn by other rules than the one asked for.
    EXPECT_EQ(mapped - kScreenEffectFirstView0, id - kScreenEffectFirstView1);
    EXPECT_EQ(GetEffectDrawClass(mapped), GetEffectDrawClass(id));
  }
}

TEST(EffectIdRemap, DrawClassByRange) {
  // Rows sit on both sides of each boundary: class 1 covers 1920 to 1933 and 2645 to 2650, class 2
  // covers 1934 to 1963 and 2651 to 2680. Ids outside the valid range fall into class 0 rather
  // than an error value.
  const IdCase cases[] = {{0, 0},    {1919, 0}, {1920, 1}, {1933, 1}, {1934, 2}, {1963, 2}, {1964, 0},
                          {2644, 0}, {2645, 1}, {2650, 1}, {2651, 2}, {2680, 2}, {2681, 0}, {-1, 0}};
  for (const IdCase& c : cases) EXPECT_EQ(GetEffectDrawClass(c.in), c.out) << c.in;
}

TEST(EffectIdRemap, IdFamilies) {
  // Runs two ids past either end, so out-of-range ids are shown to belong to no family and to have
  // no companion.
  for (int32_t id = -2; id <= kMaxEffectId + 2; ++id) {
    // These are the base ids 13 and 23 plus the second id of each pair in TrailPairByType. The
    // first ids of those pairs, such as 15 or 38, are not trail ids.
    const bool trail = id == 13 || id == 14 || id == 16 || id == 18 || id == 20 || id == 22 || id == 23 || id == 37;
    EXPECT_EQ(IsTrailEffectId(id), trail) << id;
    EXPECT_EQ(IsGroup40Id(id), id == 40 || id == 44 || id == 45 || id == 46) << id;
    // The link goes one way: 1394 leads to 1419, but 1419 itself gives -1, so following companions
    // stops after one step.
    const int32_t companion = id == 1394 ? 1419 : id == 1920 ? 1933 : -1;
    EXPECT_EQ(GetCompanionEffectId(id), companion) << id;
  }
}

TEST(EffectIdRemap, TrailPairByType) {
  struct Case {
    int32_t type;
    int32_t baseId;
    bool result;
    int32_t first;  // 99: left as it was
    int32_t second;
  };
  // The result alone does not say whether the outputs were written. Types 8 and -1 return true and
  // leave both at 99, type 6 returns false and leaves them too, while a base id other than 13 or
  // 23 returns false and sets both to -1. Callers therefore have to preset the outputs. Type 4
  // supplies only a second id.
  const Case cases[] = {
      {0, 13, true, 15, 14},  {1, 13, true, 17, 16},  {7, 23, true, 17, 16},  {2, 23, true, 19, 18},
      {3, 13, true, 21, 20},  {4, 23, true, -1, 22},  {5, 13, true, 38, 37},  {6, 13, false, 99, 99},
      {8, 13, true, 99, 99},  {-1, 23, true, 99, 99}, {3, 12, false, -1, -1}, {0, 14, false, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t first = 99;
    int32_t second = 99;
    EXPECT_EQ(GetTrailEffectPair(c.type, c.baseId, &first, &second), c.result) << c.type << " " << c.baseId;
    EXPECT_EQ(first, c.first) << c.type << " " << c.baseId;
    EXPECT_EQ(second, c.second) << c.type << " " << c.baseId;
  }
}

TEST(EffectIdRemap, WeaponVariantsOnlyForTheListedKindsAndIds) {
  struct Case {
    int32_t id;
    int32_t kind;
    int32_t out;
  };
  // A listed kind moves ids 184 to 187 up by 4, so 186 with kind 36 becomes 190. The neighbours
  // 183 and 188 stay, and an id out of range gives -1 even with a listed kind.
  const Case cases[] = {{186, 36, 190}, {186, 37, 186}, {188, 17, 188}, {184, 17, 188}, {187, 75, 191},
                        {183, 17, 183}, {184, 0, 184},  {2681, 17, -1}, {-1, 17, -1},   {0, 19, 0}};
  for (const Case& c : cases) EXPECT_EQ(RemapWeaponEffectId(c.id, c.kind), c.out) << c.id << " " << c.kind;
  const int32_t kinds[] = {17, 19, 28, 30, 32, 36, 39, 41, 50, 60, 72, 73, 75};
  int32_t remapping = 0;
  // Counting over all kinds from -1 to 99 catches a kind that remaps without being listed;
  // together with the loop over the list this fixes the exact set.
  for (int32_t kind = -1; kind < 100; ++kind) {
    if (RemapWeaponEffectId(185, kind) == 189) ++remapping;
  }
  EXPECT_EQ(remapping, static_cast<int32_t>(std::size(kinds)));
  for (int32_t kind : kinds) EXPECT_EQ(RemapWeaponEffectId(185, kind), 189) << kind;
}

TEST(EffectIdRemap, LevelEffects) {
  // Levels 2 to 4, 5 to 7 and 8 to 10 each share an id; anything below or above, negative levels
  // included, falls back to 2648.
  const IdCase cases[] = {{0, 2648}, {1, 2648}, {2, 2645}, {4, 2645},  {5, 2646},
                          {7, 2646}, {8, 2647}, {10, 2647}, {11, 2648}, {-3, 2648}};
  for (const IdCase& c : cases) EXPECT_EQ(GetLevelEffectId(c.in), c.out) << c.in;
}

// No tint has a negative part, so -1 shows that a component was not even set to 0.
constexpr EffectColour kUntouched{-1.0f, -1.0f, -1.0f, -1.0f};

// Compares part by part so a failure names the channel. The last argument is only a label: a table
// row's source line, or the distance in the distance test.
void ExpectColour(const EffectColour& got, const EffectColour& want, int32_t line) {
  EXPECT_FLOAT_EQ(got.r, want.r) << "case line " << line;
  EXPECT_FLOAT_EQ(got.g, want.g) << "case line " << line;
  EXPECT_FLOAT_EQ(got.b, want.b) << "case line " << line;
  EXPECT_FLOAT_EQ(got.a, want.a) << "case line " << line;
}

TEST(EffectIdRemap, ColourRules) {
  enum Rule { kTint53, kByType, kTint160 };
  struct Case {
    int32_t line;
    Rule rule;
    int32_t id;
    int32_t typeOrFlag;
    bool applies;
    EffectColour colour;
  };
  // Each rule accepts few ids: 53 for the first, 40 to 42 for the second, and 160, 161 and 2050
  // for the third. In the third, type 4 also depends on the id: 160 turns orange, while 161 and
  // 2050 turn red. The last row shows that an id 2681 too high is not wrapped back to 2050.
  const Case cases[] = {
      {__LINE__, kTint53, 53, 1, true, {1.0f, 0.1f, 0.0f, 1.0f}},
      {__LINE__, kTint53, 53, 0, true, {0.2f, 0.6f, 1.0f, 1.0f}},
      {__LINE__, kTint53, 54, 1, false, kUntouched},
      {__LINE__, kByType, 40, 0, true, {0.2f, 0.6f, 1.0f, 1.0f}},
      {__LINE__, kByType, 41, 1, true, {1.0f, 0.6f, 0.1f, 1.0f}},
      {__LINE__, kByType, 42, 2, true, {1.0f, 0.1f, 0.0f, 1.0f}},
      {__LINE__, kByType, 42, 3, false, kUntouched},
      {__LINE__, kByType, 43, 0, false, kUntouched},
      {__LINE__, kTint160, 160, 0, true, {1.0f, 0.3f, 0.0f, 1.0f}},
      {__LINE__, kTint160, 161, 1, true, {0.5f, 0.8f, 1.0f, 1.0f}},
      {__LINE__, kTint160, 2050, 7, true, {0.5f, 0.8f, 1.0f, 1.0f}},
      {__LINE__, kTint160, 160, 2, true, {0.6f, 0.1f, 1.0f, 1.0f}},
      {__LINE__, kTint160, 160, 3, true, {0.7f, 1.0f, 0.5f, 1.0f}},
      {__LINE__, kTint160, 161, 4, true, {1.0f, 0.0f, 0.0f, 1.0f}},
      {__LINE__, kTint160, 2050, 4, true, {1.0f, 0.0f, 0.0f, 1.0f}},
      {__LINE__, kTint160, 160, 4, true, {1.0f, 0.6f, 0.3f, 1.0f}},
      {__LINE__, kTint160, 160, 5, true, {1.0f, 0.6f, 0.3f, 1.0f}},
      {__LINE__, kTint160, 161, 6, true, {1.0f, 0.6f, 0.3f, 1.0f}},
      {__LINE__, kTint160, 161, 8, false, kUntouched},
      {__LINE__, kTint160, 161, -1, false, kUntouched},
      {__LINE__, kTint160, 162, 0, false, kUntouched},
      {__LINE__, kTint160, 2050 + 2681, 0, false, kUntouched},
  };
  for (const Case& c : cases) {
    EffectColour colour = kUntouched;
    bool applied = false;
    // The three functions order their arguments differently. In GetEffectTint160 id and type are
    // neighbouring integers, so swapping them would still compile.
    switch (c.rule) {
      case kTint53: applied = GetEffectTint53(c.id, c.typeOrFlag != 0, &colour); break;
      case kByType: applied = GetEffectTintByType(c.typeOrFlag, &colour, c.id); break;
      case kTint160: applied = GetEffectTint160(&colour, c.id, c.typeOrFlag); break;
    }
    EXPECT_EQ(applied, c.applies) << "case line " << c.line;
    ExpectColour(colour, c.colour, c.line);
  }
}

TEST(EffectIdRemap, DistanceTintRisesBetweenOneAndThreeThousand) {
  struct Case {
    float distance;
    float green;
  };
  // Green is (distance - 1000) / 2000 held between 0 and 1: 2500 gives 0.75. Red and alpha stay 1
  // and blue stays 0 at any distance.
  const Case cases[] = {{-10.0f, 0.0f}, {999.0f, 0.0f},  {1000.0f, 0.0f}, {2000.0f, 0.5f},
                        {2500.0f, 0.75f}, {3000.0f, 1.0f}, {3500.0f, 1.0f}};
  for (const Case& c : cases) {
    EffectColour colour = kUntouched;
    GetDistanceTint(&colour, c.distance);
    ExpectColour(colour, {1.0f, c.green, 0.0f, 1.0f}, static_cast<int32_t>(c.distance));
  }
}

TEST(EffectIdRemap, ButtonEffectFromTheFirstMatchingBinding) {
  FakePadDevices pads;
  pads.mapsLoaded = true;
  const uint32_t key = 5;
  // The effect follows from the index that holds the key, not from the key: 5 sits at index 13,
  // which stands for 1925.
  pads.maps[1].bindings[13] = key;
  EXPECT_EQ(GetButtonEffectId(key, 1), 1925);
  EXPECT_EQ(GetButtonEffectId(key, 0), -1) << "pad 0 does not bind the key";

  // The first match decides, even when it has no effect.
  pads.maps[1].bindings[3] = key;
  EXPECT_EQ(GetButtonEffectId(key, 1), -1);

  const int32_t byIndex[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1931, 1932, 1929, 1930, 1927, 1925, 1926, 1928};
  for (int32_t i = 0; i < 16; ++i) {
    uint32_t bindings[16];
    // The other bindings get a value that differs from the 2 searched for, so index i is the only
    // match.
    for (uint32_t& b : bindings) b = kLogicalButtonCount;
    bindings[i] = 2;
    EXPECT_EQ(GetButtonEffectIdFromBindings(2, bindings), byIndex[i]) << i;
  }

  EXPECT_EQ(GetButtonEffectId(key, 2), -1);
  EXPECT_EQ(GetButtonEffectId(key, -1), -1);
  pads.mapsLoaded = false;
  // Pad 0 now has a binding that would give 1925, so the -1 can only come from mapsLoaded being
  // false.
  pads.maps[0].bindings[13] = key;
  EXPECT_EQ(GetButtonEffectId(key, 0), -1) << "no input maps loaded";
}

TEST(EffectIdRemap, SlotCodes) {
  // Only 0 to 3 and 7 have a code; the gap from 4 to 6 must not be filled by a formula.
  const IdCase cases[] = {{0, 3},  {1, 4},  {2, 1},  {3, 2},  {4, -1}, {5, -1},
                          {6, -1}, {7, 5},  {8, -1}, {39, -1}, {40, -1}, {-1, -1}};
  for (const IdCase& c : cases) EXPECT_EQ(MapSlotCode(c.in), c.out) << c.in;
}

}  // namespace
