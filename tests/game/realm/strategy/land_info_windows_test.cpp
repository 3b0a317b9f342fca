// The land and items pages beside the land maps: what each row shows from
// the land, officer, influence, side and item records, the capital,
// residence, trend and band marks, the slot rules of the items page, the
// draw list taking a page as one range, bad lands drawing nothing, and
// the region windows consuming decide and cancel.

#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_info_c_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/stratagem_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace {

using residence_panels::Text;

constexpr int32_t kLand = 5;
constexpr int32_t kHolder = 40;
constexpr int32_t kInfluence = 3;
constexpr int32_t kLandNameRow = 22686;
constexpr int32_t kEventRow = 16151;

// Builds the expected text as a prefix and a row number, so land 5's name is Row("M", 22686 + 5),
// which is "M22691". A wrong table or a wrong row therefore shows directly in the failed
// comparison.
std::string Row(const char* prefix, int32_t n) { return prefix + std::to_string(n); }

// Each test starts from land 5 held by officer 40, while officer 40's own land is 2, so the home
// mark has to be earned by changing a record. The tests alter the records and call Draw() again on
// the same window.
class LandInfoTest : public residence_panels::ResidencePanelWorld {
 protected:
  void SetUp() override {
    ResidencePanelWorld::SetUp();
    // Band thresholds 10, 20, 30, 40 (whole units).
    Start({{150, 10000}, {151, 20000}, {152, 30000}, {153, 40000}});
    // The draw list is made after the base world is up and destroyed before it goes down, so the
    // two nest.
    ASSERT_TRUE(Create2DDrawList());
    // Officer 40 rules influence 3 from land 2 and lives in land 5.
    Serve(kHolder, kInfluence, 1);
    GetInfluenceRecord(GetInfluenceTable(), kInfluence)->leader = kHolder;
    SetOfficerLand(kHolder, 2);
    LandRecord* land = GetLandRecord(kLand);
    SetLandRuler(land, kHolder);
    // The two feature slots cover both outcomes: 4 gives the row 16151 + 4 = 16155, and -1 leaves
    // its slot hidden.
    SetLandState(land, 0, 4);
    SetLandState(land, 1, -1);
    // Three different numbers, because the page shows these words in another order than they are
    // stored and equal values would hide a mix-up.
    const int32_t values[3] = {100, 200, 300};
    std::memcpy(GetRealmTable2Record(GetRealmTable2(), kLand)->head, values, sizeof values);
  }
  void TearDown() override {
    DestroyDrawList();
    ResidencePanelWorld::TearDown();
  }
  static LandRecord* Land() { return GetLandRecord(kLand); }
  // Influence 7 (ruled by officer 70, named as its ruler) targets `land`
  // with attack state word `word`; its countdown word holds the opposite
  // zeroness, so reading the wrong word swaps the rows.
  static void Target(int32_t land, uint16_t word) {
    Serve(70, 7, 1);
    InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), 7);
    record->leader = 70;
    record->nameId = -1;
    record->state.landBytes[1] = static_cast<int8_t>(land);
    record->state.counts[0] = word != 0 ? 0 : 12;
    record->state.counts[1] = word;
  }
  static void ClearDrawList() { Reset2DDrawList(); }
  // The list is emptied first, so a count read afterwards belongs to this one draw. A test that
  // needs a list prepared beforehand must call DrawContents() itself.
  void Draw() {
    ClearDrawList();
    window_.DrawContents();
  }

  CDominyLandInfoAWindow window_;
};

