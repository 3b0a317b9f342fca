#include "engine/gfx/dx9_tex_context.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"

namespace hxgl {

namespace {

constexpr AllocTag kTexContextTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);
constexpr uint32_t kShortHeaderBytes = 20;
constexpr uint32_t kLongHeaderBytes = 28;

// The slot array follows the object at a pointer-aligned offset.
constexpr uint32_t ObjectBytes() {
  return static_cast<uint32_t>((sizeof(CDX9TexContext) + alignof(void*) - 1) /
                               alignof(void*) * alignof(void*));
}

}  // namespace

CDX9TexContext::CDX9TexContext(IMemoryAllocator* allocator, uint32_t slotCount)
    : allocator_(allocator), slotCount_(slotCount) {
  refCount_ = 1;
}

CDX9TexContext* CDX9TexContext::Create(IMemoryAllocator* allocator, uint32_t slotCount) {
  if (allocator == nullptr || slotCount > kMaxSlots) return nullptr;
  const uint64_t bytes = uint64_t{ObjectBytes()} + uint64_t{slotCount} * sizeof(void*);
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kTexContextTag);
  if (block == nullptr) return nullptr;
  return new (block) CDX9TexContext(allocator, slotCount);
}

int32_t CDX9TexContext::AddRef() { return ++refCount_; }

int32_t CDX9TexContext::DropRef() { return refCount_--; }

void CDX9TexContext::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9TexContext();
  allocator->Free(this);
}

S_DX9_GD_TEX_SLOT** CDX9TexContext::Slots() const {
  auto* bytes = reinterpret_cast<uint8_t*>(const_cast<CDX9TexContext*>(this));
  return reinterpret_cast<S_DX9_GD_TEX_SLOT**>(bytes + ObjectBytes());
}

S_DX9_GD_TEX_SLOT* CDX9TexContext::GetSlot(uint32_t index) const {
  return index < slotCount_ ? Slots()[index] : nullptr;
}

void CDX9TexContext::SetSlot(uint32_t index, S_DX9_GD_TEX_SLOT* slot) {
  if (index < slotCount_) Slots()[index] = slot;
}

bool IsTexContainerHeader(const void* data, uint32_t size) {
  if (data == nullptr || size < kShortHeaderBytes) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (std::memcmp(bytes, "GT1G", 4) != 0) return false;
  static const char* const kShortVersions[] = {"0200", "0300", "0400"};
  static const char* const kLongVersions[] = {"0500", "0600", "1600"};
  for (const char* version : kShortVersions) {
    if (std::memcmp(bytes + 4, version, 4) == 0) return true;
  }
  for (const char* version : kLongVersions) {
    if (std::memcmp(bytes + 4, version, 4) == 0) return size >= kLongHeaderBytes;
  }
  return false;
}

CDX9TexContext* LoadTexContextFromMemory(const void* data, uint32_t size) {
  if (!IsTexContainerHeader(data, size)) return nullptr;
  // No graphics device exists yet to create the container's textures.
  return nullptr;
}

}  // namespace hxgl
