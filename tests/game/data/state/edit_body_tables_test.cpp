// Body-table loaders and the officer editor's readers over them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/archive/linkdata_container.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/edit_body_readers.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLCell;
using datawriters::XLTableWriter;

// A value no loader would produce by itself, to tell cells that were
// written from cells left alone.
constexpr float kUntouched = -7.25f;

// Gives each cell of a table its own value while columns stay below 10: table 2, row 110, column 5
// gives 3105.5. Between tables values can repeat from row 100 on. They are positive and exact in a
// float, so tests may compare with == and never meet kUntouched or zero.
float CellValue(uint32_t table, uint32_t row, uint32_t column) {
  return static_cast<float>(table * 1000 + row * 10 + column) + 0.5f;
}

// Builds a table image with one column per entry in kinds. Kind 7 columns carry CellValue floats,
// and the others carry the row number plus one.
std::vector<uint8_t> FloatTable(uint32_t table, uint32_t rows, std::vector<uint8_t> kinds) {
  XLTableWriter writer(kinds);
  for (uint32_t r = 0; r < rows; ++r) {
    std::vector<XLCell> cells;
    for (uint32_t c = 0; c < kinds.size(); ++c) {
      if (kinds[c] == 7) {
        cells.emplace_back(CellValue(table, r, c));
      } else {
        // Never zero, so a zero found in the destination cannot have been copied from this cell.
        cells.emplace_back(static_cast<int>(r + 1));
      }
    }
    writer.AddRow(cells);
  }
  return writer.Build();
}

std::vector<uint8_t> Floats(uint32_t columns) { return std::vector<uint8_t>(columns, 7); }

// Taking the array by reference keeps both dimensions, so one helper serves tables of different
// shapes without being told their size.
template <size_t Rows, size_t Columns>
void Fill(float (&rows)[Rows][Columns], float value) {
  for (auto& row : rows) {
    for (float& cell : row) cell = value;
  }
}

// Gives every cell the same known value, so a test can see which ones a loader wrote. It leaves
// extraRowCount as the constructor set it, because the tests check that count separately.
std::unique_ptr<CAllEditBodyShapeData> MakeHolder(float value) {
  auto holder = std::make_unique<CAllEditBodyShapeData>();
  for (auto& table : holder->shape) Fill(table.rows, value);
  for (auto& table : holder->size) Fill(table.rows, value);
  Fill(holder->partsSize.rows, value);
  Fill(holder->extra, value);
  return holder;
}

uint32_t Size(const std::vector<uint8_t>& image) { return static_cast<uint32_t>(image.size()); }

// ------------------------------------------------------- shape and size

TEST(EditBodyShapeTable, ColumnOfAnotherKindStoresZeroAndTheOthersAreCopied) {
  std::vector<uint8_t> kinds = Floats(9);
  // Turns one column in the middle into another kind, with float columns on both sides. A loader
  // that skipped it without advancing would shift columns 5 to 8.
  kinds[4] = 1;
  const std::vector<uint8_t> image = FloatTable(0, 112, kinds);
  auto holder = MakeHolder(kUntouched);

  ASSERT_TRUE(LoadEditBodyShapeTable(image.data(), Size(image), &holder->shape[0]));
  for (uint32_t r = 0; r < 112; ++r) {
    for (uint32_t c = 0; c < 9; ++c) {
      const float want = c == 4 ? 0.0f : CellValue(0, r, c);
      ASSERT_EQ(holder->shape[0].rows[r][c], want) << "row " << r << " column " << c;
    }
  }
  // The next table in the array would show a write running past row 111.
  EXPECT_EQ(holder->shape[1].rows[0][0], kUntouched);
}

