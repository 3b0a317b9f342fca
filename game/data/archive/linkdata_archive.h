#pragma once
// The LINKDATA archive: every piece of game content is read by file id
// (0..75,606) from the index "LINKDATA.IDX" and the data file
// "LINKDATA0.BIN" in the program's folder, or, for redirected ids of the
// additional-content range, from a file of its own.
//
// Sections: constants and records, the file table, start-up and shutdown,
// reading, the file-system lock.

#include <cstddef>
#include <cstdint>

#include "game/data/archive/file_reader.h"
#include "game/data/archive/link_data_redirect.h"

namespace hxgl {
class CDX9CriticalSection;
}

// ------------------------------------------------- constants and records ---
inline constexpr int32_t kLinkDataFileCount = 75607;
// The additional-content ids are the archive's last ones.
static_assert(kFirstDlcFileId + static_cast<int32_t>(kDlcFileIdCount) == kLinkDataFileCount);
inline constexpr uint32_t kLinkDataPieceBytes = 0x100000;
inline constexpr uint8_t kLinkDataNoDataFile = 255;
inline constexpr const char* kLinkDataFolder = ".";
inline constexpr const char* kLinkDataIndexName = "LINKDATA.IDX";
// The first (and here only) data file, as the game folder holds it.
inline constexpr const char* kLinkDataFirstDataName = "LINKDATA0.BIN";

// One entry of the index file, little-endian, no header before the first.
struct LinkDataIndexEntry {
  uint64_t position;      // of the stored bytes in the data file
  uint64_t unpackedSize;  // as readers see the file; 0 = no file (low 32 bits used)
  uint64_t storedSize;    // bytes in the data file (low 32 bits used)
  uint64_t compressed;    // nonzero: the stored bytes are a compressed entry
};
static_assert(sizeof(LinkDataIndexEntry) == 32);
static_assert(offsetof(LinkDataIndexEntry, unpackedSize) == 8);
static_assert(offsetof(LinkDataIndexEntry, storedSize) == 16);
static_assert(offsetof(LinkDataIndexEntry, compressed) == 24);

inline constexpr uint64_t kLinkDataIndexBytes = uint64_t{kLinkDataFileCount} * sizeof(LinkDataIndexEntry);

// The in-memory form of an index entry.
struct LinkDataEntry {
  uint32_t unpackedSize;
  uint32_t storedSize;
  uint64_t position;
  uint8_t compressed;  // 0 or 1
  uint8_t dataFile;    // 0, or kLinkDataNoDataFile for an empty entry
};

// ------------------------------------------------------- the file table ---
struct LinkDataFileTable {
  // Reads data file 0; its reads are announced to the music manager.
  CFileReader reader;
  LinkDataEntry entries[kLinkDataFileCount];
  // Sizes of additional-content files, content number k at k; 0 and
  // 0xFFFFFFFF mean not yet known. Kept apart from the archive's entries,
  // which still serve an id whose pack byte is 0.
  uint32_t dlcSizes[kDlcFileIdCount];
  uint32_t dlcPathSizes[kDlcFileIdCount];
};

// The process's table, built on first use; destroyed at exit, which closes
// the data file.
LinkDataFileTable* GetLinkDataFileTable();

// The data file of `id` by the bound table {75,607}: 0 for every id.
uint8_t GetLinkDataFileNumber(int32_t id);
// "./LINKDATA<n>.BIN" into `path` (CFileReader::kPathChars bytes).
void FormatLinkDataFileName(uint8_t dataFile, char* path);

// ------------------------------------------------ start-up and shutdown ---
// Creates the file-system lock, builds the table, opens the archive and
// starts the file threads, then the background readers. False when the
// index cannot be loaded (nothing is started then) or a thread cannot be
// started (the ones already started are stopped again).
bool InitFileSystem();
// Clears the entries, points the reader at the data file and loads the
// index.
bool OpenLinkDataArchive(LinkDataFileTable* table);
// Fills the entries from the index file. Refuses an index that is not
// exactly 75,607 entries long.
bool LoadLinkDataIndex(LinkDataFileTable* table);
// Closes the data file's handle.
void CloseLinkDataFile();
// Stops the background readers, then (under the file-system lock, so a
// streamed read in progress ends first) "FileWriter" and "FileReader",
// closes the data file, forgets the index (every size reads 0 until the
// next start-up) and drops the file-system lock.
void ShutdownFileSystem();

// -------------------------------------------------------------- reading ---
// Reads file `id`, or at most `size` bytes of it from byte `offset` (`size`
// 0 = to the end; an offset at or past the end reads from byte 0), into
// `buffer`, or into a new program-heap buffer (alignment 16, exactly the
// bytes read, the caller frees it) when `buffer` is null. Returns the
// buffer, or null on any failure; a buffer this call took is freed again.
// Under the file-system lock.
void* LoadLinkDataFile(int32_t id, void* buffer, uint32_t offset, uint32_t size);
// The worker behind LoadLinkDataFile, called with the lock held.
void* ReadLinkDataEntry(LinkDataFileTable* table, int32_t id, void* buffer, uint32_t offset, uint32_t size);
// The unpacked size of `id` (a redirected id: its file's size); 0 for a
// missing file or an id outside 0..75,606. Under the file-system lock.
uint32_t GetLinkDataFileSize(int32_t id);
// The unpacked size of an archive id without the file-system lock: the
// entry table is fixed once InitFileSystem has run, so a caller that must
// not wait for another reader's whole read asks here. False (size 0) for a
// redirected id, whose size only the locked query can give.
bool PeekLinkDataFileSize(int32_t id, uint32_t* size);
// The size of the additional-content file of `id` through the redirect,
// cached once known; 0 when it cannot be had (asked again next time).
uint32_t GetDlcFileSize(LinkDataFileTable* table, int32_t id);
// The same size through the file device's path information, cached apart.
uint32_t CheckDlcFileSize(LinkDataFileTable* table, int32_t id);

// ------------------------------------------------- the file-system lock ---
// Serialises every archive read program-wide. Before InitFileSystem (or
// after shutdown) a process-wide stand-in serves, so reads stay serialised.
void EnterFileSystemLock();
void LeaveFileSystemLock();
hxgl::CDX9CriticalSection* GetFileSystemLock();
