#pragma once
// DlcRegistry: which additional-content items are present. Registering an
// item marks its content files (ids 30,607..75,606), records for each file
// where the archive reads it from (the pack byte) and loads the item's
// names and table entries into the game. Registration runs once, at
// start-up, on the "CheckBundle" worker; afterwards the registry is read
// without locks.
//
// Bundles come from the archive and from pack files in the "RES" folder
// and are not trusted: every count and offset is checked against the
// bytes at hand, and a malformed item is skipped.
//
// Sections: constants, bundle views, the registry, start-up and shutdown.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"
#include "game/data/archive/link_data_redirect.h"

// --------------------------------------------------------------- constants ---
inline constexpr uint32_t kDlcItemCount = 9293;
inline constexpr uint32_t kDlcItemNone = 9293;  // the id of a cleared record
inline constexpr uint32_t kDlcItemIdMask = 0x3FFFFF;
inline constexpr uint32_t kDlcItemCountShift = 22;
inline constexpr uint32_t kDlcItemCountMask = 0xFF;
inline constexpr uint32_t kDlcItemRegistered = 0xC0000000u;  // bits 30 and 31
inline constexpr uint32_t kDlcBitmapWords = (kDlcFileIdCount + 15) / 16;

inline constexpr uint8_t kDlcPackNone = 0xFF;
inline constexpr uint8_t kDlcPackArchive = 0;
inline constexpr uint8_t kDlcPackFile = 1;

inline constexpr int32_t kDlcArchiveBundleFirst = 30603;
inline constexpr int32_t kDlcArchiveBundleLast = 30605;
inline constexpr uint32_t kDlcBundleBufferBytes = 0x100000;

inline constexpr const char* kDlcArchiveFolder = "data/_lang_specific/tw/dlc/data";
inline constexpr const char* kDlcPackFolder = "RES";
inline constexpr const char* kDlcOtherFolder = "data/dlc/data";

// ------------------------------------------------------------ bundle views ---
// One sub-file of a kind-0 container (little-endian u32 count, then offset
// and size per entry, offsets from the container's start).
struct DlcView {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// The number of entries, or -1 when the count word or the entry table does
// not fit in `container`.
int32_t GetDlcEntryCount(DlcView container);
// Entry `index`; false when it does not exist or does not lie inside the
// container.
bool GetDlcEntry(DlcView container, uint32_t index, DlcView* entry);

// ------------------------------------------------------------ the registry ---
class DlcRegistry : public ILinkDataRedirect {
 public:
  DlcRegistry();
  ~DlcRegistry() override;
  DlcRegistry(const DlcRegistry&) = delete;
  DlcRegistry& operator=(const DlcRegistry&) = delete;

  // Clears the worker record, every item word to 9,293, the bitmap, the
  // progress.
  void Init();
  // Sets each item's id bits to its index, keeping its other bits.
  void IdentifyItems();
  // The location table: 45,000 pack bytes from the program heap, all 0xFF; false (the array
  // stays null, nothing is redirected) when the heap has no room.
  bool AllocatePackBytes();
  void FreePackBytes();
  // Every pack byte back to 0xFF.
  void ResetPackBytes();

  // Registers the items of one bundle of `size` bytes, in order, until the
  // quit flag is set. Entries that are malformed, name an item above 9,292
  // or an item already registered are skipped. Returns how many items this
  // call registered.
  int32_t RegisterBundle(const uint8_t* bundle, uint32_t size, uint8_t pack);
  // Registers item `index` from its checked parts: the file numbers of its
  // header (`fileCount` pairs of u32 at `pairs`) and its container, whose
  // tables LoadDlcItem loads.
  void RegisterDlcItem(uint8_t pack, uint32_t index, const uint8_t* pairs, uint32_t fileCount, DlcView item);
  // Loads again what the registered items of one bundle bring into the
  // game, each only from an entry whose container is the one it was
  // registered from (a bundle replaced since brings nothing). `loaded`
  // (kDlcItemCount bytes) marks the items this pass has loaded already and
  // is updated.
  // Returns how many items this call loaded.
  int32_t ReloadBundleItems(const uint8_t* bundle, uint32_t size, uint8_t* loaded) const;

