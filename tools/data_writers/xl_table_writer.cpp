/*
 * Checks cells as rows are added, then serialises them in one pass. The column kinds are fixed at
 * construction and set the width of each cell, so the row size and data offset follow from them
 * alone. AddRow rejects bad input before storing it, which lets Build index rows and columns
 * without checking again. Build reserves the header, kinds and rows up front and appends texts
 * behind them. Header overrides are applied last and change only the header bytes, not the layout.
 */
#include "tools/data_writers/xl_table_writer.h"

#include <cstring>
#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {
namespace {

// Width 0 marks a kind without a cell: the column still gets its kind byte but adds nothing to the
// row.
uint32_t KindWidth(uint8_t kind) {
  switch (kind) {
    case 0: case 1: case 4: case 7: return 4;
    case 2: case 5: return 2;
    case 3: case 6: return 1;
    default: return 0;
  }
}

}  // namespace

XLTableWriter::XLTableWriter(std::vector<uint8_t> kinds) : kinds_(std::move(kinds)) {
  if (kinds_.size() > 0xFFFF) throw std::invalid_argument("XL tables hold at most 65535 columns");
}

// All checks come before the push, so a throw leaves the stored rows as they were. Columns of
// kinds above 7 accept only integers here, since a text needs kind 0 and a float kind 7.
XLTableWriter& XLTableWriter::AddRow(std::vector<XLCell> cells) {
  if (cells.size() != kinds_.size()) {
    throw std::invalid_argument("an XL row needs one value per column");
  }
  for (size_t c = 0; c < cells.size(); ++c) {
    const bool text = std::holds_alternative<std::string>(cells[c].value());
    if (text && kinds_[c] != 0) throw std::invalid_argument("a text given for a number column");
    if (text && std::get<std::string>(cells[c].value()).find('\0') != std::string::npos) {
      throw std::invalid_argument("XL texts cannot hold a NUL byte");
    }
    if (std::holds_alternative<float>(cells[c].value()) && kinds_[c] != 7) {
      throw std::invalid_argument("a float given for a column that is not kind 7");
    }
  }
  if (rows_.size() == 0xFFFF) throw std::invalid_argument("XL tables hold at most 65535 rows");
  rows_.push_back(std::move(cells));
  return *this;
}

XLTableWriter& XLTableWriter::SetMagic(uint16_t magic) { magic_ = magic; return *this; }
XLTableWriter& XLTableWriter::SetVersion(uint16_t version) { version_ = version; return *this; }
XLTableWriter& XLTableWriter::SetColumnCount(uint16_t count) { columnCount_ = count; return *this; }
XLTableWriter& XLTableWriter::SetRowCount(uint16_t count) { rowCount_ = count; return *this; }
XLTableWriter& XLTableWriter::SetRowSize(uint16_t size) { rowSize_ = size; return *this; }
XLTableWriter& XLTableWriter::SetDataOffset(uint32_t offset) { dataOffset_ = offset; return *this; }

uint32_t XLTableWriter::RowSize() const {
  return ColumnOffset(static_cast<uint32_t>(kinds_.size()));
}

uint32_t XLTableWriter::DataOffset() const {
  // Rounds the kind count up to a multiple of 4: 5 kinds take 8 bytes and give 24, while 4 kinds
  // stay at 4 and give 20.
  return 16 + ((static_cast<uint32_t>(kinds_.size()) + 3) & ~3u);
}

// Sums the widths before the column; for kinds {0, 2, 3} the offsets are 0, 4 and 6. Passing the
// column count gives the full row size, 7, which is how RowSize uses it.
uint32_t XLTableWriter::ColumnOffset(uint32_t column) const {
  uint32_t offset = 0;
  for (uint32_t c = 0; c < column && c < kinds_.size(); ++c) offset += KindWidth(kinds_[c]);
  return offset;
}

// Replays the order in which Build appends texts, so the two must change together. With kinds {0,
// 2} and rows holding "first" and "second", the rows take 12 bytes, so the texts start at 12 and
// 12 + 5 + 4 = 21. Adding a row later shifts these results.
uint32_t XLTableWriter::TextOffset(uint32_t row, uint32_t column) const {
  uint32_t offset = static_cast<uint32_t>(rows_.size()) * RowSize();
  for (uint32_t r = 0; r < rows_.size(); ++r) {
    for (uint32_t c = 0; c < kinds_.size(); ++c) {
      const auto& value = rows_[r][c].value();
      if (!std::holds_alternative<std::string>(value)) continue;
      if (r == row && c == column) return offset;
      offset += static_cast<uint32_t>(std::get<std::string>(value).size()) + 4;
    }
  }
  throw std::invalid_argument("no text in that cell");
}

std::vector<uint8_t> XLTableWriter::Build() const {
  const uint32_t rowSize = RowSize();
  const uint32_t dataOffset = DataOffset();
  if (rowSize > 0xFFFF) throw std::invalid_argument("an XL row holds at most 65535 bytes");
  // Every row cell exists before the first text is appended, so the end of the vector is always
  // where the next text goes.
  std::vector<uint8_t> out(dataOffset + rows_.size() * rowSize, 0);
  for (size_t c = 0; c < kinds_.size(); ++c) out[16 + c] = kinds_[c];
  for (size_t c = kinds_.size(); 16 + c < dataOffset; ++c) out[16 + c] = 0xFF;

  for (size_t r = 0; r < rows_.size(); ++r) {
    // The cell's place in the row is summed as the columns pass; asking
    // ColumnOffset for every cell is quadratic in the columns.
    uint32_t columnOffset = 0;
    for (uint32_t c = 0; c < kinds_.size(); ++c) {
      const uint32_t width = KindWidth(kinds_[c]);
      const size_t at = dataOffset + r * rowSize + columnOffset;
      columnOffset += width;
      if (width == 0) continue;
      const auto& value = rows_[r][c].value();
      if (const auto* text = std::get_if<std::string>(&value)) {
        // Must be taken before the insert below, while the size still marks the text's start.
        const uint32_t offset = static_cast<uint32_t>(out.size()) - dataOffset;
        PutLe(&out, at, offset, 4);
        out.insert(out.end(), text->begin(), text->end());
        out.insert(out.end(), 4, 0);
      } else if (const auto* number = std::get_if<float>(&value)) {
        // Copies the float's bit pattern rather than converting its value: 1.0f is stored as
        // 0x3F800000.
        uint32_t bits;
        std::memcpy(&bits, number, 4);
        PutLe(&out, at, bits, 4);
      } else {
        PutLe(&out, at, static_cast<uint64_t>(std::get<int64_t>(value)), width);
      }
    }
  }

  const uint32_t length = static_cast<uint32_t>(out.size());
  PutLe(&out, 0, magic_, 2);
  PutLe(&out, 2, version_, 2);
  PutLe(&out, 4, length > 0xFFFF ? 0xFFFF : length, 2);
  // The narrowing casts here lose nothing, because the constructor, AddRow and the row size check
  // above keep all three values within 16 bits. An override of 0 still counts as set.
  PutLe(&out, 6, columnCount_.value_or(static_cast<uint16_t>(kinds_.size())), 2);
  PutLe(&out, 8, rowCount_.value_or(static_cast<uint16_t>(rows_.size())), 2);
  PutLe(&out, 10, rowSize_.value_or(static_cast<uint16_t>(rowSize)), 2);
  PutLe(&out, 12, dataOffset_.value_or(dataOffset), 4);
  return out;
}

}  // namespace datawriters
