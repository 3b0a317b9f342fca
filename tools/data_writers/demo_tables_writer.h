#pragma once
// Writers of the demo layer's table files (test fixtures, fuzz seeds):
// the demo event table file and the demo cue file.
//
//   datawriters::DemoEventTableWriter table;        // every value 0
//   table.Record(3, 1)[4] = 7;                       // demo 3, record 1, value 4
//   table.Row(5)[3] = 1;                             // demo 5's actor switch
//   std::vector<uint8_t> file = table.Build();
//
//   datawriters::DemoCueFileWriter cues;             // 27 empty items per list
//   cues.heights[2].push_back({10, 40, 0, 1});
//   cues.links[2] = {{0, 1, 2, 3, 4, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0}};
//   std::vector<uint8_t> file = cues.Build();
//
// Event table file: a kind-0 container of three XL tables of int16
// columns: 108 rows of nine values, 40 rows of five, 239 rows of one. A
// table's rows can be cut short with the row count fields, or a table
// left out. Cue file: a kind-0 container of four kind-0 containers (the
// item lists), one item per demo id in the lists' vectors, each item the
// rows back to back, little-endian.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

class DemoEventTableWriter {
 public:
  static constexpr uint32_t kRecords = 108;
  static constexpr uint32_t kRows = 40;
  static constexpr uint32_t kVariants = 239;

  DemoEventTableWriter();

  // The nine file values of record k (0..3) of demo id `demo` (0..26).
  std::array<int16_t, 9>& Record(uint32_t demo, uint32_t k) { return records_.at(demo * 4 + k); }
  // The five file values of demo id `demo`'s row.
  std::array<int16_t, 5>& Row(uint32_t demo) { return rows_.at(demo); }
  int16_t& Variant(uint32_t model) { return variants_.at(model); }

  // Rows written per table (at most the table's count), and how many of
  // the three tables the container holds.
  uint32_t recordRows = kRecords;
  uint32_t rowRows = kRows;
  uint32_t variantRows = kVariants;
  uint32_t tables = 3;

  std::vector<uint8_t> Build() const;

 private:
  std::vector<std::array<int16_t, 9>> records_;
  std::vector<std::array<int16_t, 5>> rows_;
  std::vector<int16_t> variants_;
};

class DemoCueFileWriter {
 public:
  static constexpr uint32_t kItems = 27;

  DemoCueFileWriter();

  // One vector per item (demo id); a list shortened or lengthened writes
  // that many items.
  std::vector<std::vector<std::array<int16_t, 4>>> heights;
  std::vector<std::vector<std::array<int16_t, 8>>> links;
  std::vector<std::vector<std::array<uint16_t, 8>>> further;
  std::vector<std::vector<std::array<uint16_t, 8>>> linkPairs;

  std::vector<uint8_t> Build() const;
};

}  // namespace datawriters
