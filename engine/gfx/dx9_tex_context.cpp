/*
 * Manages contexts whose texture slots point into a shared list node, and checks container images
 * before they are loaded. Loading measures the image, wraps it in a memory stream and leaves the
 * building to the graphics device. A context keeps a reference on its node, because the node owns
 * the slots that ResolveEntries aims at. The two holder functions at the end exchange contexts and
 * destroy the old one with its last reference.
 */
#include "engine/gfx/dx9_tex_context.h"

#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/gt1g_layout.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

constexpr AllocTag kTexContextTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);

// The slot array follows the object at a pointer-aligned offset.
constexpr uint32_t ObjectBytes() {
  // Rounds up to a whole number of pointers: with 8-byte pointers, a size of 41 would become 48.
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
  // At kMaxSlots, 8-byte pointers take 128 MiB, so the narrowing to 32 bits below loses nothing.
  const uint64_t bytes = uint64_t{ObjectBytes()} + uint64_t{slotCount} * sizeof(void*);
  // The constructor does not touch the slot array; zeroed memory is what makes every slot start
  // out empty.
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kTexContextTag);
  if (block == nullptr) return nullptr;
  return new (block) CDX9TexContext(allocator, slotCount);
}

int32_t CDX9TexContext::AddRef() { return ++refCount_; }

int32_t CDX9TexContext::DropRef() { return refCount_--; }

void CDX9TexContext::Destroy() {
  if (listNode_ != nullptr) listNode_->Release();
  listNode_ = nullptr;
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

uint32_t CDX9TexContext::ResolveEntries() {
  if (listNode_ == nullptr) return 0;
  // A context with 4 slots over a node with 6 textures aims 4. Slots past the smaller count keep
  // what they had.
  const uint32_t count = slotCount_ < listNode_->textureCount ? slotCount_ : listNode_->textureCount;
  for (uint32_t i = 0; i < count; ++i) Slots()[i] = &listNode_->slots[i];
  return count;
}

// ------------------------------------------------------- the list node ---

void S_DX9_GD_TEX_CTX_LIST::Destroy() {
  for (uint32_t i = 0; i < textureCount; ++i) {
    if (slots[i].texture != nullptr) slots[i].texture->Release();
    slots[i].texture = nullptr;
  }
  if (CDX9GraphicsDevice* device = GetGraphicsDevice()) {
    // The neighbours and the list head change under one lock, so another thread taking it cannot
    // meet a half-unlinked node. The head moves on only if this node was first.
    EnterLockOrGlobal(device->GetLock());
    if (prev != nullptr) prev->next = next;
    if (next != nullptr) next->prev = prev;
    if (device->TexContextList() == this) device->TexContextList() = next;
    LeaveLockOrGlobal(device->GetLock());
  }
  IMemoryAllocator* from = allocator;
  this->~S_DX9_GD_TEX_CTX_LIST();
  from->Free(this);
}

// ------------------------------------------------ container images ---

bool IsTexContainerHeader(const void* data, uint32_t size) {
  gt1g::Header header;
  return gt1g::ParseFixedHeader(static_cast<const uint8_t*>(data), size, &header);
}

bool MeasureTexContainer(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  gt1g::Header h;
  if (!gt1g::ParseFixedHeader(bytes, size, &h) || !gt1g::HeaderSizeUsable(h)) return false;
  // The texture chunks start behind the header, a 4-byte offset per texture and the extra data: 32
  // header bytes, 3 textures and 16 extra bytes give 60. The sum is 64-bit so that large fields
  // cannot wrap round to a small offset.
  uint64_t at = uint64_t{h.headerBytes} + 4 * uint64_t{h.count} + h.extraBytes;
  if (at > size) return false;
  for (uint32_t i = 0; i < h.count; ++i) {
    // The chunk words must lie inside the image before they are read, since they decide how far
    // the position moves next.
    if (at + gt1g::kChunkWordBytes > size) return false;
    const gt1g::ChunkWords words = gt1g::LoadChunkWords(bytes + at);
    at += gt1g::kChunkWordBytes;
    if (words.HasExtension(h)) at += gt1g::kExtensionBytes;
    if (words.Kind() <= kTexKindVolume) at += gt1g::LevelsBytes(words, words.Levels());
    // Checked on every turn, so the next chunk starts from a position no greater than the size.
    if (at > size) return false;
  }
  return true;
}

CDX9TexContext* LoadTexContextFromMemory(const void* data, uint32_t size) {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (device == nullptr || !MeasureTexContainer(data, size)) return nullptr;
  CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  return device->LoadTexContext(&stream, 0);
}

bool RecreateTextureInSet(CDX9TexContext* set, const void* data, uint32_t size, uint32_t index,
                          uint32_t flags, uint32_t source) {
  CDX9GraphicsDevice* device = GetGraphicsDevice();
  if (device == nullptr || flags != 0) return false;
  return device->RecreateTextureInSet(set, data, size, index, source);
}

void HoldTexContext(CDX9TexContext** held, CDX9TexContext* context) {
  // The new reference is taken before the old one is dropped. When both are the same context with
  // a count of 1, the count goes to 2 and back to 1 and nothing is destroyed.
  if (context != nullptr) context->AddRef();
  if (*held != nullptr && (*held)->DropRef() == 1) (*held)->Destroy();
  *held = context;
}

void AdoptTexContext(CDX9TexContext** held, CDX9TexContext* context) {
  CDX9TexContext* old = *held;
  *held = context;
  // By now the holder already names the new context, so it does not point at the old one while
  // that is destroyed.
  if (old != nullptr && old->DropRef() == 1) old->Destroy();
}

}  // namespace hxgl
