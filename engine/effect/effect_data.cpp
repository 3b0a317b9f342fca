// Sections: the container check, loading, the image.

#include "engine/effect/effect_data.h"

#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/particle_set.h"

namespace hxgl {

namespace {

// The file bytes are followed by this many zero bytes in the image.
constexpr uint32_t kImagePadding = 16;

template <typename T>
T ReadAt(const uint8_t* image, uint64_t offset) {
  T value;
  std::memcpy(&value, image + offset, sizeof(T));
  return value;
}

bool Fits(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

// Every list table and element link of one particle set block lies inside
// the block; lists whose elements are not built yet are refused.
XF1G_FAULT_ID CheckSetBlock(const uint8_t* block, uint32_t size) {
  const Xf1gSetHeader header = ReadAt<Xf1gSetHeader>(block, 0);
  for (uint32_t list = 0; list < 4; ++list) {
    const uint32_t count = header.counts[list];
    if (count == 0) continue;
    const uint64_t linkAt = offsetof(Xf1gSetHeader, tables) + 4 * list;
    const int64_t table = static_cast<int64_t>(linkAt) + header.tables[list];
    if (header.tables[list] == 0 || table < 0 || !Fits(static_cast<uint64_t>(table), 4 * uint64_t{count}, size)) {
      return XF1G_BAD_LIST_LINK;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entryAt = static_cast<uint64_t>(table) + 4 * uint64_t{i};
      const int32_t link = ReadAt<int32_t>(block, entryAt);
      const int64_t element = static_cast<int64_t>(entryAt) + link;
      if (link == 0 || element < 0 || static_cast<uint64_t>(element) >= size) return XF1G_BAD_LIST_LINK;
    }
    if (!ParticleSet::IsListSupported(list)) return XF1G_LIST_NOT_SUPPORTED;
  }
  return XF1G_OK;
}

}  // namespace

// ---------------------------------------------------- the container check ---

XF1G_FAULT_ID CEffectData::CheckImage(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size < sizeof(Xf1gHeader)) return XF1G_SHORT_HEADER;
  const Xf1gHeader header = ReadAt<Xf1gHeader>(image, 0);
  if (std::memcmp(header.magic, kXf1gMagic, 4) != 0) return XF1G_BAD_MAGIC;
  if (std::memcmp(header.version, kXf1gVersion, 4) != 0) return XF1G_BAD_VERSION;
  if (header.totalSize < sizeof(Xf1gHeader) || header.totalSize > size) return XF1G_BAD_TOTAL_SIZE;
  size = header.totalSize;
  if (!Fits(sizeof(Xf1gHeader), 4 * uint64_t{header.groupCount}, size)) return XF1G_BAD_GROUP_TABLE;
  for (uint32_t g = 0; g < header.groupCount; ++g) {
    const uint64_t groupAt = ReadAt<uint32_t>(image, sizeof(Xf1gHeader) + 4 * uint64_t{g});
    if (!Fits(groupAt, sizeof(Xf1gGroupRecord), size)) return XF1G_BAD_GROUP;
    const Xf1gGroupRecord group = ReadAt<Xf1gGroupRecord>(image, groupAt);
    uint64_t at = groupAt + sizeof(Xf1gGroupRecord);
    for (uint32_t e = 0; e < group.emitterCount; ++e) {
      if (!Fits(at, sizeof(Xf1gEmitterEntry) + sizeof(uint32_t), size)) return XF1G_BAD_EMITTER;
      at += sizeof(Xf1gEmitterEntry);
      const uint32_t setSize = ReadAt<uint32_t>(image, at);
      if (setSize < sizeof(Xf1gSetHeader) || !Fits(at, setSize, size)) return XF1G_BAD_SET_SIZE;
      const XF1G_FAULT_ID fault = CheckSetBlock(image + at, setSize);
      if (fault != XF1G_OK) return fault;
      at += setSize;
    }
  }
  return XF1G_OK;
}

// -------------------------------------------------------------- loading ---

CEffectData* CEffectData::CreateFromStream(IInputStream* stream, IMemoryAllocator* allocator,
                                           XF1G_FAULT_ID* fault) {
  XF1G_FAULT_ID ignored = XF1G_OK;
  if (fault == nullptr) fault = &ignored;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  Xf1gHeader header;
  if (stream == nullptr || stream->Read(&header, 0, sizeof(header)) != sizeof(header)) {
    *fault = XF1G_SHORT_HEADER;
    return nullptr;
  }
  if (std::memcmp(header.magic, kXf1gMagic, 4) != 0) {
    *fault = XF1G_BAD_MAGIC;
    return nullptr;
  }
  if (std::memcmp(header.version, kXf1gVersion, 4) != 0) {
    *fault = XF1G_BAD_VERSION;
    return nullptr;
  }
  // Refused before anything is allocated: the rest to read is size - 20.
  const uint64_t bytes = sizeof(CEffectData) + uint64_t{header.totalSize} + kImagePadding;
  if (header.totalSize < sizeof(Xf1gHeader) || bytes > 0x7FFFFFFFu) {
    *fault = XF1G_BAD_TOTAL_SIZE;
    return nullptr;
  }
  void* block = allocator == nullptr ? nullptr
                                     : allocator->AllocZeroed(static_cast<uint32_t>(bytes),
                                                              EffectAllocTag);
  if (block == nullptr) {
    *fault = XF1G_NO_MEMORY;
    return nullptr;
  }
  CEffectData* data = new (block) CEffectData;
  uint8_t* image = static_cast<uint8_t*>(block) + sizeof(CEffectData);
  std::memcpy(image, &header, sizeof(header));
  const uint32_t rest = header.totalSize - static_cast<uint32_t>(sizeof(header));
  *fault = stream->Read(image, sizeof(header), rest) != rest ? XF1G_SHORT_DATA
                                                               : CheckImage(image, header.totalSize);
  if (*fault != XF1G_OK) {
    data->~CEffectData();
    allocator->Free(block);
    return nullptr;
  }
  data->allocator_ = allocator;
  data->image_ = image;
  data->imageSize_ = header.totalSize;
  data->refCount_ = 1;
  return data;
}

// ------------------------------------------------------------ the image ---

uint32_t CEffectData::GetGroupCount(const CEffectData* data) {
  return data == nullptr ? 0 : ReadAt<Xf1gHeader>(data->image_, 0).groupCount;
}

const uint8_t* CEffectData::GetGroupRecord(uint32_t index) const {
  if (index >= GetGroupCount(this)) return nullptr;
  return image_ + ReadAt<uint32_t>(image_, sizeof(Xf1gHeader) + 4 * uint64_t{index});
}

int32_t CEffectData::Release() {
  const int32_t count = --refCount_;
  if (count == 0) Destroy();
  return count;
}

void CEffectData::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CEffectData();
  if (allocator != nullptr) allocator->Free(this);
}

}  // namespace hxgl
