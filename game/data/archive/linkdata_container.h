#pragma once
// LinkDataContainer: one container file of the archive (a file that holds
// several sub-files behind an offset table), in memory whole or as its
// offset table only.
//
// Sections: layouts, the record (attach, archive loads, sub-file access,
// release).
//
// Layouts, chosen by a kind number; every word is 32 bits and every offset
// counts from the first byte of the container file:
//
//   kind  count word  entry           byte order
//   0     yes         offset, size    little-endian
//   1     yes         offset          little-endian
//   2     no          offset, size    little-endian
//   3     yes         offset, size    big-endian
//   4     yes         offset          big-endian
//   5     no          offset, size    big-endian
//
// The record remembers how many bytes it holds and never reads a word or
// hands out a sub-file outside them: a bad index, or an offset or size
// that points past the loaded bytes, yields null or 0 rather than a read
// out of bounds. Reads from the archive are checked against the file's
// size in the archive the same way.

#include <cstdint>

namespace hxgl {
class IMemoryAllocator;
}

class LinkDataContainer {
 public:
  static constexpr int32_t kNoFileId = -1;
  static constexpr uint32_t kKindCount = 6;

  LinkDataContainer() = default;
  // A copy would free the same buffer twice.
  LinkDataContainer(const LinkDataContainer&) = delete;
  LinkDataContainer& operator=(const LinkDataContainer&) = delete;

  // --- Attach ---------------------------------------------------------------
  // Describes `length` bytes at `buffer` as a whole container of `kind`.
  // The record does not take ownership of it; an owned buffer it held
  // before is freed. The file id is kept.
  // Refused (false, record unchanged) for a kind above 5, a null buffer,
  // fewer bytes than the layout's first word or entry, a count word whose
  // table does not fit in `length`, or (kinds 2 and 5) a first offset that
  // leaves no room for entry 0 or lies past `length`.
  bool Attach(uint32_t kind, void* buffer, uint32_t length);

  // --- Archive loads --------------------------------------------------------
  // Reads archive file `fileId` whole into a program-heap buffer and
  // attaches it as `kind`, owned by the record. An owned buffer the record
  // held before is released first. False, record unchanged, when the kind
  // is above 5, the read fails or the file is not a valid container of
  // that kind (the new buffer is then freed).
  bool Load(int32_t fileId, uint32_t kind);

  // Reads only the count word and the kind-0 table of archive file
  // `fileId`: count x 8 + 4 bytes, taken from `allocator` (alignment 16,
  // game work tag) or, without one, from the program heap. The record owns
  // the buffer and remembers the allocator. False, record unchanged, for
  // a file shorter than 4 bytes, a count of 0, a table that does not fit
  // in the file, a failed allocation or a failed read.
  bool LoadOffsetTable(int32_t fileId, hxgl::IMemoryAllocator* allocator);

  // Reads sub-file `n` from the archive into `buffer` or, when null, into
  // a new program-heap buffer (alignment 16) owned by the caller. `size` 0
  // reads the sub-file's own size (for kinds 1 and 4: up to the next
  // entry's offset, the last one up to the end of the file). Null when the
  // record has no file id, `n` has no entry, the range is empty or leaves
  // the file, or the read fails; a buffer this call allocated is freed
  // again.
  void* ReadSubFile(uint32_t n, void* buffer, uint32_t size);

  // --- Sub-file access ------------------------------------------------------
  // Word 0 of the buffer: the count, or entry 0's offset in kinds 2 and 5.
  // 0 when nothing is loaded.
  uint32_t GetCount() const;
  // How many entries can be indexed: the count word, or in kinds 2 and 5
  // the entries that fit before the first sub-file (entry 0's offset / 8).
  uint32_t GetSubFileCount() const;
  // Entry n's offset word; 0 when n has no entry.
  uint32_t GetSubFileOffset(uint32_t n) const;
  // The word after entry n's offset word: the size in kinds 0, 2, 3 and 5,
  // the next entry's offset in kinds 1 and 4. 0 when n has no entry, when
  // that word lies outside the loaded bytes, or when the whole file is in
  // memory and the sub-file (kinds 0, 2, 3, 5) or the offset (kinds 1, 4)
  // reaches past its end.
  uint32_t GetSubFileSize(uint32_t n) const;
  // Buffer + entry n's offset, when the whole file is in memory and the
  // sub-file lies inside it; else null.
  void* GetSubFile(uint32_t n) const;
  // The checked byte range of sub-file n inside the loaded file (kinds 1
  // and 4: up to the next entry's offset, the last one up to the end).
  // False when the whole file is not in memory or the range leaves it.
  bool GetSubFileRange(uint32_t n, uint32_t* offset, uint32_t* size) const;

  bool IsLoaded() const { return buffer_ != nullptr; }

  // --- Release --------------------------------------------------------------
  // Frees an owned buffer through the recorded allocator or the program
  // heap and clears the owns, table-only and byte-swapped flags. A buffer
  // the record does not own stays attached. In every case the allocator
  // becomes null and the file id -1.
  void Release();
  void Clear() { Release(); }

  // --- Inspection -----------------------------------------------------------
  const void* GetBuffer() const { return buffer_; }
  uint32_t GetLength() const { return length_; }
  uint32_t GetFirstEntryWord() const { return firstEntryWord_; }
  uint32_t GetEntryWords() const { return entryWords_; }
  int32_t GetFileId() const { return fileId_; }
  hxgl::IMemoryAllocator* GetAllocator() const { return allocator_; }
  bool OwnsBuffer() const { return owns_; }
  bool IsTableOnly() const { return tableOnly_; }
  bool IsByteSwapped() const { return byteSwapped_; }

 private:
  uint32_t Word(uint32_t index) const;
  bool HasEntry(uint32_t n) const;
  bool RangeWithin(uint32_t n, uint64_t limit, uint32_t* offset, uint32_t* size) const;
  void AttachChecked(uint32_t kind, void* buffer, uint32_t length);
  // Frees an owned buffer (and forgets its allocator); keeps the file id.
  void DropOwnedBuffer();

  void* buffer_ = nullptr;
  uint32_t firstEntryWord_ = 0;  // 1 with a count word, else 0
  uint32_t entryWords_ = 0;      // 2 (offset, size) or 1 (offset)
  int32_t fileId_ = kNoFileId;
  hxgl::IMemoryAllocator* allocator_ = nullptr;  // null: the program heap
  uint32_t length_ = 0;          // bytes at buffer_
  bool owns_ = false;
  bool tableOnly_ = false;
  bool byteSwapped_ = false;
};