// A short table still succeeds, and the rows it does not supply are set to zero instead of keeping
// their old contents. The parts size loader below behaves differently.
TEST(EditBodyShapeTable, RowsTheTableLacksAreZeroedNotReadPastIt) {
  const std::vector<uint8_t> image = FloatTable(0, 3, Floats(9));
  auto holder = MakeHolder(kUntouched);

  ASSERT_TRUE(LoadEditBodyShapeTable(image.data(), Size(image), &holder->shape[5]));
  EXPECT_EQ(holder->shape[5].rows[2][8], CellValue(0, 2, 8));
  for (uint32_t r = 3; r < 112; ++r) {
    for (float cell : holder->shape[5].rows[r]) ASSERT_EQ(cell, 0.0f) << "row " << r;
  }
}

// The source has nine columns but the destination keeps six. The last cell, row 110 column 5,
// comes out right only if source and destination advance by their own widths.
TEST(EditBodySizeTable, SixColumnsOfEveryRowAreCopied) {
  const std::vector<uint8_t> image = FloatTable(2, 111, Floats(9));
  auto holder = MakeHolder(kUntouched);

  ASSERT_TRUE(LoadEditBodySizeTable(image.data(), Size(image), &holder->size[3]));
  EXPECT_EQ(holder->size[3].rows[0][0], CellValue(2, 0, 0));
  EXPECT_EQ(holder->size[3].rows[110][5], CellValue(2, 110, 5));
}

// Every way a table can be refused leaves its destination as it was.
struct RefusalCase {
  const char* name;
  bool shape;  // else the size loader
  std::vector<uint8_t> image;
  // A flag of its own, because an empty vector may or may not return a null pointer. Without it
  // the empty and the null case could turn out to be the same test.
  bool nullImage;
};

std::vector<uint8_t> BadMagic() {
  XLTableWriter writer(Floats(9));
  // One complete row of nine floats, so the magic is the one thing that sets this table apart from
  // an acceptable short one.
  writer.AddRow({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}).SetMagic(0x1234);
  return writer.Build();
}

std::vector<uint8_t> Truncated() {
  std::vector<uint8_t> image = FloatTable(0, 112, Floats(9));
  // Cut after the image was built, so its front still belongs to a full table of 112 rows while
  // the data ends four bytes early.
  image.resize(image.size() - 4);
  return image;
}

