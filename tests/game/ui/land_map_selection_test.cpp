// The land map selection record: the initialiser leaves what its owners
// rewrite, every setter stores only its own value and only in range (and
// says whether it did), the route sets keep a marked route shown, the
// arrows stop at twelve and the zoom is clamped as an unsigned value.

#include "game/ui/land_map_selection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace {

TEST(LandMapSelection, AccessorsKeepTheirRanges) {
  LandMapSelection view;
  InitLandMapSelection(&view);
  SetLandColour(&view, 3, 23);
  // Lands and colours both run from 0 to 23. This call has a good land and a bad colour, the next
  // a bad land and a good colour.
  SetLandColour(&view, 4, 24);
  SetLandColour(&view, 24, 1);
  EXPECT_EQ(view.landColour[3], 23);
  EXPECT_EQ(view.landColour[4], -1) << "colour numbers above 23 are refused";
  SetLandMarkSize(&view, 2, 25);
  SetLandMarkSize(&view, 3, 26);
  EXPECT_EQ(view.landMarkSize[2], 25);
  // The initialiser does not touch mark sizes, so this 0 comes from the newly built record and
  // shows that size 26 was not stored.
  EXPECT_EQ(view.landMarkSize[3], 0);
  for (int32_t i = 0; i < kLandMapArrows; ++i) EXPECT_TRUE(AddArrow(&view, i, i + 1));
  EXPECT_FALSE(AddArrow(&view, 0, 1)) << "twelve arrows at most";
  EXPECT_EQ(view.arrowCount, kLandMapArrows);
  ClearArrows(&view);
  EXPECT_EQ(view.arrowCount, 0);
  // The zoom is held between 50 and 150: 10 becomes 50, 120 stays and 400 becomes 150.
  for (const auto& [asked, kept] : {std::pair{10, 50}, std::pair{120, 120}, std::pair{400, 150}}) {
    SetZoomPercent(&view, asked);
    EXPECT_EQ(view.zoomPercent, kept) << asked;
  }
  SetLandGlow(&view, 23, true);
  SetLandGlow(&view, 24, true);
  // Only bit 23 may be set. Land 24 would still fit in the 32-bit mask, so it is the range check
  // that keeps it out.
  EXPECT_EQ(view.glowLands, 1u << 23);
  SetLandSelectable(&view, 0, true);
  EXPECT_TRUE(IsLandSelectable(&view, 0));
  EXPECT_FALSE(IsLandSelectable(&view, -1));
  SetRouteMarked(&view, 51, true);
  SetRouteMarked(&view, 52, true);
  // Routes 0 to 51 need a 64-bit set. The 1 is widened before the shift, because shifting a 32-bit
  // value by 51 is undefined.
  EXPECT_EQ(view.markedRoutes, uint64_t{1} << 51);
  SetLandColour(nullptr, 0, 0);
  EXPECT_FALSE(AddArrow(nullptr, 0, 1));
}

// A view with every field away from what the initialiser and a fresh map
// give, so that each field shows whether it was touched.
LandMapSelection FilledView() {
  LandMapSelection view;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    view.landColour[land] = 7;
    view.landIcon[land] = 4;
    view.landMarkSize[land] = 9;
  }
  // Arrow i runs from i to 23 - i, so its two ends always differ and swapping them would show:
  // arrow 11 holds 11 and 12.
  for (int32_t i = 0; i < kLandMapArrows; ++i) view.arrows[i] = LandMapArrow{i, 23 - i};
  view.arrowCount = 5;
  view.markedLand = 11;
  view.glowLands = 0x123u;
  view.shownRoutes = 0xF0F0u;
  view.markedRoutes = 0xABCu;
  view.selectableLands = 0x456u;
  view.markerCounter = 33;
  view.zoomPercent = 70;
  view.showLandIcons = 1;
  view.showPlate = 1;
  view.showArrows = 1;
  // The initialiser turns this flag on and turns land icons and arrows off, so it starts at 0 here
  // where those start at 1.
  view.showGlow = 0;
  return view;
}

