#include "sound/managers/voice_manager.h"

#include "engine/core/memory/program_heap.h"
#include "sound/managers/dlc_item_query.h"

// Sections: the manager, the process's manager.

namespace {
CVoiceManager* g_manager = nullptr;
}  // namespace

// ------------------------------------------------------------- the manager ---

CVoiceManager::~CVoiceManager() {
  for (LinkDataContainer& pack : packs_) pack.Release();
}

bool CVoiceManager::LoadDlcVoicePacks() {
  for (int32_t k = 0; k < kVoicePackCount; ++k) {
    LinkDataContainer& pack = packs_[k];
    if (pack.IsLoaded() || !IsDlcItemRegistered(kVoicePackFirstItem + static_cast<uint32_t>(k))) continue;
    if (!pack.LoadOffsetTable(kVoicePackFirstFile + k, nullptr)) return false;
  }
  return true;
}

const LinkDataContainer* CVoiceManager::GetPackTable(int32_t k) const {
  return k >= 0 && k < kVoicePackCount && packs_[k].IsLoaded() ? &packs_[k] : nullptr;
}

// ---------------------------------------------------- the process's manager ---

bool CreateVoiceManager() {
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<CVoiceManager>();
  return g_manager != nullptr;
}

void DestroyVoiceManager() {
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

CVoiceManager* GetVoiceManager() { return g_manager; }

bool LoadDlcSoundTables(CVoiceManager* manager) { return manager != nullptr && manager->LoadDlcVoicePacks(); }
