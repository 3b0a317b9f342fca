#include "game/data/dlc/dlc_registry.h"

// Sections: bundle views, the registry, redirection, the bundle check,
// start-up and shutdown.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/file_reader.h"
#include "engine/core/files/le_bytes.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/quit_request.h"
#include "game/data/dlc/dlc_file_readers.h"
#include "game/data/dlc/dlc_item_loader.h"
#include "pf/os/file.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

// ------------------------------------------------------------ bundle views ---

int32_t GetDlcEntryCount(DlcView container) {
  if (container.data == nullptr || container.size < 4) return -1;
  const uint64_t count = LoadLe32(container.data);
  // Every entry needs its 8 table bytes; this also keeps the count in range.
  if (4 + count * 8 > container.size) return -1;
  return static_cast<int32_t>(count);
}

bool GetDlcEntry(DlcView container, uint32_t index, DlcView* entry) {
  const int32_t count = GetDlcEntryCount(container);
  if (count < 0 || index >= static_cast<uint32_t>(count)) return false;
  const uint8_t* row = container.data + 4 + uint64_t{index} * 8;
  const uint64_t offset = LoadLe32(row);
  const uint64_t size = LoadLe32(row + 4);
  if (offset + size > container.size) return false;
  entry->data = container.data + offset;
  entry->size = static_cast<uint32_t>(size);
  return true;
}

// ------------------------------------------------------------ the registry ---

DlcRegistry::DlcRegistry() { Init(); }

DlcRegistry::~DlcRegistry() = default;

void DlcRegistry::Init() {
  worker_.Clear();
  for (uint32_t& word : items_) word = kDlcItemNone;
  std::memset(sources_, 0, sizeof(sources_));
  std::memset(bitmap_, 0, sizeof(bitmap_));
  SetProgress(0.0f);
}

void DlcRegistry::IdentifyItems() {
  for (uint32_t i = 0; i < kDlcItemCount; ++i) items_[i] = (items_[i] & ~kDlcItemIdMask) | i;
}

bool DlcRegistry::AllocatePackBytes() {
  if (packBytes_ == nullptr) {
    packBytes_ = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(kDlcFileIdCount, 16));
  }
  ResetPackBytes();
  return packBytes_ != nullptr;
}

void DlcRegistry::FreePackBytes() {
  if (packBytes_ != nullptr) GetProgramHeap().heap.Free(packBytes_);
  packBytes_ = nullptr;
}

void DlcRegistry::ResetPackBytes() {
  if (packBytes_ != nullptr) std::memset(packBytes_, kDlcPackNone, kDlcFileIdCount);
}

namespace {

// One item entry of a bundle with its header checked: the item index, the
// file pairs and the entry's container.
struct BundleItem {
  uint32_t index = 0;
  uint32_t fileCount = 0;
  const uint8_t* pairs = nullptr;
  DlcView container;
};

// Entry `i` of `bundle` as an item; false when it is malformed: no header,
// a header under 8 bytes, more file pairs than the item word counts or
// than the header holds.
bool ReadBundleItem(DlcView bundle, int32_t i, BundleItem* out) {
  DlcView header;
  if (!GetDlcEntry(bundle, static_cast<uint32_t>(i), &out->container) || !GetDlcEntry(out->container, 0, &header)) {
    return false;
  }
  if (header.size < 8) return false;
  const uint64_t fileCount = LoadLe32(header.data + 4);
  // The item word has eight bits for the count; the pairs must be there.
  if (fileCount > kDlcItemCountMask || 8 + fileCount * 8 > header.size) return false;
  out->index = LoadLe32(header.data);
  out->fileCount = static_cast<uint32_t>(fileCount);
  out->pairs = header.data + 8;
  return true;
}

// FNV-1a over an item's container: tells the entry an item was registered
// from apart from another bundle's entry of the same index.
uint32_t ContainerSum(DlcView container) {
  uint32_t sum = 2166136261u;
  for (uint32_t i = 0; i < container.size; ++i) sum = (sum ^ container.data[i]) * 16777619u;
  return sum;
}

}  // namespace

int32_t DlcRegistry::RegisterBundle(const uint8_t* bundle, uint32_t size, uint8_t pack) {
  const DlcView view{bundle, size};
  const int32_t count = GetDlcEntryCount(view);
  int32_t registered = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (IsQuitRequested()) break;
    BundleItem item;
    if (!ReadBundleItem(view, i, &item)) continue;
    if (item.index >= kDlcItemCount || IsItemRegistered(item.index)) continue;
    RegisterDlcItem(pack, item.index, item.pairs, item.fileCount, item.container);
    ++registered;
  }
  return registered;
}

int32_t DlcRegistry::ReloadBundleItems(const uint8_t* bundle, uint32_t size, uint8_t* loaded) const {
  const DlcView view{bundle, size};
  const int32_t count = GetDlcEntryCount(view);
  int32_t reloaded = 0;
  for (int32_t i = 0; i < count; ++i) {
    BundleItem item;
    if (!ReadBundleItem(view, i, &item)) continue;
    if (!IsItemRegistered(item.index) || loaded[item.index] != 0) continue;
    if (ContainerSum(item.container) != sources_[item.index]) continue;
    loaded[item.index] = 1;
    LoadDlcItem(items_[item.index] & kDlcItemIdMask, item.container);
    ++reloaded;
  }
  return reloaded;
}