TEST(LandMapSelection, TheInitialiserLeavesWhatItsOwnersRewrite) {
  LandMapSelection view = FilledView();
  InitLandMapSelection(&view);
  // Colours and icons go back to -1 for every land, while the mark sizes keep the 9 they were
  // filled with.
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    EXPECT_EQ(view.landColour[land], -1) << land;
    EXPECT_EQ(GetLandIcon(&view, land), -1) << land;
    EXPECT_EQ(GetLandMarkSize(&view, land), 9) << land;
  }
  EXPECT_EQ(view.glowLands, 0u);
  EXPECT_EQ(view.shownRoutes, 0u);
  EXPECT_EQ(view.showLandIcons, 0);
  EXPECT_EQ(view.showArrows, 0);
  EXPECT_EQ(view.showGlow, 1);
  EXPECT_EQ(GetZoomPercent(&view), 100);
  // Kept: the owners choose or rewrite these before the map is drawn.
  EXPECT_EQ(view.selectableLands, 0x456u);
  EXPECT_EQ(view.markedRoutes, 0xABCu);
  EXPECT_EQ(GetArrowCount(&view), 5);
  // The last argument picks the end of the arrow: true gives the first stored land number, false
  // the second.
  EXPECT_EQ(GetArrow(&view, 11, true), 11);
  EXPECT_EQ(GetArrow(&view, 11, false), 12);
  EXPECT_EQ(view.markedLand, 11);
  EXPECT_EQ(view.markerCounter, 33);
  EXPECT_EQ(view.showPlate, 1);
  InitLandMapSelection(nullptr);
}

TEST(LandMapSelection, LandsOutsideTheMapChangeNothingAndReadNeutral) {
  // The values sit just outside both ends and far beyond. Land 30 matters most for the masks: its
  // bit exists in a 32-bit word, so a shift without a range check would work and change or read a
  // bit that belongs to no land.
  for (const int32_t land : {-1, 24, 30, 1000, INT32_MIN, INT32_MAX}) {
    LandMapSelection view = FilledView();
    SetLandSelectable(&view, land, true);
    SetLandSelectable(&view, land, false);
    SetLandGlow(&view, land, true);
    SetLandGlow(&view, land, false);
    SetLandColour(&view, land, 3);
    SetLandIcon(&view, land, 2);
    SetLandMarkSize(&view, land, 20);
    // A second filled record serves as the reference, so the masks are compared with what
    // FilledView gives and not with copied numbers.
    const LandMapSelection filled = FilledView();
    EXPECT_EQ(view.selectableLands, filled.selectableLands) << land;
    EXPECT_EQ(view.glowLands, filled.glowLands) << land;
    for (int32_t n = 0; n < kLandMapLands; ++n) {
      EXPECT_EQ(view.landColour[n], 7) << land;
      EXPECT_EQ(view.landIcon[n], 4) << land;
      EXPECT_EQ(view.landMarkSize[n], 9) << land;
    }
    SetLandSelectable(&view, 0, true);
    SetLandGlow(&view, 0, true);
    // With every bit set, a getter that only looked at the bit would say true for land 30. The
    // false below must therefore come from the range check.
    view.selectableLands = view.glowLands = ~0u;  // even the bits past land 23
    EXPECT_FALSE(IsLandSelectable(&view, land)) << land;
    EXPECT_FALSE(IsLandGlowing(&view, land)) << land;
    EXPECT_EQ(GetLandIcon(&view, land), -1) << land;
    EXPECT_EQ(GetLandMarkSize(&view, land), 0) << land;
  }
  EXPECT_FALSE(IsLandSelectable(nullptr, 0));
  EXPECT_EQ(GetLandIcon(nullptr, 0), -1);
  EXPECT_EQ(GetLandMarkSize(nullptr, 0), 0);
}

