/*
 * Fills a DemoEventTable from three table images and answers range-checked lookups into it.
 * LoadDemoEventTable passes a whole archive file to ReadDemoEventTableFile, which splits it into
 * three parts for ReadDemoEventTable, and each part goes through its own reader. Position in the
 * stream alone decides which entry a value lands in, so the loops must consume values in file
 * order. A reader that stops early leaves the remaining entries as they were.
 */
#include "game/event/demo/demo_event_table.h"

#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/state/container_table.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr uint32_t kDemoEventTableSubFiles = 3;

// Reads `count` 16-bit values; false, with `values` not to be used, when
// the table ran out.
bool ReadValues(CArchive* archive, int16_t* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (archive->SerializeU16(&values[i]) == 0) return false;
  }
  return true;
}

// An empty image fails here, before its data pointer is handed on; a sub-file without a range
// arrives as one.
bool OpenRows(std::span<const uint8_t> image, CArchive* archive) {
  return !image.empty() && OpenTableRows(image.data(), static_cast<uint32_t>(image.size()), archive);
}

bool ReadRecords(std::span<const uint8_t> image, DemoEventTable* table) {
  CArchive archive;
  if (!OpenRows(image, &archive)) return false;
  for (int32_t demo = 0; demo < kDemoSceneCount; ++demo) {
    for (int32_t k = 0; k < kDemoRecordsPerScene; ++k) {
      // The values are gathered in a local first, so running out in mid-record leaves the table's
      // entry untouched.
      int16_t v[kDemoRecordFileValues];
      if (!ReadValues(&archive, v, kDemoRecordFileValues)) return false;
      // Four records to a scene: demo 2 with k 1 fills records[9] from the tenth group of nine
      // values.
      DemoEventRecord& record = table->records[demo * kDemoRecordsPerScene + k];
      record.demoId = demo;
      for (int32_t i = 0; i < 5; ++i) record.values[i] = v[1 + i];
      // No factor is applied here: a file value of 150 becomes 150.0f.
      record.scaled[0] = static_cast<float>(v[6]);
      record.scaled[1] = static_cast<float>(v[7]);
      record.value8 = v[8];
    }
  }
  return true;
}

bool ReadRows(std::span<const uint8_t> image, DemoEventTable* table) {
  CArchive archive;
  if (!OpenRows(image, &archive)) return false;
  for (int32_t r = 0; r < kDemoIdCount; ++r) {
    int16_t v[kDemoRowFileValues];
    if (!ReadValues(&archive, v, kDemoRowFileValues)) return false;
    DemoEventRow& row = table->rows[r];
    row.row = r;
    for (int32_t i = 0; i < 4; ++i) row.values[i] = v[1 + i];
  }
  return true;
}

bool ReadVariants(std::span<const uint8_t> image, DemoEventTable* table) {
  CArchive archive;
  if (!OpenRows(image, &archive)) return false;
  for (int32_t model = 0; model < kDemoModelCount; ++model) {
    // A variant is a single value with no leading one to skip, unlike the records and rows.
    int16_t v = 0;
    if (!ReadValues(&archive, &v, 1)) return false;
    table->variants[model] = v;
  }
  return true;
}

}  // namespace

// The braces zero each record's floats and value8, which the loops below do not touch.
DemoEventTable::DemoEventTable() : leading(0), records{}, rows{} {
  for (DemoEventRecord& record : records) {
    record.demoId = -1;
    for (int32_t& value : record.values) value = -1;
  }
  // values[2] is 0 here, so a row that was not read leaves the actor switch off.
  for (DemoEventRow& row : rows) row = DemoEventRow{-1, {-1, 850, 0, 0}};
  for (int32_t& variant : variants) variant = -1;
}

const DemoEventRecord* GetDemoEventRecord(const DemoEventTable* table, int32_t demo, int32_t k) {
  // Both indices are checked apart, since k = 4 of demo 0 would otherwise land on the first record
  // of demo 1.
  if (table == nullptr || demo < 0 || demo >= kDemoSceneCount || k < 0 || k >= kDemoRecordsPerScene) {
    return nullptr;
  }
  return &table->records[demo * kDemoRecordsPerScene + k];
}

const DemoEventRow* GetDemoEventRow(const DemoEventTable* table, int32_t demo) {
  if (table == nullptr || demo < 0 || demo >= kDemoIdCount) return nullptr;
  return &table->rows[demo];
}

int32_t GetDemoModelVariant(const DemoEventTable* table, int32_t model) {
  // The same -1 stands for a variant that was not read, so a caller cannot tell the cases apart.
  if (table == nullptr || model < 0 || model >= kDemoModelCount) return -1;
  return table->variants[model];
}

bool ReadDemoEventTable(std::span<const uint8_t> records, std::span<const uint8_t> rows,
                        std::span<const uint8_t> variants, DemoEventTable* table) {
  if (table == nullptr) return false;
  // Each table is read on its own: a broken one does not keep the others out.
  bool complete = ReadRecords(records, table);
  // Unlike &&, the &= still calls the reader when `complete` is already false.
  complete &= ReadRows(rows, table);
  complete &= ReadVariants(variants, table);
  return complete;
}

bool ReadDemoEventTableFile(const uint8_t* file, uint32_t size, DemoEventTable* table) {
  if (file == nullptr || table == nullptr) return false;
  LinkDataContainer container;
  // The record only reads the buffer it describes; it does not own it.
  if (!container.Attach(0, const_cast<uint8_t*>(file), size)) return false;
  std::span<const uint8_t> parts[kDemoEventTableSubFiles];
  for (uint32_t n = 0; n < kDemoEventTableSubFiles; ++n) {
    uint32_t offset = 0;
    uint32_t length = 0;
    // Without a range the span stays empty, which fails that one table and lets the others load.
    if (container.GetSubFileRange(n, &offset, &length)) parts[n] = {file + offset, length};
  }
  return ReadDemoEventTable(parts[0], parts[1], parts[2], table);
}

bool LoadDemoEventTable(DemoEventTable* table) {
  if (table == nullptr) return false;
  // The values are copied into `table`, so nothing there points into this buffer once it is gone.
  WholeLinkDataFile file(kDemoEventTableFile);
  if (file.data() == nullptr) return false;
  return ReadDemoEventTableFile(file.data(), file.size(), table);
}
