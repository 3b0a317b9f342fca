// Parameter containers: creation with the effect's defaults, setters by
// name and position, caller-set textures and the owned render targets.

#include "engine/scene/posteffect/post_effect_param_container.h"

#include <cstring>
#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_system.h"

namespace hxgl {

namespace {

// A texture value is the bare pointer. An entry's value starts on a 4-byte boundary at best known,
// so the pointer is moved with memcpy instead of being read in place.
constexpr uint32_t kBindingSize = sizeof(S_DX9_GD_TEX_SLOT*);

// Worked in 64 bits: a size near the top of the range must not wrap to a
// small room that the following copy of `size` bytes would overrun.
uint64_t RoundUp4(uint32_t size) { return (uint64_t{size} + 3u) & ~uint64_t{3}; }

// The storage starts right behind the object, 8-byte aligned.
static_assert(sizeof(CPostEffectParamContainer) % 8 == 0);

}  // namespace

// The block is object, entries, padding, render-texture table. `storage` covers entries and table
// together, so the table's bytes are taken off first and what remains is the limit AddEntry
// enforces.
CPostEffectParamContainer* CPostEffectParamContainer::Create(IMemoryAllocator* allocator,
                                                             CPostEffect* effect,
                                                             uint32_t storage) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr || effect == nullptr || effect->Shader() == nullptr) return nullptr;
  const CPostEffectShader* shader = effect->Shader();
  uint32_t owned = 0;
  S_SPQ_TEXTURE texture{};
  for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
    if (texture.kind == kSpqTextureContainerTarget) ++owned;
  }
  const uint64_t table = uint64_t{owned} * sizeof(S_RENDER_TEXTURE);
  if (table > storage) return nullptr;
  // Eight bytes more than asked: the render-texture table after the
  // entries holds pointers and starts on an 8-byte boundary.
  const uint64_t total = sizeof(CPostEffectParamContainer) + uint64_t{storage} + 8;
  if (total > 0xFFFFFFFFu) return nullptr;
  void* memory = allocator->Alloc(static_cast<uint32_t>(total), AllocTag{ALLOC_KIND_POST_EFFECT, 0});
  if (memory == nullptr) return nullptr;
  auto* container = new (memory) CPostEffectParamContainer();
  // The first reference is taken before anything can fail, so the later failures can clean up
  // through Release.
  container->AddRef();
  container->allocator_ = allocator;
  container->storage_ = static_cast<uint8_t*>(memory) + sizeof(CPostEffectParamContainer);
  container->capacity_ = static_cast<uint32_t>(storage - table);
  effect->AddRef();
  container->effect_ = effect;
  if (!container->Populate()) {
    container->Release();
    return nullptr;
  }
  if (owned > 0) {
    // With two owned targets and 132 bytes of storage the capacity is 100, so the table starts at
    // offset 104 and ends at 136, inside the 140 bytes reserved.
    container->renderTextures_ = reinterpret_cast<S_RENDER_TEXTURE*>(
        container->storage_ + ((container->capacity_ + size_t{7}) & ~size_t{7}));
    CPostEffectSystem* system = CPostEffectSystem::Current();
    for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
      if (texture.kind != kSpqTextureContainerTarget) continue;
      CDX9Texture* target = system != nullptr ? system->GetRecordTexture(effect, x) : nullptr;
      if (target == nullptr) {
        container->Release();
        return nullptr;
      }
      // The count grows with each filled record, so Destroy after a failure halfway releases only
      // targets that are there.
      container->renderTextures_[container->renderTextureCount_++] = {x, target};
    }
  }
  return container;
}

void CPostEffectParamContainer::Destroy() {
  ReleaseAndClear(&effect_);
  for (uint32_t i = 0; i < renderTextureCount_; ++i) ReleaseAndClear(&renderTextures_[i].texture);
  // Kept in a local because the destructor ends the life of the member, and Free needs it
  // afterwards.
  IMemoryAllocator* allocator = allocator_;
  this->~CPostEffectParamContainer();
  allocator->Free(this);
}

