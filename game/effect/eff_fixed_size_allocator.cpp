/*
 * Carves an arena into equal blocks and hands out memory front to back inside the current one. A
 * caller reserves a block, allocates from it, and later frees the first pointer it got, which
 * releases the block with all its contents. The state lives partly in the block headers inside the
 * arena, so zeroing the arena also marks the blocks free.
 */
#include "game/effect/eff_fixed_size_allocator.h"

#include <cstring>

namespace Effect {

namespace {

constexpr uint32_t kUsedOffset = 0;
constexpr uint32_t kReservedOffset = 4;

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof(v)); }

}  // namespace

void CEffFixedSizeAllocator::SetArena(void* arena, uint32_t arenaBytes) {
  arena_ = static_cast<uint8_t*>(arena);
  arenaSize_ = arena_ != nullptr ? arenaBytes : 0;
  // The division rounds down and leaves the tail unused: 0x400000 bytes with 30720-byte blocks
  // give 4194304 / 30736 = 136 blocks.
  blockCount_ = static_cast<uint32_t>(arenaSize_ / Stride());
  Reset();
}

void CEffFixedSizeAllocator::SetBlockSize(uint32_t blockSize) {
  blockSize_ = blockSize;
  // Laying out again zeroes the arena, so objects still living in it are lost.
  SetArena(arena_, arenaSize_);
}

uint8_t* CEffFixedSizeAllocator::Header(uint32_t i) const { return arena_ + i * Stride(); }

uint8_t* CEffFixedSizeAllocator::BlockData(uint32_t i) const {
  return i < blockCount_ ? Header(i) + kHeaderBytes : nullptr;
}

uint32_t CEffFixedSizeAllocator::BlockUsedBytes(uint32_t i) const {
  return i < blockCount_ ? ReadU32(Header(i) + kUsedOffset) : 0;
}

bool CEffFixedSizeAllocator::IsBlockReserved(uint32_t i) const {
  return i < blockCount_ && Header(i)[kReservedOffset] != 0;
}

// On failure the current block stays as it was, so the result must be checked before allocating.
bool CEffFixedSizeAllocator::BeginBlock() {
  for (uint32_t i = 0; i < blockCount_; ++i) {
    if (Header(i)[kReservedOffset] != 0) continue;
    Header(i)[kReservedOffset] = 1;
    ++usedBlocks_;
    currentBlock_ = i;
    return true;
  }
  return false;
}

void CEffFixedSizeAllocator::EndBlock() {
  if (currentBlock_ >= blockCount_ || Header(currentBlock_)[kReservedOffset] == 0) return;
  Header(currentBlock_)[kReservedOffset] = 0;
  --usedBlocks_;
}

void CEffFixedSizeAllocator::Reset() {
  currentBlock_ = 0;
  usedBlocks_ = 0;
  if (arena_ != nullptr) std::memset(arena_, 0, arenaSize_);
}

void* CEffFixedSizeAllocator::Alloc(uint32_t size, AllocTag) {
  if (currentBlock_ >= blockCount_) return nullptr;
  uint8_t* header = Header(currentBlock_);
  if (header[kReservedOffset] == 0) return nullptr;
  const uint32_t used = ReadU32(header + kUsedOffset);
  // Past the block size the used bytes stop growing: they only need to stay
  // above it for every later request of this block to fail too.
  if (used > blockSize_) return nullptr;
  // The sum is 64-bit so that a huge size cannot wrap. With 30704 bytes used of 30720, a request
  // of 20 rounds to 32, reaches 30736, stores 30721 and fails.
  const uint64_t rounded = (uint64_t{size} + 15u) & ~uint64_t{15};
  const uint64_t grown = used + rounded;
  WriteU32(header + kUsedOffset, grown > blockSize_ ? blockSize_ + 1 : static_cast<uint32_t>(grown));
  if (grown > blockSize_) return nullptr;
  return header + kHeaderBytes + used;
}

void CEffFixedSizeAllocator::Free(void* pointer) {
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  if (p == nullptr || arena_ == nullptr) return;
  for (uint32_t i = 0; i < blockCount_; ++i) {
    uint8_t* data = Header(i) + kHeaderBytes;
    // Blocks lie in ascending order, so no later one can match. A pointer into the middle of a
    // block frees nothing.
    if (data > p) return;
    if (data != p) continue;
    uint8_t* header = Header(i);
    // A block given back with EndBlock and never reserved again holds no
    // object: only a reserved block counts against the used blocks.
    if (header[kReservedOffset] != 0 && usedBlocks_ > 0) --usedBlocks_;
    header[kReservedOffset] = 0;
    WriteU32(header + kUsedOffset, 0);
    std::memset(data, 0, blockSize_);
    return;
  }
}

}  // namespace Effect
