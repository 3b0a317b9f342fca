// Sections: the file table, the file-system lock, start-up and shutdown,
// the index, reading, sizes.

#include "game/data/archive/linkdata_archive.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/file_threads.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "game/data/archive/quit_request.h"
#include "pf/os/sync.h"

static_assert(std::endian::native == std::endian::little, "the archive is read with memcpy loads");

namespace {

// Data file n serves the ids below bound n.
constexpr int32_t kDataFileBounds[] = {kLinkDataFileCount};
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

hxgl::CDX9CriticalSection* g_fileSystemLock = nullptr;

pf::os::CCriticalSection& StandInLock() {
  static pf::os::CCriticalSection lock;
  return lock;
}

hxgl::CFileDevice* Device() { return hxgl::GetGlobalFileDevice(); }

CBlockHeap& Heap() { return GetProgramHeap().heap; }

bool IsValidId(int32_t id) { return id >= 0 && id < kLinkDataFileCount; }

// Every id back to unknown: no size is answered for an archive not open.
void ForgetLinkDataEntries(LinkDataFileTable* table) {
  std::memset(table->entries, 0, sizeof(table->entries));
  std::memset(table->dlcSizes, 0, sizeof(table->dlcSizes));
  std::memset(table->dlcPathSizes, 0, sizeof(table->dlcPathSizes));
}

// Frees a buffer only when this call took it.
void* FailRead(void* buffer, bool allocated) {
  if (allocated) Heap().Free(buffer);
  return nullptr;
}

}  // namespace

// ------------------------------------------------------- the file table ---

LinkDataFileTable* GetLinkDataFileTable() {
  static LinkDataFileTable table{};
  return &table;
}

uint8_t GetLinkDataFileNumber(int32_t id) {
  for (uint8_t n = 0; n < static_cast<uint8_t>(sizeof(kDataFileBounds) / sizeof(kDataFileBounds[0])); ++n) {
    if (id < kDataFileBounds[n]) return n;
  }
  return kLinkDataNoDataFile;
}

void FormatLinkDataFileName(uint8_t dataFile, char* path) {
  std::snprintf(path, CFileReader::kPathChars, "%s/LINKDATA%d.BIN", kLinkDataFolder, static_cast<int>(dataFile));
}

// ------------------------------------------------- the file-system lock ---

void EnterFileSystemLock() {
  if (g_fileSystemLock != nullptr) g_fileSystemLock->Enter(); else StandInLock().Enter();
}

void LeaveFileSystemLock() {
  if (g_fileSystemLock != nullptr) g_fileSystemLock->Leave(); else StandInLock().Leave();
}

hxgl::CDX9CriticalSection* GetFileSystemLock() { return g_fileSystemLock; }

// ------------------------------------------------ start-up and shutdown ---

bool InitFileSystem() {
  // Created before anything can read, so the lock never changes under a
  // reader holding the stand-in.
  if (!EnsureLock(&g_fileSystemLock)) return false;
  LinkDataFileTable* table = GetLinkDataFileTable();
  EnterFileSystemLock();
  const bool opened = OpenLinkDataArchive(table);
  LeaveFileSystemLock();
  if (!opened) return false;
  if (!StartFileThreads(&GetFileThreadBlock())) return false;
  if (!StartBackReaders()) {
    StopFileThreads(&GetFileThreadBlock());
    return false;
  }
  return true;
}

bool OpenLinkDataArchive(LinkDataFileTable* table) {
  if (table == nullptr) return false;
  table->reader.Close();
  ForgetLinkDataEntries(table);
  char path[CFileReader::kPathChars];
  FormatLinkDataFileName(0, path);
  table->reader.SetPath(path, true);
  return LoadLinkDataIndex(table);
}

void CloseLinkDataFile() { GetLinkDataFileTable()->reader.Close(); }

void ShutdownFileSystem() {
  // Readers first: their jobs read through the file threads.
  ShutdownBackReaders();
  // A streamed read holds the file-system lock for its whole run and kicks
  // "FileReader" on every step: stopping the thread under the same lock
  // waits for that read to finish instead of pulling the worker from under
  // it.
  EnterFileSystemLock();
  StopFileThreads(&GetFileThreadBlock());
  CloseLinkDataFile();
  // The closed archive's sizes would otherwise still be answered, and a
  // read sized by them would go to a file that is no longer open.
  ForgetLinkDataEntries(GetLinkDataFileTable());
  LeaveFileSystemLock();
  hxgl::CDX9CriticalSection* lock = g_fileSystemLock;
  g_fileSystemLock = nullptr;
  if (lock != nullptr) lock->Release();
}

