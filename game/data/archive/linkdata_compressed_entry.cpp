#include "game/data/archive/linkdata_compressed_entry.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "engine/core/files/zlib_block.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/file_reader.h"
#include "game/data/archive/file_threads.h"
#include "engine/core/files/le_bytes.h"

namespace {

// The smallest zlib block: the length word and a two-byte stream header.
constexpr uint32_t kMinZlibBlockBytes = hxgl::kZlibBlockHeaderSize + 2;

// A block is a whole zlib stream of known unpacked size, so it is inflated
// in one call straight from where its bytes lie. The decompressor holds
// only tables; one per thread is made on first use and kept.
class ThreadDecompressor {
 public:
  ~ThreadDecompressor() { libdeflate_free_decompressor(decompressor_); }
  libdeflate_decompressor* Get() {
    if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
    return decompressor_;
  }

 private:
  libdeflate_decompressor* decompressor_ = nullptr;
};

// The block's length word L and its zlib stream of L bytes, inside the
// block's `packedSize` bytes, must inflate to exactly `unpacked` bytes with
// a matching checksum: what a zlib inflate into a buffer of that size
// accepts.
bool InflateZlibBlock(const uint8_t* packed, uint32_t packedSize, uint8_t* target, uint32_t unpacked) {
  if (packedSize < hxgl::kZlibBlockHeaderSize) return false;
  const uint32_t length = LoadLe32(packed);
  if (length == 0 || length > packedSize - hxgl::kZlibBlockHeaderSize) return false;
  thread_local ThreadDecompressor decompressor;
  libdeflate_decompressor* inflater = decompressor.Get();
  return inflater != nullptr &&
         libdeflate_zlib_decompress(inflater, packed + hxgl::kZlibBlockHeaderSize, length, target, unpacked,
                                    nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace

uint32_t LinkDataCompressedEntry::UnpackedSize(uint32_t block) const {
  if (block + 1 < blockCount) return blockSize;
  const uint32_t rest = totalSize % blockSize;
  return rest == 0 ? blockSize : rest;
}

bool ParseLinkDataCompressedEntry(const void* header, uint32_t headerBytes, uint32_t storedSize,
                                  uint32_t unpackedSize, LinkDataCompressedEntry* entry) {
  if (header == nullptr || entry == nullptr) return false;
  if (headerBytes < kLinkDataHeaderFixedBytes || headerBytes > storedSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(header);
  entry->blockSize = LoadLe32(bytes);
  entry->blockCount = LoadLe32(bytes + 4);
  entry->totalSize = LoadLe32(bytes + 8);
  const uint32_t b = entry->blockSize;
  const uint32_t n = entry->blockCount;
  if (b == 0 || b > kLinkDataMaxBlockSize) return false;
  if (n == 0 || n > kLinkDataMaxBlockCount) return false;
  if (entry->totalSize == 0 || entry->totalSize != unpackedSize) return false;
  if ((uint64_t{entry->totalSize} + b - 1) / b != n) return false;
  if (kLinkDataHeaderFixedBytes + 4 * n > headerBytes) return false;

  uint64_t offset = RoundUpToBlockAlignment(kLinkDataHeaderFixedBytes + 4 * n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t packed = LoadLe32(bytes + kLinkDataHeaderFixedBytes + 4 * i);
    entry->packedSizes[i] = packed;
    if (packed == 0 || offset + packed > storedSize) return false;
    // No block needs more than its unpacked size: a stored block is exactly
    // that, a zlib block less. A larger one is damage, and would outgrow the
    // step buffers the streamed read sizes from it.
    if (packed > RoundUpToBlockAlignment(b)) return false;
    if (packed < entry->UnpackedSize(i) && packed < kMinZlibBlockBytes) return false;
    entry->blockOffsets[i] = static_cast<uint32_t>(offset);
    offset += RoundUpToBlockAlignment(packed);
  }
  return true;
}

uint32_t GetLinkDataBlockReadBytes(const LinkDataCompressedEntry& entry, uint32_t block, uint32_t storedSize) {
  const uint64_t rounded = RoundUpToBlockAlignment(entry.packedSizes[block]);
  const uint64_t left = storedSize - entry.blockOffsets[block];
  return static_cast<uint32_t>(std::min(rounded, left));
}

uint32_t GetLinkDataWorkSize(uint32_t blockSize) {
  return std::max(blockSize * 12 / 10 + 10240, 2 * blockSize);
}

bool UnpackLinkDataBlock(const LinkDataCompressedEntry& entry, uint32_t block, const uint8_t* packed,
                         uint8_t* output) {
  const uint32_t unpacked = entry.UnpackedSize(block);
  uint8_t* target = output + uint64_t{block} * entry.blockSize;
  if (entry.IsStored(block)) {
    std::memcpy(target, packed, unpacked);
    return true;
  }
  // A block that inflates to anything but its full size is damaged; its
  // bytes must not pass for data.
  return InflateZlibBlock(packed, entry.packedSizes[block], target, unpacked);
}

bool InflateLinkDataEntry(const void* source, uint32_t storedSize, void* destination, uint32_t destinationSize) {
  if (source == nullptr || destination == nullptr) return false;
  LinkDataCompressedEntry entry;
  if (!ParseLinkDataCompressedEntry(source, storedSize, storedSize, destinationSize, &entry)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  bool unpacked = true;
  for (uint32_t i = 0; i < entry.blockCount && unpacked; ++i) {
    unpacked = UnpackLinkDataBlock(entry, i, bytes + entry.blockOffsets[i], static_cast<uint8_t*>(destination));
  }
  return unpacked;
}

bool ReadCompressedLinkDataEntry(CFileReader* reader, FileThreadBlock* block, void* destination,
                                 uint32_t destinationSize, uint64_t position, uint32_t storedSize) {
  if (reader == nullptr || block == nullptr || destination == nullptr) return false;
  FileReadRequest& request = block->read;
  request.error.store(0, std::memory_order_relaxed);
  request.reader = reader;

  const uint32_t headerBytes = std::min(storedSize, kFileThreadHeaderBytes);
  if (headerBytes == 0 || !reader->Read(block->header, position, headerBytes)) return false;
  LinkDataCompressedEntry entry;
  if (!ParseLinkDataCompressedEntry(block->header, headerBytes, storedSize, destinationSize, &entry)) return false;

  // One block per step: every allowed block size fits the 1 MiB a step may
  // fetch. A step buffer holds the largest block as it lies in the file.
  uint32_t stepBytes = 0;
  for (uint32_t i = 0; i < entry.blockCount; ++i) {
    stepBytes = std::max(stepBytes, GetLinkDataBlockReadBytes(entry, i, storedSize));
  }
  stepBytes = static_cast<uint32_t>(RoundUpToBlockAlignment(stepBytes));
  LinkDataWorkMemory steps = AllocLinkDataWork(2 * stepBytes, kLinkDataBlockAlignment);
  if (steps.pointer == nullptr) return false;
  uint8_t* stepBuffers[2] = {static_cast<uint8_t*>(steps.pointer), static_cast<uint8_t*>(steps.pointer) + stepBytes};
  const bool threaded = AreFileThreadsRunning(block);
  uint8_t* output = static_cast<uint8_t*>(destination);
  const uint32_t stepCount = entry.blockCount;

  uint32_t read = 0;      // steps posted
  uint32_t inflated = 0;  // steps unpacked
  bool readingDone = false;
  bool inflatingDone = false;
  bool result = false;
  for (;;) {
    if (!readingDone) {
      if (request.error.load(std::memory_order_acquire) != 0) break;
      if (read >= stepCount) {
        readingDone = true;
      } else {
        request.destination = stepBuffers[read % 2];
        request.size = GetLinkDataBlockReadBytes(entry, read, storedSize);
        request.position = position + entry.blockOffsets[read];
        if (threaded) {
          block->reader.Kick();
        } else {
          const bool ok = reader->Read(request.destination, request.position, request.size);
          request.error.store(ok ? 0 : 1, std::memory_order_release);
        }
        ++read;
      }
    }
    if (!inflatingDone) {
      // Step k is unpacked only once the read of step k + 1 is posted, so
      // its own read has been waited for at the end of an earlier pass.
      const bool stepReady = readingDone || read > inflated + 1;
      if (inflated >= stepCount) {
        inflatingDone = true;
      } else if (stepReady) {
        if (!UnpackLinkDataBlock(entry, inflated, stepBuffers[inflated % 2], output)) break;
        ++inflated;
      }
    }
    if (readingDone && inflatingDone) {
      result = true;
      break;
    }
    if (threaded) {
      block->reader.WaitIdle();
      block->writer.WaitIdle();
    }
  }
  if (threaded) {
    block->reader.WaitIdle();
    block->writer.WaitIdle();
  }
  request.reader = nullptr;
  request.destination = nullptr;
  FreeLinkDataWork(&steps);
  return result;
}

LinkDataWorkMemory AllocLinkDataWork(uint32_t size, uint32_t alignment) {
  LinkDataWorkMemory memory;
  if (hxgl::IMemoryAllocator* system = hxgl::GetSystemAllocator()) {
    memory.pointer = system->AllocAligned(size, alignment, kGameWorkTag);
    if (memory.pointer != nullptr) {
      memory.fromSystem = true;
      return memory;
    }
  }
  memory.pointer = GetProgramHeap().heap.AllocAligned(size, std::max<uint32_t>(alignment, 16));
  return memory;
}

void FreeLinkDataWork(LinkDataWorkMemory* memory) {
  if (memory->pointer == nullptr) return;
  if (memory->fromSystem) {
    if (hxgl::IMemoryAllocator* system = hxgl::GetSystemAllocator()) system->Free(memory->pointer);
  } else {
    GetProgramHeap().heap.Free(memory->pointer);
  }
  memory->pointer = nullptr;
  memory->fromSystem = false;
}
