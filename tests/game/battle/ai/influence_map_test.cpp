// The influence maps: ids and the pool, removal and the emptied flag, the
// flag and bool refreshes, the byte stamps and their arithmetic, the edges
// of the grid and positions outside it, and what Init takes and Release
// gives back.

#include "game/battle/ai/influence_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/frame_timer.h"
#include "game/battle/mode/battle_data_block.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_engine_allocator.h"

namespace {

// With 128 cells of 1000 units on a side, the grid covers 0 up to, but not including, 128000 on x
// and z.
constexpr int32_t kMapCell = 1000;
constexpr int32_t kMapSide = 128;

// The half cell keeps the point away from the borders, so cutting x / 1000 to a whole number gives
// the column back: column 10 lies at 10500.
hxgl::S_VECTOR4 CellCentre(int32_t column, int32_t row) {
  return hxgl::S_VECTOR4{column * 1000.0f + 500.0f, 0.0f, row * 1000.0f + 500.0f, 1.0f};
}

// How many cells of a map are not 0.
int32_t CountFlagCells(const CBattleFlagInfluenceMap& map) {
  int32_t count = 0;
  for (int32_t row = 0; row < map.Height(); ++row) {
    for (int32_t column = 0; column < map.Width(); ++column) count += map.ReadCell64At(column, row) != 0 ? 1 : 0;
  }
  return count;
}

// Counts cells that differ from 0, so a cell that wrapped to a negative value counts as well.
int32_t CountByteCells(const CBattleInfluenceMap& map) {
  int32_t count = 0;
  for (int32_t row = 0; row < map.Height(); ++row) {
    for (int32_t column = 0; column < map.Width(); ++column) count += map.ReadByteCell(column, row) != 0 ? 1 : 0;
  }
  return count;
}

int32_t CountBitCells(const CBattleBoolInfluenceMap& map) {
  int32_t count = 0;
  for (int32_t row = 0; row < map.Height(); ++row) {
    for (int32_t column = 0; column < map.Width(); ++column) count += map.ReadBitAt(column, row) ? 1 : 0;
  }
  return count;
}

// Fixes the rate at one tick a frame, so that a lifetime in these tests is simply counted in
// refreshes, and restores the earlier rate afterwards.
class InfluenceMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ticksBefore_ = GetCurrentTicksPerFrame();
    SetCurrentFrameRate(1);
  }
  void TearDown() override { SetCurrentFrameRate(ticksBefore_ >= 1 ? ticksBefore_ : 1); }

  // Adds a grid object at the centre of cell (column, row) with a mask.
  static int32_t AddSpot(CBattleInfluenceMap& map, int32_t column, int32_t row, int32_t w, int32_t h,
                         uint32_t mask = 1u) {
    const hxgl::S_VECTOR4 p = CellCentre(column, row);
    const int32_t before = map.ObjectCount();
    const int32_t id = map.AddGridObject(p.x, p.y, p.z, p.w, w, h);
    // A refused add answers 0, which is also the first valid id, so only the object count tells
    // the two apart. Without this check the mask would land on an older object, or go through a
    // null pointer when the map is empty.
    if (map.ObjectCount() > before) map.LastObject()->mask = mask;
    return id;
  }

  ScopedEngineAllocator allocator_;
  ScopedBattleData battle_;
  int32_t ticksBefore_ = 1;
};

// ------------------------------------------------------------ ids and pool