S_PE_CONTAINER_ENTRY* CPostEffectParamContainer::AddEntry(uint32_t nameHash, uint32_t semanticHash,
                                                          uint32_t index, uint32_t typeCode,
                                                          uint32_t elementCount, uint32_t size) {
  // Header plus padded value: a 4-byte value takes 32 bytes, a 6-byte one 28 + 8 = 36. The
  // comparison is in 64 bits, so a huge size is refused rather than wrapped.
  const uint64_t room = sizeof(S_PE_CONTAINER_ENTRY) + RoundUp4(size);
  if (uint64_t{used_} + room > capacity_) return nullptr;
  auto* entry = reinterpret_cast<S_PE_CONTAINER_ENTRY*>(storage_ + used_);
  // The zero fill also clears `changed` and a texture's pointer, so a texture entry nobody has set
  // does not reach the shader.
  std::memset(entry, 0, static_cast<size_t>(room));
  entry->nameHash = nameHash;
  entry->semanticHash = semanticHash;
  entry->index = index;
  entry->typeCode = typeCode;
  entry->elementCount = elementCount;
  entry->next = S_PE_CONTAINER_ENTRY::kNoEntry;
  if (last_ == S_PE_CONTAINER_ENTRY::kNoEntry) {
    first_ = used_;
  } else {
    EntryAt(last_)->next = used_;
  }
  last_ = used_;
  used_ += static_cast<uint32_t>(room);
  ++entryCount_;
  return entry;
}

// Parameters whose description cannot be read get no entry, so a position is not always the
// parameter index. The values come from the shader's default area as it stands now, including
// earlier writes by SetParamByName. Storing them marks each entry changed, so the first
// ApplyContainer copies all of them back.
bool CPostEffectParamContainer::Populate() {
  CPostEffectShader* shader = effect_->Shader();
  S_PE_PARAM_INFO info;
  for (uint32_t p = 0; p < shader->Header().paramCount; ++p) {
    if (!CPostEffect::GetParamInfo(p, &info, shader)) continue;
    S_PE_CONTAINER_ENTRY* entry = AddEntry(HashName(info.name), HashName(info.semantic), p,
                                           info.typeCode, info.info[2], info.valueSize);
    if (entry == nullptr) return false;
    S_SPQ_PARAM param{};
    shader->GetParam(p, &param);
    if (!SetEntryValue(entry, shader->DefaultArea() + param.valueOffset, info.valueSize)) {
      return false;
    }
  }
  S_SPQ_TEXTURE texture{};
  for (uint32_t x = 0; shader->GetTexture(x, &texture); ++x) {
    if (texture.kind != kSpqTextureCallerSet) continue;
    S_PE_TEXTURE_INFO info{};
    CPostEffect::GetTextureInfo(x, &info, shader);
    if (AddEntry(HashName(info.name), HashName(info.semantic), x, kSpqTypeTexture, 1,
                 kBindingSize) == nullptr) {
      return false;
    }
  }
  return true;
}

uint32_t CPostEffectParamContainer::EntryValueSize(const S_PE_CONTAINER_ENTRY* entry) const {
  if (entry == nullptr) return 0;
  if (entry->typeCode == kSpqTypeTexture) return kBindingSize;
  S_PE_PARAM_INFO info;
  return CPostEffect::GetParamInfo(entry->index, &info, effect_->Shader()) ? info.valueSize : 0;
}

// The size is checked against the shader's description, since the entry does not store it. Texture
// entries are refused; SetTexture is the setter for those.
bool CPostEffectParamContainer::SetEntryValue(S_PE_CONTAINER_ENTRY* entry, const void* value,
                                              uint32_t size) {
  if (entry == nullptr || value == nullptr || entry->typeCode == kSpqTypeTexture) return false;
  S_PE_PARAM_INFO info;
  if (!CPostEffect::GetParamInfo(entry->index, &info, effect_->Shader()) ||
      info.valueSize != size) {
    return false;
  }
  std::memcpy(entry->Value(), value, size);
  entry->changed = 1;
  return true;
}

