/*
 * Generates the contents of files 52 to 64 from the shapes below and a byte pattern computed from
 * file id and position. Part lays a file's content out in table order, Slice yields one sub-file's
 * share of it, and Build packs the slices into containers; they agree because they share FindShape
 * and PartByte. File 59 is the exception and is made of text tables. Replace and Omit only record
 * changes: Build consults the replacements, and BuildAll also skips the omitted ids.
 */
#include "tools/data_writers/edit_files_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {
namespace {

// The shapes of the parts, as the table keeps them.
const std::vector<uint32_t> kPaletteEntries = {256, 256, 15, 14, 10, 18, 10, 8, 9, 11};
const std::vector<uint32_t> kPartTables = {10, 92, 54, 54, 125, 200, 200, 200, 200, 200, 70, 70, 50, 50};
const std::vector<uint32_t> kAtlasTables = {10,  92,  54,  54, 125, 200, 200, 200, 200,
                                            200, 70,  70,  50, 50,  20,  32,  20,  10};
const std::vector<uint32_t> kExtraPartTables = {20, 32, 30, 10, 70};

// Points at one of the static count lists, so copies of a Shape stay valid for the whole run. When
// `grouped` is set, each count applies twice, once per group.
struct Shape {
  const std::vector<uint32_t>* tables;  // records per table (and group)
  uint32_t recordBytes;
  bool grouped;
};

uint32_t PlainSize(int32_t fileId) {
  switch (fileId) {
    case 52: return 120;
    case 53: return 116;
    case 54: return 1500;
    case 60: return 37376;
    case 61: return 9360;
    case 62: return 160;
    default: return 0;
  }
}

// Returns false and leaves *shape untouched for ids without sub-file shapes: the plain files and
// 59. Callers use that result to choose between Part and slices.
bool FindShape(int32_t fileId, Shape* shape) {
  static const std::vector<uint32_t> kFourRecords(4, 1);
  static const std::vector<uint32_t> kTenTables(10, 1);
  switch (fileId) {
    case 55: *shape = {&kPaletteEntries, 3, false}; return true;
    case 56: *shape = {&kPartTables, 26, true}; return true;
    case 57: *shape = {&kExtraPartTables, 30, true}; return true;
    case 58: *shape = {&kAtlasTables, 16, true}; return true;
    case 63: *shape = {&kFourRecords, 47, false}; return true;
    case 64: *shape = {&kTenTables, 200, false}; return true;
    default: return false;
  }
}

void CheckId(int32_t fileId) {
  if (fileId < EditFilesWriter::kFirstFileId || fileId > EditFilesWriter::kLastFileId) {
    throw std::invalid_argument("EditFilesWriter: no edit file " + std::to_string(fileId));
  }
}

Shape ShapeOf(int32_t fileId) {
  CheckId(fileId);
  Shape shape{};
  if (!FindShape(fileId, &shape)) throw std::invalid_argument("EditFilesWriter: file has no slices");
  return shape;
}

// Offset in the part of sub-file `index` of `group`, and its size.
void SliceRange(const Shape& shape, uint32_t index, uint32_t group, uint32_t* offset, uint32_t* size) {
  const std::vector<uint32_t>& tables = *shape.tables;
  if (index >= tables.size() || group >= (shape.grouped ? 2u : 1u)) {
    throw std::invalid_argument("EditFilesWriter: no such slice");
  }
  // In a grouped part both runs of a table lie together, so each earlier table is skipped with two
  // runs. File 56, index 1, group 1: 2 * 10 + 1 * 92 = 112 records, giving offset 112 * 26 = 2912
  // and size 92 * 26 = 2392.
  const uint32_t perTable = shape.grouped ? 2 : 1;
  uint32_t records = 0;
  for (uint32_t t = 0; t < index; ++t) records += perTable * tables[t];
  records += group * tables[index];
  *offset = records * shape.recordBytes;
  *size = tables[index] * shape.recordBytes;
}

std::vector<uint8_t> Container(const std::vector<std::vector<uint8_t>>& subFiles) {
  LinkDataContainerWriter writer(0);
  for (const auto& subFile : subFiles) writer.Add(subFile);
  return writer.Build();
}

}  // namespace

