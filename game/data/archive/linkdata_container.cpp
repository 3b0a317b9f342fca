// LinkDataContainer.
//
// Sections: word access and checks, attach, sub-file access, release,
// archive loads.

#include "game/data/archive/linkdata_container.h"

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"

namespace {

constexpr uint32_t kWordBytes = 4;

bool HasCountWord(uint32_t kind) { return kind != 2 && kind != 5; }
uint32_t EntryWordsOf(uint32_t kind) { return (kind == 1 || kind == 4) ? 1 : 2; }
bool IsBigEndian(uint32_t kind) { return kind >= 3; }

uint32_t LoadWord(const void* buffer, uint32_t index, bool swapped) {
  uint32_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(buffer) + uint64_t{index} * kWordBytes,
              sizeof(word));
  return swapped ? __builtin_bswap32(word) : word;
}

// Whether `length` bytes at `buffer` can be described as a container of
// `kind`: the count word's table, or the first entry and the first
// sub-file's offset, must lie inside them.
bool IsValidImage(uint32_t kind, const void* buffer, uint32_t length) {
  if (kind >= LinkDataContainer::kKindCount || buffer == nullptr) return false;
  const bool swapped = IsBigEndian(kind);
  if (HasCountWord(kind)) {
    if (length < kWordBytes) return false;
    const uint64_t count = LoadWord(buffer, 0, swapped);
    return kWordBytes + count * EntryWordsOf(kind) * kWordBytes <= length;
  }
  if (length < 2 * kWordBytes) return false;
  const uint32_t firstOffset = LoadWord(buffer, 0, swapped);
  // The table lies before every sub-file, so entry 0's offset both ends
  // the table and has to leave room for entry 0 itself.
  return firstOffset >= 2 * kWordBytes && firstOffset <= length;
}

}  // namespace

// --- Word access and checks ---------------------------------------------------

uint32_t LinkDataContainer::Word(uint32_t index) const {
  return LoadWord(buffer_, index, byteSwapped_);
}

uint32_t LinkDataContainer::GetSubFileCount() const {
  if (buffer_ == nullptr) return 0;
  if (firstEntryWord_ == 1) return Word(0);
  const uint32_t beforeFirst = Word(0) / (2 * kWordBytes);
  const uint32_t inBuffer = length_ / (2 * kWordBytes);
  return beforeFirst < inBuffer ? beforeFirst : inBuffer;
}

bool LinkDataContainer::HasEntry(uint32_t n) const {
  if (n >= GetSubFileCount()) return false;
  const uint64_t endWord = uint64_t{firstEntryWord_} + uint64_t{n} * entryWords_ + entryWords_;
  return endWord * kWordBytes <= length_;
}

// Sub-file n as a byte range that must end at or before `limit`: in kinds
// with sizes the entry's own size; in kinds 1 and 4 up to the next entry's
// offset, or for the last entry up to `limit` itself.
bool LinkDataContainer::RangeWithin(uint32_t n, uint64_t limit, uint32_t* offset,
                                    uint32_t* size) const {
  if (!HasEntry(n)) return false;
  const uint32_t entryWord = firstEntryWord_ + n * entryWords_;
  const uint32_t start = Word(entryWord);
  uint64_t end;
  if (entryWords_ == 2) {
    end = uint64_t{start} + Word(entryWord + 1);
  } else if (n + 1 < GetSubFileCount()) {
    end = Word(entryWord + 1);
  } else {
    end = limit;
  }
  if (start > end || end > limit) return false;
  *offset = start;
  *size = static_cast<uint32_t>(end - start);
  return true;
}

// --- Attach ---------------------------------------------------------------------

void LinkDataContainer::AttachChecked(uint32_t kind, void* buffer, uint32_t length) {
  buffer_ = buffer;
  length_ = length;
  firstEntryWord_ = HasCountWord(kind) ? 1 : 0;
  entryWords_ = EntryWordsOf(kind);
  byteSwapped_ = IsBigEndian(kind);
  tableOnly_ = false;
}

bool LinkDataContainer::Attach(uint32_t kind, void* buffer, uint32_t length) {
  if (!IsValidImage(kind, buffer, length)) return false;
  // An owned buffer that is being replaced would otherwise be lost, and
  // the record would later free the caller's buffer as if it were its own.
  if (buffer != buffer_) DropOwnedBuffer();
  AttachChecked(kind, buffer, length);
  return true;
}

// --- Sub-file access --------------------------------------------------------------

uint32_t LinkDataContainer::GetCount() const {
  return length_ >= kWordBytes ? Word(0) : 0;
}

uint32_t LinkDataContainer::GetSubFileOffset(uint32_t n) const {
  return HasEntry(n) ? Word(firstEntryWord_ + n * entryWords_) : 0;
}