  uint32_t GetItemWord(uint32_t index) const { return index < kDlcItemCount ? items_[index] : 0; }
  bool IsItemRegistered(uint32_t index) const {
    return index < kDlcItemCount && (items_[index] & kDlcItemRegistered) == kDlcItemRegistered;
  }
  // The bitmap bit of content number k (0..44,999).
  bool IsFileOwned(uint32_t content) const;
  // 0xFF without pack bytes or outside the range.
  uint8_t GetRawPackByte(uint32_t content) const;
  const uint8_t* GetPackBytes() const { return packBytes_; }
  float GetProgress() const { return progress_.load(std::memory_order_acquire); }
  void SetProgress(float value) { progress_.store(value, std::memory_order_release); }
  CWorkerThread& GetWorker() { return worker_; }

  // ILinkDataRedirect: pack byte 0 (archive) when no pack bytes exist.
  uint8_t GetPackByte(uint32_t content) override;
  // DlcFilePath. Pack 0: "./data/_lang_specific/tw/dlc/data/%05d.bin"; pack 1:
  // "./RES/D%05dT.bin"; any other: "./data/dlc/data/%05d.bin".
  bool FormatPath(int32_t id, char* path) override;
  // The size of a content file (CWINDlcChecker; 0 when it does not open),
  // and one read of part of it (CWINDlcReader).
  uint32_t GetFileSize(const char* path) override;
  bool ReadFile(const char* path, void* destination, uint64_t position, uint64_t size) override;

 private:
  CWorkerThread worker_;
  uint32_t items_[kDlcItemCount];
  // A sum of the container each item was registered from: a later reload
  // takes only that entry, even when the bundles on disk have changed.
  uint32_t sources_[kDlcItemCount];
  uint16_t bitmap_[kDlcBitmapWords];
  std::atomic<float> progress_{0.0f};
  uint8_t* packBytes_ = nullptr;
};

// ----------------------------------------------------- start-up and shutdown ---
// The process's registry, built (Init) on first use, destroyed at exit.
DlcRegistry& GetDlcRegistry();
void InitDlcRegistry();
// Identifies the items, starts "CheckBundle" (priority index 2, stack
// 0x8000), allocates the pack bytes and from then on redirects the
// archive's additional-content ids and answers the sound managers' item
// query. False when the worker could not be started.
bool StartDlcRegistry();
// The worker's job: the bundle check; then, when the sound managers exist,
// the newest additional-content sound bank into position (6, 0) of the
// sound-effect manager and the voice-pack tables into the voice manager;
// then progress 1.0.
void CheckBundleWork();
// The registration pass over `registry`: every pack byte back to 0xFF,
// then the archive bundles 30,603..30,605 registered with pack byte 0
// (stopping at the first that cannot be read or is larger than the 1 MiB
// work buffer), then every pack bundle "./RES/<5 digits>T.bin" of 1 to
// 1,048,575 bytes with pack byte 1. Nothing without a registry.
void RegisterAdditionalContent(DlcRegistry* registry);
// RegisterAdditionalContent over the process's registry; what the
// "CheckBundle" worker runs.
void RegisterAdditionalContentDefault();
bool IsCheckBundleIdle();
// Whether the start-up's bundle check has run to its end (and nothing runs
// it now), so the registered items are all known.
bool IsDlcRegistryReady();
// Loads every registered item's tables into the game again, after a load
// replaced the state they went into. Reads the same bundles the check
// read, on the calling thread; nothing before the registry is ready.
void ApplyDlcToGameState();
// Stops redirecting and answering the item query, stops the worker and
// frees the pack bytes.
void ShutdownDlcRegistry();

// What the shell installs for the layers below (ArchiveServices redirect,
// SoundManagersServices isItemRegistered): the process's registry while it
// runs (from StartDlcRegistry to ShutdownDlcRegistry); before and after,
// nothing is redirected and no item is registered.
ILinkDataRedirect* GetDlcRedirect();
bool IsServedDlcItemRegistered(uint32_t item);
// The file path of content id `id` (30,607..75,606) by the process's
// registry's pack byte (DlcRegistry::FormatPath) into `path`
// (kDlcPathChars bytes); false for an id outside the range.
bool DlcFilePath(int32_t id, char* path);
