// CBlockHeap
//
// Sections: word access, the free-block index, allocation, release, lock,
// inspection.
//
// The free-block index. Every free block of at least kListedBytes bytes is
// a node of a treap keyed by its offset, the node's four words {left,
// right, largest block size in the subtree, priority} kept in the first 16
// bytes of its payload. A block that takes another's place in address
// order (the rest of a split block, a freed block absorbing the free block
// above it) takes over its node, so most changes only refresh one path. No request can be served
// by a smaller block (a request holds at least a header and the found block
// must exceed request + 16), so "the lowest indexed block at or above the
// rover that is larger than request + 16" is exactly the block a walk over
// every block from the rover would take, found in logarithmic time. The
// words are cleared again when a block is handed out, so memory that was
// never used still reads as zero.
//
// Finding a block on free. The block for a user address is normally the
// header just below it; when the address was raised for alignment by at
// least 4 bytes, the header's offset is kept in the 4 bytes below the
// address. Either candidate is accepted only when it is a real header
// (user field, size and links on both sides agree); otherwise the heap is
// searched backwards from the tail, so an address that matches no block is
// still ignored.

#include "engine/core/memory/block_heap.h"

#include <cstring>

#include "engine/core/memory/dx9_critical_section.h"
#include "pf/os/interlocked.h"