TEST_F(InfluenceMapTest, AFlagMapHandsOutIdsFromItsRingAndAFreedIdGoesToTheEnd) {
  // The ring is a queue: ids leave at the front and return at the back. It holds 16384 of them, as
  // many as the map has cells, so a freed id is not handed out again until those ahead of it are
  // used.
  CBattleFlagInfluenceMap map;
  EXPECT_EQ(map.KindWord(), kInfluenceMapKindWord);
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  ASSERT_TRUE(map.HasCells());
  EXPECT_EQ(map.FreeIdCount(), 16384);
  EXPECT_EQ(map.FreeIdAt(0), 0);
  EXPECT_EQ(map.FreeIdAt(16383), 16383);
  EXPECT_EQ(AddSpot(map, 1, 1, 1, 1), 0);
  EXPECT_EQ(AddSpot(map, 2, 2, 1, 1), 1);
  EXPECT_EQ(AddSpot(map, 3, 3, 1, 1), 2);
  map.RemoveById(1);
  EXPECT_EQ(map.ObjectCount(), 2);
  // Three ids were taken and one came back, so 16382 are free and the last place, 16381, holds id
  // 1. The next add therefore gets 3 and not 1.
  EXPECT_EQ(map.FreeIdAt(map.FreeIdCount() - 1), 1);
  EXPECT_EQ(AddSpot(map, 4, 4, 1, 1), 3);
  // The list keeps the order of adding: 0, 2, 3.
  const CBattleObject* object = map.FirstObject();
  for (int32_t id : {0, 2, 3}) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->id, id);
    object = object->next;
  }
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(map.LastObject()->id, 3);
}

