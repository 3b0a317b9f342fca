/*
 * Reads typed cells and texts straight out of a table image that the caller keeps alive. The
 * attached pointer and its size are the only state: no header is cached, so shape queries and cell
 * reads copy it out again and cope with an image that failed Attach or came in through SetImage.
 * Cell reads go through CellOffset, which turns row, column and expected kind into a checked byte
 * offset or -1. The numeric getters then copy the bytes out in ReadCell, while GetString follows
 * the stored offset to the text. OpenRows repeats the tests of Attach before handing the rows to
 * an archive.
 */
#include "game/data/tables/xls_binary.h"

#include <bit>
#include <cstring>

#include "game/data/tables/serial_stream.h"

static_assert(std::endian::native == std::endian::little, "XL images are read in place");

namespace {

// Handed out for every text that cannot be read; callers compare contents.
constexpr char kEmptyText[] = "";

// Bytes of the kind array: one per column, padded to a multiple of 4.
uint64_t KindBytes(uint32_t columnCount) { return (uint64_t{columnCount} + 3) & ~uint64_t{3}; }

}  // namespace

uint32_t GetXLKindWidth(uint32_t kind) {
  switch (kind) {
    case XL_KIND_TEXT:
    case XL_KIND_INT32:
    case XL_KIND_UINT32:
    case XL_KIND_FLOAT:
      return 4;
    case XL_KIND_INT16:
    case XL_KIND_UINT16:
      return 2;
    case XL_KIND_INT8:
    case XL_KIND_UINT8:
      return 1;
    default:
      return 0;
  }
}

CXLSBinary::~CXLSBinary() = default;

// ---------------------------------------------------------- attaching ---

bool CXLSBinary::Attach(const void* image, uint32_t imageSize) {
  if (image == nullptr) return false;
  image_ = static_cast<const uint8_t*>(image);
  imageSize_ = imageSize;
  XLHeader header;
  if (!ReadHeader(&header)) return false;
  return header.magic == kXLMagic && header.version == kXLVersion && IsSound(header);
}

void CXLSBinary::SetImage(const void* image, uint32_t imageSize) {
  if (image == nullptr) return;
  image_ = static_cast<const uint8_t*>(image);
  imageSize_ = imageSize;
}

void CXLSBinary::Detach() {
  image_ = nullptr;
  imageSize_ = 0;
}

bool CXLSBinary::ReadHeader(XLHeader* header) const {
  if (image_ == nullptr || imageSize_ < kXLHeaderBytes) return false;
  // Copied rather than cast, so the image may start at any address, whatever alignment XLHeader
  // needs.
  std::memcpy(header, image_, sizeof(XLHeader));
  return true;
}

// The kinds and every row lie inside the image. Cells are still checked one
// by one on reading, since a row size smaller than the sum of the widths
// lets the last row's cells run on.
bool CXLSBinary::IsSound(const XLHeader& header) const {
  // The padding counts too: 5 columns take 8 kind bytes, so such an image needs at least 16 + 8 =
  // 24 bytes.
  if (kXLHeaderBytes + KindBytes(header.columnCount) > imageSize_) return false;
  // Summed in 64 bits, since a large data offset plus the rows could wrap in 32 bits and seem to
  // fit.
  const uint64_t rowsEnd =
      uint64_t{header.dataOffset} + uint64_t{header.rowCount} * uint64_t{header.rowSize};
  return rowsEnd <= imageSize_;
}

// -------------------------------------------------------- cell access ---

int64_t CXLSBinary::CellOffset(uint32_t row, uint32_t column, int32_t kind) const {
  XLHeader header;
  if (!ReadHeader(&header)) return -1;
  if (row >= header.rowCount || column >= header.columnCount) return -1;
  // Only the kinds up to this column need to be inside the image.
  if (uint64_t{kXLHeaderBytes} + column + 1 > imageSize_) return -1;
  const uint8_t* kinds = image_ + kXLHeaderBytes;
  // A negative `kind` accepts any column; GetCell passes -1 for that.
  if (kind >= 0 && kinds[column] != kind) return -1;
  uint64_t offset = 0;
  // Cells are packed without alignment: with kinds 3, 1, 2 the third cell starts at 1 + 4 = 5.
  // That is why readers copy cells instead of casting the address.
  for (uint32_t i = 0; i < column; ++i) offset += GetXLKindWidth(kinds[i]);
  const uint64_t cell =
      uint64_t{header.dataOffset} + uint64_t{row} * uint64_t{header.rowSize} + offset;
  // A zero-width column needs no bytes here, so a caller of GetCell has to look at GetColumnWidth
  // before reading.
  if (cell + GetXLKindWidth(kinds[column]) > imageSize_) return -1;
  return static_cast<int64_t>(cell);
}

