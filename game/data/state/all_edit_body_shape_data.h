#pragma once
// CAllEditBodyShapeData: the officer editor's body tables, copied once from
// the XL tables of the body-table container, and the loaders that fill it.
//
// Sections: the four tables, the holder, the loaders.
//
// Every cell is a float; an XL column of any kind but float stores 0.0.
// The loaders refuse a table with more rows than its destination holds, so
// a damaged or newer table can never write past the holder; a refused
// table leaves its destination as it was.

#include <cstdint>

class LinkDataContainer;

// ------------------------------------------------------------ the tables

inline constexpr uint32_t kEditBodyShapeTableCount = 12;
inline constexpr uint32_t kEditBodyShapeRows = 112;
inline constexpr uint32_t kEditBodyShapeColumns = 9;
inline constexpr uint32_t kEditBodySizeTableCount = 4;
inline constexpr uint32_t kEditBodySizeRows = 111;  // one row per body part
inline constexpr uint32_t kEditBodySizeColumns = 6;
inline constexpr uint32_t kEditPartsSizeTableCount = 4;
inline constexpr uint32_t kEditPartsSizeColumns = 9;
inline constexpr uint32_t kEditPartsSizeRows = 50;
// The plain table's rows follow its source table; the holder keeps room
// for this many and refuses a larger table.
inline constexpr uint32_t kEditBodyExtraRows = 128;
inline constexpr uint32_t kEditBodyExtraColumns = 9;

// Rows of nine floats: three triples.
class CEditBodyShapeData {
 public:
  CEditBodyShapeData() = default;
  virtual ~CEditBodyShapeData();

  float rows[kEditBodyShapeRows][kEditBodyShapeColumns] = {};
};

// Rows of six floats: two triples.
class CEditBodySizeData {
 public:
  CEditBodySizeData() = default;
  virtual ~CEditBodySizeData();

  float rows[kEditBodySizeRows][kEditBodySizeColumns] = {};
};

// Four sub-tables of nine-float rows kept back to back: 10, 5, 30 and 5
// rows; sub-table k starts at row GetEditPartsSizeFirstRow(k).
class CEditPartsSizeData {
 public:
  CEditPartsSizeData() = default;
  virtual ~CEditPartsSizeData();

  float rows[kEditPartsSizeRows][kEditPartsSizeColumns] = {};
};

// Rows of sub-table k (0..3), 0 for any other k.
uint32_t GetEditPartsSizeRowCount(uint32_t k);
// First row of sub-table k inside CEditPartsSizeData::rows; 50 past k = 3.
uint32_t GetEditPartsSizeFirstRow(uint32_t k);

// ------------------------------------------------------------ the holder

// Members are constructed in declaration order and destroyed the other
// way round, which is the order the editor relies on.
class CAllEditBodyShapeData {
 public:
  CAllEditBodyShapeData() = default;
  virtual ~CAllEditBodyShapeData();

  CEditBodyShapeData shape[kEditBodyShapeTableCount];
  CEditBodySizeData size[kEditBodySizeTableCount];
  CEditPartsSizeData partsSize;
  float extra[kEditBodyExtraRows][kEditBodyExtraColumns] = {};
  // Rows the last accepted plain table had.
  uint32_t extraRowCount = 0;
};

// Every row of the twelve shape tables set to zero.
void ClearShapeTables(CAllEditBodyShapeData* holder);

// ----------------------------------------------------------- the loaders
// Each reads an XL table image of `imageSize` bytes and returns true when
// it was copied. False, destination unchanged, for a null image or
// destination, an image that is not a sound XL table, or a table with
// more rows than the destination holds.

// Rows 0..111, columns 0..8. Rows past the table's own row count are
// zeroed rather than read from beyond it.
bool LoadEditBodyShapeTable(const void* image, uint32_t imageSize, CEditBodyShapeData* table);

// Rows 0..110, columns 0..5, with the same rule for missing rows.
bool LoadEditBodySizeTable(const void* image, uint32_t imageSize, CEditBodySizeData* table);

// Sub-table k from sub-file k of `container` (the container's record
// already undoes a byte-reversed offset table), as many rows as that
// table has; rows it lacks keep their values. Every sub-table that can be
// copied is copied; the result is false when any of the four was refused
// or missing.
bool LoadEditPartsSizeTables(const LinkDataContainer& container, CEditPartsSizeData* table);

// The plain table: as many rows as the table has, into `holder->extra`;
// `holder->extraRowCount` becomes that count.
bool LoadEditBodyExtraTable(const void* image, uint32_t imageSize, CAllEditBodyShapeData* holder);
