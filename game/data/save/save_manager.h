#pragma once
// SaveManager: the game side of saving and loading. It owns the save
// buffer, serialises the game state into it, builds the caption, hands a
// request to the platform save layer (save_request_layer.h) and, when the
// layer reports completion, records the outcome in its flags and applies
// loaded data to the game state.
//
// Sections: the manager, its life, operations, flags, buffers and texts,
// the system-save scramble. Applying loaded data is save_apply.h.
//
// Operation kinds 0..18 (what the game side does for each):
//   kind  caption  payload  platform step        counts in Poll as
//   0     yes      yes      write                write
//   1     -        -        read                 read
//   2     yes      yes      confirm, then write  write
//   3     -        -        confirm, then read   read
//   4     yes      yes      write                write
//   5     -        -        read                 read
//   6     -        yes      none                 write
//   7     yes      yes      write                write
//   8     -        -        read                 read
//   9     -        -        none                 neither
//   10    -        yes      none                 neither
//   11    begun as kind 0 with the import flag set
//   12, 15..18  -  -        none                 16, 18 read; others neither
//   13    -        -        not handed over      neither
//   14    -        -        not handed over      read (sets the kind-14 flag)
// A request handed over without a step completes with result 1; one that
// is not handed over completes on the next poll, with result 1 as well.
//
// The outcome is reported only through the flags. Poll sets them from the
// result code:
//   0          done, file-present; data-valid for a read or write; a read
//              applies the loaded payload (when that fails: data-broken,
//              file-present and data-valid clear, done clear)
//   1          write: file-present and data-valid; read: data-valid clear
//   2          read: data-valid clear; file-present clear
//   3          nothing
//   4, 5, 9    data-broken; file-present clear
//   6..8, 10..12  file-present clear
// A kind or result code the manager does not know counts as
// kSaveResultNoPlatform, so the manager never stays busy.

#include <atomic>
#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/data/save/save_request_layer.h"
#include "game/data/save/save_types.h"

namespace hxgl {
class CDX9CriticalSection;
}

inline constexpr int32_t kSaveKindCount = 19;  // kinds 0..18
inline constexpr uint32_t kSaveArenaSlack = 1024;
inline constexpr int32_t kSaveSlotFlagCount = 2;

// How the running operation reaches its end.
enum SAVE_HANDOVER_ID : uint8_t {
  SAVE_HANDOVER_NONE,      // no operation running
  SAVE_HANDOVER_PLATFORM,  // the request record was handed over
  SAVE_HANDOVER_LOCAL,     // completes on the next poll with `localResult`
};

// ------------------------------------------------------------- the manager
// One object on the program heap. The busy and write-in-progress flags are
// read and written under `lock` (the save thread reads them); the other
// flags are the main thread's, except the slot-in-use flags, which the
// achievement hook reads from any thread.
struct SaveManager {
  void* arena = nullptr;  // program-heap block, largest save + slack bytes
  uint32_t arenaBytes = 0;
  hxgl::CMemoryAllocator allocator;  // the private allocator over the arena
  // Two pairs of buffers, owned by their setters; types 3..5 use the second.
  void* auxiliaryPairs[2][2] = {};
  hxgl::CDX9CriticalSection* lock = nullptr;  // null: the global resource lock
  uint8_t* saveBuffer = nullptr;
  void* currentAuxiliary[2] = {};
  uint32_t saveSize = 0;
  uint32_t sizeTable[kSaveTypeCount] = {};
  uint32_t resultWords[3] = {};  // the layer's; cleared at each begin
  bool initialised = false;
  bool busy = false;
  bool writeInProgress = false;
  bool done = false;
  std::atomic<bool> slotInUse[kSaveSlotFlagCount] = {};
  bool dataValid = false;
  bool dataBroken = false;
  bool importFlag = false;
  bool filePresent = false;
  int32_t type = 0;
  uint8_t callerFlag = 0;
  bool kind14 = false;
  bool spare = false;
  char title[kSaveTextBytes] = {};
  char typeTexts[kSaveTypeCount][kSaveTextBytes] = {};
  char caption[kSaveCaptionBytes] = {};
  const char* directory = "";
  uint8_t zeroed32[32] = {};
  uint8_t zeroed128[128] = {};
  uint8_t zeroed32b[32] = {};
  uint8_t zeroed256[256] = {};
  // The running operation.
  int32_t kind = -1;
  SAVE_HANDOVER_ID handover = SAVE_HANDOVER_NONE;
  int32_t localResult = kSaveResultNothingDone;
  ISaveRequestLayer* layer = nullptr;  // the layer the request went to
  PlatformSaveRequest request{};
};