TEST(LandMapSelection, EachLandSetterStoresOnlyItsOwnValues) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no other storage.
    void (*apply)(LandMapSelection*);
    // Worked from the filled masks: 0x456 with bit 0 set is 0x457, with bit 2 cleared it is 0x452,
    // and with bit 23 set it is 0x800456. Glow 0x123 with bit 8 cleared is 0x23.
    uint32_t selectable, glow;
    // The cases aim at land 5 for colours and land 3 for icons and sizes, so one column for each
    // is enough.
    int32_t colour5, icon3, size3;
  };
  // FilledView: selectable 0x456, glow 0x123, colours 7, icons 4, sizes 9.
  const Case cases[] = {
      {"selectable on", [](LandMapSelection* v) { SetLandSelectable(v, 0, true); }, 0x457u, 0x123u, 7, 4, 9},
      {"selectable off", [](LandMapSelection* v) { SetLandSelectable(v, 2, false); }, 0x452u, 0x123u, 7, 4, 9},
      {"selectable 23", [](LandMapSelection* v) { SetLandSelectable(v, 23, true); }, 0x800456u, 0x123u, 7, 4, 9},
      {"glow on", [](LandMapSelection* v) { SetLandGlow(v, 23, true); }, 0x456u, 0x800123u, 7, 4, 9},
      {"glow off", [](LandMapSelection* v) { SetLandGlow(v, 8, false); }, 0x456u, 0x23u, 7, 4, 9},
      {"glow cleared", [](LandMapSelection* v) { ClearGlowLands(v); }, 0x456u, 0u, 7, 4, 9},
      {"colour -1", [](LandMapSelection* v) { SetLandColour(v, 5, -1); }, 0x456u, 0x123u, -1, 4, 9},
      {"colour 23", [](LandMapSelection* v) { SetLandColour(v, 5, 23); }, 0x456u, 0x123u, 23, 4, 9},
      {"colour 24 refused", [](LandMapSelection* v) { SetLandColour(v, 5, 24); }, 0x456u, 0x123u, 7, 4, 9},
      {"colour -2 refused", [](LandMapSelection* v) { SetLandColour(v, 5, -2); }, 0x456u, 0x123u, 7, 4, 9},
      {"any icon", [](LandMapSelection* v) { SetLandIcon(v, 3, 99); }, 0x456u, 0x123u, 7, 99, 9},
      {"size 25", [](LandMapSelection* v) { SetLandMarkSize(v, 3, 25); }, 0x456u, 0x123u, 7, 4, 25},
      {"size 0", [](LandMapSelection* v) { SetLandMarkSize(v, 3, 0); }, 0x456u, 0x123u, 7, 4, 0},
      {"size 26 refused", [](LandMapSelection* v) { SetLandMarkSize(v, 3, 26); }, 0x456u, 0x123u, 7, 4, 9},
      {"size -1 refused", [](LandMapSelection* v) { SetLandMarkSize(v, 3, -1); }, 0x456u, 0x123u, 7, 4, 9},
      {"all selectable", [](LandMapSelection* v) { v->selectableLands = kLandMapAllLands; }, 0xFFFFFFu, 0x123u, 7, 4, 9},
  };
  for (const Case& c : cases) {
    LandMapSelection view = FilledView();
    c.apply(&view);
    EXPECT_EQ(view.selectableLands, c.selectable) << c.name;
    EXPECT_EQ(view.glowLands, c.glow) << c.name;
    EXPECT_EQ(view.landColour[5], c.colour5) << c.name;
    // The neighbouring colour and icon are read as well, to catch a setter that writes more than
    // its own land.
    EXPECT_EQ(view.landColour[4], 7) << c.name;
    EXPECT_EQ(GetLandIcon(&view, 3), c.icon3) << c.name;
    EXPECT_EQ(GetLandIcon(&view, 2), 4) << c.name;
    EXPECT_EQ(GetLandMarkSize(&view, 3), c.size3) << c.name;
  }
}

TEST(LandMapSelection, AMarkedRouteIsAlwaysShown) {
  struct Case {
    const char* name;
    int32_t route;
    // Here marked chooses the setter, SetRouteMarked or SetRouteShown, and on is the value passed
    // to it.
    bool marked, on;
    // SetRouteMarked adds the shown bit whether it marks or unmarks; unmarking route 3 turns shown
    // 0xF0F0 into 0xF0F8 and marked 0xABC into 0xAB4. SetRouteShown changes only the shown set:
    // route 4 is marked in 0xABC, yet switching it off gives 0xF0E0 and leaves its mark.
    uint64_t shown, markedSet;
  };
  const uint64_t shown = 0xF0F0u;
  const uint64_t marked = 0xABCu;
  const uint64_t bit40 = uint64_t{1} << 40;
  const Case cases[] = {
      {"marked 40 off", 40, true, false, shown | bit40, marked},
      {"marked 40 on", 40, true, true, shown | bit40, marked | bit40},
      {"marked 3 off", 3, true, false, shown | 0x8u, marked & ~uint64_t{0x8}},
      {"marked 51 on", 51, true, true, shown | uint64_t{1} << 51, marked | uint64_t{1} << 51},
      {"marked 52", 52, true, true, shown, marked},
      {"marked -1", -1, true, true, shown, marked},
      {"shown 4 off", 4, false, false, shown & ~uint64_t{0x10}, marked},
      {"shown 0 on", 0, false, true, shown | 1u, marked},
      {"shown 52", 52, false, true, shown, marked},
  };
  for (const Case& c : cases) {
    LandMapSelection view = FilledView();
    (c.marked ? SetRouteMarked : SetRouteShown)(&view, c.route, c.on);
    EXPECT_EQ(view.shownRoutes, c.shown) << c.name;
    EXPECT_EQ(view.markedRoutes, c.markedSet) << c.name;
  }
  LandMapSelection view = FilledView();
  // Bits 52 to 63 exist in the word and are set, so routes 52 and 63 are refused by range and not
  // by an empty bit. Route 64 could not even be shifted to.
  view.shownRoutes = view.markedRoutes = ~uint64_t{0};  // bits past route 51 too
  for (const int32_t route : {-1, 52, 63, 64, INT32_MAX}) {
    EXPECT_FALSE(IsRouteShown(&view, route)) << route;
    EXPECT_FALSE(IsRouteMarked(&view, route)) << route;
  }
  EXPECT_TRUE(IsRouteShown(&view, 51));
  EXPECT_TRUE(IsRouteMarked(&view, 0));
  view.markedRoutes = 0;
  EXPECT_FALSE(IsRouteMarked(&view, 0));
  EXPECT_FALSE(IsRouteShown(nullptr, 0));
  SetRouteMarked(nullptr, 0, true);
}