TEST_F(LandInfoTest, TheLandPageShowsTheHolderValuesFeaturesAndTargetingInfluence) {
  Target(kLand, 0);
  window_.SetLand(kLand);
  Draw();
  // A reference, so the checks below see what each later Draw() writes and need no new lookup.
  const LandInfoAPrims& p = window_.prims;
  EXPECT_EQ(Text(p.landName), Row("M", kLandNameRow + kLand));
  const int32_t labels[5] = {939, 844, 843, 2235, 828};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(Text(p.labels[k]), Row("S", labels[k])) << k;
  EXPECT_EQ(Text(p.holderName), GetOfficerName(GetRealmOfficer(kHolder)));
  EXPECT_FALSE(Text(p.holderName).empty());
  // Words 0, 2, 1 in that order.
  EXPECT_EQ(Text(p.values[0]), "100");
  EXPECT_EQ(Text(p.values[1]), "300");
  EXPECT_EQ(Text(p.values[2]), "200");
  EXPECT_EQ(Text(p.features[0]), Row("M", kEventRow + 4));
  EXPECT_TRUE(p.features[1].IsHidden());
  EXPECT_EQ(Text(p.influenceRows[0]), GetOfficerName(GetRealmOfficer(70)));
  EXPECT_EQ(Text(p.influenceRows[1]), "S23");

  // The word is now 1 and the countdown word 0, so the same influence moves from the first row to
  // the second and the first falls back to "S23".
  Target(kLand, 1);
  Draw();
  EXPECT_EQ(Text(p.influenceRows[0]), "S23");
  EXPECT_EQ(Text(p.influenceRows[1]), GetOfficerName(GetRealmOfficer(70)));

  // The influence now targets land 6 while the page still shows land 5, so neither row may name
  // it.
  Target(kLand + 1, 0);
  Draw();
  EXPECT_EQ(Text(p.influenceRows[0]), "S23");
  EXPECT_EQ(Text(p.influenceRows[1]), "S23");

  // The tear-down lets go of the page's texts, first to last.
  ReleaseLandInfoAPrims(&window_.prims);
  for (const CPrimFont* font : {&p.landName, &p.labels[0], &p.holderName, &p.values[2], &p.influenceRows[1]}) {
    EXPECT_EQ(font->string, nullptr);
  }
  // Releasing null must be harmless.
  ReleaseLandInfoAPrims(nullptr);
}

// Two different officers are needed here: 41 leads the influence and 40 holds the land. If one man
// were both, the capital and the residence could not be set apart.
TEST_F(LandInfoTest, TheHomeMarkTellsCapitalFromResidence) {
  // Officer 41 rules influence 3 instead; its capital is his land.
  Serve(41, kInfluence, 1);
  GetInfluenceRecord(GetInfluenceTable(), kInfluence)->leader = 41;
  window_.SetLand(kLand);
  // The mark shows when the leader's land is this one and the holder's position is not 4, or when
  // the holder's own land is this one. The second case differs from the first only in the
  // position, and the last has neither land matching.
  const struct {
    int32_t rulerLand, holderLand, position;
    bool shown;
  } cases[] = {
      {kLand, 2, 1, true},   // the capital
      {kLand, 2, 4, false},  // position 4: never the capital
      {2, kLand, 4, true},   // his own land
      {2, 2, 1, false},
  };
  for (const auto& c : cases) {
    // All three values are set on every pass, since the records keep what the previous case wrote.
    SetOfficerLand(41, c.rulerLand);
    SetOfficerLand(kHolder, c.holderLand);
    SetOfficerPosition(kHolder, c.position);
    Draw();
    EXPECT_EQ(!window_.prims.homeMark.IsHidden(), c.shown) << c.rulerLand << " " << c.holderLand << " " << c.position;
  }
}

TEST_F(LandInfoTest, TrendMarksAndBandsFollowTheirThresholds) {
  window_.SetLand(kLand);
  const LandInfoAPrims& p = window_.prims;
  // The trend counts by size and not by sign: 9 and -9 stay hidden, 10 and -10 are shown.
  for (const auto& [trend, shown] : {std::pair{9, false}, {-9, false}, {10, true}, {-10, true}, {29, true}}) {
    SetLandAdjustment(Land(), trend);
    Draw();
    EXPECT_EQ(!p.trendMark.IsHidden(), shown) << trend;
  }
  // Band values 5, 15, 25, 35, 45: bands 0..4; numbers for 1..3 only.
  for (int32_t band = 0; band < 5; ++band) {
    SetLandTrailingByte(Land(), 5 + 10 * band);
    Draw();
    EXPECT_FALSE(p.bandIcon.IsHidden()) << band;
    // The band is the number of thresholds passed: 25 is past 10 and 20, so it is band 2 and shows
    // "2". The lowest and highest bands, from 5 and 45, have the icon alone.
    const bool numbered = band >= 1 && band <= 3;
    EXPECT_EQ(!p.bandNumber.IsHidden(), numbered) << band;
    if (numbered) {
      EXPECT_EQ(Text(p.bandNumber), std::to_string(band));
    }
  }
}