TEST(EditBodyTableLoaders, RefusedTablesLeaveTheDestinationAlone) {
  // The first two cases are one row over the limits of 112 and 111, where the loader must refuse
  // the table rather than copy the rows that fit.
  const RefusalCase cases[] = {
      {"shape table of 113 rows", true, FloatTable(0, 113, Floats(9)), false},
      {"size table of 112 rows", false, FloatTable(0, 112, Floats(6)), false},
      {"wrong magic", true, BadMagic(), false},
      {"truncated rows", true, Truncated(), false},
      {"empty image", false, {}, false},
      {"null image", true, {}, true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh holder for each case, so cells written by one case cannot hide or cause a failure in
    // the next.
    auto holder = MakeHolder(kUntouched);
    const void* image = c.nullImage ? nullptr : c.image.data();
    const bool ok = c.shape ? LoadEditBodyShapeTable(image, Size(c.image), &holder->shape[0])
                            : LoadEditBodySizeTable(image, Size(c.image), &holder->size[0]);
    EXPECT_FALSE(ok);
    // The first and last cells of both tables are checked whichever loader ran, which also catches
    // a partial copy made before the refusal.
    EXPECT_EQ(holder->shape[0].rows[0][0], kUntouched);
    EXPECT_EQ(holder->shape[0].rows[111][8], kUntouched);
    EXPECT_EQ(holder->size[0].rows[0][0], kUntouched);
    EXPECT_EQ(holder->size[0].rows[110][5], kUntouched);
  }
}

// ------------------------------------------------------------ parts size

std::vector<uint8_t> PartsContainer(uint32_t kind, const uint32_t (&rows)[4]) {
  datawriters::LinkDataContainerWriter writer(kind);
  for (uint32_t k = 0; k < 4; ++k) writer.Add(FloatTable(k, rows[k], Floats(9)));
  return writer.Build();
}

// The four sub-tables share one block of 50 rows. With sizes 10, 5, 30 and 5 they start at rows 0,
// 10, 15 and 45, and the checks look at cells next to those borders.
TEST(EditPartsSizeTables, EachSubTableLandsAtItsOwnRows) {
  for (uint32_t kind : {0u, 3u}) {  // little- and big-endian offset tables
    SCOPED_TRACE(kind);
    std::vector<uint8_t> bytes = PartsContainer(kind, {10, 5, 30, 5});
    LinkDataContainer container;
    ASSERT_TRUE(container.Attach(kind, bytes.data(), Size(bytes)));
    auto holder = MakeHolder(kUntouched);

    ASSERT_TRUE(LoadEditPartsSizeTables(container, &holder->partsSize));
    const auto& rows = holder->partsSize.rows;
    EXPECT_EQ(rows[0][0], CellValue(0, 0, 0));
    EXPECT_EQ(rows[9][8], CellValue(0, 9, 8));
    for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(rows[10 + r][3], CellValue(1, r, 3));
    EXPECT_EQ(rows[15][0], CellValue(2, 0, 0));
    EXPECT_EQ(rows[44][8], CellValue(2, 29, 8));
    EXPECT_EQ(rows[49][8], CellValue(3, 4, 8));
  }
}

// The load reports failure but does not stop at the refused sub-table: the ones at rows 15 and 45
// are still copied. Callers therefore cannot take false to mean that the destination is unchanged.
TEST(EditPartsSizeTables, ShortSubTableKeepsItsOtherRowsAndAnOversizedOneIsRefused) {
  std::vector<uint8_t> bytes = PartsContainer(0, {2, 6, 30, 5});
  LinkDataContainer container;
  ASSERT_TRUE(container.Attach(0, bytes.data(), Size(bytes)));
  auto holder = MakeHolder(kUntouched);

  EXPECT_FALSE(LoadEditPartsSizeTables(container, &holder->partsSize));
  const auto& rows = holder->partsSize.rows;
  EXPECT_EQ(rows[1][0], CellValue(0, 1, 0));
  EXPECT_EQ(rows[2][0], kUntouched);   // sub-table 0 had two rows only
  EXPECT_EQ(rows[10][0], kUntouched);  // six rows do not fit in five
  EXPECT_EQ(rows[15][0], CellValue(2, 0, 0));
  EXPECT_EQ(rows[45][0], CellValue(3, 0, 0));
}

// An unattached container has no sub-files at all. One holding just the first still fills rows 0
// to 9 before the load reports failure.
TEST(EditPartsSizeTables, ContainerWithoutTheSubFilesLoadsNothing) {
  LinkDataContainer empty;
  auto holder = MakeHolder(kUntouched);
  EXPECT_FALSE(LoadEditPartsSizeTables(empty, &holder->partsSize));

  datawriters::LinkDataContainerWriter writer(0);
  writer.Add(FloatTable(0, 10, Floats(9)));
  std::vector<uint8_t> bytes = writer.Build();
  LinkDataContainer one;
  ASSERT_TRUE(one.Attach(0, bytes.data(), Size(bytes)));
  EXPECT_FALSE(LoadEditPartsSizeTables(one, &holder->partsSize));
  EXPECT_EQ(holder->partsSize.rows[9][0], CellValue(0, 9, 0));
  EXPECT_EQ(holder->partsSize.rows[10][0], kUntouched);
}

// ------------------------------------------------------------ plain table

TEST(EditBodyExtraTable, RowsFollowTheTableAndSelectorsPickTriples) {
  const std::vector<uint8_t> image = FloatTable(4, 20, Floats(9));
  auto holder = MakeHolder(0.0f);
  ASSERT_TRUE(LoadEditBodyExtraTable(image.data(), Size(image), holder.get()));
  // The count comes from the table, not from the capacity of the holder.
  EXPECT_EQ(holder->extraRowCount, 20u);

  struct Case {
    int32_t selector;
    uint32_t first;
    float w;
  };
  // Selector n reads three columns starting at 3 * n, and w is 1 for selector 1 alone.
  const Case cases[] = {{0, 0, 0.0f}, {1, 3, 1.0f}, {2, 6, 0.0f}};
  for (const Case& c : cases) {
    const hxgl::S_VECTOR4 v = GetExtraTriple(c.selector, 19, holder.get());
    EXPECT_EQ(v.x, CellValue(4, 19, c.first)) << c.selector;
    EXPECT_EQ(v.y, CellValue(4, 19, c.first + 1)) << c.selector;
    EXPECT_EQ(v.z, CellValue(4, 19, c.first + 2)) << c.selector;
    EXPECT_EQ(v.w, c.w) << c.selector;
  }
  for (int32_t selector : {-1, 3}) {
    const hxgl::S_VECTOR4 v = GetExtraTriple(selector, 19, holder.get());
    // The holder has no negative cells, so a zero sum means that all four components are zero and
    // none cancels another.
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f) << selector;
  }
  EXPECT_EQ(GetExtraTriple(1, 20, holder.get()).x, 0.0f);
}

