#pragma once
// Compressed archive entries: the stored bytes of a file whose compressed
// flag is set, and their two readers.
//
// Layout, little-endian:
//   +0   u32 block size B (unpacked bytes per block, 1..0x100000)
//   +4   u32 block count N (1..509)
//   +8   u32 total unpacked size T
//   +12  u32 x N packed size of each block
// Blocks start at the header length rounded up to 128 bytes, each taking
// its packed size rounded up to 128. Block i unpacks to B bytes, the last
// to T mod B (B when that is 0), landing at i x B of the output. A block
// whose packed size is not below its unpacked size is stored; any other is
// a u32 length L followed by a zlib stream of L bytes (the block that
// hxgl::ReadZlibBlock reads), inflated here in one call from where it lies.
//
// Sections: format constants, the checked header, in-memory unpacking,
// the streamed read from the data file, work memory.

#include <cstdint>

class CFileReader;
struct FileThreadBlock;

// ------------------------------------------------------- format constants ---
inline constexpr uint32_t kLinkDataMaxBlockSize = 0x100000;
// The streamed reader takes the header from the first 2,048 stored bytes:
// 12 + 4 x 509 = 2,048.
inline constexpr uint32_t kLinkDataMaxBlockCount = 509;
inline constexpr uint32_t kLinkDataBlockAlignment = 128;
inline constexpr uint32_t kLinkDataHeaderFixedBytes = 12;

constexpr uint64_t RoundUpToBlockAlignment(uint64_t bytes) {
  return (bytes + (kLinkDataBlockAlignment - 1)) & ~uint64_t{kLinkDataBlockAlignment - 1};
}

// ---------------------------------------------------- the checked header ---
struct LinkDataCompressedEntry {
  uint32_t blockSize;
  uint32_t blockCount;
  uint32_t totalSize;
  uint32_t packedSizes[kLinkDataMaxBlockCount];
  // Offset of each block from the entry's first byte.
  uint32_t blockOffsets[kLinkDataMaxBlockCount];

  uint32_t UnpackedSize(uint32_t block) const;
  bool IsStored(uint32_t block) const { return packedSizes[block] >= UnpackedSize(block); }
};

// Reads the header from the first `headerBytes` bytes of an entry whose
// stored size is `storedSize` and checks it: block size and count within
// their limits, the total equal to `unpackedSize` (the index's figure) and
// covered by exactly the block count, and every block lying inside the
// stored bytes (a zlib block at least as long as its length word). False
// for anything else.
bool ParseLinkDataCompressedEntry(const void* header, uint32_t headerBytes, uint32_t storedSize,
                                  uint32_t unpackedSize, LinkDataCompressedEntry* entry);

// Bytes of the bytes a block of this entry is read in: its packed size
// rounded up to 128, cut at the end of the stored bytes.
uint32_t GetLinkDataBlockReadBytes(const LinkDataCompressedEntry& entry, uint32_t block, uint32_t storedSize);

// Work area that hxgl::ReadZlibBlock needs for a block of size B (the
// compressed bytes and zlib's state): max(B x 12 / 10 + 10,240, 2 B).
uint32_t GetLinkDataWorkSize(uint32_t blockSize);

// Unpacks block `block` from its packed bytes into `output` + block x B.
// False when a zlib block does not inflate to exactly its unpacked size
// with a matching checksum.
bool UnpackLinkDataBlock(const LinkDataCompressedEntry& entry, uint32_t block, const uint8_t* packed,
                         uint8_t* output);

// ------------------------------------------------- in-memory unpacking ---
// Unpacks a whole compressed entry of `storedSize` bytes at `source` into
// `destination`, which holds `destinationSize` bytes: the entry's total
// size must be exactly that. False for a bad header or a block that fails
// to inflate; the destination may then hold part of the data.
bool InflateLinkDataEntry(const void* source, uint32_t storedSize, void* destination, uint32_t destinationSize);

// --------------------------------------- the streamed read from the file ---
// Reads the compressed entry of `storedSize` bytes at `position` of the
// reader's file and unpacks it into `destination` (`destinationSize` bytes,
// the entry's total size). While the caller inflates block k, "FileReader"
// reads block k + 1 into the other of two step buffers. Without running
// file threads the reads are made on the calling thread instead. False when
// the header cannot be read or is bad, memory cannot be had, a read fails
// or a block fails to inflate.
bool ReadCompressedLinkDataEntry(CFileReader* reader, FileThreadBlock* block, void* destination,
                                 uint32_t destinationSize, uint64_t position, uint32_t storedSize);

// --------------------------------------------------------- work memory ---
// Memory for unpacking: from the engine system allocator (tag 41) when it
// has room, else from the program heap (alignment 16 at least).
struct LinkDataWorkMemory {
  void* pointer = nullptr;
  bool fromSystem = false;
};
LinkDataWorkMemory AllocLinkDataWork(uint32_t size, uint32_t alignment);
void FreeLinkDataWork(LinkDataWorkMemory* memory);
