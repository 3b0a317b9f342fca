#pragma once
// DemoEventTable: the tables that serve every demo id at once, read from
// archive file 30179 before any demo scene file. The event scene keeps one
// and the gallery another; both are filled by ReadDemoEventTable.
//
// Sections: file layout, the table, lookups, readers.
//
// The file is a container of three XL tables whose rows are read as a
// stream of little-endian 16-bit values (the column kinds are not looked
// at). A record, row or variant is stored only when all its values were
// there, so a short table leaves the rest at the constructor's values.

#include <cstddef>
#include <cstdint>
#include <span>

// --------------------------------------------------------------- file layout
inline constexpr int32_t kDemoEventTableFile = 30179;
// Demo ids index every per-demo table; scene files exist for the first 27.
inline constexpr int32_t kDemoIdCount = 40;
inline constexpr int32_t kDemoSceneCount = 27;
inline constexpr int32_t kDemoRecordsPerScene = 4;
inline constexpr int32_t kDemoRecordCount = kDemoSceneCount * kDemoRecordsPerScene;  // 108
inline constexpr int32_t kDemoModelCount = 239;
// Values per row in the file: a skipped leading value, then the values kept.
inline constexpr uint32_t kDemoRecordFileValues = 9;
inline constexpr uint32_t kDemoRowFileValues = 5;

// ------------------------------------------------------------------ the table
struct DemoEventRecord {
  int32_t demoId;
  int32_t values[5];  // file values 1 to 5, sign-extended
  float scaled[2];    // file values 6 and 7, converted to floats
  int32_t value8;
};
static_assert(sizeof(DemoEventRecord) == 36);
static_assert(offsetof(DemoEventRecord, scaled) == 24);

struct DemoEventRow {
  int32_t row;  // the demo id
  // values[2] is the actor switch: 0 leaves the scene's actor records unread.
  int32_t values[4];
};
static_assert(sizeof(DemoEventRow) == 20);

struct DemoEventTable {
  // Word 0 zero; records with -1 in their six integer words ahead of the
  // floats and zeros after; rows (-1, -1, 850, 0, 0); variants -1.
  DemoEventTable();

  int32_t leading;
  DemoEventRecord records[kDemoRecordCount];
  DemoEventRow rows[kDemoIdCount];
  int32_t variants[kDemoModelCount];  // 0..4 per model index
};
static_assert(sizeof(DemoEventTable) == 1412 * 4);
static_assert(offsetof(DemoEventTable, rows) == 4 + 108 * 36);
static_assert(offsetof(DemoEventTable, variants) == 4 + 108 * 36 + 40 * 20);

// ------------------------------------------------------------------- lookups
// Record k (0..3) of demo id `demo` (0..26); null out of range.
const DemoEventRecord* GetDemoEventRecord(const DemoEventTable* table, int32_t demo, int32_t k);
// The row of demo id `demo` (0..39); null out of range.
const DemoEventRow* GetDemoEventRow(const DemoEventTable* table, int32_t demo);
// The variant of model index `model`; -1 without a table or out of range.
int32_t GetDemoModelVariant(const DemoEventTable* table, int32_t model);

// ------------------------------------------------------------------- readers
// Reads the three XL table images (records, rows, variants) into `table`.
// True when every record, row and variant was read; false when a table is
// missing, is not a sound XL table, or runs out (what was read stays).
bool ReadDemoEventTable(std::span<const uint8_t> records, std::span<const uint8_t> rows,
                        std::span<const uint8_t> variants, DemoEventTable* table);
// The whole file image: the container split into its three tables.
bool ReadDemoEventTableFile(const uint8_t* file, uint32_t size, DemoEventTable* table);
// Reads archive file 30179 into `table` through a program-heap buffer that
// is freed again; false when the file cannot be loaded or read whole.
bool LoadDemoEventTable(DemoEventTable* table);
