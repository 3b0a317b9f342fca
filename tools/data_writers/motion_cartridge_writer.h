#pragma once
// The motion cartridge writer: a container of 13 sub-files holding the
// motion records of one cartridge, their tables and the "_A2G" motion files
// they name, as the actor motion manager builds cartridges from them.
//
// Layout written (every word little-endian, every container a count word
// and (offset, size) pairs counted from the container's first byte):
//
//   0   header of 16-bit words: 2 motion count N; 4/5 P2 count and record
//       size; 6/7 P3; 8/9 P4; 10 P5 count; 11 length of all per-motion
//       lists; 16 + i the size in words of motion i's index block. The
//       index blocks follow at 32 + 2N rounded up to 16 bytes, each: P2,
//       P3 and P4 counts (a motion's records follow the previous motion's
//       in each table), the list length, then the list's P5 indices
//   1   N motion records of 32 bytes (16-bit id at byte 12)
//   2-4 P2, P3 and P4 records at their record sizes
//   5   P5 records of sixteen 16-bit fields
//   6   per motion {first motion id, link id, third id} (12 bytes), or
//       without the third id (8 bytes)
//   7   container of the motion files
//   8   the shared blob
//   9   container, per motion: items of four words, a link count and that
//       many (first word, second word) links
//   10  container, per motion: 40-byte records
//   11  container, per motion: pairs of a 28-byte and a 34-byte record
//   12  container, per motion: 32-bit references
//
// Broken files: any sub-file can be replaced by given bytes and the header
// words overridden after the layout is computed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace datawriters {

struct MotionCartridgeItem {
  std::array<uint32_t, 4> words = {};
  std::vector<std::pair<uint32_t, uint32_t>> links;
};

struct MotionCartridgeMotion {
  uint16_t id = 0;  // written at byte 12 of the record
  std::array<uint8_t, 32> record = {};
  int32_t firstId = -1;  // motion file indices, -1 none
  int32_t linkId = -1;
  int32_t thirdId = -1;
  uint16_t p2Count = 0;
  uint16_t p3Count = 0;
  uint16_t p4Count = 0;
  std::vector<uint16_t> list;  // P5 indices
  std::vector<MotionCartridgeItem> items;
  std::vector<std::array<uint8_t, 40>> p10;
  std::vector<std::pair<std::array<uint8_t, 28>, std::array<uint8_t, 34>>> pairs;
  std::vector<uint32_t> references;
};

struct MotionCartridgeFile {
  std::vector<std::vector<uint8_t>> motionFiles;
  std::vector<MotionCartridgeMotion> motions;
  uint16_t p2Size = 160;
  std::vector<std::vector<uint8_t>> p2;  // each p2Size bytes
  uint16_t p3Size = 32;
  std::vector<std::vector<uint8_t>> p3;
  uint16_t p4Size = 32;
  std::vector<std::vector<uint8_t>> p4;
  std::vector<std::array<uint16_t, 16>> p5;
  std::vector<uint8_t> sharedBlob;
  bool shortLinks = false;  // 8-byte link entries
  // Overrides.
  std::map<uint32_t, std::vector<uint8_t>> subFiles;  // replaces sub-file n
  std::map<uint32_t, uint16_t> headerWords;           // replaces header word n
};

// A 160-byte P2 record naming motion file `motionId` (flag bit 0x20 set
// when `named`), and a 32-byte P4 record naming four motion files.
std::vector<uint8_t> MotionCartridgeP2Record(int32_t motionId, bool named);
std::vector<uint8_t> MotionCartridgeP4Record(const std::array<int32_t, 4>& motionIds);

std::vector<uint8_t> BuildMotionCartridge(const MotionCartridgeFile& file);

// Three motions over two "_A2G" files: motion 0 (id 500) plays file 0 and
// chains to motion 1 (id 501, file 1, second motion file 0); motion 2 (id
// 502) names no file. Every table has records, spread over the motions.
MotionCartridgeFile SampleMotionCartridge();

}  // namespace datawriters