TEST(LandMapSelection, ArrowsStopAtTwelveAndClearingRestartsAtTheFirst) {
  LandMapSelection view;
  InitLandMapSelection(&view);
  // Arrow i is stored as -5 - i and 99 + i, so the twelfth reads -16 and 110. None of these is a
  // land on the map, and each is still accepted.
  for (int32_t i = 0; i < kLandMapArrows; ++i) ASSERT_TRUE(AddArrow(&view, -5 - i, 99 + i));
  EXPECT_FALSE(AddArrow(&view, 1, 2));
  EXPECT_EQ(GetArrowCount(&view), kLandMapArrows);
  EXPECT_EQ(GetArrow(&view, 11, true), -16) << "land numbers are stored whatever their value";
  EXPECT_EQ(GetArrow(&view, 11, false), 110);
  ClearArrows(&view);
  EXPECT_EQ(GetArrowCount(&view), 0);
  // Clearing resets only the count, and GetArrow checks the index against the twelve places, not
  // the count. Code that walks the arrows must stop at GetArrowCount, or it will read old pairs.
  EXPECT_EQ(GetArrow(&view, 1, true), -6) << "the stored pairs stay";
  ASSERT_TRUE(AddArrow(&view, 3, 4));
  EXPECT_EQ(GetArrow(&view, 0, true), 3);
  EXPECT_EQ(GetArrow(&view, 0, false), 4);
  EXPECT_EQ(GetArrowCount(&view), 1);
  // Place 7 lies past the count of 1 and is written all the same. Places 12 and -1 are refused.
  SetArrow(&view, 7, 8, 9);
  SetArrow(&view, 12, 1, 1);
  SetArrow(&view, -1, 1, 1);
  EXPECT_EQ(GetArrowCount(&view), 1) << "placing an arrow leaves the count";
  EXPECT_EQ(GetArrow(&view, 7, true), 8);
  EXPECT_EQ(GetArrow(&view, 7, false), 9);
  // A bad index reads as -1. Since any number may be stored, -1 alone does not prove that the
  // index was bad.
  for (const int32_t index : {-1, 12, INT32_MIN}) {
    EXPECT_EQ(GetArrow(&view, index, true), -1) << index;
    EXPECT_EQ(GetArrow(&view, index, false), -1) << index;
  }
  view.arrowCount = -3;  // a count written from outside the accessors
  // A negative count must be refused as well as a full one, because it would otherwise be used as
  // an index before the first arrow.
  EXPECT_FALSE(AddArrow(&view, 1, 2));
  EXPECT_EQ(GetArrowCount(nullptr), 0);
  EXPECT_EQ(GetArrow(nullptr, 0, true), -1);
}