// ------------------------------------------------------------ the index ---

bool LoadLinkDataIndex(LinkDataFileTable* table) {
  if (table == nullptr) return false;
  hxgl::CFileDevice* device = Device();
  if (device == nullptr) return false;
  char path[CFileReader::kPathChars];
  std::snprintf(path, sizeof(path), "%s/%s", kLinkDataFolder, kLinkDataIndexName);
  hxgl::FileInfo info;
  if (device->GetPathInfo(path, &info) != hxgl::kFileOk || info.entryKind != hxgl::kEntryFile) return false;
  // The index has no header or count; its length is its only check. A
  // shorter file would leave ids without entries, a longer one is some
  // other file.
  if (info.size != kLinkDataIndexBytes) return false;
  void* buffer = Heap().AllocAligned(static_cast<uint32_t>(kLinkDataIndexBytes), 16);
  if (buffer == nullptr) return false;
  bool loaded = false;
  {
    CFileReader index;
    index.SetPath(path, false);
    loaded = index.Read(buffer, 0, kLinkDataIndexBytes);
  }
  if (loaded) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    for (int32_t id = 0; id < kLinkDataFileCount; ++id) {
      LinkDataIndexEntry disk;
      std::memcpy(&disk, bytes + uint64_t{static_cast<uint32_t>(id)} * sizeof(disk), sizeof(disk));
      LinkDataEntry& entry = table->entries[id];
      entry.unpackedSize = static_cast<uint32_t>(disk.unpackedSize);
      entry.storedSize = static_cast<uint32_t>(disk.storedSize);
      entry.position = disk.position;
      entry.compressed = disk.compressed != 0 ? 1 : 0;
      entry.dataFile = entry.unpackedSize == 0 ? kLinkDataNoDataFile : GetLinkDataFileNumber(id);
    }
  }
  Heap().Free(buffer);
  return loaded;
}

// -------------------------------------------------------------- reading ---

void* LoadLinkDataFile(int32_t id, void* buffer, uint32_t offset, uint32_t size) {
  LinkDataFileTable* table = GetLinkDataFileTable();
  EnterFileSystemLock();
  void* result = ReadLinkDataEntry(table, id, buffer, offset, size);
  LeaveFileSystemLock();
  return result;
}

namespace {

void* ReadDlcEntry(LinkDataFileTable* table, int32_t id, uint8_t* destination, bool allocated, uint32_t offset,
                   uint32_t count) {
  (void)table;
  ILinkDataRedirect* redirect = GetLinkDataRedirect();
  char path[kDlcPathChars] = {};
  // Always the exact range: a file that grew since its size was cached
  // must not spill past the buffer.
  if (!redirect->FormatPath(id, path) ||
      !redirect->ReadFile(path, destination, offset, count)) {
    return FailRead(destination, allocated);
  }
  return destination;
}

void* ReadCompressedEntry(LinkDataFileTable* table, const LinkDataEntry& entry, uint8_t* destination,
                          bool allocated, uint32_t offset, uint32_t count) {
  FileThreadBlock* block = &GetFileThreadBlock();
  if (offset == 0 && count == entry.unpackedSize) {
    if (!ReadCompressedLinkDataEntry(&table->reader, block, destination, entry.unpackedSize, entry.position,
                                     entry.storedSize)) {
      return FailRead(destination, allocated);
    }
    return destination;
  }
  // A part of a compressed file: the whole entry has to be unpacked, but
  // only the asked bytes may reach the caller's buffer.
  uint8_t* whole = static_cast<uint8_t*>(Heap().AllocAligned(entry.unpackedSize, 16));
  if (whole == nullptr) return FailRead(destination, allocated);
  const bool read = ReadCompressedLinkDataEntry(&table->reader, block, whole, entry.unpackedSize, entry.position,
                                                entry.storedSize);
  if (read) std::memcpy(destination, whole + offset, count);
  Heap().Free(whole);
  return read ? destination : FailRead(destination, allocated);
}

void* ReadStoredEntry(LinkDataFileTable* table, const LinkDataEntry& entry, uint8_t* destination, bool allocated,
                      uint32_t offset, uint32_t count) {
  // A stored file occupies exactly its size; more would mean reading the
  // next file's bytes.
  if (entry.storedSize < entry.unpackedSize) return FailRead(destination, allocated);
  uint64_t position = entry.position + offset;
  uint8_t* cursor = destination;
  uint32_t left = count;
  while (left > 0) {
    const uint32_t piece = left < kLinkDataPieceBytes ? left : kLinkDataPieceBytes;
    if (!table->reader.Read(cursor, position, piece)) return FailRead(destination, allocated);
    cursor += piece;
    position += piece;
    left -= piece;
  }
  return destination;
}

}  // namespace