// One row over capacity must be refused as a whole, with the row count still zero so that no row
// counts as loaded.
TEST(EditBodyExtraTable, TableLargerThanTheHolderIsRefused) {
  const std::vector<uint8_t> image = FloatTable(0, kEditBodyExtraRows + 1, Floats(9));
  auto holder = MakeHolder(kUntouched);
  EXPECT_FALSE(LoadEditBodyExtraTable(image.data(), Size(image), holder.get()));
  EXPECT_EQ(holder->extraRowCount, 0u);
  EXPECT_EQ(holder->extra[0][0], kUntouched);
}

// ---------------------------------------------------------------- readers

TEST(EditBodyReaders, ShapeAndSizeTriplesComeFromTheirRowWithWOne) {
  // Fills only the last row of the last shape table and of the last size table, so a reader that
  // mixed up its indices or strides would find zeros.
  auto holder = MakeHolder(0.0f);
  for (uint32_t c = 0; c < 9; ++c) holder->shape[11].rows[111][c] = CellValue(11, 111, c);
  for (uint32_t c = 0; c < 6; ++c) holder->size[3].rows[110][c] = CellValue(3, 110, c);

  using Reader = hxgl::S_VECTOR4 (*)(uint32_t, uint32_t, const CAllEditBodyShapeData*);
  struct Case {
    const char* name;
    Reader reader;
    uint32_t table;
    uint32_t row;
    uint32_t first;
  };
  // The readers share one signature and differ in the table they read and in their first column:
  // 0, 3 and 6 for shape, 0 and 3 for size.
  const Case cases[] = {
      {"shape 1", GetShapeTriple1, 11, 111, 0}, {"shape 2", GetShapeTriple2, 11, 111, 3},
      {"shape 3", GetShapeTriple3, 11, 111, 6}, {"size 1", GetSizeTriple1, 3, 110, 0},
      {"size 2", GetSizeTriple2, 3, 110, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hxgl::S_VECTOR4 v = c.reader(c.table, c.row, holder.get());
    EXPECT_EQ(v.x, CellValue(c.table, c.row, c.first));
    EXPECT_EQ(v.y, CellValue(c.table, c.row, c.first + 1));
    EXPECT_EQ(v.z, CellValue(c.table, c.row, c.first + 2));
    EXPECT_EQ(v.w, 1.0f);
  }
  // This reader takes no row: it returns column 4 of the table's last row, 111.
  EXPECT_EQ(GetShapeTrailerValue(11, holder.get()), CellValue(11, 111, 4));
}

TEST(EditBodyReaders, ClearedShapeTablesReadAsOrigin) {
  // Starts from 3 rather than zero, so a cell that the clearing missed shows up.
  auto holder = MakeHolder(3.0f);
  ClearShapeTables(holder.get());
  for (uint32_t t = 0; t < 12; ++t) {
    for (uint32_t r = 0; r < 112; ++r) {
      for (auto reader : {GetShapeTriple1, GetShapeTriple2, GetShapeTriple3}) {
        const hxgl::S_VECTOR4 v = reader(t, r, holder.get());
        // The w of 1 is supplied by the reader and not stored, which is why it survives the
        // clearing. ASSERT stops at the first bad row instead of reporting thousands.
        ASSERT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 1.0f)
            << "table " << t << " row " << r;
      }
    }
  }
  EXPECT_EQ(holder->size[0].rows[0][0], 3.0f);  // size tables are not shape tables
}

