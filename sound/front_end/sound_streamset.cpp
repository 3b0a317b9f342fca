/*
 * Loads a "_L1G" container into one block behind its object and opens the stream file that serves
 * its streams. Create checks the header, picks how much to load, copies it and opens the file by
 * name, over the caller's memory or over the copy. The stream file's first and last use take and
 * drop a reference on the set, so playback can keep it alive after its other owners let go. The
 * word readers answer 0 outside the loaded part.
 */
#include "sound/front_end/sound_streamset.h"

#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "sound/front_end/sound_device.h"

namespace hxgl {

namespace {

constexpr uint32_t kObjectBytes = static_cast<uint32_t>(RoundUp16(sizeof(CSoundStreamset)));

}  // namespace

void CSoundStreamset::CMySoundStreamFile::OnFirstUse() { owner_->AddRef(); }

// This may drop the last reference and so destroy the set together with this file object.
void CSoundStreamset::CMySoundStreamFile::OnLastUse() { owner_->Release(); }

CSoundStreamset* CSoundStreamset::Create(const char* name, int32_t selector, CSoundDevice* device,
                                         IInputStream* input, const void* memory, uint32_t memorySize,
                                         IMemoryAllocator* allocator) {
  if (input == nullptr) return nullptr;
  uint8_t header[kStreamsetHeaderBytes];
  if (input->Read(header, 0, kStreamsetHeaderBytes) != kStreamsetHeaderBytes) return nullptr;
  if (LoadLe32(header) != kStreamsetMagic || LoadLe32(header + 4) != kStreamsetVersion) return nullptr;
  if (allocator == nullptr && device != nullptr) allocator = device->GetAllocator();
  // The last use of the stream file can free the block, on whichever thread that use ends, hence
  // the demand for a thread-safe allocator.
  if (allocator == nullptr || !allocator->IsThreadSafe()) return nullptr;
  const uint32_t total = LoadLe32(header + 8);
  const uint32_t loadSize = (name != nullptr || memory != nullptr) ? LoadLe32(header + 12) : total;
  // The copy must hold the header it was read from, and the block its size.
  if (loadSize < kStreamsetHeaderBytes || loadSize > 0xFFFFFFFFu - kObjectBytes) return nullptr;
  void* block = allocator->Alloc(kObjectBytes + loadSize, kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  auto* set = new (block) CSoundStreamset();
  set->device_ = device;
  set->allocator_ = allocator;
  set->content_ = static_cast<uint8_t*>(block) + kObjectBytes;
  set->contentSize_ = loadSize;
  // The input has already given up these 24 bytes, so they are copied in and only the rest is
  // read.
  std::memcpy(set->content_, header, kStreamsetHeaderBytes);
  const uint32_t rest = loadSize - kStreamsetHeaderBytes;
  bool ok = input->Read(set->content_, kStreamsetHeaderBytes, rest) == rest;
  if (ok) {
    uint32_t error = 0;
    int32_t result;
    if (name != nullptr) {
      result = set->file_.OpenDevice(name, selector != 0 ? 257 : 1, 5, &error);
    } else if (memory != nullptr) {
      result = set->file_.OpenMemory(memory, memorySize);
    } else {
      result = set->file_.OpenMemory(set->content_, total);
    }
    ok = result == hxsl::kStrFileOk;
  }
  if (!ok) {
    // Called directly because no reference has been counted yet.
    set->Destroy();
    return nullptr;
  }
  set->SetRefCount(1);
  return set;
}

void CSoundStreamset::Destroy() {
  // Must come first: the file is a member and its handle would not be closed by its destructor.
  file_.Close();
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundStreamset();
  if (allocator != nullptr) allocator->Free(this);
}

uint32_t CSoundStreamset::ReadWord(uint32_t offset) const {
  // Subtracting avoids the wrap that offset + 4 would have near the top of the 32-bit range.
  if (offset > contentSize_ || contentSize_ - offset < 4) return 0;
  return LoadLe32(content_ + offset);
}

uint32_t CSoundStreamset::GetStreamCount() const { return ReadWord(20); }

uint32_t CSoundStreamset::GetStreamOffset(uint32_t i) const {
  // The count comes from the container, so the index is also limited to keep 24 + 4 * i within 32
  // bits. Stream 2 has its entry at byte 32.
  if (i >= GetStreamCount() || i > (0xFFFFFFFFu - kStreamsetHeaderBytes) / 4) return 0;
  return ReadWord(kStreamsetHeaderBytes + 4 * i);
}

CSoundStreamset* CreateStreamset(int32_t mode, CSoundDevice* device, IInputStream* input, const char* path,
                                 uint32_t size, IMemoryAllocator* allocator) {
  // Mode 0 with a path names the file; otherwise the streams are read from
  // the container copy, which then holds the whole container.
  (void)size;
  return CSoundStreamset::Create(mode == 0 ? path : nullptr, 0, device, input, nullptr, 0, allocator);
}

}  // namespace hxgl
