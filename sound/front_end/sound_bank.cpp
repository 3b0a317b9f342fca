/*
 * Loads one half of a sound bank from a stream into a single block, the object first and its
 * content behind it. Both Create functions go through Load, giving it the magic they expect and
 * whether the content must be aligned. The caller gets the first reference, and the Release that
 * brings the count to 0 frees object and content together.
 */
#include "sound/front_end/sound_bank.h"

#include <cstring>
#include <new>

#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "pf/os/interlocked.h"
#include "sound/front_end/sound_device.h"

namespace hxgl {

namespace {

constexpr uint32_t kBankFileHeadBytes = 12;
constexpr uint32_t kContentAlignment = 16;

}  // namespace

void CSoundBankContent::Destroy() {
  // Copied out first, because the destructor ends the member's life before the block is freed.
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundBankContent();
  allocator->Free(this);
}

int32_t CSoundBankContent::AddRef() { return pf::os::InterlockedIncrement(&refCount_); }

int32_t CSoundBankContent::Release() {
  const int32_t count = pf::os::InterlockedDecrement(&refCount_);
  if (count == 0) Destroy();
  return count;
}

template <typename T>
T* CSoundBankContent::Load(const char magic[4], bool aligned, CSoundDevice* device, IInputStream* stream,
                           IMemoryAllocator* allocator) {
  if (stream == nullptr) return nullptr;
  uint8_t head[kBankFileHeadBytes];
  if (stream->Read(head, 0, kBankFileHeadBytes) != kBankFileHeadBytes) return nullptr;
  uint32_t total = 0;
  std::memcpy(&total, head + 8, 4);
  if (std::memcmp(head, magic, 4) != 0 || std::memcmp(head + 4, "0000", 4) != 0 || total < kBankFileHeadBytes) {
    return nullptr;
  }
  if (allocator == nullptr) allocator = device != nullptr ? device->GetAllocator() : GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  // The total counts the 12 header bytes as well, and the check above keeps this from wrapping:
  // 113 gives 101, and 12 gives empty content.
  const uint32_t size = total - kBankFileHeadBytes;
  const uint64_t objectBytes = aligned ? RoundUp16(sizeof(T)) : sizeof(T);
  // An aligned content of 101 bytes takes 104 here, while size_ stays 101. The 64-bit sum lets the
  // next line refuse a size that would wrap.
  const uint64_t contentBytes = aligned ? (uint64_t{size} + 3) / 4 * 4 : size;
  if (objectBytes + contentBytes > 0xFFFFFFFFu) return nullptr;
  const auto bytes = static_cast<uint32_t>(objectBytes + contentBytes);
  void* block = aligned ? allocator->AllocAligned(bytes, kContentAlignment, kSoundFrontEndTag)
                        : allocator->Alloc(bytes, kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  T* object = new (block) T();
  object->device_ = device;
  // Set before the read, since Destroy frees through it when the read comes up short.
  object->allocator_ = allocator;
  object->content_ = static_cast<uint8_t*>(block) + objectBytes;
  object->size_ = size;
  if (size != 0 && stream->Read(object->content_, 0, size) != size) {
    object->Destroy();
    return nullptr;
  }
  object->refCount_ = 1;
  return object;
}

CSoundBankHeaderData* CSoundBankHeaderData::Create(CSoundDevice* device, IInputStream* stream,
                                                   IMemoryAllocator* allocator) {
  return Load<CSoundBankHeaderData>("_HBW", false, device, stream, allocator);
}

CSoundBankData* CSoundBankData::Create(CSoundDevice* device, IInputStream* stream, IMemoryAllocator* allocator) {
  return Load<CSoundBankData>("_DBW", true, device, stream, allocator);
}

}  // namespace hxgl