S_PE_CONTAINER_ENTRY* CPostEffectParamContainer::EntryAtPosition(int32_t position) const {
  // -1 has to be caught before the mask, which would turn it into position 255. Just the low byte
  // counts: 257 finds the same entry as 1.
  if (position == -1) return nullptr;
  uint32_t remaining = static_cast<uint32_t>(position) & 0xFFu;
  S_PE_CONTAINER_ENTRY* entry = FirstEntry();
  while (entry != nullptr && remaining-- > 0) entry = NextEntry(entry);
  return entry;
}

S_PE_CONTAINER_ENTRY* CPostEffectParamContainer::FindByName(uint32_t nameHash) const {
  for (S_PE_CONTAINER_ENTRY* e = FirstEntry(); e != nullptr; e = NextEntry(e)) {
    if (e->nameHash == nameHash) return e;
  }
  return nullptr;
}

S_PE_CONTAINER_ENTRY* CPostEffectParamContainer::FindBySemantic(uint32_t semanticHash) const {
  for (S_PE_CONTAINER_ENTRY* e = FirstEntry(); e != nullptr; e = NextEntry(e)) {
    if (e->semanticHash == semanticHash) return e;
  }
  return nullptr;
}

// Counts through the same list as EntryAtPosition, parameters and textures alike, so a result up
// to 255 can be passed on to SetParamByIndex or SetTexture.
int32_t CPostEffectParamContainer::FindParam(const char* name) const {
  const uint32_t hash = HashName(name);
  int32_t position = 0;
  for (S_PE_CONTAINER_ENTRY* e = FirstEntry(); e != nullptr; e = NextEntry(e), ++position) {
    if (e->nameHash == hash) return position;
  }
  return -1;
}

bool CPostEffectParamContainer::SetParam(const char* name, const void* value, uint32_t size) {
  return SetEntryValue(FindByName(HashName(name)), value, size);
}

// The fixed size of 4 means a parameter of any other size is refused, not partly written.
bool CPostEffectParamContainer::SetParamByIndex(int32_t position, const void* value) {
  return SetEntryValue(EntryAtPosition(position), value, 4);
}

bool CPostEffectParamContainer::SetTexture(int32_t position, S_DX9_GD_TEX_SLOT* texture) {
  S_PE_CONTAINER_ENTRY* entry = EntryAtPosition(position);
  S_PE_TEXTURE_INFO info;
  if (entry == nullptr || entry->typeCode != kSpqTypeTexture ||
      !CPostEffect::GetTextureInfo(entry->index, &info, effect_->Shader())) {
    return false;
  }
  // The pointer alone is stored, with no reference taken, so the texture must stay alive while the
  // shader may use it. Null is accepted and, being marked changed, replaces the shader's pointer
  // at the next ApplyContainer.
  std::memcpy(entry->Value(), &texture, sizeof texture);
  entry->changed = 1;
  return true;
}

// The outputs are left untouched for a null entry. Writing through the returned address does not
// mark the entry changed, so ApplyContainer passes such a write over unless the mark is set too.
uint8_t* CPostEffectParamContainer::GetEntryValue(S_PE_CONTAINER_ENTRY* entry, uint32_t* typeCode,
                                                  uint32_t* elementCount, uint32_t* size) const {
  if (entry == nullptr) return nullptr;
  if (typeCode != nullptr) *typeCode = entry->typeCode;
  if (elementCount != nullptr) *elementCount = entry->elementCount;
  if (size != nullptr) *size = EntryValueSize(entry);
  return entry->Value();
}

}  // namespace hxgl