// The pool sets the limit of 40 objects in all three kinds of map. The ring differs: a byte map
// has one id for each pool entry, while the flag and bool maps have 16384.
TEST_F(InfluenceMapTest, AnAddPastThePoolCapacityAddsNothingAndAnswersZero) {
  struct Case {
    const char* name;
    CBattleInfluenceMap* map;
    int32_t ring;
  };
  CBattleInfluenceMap byteMap;
  CBattleFlagInfluenceMap flagMap;
  CBattleBoolInfluenceMap boolMap;
  const Case cases[] = {{"byte", &byteMap, 40}, {"flag", &flagMap, 16384}, {"bool", &boolMap, 16384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.map->Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    EXPECT_EQ(c.map->FreeIdCount(), c.ring);
    // The remainder keeps the shift below 32, since i runs to 39 and shifting a 32-bit value by 32
    // or more is undefined.
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(AddSpot(*c.map, i, 0, 1, 1, 1u << (i % 32)), i);
    const CBattleObject* last = c.map->LastObject();
    // The 0 returned here is also the id of the first object, so a caller that must know whether
    // its add worked has to compare ObjectCount.
    EXPECT_EQ(AddSpot(*c.map, 50, 50, 1, 1, 0x80000000u), 0);
    EXPECT_EQ(c.map->ObjectCount(), 40);
    EXPECT_EQ(c.map->LastObject(), last);
    // Forty ids are gone, not 41: the refused add must not use one up, or the ring would slowly
    // run dry.
    EXPECT_EQ(c.map->FreeIdCount(), c.ring - 40);
  }
}

// Three objects are added, for armies 7, 8 and 7 again, with ids 0, 1 and 2. The steps then remove
// the head, the tail and the only object left, which are the cases where the first and last
// pointers have to change.
TEST_F(InfluenceMapTest, RemovalFindsTheFirstMatchAndLeavesTheRestLinked) {
  CBattleFlagInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  battle_->armies[7].index = 7;
  battle_->armies[8].index = 8;
  map.AddArmyObject(&battle_->armies[7], 1, 1);
  const int32_t b = map.AddArmyObject(&battle_->armies[8], 1, 1);
  const int32_t c = map.AddArmyObject(&battle_->armies[7], 1, 1);
  // A record no object tracks, an unknown id: nothing happens.
  map.RemoveArmyObject(&battle_->armies[9]);
  map.RemoveById(999);
  EXPECT_EQ(map.ObjectCount(), 3);
  // A group record at another address is not army 7.
  map.RemoveGroupObject(&battle_->groups[7]);
  EXPECT_EQ(map.ObjectCount(), 3);
  // Two objects track army 7 and one call removes only the first of them, id 0; id 2 stays as the
  // tail.
  map.RemoveArmyObject(&battle_->armies[7]);
  ASSERT_EQ(map.ObjectCount(), 2);
  EXPECT_EQ(map.FirstObject()->id, b);
  EXPECT_EQ(map.LastObject()->id, c);
  // Removing the tail must move the last pointer back to the object before it and cut that
  // object's next; otherwise a later add would be linked behind a freed node.
  map.RemoveById(c);
  EXPECT_EQ(map.FirstObject(), map.LastObject());
  EXPECT_EQ(map.LastObject()->next, nullptr);
  // The emptied flag waits for the last object to leave; removing two of three does not set it.
  EXPECT_FALSE(map.Emptied());
  map.RemoveMatching(&battle_->armies[8]);
  EXPECT_EQ(map.ObjectCount(), 0);
  EXPECT_EQ(map.FirstObject(), nullptr);
  EXPECT_EQ(map.LastObject(), nullptr);
  EXPECT_TRUE(map.Emptied());
  // The freed nodes serve new objects.
  for (int32_t i = 0; i < 40; ++i) AddSpot(map, i, 0, 1, 1);
  // All 40 adds fit only if the three removed nodes went back to the pool; without them the count
  // would stop at 37.
  EXPECT_EQ(map.ObjectCount(), 40);
}

// Both calls drop all objects and start the ids again from 0; Clear also empties the cells at
// once, without waiting for a refresh.
TEST_F(InfluenceMapTest, RemoveAllAndClearRefillTheRingAndClearEmptiesTheCells) {
  CBattleFlagInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  AddSpot(map, 5, 5, 3, 3, 0x4u);
  AddSpot(map, 6, 6, 1, 1, 0x8u);
  // This puts id 0 at the end of the ring, so the checks after Clear prove that the ring is filled
  // afresh, from 0 to 16383, and not just topped up.
  map.RemoveById(0);
  map.Refresh();
  EXPECT_EQ(map.ReadCell64At(6, 6), 0x8u);
  map.Clear();
  EXPECT_EQ(CountFlagCells(map), 0);
  EXPECT_EQ(map.ObjectCount(), 0);
  EXPECT_TRUE(map.Emptied());
  EXPECT_EQ(map.FreeIdCount(), 16384);
  EXPECT_EQ(map.FreeIdAt(0), 0);
  EXPECT_EQ(map.FreeIdAt(16383), 16383);
  EXPECT_EQ(AddSpot(map, 1, 1, 1, 1), 0);
  map.RemoveAll();
  EXPECT_EQ(map.ObjectCount(), 0);
  // Id 0 was in use just before, so getting it again shows that RemoveAll also resets the ring
  // rather than putting the id at its end.
  EXPECT_EQ(AddSpot(map, 1, 1, 1, 1), 0);
}

// ---------------------------------------------------------------- refresh

TEST_F(InfluenceMapTest, AFlagMapClearsOnceAfterItsLastObjectLeaves) {
  // The emptied flag is what tells a refresh without objects that old marks are still in the
  // cells. That refresh clears them and drops the flag, so later ones have nothing to do until
  // objects come and go again.
  CBattleFlagInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  const int32_t id = AddSpot(map, 10, 20, 1, 1, 0x20000000u);
  map.Refresh();
  EXPECT_EQ(map.ReadCell64(CellCentre(10, 20)), 0x20000000u);
  map.RemoveById(id);
  // The stamp stays until the next refresh, which clears it once.
  EXPECT_EQ(map.ReadCell64(CellCentre(10, 20)), 0x20000000u);
  EXPECT_TRUE(map.Emptied());
  map.Refresh();
  EXPECT_EQ(CountFlagCells(map), 0);
  EXPECT_FALSE(map.Emptied());
  // A further refresh of the empty map must not raise the flag again.
  map.Refresh();
  EXPECT_FALSE(map.Emptied());
}

// Two 3 x 3 squares with centres one cell apart share 2 x 2 cells, so 9 + 9 - 4 = 14 cells are
// marked, and the shared four hold both masks.
TEST_F(InfluenceMapTest, AFlagCellHoldsTheOrOfTheMasksInItsLowWord) {
  CBattleFlagInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  AddSpot(map, 10, 10, 3, 3, 0x1u);
  // The top bit of the mask is used on purpose: if it were widened as a signed value, the upper
  // half of the 64-bit cell would fill with ones and the comparisons below would fail.
  AddSpot(map, 11, 11, 3, 3, 0x80000000u);
  map.Refresh();
  EXPECT_EQ(map.ReadCell64At(9, 9), 0x1u);
  EXPECT_EQ(map.ReadCell64At(10, 10), 0x80000001u);
  EXPECT_EQ(map.ReadCell64At(11, 11), 0x80000001u);
  EXPECT_EQ(map.ReadCell64At(12, 12), 0x80000000u);
  EXPECT_EQ(CountFlagCells(map), 14);
  // A refresh starts from empty cells: the stamps do not pile up.
  map.Refresh();
  EXPECT_EQ(map.ReadCell64At(10, 10), 0x80000001u);
  EXPECT_EQ(CountFlagCells(map), 14);
}

// Lifetimes are counted down before anything is marked, so an object is either marked in a refresh
// or removed by it, never both. The short-lived object is the head of the list, which makes the
// refresh unlink the first node on its way.
TEST_F(InfluenceMapTest, AnObjectThatExpiresLeavesNoMarkInThatRefresh) {
  struct Case {
    const char* name;
    CBattleInfluenceMap* map;
  };
  CBattleFlagInfluenceMap flagMap;
  CBattleBoolInfluenceMap boolMap;
  for (const Case& c : {Case{"flag", &flagMap}, Case{"bool", &boolMap}}) {
    SCOPED_TRACE(c.name);
    c.map->Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    AddSpot(*c.map, 3, 3, 1, 1, 0x2u);
    c.map->LastObject()->lifetime = 2;
    AddSpot(*c.map, 8, 8, 1, 1, 0x4u);
    c.map->Refresh();  // 2 -> 1: still there
    EXPECT_EQ(c.map->ObjectCount(), 2);
    c.map->Refresh();  // 1 -> 0: removed before marking
    EXPECT_EQ(c.map->ObjectCount(), 1);
    EXPECT_EQ(c.map->FirstObject()->id, 1);
    EXPECT_EQ(c.map->LastObject()->id, 1);
    // The freed id is at the end of the ring.
    EXPECT_EQ(c.map->FreeIdAt(c.map->FreeIdCount() - 1), 0);
  }
  // The mark from the first refresh is gone too, because with an object still in the map the cells
  // are emptied before marking.
  EXPECT_EQ(flagMap.ReadCell64At(3, 3), 0u);
  EXPECT_EQ(flagMap.ReadCell64At(8, 8), 0x4u);
  EXPECT_FALSE(boolMap.ReadBitAt(3, 3));
  EXPECT_TRUE(boolMap.ReadBitAt(8, 8));
}

// Here the bool map differs from the flag map: without objects its refresh leaves the cells as
// they are, so a reader goes on seeing the last marks until objects are added and refreshed, or
// the map is cleared.
TEST_F(InfluenceMapTest, ABoolMapKeepsItsLastStampWhenItHasNoObjects) {
  CBattleBoolInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  const int32_t id = AddSpot(map, 4, 5, 2, 2);
  map.Refresh();
  // A 2 x 2 rectangle starts one cell before the position's cell.
  EXPECT_EQ(CountBitCells(map), 4);
  // The start is the cell less half the size in whole numbers: 4 - 2 / 2 = 3, so columns 3 and 4
  // and rows 4 and 5 are marked. Even sizes therefore reach one cell further towards 0.
  EXPECT_TRUE(map.ReadBitAt(3, 4));
  EXPECT_TRUE(map.ReadBitAt(4, 5));
  EXPECT_FALSE(map.ReadBitAt(5, 5));
  map.RemoveById(id);
  map.Refresh();
  EXPECT_EQ(CountBitCells(map), 4);
}

// The base class counts no lifetimes down either: an object with a lifetime of 1, which the other
// maps would remove here, stays. Byte cells are written through AddRect and StampFalloff instead.
TEST_F(InfluenceMapTest, TheBaseMapsRefreshMarksNothing) {
  CBattleInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 4);
  AddSpot(map, 1, 1, 3, 3);
  map.LastObject()->lifetime = 1;
  map.Refresh();
  EXPECT_EQ(map.ObjectCount(), 1);
  EXPECT_EQ(map.ReadByteCell(1, 1), 0);
}