void DlcRegistry::RegisterDlcItem(uint8_t pack, uint32_t index, const uint8_t* pairs, uint32_t fileCount,
                                  DlcView item) {
  if (index >= kDlcItemCount) return;
  uint32_t& word = items_[index];
  word = (word & ~(kDlcItemCountMask << kDlcItemCountShift)) | (fileCount & kDlcItemCountMask) << kDlcItemCountShift;
  for (uint32_t i = 0; i < fileCount; ++i) {
    const uint32_t content = LoadLe32(pairs + uint64_t{i} * 8);
    if (content >= kDlcFileIdCount) continue;
    bitmap_[content / 16] = static_cast<uint16_t>(bitmap_[content / 16] | 1u << (content % 16));
    if (packBytes_ != nullptr) packBytes_[content] = pack;
  }
  LoadDlcItem(word & kDlcItemIdMask, item);
  sources_[index] = ContainerSum(item);
  word |= kDlcItemRegistered;
}

bool DlcRegistry::IsFileOwned(uint32_t content) const {
  return content < kDlcFileIdCount && (bitmap_[content / 16] >> (content % 16) & 1u) != 0;
}

uint8_t DlcRegistry::GetRawPackByte(uint32_t content) const {
  return packBytes_ != nullptr && content < kDlcFileIdCount ? packBytes_[content] : kDlcPackNone;
}

// ------------------------------------------------------------- redirection ---

uint8_t DlcRegistry::GetPackByte(uint32_t content) {
  if (packBytes_ == nullptr || content >= kDlcFileIdCount) return kDlcPackArchive;
  return packBytes_[content];
}

bool DlcRegistry::FormatPath(int32_t id, char* path) {
  if (path == nullptr || !IsDlcFileId(id)) return false;
  const uint32_t content = static_cast<uint32_t>(id - kFirstDlcFileId);
  const uint8_t pack = GetPackByte(content);
  int written = 0;
  if (pack == kDlcPackArchive) {
    written = std::snprintf(path, kDlcPathChars, "%s/%s/%05u.bin", ".", kDlcArchiveFolder, content);
  } else if (pack == kDlcPackFile) {
    written = std::snprintf(path, kDlcPathChars, "%s/%s/D%05uT.bin", ".", kDlcPackFolder, content);
  } else {
    written = std::snprintf(path, kDlcPathChars, "%s/%s/%05u.bin", ".", kDlcOtherFolder, content);
  }
  return written > 0 && static_cast<uint32_t>(written) < kDlcPathChars;
}

uint32_t DlcRegistry::GetFileSize(const char* path) {
  if (path == nullptr) return 0;
  CWINDlcChecker checker;
  checker.SetPath(path);
  return checker.Exists() ? static_cast<uint32_t>(checker.GetSize()) : 0;
}

bool DlcRegistry::ReadFile(const char* path, void* destination, uint64_t position, uint64_t size) {
  if (path == nullptr || destination == nullptr) return false;
  CWINDlcReader reader;
  reader.SetPath(path, false);
  return reader.Read(destination, position, size);
}

// --------------------------------------------------------- the bundle check ---

namespace {

// Reads one archive bundle into `buffer`; its size, or 0 when it cannot be
// read whole.
uint32_t ReadArchiveBundle(int32_t id, uint8_t* buffer) {
  const uint32_t size = GetLinkDataFileSize(id);
  if (size == 0 || size > kDlcBundleBufferBytes) return 0;
  EnterFileSystemLock();
  void* read = ReadLinkDataEntry(GetLinkDataFileTable(), id, buffer, 0, size);
  LeaveFileSystemLock();
  return read != nullptr ? size : 0;
}

// "<5 digits>T.bin": a pack bundle's name.
bool IsPackBundleName(const char* name) {
  for (int32_t i = 0; i < 5; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return std::strcmp(name + 5, "T.bin") == 0;
}

// Reads the pack bundle `found` into `buffer`; its size, or 0 when its
// name is not a bundle's, it does not fit the buffer or cannot be read.
uint32_t ReadPackBundle(const pf::os::FindData& found, uint8_t* buffer) {
  if (!IsPackBundleName(found.name) || found.size == 0 || found.size >= kDlcBundleBufferBytes) return 0;
  // The name was checked above: five digits and "T.bin".
  char path[kDlcPathChars] = {};
  std::snprintf(path, sizeof(path), "%s/%s/%.10s", ".", kDlcPackFolder, found.name);
  CFileReader reader;
  reader.SetPath(path, false);
  const uint32_t size = static_cast<uint32_t>(found.size);
  // The file may have changed since it was listed: read only what fits.
  return reader.Read(buffer, 0, size) ? size : 0;
}

// Hands every bundle to `visit(bundle, size, pack)` in the check's order:
// the archive bundles 30,603..30,605 (stopping at the first that cannot be
// read or is larger than the work buffer), then every pack bundle
// "./RES/<n>T.bin" below 1 MiB; the quit flag stops the packs.
template <typename Visit>
void WalkBundles(Visit&& visit) {
  uint8_t* buffer = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(kDlcBundleBufferBytes, 16));
  if (buffer == nullptr) return;
  for (int32_t id = kDlcArchiveBundleFirst; id <= kDlcArchiveBundleLast; ++id) {
    const uint32_t size = ReadArchiveBundle(id, buffer);
    if (size == 0) break;
    visit(buffer, size, kDlcPackArchive);
  }
  char pattern[kDlcPathChars] = {};
  std::snprintf(pattern, sizeof(pattern), "%s/%s/*T.bin", ".", kDlcPackFolder);
  pf::os::FindData found{};
  pf::os::CFind* find = pf::os::CFind::First(pattern, &found);
  if (find != nullptr) {
    do {
      if (IsQuitRequested()) break;
      const uint32_t size = ReadPackBundle(found, buffer);
      if (size != 0) visit(buffer, size, kDlcPackFile);
    } while (find->Next(&found));
    delete find;
  }
  GetProgramHeap().heap.Free(buffer);
}

}  // namespace

