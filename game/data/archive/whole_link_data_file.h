#pragma once
// WholeLinkDataFile: one archive file read whole into a program-heap block
// that is freed when the object goes. The loaders of fixed files read a
// file this way, copy what they need out of it and let it go.

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"

class WholeLinkDataFile {
 public:
  // Reads file `id`; data() is null (size() 0) for a missing, empty or
  // unreadable file, or when the heap has no room for it.
  explicit WholeLinkDataFile(int32_t id) {
    const uint32_t size = GetLinkDataFileSize(id);
    if (size == 0) return;
    data_ = static_cast<uint8_t*>(LoadLinkDataFile(id, nullptr, 0, 0));
    if (data_ != nullptr) size_ = size;
  }
  ~WholeLinkDataFile() { Free(); }
  WholeLinkDataFile(const WholeLinkDataFile&) = delete;
  WholeLinkDataFile& operator=(const WholeLinkDataFile&) = delete;

  void Free() {
    if (data_ != nullptr) GetProgramHeap().heap.Free(data_);
    data_ = nullptr;
    size_ = 0;
  }
  // Hands the block over; the caller frees it to the program heap.
  uint8_t* Take() {
    uint8_t* data = data_;
    data_ = nullptr;
    size_ = 0;
    return data;
  }
  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};