// ------------------------------------------------------ edges and outside

TEST_F(InfluenceMapTest, RectanglesAreCutAtTheGridsEdgesAndPositionsOutsideMarkNothing) {
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 at;
    int32_t w;
    int32_t h;
    int32_t cells;
  };
  // Converting a value like this, or an infinity, to an integer is undefined in C++, so these
  // positions are expected to mark nothing rather than some arbitrary cell.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // At the lowest corner a width of 5 spans columns -2 to 2, of which 3 remain, so 3 x 3 = 9. From
  // x = 127999, cell 127, a width of 4 spans 125 to 128 and 3 remain. From -3500, cell -3, a width
  // of 7 spans -6 to 0, so only column 0 is marked.
  const Case cases[] = {
      {"inside", CellCentre(64, 64), 5, 3, 15},
      {"lowest corner", CellCentre(0, 0), 5, 5, 9},
      {"highest corner", CellCentre(127, 127), 5, 5, 9},
      {"past the high x edge", {127999.0f, 0.0f, 64500.0f, 1.0f}, 4, 1, 3},
      // trunc(-500 / 1000) is cell 0: a position just below 0 reads cell 0.
      {"just below zero", {-500.0f, 0.0f, -500.0f, 1.0f}, 1, 1, 1},
      {"wholly outside", {140000.0f, 0.0f, 500.0f, 1.0f}, 5, 5, 0},
      {"far negative", {-9000.0f, 0.0f, 500.0f, 1.0f}, 5, 5, 0},
      {"reaching in from outside", {-3500.0f, 0.0f, 500.0f, 1.0f}, 7, 1, 1},
      {"not a number", {nan, 0.0f, 500.0f, 1.0f}, 3, 3, 0},
      {"infinite", {inf, 0.0f, -inf, 1.0f}, 3, 3, 0},
      {"huge rectangle", CellCentre(64, 64), 32767, 32767, 128 * 128},
      {"empty rectangle", CellCentre(64, 64), 0, 3, 0},
      {"negative rectangle", CellCentre(64, 64), -3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBattleFlagInfluenceMap flags;
    flags.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    // An object with an empty or negative size is still added and takes a pool entry; it just
    // marks no cells.
    flags.AddGridObject(c.at.x, c.at.y, c.at.z, c.at.w, c.w, c.h);
    flags.LastObject()->mask = 0x10u;
    flags.Refresh();
    EXPECT_EQ(CountFlagCells(flags), c.cells);
    CBattleInfluenceMap bytes;
    bytes.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
    bytes.AddRect(c.at, c.w, c.h, 1);
    EXPECT_EQ(CountByteCells(bytes), c.cells);
  }
}