TEST_F(LandInfoTest, AnUnheldLandShowsNoMarksButItsValuesAndTarget) {
  SetLandRuler(Land(), -1);
  // A trend of 20 and a band value of 45 would both show marks on a held land, so their absence
  // below comes from the missing ruler.
  SetLandAdjustment(Land(), 20);
  SetLandTrailingByte(Land(), 45);
  Target(kLand, 0);
  window_.SetLand(kLand);
  Draw();
  const LandInfoAPrims& p = window_.prims;
  EXPECT_EQ(Text(p.landName), Row("M", kLandNameRow + kLand));
  // The casts give the list one element type, so a single loop can check marks of different prim
  // types.
  for (const CPrim* mark : {static_cast<const CPrim*>(&p.homeMark), static_cast<const CPrim*>(&p.trendMark),
                            static_cast<const CPrim*>(&p.bandIcon), static_cast<const CPrim*>(&p.bandNumber)}) {
    EXPECT_TRUE(mark->IsHidden());
  }
  EXPECT_EQ(Text(p.holderName), "");
  EXPECT_EQ(Text(p.values[0]), "100");
  EXPECT_EQ(Text(p.features[0]), Row("M", kEventRow + 4));
  EXPECT_EQ(Text(p.influenceRows[0]), GetOfficerName(GetRealmOfficer(70)));
}

TEST_F(LandInfoTest, APageIsQueuedAsOneRangeAndABadLandQueuesNothing) {
  window_.SetLand(kLand);
  Draw();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &window_.prims.frame);
  // Lands run from 0 to 23, so -1 and 24 are the nearest bad values on either side and 1000 is one
  // far out.
  for (int32_t land : {-1, 24, 1000}) {
    window_.SetLand(land);
    Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0) << land;
  }
  // A full list takes none of the page.
  window_.SetLand(kLand);
  ClearDrawList();
  // Only the address range is queued and nothing draws it, so one static integer can fill the
  // whole list.
  static const int32_t filler = 0;
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
  // Called directly because Draw() would first empty the list that was just filled.
  window_.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);

  CDominyRegionInfoWindow_A region;
  EXPECT_EQ(region.x, 97.0f);
  EXPECT_EQ(region.y, 136.0f);
  region.SetLand(kLand);
  // The list is still full of filler here, and without this reset the region window's page would
  // be refused too.
  ClearDrawList();
  region.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &region.prims.frame);
}

TEST_F(LandInfoTest, RegionWindowsConsumeDecideAndCancelWithOrWithoutAListener) {
  CDominyRegionInfoWindow_A a;
  CDominyRegionInfoWindow_C c;
  EXPECT_TRUE(a.OnDecide());
  EXPECT_TRUE(a.OnCancel());
  EXPECT_TRUE(c.OnDecide());
  EXPECT_TRUE(c.OnCancel());
  int32_t calls[2] = {};
  // The lambda captures nothing and reaches its counter through the void pointer, which is the
  // context stored beside it in the handler.
  const auto count = [](void* n) { ++*static_cast<int32_t*>(n); };
  a.decideListener = WindowHandler{&calls[0], count};
  a.cancelListener = WindowHandler{&calls[1], count};
  c.decideListener = WindowHandler{&calls[0], count};
  c.cancelListener = WindowHandler{&calls[1], count};
  EXPECT_TRUE(a.OnDecide());
  EXPECT_TRUE(c.OnDecide());
  EXPECT_TRUE(a.OnCancel());
  // Both windows' decide listeners share the first counter, so one call on each makes 2. The
  // cancel counter stops at 1 because only the first window's cancel is called once the listeners
  // are set.
  EXPECT_EQ(calls[0], 2);
  EXPECT_EQ(calls[1], 1);
}