namespace {

constexpr uint32_t kListedBytes = 2 * CBlockHeap::kHeaderBytes + 1;
constexpr uint32_t kObjectExtraBytes = 32;
constexpr uint32_t kAlignmentSlackBytes = 30;
constexpr uint32_t kBackLinkBytes = 4;
constexpr uint32_t kIndexBytes = 16;

// Treap priority for a new node at `offset` (a 32-bit mixing function).
uint32_t NewPriority(uint32_t offset) {
  uint32_t h = offset * 0x9E3779B1u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

struct CBlockHeap::Guard {
  explicit Guard(const CBlockHeap& heap) : lock(heap.GetLock()) {
    if (lock != nullptr) lock->Enter();
  }
  ~Guard() {
    if (lock != nullptr) lock->Leave();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  hxgl::CDX9CriticalSection* lock;
};

// ---------------------------------------------------------------- words ---

// Headers sit wherever the requests put them (raw requests need not be
// multiples of 16), so every word goes through memcpy.
uint32_t CBlockHeap::Word(uint32_t offset) const {
  uint32_t v;
  std::memcpy(&v, base_ + offset, sizeof v);
  return v;
}
void CBlockHeap::SetWord(uint32_t offset, uint32_t v) {
  std::memcpy(base_ + offset, &v, sizeof v);
}
uint32_t CBlockHeap::Prev(uint32_t b) const { return Word(b + 0); }
uint32_t CBlockHeap::Next(uint32_t b) const { return Word(b + 4); }
uint32_t CBlockHeap::User(uint32_t b) const { return Word(b + 8); }
uint32_t CBlockHeap::Size(uint32_t b) const { return Word(b + 12); }
void CBlockHeap::SetPrev(uint32_t b, uint32_t v) { SetWord(b + 0, v); }
void CBlockHeap::SetNext(uint32_t b, uint32_t v) { SetWord(b + 4, v); }
void CBlockHeap::SetUser(uint32_t b, uint32_t v) { SetWord(b + 8, v); }
void CBlockHeap::SetSize(uint32_t b, uint32_t v) { SetWord(b + 12, v); }
uint32_t CBlockHeap::Left(uint32_t b) const { return Word(b + kHeaderBytes); }
uint32_t CBlockHeap::Right(uint32_t b) const { return Word(b + kHeaderBytes + 4); }
uint32_t CBlockHeap::MaxSize(uint32_t b) const { return Word(b + kHeaderBytes + 8); }
void CBlockHeap::SetLeft(uint32_t b, uint32_t v) { SetWord(b + kHeaderBytes, v); }
void CBlockHeap::SetRight(uint32_t b, uint32_t v) { SetWord(b + kHeaderBytes + 4, v); }
void CBlockHeap::SetMaxSize(uint32_t b, uint32_t v) { SetWord(b + kHeaderBytes + 8, v); }
uint32_t CBlockHeap::Priority(uint32_t b) const { return Word(b + kHeaderBytes + 12); }
void CBlockHeap::SetPriority(uint32_t b, uint32_t v) { SetWord(b + kHeaderBytes + 12, v); }

uint32_t CBlockHeap::ToOffset(const void* header) const {
  const uint8_t* p = static_cast<const uint8_t*>(header);
  if (base_ == nullptr || p < base_ || p >= base_ + size_) return kNoBlock;
  return static_cast<uint32_t>(p - base_);
}

// ----------------------------------------------------- free-block index ---

bool CBlockHeap::IsListed(uint32_t b) const { return User(b) == 0 && Size(b) >= kListedBytes; }

uint32_t CBlockHeap::LargestBelow(uint32_t node) const {
  uint32_t largest = Size(node);
  const uint32_t left = Left(node);
  const uint32_t right = Right(node);
  if (left != kNoBlock && MaxSize(left) > largest) largest = MaxSize(left);
  if (right != kNoBlock && MaxSize(right) > largest) largest = MaxSize(right);
  return largest;
}

void CBlockHeap::Update(uint32_t node) { SetMaxSize(node, LargestBelow(node)); }

// Every key of `low` lies below every key of `high`.
uint32_t CBlockHeap::Merge(uint32_t low, uint32_t high) {
  if (low == kNoBlock) return high;
  if (high == kNoBlock) return low;
  if (Priority(low) > Priority(high)) {
    SetRight(low, Merge(Right(low), high));
    Update(low);
    return low;
  }
  SetLeft(high, Merge(low, Left(high)));
  Update(high);
  return high;
}

// Keys below `key` go to *low, the others to *high.
void CBlockHeap::Split(uint32_t node, uint32_t key, uint32_t* low, uint32_t* high) {
  if (node == kNoBlock) {
    *low = *high = kNoBlock;
    return;
  }
  if (node < key) {
    uint32_t rest;
    Split(Right(node), key, &rest, high);
    SetRight(node, rest);
    Update(node);
    *low = node;
  } else {
    uint32_t rest;
    Split(Left(node), key, low, &rest);
    SetLeft(node, rest);
    Update(node);
    *high = node;
  }
}

void CBlockHeap::IndexInsert(uint32_t b) {
  SetLeft(b, kNoBlock);
  SetRight(b, kNoBlock);
  SetMaxSize(b, Size(b));
  SetPriority(b, NewPriority(b));
  uint32_t low;
  uint32_t high;
  Split(root_, b, &low, &high);
  root_ = Merge(Merge(low, b), high);
}

void CBlockHeap::IndexRemove(uint32_t b) {
  uint32_t low;
  uint32_t rest;
  uint32_t node;
  uint32_t high;
  Split(root_, b, &low, &rest);
  Split(rest, b + 1, &node, &high);
  root_ = Merge(low, high);
}

// Puts `replacement` (its left, right and priority already copied from
// `key`'s node, or key itself after a size change) where `key` is and
// refreshes the largest sizes on the way back up. Returns the subtree.
uint32_t CBlockHeap::Retarget(uint32_t node, uint32_t key, uint32_t replacement) {
  if (node == key) {
    Update(replacement);
    return replacement;
  }
  if (key < node) SetLeft(node, Retarget(Left(node), key, replacement));
  else SetRight(node, Retarget(Right(node), key, replacement));
  Update(node);
  return node;
}

// The lowest indexed block at or above `from` whose size exceeds `limit`.
uint32_t CBlockHeap::FirstFit(uint32_t node, uint32_t from, uint64_t limit) const {
  while (node != kNoBlock && MaxSize(node) > limit) {
    if (node < from) {
      node = Right(node);
      continue;
    }
    const uint32_t inLeft = FirstFit(Left(node), from, limit);
    if (inLeft != kNoBlock) return inLeft;
    if (Size(node) > limit) return node;
    node = Right(node);
  }
  return kNoBlock;
}

// ----------------------------------------------------------- allocation ---

bool CBlockHeap::Init(void* arena, uint32_t size, bool arenaIsZeroed) {
  base_ = nullptr;
  size_ = 0;
  rover_ = tail_ = root_ = kNoBlock;
  freeBytes_ = 0;
  if (arena == nullptr || size < 2 * kHeaderBytes) return false;
  base_ = static_cast<uint8_t*>(arena);
  size_ = size;
  if (!arenaIsZeroed) std::memset(base_, 0, size);
  SetPrev(0, kNoBlock);
  SetNext(0, kNoBlock);
  SetUser(0, 0);
  SetSize(0, size - kHeaderBytes);
  rover_ = tail_ = 0;
  freeBytes_ = size - kHeaderBytes;
  if (IsListed(0)) IndexInsert(0);
  return true;
}

void* CBlockHeap::AllocBlock(uint32_t request) {
  const uint32_t b = TakeBlock(request);
  return b == kNoBlock ? nullptr : base_ + b;
}

uint32_t CBlockHeap::TakeBlock(uint32_t request) {
  if (base_ == nullptr || request < kHeaderBytes) return kNoBlock;
  const uint64_t limit = uint64_t{request} + kHeaderBytes;

  const uint32_t b = FirstFit(root_, rover_, limit);
  if (b == kNoBlock) return kNoBlock;

  const uint32_t remainder = b + request;
  const uint32_t oldNext = Next(b);
  const uint32_t oldSize = Size(b);
  const bool remainderListed = oldSize - request >= kListedBytes;
  const uint32_t left = Left(b);
  const uint32_t right = Right(b);
  const uint32_t priority = Priority(b);
  if (!remainderListed) IndexRemove(b);
  // Clear the index words before the new header is written: with a request
  // under 32 bytes they overlap it.
  const uint32_t indexBytes = request - kHeaderBytes < kIndexBytes ? request - kHeaderBytes : kIndexBytes;
  std::memset(base_ + b + kHeaderBytes, 0, indexBytes);

  SetPrev(remainder, b);
  SetNext(remainder, oldNext);
  SetUser(remainder, 0);
  SetSize(remainder, oldSize - request);
  if (oldNext != kNoBlock) SetPrev(oldNext, remainder);
  if (remainderListed) {
    SetLeft(remainder, left);
    SetRight(remainder, right);
    SetPriority(remainder, priority);
    root_ = Retarget(root_, b, remainder);
  }

  SetNext(b, remainder);
  SetUser(b, b + kHeaderBytes);
  SetSize(b, request);

  rover_ = remainder;
  if (tail_ == kNoBlock || remainder > tail_) tail_ = remainder;
  freeBytes_ -= request;
  return b;
}

// Raises block b's user address to a multiple of `alignment` (an address
// in memory, not an offset) and returns the new user offset.
uint32_t CBlockHeap::RaiseUser(uint32_t b, uint32_t alignment) {
  uint32_t user = b + kHeaderBytes;
  const uintptr_t address = reinterpret_cast<uintptr_t>(base_ + user);
  const uint32_t misalign = static_cast<uint32_t>(address % alignment);
  if (misalign != 0) {
    user += alignment - misalign;
    SetUser(b, user);
    if (user - (b + kHeaderBytes) >= kBackLinkBytes) SetWord(user - kBackLinkBytes, b);
  }
  return user;
}

void* CBlockHeap::AllocAligned(uint32_t size, uint32_t alignment) {
  Guard guard(*this);
  if (size == 0 || alignment == 0) return nullptr;
  const uint64_t need = (uint64_t{size} + alignment + kAlignmentSlackBytes) & ~uint64_t{15};
  if (need > 0xFFFFFFFFu || freeBytes_ < need) return nullptr;
  const uint32_t b = TakeBlock(static_cast<uint32_t>(need));
  if (b == kNoBlock) return nullptr;
  return base_ + RaiseUser(b, alignment);
}

void* CBlockHeap::AllocArray(uint32_t count, uint32_t elementSize) {
  const uint64_t bytes = uint64_t{count} * elementSize;
  return AllocAligned(bytes > 0xFFFFFFFFu ? kOverflowSize : static_cast<uint32_t>(bytes), 16);
}

void* CBlockHeap::AllocObject(uint32_t objectSize) {
  Guard guard(*this);
  const uint64_t request = uint64_t{objectSize} + kObjectExtraBytes;
  if (request > 0xFFFFFFFFu || freeBytes_ < request) return nullptr;
  const uint32_t b = TakeBlock(static_cast<uint32_t>(request));
  if (b == kNoBlock) return nullptr;
  return base_ + RaiseUser(b, 16);
}

// -------------------------------------------------------------- release ---

bool CBlockHeap::IsHeaderOf(uint32_t b, uint32_t userOffset) const {
  if (b > userOffset || userOffset - b < kHeaderBytes) return false;
  if (User(b) != userOffset) return false;
  const uint32_t size = Size(b);
  const uint32_t next = Next(b);
  if (size < kHeaderBytes || uint64_t{b} + size != next) return false;
  if (next <= userOffset || uint64_t{next} + kHeaderBytes > size_) return false;
  if (Prev(next) != b) return false;
  const uint32_t prev = Prev(b);
  if (prev == kNoBlock) return b == 0;
  return prev < b && Next(prev) == b;
}

uint32_t CBlockHeap::FindUserBlock(uint32_t userOffset) const {
  if (IsHeaderOf(userOffset - kHeaderBytes, userOffset)) return userOffset - kHeaderBytes;
  if (userOffset >= kHeaderBytes + kBackLinkBytes) {
    const uint32_t candidate = Word(userOffset - kBackLinkBytes);
    if (candidate < size_ - kHeaderBytes && IsHeaderOf(candidate, userOffset)) return candidate;
  }
  // The tail is always free, so the search starts below it.
  for (uint32_t b = Prev(tail_); b != kNoBlock; b = Prev(b)) {
    if (User(b) == userOffset) return b;
  }
  return kNoBlock;
}

void CBlockHeap::Free(void* pointer) {
  Guard guard(*this);
  if (pointer == nullptr || base_ == nullptr) return;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  if (p < base_ + kHeaderBytes || p >= base_ + size_) return;
  uint32_t b = FindUserBlock(static_cast<uint32_t>(p - base_));
  if (b == kNoBlock) return;

  SetUser(b, 0);
  freeBytes_ += Size(b);

  bool hasNode = false;    // b owns a node of the index
  bool refreshed = false;  // and its path already shows b's size
  const uint32_t lower = Prev(b);
  if (lower != kNoBlock && User(lower) == 0) {
    hasNode = IsListed(lower);
    const uint32_t next = Next(b);
    SetNext(lower, next);
    SetSize(lower, Size(lower) + Size(b));
    if (next != kNoBlock) SetPrev(next, lower); else tail_ = lower;
    b = lower;
  }

  const uint32_t upper = Next(b);
  if (upper != kNoBlock && User(upper) == 0) {
    const bool upperIndexed = IsListed(upper);
    const uint32_t left = upperIndexed ? Left(upper) : kNoBlock;
    const uint32_t right = upperIndexed ? Right(upper) : kNoBlock;
    const uint32_t priority = upperIndexed ? Priority(upper) : 0;
    if (upperIndexed && hasNode) IndexRemove(upper);
    const uint32_t next = Next(upper);
    SetSize(b, Size(b) + Size(upper));
    SetPrev(upper, 0);
    SetSize(upper, 0);
    SetNext(b, next);
    if (next != kNoBlock) SetPrev(next, b); else tail_ = b;
    if (upperIndexed && !hasNode) {
      // Nothing indexed lies between b and the block above: b takes its
      // node.
      SetLeft(b, left);
      SetRight(b, right);
      SetPriority(b, priority);
      root_ = Retarget(root_, upper, b);
      hasNode = refreshed = true;
    }
  }

  if (hasNode) {
    if (!refreshed) root_ = Retarget(root_, b, b);
  } else if (IsListed(b)) {
    IndexInsert(b);
  }
  if (rover_ > b) rover_ = b;
}

// ----------------------------------------------------------------- lock ---

hxgl::CDX9CriticalSection* CBlockHeap::GetLock() const { return pf::os::Load(lock_); }

bool CBlockHeap::CreateLock() {
  hxgl::CDX9CriticalSection* lock = GetLock();
  if (lock == nullptr) {
    EnsureLock(&lock);
    pf::os::Store(lock_, lock);
  }
  return lock != nullptr;
}

void CBlockHeap::ReleaseLock() {
  hxgl::CDX9CriticalSection* lock = GetLock();
  pf::os::Store(lock_, static_cast<hxgl::CDX9CriticalSection*>(nullptr));
  ReleaseAndClear(&lock);
}

// ----------------------------------------------------------- inspection ---

void* CBlockHeap::GetBlockUser(const void* header) const {
  const uint32_t b = ToOffset(header);
  if (b == kNoBlock || User(b) == 0) return nullptr;
  return base_ + User(b);
}

void CBlockHeap::SetBlockUser(void* header, void* user) {
  const uint32_t b = ToOffset(header);
  const uint32_t u = ToOffset(user);
  if (b == kNoBlock || u == kNoBlock) return;
  SetUser(b, u);
}

uint32_t CBlockHeap::GetBlockSize(const void* header) const {
  const uint32_t b = ToOffset(header);
  return b == kNoBlock ? 0 : Size(b);
}

void* CBlockHeap::GetRover() const { return base_ == nullptr ? nullptr : base_ + rover_; }
void* CBlockHeap::GetTail() const { return base_ == nullptr ? nullptr : base_ + tail_; }
void* CBlockHeap::GetFirstBlock() const { return base_; }

void* CBlockHeap::GetNextBlock(const void* header) const {
  const uint32_t b = ToOffset(header);
  if (b == kNoBlock || Next(b) == kNoBlock) return nullptr;
  return base_ + Next(b);
}

// In-order walk of the index: each node must be the next listed block in
// address order (*cursor), carry the right largest size, and keep the heap
// order of priorities.
bool CBlockHeap::VerifyIndex(uint32_t node, uint32_t* cursor, uint32_t parentPriority) const {
  if (node == kNoBlock) return true;
  if (Priority(node) > parentPriority) return false;
  if (!VerifyIndex(Left(node), cursor, Priority(node))) return false;
  uint32_t expected = *cursor;
  while (expected != kNoBlock && !IsListed(expected)) expected = Next(expected);
  if (expected != node) return false;
  *cursor = Next(node);
  if (MaxSize(node) != LargestBelow(node)) return false;
  return VerifyIndex(Right(node), cursor, Priority(node));
}

bool CBlockHeap::Verify() const {
  if (base_ == nullptr) return true;
  uint64_t usedBytes = 0;
  uint32_t expectedPrev = kNoBlock;
  bool roverSeen = false;
  uint32_t b = 0;
  for (;;) {
    if (uint64_t{b} + kHeaderBytes > size_ || Prev(b) != expectedPrev) return false;
    if (b == rover_) roverSeen = User(b) == 0;
    if (User(b) != 0) {
      usedBytes += Size(b);
      if (User(b) < b + kHeaderBytes || User(b) >= b + Size(b)) return false;
    }
    const uint32_t next = Next(b);
    if (next == kNoBlock) break;
    if (Size(b) < kHeaderBytes || uint64_t{b} + Size(b) != next) return false;
    expectedPrev = b;
    b = next;
  }
  if (b != tail_ || User(b) != 0 || !roverSeen) return false;
  uint32_t cursor = 0;
  if (!VerifyIndex(root_, &cursor, 0xFFFFFFFFu)) return false;
  while (cursor != kNoBlock && !IsListed(cursor)) cursor = Next(cursor);
  if (cursor != kNoBlock) return false;  // a listed block missing from the index
  return uint64_t{freeBytes_} + usedBytes == uint64_t{size_} - kHeaderBytes;
}
