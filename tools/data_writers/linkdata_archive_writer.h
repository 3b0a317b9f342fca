#pragma once
// LinkDataArchiveWriter: builds the exact bytes of an archive pair, the
// index "LINKDATA.IDX" and the data file "LINKDATA0.BIN" (test
// fixtures, the demo archive); and BuildCompressedEntry, the stored bytes of one compressed
// entry.
//
//   datawriters::LinkDataArchiveWriter writer;
//   writer.AddStored(5, Pattern(100)).AddCompressed(6, Pattern(70000), 0x8000);
//   sandbox.WriteFile("data/LINKDATA.IDX", ToString(writer.BuildIndex()));
//   sandbox.WriteFile("data/LINKDATA0.BIN", ToString(writer.BuildData()));
//
// Layout written: the index holds 75,607 entries of 32 bytes (position,
// unpacked size, stored size, compressed flag; all u64, little-endian),
// zero for every id not added. Entries lie in the data file in the order
// added, each starting at the next multiple of 128 (padding bytes 0).
//
// A compressed entry: u32 block size B, u32 block count N, u32 total T,
// N u32 packed sizes; block 0 at (12 + 4 N) rounded up to 128, each block
// taking its packed size rounded up to 128. A zlib block is a u32 length L
// and L bytes of a zlib stream; it is used where 4 + L is below the block's
// size, else the block is stored (packed size = unpacked size). Per block
// the mode can be forced and the packed size raised (zero bytes fill the
// rest of the block).
//
// Broken pairs: any index field can be overridden after layout, and the
// results are plain vectors to shorten or patch.
//
// Misuse (an id outside 0..75,606, block size 0, a forced zlib block that
// is not smaller than its data, a packed size below what the block needs)
// throws std::invalid_argument: a wrong call is a bug in the fixture or
// tool that makes it, never a fault of outside data.

#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

struct LinkDataBlockOption {
  enum class Mode { kAuto, kStored, kZlib };
  Mode mode = Mode::kAuto;
  // 0: as small as the block allows.
  uint32_t packedSize = 0;
};

// The stored bytes of a compressed entry of `data` in blocks of
// `blockSize`. `options` applies to blocks 0, 1, ... (missing ones: kAuto).
std::vector<uint8_t> BuildCompressedEntry(const std::vector<uint8_t>& data, uint32_t blockSize,
                                          const std::vector<LinkDataBlockOption>& options = {});

class LinkDataArchiveWriter {
 public:
  static constexpr int32_t kFileCount = 75607;
  static constexpr uint32_t kEntryBytes = 32;
  static constexpr uint32_t kAlignment = 128;

  struct IndexEntry {
    uint64_t position = 0;
    uint64_t unpackedSize = 0;
    uint64_t storedSize = 0;
    uint64_t compressed = 0;
  };

  // A stored file.
  LinkDataArchiveWriter& AddStored(int32_t id, std::vector<uint8_t> bytes);
  // A compressed file (see BuildCompressedEntry).
  LinkDataArchiveWriter& AddCompressed(int32_t id, const std::vector<uint8_t>& bytes, uint32_t blockSize,
                                       const std::vector<LinkDataBlockOption>& options = {});
  // Stored bytes as given, with the index entry saying `unpackedSize` and
  // `compressed`.
  LinkDataArchiveWriter& AddRaw(int32_t id, std::vector<uint8_t> stored, uint64_t unpackedSize, bool compressed);
  // Replaces the index entry of `id` as laid out so far.
  LinkDataArchiveWriter& OverrideEntry(int32_t id, const IndexEntry& entry);

  IndexEntry Entry(int32_t id) const;
  std::vector<uint8_t> BuildIndex() const;
  std::vector<uint8_t> BuildData() const { return data_; }

 private:
  std::vector<IndexEntry> entries_ = std::vector<IndexEntry>(kFileCount);
  std::vector<uint8_t> data_;
};

// The bytes as a std::string, for writing files.
std::string ToString(const std::vector<uint8_t>& bytes);

}  // namespace datawriters