uint32_t LinkDataContainer::GetSubFileSize(uint32_t n) const {
  if (!HasEntry(n)) return 0;
  const uint32_t entryWord = firstEntryWord_ + n * entryWords_;
  // In kinds 1 and 4 the following word is the next entry's offset, or,
  // after the last entry, whatever the file holds there.
  if ((uint64_t{entryWord} + 2) * kWordBytes > length_) return 0;
  const uint32_t following = Word(entryWord + 1);
  if (!tableOnly_) {
    const uint64_t end = entryWords_ == 2 ? uint64_t{Word(entryWord)} + following : following;
    if (end > length_) return 0;
  }
  return following;
}

bool LinkDataContainer::GetSubFileRange(uint32_t n, uint32_t* offset, uint32_t* size) const {
  if (tableOnly_ || offset == nullptr || size == nullptr) return false;
  return RangeWithin(n, length_, offset, size);
}

void* LinkDataContainer::GetSubFile(uint32_t n) const {
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!GetSubFileRange(n, &offset, &size)) return nullptr;
  return static_cast<uint8_t*>(buffer_) + offset;
}

// --- Release ------------------------------------------------------------------------

void LinkDataContainer::DropOwnedBuffer() {
  if (!owns_) return;
  if (buffer_ != nullptr) {
    if (allocator_ != nullptr) {
      allocator_->Free(buffer_);
    } else {
      GetProgramHeap().heap.Free(buffer_);
    }
    buffer_ = nullptr;
    length_ = 0;
    tableOnly_ = false;
  }
  owns_ = false;
  byteSwapped_ = false;
  allocator_ = nullptr;
}

void LinkDataContainer::Release() {
  DropOwnedBuffer();
  allocator_ = nullptr;
  fileId_ = kNoFileId;
}

// --- Archive loads ------------------------------------------------------------------

bool LinkDataContainer::Load(int32_t fileId, uint32_t kind) {
  if (kind >= kKindCount) return false;
  // The buffer is taken here at the size asked for, and the read is held to
  // that size, so the length the record checks against is exactly what
  // the buffer holds even if the file changes size in between.
  const uint32_t length = GetLinkDataFileSize(fileId);
  if (length == 0) return false;
  CBlockHeap& heap = GetProgramHeap().heap;
  void* data = heap.AllocAligned(length, 16);
  if (data == nullptr) return false;
  if (LoadLinkDataFile(fileId, data, 0, length) == nullptr || !IsValidImage(kind, data, length)) {
    heap.Free(data);
    return false;
  }
  DropOwnedBuffer();
  AttachChecked(kind, data, length);
  fileId_ = fileId;
  allocator_ = nullptr;
  owns_ = true;
  return true;
}

bool LinkDataContainer::LoadOffsetTable(int32_t fileId, hxgl::IMemoryAllocator* allocator) {
  const uint32_t fileSize = GetLinkDataFileSize(fileId);
  if (fileSize < kWordBytes) return false;
  // The count is taken in file order whatever the container's kind.
  uint32_t count = 0;
  if (LoadLinkDataFile(fileId, &count, 0, kWordBytes) == nullptr || count == 0) return false;
  const uint64_t tableBytes = uint64_t{count} * 2 * kWordBytes + kWordBytes;
  if (tableBytes > fileSize) return false;
  const uint32_t length = static_cast<uint32_t>(tableBytes);

  CBlockHeap& heap = GetProgramHeap().heap;
  void* table = allocator != nullptr ? allocator->AllocAligned(length, 16, kGameWorkTag)
                                     : heap.AllocAligned(length, 16);
  if (table == nullptr) return false;
  // The count is read again with the table; it must still be the one the
  // size was taken from.
  if (LoadLinkDataFile(fileId, table, 0, length) == nullptr ||
      !IsValidImage(0, table, length)) {
    if (allocator != nullptr) {
      allocator->Free(table);
    } else {
      heap.Free(table);
    }
    return false;
  }
  DropOwnedBuffer();
  AttachChecked(0, table, length);
  fileId_ = fileId;
  allocator_ = allocator;
  owns_ = true;
  tableOnly_ = true;
  return true;
}

void* LinkDataContainer::ReadSubFile(uint32_t n, void* buffer, uint32_t size) {
  if (buffer_ == nullptr || fileId_ == kNoFileId || !HasEntry(n)) return nullptr;
  const uint32_t fileSize = GetLinkDataFileSize(fileId_);
  uint32_t offset = GetSubFileOffset(n);
  if (size == 0) {
    if (!RangeWithin(n, fileSize, &offset, &size)) return nullptr;
  } else if (uint64_t{offset} + size > fileSize) {
    return nullptr;
  }
  // An empty range would read the whole rest of the file (size 0 means
  // "to the end" to the archive), and an offset at the end would read
  // from byte 0.
  if (size == 0) return nullptr;

  CBlockHeap& heap = GetProgramHeap().heap;
  void* destination = buffer != nullptr ? buffer : heap.AllocAligned(size, 16);
  if (destination == nullptr) return nullptr;
  if (LoadLinkDataFile(fileId_, destination, offset, size) == nullptr) {
    if (buffer == nullptr) heap.Free(destination);
    return nullptr;
  }
  return destination;
}
