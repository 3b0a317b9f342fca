#pragma once
// CBGMManager: the background-music manager, one process-wide instance or
// none. This far it holds what the rest of the game reads and fills before
// any music plays: the table of the 850 music numbers with its list order,
// the availability of the pieces that additional content brings, and the
// count of file reads in progress (music streaming holds back while the
// disk is busy).
//
// Sections: the music table row, the manager, the process's manager.

#include <cstddef>
#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
}

// ------------------------------------------------------- the music table row ---
inline constexpr int32_t kBgmTrackCount = 850;

struct BgmEntry {
  int16_t fileNumber;  // the music file that holds the piece; -1: no music
  int16_t section;     // the piece's section of that file; -1: none
  int16_t listOrder;   // position in the music lists; -1: not listed
  uint8_t listFlag;
  uint8_t spare;
};
static_assert(sizeof(BgmEntry) == 8);
static_assert(offsetof(BgmEntry, listOrder) == 4);
static_assert(offsetof(BgmEntry, listFlag) == 6);

// ------------------------------------------------------------- the manager ---
class CBGMManager {
 public:
  // Every row {-1, -1, -1, 0, 255}, the order index empty, no reads.
  CBGMManager();
  ~CBGMManager();
  CBGMManager(const CBGMManager&) = delete;
  CBGMManager& operator=(const CBGMManager&) = delete;

  // Creates the manager's lock on the global system object; without one
  // the global resource lock guards the read count. False when no lock
  // could be made.
  bool Init();

  // Row n (0..849), null outside.
  BgmEntry* GetEntry(int32_t n);
  // Fills the order index from the rows' list orders: position o names
  // the music number whose list order is o; of two numbers with the same
  // order the higher wins.
  void RebuildOrderIndex();
  // The music number at list position i (0..849); -1 when none is there.
  int32_t GetByOrder(int32_t i) const;

  // A file read starts (+1) or ends (-1).
  void AddFileRead(int32_t delta);
  int32_t GetFileReadCount();

 private:
  hxgl::CDX9CriticalSection* lock_ = nullptr;
  int32_t fileReads_ = 0;  // under the lock
  BgmEntry entries_[kBgmTrackCount];
  int32_t order_[kBgmTrackCount];
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap (once; a second call keeps it).
// False when the heap has no room: the game then runs without music.
bool CreateBgmManager();
// Frees the manager. Call it after the file threads have stopped: a read
// that is still announcing would otherwise reach a freed manager.
void DestroyBgmManager();
CBGMManager* GetBgmManager();
// The archive's receiver of announced reads (ArchiveServices
// fileReadAnnounce): counts them on the manager while it exists, drops
// them otherwise.
void CountAnnouncedFileRead(int32_t delta);

// The manager's row of music number n (0..849); null outside the range or
// without a manager. Additional content writes its pieces' rows here.
BgmEntry* GetBgmEntry(int32_t n);
// Makes the manager take up rows written since the last call (the list
// order). Nothing without a manager.
void RefreshBgmList();
// The music number at list position i; -1 without a manager.
int32_t GetBgmByOrder(int32_t i);
// Whether music number n may be played: numbers 150..399, 450..599 and
// 700..849 come with additional content and need its item (n - 150,
// n + 2,061 and n + 5,573) registered; every other number below 850 is
// available. False outside 0..849 or without a manager.
bool IsBgmTrackAvailable(int32_t n);
