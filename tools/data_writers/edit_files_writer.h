#pragma once
// EditFilesWriter: the edit table's data files 52..64 as their loaders read
// them (test fixtures, tools).
//
//   datawriters::EditFilesWriter edit;
//   edit.Replace(53, floatBytes).Omit(62);
//   for (auto& [id, bytes] : edit.BuildAll()) archive.AddStored(id, bytes);
//
// Every file but 59 fills one part of the table; the part's bytes, as the
// table keeps them, are PartByte(file, k) for k = 0, 1, ... (a grouped part
// keeps each table's group-0 run, then its group-1 run, table after table).
// Files written:
//   52, 53, 54, 60, 61, 62  the part's bytes as they are (120, 116, 1,500,
//                           37,376, 9,360 and 160 bytes)
//   55                      a container of the 10 palettes (entries x 3)
//   56, 57, 58              a container of two groups, each a container of
//                           the group's tables (14 tables of 26-byte records,
//                           5 of 30-byte records, 18 of 16-byte cells)
//   59                      a container of one language whose entry is a
//                           container of 13 XL tables; table t has t + 1
//                           rows whose text column reads "E<t>.<row>"
//   63, 64                  a container of 4 records of 47 bytes, of 10
//                           tables of 200 bytes
// Containers are kind 0, every sub-file where the previous one ends.
//
// Broken files: Replace a file with any bytes, Omit it, or build it from
// the pieces below (Slice, TextPackage, TextFile) with the container writer.
// An id outside 52..64 or a slice that does not exist throws
// std::invalid_argument: a bug of the fixture, not of outside data.

#include <cstdint>
#include <map>
#include <vector>

namespace datawriters {

class EditFilesWriter {
 public:
  static constexpr int32_t kFirstFileId = 52;
  static constexpr int32_t kLastFileId = 64;
  static constexpr int32_t kTextFileId = 59;
  static constexpr uint32_t kTextTableCount = 13;

  // Byte k of the part file `fileId` fills.
  static uint8_t PartByte(int32_t fileId, uint32_t k);
  // The whole part (empty for file 59).
  static std::vector<uint8_t> Part(int32_t fileId);
  // Sub-file `index` of group `group` (grouped files 56..58), or sub-file
  // `index` (files 55, 63, 64; group 0).
  static std::vector<uint8_t> Slice(int32_t fileId, uint32_t index, uint32_t group);
  // Where that slice lies in the part.
  static uint32_t SliceOffset(int32_t fileId, uint32_t index, uint32_t group);
  // A text package of `tables` numbered XL tables, and file 59 holding the
  // given packages as its language entries.
  static std::vector<uint8_t> TextPackage(uint32_t tables);
  static std::vector<uint8_t> TextFile(const std::vector<std::vector<uint8_t>>& languages);

  EditFilesWriter& Replace(int32_t fileId, std::vector<uint8_t> bytes);
  EditFilesWriter& Omit(int32_t fileId);
  // The sound file `fileId`, unless replaced.
  std::vector<uint8_t> Build(int32_t fileId) const;
  // Every file not omitted, by id.
  std::map<int32_t, std::vector<uint8_t>> BuildAll() const;

 private:
  std::map<int32_t, std::vector<uint8_t>> replaced_;
  std::vector<int32_t> omitted_;
};

}  // namespace datawriters
