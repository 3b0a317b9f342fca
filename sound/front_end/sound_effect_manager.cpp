/*
 * Keeps a grid of installed bank pairs in step with the library's sound-effect manager, which
 * lives in the same block behind the object. LoadBank and UnloadBank let the library change over
 * first and only then release the halves it was using, because it works on their contents in
 * place. Destroy empties the grid before it shuts the library manager down.
 */
#include "sound/front_end/sound_effect_manager.h"

#include <new>

#include "engine/core/memory/align_up.h"
#include "pf/os/interlocked.h"
#include "sound/front_end/sound_device.h"

namespace hxgl {

namespace {

uint32_t ObjectBytes() { return static_cast<uint32_t>(RoundUp16(sizeof(CSoundEffectManager))); }

// The pair only points into the halves' contents, so both must stay referenced while the library
// has them registered. A null half leaves its fields at their defaults.
hxsl::SeBankPair PairOf(const CSoundBankHeaderData* header, const CSoundBankData* data) {
  hxsl::SeBankPair pair;
  if (header != nullptr) {
    pair.header = header->GetContent();
    pair.headerSize = header->GetContentSize();
  }
  if (data != nullptr) {
    pair.data = data->GetContent();
    pair.dataSize = data->GetContentSize();
  }
  return pair;
}

}  // namespace

CSoundEffectManager* CSoundEffectManager::Create(CSoundDevice* device, const hxsl::SeSettings& settings) {
  if (device == nullptr || device->GetCore() == nullptr || device->GetAllocator() == nullptr) return nullptr;
  const uint64_t managerBytes = RoundUp16(sizeof(hxsl::CHxslSeManager)) + hxsl::GetSeManagerMemorySize(settings);
  const uint64_t total = ObjectBytes() + managerBytes;
  if (total > 0xFFFFFFFFu) return nullptr;
  IMemoryAllocator* allocator = device->GetAllocator();
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  auto* object = new (block) CSoundEffectManager();
  object->device_ = device;
  object->allocator_ = allocator;
  hxsl::CHxslSeManager* manager = nullptr;
  if (hxsl::SeCreateManager(device->GetCore(), static_cast<uint8_t*>(block) + ObjectBytes(), &manager, &settings,
                            static_cast<uint32_t>(managerBytes)) != hxsl::kHxslOk) {
    // manager_ is still null here, so Destroy makes no library calls and just frees the block.
    object->Destroy();
    return nullptr;
  }
  object->manager_ = manager;
  // InRange and Index work from this copy, so the grid has the shape the library accepted.
  object->settings_ = settings;
  object->refCount_ = 1;
  return object;
}

void CSoundEffectManager::Destroy() {
  if (manager_ != nullptr) {
    // Must run while manager_ is set: UnloadBank returns early without it, and the references on
    // the halves would never be dropped.
    UnloadAllBanks();
    hxsl::SeDestroyManager(manager_);
    manager_ = nullptr;
  }
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundEffectManager();
  allocator->Free(this);
}

int32_t CSoundEffectManager::AddRef() { return pf::os::InterlockedIncrement(&refCount_); }

int32_t CSoundEffectManager::Release() {
  const int32_t count = pf::os::InterlockedDecrement(&refCount_);
  if (count == 0) Destroy();
  return count;
}

CSoundBankHeaderData* CSoundEffectManager::HeaderAt(uint32_t row, uint32_t column) const {
  return InRange(row, column) ? headers_[Index(row, column)] : nullptr;
}

CSoundBankData* CSoundEffectManager::DataAt(uint32_t row, uint32_t column) const {
  return InRange(row, column) ? data_[Index(row, column)] : nullptr;
}

bool CSoundEffectManager::LoadBank(uint32_t row, uint32_t column, CSoundBankHeaderData* header,
                                   CSoundBankData* data) {
  if (manager_ == nullptr || !InRange(row, column)) return false;
  // With 16 banks per row, row 2 and column 3 give slot 35. Without the range check, column 16 of
  // row 2 would land on slot 48, which is row 3, column 0.
  const uint32_t i = Index(row, column);
  CSoundBankHeaderData* oldHeader = headers_[i];
  CSoundBankData* oldData = data_[i];
  // The new references come before the old ones go, so loading a pair over itself takes a count of
  // 1 to 2 and back to 1, never to 0.
  if (header != nullptr) header->AddRef();
  if (data != nullptr) data->AddRef();
  const bool ok = hxsl::SeRegisterBank(manager_, row, column, PairOf(header, data)) == hxsl::kHxslOk;
  // The library stopped and forgot the old pair either way.
  headers_[i] = ok ? header : nullptr;
  // After a failure the position is empty; the old pair does not come back.
  data_[i] = ok ? data : nullptr;
  if (oldHeader != nullptr) oldHeader->Release();
  if (oldData != nullptr) oldData->Release();
  if (!ok) {
    if (header != nullptr) header->Release();
    if (data != nullptr) data->Release();
  }
  return ok;
}

bool CSoundEffectManager::UnloadBank(uint32_t row, uint32_t column) {
  if (manager_ == nullptr || !InRange(row, column)) return true;
  // Comes before the releases, which may free the content the library is still using.
  hxsl::SeUnregisterBank(manager_, row, column);
  const uint32_t i = Index(row, column);
  if (headers_[i] != nullptr) headers_[i]->Release();
  if (data_[i] != nullptr) data_[i]->Release();
  headers_[i] = nullptr;
  data_[i] = nullptr;
  return true;
}

void CSoundEffectManager::UnloadAllBanks() {
  for (uint32_t r = 0; r < settings_.bankRows; ++r) {
    for (uint32_t c = 0; c < settings_.banksPerRow; ++c) UnloadBank(r, c);
  }
}

}  // namespace hxgl
