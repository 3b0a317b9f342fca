/*
 * Turns in-memory rows of 16-bit values into two kinds of table file. The event writer converts
 * each row set to an XL table through Int16Table and packs the tables into one container; the cue
 * writer packs bare rows through ItemList, giving a container of containers. Both constructors
 * size the vectors up front, so callers can fill entries by index before calling Build.
 */
#include "tools/data_writers/demo_tables_writer.h"

#include <algorithm>
#include <utility>

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {

namespace {

constexpr uint8_t kInt16Kind = 2;

template <size_t N>
std::vector<uint8_t> Int16Table(const std::vector<std::array<int16_t, N>>& rows, uint32_t count) {
  XLTableWriter table(std::vector<uint8_t>(N, kInt16Kind));
  // Stops at the shorter of the two: a count above the stored rows adds nothing, and 0 gives a
  // table without rows.
  for (uint32_t r = 0; r < std::min<size_t>(count, rows.size()); ++r) {
    std::vector<XLCell> cells;
    for (int16_t value : rows[r]) cells.emplace_back(static_cast<int>(value));
    table.AddRow(std::move(cells));
  }
  return table.Build();
}

template <typename T, size_t N>
std::vector<uint8_t> ItemList(const std::vector<std::vector<std::array<T, N>>>& items) {
  LinkDataContainerWriter list(0);
  for (const auto& item : items) {
    std::vector<uint8_t> bytes;
    for (const auto& row : item) {
      // The cast keeps the bits of signed values, so -1 goes out as FF FF.
      for (T value : row) AppendLe(&bytes, static_cast<uint16_t>(value), 2);
    }
    // An item without rows is still added, so later items keep their index.
    list.Add(std::move(bytes));
  }
  return list.Build();
}

}  // namespace

DemoEventTableWriter::DemoEventTableWriter() : records_(kRecords), rows_(kRows), variants_(kVariants) {}

std::vector<uint8_t> DemoEventTableWriter::Build() const {
  std::vector<std::array<int16_t, 1>> variants;
  for (int16_t v : variants_) variants.push_back({v});
  const std::vector<uint8_t> parts[3] = {Int16Table(records_, recordRows), Int16Table(rows_, rowRows),
                                         Int16Table(variants, variantRows)};
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  for (uint32_t t = 0; t < std::min<uint32_t>(tables, 3); ++t) file.Add(parts[t]);
  return file.Build();
}

DemoCueFileWriter::DemoCueFileWriter() : heights(kItems), links(kItems), further(kItems), linkPairs(kItems) {}

std::vector<uint8_t> DemoCueFileWriter::Build() const {
  LinkDataContainerWriter file(0);
  file.SetAlignment(16);
  file.Add(ItemList(heights)).Add(ItemList(links)).Add(ItemList(further)).Add(ItemList(linkPairs));
  return file.Build();
}

}  // namespace datawriters
