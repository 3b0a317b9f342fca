#include "sound/managers/se_manager.h"

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "sound/managers/dlc_item_query.h"

// Sections: bank ids and files, the manager, the process's manager.

namespace {

bool IsPosition(int32_t row, int32_t column) {
  return row >= 0 && row < kSeBankRows && column >= 0 && column < kSeBankColumns;
}

CSEManager* g_manager = nullptr;

}  // namespace

// ------------------------------------------------------ bank ids and files ---

int32_t GetSoundBankFileId(int32_t bank) {
  if (bank < 0 || bank > kSeBankIdLast) return -1;
  if (bank <= 9) return 30416 + bank;
  if (bank == 10) return 30427;
  if (bank <= 110) return 30417 + bank;
  if (bank <= 163) return 30400 + bank;
  if (bank <= 203) return IsDlcItemRegistered(static_cast<uint32_t>(bank + 6485)) ? 73426 + bank : -1;
  // Packs add their bank under ascending ids: the highest present one is
  // the newest.
  for (int32_t id = 39311; id >= 39292; --id) {
    if (GetLinkDataFileSize(id) != 0) return id;
  }
  return 30426;
}

// ------------------------------------------------------------- the manager ---

CSEManager::CSEManager() {
  for (auto& row : bankIds_) {
    for (int32_t& id : row) id = -1;
  }
}

CSEManager::~CSEManager() {
  for (auto& row : banks_) {
    for (LinkDataContainer& bank : row) bank.Release();
  }
}

bool CSEManager::LoadBank(int32_t row, int32_t column, int32_t bank) {
  if (!IsPosition(row, column) || bank < 0 || bank > kSeBankIdLast) return false;
  if (bankIds_[row][column] == bank) return true;
  const int32_t file = GetSoundBankFileId(bank);
  if (file < 0) return false;
  // The position is emptied first: a bank that fails to load leaves it
  // empty rather than holding a bank its id no longer names.
  UnloadBank(row, column);
  LinkDataContainer& slot = banks_[row][column];
  if (!slot.Load(file, 0) || slot.GetSubFile(0) == nullptr || slot.GetSubFile(1) == nullptr) {
    slot.Release();
    return false;
  }
  bankIds_[row][column] = bank;
  return true;
}

bool CSEManager::UnloadBank(int32_t row, int32_t column) {
  if (!IsPosition(row, column) || bankIds_[row][column] < 0) return false;
  banks_[row][column].Release();
  bankIds_[row][column] = -1;
  return true;
}

int32_t CSEManager::GetBankId(int32_t row, int32_t column) const {
  return IsPosition(row, column) ? bankIds_[row][column] : -1;
}

const LinkDataContainer* CSEManager::GetBankFile(int32_t row, int32_t column) const {
  return IsPosition(row, column) && bankIds_[row][column] >= 0 ? &banks_[row][column] : nullptr;
}

// ---------------------------------------------------- the process's manager ---

bool CreateSeManager() {
  if (g_manager == nullptr) g_manager = NewOnProgramHeap<CSEManager>();
  return g_manager != nullptr;
}

void DestroySeManager() {
  DeleteOnProgramHeap(g_manager);
  g_manager = nullptr;
}

CSEManager* GetSeManager() { return g_manager; }

bool SelectSoundBank(CSEManager* manager, int32_t slot, int32_t index, int32_t bank) {
  return manager != nullptr && manager->LoadBank(slot, index, bank);
}