TEST_F(InfluenceMapTest, ReadsOutsideTheMapAnswerZero) {
  CBattleFlagInfluenceMap flags;
  flags.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
  // At cell 0 a side of 300 spans -150 to 149 and so covers the whole grid. With no cell left at
  // 0, a 0 read below can only come from the bounds check.
  AddSpot(flags, 0, 0, 300, 300, ~0u);
  flags.Refresh();
  // The cell is 64 bits wide, so this also shows that the upper half stays 0 when all 32 mask bits
  // are set.
  EXPECT_EQ(flags.ReadCell64(CellCentre(0, 0)), 0xFFFFFFFFu);
  for (const hxgl::S_VECTOR4& p : {hxgl::S_VECTOR4{128000.0f, 0.0f, 0.0f, 1.0f},
                                   hxgl::S_VECTOR4{0.0f, 0.0f, 128000.0f, 1.0f},
                                   hxgl::S_VECTOR4{-1000.0f, 0.0f, 0.0f, 1.0f},
                                   hxgl::S_VECTOR4{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f}}) {
    // 128000 is the first coordinate past the grid and -1000 the first whose cell is below 0;
    // anything between -1000 and 0 is cut to cell 0.
    EXPECT_EQ(flags.ReadCell64(p), 0u);
    EXPECT_EQ(flags.CellIndexAt(p), -1);
  }
  // Column 128 of row 0 would have the same index as column 0 of row 1, which is marked, so column
  // and row must each be checked, not just the index.
  EXPECT_EQ(flags.ReadCell64At(128, 0), 0u);
  EXPECT_EQ(flags.ReadCell64At(0, -1), 0u);
  CBattleBoolInfluenceMap bits;
  EXPECT_FALSE(bits.ReadBitAt(0, 0));  // no cells before Init
  CBattleInfluenceMap bytes;
  EXPECT_EQ(bytes.ReadByteCell(0, 0), 0);
}

