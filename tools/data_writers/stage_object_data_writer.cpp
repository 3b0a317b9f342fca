/*
 * Writes a 16-byte header and four blocks, each behind a 16-byte prefix that holds its size. Only
 * the group block is built from records; the others pass through unchanged.
 */
#include "tools/data_writers/stage_object_data_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendBlock(std::vector<uint8_t>* out, const std::vector<uint8_t>& block) {
  AppendLe(out, 0, 8);
  AppendLe(out, block.size(), 4);
  AppendLe(out, 0, 4);
  out->insert(out->end(), block.begin(), block.end());
}

std::vector<uint8_t> GroupBlock(const StageObjectDataFile& file) {
  std::vector<uint8_t> out(file.groups.size() * 512, 0);
  for (size_t g = 0; g < file.groups.size(); ++g) {
    const size_t at = g * 512;
    for (size_t s = 0; s < file.groups[g].subEntries.size(); ++s) {
      // Sub-entries start at byte 112 of a record, 48 bytes apart, so eight of them end at 496,
      // within the 512. Sub-entry 2 of group 1 is at 512 + 112 + 96 = 720.
      PutLe(&out, at + 112 + s * 48, file.groups[g].subEntries[s][0], 2);
      PutLe(&out, at + 114 + s * 48, file.groups[g].subEntries[s][1], 2);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> BuildStageObjectDataFile(const StageObjectDataFile& file) {
  std::vector<uint8_t> out;
  // Written low byte first, the default word reads "DJBO" in the file.
  AppendLe(&out, file.magic.value_or(0x4F424A44u), 4);
  AppendLe(&out, file.version.value_or(1), 2);
  AppendLe(&out, file.headerWord6, 2);
  AppendLe(&out, file.groupCountWord.value_or(static_cast<uint16_t>(file.groups.size())), 2);
  AppendLe(&out, file.headerWord10, 2);
  AppendLe(&out, file.keyCount, 2);
  AppendLe(&out, 0, 2);
  AppendBlock(&out, file.entryBlock);
  AppendBlock(&out, GroupBlock(file));
  AppendBlock(&out, file.block3);
  AppendBlock(&out, file.block4);
  return out;
}

}  // namespace datawriters
