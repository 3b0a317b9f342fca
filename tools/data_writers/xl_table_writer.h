#pragma once
// XLTableWriter: builds the exact bytes of an XL table image (test
// fixtures, tools).
//
//   datawriters::XLTableWriter writer({0, 2});  // a text and an int16 column
//   writer.AddRow({"first", -1}).AddRow({"second", 300});
//   std::vector<uint8_t> image = writer.Build();
//
// Layout written: the 16-byte header, one kind byte per column padded with
// 0xFF to a multiple of 4, the rows packed in column order from the data
// offset on, then the texts in row order (and column order within a row),
// each followed by four zero bytes. Text cells hold the text's offset from
// the first row. An integer given for a text column is stored as that raw
// offset, which is how a fixture points a text outside the image. Columns
// of kinds above 7 have no cell; their value is ignored.
//
// The header fields can be overridden to build broken images; a truncated
// image is made by shortening the result. The length at offset 4 is the
// image length, held at 0xFFFF for images longer than that (readers never
// use it).
//
// Misuse (a row of the wrong length, a text for a number column) throws
// std::invalid_argument: a wrong call is a bug in the fixture or tool that
// makes it, never a fault of outside data.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace datawriters {

// One cell: an integer (stored truncated to the column's width; for a
// kind-7 column, the float's raw bits), a float, or a text (any bytes but
// NUL).
class XLCell {
 public:
  XLCell(int value) : value_(int64_t{value}) {}  // NOLINT: implicit on purpose
  XLCell(int64_t value) : value_(value) {}
  XLCell(uint32_t value) : value_(int64_t{value}) {}
  XLCell(float value) : value_(value) {}
  XLCell(double value) : value_(static_cast<float>(value)) {}
  XLCell(const char* text) : value_(std::string(text)) {}
  XLCell(std::string text) : value_(std::move(text)) {}

  const std::variant<int64_t, float, std::string>& value() const { return value_; }

 private:
  std::variant<int64_t, float, std::string> value_;
};

class XLTableWriter {
 public:
  explicit XLTableWriter(std::vector<uint8_t> kinds);

  XLTableWriter& AddRow(std::vector<XLCell> cells);

  // Overrides of the header fields the writer would compute.
  XLTableWriter& SetMagic(uint16_t magic);
  XLTableWriter& SetVersion(uint16_t version);
  XLTableWriter& SetColumnCount(uint16_t count);
  XLTableWriter& SetRowCount(uint16_t count);
  XLTableWriter& SetRowSize(uint16_t size);
  XLTableWriter& SetDataOffset(uint32_t offset);

  // What the writer computes from the columns and rows.
  uint32_t RowSize() const;      // sum of the column widths
  uint32_t DataOffset() const;   // 16 + kinds padded to 4
  uint32_t ColumnOffset(uint32_t column) const;
  // Offset (from the first row) the text of a cell gets in Build().
  uint32_t TextOffset(uint32_t row, uint32_t column) const;

  std::vector<uint8_t> Build() const;

 private:
  std::vector<uint8_t> kinds_;
  std::vector<std::vector<XLCell>> rows_;
  uint16_t magic_ = 0x4C58;
  uint16_t version_ = 19;
  std::optional<uint16_t> columnCount_;
  std::optional<uint16_t> rowCount_;
  std::optional<uint16_t> rowSize_;
  std::optional<uint32_t> dataOffset_;
};

}  // namespace datawriters