// ---------------------------------------------------------------- its life
// The global manager; null before CreateSaveManager and after
// DestroySaveManager.
SaveManager* GetSaveManager();
// Builds the manager once: lock, cleared flags and texts, the size table,
// the arena and the private allocator over it. True when the manager
// exists afterwards; false, with nothing made, when the program heap has
// no room.
bool CreateSaveManager();
// Ends a request still with the layer, frees the save buffer, the arena
// and the first buffer of each auxiliary pair, drops the lock and the
// manager. Nothing without a manager.
void DestroySaveManager();

// -------------------------------------------------------------- operations
namespace SaveData {
// Starts an operation of `kind` on save type `type` (0..11). Ignored while
// the manager is busy, for a type outside 0..11, and for a write kind
// (0, 2, 4, 7) while a held slot forbids it: the first slot for type 0,
// either slot for types 1 and 2. The caller flag is stored in every case.
void BeginOperation(SaveManager* manager, int32_t kind, int32_t type, uint8_t callerFlag);
// The game side of an operation: caption, payload, then the request for
// the layer. Returns the handed-over request, or null when the operation
// completes without the layer (not handed over, or a payload that could
// not be built: that one completes as failed).
PlatformSaveRequest* RunOperation(int32_t kind, SaveManager* manager);
// Asks whether the running operation has ended and, when it has, records
// its result (table above), clears busy and write-in-progress and resets
// the request. Nothing while idle.
void Poll(SaveManager* manager);
// False without a manager; otherwise polls once and reads busy.
bool IsBusy();
}  // namespace SaveData

// ------------------------------------------------------------------- flags
namespace SaveData {
// The global manager's flags; false (or nothing) without a manager.
bool HasActiveSlot();     // either slot-in-use flag
bool IsFirstSlotInUse();
bool GetFlag();           // done: the last operation ended with result 0
bool IsDataValid();
void SetDataValid();
bool IsDataBroken();
bool IsFilePresent();
bool IsImportFlag();
bool IsKind14Flag();      // the legacy conversion reads it
// Screens hold a save slot while they show it; slot 0 or 1.
void SetSlotInUse(int32_t slot, bool held);
void ClearSecondSlotInUse();
// On a given manager, each under its lock; nothing (false) for null.
void ClearWriteInProgress(SaveManager* manager);
void ClearBusy(SaveManager* manager);
bool ReadBusy(SaveManager* manager);
bool ReadWriteInProgress(SaveManager* manager);
}  // namespace SaveData

// ------------------------------------------------------ buffers and texts
// The buffer of the current operation (null without a manager or before
// the first begin) and its payload size: 104,830 for type 10, else the
// type's size; 0 without a manager.
uint8_t* GetSaveBuffer();
uint32_t GetCurrentSaveSize();
uint32_t GetCurrentSaveSize(const SaveManager* manager);
// The title and the per-type texts the request carries; a text is cut to
// 127 bytes. Nothing for a null manager, text or a type outside 0..11.
void SetSaveTitleText(SaveManager* manager, const char* text);
void SetSaveTypeText(SaveManager* manager, int32_t type, const char* text);
// Auxiliary pair 0 or 1. The manager frees the first buffer of each pair
// through the program heap when it is destroyed, so it must come from
// there; the second stays the setter's.
void SetSaveAuxiliaryBuffers(SaveManager* manager, int32_t pair, void* first, void* second);

// ----------------------------------------------------- system-save scramble
// On the global manager's buffer, only while its type is 0 (otherwise they
// return at once; VerifySystemPayload then answers true). The write
// scrambles after serialising. The load path verifies before applying:
// a payload whose sum matches is unscrambled in place, ready to be read;
// one that does not match stays as it is (false), and its stamp then
// fails to read.
void ScrambleSystemPayload();
bool VerifySystemPayload();