TEST(EditBodyReaders, IndicesOutsideTheTablesReadZero) {
  // Every cell holds 3, so a read that clamped its index or ran on into a neighbouring row would
  // not give zero.
  auto holder = MakeHolder(3.0f);
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 v;
  };
  // The indices are the first ones past the end. Here w is zero too, while a valid shape or size
  // read gives w = 1, so a caller can tell a refused index from a point at the origin.
  const Case cases[] = {
      {"shape table 12", GetShapeTriple1(12, 0, holder.get())},
      {"shape row 112", GetShapeTriple2(0, 112, holder.get())},
      {"size table 4", GetSizeTriple1(4, 0, holder.get())},
      {"size row 111", GetSizeTriple2(0, 111, holder.get())},
      {"extra row past the holder", GetExtraTriple(0, kEditBodyExtraRows, holder.get())},
      {"no holder", GetShapeTriple3(0, 0, nullptr)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.v.x == 0.0f && c.v.y == 0.0f && c.v.z == 0.0f && c.v.w == 0.0f) << c.name;
  }
  EXPECT_EQ(GetShapeTrailerValue(12, holder.get()), 0.0f);
}

// ------------------------------------------------------------ mirror map

TEST(MirrorBodyPart, KnownPartners) {
  struct Case {
    int32_t part;
    int32_t partner;
  };
  // The distance to the partner varies: 63 goes to 71, 107 to 104, 85 to 90 and 99 to 101, so no
  // single offset covers the map. A result of -1 stands both for parts without a partner and for
  // the numbers outside the range, -1 and 111.
  const Case cases[] = {
      {14, 13},  {13, 14},  {63, 71},  {69, 77},  {71, 63},  {107, 104}, {103, 106},
      {3, 4},    {8, 7},    {57, 58},  {60, 61},  {83, 82},  {96, 95},   {85, 90},
      {94, 89},  {99, 101}, {102, 100}, {0, -1},  {12, -1},  {59, -1},   {62, -1},
      {70, -1},  {78, -1},  {84, -1},  {97, -1},  {110, -1}, {111, -1},  {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMirrorBodyPart(c.part), c.partner) << c.part;
}

// Checks that mirroring twice returns the same part and that no part is its own partner; a part
// without one must give -1.
TEST(MirrorBodyPart, IsAnInvolutionOverEveryPart) {
  int32_t paired = 0;
  for (int32_t part = 0; part <= 110; ++part) {
    const int32_t partner = GetMirrorBodyPart(part);
    // Skipped parts escape the checks below, so a pair that lost both its entries would go
    // unnoticed here. The final count catches it.
    if (partner == -1) continue;
    ++paired;
    ASSERT_GE(partner, 0) << part;
    // Tested before the second lookup, so that an out-of-range partner is reported as such.
    ASSERT_LE(partner, 110) << part;
    ASSERT_NE(partner, part);
    ASSERT_EQ(GetMirrorBodyPart(partner), part) << part;
  }
  // Comes to 92, or 46 pairs.
  EXPECT_EQ(paired, 111 - 19);  // 19 parts sit on the middle of the body
}

}  // namespace
