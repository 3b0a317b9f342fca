#pragma once
// MasterArchiveWriter: a small but complete archive of the fixed files the
// game data loads at start-up, for tests that run the loads end to end.
//
//   datawriters::MasterArchiveWriter master;
//   master.SetRow(0, 850, characterRowBytes);  // sub-file 0, row 850
//   datawriters::LinkDataArchiveWriter archive = master.Build();
//
// Files written: 0 (a kind-0 container of 25 XL tables, each as many rows
// as its table's record count, zero-filled unless set), 1 (an empty
// container, a place holder for the realm master file), 3 (stratagem
// effects), 47 and 49 (signed 32-bit thousandths), 51 (edit body tables)
// and 30,408..30,411 (gallery tables). The text files 4, 5, 6 and the
// message tables are added through AddFile by the tests that need them.
//
// Master tables are written as byte columns (kind 6) except where a test
// gives the kinds: the loads read rows as records, so only the row shape
// matters to them.

#include <cstdint>
#include <map>
#include <vector>

#include "tools/data_writers/linkdata_archive_writer.h"

namespace datawriters {

struct MasterTableShape {
  uint32_t subFile;
  uint32_t rows;      // the table's record count
  uint32_t rowBytes;  // one serialised record
};

class MasterArchiveWriter {
 public:
  MasterArchiveWriter();

  static const std::vector<MasterTableShape>& Shapes();
  static const MasterTableShape& Shape(uint32_t subFile);

  // Raw bytes of one row of a master sub-file (exactly its row size).
  MasterArchiveWriter& SetRow(uint32_t subFile, uint32_t row, std::vector<uint8_t> bytes);
  // Writes only `rows` rows of a sub-file (fewer than its record count).
  MasterArchiveWriter& SetRowCount(uint32_t subFile, uint32_t rows);
  // Leaves file `id` out of the archive.
  MasterArchiveWriter& Omit(int32_t id);
  // Adds or replaces any other file.
  MasterArchiveWriter& AddFile(int32_t id, std::vector<uint8_t> bytes);
  // Cell `cell` (u16) of stratagem effect row `row`.
  MasterArchiveWriter& SetStratagemEffectCell(uint32_t row, uint32_t cell, int16_t value);
  // Entry i of file 47 or 49.
  MasterArchiveWriter& SetParameter(int32_t fileId, uint32_t i, int32_t value);

  // The image of one master sub-file, of the whole file 0, of file 51.
  std::vector<uint8_t> BuildMasterTable(uint32_t subFile) const;
  std::vector<uint8_t> BuildMasterFile() const;
  std::vector<uint8_t> BuildEditBodyFile() const;
  LinkDataArchiveWriter Build() const;

 private:
  std::vector<uint8_t> BuildMasterTables() const;

  std::map<uint32_t, std::map<uint32_t, std::vector<uint8_t>>> rows_;
  std::map<uint32_t, uint32_t> rowCounts_;
  std::map<int32_t, std::vector<uint8_t>> extraFiles_;
  std::vector<int32_t> omitted_;
  std::vector<std::vector<int16_t>> stratagemCells_;
  std::vector<int32_t> parametersA_;
  std::vector<int32_t> parametersB_;
};

}  // namespace datawriters
