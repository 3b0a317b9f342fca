// An XL table image as the record loaders and text getters meet it:
// attached, its shape read, every cell of the first rows and columns read
// through each typed getter, every text walked to its end, and the rows
// read as a record stream until it runs out.
//
// Input: the image.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/xl_probes.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CXLSBinary table;
  const bool sound = table.Attach(size == 0 ? nullptr : data, static_cast<uint32_t>(size));
  volatile uint32_t sink = table.GetRowCount() + table.GetColumnCount() + table.GetRowSize() +
                           table.GetDataOffset() + table.GetDataSize();
  // Getters guard themselves: they are read whatever Attach said.
  for (const uint32_t column : fuzz::XLProbes(table.GetColumnCount())) {
    sink = sink + table.GetColumnWidth(column) + static_cast<uint32_t>(table.GetColumnKind(column));
    for (const uint32_t row : fuzz::XLProbes(table.GetRowCount())) {
      if (const void* cell = table.GetCell(row, column)) {
        uint8_t bytes[4] = {};
        std::memcpy(bytes, cell, table.GetColumnWidth(column));
        sink = sink + bytes[0];
      }
      sink = sink + static_cast<uint32_t>(std::strlen(table.GetString(column, row)));
      sink = sink + static_cast<uint32_t>(table.GetInt32(column, row) + table.GetInt16(column, row) +
                                          table.GetInt8(column, row) + table.GetUInt16(column, row) +
                                          table.GetUInt8(column, row));
      const float value = table.GetFloat(column, row);
      sink = sink + (value == value ? 1u : 0u);
    }
  }
  CArchive rows;
  if (table.OpenRows(&rows) != sound) __builtin_trap();  // the two checks of one image must agree
  uint32_t word = 0;
  while (rows.SerializeDword(&word) != 0) sink = sink + word;
  table.Detach();
  return 0;
}