void* ReadLinkDataEntry(LinkDataFileTable* table, int32_t id, void* buffer, uint32_t offset, uint32_t size) {
  if (table == nullptr || !IsValidId(id)) return nullptr;
  if (IsBackReadStopPending() || IsQuitRequested()) return nullptr;

  const uint8_t pack = GetLinkDataPackByte(id);
  const LinkDataEntry& entry = table->entries[id];
  const uint32_t fileSize = pack != 0 ? GetDlcFileSize(table, id) : entry.unpackedSize;
  if (fileSize == 0) return nullptr;
  if (pack == 0 && entry.dataFile == kLinkDataNoDataFile) return nullptr;

  if (offset >= fileSize) offset = 0;
  uint32_t count = fileSize - offset;
  if (size != 0 && size < count) count = size;

  const bool allocated = buffer == nullptr;
  uint8_t* destination = static_cast<uint8_t*>(allocated ? Heap().AllocAligned(count, 16) : buffer);
  if (destination == nullptr) return nullptr;

  if (pack != 0) return ReadDlcEntry(table, id, destination, allocated, offset, count);
  if (entry.compressed != 0) return ReadCompressedEntry(table, entry, destination, allocated, offset, count);
  return ReadStoredEntry(table, entry, destination, allocated, offset, count);
}

// ---------------------------------------------------------------- sizes ---

uint32_t GetLinkDataFileSize(int32_t id) {
  if (!IsValidId(id)) return 0;
  LinkDataFileTable* table = GetLinkDataFileTable();
  EnterFileSystemLock();
  const uint32_t size = GetLinkDataPackByte(id) != 0 ? GetDlcFileSize(table, id) : table->entries[id].unpackedSize;
  LeaveFileSystemLock();
  return size;
}

bool PeekLinkDataFileSize(int32_t id, uint32_t* size) {
  *size = 0;
  if (!IsValidId(id) || GetLinkDataPackByte(id) != 0) return false;
  *size = GetLinkDataFileTable()->entries[id].unpackedSize;
  return true;
}

uint32_t GetDlcFileSize(LinkDataFileTable* table, int32_t id) {
  if (table == nullptr || !IsDlcFileId(id)) return 0;
  uint32_t& cached = table->dlcSizes[id - kFirstDlcFileId];
  if (cached != 0 && cached != kUnknownSize) return cached;
  ILinkDataRedirect* redirect = GetLinkDataRedirect();
  char path[kDlcPathChars] = {};
  if (!redirect->FormatPath(id, path)) return 0;
  cached = redirect->GetFileSize(path);
  return cached == kUnknownSize ? 0 : cached;
}

uint32_t CheckDlcFileSize(LinkDataFileTable* table, int32_t id) {
  if (table == nullptr || !IsDlcFileId(id)) return 0;
  uint32_t& cached = table->dlcPathSizes[id - kFirstDlcFileId];
  if (cached != 0 && cached != kUnknownSize) return cached;
  ILinkDataRedirect* redirect = GetLinkDataRedirect();
  hxgl::CFileDevice* device = Device();
  char path[kDlcPathChars] = {};
  if (device == nullptr || !redirect->FormatPath(id, path)) return 0;
  hxgl::FileInfo info;
  // Files past 4 GiB cannot be served through 32-bit sizes.
  cached = device->GetPathInfo(path, &info) == hxgl::kFileOk && info.size < kUnknownSize
               ? static_cast<uint32_t>(info.size)
               : 0;
  return cached;
}
