#pragma once
// CXLSBinary: a typed reader over an XL table image, read in place.
//
// Sections: image layout (header record, column kinds), the reader
// (attaching, cell access, typed readers, table shape, rows as records).
//
// An image is a 16-byte header, one kind byte per column padded with 0xFF
// to a multiple of 4, fixed-size rows from the data offset on, and a text
// area after the rows. Text cells hold u32 offsets counted from the first
// row, not from the start of the image.
//
// The reader never copies, owns or frees its image. Images come from the
// archive and the header's own length field is only 16 bits wide, so the
// caller passes the real image size and every access is checked against
// it: a row, column, cell or text outside the image reads as 0, 0.0 or the
// empty text, and GetCell gives null.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr uint16_t kXLMagic = 0x4C58;  // the bytes "XL"
inline constexpr uint16_t kXLVersion = 19;
inline constexpr uint32_t kXLHeaderBytes = 16;

// The header at the start of every image, little-endian.
struct XLHeader {
  uint16_t magic;
  uint16_t version;
  uint16_t totalLength;  // never read: images may be longer than 64 KiB
  uint16_t columnCount;
  uint16_t rowCount;
  uint16_t rowSize;
  uint32_t dataOffset;  // from the start of the image to the first row
};
static_assert(sizeof(XLHeader) == 16);
static_assert(offsetof(XLHeader, columnCount) == 6);
static_assert(offsetof(XLHeader, rowSize) == 10);
static_assert(offsetof(XLHeader, dataOffset) == 12);

// Column kinds; 8 to 255 are columns without a cell (zero width).
enum XL_KIND_ID : uint8_t {
  XL_KIND_TEXT = 0,    // u32 offset of a NUL-terminated text
  XL_KIND_INT32 = 1,
  XL_KIND_INT16 = 2,
  XL_KIND_INT8 = 3,
  XL_KIND_UINT32 = 4,  // no reader of its own: read through GetCell
  XL_KIND_UINT16 = 5,
  XL_KIND_UINT8 = 6,
  XL_KIND_FLOAT = 7,
};

// Cell width of a column kind: 4, 2 or 1, and 0 for kinds above 7.
uint32_t GetXLKindWidth(uint32_t kind);

class CXLSBinary {
 public:
  CXLSBinary() = default;
  // Leaves the image alone: it belongs to whoever loaded it.
  virtual ~CXLSBinary();

  // Attaches `image` of `imageSize` bytes. A null image: false, the current
  // one kept. Otherwise the image is attached whatever the result, and the
  // result is true when the magic is "XL", the version 19, and the header,
  // the column kinds and all rows lie inside the image.
  bool Attach(const void* image, uint32_t imageSize);
  // Attaches a non-null image without testing it; null keeps the current.
  void SetImage(const void* image, uint32_t imageSize);
  // A caller done with an image detaches it before freeing it.
  void Detach();

  const uint8_t* GetImage() const { return image_; }
  uint32_t GetImageSize() const { return imageSize_; }

  // Address of a cell, or null when there is no table, the row or column
  // is past the table, or the cell runs past the image. The column offset
  // is recomputed on every call.
  const void* GetCell(uint32_t row, uint32_t column) const;

  // The text of a kind-0 cell, pointing into the image; the empty text
  // without a table, for another kind, or when the offset or the text's
  // terminator lies outside the image.
  const char* GetString(uint32_t column, uint32_t row) const;

  // The cell as stored, sign- or zero-extended by the return type; 0 (0.0)
  // without a table, when the column's kind differs or out of range.
  int32_t GetInt32(uint32_t column, uint32_t row) const;    // kind 1
  int16_t GetInt16(uint32_t column, uint32_t row) const;    // kind 2
  int8_t GetInt8(uint32_t column, uint32_t row) const;      // kind 3
  uint16_t GetUInt16(uint32_t column, uint32_t row) const;  // kind 5
  uint8_t GetUInt8(uint32_t column, uint32_t row) const;    // kind 6
  float GetFloat(uint32_t column, uint32_t row) const;      // kind 7

  // Shape of the attached table; 0 without one (or with a header that does
  // not fit in the image).
  uint32_t GetColumnWidth(uint32_t column) const;
  uint32_t GetRowCount() const;
  uint32_t GetColumnCount() const;
  uint32_t GetRowSize() const;
  uint32_t GetDataOffset() const;
  uint32_t GetDataSize() const;  // row count x row size
  // The column's kind byte; -1 without a table or past the column count.
  int32_t GetColumnKind(uint32_t column) const;

  // Points `archive` read-only at the rows (mode 1, size row count x row
  // size) so that a record serialiser can read them one after another.
  // False, and the archive left closed, when the table would not pass
  // Attach.
  bool OpenRows(CArchive* archive) const;

 private:
  bool ReadHeader(XLHeader* header) const;
  bool IsSound(const XLHeader& header) const;
  // Image offset of a cell of `kind`, or -1 when it does not exist.
  int64_t CellOffset(uint32_t row, uint32_t column, int32_t kind) const;
  template <typename T>
  T ReadCell(uint32_t column, uint32_t row, uint8_t kind) const;

  const uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
};