uint8_t EditFilesWriter::PartByte(int32_t fileId, uint32_t k) {
  // The result is taken modulo 256. The k * 7 term alone would repeat every 256 bytes; the (k >>
  // 8) * 13 term shifts each following block. File 52 starts with 229, and its byte 256 is 242.
  return static_cast<uint8_t>(k * 7 + (k >> 8) * 13 + static_cast<uint32_t>(fileId) * 29 + 1);
}

std::vector<uint8_t> EditFilesWriter::Part(int32_t fileId) {
  CheckId(fileId);
  // Stays 0 for file 59, which has neither a plain size nor a shape, so its part comes out empty.
  uint32_t size = PlainSize(fileId);
  Shape shape{};
  if (FindShape(fileId, &shape)) {
    uint32_t records = 0;
    for (uint32_t count : *shape.tables) records += (shape.grouped ? 2 : 1) * count;
    size = records * shape.recordBytes;
  }
  std::vector<uint8_t> part(size);
  for (uint32_t k = 0; k < size; ++k) part[k] = PartByte(fileId, k);
  return part;
}

std::vector<uint8_t> EditFilesWriter::Slice(int32_t fileId, uint32_t index, uint32_t group) {
  uint32_t offset = 0;
  uint32_t size = 0;
  SliceRange(ShapeOf(fileId), index, group, &offset, &size);
  std::vector<uint8_t> slice(size);
  // The pattern runs on from the slice's offset in the part instead of restarting at 0, so the
  // slice equals the same range of Part(fileId).
  for (uint32_t k = 0; k < size; ++k) slice[k] = PartByte(fileId, offset + k);
  return slice;
}

uint32_t EditFilesWriter::SliceOffset(int32_t fileId, uint32_t index, uint32_t group) {
  uint32_t offset = 0;
  uint32_t size = 0;
  SliceRange(ShapeOf(fileId), index, group, &offset, &size);
  return offset;
}

std::vector<uint8_t> EditFilesWriter::TextPackage(uint32_t tables) {
  std::vector<std::vector<uint8_t>> images;
  for (uint32_t t = 0; t < tables; ++t) {
    XLTableWriter writer({0});
    // The inclusive bound gives table t its t + 1 rows: table 2 holds E2.0, E2.1 and E2.2.
    for (uint32_t r = 0; r <= t; ++r) writer.AddRow({"E" + std::to_string(t) + "." + std::to_string(r)});
    images.push_back(writer.Build());
  }
  return Container(images);
}

std::vector<uint8_t> EditFilesWriter::TextFile(const std::vector<std::vector<uint8_t>>& languages) {
  return Container(languages);
}

EditFilesWriter& EditFilesWriter::Replace(int32_t fileId, std::vector<uint8_t> bytes) {
  CheckId(fileId);
  replaced_[fileId] = std::move(bytes);
  return *this;
}

EditFilesWriter& EditFilesWriter::Omit(int32_t fileId) {
  CheckId(fileId);
  // A repeated id does no harm, as BuildAll only asks whether it is present. Build(fileId) still
  // returns the file after this call.
  omitted_.push_back(fileId);
  return *this;
}

std::vector<uint8_t> EditFilesWriter::Build(int32_t fileId) const {
  CheckId(fileId);
  // Replacements come first, so they work for any id, including 59, and are returned unwrapped:
  // the caller supplies the complete file, container included.
  if (auto found = replaced_.find(fileId); found != replaced_.end()) return found->second;
  if (fileId == kTextFileId) return TextFile({TextPackage(kTextTableCount)});
  Shape shape{};
  if (!FindShape(fileId, &shape)) return Part(fileId);
  auto slicesOf = [&](uint32_t group) {
    std::vector<std::vector<uint8_t>> slices;
    for (uint32_t t = 0; t < shape.tables->size(); ++t) slices.push_back(Slice(fileId, t, group));
    return Container(slices);
  };
  if (!shape.grouped) return slicesOf(0);
  // Group 0 must come first, matching the order in which SliceRange places the two runs of a
  // table.
  return Container({slicesOf(0), slicesOf(1)});
}

std::map<int32_t, std::vector<uint8_t>> EditFilesWriter::BuildAll() const {
  std::map<int32_t, std::vector<uint8_t>> files;
  for (int32_t id = kFirstFileId; id <= kLastFileId; ++id) {
    if (std::find(omitted_.begin(), omitted_.end(), id) == omitted_.end()) files[id] = Build(id);
  }
  return files;
}

}  // namespace datawriters
