/*
 * Produces the bytes of each fixed archive file and collects them into one LinkDataArchiveWriter.
 * The setters only record overrides in members; nothing is serialised until a Build call reads
 * them. Build fills a map from file id to bytes with the defaults, lays the added files over it,
 * then erases the omitted ids, so an omitted id stays out even if AddFile also names it, whatever
 * the call order. File 0 goes through BuildMasterFile, which reuses one shared image while no
 * master row or row count is set.
 */
#include "tools/data_writers/master_archive_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {
namespace {

constexpr uint32_t kStratagemEffectRows = 112;
constexpr uint32_t kStratagemEffectCells = 88;
constexpr uint32_t kParameterEntries = 16;

// One XL table of byte columns holding `rows` rows of raw bytes.
std::vector<uint8_t> ByteTable(uint32_t rowBytes, const std::vector<std::vector<uint8_t>>& rows) {
  // One column per byte, so a row must hold exactly rowBytes cells; SetRow checks this for the
  // rows callers supply.
  XLTableWriter writer(std::vector<uint8_t>(rowBytes, 6));
  for (const auto& row : rows) {
    std::vector<XLCell> cells;
    cells.reserve(row.size());
    for (uint8_t byte : row) cells.emplace_back(int{byte});
    writer.AddRow(std::move(cells));
  }
  if (rows.empty()) writer.SetRowCount(0);
  return writer.Build();
}

// A table of `columns` cells of one kind, every cell `value`.
std::vector<uint8_t> FilledTable(uint8_t kind, uint32_t columns, uint32_t rows, XLCell value) {
  // The callers pair kind 7 with a float value and kind 2 with an integer.
  XLTableWriter writer(std::vector<uint8_t>(columns, kind));
  for (uint32_t r = 0; r < rows; ++r) writer.AddRow(std::vector<XLCell>(columns, value));
  return writer.Build();
}

// A part's position in the list is its index in the container; an empty list gives the container
// without entries used for file 1.
std::vector<uint8_t> Container(const std::vector<std::vector<uint8_t>>& parts) {
  LinkDataContainerWriter writer(0);
  for (const auto& part : parts) writer.Add(part);
  return writer.Build();
}

std::vector<uint8_t> Words(const std::vector<int32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  // Copies the host's byte order. Neither parameter list falls below 16 entries, so a file is at
  // least 64 bytes.
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

MasterArchiveWriter::MasterArchiveWriter()
    : stratagemCells_(kStratagemEffectRows, std::vector<int16_t>(kStratagemEffectCells, 0)),
      parametersA_(kParameterEntries, 0),
      parametersB_(kParameterEntries, 0) {}

const std::vector<MasterTableShape>& MasterArchiveWriter::Shapes() {
  // Shape looks entries up by position and BuildMasterTables writes them in this order, so entry n
  // must describe sub-file n. {10, 5, 4} means that sub-file 10 has 5 rows of 4 bytes.
  static const std::vector<MasterTableShape> shapes = {
      {0, 2360, 92}, {1, 100, 167}, {2, 100, 65},  {3, 2103, 23}, {4, 4944, 42},
      {5, 50, 19},   {6, 280, 36},  {7, 35, 24},   {8, 256, 66},  {9, 99, 7},
      {10, 5, 4},    {11, 104, 17}, {12, 83, 12},  {13, 1000, 10}, {14, 30, 22},
      {15, 128, 14}, {16, 128, 16}, {17, 100, 38}, {18, 13, 20},  {19, 9, 36},
      {20, 1, 468},  {21, 140, 3},  {22, 1, 80},   {23, 125, 6},  {24, 256, 6},
  };
  return shapes;
}

const MasterTableShape& MasterArchiveWriter::Shape(uint32_t subFile) {
  if (subFile >= Shapes().size()) throw std::invalid_argument("no such master sub-file");
  return Shapes()[subFile];
}

MasterArchiveWriter& MasterArchiveWriter::SetRow(uint32_t subFile, uint32_t row,
                                                 std::vector<uint8_t> bytes) {
  const MasterTableShape& shape = Shape(subFile);
  // The row is checked against the full record count, not against a count given to SetRowCount, so
  // the two setters can be called in either order.
  if (row >= shape.rows || bytes.size() != shape.rowBytes) {
    throw std::invalid_argument("row outside the master table or of the wrong size");
  }
  rows_[subFile][row] = std::move(bytes);
  return *this;
}

MasterArchiveWriter& MasterArchiveWriter::SetRowCount(uint32_t subFile, uint32_t rows) {
  // Called only for its range check, which throws before an unknown sub-file is stored.
  Shape(subFile);
  // The count is not limited to the shape's: for the 5-row sub-file 10, 2 cuts the table short and
  // 8 adds three zero rows.
  rowCounts_[subFile] = rows;
  return *this;
}

MasterArchiveWriter& MasterArchiveWriter::Omit(int32_t id) {
  omitted_.push_back(id);
  return *this;
}

MasterArchiveWriter& MasterArchiveWriter::AddFile(int32_t id, std::vector<uint8_t> bytes) {
  extraFiles_[id] = std::move(bytes);
  return *this;
}

MasterArchiveWriter& MasterArchiveWriter::SetStratagemEffectCell(uint32_t row, uint32_t cell,
                                                                 int16_t value) {
  // The grid keeps its constructed size of 112 rows by 88 cells; an index outside it throws
  // std::out_of_range.
  stratagemCells_.at(row).at(cell) = value;
  return *this;
}

MasterArchiveWriter& MasterArchiveWriter::SetParameter(int32_t fileId, uint32_t i, int32_t value) {
  std::vector<int32_t>& entries = fileId == 47 ? parametersA_ : parametersB_;
  // Unlike the stratagem grid, the list grows on demand: setting entry 20 of a fresh list makes 21
  // entries, with 16 to 19 zero, and an 84-byte file.
  if (i >= entries.size()) entries.resize(i + 1, 0);
  entries[i] = value;
  return *this;
}

std::vector<uint8_t> MasterArchiveWriter::BuildMasterTable(uint32_t subFile) const {
  const MasterTableShape& shape = Shape(subFile);
  const auto count = rowCounts_.find(subFile);
  const uint32_t rows = count == rowCounts_.end() ? shape.rows : count->second;
  std::vector<std::vector<uint8_t>> table(rows, std::vector<uint8_t>(shape.rowBytes, 0));
  const auto set = rows_.find(subFile);
  if (set != rows_.end()) {
    for (const auto& [row, bytes] : set->second) {
      // A row set beyond a shortened row count is left out without an error.
      if (row < rows) table[row] = bytes;
    }
  }
  return ByteTable(shape.rowBytes, table);
}

std::vector<uint8_t> MasterArchiveWriter::BuildMasterFile() const {
  // With no row and no row count set the file is the same for every
  // writer, and building it cell by cell is the slowest step of a test's
  // set-up in the sanitized build: that image is built once.
  if (rows_.empty() && rowCounts_.empty()) {
    // The initialiser must call BuildMasterTables: going through BuildMasterFile on a fresh writer
    // would re-enter this static while it is still being initialised.
    static const std::vector<uint8_t> untouched = MasterArchiveWriter().BuildMasterTables();
    return untouched;
  }
  return BuildMasterTables();
}

std::vector<uint8_t> MasterArchiveWriter::BuildMasterTables() const {
  std::vector<std::vector<uint8_t>> tables;
  for (const MasterTableShape& shape : Shapes()) tables.push_back(BuildMasterTable(shape.subFile));
  return Container(tables);
}

std::vector<uint8_t> MasterArchiveWriter::BuildEditBodyFile() const {
  // Every float cell holds 1.5 so that a test can tell a copied table
  // from an untouched one.
  std::vector<std::vector<uint8_t>> shapes(12, FilledTable(7, 9, 112, 1.5f));
  std::vector<std::vector<uint8_t>> sizes(4, FilledTable(7, 6, 111, 1.5f));
  std::vector<std::vector<uint8_t>> partsSize = {
      FilledTable(7, 9, 10, 1.5f), FilledTable(7, 9, 5, 1.5f), FilledTable(7, 9, 30, 1.5f),
      FilledTable(7, 9, 5, 1.5f)};
  // Four entries: nested containers of 12, 4 and 4 tables, then a bare table that is not wrapped
  // in a container.
  return Container({Container(shapes), Container(sizes), Container(partsSize),
                    FilledTable(7, 9, 3, 1.5f)});
}

LinkDataArchiveWriter MasterArchiveWriter::Build() const {
  std::map<int32_t, std::vector<uint8_t>> files;
  files[0] = BuildMasterFile();
  files[1] = Container({});
  {
    XLTableWriter effects(std::vector<uint8_t>(kStratagemEffectCells, 2));
    for (const auto& row : stratagemCells_) {
      effects.AddRow(std::vector<XLCell>(row.begin(), row.end()));
    }
    files[3] = effects.Build();
  }
  files[47] = Words(parametersA_);
  files[49] = Words(parametersB_);
  files[51] = BuildEditBodyFile();
  // Gallery: 27 records of groups A and B, C and D, then the closing list.
  files[30409] = FilledTable(2, 18, 27, 3);
  files[30408] = FilledTable(2, 9, 27, 4);
  files[30410] = FilledTable(2, 9, 27, 1);
  files[30411] = FilledTable(2, 15, 1, -2);
  // Copied, not moved, so the writer keeps its added files and Build can be called again.
  for (const auto& [id, bytes] : extraFiles_) files[id] = bytes;
  for (int32_t id : omitted_) files.erase(id);

  LinkDataArchiveWriter archive;
  // The map iterates by ascending id, so files are added in id order, however the setters were
  // called.
  for (auto& [id, bytes] : files) archive.AddStored(id, std::move(bytes));
  return archive;
}

}  // namespace datawriters