// A map that is not square addresses its cells by its width: a tall map's
// last row lies inside its cells, and two cells never share a place.
TEST_F(InfluenceMapTest, AMapThatIsNotSquareAddressesRowsByItsWidth) {
  CBattleFlagInfluenceMap tall;
  // Two columns by 200 rows make 400 cells, and (1, 199) is the last, 199 x 2 + 1 = 399.
  // Multiplying the row by the height instead would give 39801, far past the end.
  tall.Init(kMapCell, kMapCell, 2, 200, 4);
  AddSpot(tall, 1, 199, 1, 1, 0x1u);
  AddSpot(tall, 0, 1, 1, 1, 0x2u);
  tall.Refresh();
  EXPECT_EQ(tall.ReadCell64At(1, 199), 0x1u);
  EXPECT_EQ(tall.ReadCell64At(0, 1), 0x2u);
  EXPECT_EQ(CountFlagCells(tall), 2);

  CBattleBoolInfluenceMap wide;
  wide.Init(kMapCell, kMapCell, 8, 2, 4);
  AddSpot(wide, 0, 1, 1, 1);
  wide.Refresh();
  EXPECT_TRUE(wide.ReadBitAt(0, 1));
  // With the height of 2 as the row step, cell (0, 1) would land at 1 x 2 + 0 = 2, the place of
  // (2, 0). With the width it lands at 8.
  EXPECT_FALSE(wide.ReadBitAt(2, 0));
  EXPECT_EQ(CountBitCells(wide), 1);
}

// ------------------------------------------------------------ byte stamps

TEST_F(InfluenceMapTest, AStampFallsOffFromItsCentreByTheLargerOffset) {
  CBattleInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
  map.StampFalloff(CellCentre(50, 60), 8.0f);
  // Side 6, half side 3: offsets -3..2 around the centre.
  struct Case {
    int32_t dx;
    int32_t dz;
    int32_t value;
  };
  // The square is not symmetric: offset -3 lies inside it and 3 outside. Both read 0, as the
  // strength has run out at distance 3.
  const Case cases[] = {
      {0, 0, 8}, {1, 0, 5}, {0, -1, 5}, {-1, 1, 5}, {2, 2, 2}, {-2, 0, 2}, {-3, 2, 0}, {-3, -3, 0}, {3, 0, 0}, {0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dz);
    EXPECT_EQ(map.ReadByteCell(50 + c.dx, 60 + c.dz), c.value);
  }
  int32_t total = 0;
  for (int32_t row = 0; row < kMapSide; ++row) {
    for (int32_t column = 0; column < kMapSide; ++column) total += map.ReadByteCell(column, row);
  }
  // 8 + 8 x 5 + 16 x 2 at the rings of distance 0, 1 and 2.
  EXPECT_EQ(total, 8 + 8 * 5 + 16 * 2);
}

