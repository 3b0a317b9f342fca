/*
 * Turns rows of plain integers into XL tables and packs those tables into containers. Each builder
 * pairs its rows with a list of column kinds from Kinds, and Table feeds both to the table writer.
 * The order of the Add calls fixes the sub-file numbers, so reordering them changes the file
 * format.
 */
#include "tools/data_writers/realm_event_files_writer.h"

#include <utility>

#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {

namespace {

constexpr uint8_t kText = 0;
constexpr uint8_t kInt32 = 1;
constexpr uint8_t kInt16 = 2;
constexpr uint8_t kUInt8 = 6;

// Column kinds: `head` int32 columns, then int16 ones, with a byte column
// at `byteColumn` (none when negative).
std::vector<uint8_t> Kinds(size_t columns, size_t head, int32_t byteColumn = -1) {
  // The byte column is set last and so wins over the head columns. Kinds(7, 0, 2) gives seven
  // int16 columns with the third a byte; the index must be below the column count.
  std::vector<uint8_t> kinds(columns, kInt16);
  for (size_t c = 0; c < head; ++c) kinds[c] = kInt32;
  if (byteColumn >= 0) kinds[static_cast<size_t>(byteColumn)] = kUInt8;
  return kinds;
}

// The element type of the rows does not set the column width, kinds does; it needs one entry for
// each of the N values in a row.
template <typename T, size_t N>
std::vector<uint8_t> Table(const std::vector<std::array<T, N>>& rows, std::vector<uint8_t> kinds,
                           uint16_t version = 19) {
  XLTableWriter table(std::move(kinds));
  table.SetVersion(version);
  for (const auto& row : rows) {
    std::vector<XLCell> cells;
    for (T value : row) cells.emplace_back(static_cast<int64_t>(value));
    table.AddRow(std::move(cells));
  }
  return table.Build();
}

}  // namespace

std::vector<uint8_t> RealmEventTableFile(const std::vector<std::array<int16_t, 7>>& scenes,
                                         const std::vector<std::array<int16_t, 16>>& values, uint16_t version) {
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  file.Add(Table(scenes, Kinds(7, 0), version)).Add(Table(values, Kinds(16, 0), version));
  return file.Build();
}

std::vector<uint8_t> RealmEventCameraFile(const std::vector<std::array<int32_t, 16>>& anchors) {
  return Table(anchors, Kinds(16, 12));
}

std::vector<uint8_t> RealmEventChoiceFile(const std::vector<RealmEventChoiceRow>& rows, int32_t numberColumn) {
  std::vector<std::array<int16_t, 2>> heads;
  // The kind is widened so that both values fit one array type; byte column 1 in the Kinds call
  // below stores it as a byte again.
  for (const RealmEventChoiceRow& row : rows) heads.push_back({row.first, static_cast<int16_t>(row.kind)});
  std::vector<uint8_t> kinds(4, kText);
  if (numberColumn >= 0 && numberColumn < 4) kinds[static_cast<size_t>(numberColumn)] = kInt32;
  XLTableWriter texts(kinds);
  for (const RealmEventChoiceRow& row : rows) {
    std::vector<XLCell> cells;
    for (int32_t c = 0; c < 4; ++c) {
      if (c == numberColumn) {
        // A placeholder number takes the cell, and the row's text for this column is dropped. A
        // numberColumn outside 0 to 3 never matches, which leaves four text columns.
        cells.emplace_back(7);
      } else {
        cells.emplace_back(row.texts[static_cast<size_t>(c)]);
      }
    }
    texts.AddRow(std::move(cells));
  }
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  file.Add(Table(heads, Kinds(2, 0, 1))).Add(texts.Build());
  return file.Build();
}

// The rows are value-initialised to zero, so a caller can set single rows by index; sourceTables
// and props start empty.
RealmEventPackWriter::RealmEventPackWriter() : castSets(64), talks(64), moves(256), cameras(256), steps(256) {}

std::vector<uint8_t> EventCastSourceTable(const std::vector<std::array<int32_t, 13>>& rows) {
  return Table(rows, Kinds(13, 2));
}

std::vector<uint8_t> RealmEventPackWriter::Build() const {
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  file.Add(Table(castSets, Kinds(16, 0)))
      .Add(Table(talks, Kinds(7, 0, 2)))
      .Add(Table(moves, Kinds(10, 2)))
      .Add(Table(cameras, Kinds(8, 0)))
      .Add(Table(steps, Kinds(10, 0)));
  // These start at sub-file 5, so the props table lands at 5 plus their number: two source tables
  // put it at 7, none at 5. It is added even when it has no rows.
  for (const auto& source : sourceTables) file.Add(EventCastSourceTable(source));
  file.Add(Table(props, Kinds(7, 2)));
  return file.Build();
}

}  // namespace datawriters