void RegisterAdditionalContent(DlcRegistry* registry) {
  if (registry == nullptr) return;
  registry->ResetPackBytes();
  WalkBundles([&](const uint8_t* bundle, uint32_t size, uint8_t pack) { registry->RegisterBundle(bundle, size, pack); });
}

void RegisterAdditionalContentDefault() { RegisterAdditionalContent(&GetDlcRegistry()); }

bool IsDlcRegistryReady() { return IsCheckBundleIdle() && GetDlcRegistry().GetProgress() >= 1.0f; }

void ApplyDlcToGameState() {
  if (!IsDlcRegistryReady()) return;
  const DlcRegistry& registry = GetDlcRegistry();
  uint8_t* loaded = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(kDlcItemCount, 16));
  if (loaded == nullptr) return;
  std::memset(loaded, 0, kDlcItemCount);
  WalkBundles([&](const uint8_t* bundle, uint32_t size, uint8_t) { registry.ReloadBundleItems(bundle, size, loaded); });
  GetProgramHeap().heap.Free(loaded);
}

void CheckBundleWork() {
  RegisterAdditionalContentDefault();
  // The sound managers take up what the registered items brought: the
  // newest sound bank and the voice packs.
  if (CSEManager* se = GetSeManager()) SelectSoundBank(se, 6, 0, kSeBankNewestDlc);
  if (CVoiceManager* voice = GetVoiceManager()) LoadDlcSoundTables(voice);
  GetDlcRegistry().SetProgress(1.0f);
}

// ----------------------------------------------------- start-up and shutdown ---

namespace {

// Whether the process's registry answers the archive and the sound
// managers: from StartDlcRegistry to ShutdownDlcRegistry. Outside that
// span they see no additional content at all, as if there were no
// registry.
std::atomic<bool> g_serving{false};

bool Serving() { return g_serving.load(std::memory_order_acquire); }

class ServedRedirect final : public ILinkDataRedirect {
 public:
  uint8_t GetPackByte(uint32_t content) override {
    return Serving() ? GetDlcRegistry().GetPackByte(content) : kDlcPackArchive;
  }
  bool FormatPath(int32_t id, char* path) override { return Serving() && GetDlcRegistry().FormatPath(id, path); }
  uint32_t GetFileSize(const char* path) override { return Serving() ? GetDlcRegistry().GetFileSize(path) : 0; }
  bool ReadFile(const char* path, void* destination, uint64_t position, uint64_t size) override {
    return Serving() && GetDlcRegistry().ReadFile(path, destination, position, size);
  }
};

}  // namespace

ILinkDataRedirect* GetDlcRedirect() {
  static ServedRedirect redirect;
  return &redirect;
}

bool IsServedDlcItemRegistered(uint32_t item) { return Serving() && GetDlcRegistry().IsItemRegistered(item); }

bool DlcFilePath(int32_t id, char* path) { return GetDlcRegistry().FormatPath(id, path); }

DlcRegistry& GetDlcRegistry() {
  static DlcRegistry registry;
  return registry;
}

void InitDlcRegistry() { GetDlcRegistry().Init(); }

bool StartDlcRegistry() {
  DlcRegistry& registry = GetDlcRegistry();
  registry.IdentifyItems();
  const bool started = registry.GetWorker().Start(CheckBundleWork, 2, 0x8000, "CheckBundle");
  registry.AllocatePackBytes();
  g_serving.store(true, std::memory_order_release);
  return started;
}

bool IsCheckBundleIdle() { return GetDlcRegistry().GetWorker().IsIdle(); }

void ShutdownDlcRegistry() {
  DlcRegistry& registry = GetDlcRegistry();
  g_serving.store(false, std::memory_order_release);
  // The worker first: a bundle check still running writes pack bytes.
  registry.GetWorker().Stop();
  registry.FreePackBytes();
}
