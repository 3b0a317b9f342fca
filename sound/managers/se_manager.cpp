/*
 * Plays sound effects by number: an id leads to a bank position (row, column) and a cue, and a
 * sound that starts keeps a voice slot until the library reports it over. A play passes the repeat
 * limit, the cool-down, the bank lookup and the voice budget before it reaches the library; the
 * per-frame update then moves, fades and clears the slots. Loads take loadLock_ first, then
 * bankLock_, and let bankLock_ go while the file is read. A requested voice bank is handed over by
 * the update, queued on the archive reader by a kick, and loaded there under JobLock.
 */
#include "sound/managers/se_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "sound/front_end/sound_bank.h"
#include "sound/front_end/sound_device.h"
#include "sound/front_end/sound_effect_manager.h"
#include "sound/managers/dlc_item_query.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/sound_managers_services.h"

// Sections: SE ids and banks, the manager (banks, plays, the frame
// update), the process's manager, free functions.

namespace {

CSEManager* g_manager = nullptr;

// Held by the voice-type bank load job while it looks at and uses the
// manager on the reader's thread, and by the manager's creation and
// destruction while they set the pointer: a manager never goes while the
// job loads into it.
pf::os::CCriticalSection& JobLock() {
  static pf::os::CCriticalSection lock;
  return lock;
}

// Priority of the voice-type bank load job on the reader.
constexpr uint32_t kVoiceBankJobPriority = 32;

bool IsPosition(int32_t row, int32_t column) {
  return row >= 0 && row < kSeBankRows && column >= 0 && column < kSeBankColumns;
}

bool IsBankId(int32_t bank) { return bank >= 0 && bank <= kSeBankIdLast; }

// The bank positions of ids 0..699: {row, column, first id, count}.
struct SeIdRange {
  int32_t row;
  int32_t column;
  int32_t first;
  int32_t count;
};
// An entry's index is also its bank id for LoadInitialBanks, so the order matters as much as the
// values. The ranges follow on without gaps; the last one reaches 700, but LookupBank turns that
// id into 855 before it searches.
constexpr SeIdRange kSeIdRanges[] = {{0, 0, 0, 18},    {1, 0, 18, 128},  {1, 1, 146, 128}, {2, 0, 274, 89},
                                     {2, 1, 363, 42},  {2, 2, 405, 42},  {2, 3, 447, 42},  {2, 4, 489, 42},
                                     {2, 5, 531, 42},  {2, 6, 573, 128}};
constexpr int32_t kAmbientFirst = 829;
constexpr int32_t kAmbientLast = 867;
// LoadInitialBanks leaves row 6 empty, so these 128 ids find no bank until a LoadBank call fills
// position (6, 0).
constexpr int32_t kRow6First = 701;
constexpr int32_t kRow6Last = 828;
constexpr uint32_t kGroupFadeTicks = 30;
// Game-mode flag A 8: only interface and officer sounds play.
constexpr uint32_t kSeGameModeFlag = 8;

// The library's two positional distances: the cue's own distances apply.
constexpr uint32_t kNearDistanceBits = 0x021FFFD9u;
constexpr uint32_t kFarDistanceBits = 0x7F7FFFFFu;

float FloatOfBits(uint32_t bits) {
  float f;
  static_assert(sizeof f == sizeof bits);
  __builtin_memcpy(&f, &bits, sizeof f);
  return f;
}

bool IsSystemId(int32_t id) { return id >= 0 && id <= kSeSystemLast; }
bool IsOfficerId(int32_t id) { return id >= kSeOfficerFirst && id <= kSeIdLast; }
bool IsAmbientId(int32_t id) { return id >= kAmbientFirst && id <= kAmbientLast; }
// The result is a voice type, not a bank id; VoiceTypeToBank makes the bank of it. For officer ids
// only: an id just below the first would round to type 0.
int32_t OfficerBankOf(int32_t id) { return (id - kSeOfficerFirst) / kSeOfficerCues; }

// The cool-down counter of an id; -1 for ids without one.
int32_t CooldownIndex(int32_t id) {
  if (id >= 0 && id < kSeOfficerFirst) return id;
  // Officer ids of voice types 120..124 slide down by 3360 into the counters' range, so cooldown_
  // must reach the highest of them less 3360. The other officer ids have no counter, and only
  // CanPlay's count limit holds back their repeats.
  if (IsOfficerId(id)) {
    const int32_t bank = OfficerBankOf(id);
    if (bank >= 120 && bank <= 124) return id - 3360;
  }
  return -1;
}

// The library's sound kind: 1 (the interface sounds and the ambient
// loops), else 3.
uint8_t KindOf(int32_t id) { return IsSystemId(id) || IsAmbientId(id) ? 1 : 3; }

// At least 1, so that fades and cool-downs go on when the timer answers 0, and the cast to
// unsigned in Update never meets a negative number.
int32_t Ticks() { return std::max(1, GetCurrentTicksPerFrame()); }

bool Vec4IsFinite(const hxsl::Vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

hxsl::SePlayRequest LibraryRequest(const SeRequest& request, int32_t row, int32_t column, int32_t cue) {
  hxsl::SePlayRequest library;
  library.row = static_cast<uint8_t>(row);
  library.column = static_cast<uint8_t>(column);
  library.cue = static_cast<uint8_t>(cue);
  library.note = static_cast<uint8_t>(request.priority);
  // Fades and volume restores rebuild this product later from the slot's two fields, so both must
  // be stored unmultiplied.
  library.volume = request.volume * request.factor;
  library.pitch = request.extra1;
  library.sendLevel = 0.0f;
  library.cutoffLimit = 0;
  library.reserved = 0;
  library.routeKind = KindOf(request.id);
  library.elapsed = 0;
  return library;
}

}  // namespace

// ------------------------------------------------------- SE ids and banks ---

int32_t GetSoundBankFileId(int32_t bank) {
  if (bank < 0 || bank > kSeBankIdLast) return -1;
  if (bank <= 9) return 30416 + bank;
  if (bank == 10) return 30427;
  if (bank <= 110) return 30417 + bank;
  if (bank <= 163) return 30400 + bank;
  // Banks 164..203 depend on a registered item: bank 164 asks for item 6649 and reads file 73590.
  // Without the item the answer is -1, and the load fails.
  if (bank <= 203) return IsDlcItemRegistered(static_cast<uint32_t>(bank + 6485)) ? 73426 + bank : -1;
  // Packs add their bank under ascending ids: the highest present one is
  // the newest.
  for (int32_t id = 39311; id >= 39292; --id) {
    if (GetLinkDataFileSize(id) != 0) return id;
  }
  return 30426;
}

// Types 0..107 give banks 11..118, types 120..124 banks 119..123 and types 149..228 banks
// 124..203, so no two types share a bank. Types 100..107 and 120..124 land in 111..123, the row-5
// banks; the rest are officer banks. The gaps between the ranges give -1.
int32_t VoiceTypeToBank(int32_t type) {
  if (type >= 0 && type <= 107) return type + 11;
  if (type >= 120 && type <= 124) return type - 1;
  if (type >= 149 && type <= 228) return type - 25;
  return -1;
}

// Such a sound may push out another when the budget is full and is itself passed over by the
// steals. The id is taken as requested, so 700 is listed although LookupBank plays it as 855.
bool IsProtectedSe(int32_t id) {
  static constexpr int32_t kSingles[] = {63,  64,  146, 164, 577, 581, 582, 586, 594, 596, 598, 599,
                                         601, 603, 606, 614, 616, 625, 628, 634, 637, 639, 700, 867};
  for (int32_t single : kSingles) {
    if (id == single) return true;
  }
  return (id >= 794 && id <= 852) || (id >= 854 && id <= 859);
}

// ------------------------------------------------------------ environments ---

const SeEnvironmentPreset& GetSeEnvironmentPreset(int32_t preset) {
  // Room, room HF, decay time, decay HF ratio, reflections, reflections
  // delay, reverb, reverb delay, diffusion, density, HF reference; send.
  static constexpr SeEnvironmentPreset kPresets[kSeEnvironmentPresets] = {
      {{-450.0f, -800.0f, 6.0f, 0.9f, -1000.0f, 0.1f, 500.0f, 0.05f, 100.0f, 100.0f, 5000.0f}, 0.3f},
      {{-1000.0f, -6000.0f, 4.1f, 0.9f, -2000.0f, 0.07f, 1500.0f, 0.025f, 100.0f, 100.0f, 15000.0f}, 0.3f},
      {{-450.0f, -1500.0f, 1.8f, 0.5f, -600.0f, 0.2f, -1200.0f, 0.1f, 20.0f, 100.0f, 5000.0f}, 0.25f},
      {{-500.0f, -1000.0f, 1.2f, 0.5f, -900.0f, 0.07f, -2400.0f, 0.1f, 20.0f, 100.0f, 5000.0f}, 0.3f},
      {{-450.0f, -450.0f, 3.0f, 0.85f, 0.0f, 0.179f, -300.0f, 0.1f, 80.0f, 100.0f, 5000.0f}, 0.35f},
  };
  static constexpr SeEnvironmentPreset kDefault{hxsl::kDefaultReverbSettings, 1.0f};
  return preset >= 0 && preset < kSeEnvironmentPresets ? kPresets[preset] : kDefault;
}

// ------------------------------------------------------------- the manager ---

CSEManager::CSEManager() {
  for (auto& row : bankIds_) {
    for (int32_t& id : row) id = -1;
  }
}

CSEManager::~CSEManager() { Shutdown(); }

void CSEManager::Init(hxgl::CSoundDevice* device) {
  const hxsl::SeSettings settings{0, kSeBankRows, kSeBankColumns, kSeVoiceSlots, kSePlainBudget,
                                  kSePositionalBudget};
  if (device != nullptr) effectManager_ = hxgl::CSoundEffectManager::Create(device, settings);
  if (effectManager_ == nullptr) return;
  volume = 1.0f;
  // The mix starts in the default environment.
  SetEnvironment(kSeEnvironmentDefault);
}

bool CSEManager::SetEnvironment(int32_t preset) {
  if (preset == environment) return true;
  ApplyEnvironment(preset);
  environment = preset;
  return true;
}

void CSEManager::ApplyEnvironment(int32_t preset) const {
  hxgl::CSoundDevice* device = effectManager_ != nullptr ? effectManager_->GetDevice() : nullptr;
  if (device == nullptr || device->GetCore() == nullptr) return;
  const SeEnvironmentPreset& chosen = GetSeEnvironmentPreset(preset);
  hxsl::SetReverb(device->GetCore(), &chosen.settings, chosen.send);
}

hxsl::CHxslSeManager* CSEManager::GetLibraryManager() const {
  return effectManager_ != nullptr ? effectManager_->GetLibraryManager() : nullptr;
}

void CSEManager::SetUpStorage(SeBankStorage& storage, uint32_t bytes) {
  hxgl::CSoundDevice* device = effectManager_ != nullptr ? effectManager_->GetDevice() : nullptr;
  if (storage.block != nullptr || device == nullptr) return;
  storage.block = device->GetAllocator()->AllocAligned(bytes, 16, kGameWorkTag);
  // When the allocation fails the heap stays unset, and LoadBankLocked refuses to build a bank in
  // it.
  if (storage.block != nullptr) InitHeapOverBlock(storage.block, bytes, &storage.heap);
}

// The order counts: banks 111..123 are built in the row-5 heaps, which must exist first, while
// banks 0..10 need no storage of their own. The officer slots are only prepared here.
void CSEManager::LoadInitialBanks() {
  for (int32_t bank = 0; bank < static_cast<int32_t>(std::size(kSeIdRanges)); ++bank) {
    LoadBank(kSeIdRanges[bank].row, kSeIdRanges[bank].column, bank);
  }
  LoadBank(3, 1, 10);
  {
    // This scope ends before the acquires: they take loadLock_ before bankLock_, and a second hold
    // on bankLock_ would keep LoadBankLocked from letting it go during the read.
    pf::os::CScopedLock guard(bankLock_);
    // Slot i serves bank 111 + i, so banks 111..118 (voice types 100..107) get the large size and
    // banks 119..123 the small one.
    for (int32_t i = 0; i < kSeStorageSlots; ++i) SetUpStorage(row5Banks_[i], i < 8 ? kSeRow5LargeBytes : kSeRow5SmallBytes);
    for (SeBankStorage& slot : officerBanks_) {
      SetUpStorage(slot, kSeOfficerBankBytes);
      slot.Free();
    }
  }
  // Each acquire counts as one user, so a later acquire and release go from 1 to 2 and back, and
  // the bank stays loaded.
  for (int32_t bank = 111; bank <= 123; ++bank) AcquireBank(bank);
}

void CSEManager::Shutdown() {
  {
    pf::os::CScopedLock handOff(handOffLock_);
    loadPending_ = false;
  }
  if (effectManager_ == nullptr) return;
  // Waits for a load that has left bankLock_ to read its file; otherwise the storage it builds in
  // could be freed under it.
  pf::os::CScopedLock loads(loadLock_);
  pf::os::CScopedLock guard(bankLock_);
  // The engine manager takes back every bank it holds (the library lets go
  // of their sounds first), then the storage goes, then the manager.
  for (int32_t row = 0; row < kSeBankRows; ++row) {
    for (int32_t column = 0; column < kSeBankColumns; ++column) {
      if (IsBankId(bankIds_[row][column])) effectManager_->UnloadBank(row, column);
      bankIds_[row][column] = -1;
    }
  }
  hxgl::IMemoryAllocator* allocator = effectManager_->GetDevice()->GetAllocator();
  for (SeBankStorage* storage : {officerBanks_, row5Banks_}) {
    for (int32_t i = 0; i < kSeStorageSlots; ++i) {
      // The heap lies over the block, so it lets go before the block is freed.
      if (storage[i].heap.IsSetUp()) storage[i].heap.Detach();
      if (storage[i].block != nullptr) allocator->Free(storage[i].block);
      storage[i].block = nullptr;
      storage[i].Free();
    }
  }
  effectManager_->Release();
  effectManager_ = nullptr;
  ClearVoices();
}

int32_t CSEManager::GetBankId(int32_t row, int32_t column) const {
  pf::os::CScopedLock guard(bankLock_);
  return IsPosition(row, column) ? bankIds_[row][column] : -1;
}

bool CSEManager::LoadBank(int32_t row, int32_t column, int32_t bank) {
  // loadLock_ comes first, as in Shutdown and AcquireBankIf; the reverse order could deadlock with
  // a running load, which takes bankLock_ again after its read.
  pf::os::CScopedLock loads(loadLock_);
  pf::os::CScopedLock guard(bankLock_);
  return LoadBankLocked(row, column, bank);
}

namespace {

bool IsOfficerBank(int32_t bank) { return (bank >= 11 && bank <= 110) || (bank >= 124 && bank <= 203); }
bool IsRow5Bank(int32_t bank) { return bank >= 111 && bank <= 123; }
bool SlotInUse(const SeBankStorage& slot) { return slot.row >= 0 && slot.row < kSeBankRows; }

}  // namespace

// Call it with loadLock_ and bankLock_ each held once. It empties the position, picks the storage,
// reads the file without bankLock_ and enters the bank under the lock again. True also when the
// position already holds the bank, whose use count is then left alone.
bool CSEManager::LoadBankLocked(int32_t row, int32_t column, int32_t bank) {
  if (!IsPosition(row, column) || !IsBankId(bank)) return false;
  if (bankIds_[row][column] == bank) return true;
  // The old bank goes before the new file is looked up, which may free the officer slot the new
  // one needs. After a failure the position is therefore empty.
  UnloadBankSlotLocked(row, column);
  const int32_t file = GetSoundBankFileId(bank);
  if (file < 0 || effectManager_ == nullptr) return false;
  // Storage: row-5 banks their own heap, officer banks the first free
  // officer slot (claimed now, given back when the load fails), the rest
  // the device's allocator.
  hxgl::IMemoryAllocator* storage = nullptr;
  SeBankStorage* claimed = nullptr;
  if (IsRow5Bank(bank)) {
    storage = &row5Banks_[bank - 111].heap;
  } else if (IsOfficerBank(bank)) {
    // A slot whose block could not be allocated never holds a bank.
    for (SeBankStorage& slot : officerBanks_) {
      if (!SlotInUse(slot) && slot.block != nullptr) {
        claimed = &slot;
        break;
      }
    }
    if (claimed == nullptr) return false;
    claimed->row = row;
    claimed->column = column;
    claimed->bankId = bank;
    claimed->useCount = 1;
    storage = &claimed->heap;
  }
  if (storage != nullptr && !static_cast<hxgl::CMemoryAllocator*>(storage)->IsSetUp()) {
    if (claimed != nullptr) claimed->Free();
    return false;
  }
  // The file read and the bank build run without the bank lock, so the
  // stepping thread's lookups never wait for them: the load lock keeps
  // other loads out, the position stays empty meanwhile and the claimed
  // storage is this load's alone.
  hxgl::CSoundDevice* device = effectManager_->GetDevice();
  hxgl::CSoundBankHeaderData* header = nullptr;
  hxgl::CSoundBankData* data = nullptr;
  // Compared after the read: if UnloadBankRow raises the count from 3 to 4 meanwhile, the finished
  // build is dropped.
  const uint32_t rowUnloads = rowUnloads_[row];
  bankLock_.Leave();
  LinkDataContainer container;
  if (container.Load(file, 0)) {
    // The engine objects copy what they need; the container goes in every
    // case.
    void* headerBytes = container.GetSubFile(0);
    void* dataBytes = container.GetSubFile(1);
    if (headerBytes != nullptr && dataBytes != nullptr) {
      hxgl::CByteArrayInputStream headerStream;
      hxgl::CByteArrayInputStream dataStream;
      headerStream.Open(headerBytes, container.GetSubFileSize(0));
      dataStream.Open(dataBytes, container.GetSubFileSize(1));
      header = hxgl::CSoundBankHeaderData::Create(device, &headerStream, storage);
      data = hxgl::CSoundBankData::Create(device, &dataStream, storage);
    }
    container.Release();
  }
  bankLock_.Enter();
  // Nothing but a load fills a position or claims storage; a stop of the
  // position meanwhile finds it empty and leaves the claim alone. A row
  // unloaded meanwhile drops the build: its owner is gone (a screen's
  // tear-down while the reader loads a voice bank), and a bank landing
  // after that would hold its storage with no user to give it back.
  const bool intact = !IsBankId(bankIds_[row][column]) && rowUnloads_[row] == rowUnloads &&
                      (claimed == nullptr || (claimed->row == row && claimed->column == column &&
                                              claimed->bankId == bank));
  const bool ok = intact && header != nullptr && data != nullptr && effectManager_->LoadBank(row, column, header, data);
  // Released while the claim still stands, because officer banks are built in the claimed heap,
  // which another load may take after Free.
  if (header != nullptr) header->Release();
  if (data != nullptr) data->Release();
  if (ok) {
    bankIds_[row][column] = bank;
  } else if (claimed != nullptr) {
    claimed->Free();
  }
  return ok;
}

// Takes only bankLock_, so it never waits for a file read. During one the position is empty and
// the call returns false; the load still completes, unlike after UnloadBankRow.
bool CSEManager::UnloadBankSlot(int32_t row, int32_t column) {
  pf::os::CScopedLock guard(bankLock_);
  return UnloadBankSlotLocked(row, column);
}

bool CSEManager::UnloadBankSlotLocked(int32_t row, int32_t column) {
  if (!IsPosition(row, column) || !IsBankId(bankIds_[row][column]) || effectManager_ == nullptr) return false;
  if (!effectManager_->UnloadBank(row, column)) return false;
  const int32_t bank = bankIds_[row][column];
  bankIds_[row][column] = -1;
  for (SeBankStorage& slot : officerBanks_) {
    // Matched by position, since LoadBank can put the same officer bank into two positions, each
    // with a slot of its own.
    if (slot.row == row && slot.column == column) slot.Free();
  }
  if (row == 5 && IsRow5Bank(bank)) row5Banks_[bank - 111].useCount = 0;
  return true;
}

bool CSEManager::UnloadBankRow(int32_t row) {
  pf::os::CScopedLock guard(bankLock_);
  // Raised even when the row looks empty: that is just how it looks while a load into it is
  // reading.
  if (row >= 0 && row < kSeBankRows) ++rowUnloads_[row];
  for (int32_t column = 0; column < kSeBankColumns; ++column) UnloadBankSlotLocked(row, column);
  return true;
}

bool CSEManager::AcquireBank(int32_t bank) { return AcquireBankIf(bank, nullptr); }

bool CSEManager::AcquireBankSince(int32_t bank, uint32_t unloads) { return AcquireBankIf(bank, &unloads); }

uint32_t CSEManager::GetRowUnloads(int32_t row) const {
  pf::os::CScopedLock guard(bankLock_);
  return row >= 0 && row < kSeBankRows ? rowUnloads_[row] : 0;
}

// A bank already loaded only gains a user. Otherwise a free officer slot is made sure of for row
// 4, and the bank goes into its row's first empty column. Banks 0..10 are refused, and so is -1,
// VoiceTypeToBank's answer for a type without a bank.
bool CSEManager::AcquireBankIf(int32_t bank, const uint32_t* unloads) {
  if (!IsOfficerBank(bank) && !IsRow5Bank(bank)) return false;
  pf::os::CScopedLock loads(loadLock_);
  pf::os::CScopedLock guard(bankLock_);
  const int32_t row = IsOfficerBank(bank) ? 4 : 5;
  // Not even one more user: nobody would give it back.
  if (unloads != nullptr && rowUnloads_[row] != *unloads) return false;
  for (int32_t column = 0; column < kSeBankColumns; ++column) {
    if (bankIds_[row][column] != bank) continue;
    if (row == 4) {
      for (SeBankStorage& slot : officerBanks_) slot.useCount += slot.bankId == bank ? 1 : 0;
    } else {
      ++row5Banks_[bank - 111].useCount;
    }
    return true;
  }
  if (row == 4) {
    bool free = false;
    for (const SeBankStorage& slot : officerBanks_) free |= slot.block != nullptr && !SlotInUse(slot);
    if (!free) {
      // Every slot holds a bank: those nobody uses any more go.
      bool evicted = false;
      for (SeBankStorage& slot : officerBanks_) {
        // A deferred release leaves an unused officer bank loaded at count 0, so acquiring it
        // again needs no file read. Such banks make room only here, all of them at once.
        if (slot.block == nullptr || slot.useCount != 0) continue;
        if (ReleaseBankLocked(slot.bankId, false)) {
          slot.Free();
          evicted = true;
        }
      }
      if (!evicted) return false;
    }
  }
  for (int32_t column = 0; column < kSeBankColumns; ++column) {
    if (IsBankId(bankIds_[row][column])) continue;
    if (!LoadBankLocked(row, column, bank)) return false;
    // LoadBankLocked counts the first user only for officer slots, so a row-5 bank gets its count
    // here.
    if (row == 5) row5Banks_[bank - 111].useCount = 1;
    return true;
  }
  return false;
}

bool CSEManager::ReleaseBank(int32_t bank, bool deferred) {
  pf::os::CScopedLock guard(bankLock_);
  return ReleaseBankLocked(bank, deferred);
}

bool CSEManager::ReleaseBankLocked(int32_t bank, bool deferred) {
  if (bank < 0 || bank > kSeBankIdLast) return false;
  // For officer banks only the count drops, 2 to 1 to 0, and the bank stays until AcquireBankIf
  // needs its slot. The answer is true even if the bank is not loaded.
  if (IsOfficerBank(bank) && deferred) {
    for (SeBankStorage& slot : officerBanks_) {
      if (slot.bankId == bank && slot.useCount > 0) --slot.useCount;
    }
    return true;
  }
  // A row-5 bank is shared by every character of its voice types: it goes
  // with its last user.
  if (IsRow5Bank(bank) && deferred && row5Banks_[bank - 111].useCount > 1) {
    // With 3 users the count becomes 2; with 1 this branch is skipped and the bank is unloaded
    // below.
    --row5Banks_[bank - 111].useCount;
    return true;
  }
  const int32_t row = IsRow5Bank(bank) ? 5 : 4;
  for (int32_t column = 0; column < kSeBankColumns; ++column) {
    if (bankIds_[row][column] == bank) return UnloadBankSlotLocked(row, column);
  }
  return false;
}

// Fixed ids need only some bank at their position, whichever it is; officer ids search row 4 or 5
// for their own bank. Id 410, for example, lies in the range from 405 and gives row 2, column 2,
// cue 5. The outputs are written only on true.
bool CSEManager::LookupBank(int32_t id, int32_t* row, int32_t* column, int32_t* cue) const {
  // PlayIn calls this with bankLock_ already held, so the lock has to allow the same thread in
  // again.
  pf::os::CScopedLock guard(bankLock_);
  // Id 700 plays as 855, cue 26 of position (3, 1).
  if (id == 700) id = 855;
  int32_t r = -1;
  int32_t c = -1;
  int32_t q = -1;
  if (id >= 0 && id < 700) {
    for (const SeIdRange& range : kSeIdRanges) {
      if (id >= range.first && id < range.first + range.count) {
        r = range.row;
        c = range.column;
        q = id - range.first;
        break;
      }
    }
  } else if (id >= kRow6First && id <= kRow6Last) {
    r = 6, c = 0, q = id - kRow6First;
  } else if (IsAmbientId(id)) {
    r = 3, c = 1, q = id - kAmbientFirst;
  } else if (IsOfficerId(id)) {
    const int32_t bank = VoiceTypeToBank(OfficerBankOf(id));
    if (bank < 0) return false;
    r = bank >= 111 && bank <= 123 ? 5 : 4;
    q = (id - kSeOfficerFirst) % kSeOfficerCues;
    for (int32_t i = 0; i < kSeBankColumns; ++i) {
      if (bankIds_[r][i] == bank) {
        c = i;
        break;
      }
    }
  }
  // An officer bank that is not loaded leaves c at -1 and fails here, as does a position still
  // being loaded.
  if (!IsPosition(r, c) || !IsBankId(bankIds_[r][c])) return false;
  *row = r;
  *column = c;
  *cue = q;
  return true;
}

int32_t CSEManager::CountPlaying(int32_t id) const {
  int32_t n = 0;
  for (const SeVoiceSlot& slot : voices_) n += slot.handle != 0 && slot.id == id ? 1 : 0;
  return n;
}

int32_t CSEManager::FindSlot(int32_t handle) const {
  // 0 marks a free slot, so a search for it would find one.
  if (handle == 0) return -1;
  for (int32_t i = 0; i < kSeVoiceSlots; ++i) {
    if (voices_[i].handle == handle) return i;
  }
  return -1;
}

bool CSEManager::CanPlay(const SeRequest& request, bool allowProtected) const {
  const int32_t id = request.id;
  // While the flag is set, interface and officer sounds pass without count limit or cool-down.
  if (GetSoundManagersServices().gameModeFlags(kSeGameModeFlag, 0)) return IsSystemId(id) || IsOfficerId(id);
  const bool forced = (request.flags & kSeForced) != 0;
  if (!forced) {
    // The limit holds per id: a cue of voice types 0..107 sounds once at a time, while two
    // different cues of one type may overlap.
    const int32_t limit = IsOfficerId(id) && OfficerBankOf(id) <= 107 ? 1 : 10;
    if (CountPlaying(id) >= limit) return false;
  }
  // Placed after the count limit, which holds for protected ids too.
  if (allowProtected && IsProtectedSe(id)) return true;
  if ((request.flags & (kSeForced | kSeNoCooldown)) == 0) {
    const int32_t index = CooldownIndex(id);
    if (index >= 0 && cooldown_[index] != 0) return false;
  }
  return true;
}

void CSEManager::MarkCooldown(int32_t id) {
  const int32_t index = CooldownIndex(id);
  if (index < 0) return;
  const int32_t cue = IsOfficerId(id) ? (id - kSeOfficerFirst) % kSeOfficerCues : -1;
  // Cues 18..20 wait 90 ticks, 45 updates at 2 ticks each; this reaches only voice types 120..124,
  // as other officer ids have no counter. The counters are bytes, so a value must not pass 255.
  cooldown_[index] = cue >= 18 && cue <= 20 ? 90 : 2;
}

// Clears the slot whatever the library answers, so a caller that needs the handle afterwards must
// copy it first.
void CSEManager::StopAndClear(SeVoiceSlot& slot) {
  hxsl::CHxslSeManager* manager = GetLibraryManager();
  const uint32_t handle = static_cast<uint32_t>(slot.handle);
  if (hxsl::SeStop(manager, handle) == hxsl::kHxslOk) hxsl::SeRelease(manager, handle);
  slot = SeVoiceSlot{};
}

// Takes the lowest slot that qualifies, with no regard to age or loudness. When none does, nothing
// stops and PlayIn turns the new sound away.
void CSEManager::StealPlain() {
  for (SeVoiceSlot& slot : voices_) {
    if (slot.handle != 0 && (slot.state & kSeSlotPositional) == 0 && !IsProtectedSe(slot.id) &&
        (slot.state & kSeSlotProtected) == 0) {
      StopAndClear(slot);
      return;
    }
  }
}

// Needs at least two unprotected positional sounds to choose from. Height does not count: a sound
// 3 off in x and 4 in z is at distance 5 whatever its y.
void CSEManager::StealPositional(const hxsl::Vec4& listener) {
  int32_t candidates = 0;
  int32_t farthest = -1;
  float farthestDistance = 0.0f;
  for (int32_t i = 0; i < kSeVoiceSlots; ++i) {
    const SeVoiceSlot& slot = voices_[i];
    if (slot.handle == 0 || (slot.state & kSeSlotPositional) == 0 || IsProtectedSe(slot.id) ||
        (slot.state & kSeSlotProtected) != 0) {
      continue;
    }
    ++candidates;
    const float dx = slot.position.x - listener.x;
    const float dz = slot.position.z - listener.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Strictly farther: equal distances keep the lower slot, and a sound
    // at the listener is never chosen.
    if (distance > farthestDistance) {
      farthestDistance = distance;
      farthest = i;
    }
  }
  if (candidates >= 2 && farthest >= 0) StopAndClear(voices_[farthest]);
}

bool CSEManager::StartSlotSound(const SeRequest& request, bool positional, bool protect,
                                const hxsl::SePlayRequest& library) {
  hxsl::CHxslSeManager* manager = GetLibraryManager();
  int32_t free = -1;
  for (int32_t i = 0; i < kSeVoiceSlots && free < 0; ++i) free = voices_[i].handle == 0 ? i : -1;
  // Checked before the start: a sound started without a slot could never
  // be stopped or reaped.
  if (free < 0 || manager == nullptr) return false;
  uint32_t handle = 0;
  const int32_t result =
      positional ? hxsl::SePlay3D(manager, &library, &handle) : hxsl::SePlay(manager, &library, &handle);
  if (result != hxsl::kHxslOk) return false;
  SeVoiceSlot& slot = voices_[free];
  slot.handle = static_cast<int32_t>(handle);
  slot.id = static_cast<int16_t>(request.id);
  slot.volume = request.volume;
  slot.factor = request.factor;
  slot.state = 0;
  if (positional) {
    slot.state = kSeSlotPositional | (protect ? kSeSlotProtected : 0u) |
                 ((request.flags & kSeAtListener) != 0 ? kSeSlotFollowsListener : 0u);
    slot.position = library.position;
  }
  if (request.outHandle != nullptr) *request.outHandle = slot.handle;
  MarkCooldown(request.id);
  return true;
}

int32_t CSEManager::CountVoices(bool positional) const {
  int32_t n = 0;
  for (const SeVoiceSlot& slot : voices_) {
    n += slot.handle != 0 && ((slot.state & kSeSlotPositional) != 0) == positional ? 1 : 0;
  }
  return n;
}

bool CSEManager::Play(const SeRequest& request) { return PlayIn(request, false); }

bool CSEManager::PlayPositional(const SeRequest& request) { return PlayIn(request, true); }

// Runs a request through CanPlay, the bank lookup, the budget and the start. False means a missing
// bank, a bad vector, no voice or a library error.
bool CSEManager::PlayIn(const SeRequest& request, bool positional) {
  // Cleared first, because a play that CanPlay refuses still returns true: a nonzero handle is the
  // caller's proof that a sound started.
  if (request.outHandle != nullptr) *request.outHandle = 0;
  // A protected id skips the cool-down only when positional.
  if (!CanPlay(request, positional)) return true;
  // Held up to the library's start: a bank swapped into the position in
  // between would play another bank's cue.
  pf::os::CScopedLock guard(bankLock_);
  int32_t row, column, cue;
  if (!LookupBank(request.id, &row, &column, &cue)) return false;
  hxsl::SePlayRequest library = LibraryRequest(request, row, column, cue);
  if (positional) {
    library.position = (request.flags & kSeAtListener) != 0 ? GetListenerPosition() : request.position;
    library.velocity = request.velocity;
    library.minDistance = FloatOfBits(kNearDistanceBits);
    library.maxDistance = FloatOfBits(kFarDistanceBits);
    if (!Vec4IsFinite(library.position) || !Vec4IsFinite(library.velocity)) return false;
  } else {
    library.pan = request.extra2;
  }
  const bool protect = (request.flags & kSeForced) != 0 || IsProtectedSe(request.id);
  const int32_t budget = positional ? kSePositionalBudget : kSePlainBudget;
  // With the budget full, a forced or protected sound may push out another of its kind; an
  // ordinary one is refused.
  if (CountVoices(positional) >= budget && protect) {
    if (positional) {
      StealPositional(GetListenerPosition());
    } else {
      StealPlain();
    }
  }
  // Counted again, since the steal may have found nothing to stop.
  if (CountVoices(positional) >= budget) return false;
  // Only a positional slot keeps the protection against later steals.
  return StartSlotSound(request, positional, positional && protect, library);
}

// Starts a fade or, on a later call without `keep`, ends a sound that was kept after fading out. A
// fade in progress is not restarted; only its keep mark follows the new call. A free slot gives
// true as well.
bool CSEManager::SetSlotFade(int32_t index, uint32_t ticks, bool keep) {
  if (index < 0 || index >= kSeVoiceSlots) return false;
  SeVoiceSlot& slot = voices_[index];
  if (slot.handle != 0) {
    if (ticks == 0 || slot.FadeTotal() == 0) {
      slot.SetFade(ticks, ticks);
    } else if ((slot.state & kSeSlotKeep) != 0 && slot.FadeRemaining() == 0 && !keep) {
      // Faded out and kept silent: now it may end.
      const uint32_t handle = static_cast<uint32_t>(slot.handle);
      StopAndClear(slot);
      // Given up once more whatever the stop answered.
      hxsl::SeRelease(GetLibraryManager(), handle);
      return true;
    }
    slot.state = keep ? slot.state | kSeSlotKeep : slot.state & ~kSeSlotKeep;
  }
  return true;
}

void CSEManager::ClearVoices() {
  for (SeVoiceSlot& slot : voices_) slot = SeVoiceSlot{};
}

// Each occupied slot is moved, faded and, once its sound is over, cleared; then the cool-downs run
// and a waiting voice-bank request is handed on. The slots have no lock of their own, so this and
// the plays belong on one thread.
void CSEManager::Update() {
  hxsl::CHxslSeManager* manager = GetLibraryManager();
  const uint32_t ticks = static_cast<uint32_t>(Ticks());
  for (SeVoiceSlot& slot : voices_) {
    if (slot.handle == 0) continue;
    const uint32_t handle = static_cast<uint32_t>(slot.handle);
    if ((slot.state & kSeSlotFollowsListener) != 0) {
      const hxsl::Vec4 at = GetSoundManager() != nullptr ? GetListenerPosition() : hxsl::Vec4{};
      hxsl::SeSetPosition(manager, handle, at.x, at.y, at.z);
    }
    const uint32_t remaining = slot.FadeRemaining();
    if (remaining > 0) {
      // Never below `remaining`, which keeps the quotient at 1 or less and the divisor above 0.
      const uint32_t total = std::max(slot.FadeTotal(), remaining);
      // The volume is set before the step is taken: a fade of 30 with 2 ticks an update gives
      // 30/30, 28/30 and so on to 2/30, and an unkept sound is stopped in that last update.
      hxsl::SeSetVolume(manager, handle,
                        slot.volume * static_cast<float>(remaining) / static_cast<float>(total) * slot.factor);
      const uint32_t left = remaining > ticks ? remaining - ticks : 0;
      slot.SetFade(left, slot.FadeTotal());
      if (left == 0 && (slot.state & kSeSlotKeep) == 0) {
        if (hxsl::SeStop(manager, handle) == hxsl::kHxslOk) hxsl::SeRelease(manager, handle);
      }
    }
    int32_t status = 0;
    // Bit 0 is the playing bit, as in IsSePlaying. This also empties the slots of sounds that
    // ended by themselves or through StopSe, which leaves the slot alone.
    if (hxsl::SeGetStatus(manager, handle, &status) != hxsl::kHxslOk || (status & 1) == 0) {
      hxsl::SeRelease(manager, handle);
      slot = SeVoiceSlot{};
    }
  }
  for (uint8_t& count : cooldown_) count = static_cast<uint8_t>(count > ticks ? count - ticks : 0);
  // One voice-type bank load at a time: a request waits while one is busy.
  if (!voiceBankLoadBusy.load() && voiceModelChanged.load()) {
    // Busy goes up before the request mark goes down, so IsVoiceTypeBankBusy, which reads them the
    // other way round, sees at least one set throughout.
    voiceBankLoadBusy.store(true);
    voiceModelChanged.store(false);
    pf::os::CScopedLock handOff(handOffLock_);
    loadPending_ = true;
  }
}

bool CSEManager::TakeVoiceBankLoad() {
  pf::os::CScopedLock handOff(handOffLock_);
  const bool pending = loadPending_;
  loadPending_ = false;
  return pending;
}

void CSEManager::ReturnVoiceBankLoad() {
  pf::os::CScopedLock handOff(handOffLock_);
  loadPending_ = true;
}

// ---------------------------------------------------- the process's manager ---

bool CreateSeManager() {
  if (g_manager != nullptr) return true;
  CSEManager* manager = NewOnProgramHeap<CSEManager>();
  if (manager == nullptr) return false;
  // Others find the manager only once it has its engine manager.
  manager->Init(hxgl::GetCurrentSoundDevice());
  pf::os::CScopedLock job(JobLock());
  g_manager = manager;
  return true;
}

void DestroySeManager() {
  CSEManager* manager = nullptr;
  {
    // Waits for a bank load job that is loading into the manager; a job
    // that runs later finds none.
    pf::os::CScopedLock job(JobLock());
    manager = g_manager;
    g_manager = nullptr;
  }
  // Deleted after JobLock is given back. The play functions below read g_manager without that
  // lock, so no other thread may be inside one of them now.
  DeleteOnProgramHeap(manager);
}

CSEManager* GetSeManager() { return g_manager; }

bool SelectSoundBank(CSEManager* manager, int32_t slot, int32_t index, int32_t bank) {
  return manager != nullptr && manager->LoadBank(slot, index, bank);
}

// --------------------------------------------------------- free functions ---

namespace {

float FactorOf(int32_t id) { return IsOfficerId(id) ? kSeOfficerFactor : kSeDefaultFactor; }

// Applies `change` to every sounding slot whose id `applies` selects.
template <typename Applies, typename Change>
void ForSlots(Applies applies, Change change) {
  // With this check done, the `change` functions may use g_manager without one. A change may also
  // empty its slot.
  if (g_manager == nullptr) return;
  for (int32_t i = 0; i < kSeVoiceSlots; ++i) {
    SeVoiceSlot& slot = g_manager->MutableSlot(i);
    if (slot.handle != 0 && applies(slot.id)) change(slot);
  }
}

// One slot of a group fade: a slot without a fade starts one of 30
// ticks; one kept silent at the end of its fade ends now (unless
// `mayStop` refuses).
void GroupFade(SeVoiceSlot& slot, bool mayStop) {
  // A fade still under way matches neither branch and simply goes on, so repeated calls do not
  // lengthen it.
  if (slot.FadeTotal() == 0) {
    slot.SetFade(kGroupFadeTicks, kGroupFadeTicks);
  } else if (mayStop && (slot.state & kSeSlotKeep) != 0 && slot.FadeRemaining() == 0) {
    const uint32_t handle = static_cast<uint32_t>(slot.handle);
    g_manager->StopAndClear(slot);
    hxsl::SeRelease(g_manager->GetLibraryManager(), handle);
  }
}

void RestoreSlot(SeVoiceSlot& slot) {
  // Only these flags survive; the keep mark goes, so a later fade may end the sound again.
  slot.state &= kSeSlotPositional | kSeSlotProtected | kSeSlotFollowsListener;
  hxsl::SeSetVolume(g_manager->GetLibraryManager(), static_cast<uint32_t>(slot.handle), slot.volume * slot.factor);
}

bool PlayUiSe(int32_t id) { return PlaySe(id, nullptr, 0, 1.0f, 0.0f, 0.0f); }

// What the plain and the positional request share: the id's volume factor.
SeRequest RequestOf(int32_t id, int32_t* outHandle, float volume, float extra1) {
  SeRequest request;
  request.id = id;
  request.volume = volume;
  request.factor = FactorOf(id);
  request.extra1 = extra1;
  request.outHandle = outHandle;
  return request;
}

}  // namespace

// Mind the order: extra2, the pan, comes before extra1, the pitch.
bool PlaySe(int32_t id, int32_t* outHandle, int32_t flags, float volume, float extra2, float extra1) {
  if (g_manager == nullptr) return false;
  SeRequest request = RequestOf(id, outHandle, volume, extra1);
  request.flags = flags;
  request.extra2 = extra2;
  return g_manager->Play(request);
}

bool PlayPositionalSe(int32_t id, int32_t* outHandle, const hxsl::Vec4& position, float volume, float extra1) {
  if (g_manager == nullptr) return false;
  SeRequest request = RequestOf(id, outHandle, volume, extra1);
  request.position = position;
  return g_manager->PlayPositional(request);
}

namespace {

// The officer sound's id and volume; false outside the banks and cues.
bool OfficerSound(int32_t bank, int32_t cue, float* volume, int32_t* id) {
  // `bank` is a voice type, the number OfficerBankOf gives back from the id.
  if (bank < 0 || bank > 238 || cue < 0 || cue >= kSeOfficerCues) return false;
  *id = kSeOfficerFirst + bank * kSeOfficerCues + cue;
  if (*id > kSeIdLast) return false;
  // Types 149..188 keep the caller's volume, the others get four fifths: 0.5 becomes 0.4. The
  // officer factor is applied on top by the request.
  if (bank < 149 || bank > 188) *volume *= 0.8f;
  return true;
}

}  // namespace

bool PlayOfficerSe(int32_t officerBank, int32_t cue, float volume, float extra2, float extra1, int32_t* outHandle) {
  int32_t id = 0;
  if (g_manager == nullptr || !OfficerSound(officerBank, cue, &volume, &id)) return false;
  return PlaySe(id, outHandle, 0, volume, extra2, extra1);
}

bool PlayOfficerSePositional(int32_t officerBank, int32_t cue, const hxsl::Vec4& position, float volume,
                             float extra1, int32_t* outHandle) {
  int32_t id = 0;
  if (g_manager == nullptr || !OfficerSound(officerBank, cue, &volume, &id)) return false;
  return PlayPositionalSe(id, outHandle, position, volume, extra1);
}

// True once the bank is in place, not while it loads. It adds no user to the bank.
bool FindVoiceTypeBank(int32_t voiceType) {
  const int32_t bank = VoiceTypeToBank(voiceType);
  if (g_manager == nullptr || bank < 0) return false;
  const int32_t row = bank >= 111 && bank <= 123 ? 5 : 4;
  for (int32_t column = 0; column < kSeBankColumns; ++column) {
    if (g_manager->GetBankId(row, column) == bank) return true;
  }
  return false;
}

bool PlayUiSe1() { return PlayUiSe(1); }
bool PlayUiSe3() { return PlayUiSe(3); }
bool PlayUiSe5() { return PlayUiSe(5); }
bool PlayUiSe7() { return PlayUiSe(7); }
bool PlayUiSe16() { return PlayUiSe(16); }

bool PlaySystemSe(int32_t id, float volume) {
  if (!IsSystemId(id)) return false;
  return PlaySe(id, nullptr, 0, volume, 0.0f, 0.0f);
}

// Leaves the voice slot as it is; Update empties it when the status shows the sound over. If the
// stop fails, the handle is not released.
bool StopSe(int32_t handle) {
  if (g_manager == nullptr) return false;
  hxsl::CHxslSeManager* manager = g_manager->GetLibraryManager();
  if (hxsl::SeStop(manager, static_cast<uint32_t>(handle)) != hxsl::kHxslOk) return false;
  return hxsl::SeRelease(manager, static_cast<uint32_t>(handle)) == hxsl::kHxslOk;
}

int32_t StopSeHandle(uint32_t handle) {
  return g_manager != nullptr ? hxsl::SeStop(g_manager->GetLibraryManager(), handle) : hxsl::kHxslNotStarted;
}

int32_t ReleaseSeHandle(uint32_t handle) {
  return g_manager != nullptr ? hxsl::SeRelease(g_manager->GetLibraryManager(), handle) : hxsl::kHxslNotStarted;
}

bool IsSePlaying(int32_t handle) {
  if (g_manager == nullptr) return false;
  int32_t status = 0;
  return hxsl::SeGetStatus(g_manager->GetLibraryManager(), static_cast<uint32_t>(handle), &status) ==
             hxsl::kHxslOk &&
         (status & 1) != 0;
}

bool SetSeVolume(int32_t handle, float volume) {
  if (g_manager == nullptr) return false;
  const int32_t index = g_manager->FindSlot(handle);
  if (index < 0) return false;
  SeVoiceSlot& slot = g_manager->MutableSlot(index);
  // Stored without the factor, as fades and restores multiply it in again. A running fade
  // overrides the level set here at the next Update, scaled from the new volume.
  slot.volume = volume;
  return hxsl::SeSetVolume(g_manager->GetLibraryManager(), static_cast<uint32_t>(handle), volume * slot.factor) ==
         hxsl::kHxslOk;
}

bool SetSePosition(int32_t handle, const hxsl::Vec4& position) {
  if (g_manager == nullptr) return false;
  const int32_t index = g_manager->FindSlot(handle);
  if (index < 0) return false;
  g_manager->MutableSlot(index).position = position;
  return hxsl::SeSetPosition(g_manager->GetLibraryManager(), static_cast<uint32_t>(handle), position.x, position.y,
                             position.z) == hxsl::kHxslOk;
}

void SetSeMasterVolume(float volume) {
  if (g_manager == nullptr) return;
  g_manager->volume = volume;
  hxsl::SetManagerVolume(g_manager->GetLibraryManager(), volume);
}

void StopAllSe() {
  if (g_manager == nullptr) return;
  for (int32_t row = 0; row < kSeBankRows; ++row) {
    hxsl::SeStopBankRow(g_manager->GetLibraryManager(), 0, static_cast<uint32_t>(row));
  }
}

void FadeOutSe() {
  ForSlots([](int32_t id) { return !IsSystemId(id) && !IsOfficerId(id); },
           [](SeVoiceSlot& slot) {
             GroupFade(slot, true);
             // The keep mark is cleared only after GroupFade has looked at it. Once cleared,
             // Update stops the sound when its fade runs out.
             slot.state &= ~kSeSlotKeep;
           });
}

void FadeOutSeAndResetEnvironment() {
  // The FadeOutSe step for every sound but the system sounds, officer
  // sounds included; then the mix goes back to the default environment.
  ForSlots([](int32_t id) { return !IsSystemId(id); },
           [](SeVoiceSlot& slot) {
             GroupFade(slot, true);
             slot.state &= ~kSeSlotKeep;
           });
  SetSeEnvironment(kSeEnvironmentDefault);
}

bool SetSeEnvironment(int32_t preset) { return g_manager != nullptr && g_manager->SetEnvironment(preset); }

void FadeOutBattleSe() {
  ForSlots([](int32_t id) { return !IsSystemId(id) && !IsAmbientId(id); },
           [](SeVoiceSlot& slot) {
             // Protected sounds fade to silence and go on playing.
             const bool protect = IsProtectedSe(slot.id);
             // Protection is read before this call, since GroupFade may empty the slot and its id.
             GroupFade(slot, !protect);
             if (slot.handle != 0) slot.state = protect ? slot.state | kSeSlotKeep : slot.state & ~kSeSlotKeep;
           });
}

void RestoreSeVolumes() {
  ForSlots([](int32_t id) { return !IsSystemId(id); }, &RestoreSlot);
}

void RestoreBattleSeVolumes() {
  ForSlots([](int32_t id) { return !IsSystemId(id) && !IsAmbientId(id); }, &RestoreSlot);
}

void MuteSe() {
  ForSlots([](int32_t id) { return !IsSystemId(id); },
           [](SeVoiceSlot& slot) {
             // Only the library's level drops; slot.volume stays, so RestoreSeVolumes can bring
             // the sound back.
             hxsl::SeSetVolume(g_manager->GetLibraryManager(), static_cast<uint32_t>(slot.handle), 0.0f);
           });
}

int32_t CountSePlaying(int32_t id) { return g_manager != nullptr ? g_manager->CountPlaying(id) : 0; }

float GetSeVolume() { return g_manager != nullptr ? g_manager->volume : 0.0f; }

void UnloadOfficerBanks() {
  // Ignores use counts, and a voice bank being loaded into the row at this moment is dropped as
  // well.
  if (g_manager != nullptr) g_manager->UnloadBankRow(4);
}

bool AcquireVoiceTypeBank(int32_t voiceType) {
  if (g_manager == nullptr || voiceType < 0 || voiceType > 238) return false;
  // Loads on the calling thread when the bank is not there yet. Each success adds a user for
  // ReleaseVoiceTypeBank to take away.
  return g_manager->AcquireBank(VoiceTypeToBank(voiceType));
}

bool ReleaseVoiceTypeBank(int32_t voiceType) {
  return g_manager != nullptr && g_manager->ReleaseBank(VoiceTypeToBank(voiceType), true);
}

void RequestVoiceTypeBank(int32_t voiceType) {
  if (g_manager == nullptr) return;
  // The type is stored before the flag, so whoever sees the flag also finds the new type. A second
  // request before the load starts replaces the first.
  g_manager->voiceModel.store(voiceType);
  g_manager->voiceModelChanged.store(true);
}

bool IsVoiceTypeBankBusy() {
  return g_manager != nullptr && (g_manager->voiceModelChanged.load() || g_manager->voiceBankLoadBusy.load());
}

void KickVoiceTypeBankLoad() {
  if (g_manager == nullptr || !g_manager->TakeVoiceBankLoad()) return;
  // A reader with every slot taken drops the job, and nothing would ever
  // report it: the load would stay busy for good. The next kick tries again.
  if (!QueueVoiceTypeBankJob()) g_manager->ReturnVoiceBankLoad();
}

bool QueueVoiceTypeBankJob() {
  if (g_manager != nullptr) {
    // Taken now rather than when the job runs, so an unload while the job waits in the queue also
    // makes it give up.
    g_manager->voiceLoadUnloads[0].store(g_manager->GetRowUnloads(4));
    g_manager->voiceLoadUnloads[1].store(g_manager->GetRowUnloads(5));
  }
  // A job still in the queue serves this load too, since it reads voiceModel only when it runs.
  if (HasBackReadRequest(0, &LoadVoiceTypeBankJob)) return true;
  return RequestBackRead(0, &LoadVoiceTypeBankJob, &LoadVoiceTypeBankDone, kVoiceBankJobPriority);
}

void LoadVoiceTypeBankJob() {
  pf::os::CScopedLock job(JobLock());
  CSEManager* manager = g_manager;
  if (manager == nullptr) return;
  const int32_t type = manager->voiceModel.load();
  if (type < 0 || type > 238) return;
  const int32_t bank = VoiceTypeToBank(type);
  // Bank -1 picks index 0 and is then refused by AcquireBankIf. The result is dropped:
  // LoadVoiceTypeBankDone ends the busy state whether or not a bank was loaded.
  manager->AcquireBankSince(bank, manager->voiceLoadUnloads[IsRow5Bank(bank) ? 1 : 0].load());
}

void LoadVoiceTypeBankDone(uint32_t state, uint32_t /*waited*/) {
  // An aborted job (the readers stopped) is given up as well: a load left
  // busy would hold back every later request.
  if (state != kBackReadDone && state != kBackReadAborted) return;
  // Takes the finished request away, which QueueVoiceTypeBankJob could otherwise mistake for one
  // still waiting.
  if (state == kBackReadDone) CancelBackRead(0, &LoadVoiceTypeBankJob);
  if (g_manager != nullptr) g_manager->voiceBankLoadBusy.store(false);
}