TEST_F(LandInfoTest, TheItemsPageSlotRulesAndRows) {
  RegionItemsData data;
  for (int32_t id : data.items) EXPECT_EQ(id, -1);
  for (int32_t id : data.stratagems) EXPECT_EQ(id, -1);
  data.SetStratagem(3, 9);
  data.SetStratagem(7, 11);  // past the slots: slot 0
  data.SetStratagemIcon(-1, 2);
  data.SetItem(2, 45);
  // A slot outside 0 to 3 falls back to slot 0, so 11 written to slot 7 lands here, as does the
  // icon written to slot -1. Items do the same with their two slots: slot 2 becomes slot 0.
  EXPECT_EQ(data.stratagems[0], 11);
  EXPECT_EQ(data.stratagems[3], 9);
  EXPECT_EQ(data.stratagemIcons[0], 2);
  EXPECT_EQ(data.items[0], 45);

  GetTable128Entry(GetEquipItemTable(), 45)->byte1 = 6;
  GetStratagemRecord(GetStratagemTable(), 9)->bytes[0] = 3;
  data.SetItem(1, 46);  // named, but past the items with a row
  data.SetStratagemIcon(3, 8);
  data.SetStratagem(1, 128);
  data.SetStratagem(2, -1);
  CDominyRegionInfoWindow_C window;
  EXPECT_EQ(window.x, 97.0f);
  EXPECT_EQ(window.y, 376.0f);
  // The page has six rows: items 0 and 1 take rows 0 and 1, and stratagems 0 to 3 take rows 2 to
  // 5. Stratagem slot 3 is therefore checked in row 5.
  window.data = data;
  ClearDrawList();
  window.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const LandInfoCPrims& p = window.prims;
  EXPECT_EQ(Text(p.title), "S941");
  const RegionItemRowPrims& item = p.rows[0];
  EXPECT_EQ(Text(item.name), Row("M", 21390 + 45));
  EXPECT_EQ(Text(item.tag), Row("M", kEventRow + 3));
  EXPECT_EQ(Text(item.label), "S940");
  EXPECT_EQ(Text(item.number), "6");
  EXPECT_FALSE(item.icon.IsHidden());
  const RegionItemRowPrims& stratagem = p.rows[5];
  EXPECT_EQ(Text(stratagem.name), Row("M", 20878 + 9));
  EXPECT_EQ(Text(stratagem.tag), Row("M", kEventRow + 2));
  EXPECT_EQ(Text(stratagem.number), "3");
  EXPECT_TRUE(stratagem.icon.IsHidden());  // icon code 8: none
  EXPECT_FALSE(p.rows[2].icon.IsHidden());  // icon code 2
  // Item 46, stratagem 128 and none: the empty row.
  for (int32_t r : {1, 3, 4}) {
    EXPECT_EQ(Text(p.rows[r].name), "S23") << r;
    for (const CPrim* hidden : {static_cast<const CPrim*>(&p.rows[r].icon), static_cast<const CPrim*>(&p.rows[r].tag),
                                static_cast<const CPrim*>(&p.rows[r].label),
                                static_cast<const CPrim*>(&p.rows[r].number)}) {
      EXPECT_TRUE(hidden->IsHidden()) << r;
    }
  }
  ReleaseLandInfoCPrims(&window.prims);
  EXPECT_EQ(p.title.string, nullptr);
  EXPECT_EQ(p.rows[0].name.string, nullptr);
  EXPECT_EQ(p.rows[5].number.string, nullptr);
  ReleaseLandInfoCPrims(nullptr);

  // A land's page from its side record; none without one.
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), kLand);
  // Slots without an entry hold -1 in the side record, and the filled page must keep that value.
  side->two[0] = 12;
  side->two[1] = -1;
  const int16_t stratagems[4] = {9, 127, 128, -1};
  for (int32_t i = 0; i < 4; ++i) side->words[i] = stratagems[i];
  GetStratagemRecord(GetStratagemTable(), 9)->bytes[2] = 5;
  // 200 does not fit a signed byte and is stored as -56, so the icon must be read back as unsigned
  // to give 200 again.
  GetStratagemRecord(GetStratagemTable(), 127)->bytes[2] = static_cast<int8_t>(200);
  RegionItemsData filled;
  FillRegionItems(&filled, kLand);
  EXPECT_EQ(filled.items[0], 12);
  EXPECT_EQ(filled.items[1], -1);
  // Ids 128 and -1 have no stratagem record to take an icon from, so both get 255. Id 127 is the
  // last one that has a record.
  const int32_t icons[4] = {5, 200, 255, 255};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(filled.stratagems[i], stratagems[i]) << i;
    EXPECT_EQ(filled.stratagemIcons[i], icons[i]) << i;
  }
  // The same object is filled again on purpose: a bad land must clear the 12 and the 9 left by the
  // previous call, not leave them standing.
  FillRegionItems(&filled, 24);
  EXPECT_EQ(filled.items[0], -1);
  EXPECT_EQ(filled.stratagems[0], -1);

  // The same data queued a page in the region window above, but this window type queues nothing
  // even when its data is filled.
  CDominyLandInfoCWindow silent;
  silent.data = data;
  ClearDrawList();
  silent.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

}  // namespace