TEST(LandMapSelection, TheZoomIsClampedAsAnUnsignedValue) {
  // Read as unsigned, -1 is 4294967295 and INT32_MIN is 2147483648, so both end at the upper limit
  // of 150 and not at 50. Zero is still the smallest value and gives 50.
  const std::pair<int32_t, int32_t> cases[] = {
      {20, 50}, {49, 50}, {50, 50}, {100, 100}, {150, 150}, {151, 150}, {200, 150}, {0, 50}, {-1, 150}, {INT32_MIN, 150},
  };
  for (const auto& [asked, kept] : cases) {
    // The record is not initialised first: the setter replaces the zoom whatever it held before.
    LandMapSelection view;
    SetZoomPercent(&view, asked);
    EXPECT_EQ(GetZoomPercent(&view), kept) << asked;
  }
  SetZoomPercent(nullptr, 70);
  // Without a record the zoom reads as 100, the same value the initialiser stores.
  EXPECT_EQ(GetZoomPercent(nullptr), 100);
}

TEST(LandMapSelection, SettersSayWhetherTheyStored) {
  struct Case {
    const char* name;
    // The result says whether the arguments were accepted, not whether anything changed: unmarking
    // route 40 on a fresh record returns true though it was never marked.
    bool (*apply)(LandMapSelection*);
    bool stored;
  };
  const Case cases[] = {
      {"selectable 0", [](LandMapSelection* s) { return SetLandSelectable(s, 0, true); }, true},
      {"selectable -1", [](LandMapSelection* s) { return SetLandSelectable(s, -1, true); }, false},
      {"glow 23", [](LandMapSelection* s) { return SetLandGlow(s, 23, true); }, true},
      {"glow 24", [](LandMapSelection* s) { return SetLandGlow(s, 24, true); }, false},
      {"route 51 shown", [](LandMapSelection* s) { return SetRouteShown(s, 51, true); }, true},
      {"route 52 shown", [](LandMapSelection* s) { return SetRouteShown(s, 52, true); }, false},
      {"route 40 marked", [](LandMapSelection* s) { return SetRouteMarked(s, 40, false); }, true},
      {"route -1 marked", [](LandMapSelection* s) { return SetRouteMarked(s, -1, true); }, false},
      {"colour 5 -1", [](LandMapSelection* s) { return SetLandColour(s, 5, -1); }, true},
      {"colour 5 24", [](LandMapSelection* s) { return SetLandColour(s, 5, 24); }, false},
      {"colour 24 3", [](LandMapSelection* s) { return SetLandColour(s, 24, 3); }, false},
      {"icon 23", [](LandMapSelection* s) { return SetLandIcon(s, 23, 8); }, true},
      {"icon 24", [](LandMapSelection* s) { return SetLandIcon(s, 24, 8); }, false},
      {"mark 3 25", [](LandMapSelection* s) { return SetLandMarkSize(s, 3, 25); }, true},
      {"mark 3 26", [](LandMapSelection* s) { return SetLandMarkSize(s, 3, 26); }, false},
      {"mark 30 5", [](LandMapSelection* s) { return SetLandMarkSize(s, 30, 5); }, false},
      {"arrow 11", [](LandMapSelection* s) { return SetArrow(s, 11, 1, 2); }, true},
      {"arrow 12", [](LandMapSelection* s) { return SetArrow(s, 12, 1, 2); }, false},
      {"add arrow", [](LandMapSelection* s) { return AddArrow(s, 1, 2); }, true},
  };
  for (const Case& c : cases) {
    LandMapSelection selection;
    InitLandMapSelection(&selection);
    EXPECT_EQ(c.apply(&selection), c.stored) << c.name;
    // The same arguments are used again without a record, so even the calls that stored above must
    // now return false.
    EXPECT_FALSE(c.apply(nullptr)) << c.name << ": null record";
  }
  // The clearing calls take no index, so a missing record is the one case tested here in which
  // they report false.
  EXPECT_FALSE(ClearGlowLands(nullptr));
  EXPECT_FALSE(ClearArrows(nullptr));
  EXPECT_FALSE(SetZoomPercent(nullptr, 100));
}

TEST(LandMapSelection, AMarkedRouteClearedStaysShown) {
  LandMapSelection selection;
  InitLandMapSelection(&selection);
  // The bit is written directly because SetRouteMarked would also show the route. Shown routes are
  // still empty after the initialiser, so the shown bit checked at the end can only come from the
  // call that clears the mark.
  selection.markedRoutes = uint64_t{1} << 40;
  ASSERT_TRUE(SetRouteMarked(&selection, 40, false));
  EXPECT_FALSE(IsRouteMarked(&selection, 40));
  EXPECT_TRUE(IsRouteShown(&selection, 40));
}

}  // namespace