const void* CXLSBinary::GetCell(uint32_t row, uint32_t column) const {
  const int64_t cell = CellOffset(row, column, -1);
  return cell < 0 ? nullptr : image_ + cell;
}

template <typename T>
T CXLSBinary::ReadCell(uint32_t column, uint32_t row, uint8_t kind) const {
  // CellOffset checked the width of `kind`, not sizeof(T), so T must be exactly as wide as that
  // kind.
  const int64_t cell = CellOffset(row, column, kind);
  if (cell < 0) return T{};
  T value;
  std::memcpy(&value, image_ + cell, sizeof(T));
  return value;
}

const char* CXLSBinary::GetString(uint32_t column, uint32_t row) const {
  const int64_t cell = CellOffset(row, column, XL_KIND_TEXT);
  if (cell < 0) return kEmptyText;
  uint32_t offset;
  std::memcpy(&offset, image_ + cell, sizeof(offset));
  XLHeader header;
  // The result can be ignored: CellOffset has just read the same header successfully.
  ReadHeader(&header);
  // With a data offset of 32, a stored offset of 100 means byte 132 of the image.
  const uint64_t text = uint64_t{header.dataOffset} + offset;
  if (text >= imageSize_) return kEmptyText;
  const char* start = reinterpret_cast<const char*>(image_ + text);
  // A text whose terminator is missing would be read past the image.
  if (std::memchr(start, 0, imageSize_ - text) == nullptr) return kEmptyText;
  return start;
}

int32_t CXLSBinary::GetInt32(uint32_t column, uint32_t row) const {
  return ReadCell<int32_t>(column, row, XL_KIND_INT32);
}

int16_t CXLSBinary::GetInt16(uint32_t column, uint32_t row) const {
  return ReadCell<int16_t>(column, row, XL_KIND_INT16);
}

int8_t CXLSBinary::GetInt8(uint32_t column, uint32_t row) const {
  return ReadCell<int8_t>(column, row, XL_KIND_INT8);
}

uint16_t CXLSBinary::GetUInt16(uint32_t column, uint32_t row) const {
  return ReadCell<uint16_t>(column, row, XL_KIND_UINT16);
}

uint8_t CXLSBinary::GetUInt8(uint32_t column, uint32_t row) const {
  return ReadCell<uint8_t>(column, row, XL_KIND_UINT8);
}

float CXLSBinary::GetFloat(uint32_t column, uint32_t row) const {
  return ReadCell<float>(column, row, XL_KIND_FLOAT);
}

// -------------------------------------------------------- table shape ---

uint32_t CXLSBinary::GetColumnWidth(uint32_t column) const {
  const int32_t kind = GetColumnKind(column);
  return kind < 0 ? 0 : GetXLKindWidth(static_cast<uint32_t>(kind));
}

uint32_t CXLSBinary::GetRowCount() const {
  XLHeader header;
  return ReadHeader(&header) ? header.rowCount : 0;
}

uint32_t CXLSBinary::GetColumnCount() const {
  XLHeader header;
  return ReadHeader(&header) ? header.columnCount : 0;
}

uint32_t CXLSBinary::GetRowSize() const {
  XLHeader header;
  return ReadHeader(&header) ? header.rowSize : 0;
}

uint32_t CXLSBinary::GetDataOffset() const {
  XLHeader header;
  return ReadHeader(&header) ? header.dataOffset : 0;
}

uint32_t CXLSBinary::GetDataSize() const {
  XLHeader header;
  if (!ReadHeader(&header)) return 0;
  // Both factors are 16 bits wide, so the product is at most 65535 x 65535 = 4294836225 and fits
  // in 32 bits.
  return uint32_t{header.rowCount} * uint32_t{header.rowSize};
}

int32_t CXLSBinary::GetColumnKind(uint32_t column) const {
  XLHeader header;
  if (!ReadHeader(&header) || column >= header.columnCount) return -1;
  // The column count alone is not enough, as SetImage accepts images whose kinds run past the end.
  if (uint64_t{kXLHeaderBytes} + column >= imageSize_) return -1;
  return image_[kXLHeaderBytes + column];
}

// ----------------------------------------------------- rows as records ---

bool CXLSBinary::OpenRows(CArchive* archive) const {
  if (archive == nullptr) return false;
  // Comes before the tests, so that a refused table does not leave an earlier stream open.
  archive->Reset();
  XLHeader header;
  if (!ReadHeader(&header) || header.magic != kXLMagic || header.version != kXLVersion ||
      !IsSound(header)) {
    return false;
  }
  return archive->OpenTable(image_ + header.dataOffset, GetDataSize());
}