// The side of the stamp grows with the size of the strength, whatever its sign, so -8 changes the
// same 25 cells as 8. A side of 0 changes nothing, not even the centre.
TEST_F(InfluenceMapTest, StampSizesAndSignsWrapAndNeverFail) {
  struct Case {
    const char* name;
    float strength;
    int32_t centre;
    int32_t cellsChanged;
  };
  // With side 1 half the side is 0 in whole numbers, so there is no distance to fall off over and
  // the centre takes the full strength, cut towards 0: -2.5 gives -2.
  const Case cases[] = {
      {"side 0", 1.0f, 0, 0},
      {"side 1 (no fall-off)", 2.0f, 2, 1},
      {"side 1 negative", -2.5f, -2, 1},
      {"side 2", 3.0f, 3, 1},  // half side 1: only the centre rises
      {"negative wraps below zero", -8.0f, -8, 1 + 8 + 16},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0},
      // Every amount is cut to the largest 32-bit value, 0x7FFFFFFF,
      // whose low byte reads -1.
      {"huge", 1.0e30f, -1, 128 * 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBattleInfluenceMap map;
    map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
    map.StampFalloff(CellCentre(64, 64), c.strength);
    EXPECT_EQ(map.ReadByteCell(64, 64), c.centre);
    EXPECT_EQ(CountByteCells(map), c.cellsChanged);
  }
}

// Sums keep only their low 8 bits and are not held at the limits, so adding too much to a cell
// turns it negative.
TEST_F(InfluenceMapTest, RectanglesAddInEightBitsAndOnlyByteMapsTakeByteStamps) {
  CBattleInfluenceMap map;
  map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
  map.AddRect(CellCentre(10, 10), 1, 1, 100);
  EXPECT_EQ(map.ReadByteCell(10, 10), 100);
  map.AddRect(CellCentre(10, 10), 1, 1, 100);
  EXPECT_EQ(map.ReadByteCell(10, 10), -56);  // 200 as a signed byte
  // Only the low byte of the amount counts: 312 - 256 = 56, and -56 + 56 = 0, so the cell is back
  // where it started.
  map.AddRect(CellCentre(10, 10), 1, 1, 56 + 256);
  EXPECT_EQ(map.ReadByteCell(10, 10), 0);
  // A stamp wholly outside changes nothing.
  map.StampFalloff({-20000.0f, 0.0f, 500.0f, 1.0f}, 8.0f);
  map.AddRect({500.0f, 0.0f, 300000.0f, 1.0f}, 3, 3, 1);
  EXPECT_EQ(CountByteCells(map), 0);

  // Flag and bit cells are not bytes: the byte stamps leave them alone.
  CBattleBoolInfluenceMap bits;
  bits.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
  // From cell 127 a side of 128 starts at 63, so the rectangle takes in the map's highest cells,
  // where an index meant for bytes would be furthest from the place of a bit.
  bits.AddRect(CellCentre(127, 127), 128, 128, 1);
  bits.StampFalloff(CellCentre(127, 127), 100.0f);
  EXPECT_EQ(CountBitCells(bits), 0);
  CBattleFlagInfluenceMap flags;
  // From cell 64 the same side starts at 0 and ends at 127, so the rectangle covers the whole flag
  // map and still leaves every cell at 0.
  flags.Init(kMapCell, kMapCell, kMapSide, kMapSide, 1);
  flags.AddRect(CellCentre(64, 64), 128, 128, 1);
  EXPECT_EQ(CountFlagCells(flags), 0);
}

// ----------------------------------------------------------- memory and life

