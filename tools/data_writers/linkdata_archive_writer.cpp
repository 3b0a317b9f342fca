/*
 * Packs files into an archive image held in memory. Each Add call ends in AddRaw, which appends
 * the bytes to the data vector and records their place in a table indexed by id; compressed files
 * first pass through BuildCompressedEntry. BuildIndex then serialises that table, so call it after
 * the last Add or OverrideEntry.
 */
#include "tools/data_writers/linkdata_archive_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {
namespace {

// Integer division drops the remainder: with alignment 128, 130 gives 256, while 128 and 0 stay as
// they are.
size_t RoundUp(size_t bytes, size_t alignment) { return (bytes + alignment - 1) / alignment * alignment; }

// `packed` goes into compress2 as the room available and comes back as the length used. The first
// four bytes are left free for that length, which is known only afterwards.
std::vector<uint8_t> ZlibBlock(const uint8_t* data, uint32_t size) {
  uLongf packed = compressBound(size);
  std::vector<uint8_t> block(4 + packed);
  if (compress2(block.data() + 4, &packed, data, size, Z_BEST_COMPRESSION) != Z_OK) {
    throw std::invalid_argument("zlib refused the block");
  }
  block.resize(4 + packed);
  PutLe(&block, 0, static_cast<uint32_t>(packed), 4);
  return block;
}

void CheckId(int32_t id) {
  if (id < 0 || id >= LinkDataArchiveWriter::kFileCount) throw std::invalid_argument("id out of range");
}

}  // namespace

std::vector<uint8_t> BuildCompressedEntry(const std::vector<uint8_t>& data, uint32_t blockSize,
                                          const std::vector<LinkDataBlockOption>& options) {
  if (blockSize == 0) throw std::invalid_argument("block size 0");
  const uint32_t total = static_cast<uint32_t>(data.size());
  // The sum is 64-bit so that it can't wrap near 4 GiB. For 70000 bytes in blocks of 32768 it
  // gives 3, the last block holding 4464 bytes; empty data gives 0 blocks and only the padded
  // header.
  const uint32_t count = static_cast<uint32_t>((uint64_t{total} + blockSize - 1) / blockSize);
  std::vector<std::vector<uint8_t>> blocks;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t begin = i * blockSize;
    const uint32_t size = total - begin < blockSize ? total - begin : blockSize;
    const LinkDataBlockOption option = i < options.size() ? options[i] : LinkDataBlockOption{};
    std::vector<uint8_t> zlib = ZlibBlock(data.data() + begin, size);
    bool stored = option.mode == LinkDataBlockOption::Mode::kStored ||
                  (option.mode == LinkDataBlockOption::Mode::kAuto && zlib.size() >= size);
    // Only a forced kZlib block can get here, because kAuto has already fallen back to stored.
    if (!stored && zlib.size() >= size) throw std::invalid_argument("a zlib block must be smaller than its data");
    std::vector<uint8_t> block = stored ? std::vector<uint8_t>(data.begin() + begin, data.begin() + begin + size)
                                        : std::move(zlib);
    if (option.packedSize != 0) {
      if (option.packedSize < block.size()) throw std::invalid_argument("packed size below the block's bytes");
      // A packed size equal to the unpacked size marks a stored block, so padding must keep a zlib
      // block below it.
      if (!stored && option.packedSize >= size) throw std::invalid_argument("a padded zlib block would read as stored");
      block.resize(option.packedSize, 0);
    }
    blocks.push_back(std::move(block));
  }
  const size_t header = 12 + 4 * size_t{count};
  size_t offset = RoundUp(header, LinkDataArchiveWriter::kAlignment);
  std::vector<uint8_t> entry(offset, 0);
  PutLe(&entry, 0, blockSize, 4);
  PutLe(&entry, 4, count, 4);
  PutLe(&entry, 8, total, 4);
  for (uint32_t i = 0; i < count; ++i) {
    PutLe(&entry, 12 + 4 * i, static_cast<uint32_t>(blocks[i].size()), 4);
    // The table holds the size before rounding; the zeros up to the next multiple of 128 are not
    // counted in it.
    entry.resize(offset + RoundUp(blocks[i].size(), LinkDataArchiveWriter::kAlignment), 0);
    std::memcpy(entry.data() + offset, blocks[i].data(), blocks[i].size());
    offset = entry.size();
  }
  return entry;
}

// The id is checked before anything changes, so a bad one leaves the writer as it was. Padding
// goes in front of the new file, which leaves the last file unpadded. Adding an id again repoints
// its entry, but the earlier bytes stay in the data.
LinkDataArchiveWriter& LinkDataArchiveWriter::AddRaw(int32_t id, std::vector<uint8_t> stored, uint64_t unpackedSize,
                                                     bool compressed) {
  CheckId(id);
  const size_t position = RoundUp(data_.size(), kAlignment);
  data_.resize(position, 0);
  data_.insert(data_.end(), stored.begin(), stored.end());
  entries_[id] = IndexEntry{position, unpackedSize, stored.size(), compressed ? 1u : 0u};
  return *this;
}

LinkDataArchiveWriter& LinkDataArchiveWriter::AddStored(int32_t id, std::vector<uint8_t> bytes) {
  // Read before the move below, since the order in which arguments are evaluated isn't fixed.
  const uint64_t size = bytes.size();
  return AddRaw(id, std::move(bytes), size, false);
}

LinkDataArchiveWriter& LinkDataArchiveWriter::AddCompressed(int32_t id, const std::vector<uint8_t>& bytes,
                                                            uint32_t blockSize,
                                                            const std::vector<LinkDataBlockOption>& options) {
  return AddRaw(id, BuildCompressedEntry(bytes, blockSize, options), bytes.size(), true);
}

// Changes only the index, not the data; a later Add of the same id replaces the override.
LinkDataArchiveWriter& LinkDataArchiveWriter::OverrideEntry(int32_t id, const IndexEntry& entry) {
  CheckId(id);
  entries_[id] = entry;
  return *this;
}

LinkDataArchiveWriter::IndexEntry LinkDataArchiveWriter::Entry(int32_t id) const {
  CheckId(id);
  return entries_[id];
}

// An entry's place is its id times 32, so the size is the same however few files were added: 75607
// * 32 = 2419424 bytes.
std::vector<uint8_t> LinkDataArchiveWriter::BuildIndex() const {
  std::vector<uint8_t> index(size_t{kFileCount} * kEntryBytes, 0);
  for (int32_t id = 0; id < kFileCount; ++id) {
    const size_t at = size_t{static_cast<uint32_t>(id)} * kEntryBytes;
    PutLe(&index, at, entries_[id].position, 8);
    PutLe(&index, at + 8, entries_[id].unpackedSize, 8);
    PutLe(&index, at + 16, entries_[id].storedSize, 8);
    PutLe(&index, at + 24, entries_[id].compressed, 8);
  }
  return index;
}

// One block copy: the index alone is 2.4 MB, which a byte-wise copy makes
// the slowest step of a sanitized test's set-up.
std::string ToString(const std::vector<uint8_t>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace datawriters