TEST_F(InfluenceMapTest, InitTakesThreeBlocksAndReleaseGivesThemBack) {
  struct Case {
    const char* name;
    CBattleInfluenceMap* map;
  };
  CBattleInfluenceMap byteMap;
  CBattleFlagInfluenceMap flagMap;
  CBattleBoolInfluenceMap boolMap;
  for (const Case& c : {Case{"byte", &byteMap}, Case{"flag", &flagMap}, Case{"bool", &boolMap}}) {
    SCOPED_TRACE(c.name);
    c.map->Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    EXPECT_EQ(allocator_->LiveBlocks(), 3);
    AddSpot(*c.map, 1, 1, 1, 1);
    // Adding and removing take nothing.
    EXPECT_EQ(allocator_->LiveBlocks(), 3);
    // A second Init first gives back what the first took.
    c.map->Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    // A second Init that kept the first blocks would show 6 here.
    EXPECT_EQ(allocator_->LiveBlocks(), 3);
    EXPECT_EQ(c.map->ObjectCount(), 0);
    AddSpot(*c.map, 1, 1, 1, 1);
    c.map->Release();
    EXPECT_EQ(allocator_->LiveBlocks(), 0);
    EXPECT_FALSE(c.map->HasCells());
    EXPECT_EQ(c.map->ObjectCount(), 0);
    EXPECT_EQ(c.map->FreeIdCount(), 0);
    // After Release an add is refused, so this 0 is the answer of a failed add and not an id; the
    // count on the next line tells which.
    EXPECT_EQ(AddSpot(*c.map, 1, 1, 1, 1), 0);
    EXPECT_EQ(c.map->ObjectCount(), 0);
  }
  EXPECT_EQ(allocator_->BadFrees(), 0);
}

// Init gives all or nothing: when a later block cannot be had, the earlier ones go back, and bad
// sizes end with no block held. Every call on such a map must still be harmless, since Init
// returns nothing that the test could check.
TEST_F(InfluenceMapTest, AMapWithoutRoomOrWithBadSizesStaysEmptyAndTakesNothing) {
  struct Case {
    const char* name;
    int32_t refuse;  // the k-th allocation from now fails; 0 none
    int32_t cell;
    int32_t width;
    int32_t height;
    int32_t objects;
  };
  // The first three rows fail the allocations in the order Init makes them, so the third checks
  // that two blocks are given back. In the too wide row, 100000 x 100000 is 10 billion cells, more
  // than a 32-bit count can hold.
  const Case cases[] = {
      {"no room for the cells", 1, kMapCell, kMapSide, kMapSide, 40},
      {"no room for the pool", 2, kMapCell, kMapSide, kMapSide, 40},
      {"no room for the ring", 3, kMapCell, kMapSide, kMapSide, 40},
      {"cell size 0", 0, 0, kMapSide, kMapSide, 40},
      {"width 0", 0, kMapCell, 0, kMapSide, 40},
      {"negative height", 0, kMapCell, kMapSide, -1, 40},
      {"too wide", 0, kMapCell, 100000, 100000, 40},
      {"negative pool", 0, kMapCell, kMapSide, kMapSide, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBattleFlagInfluenceMap map;
    allocator_->RefuseAllocation(c.refuse);
    map.Init(c.cell, c.cell, c.width, c.height, c.objects);
    // Ends the refusal before the checks, so that it cannot reach into the next case.
    allocator_->RefuseAllocation(0);
    EXPECT_FALSE(map.HasCells());
    EXPECT_EQ(allocator_->LiveBlocks(), 0);
    EXPECT_EQ(AddSpot(map, 1, 1, 1, 1), 0);
    EXPECT_EQ(map.ObjectCount(), 0);
    map.Refresh();
    map.Clear();
    map.RemoveAll();
    EXPECT_EQ(map.ReadCell64(CellCentre(1, 1)), 0u);
  }
}

TEST_F(InfluenceMapTest, DestroyingAMapWithObjectsGivesEverythingBack) {
  {
    // The inner scope makes the destructor run before the checks; Release is not called, so the
    // destructor alone has to give the three blocks back, once each, with two objects still in the
    // list.
    CBattleFlagInfluenceMap map;
    map.Init(kMapCell, kMapCell, kMapSide, kMapSide, 40);
    AddSpot(map, 1, 1, 1, 1);
    AddSpot(map, 2, 2, 1, 1);
    map.Refresh();
  }
  EXPECT_EQ(allocator_->LiveBlocks(), 0);
  EXPECT_EQ(allocator_->BadFrees(), 0);
}

}  // namespace
