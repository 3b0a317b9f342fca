#pragma once
// The actor resource lists: fixed-capacity tables of keyed entries that
// first hold a resource file's bytes (put there by the character-resource
// loader) and later the resource the list's owner, a resource manager,
// made from them.
//
// Sections: entries and read keys, the list and its four operations, the
// list operations, the bump carve of the managers' set-up blocks.
//
// A list takes no lock: its callers serialise every call on one list.

#include <cstdint>

// ------------------------------------------------- entries and read keys

// Entry state: the manager made the resource (`data` is its slot now); the
// engine reported it usable; the rest is the file's byte size.
inline constexpr uint32_t kRscEntryCreated = 0x80000000u;
inline constexpr uint32_t kRscEntryReady = 0x40000000u;
inline constexpr uint32_t kRscEntrySizeMask = 0x3FFFFFFFu;

struct ActRscEntry {
  void* data;   // the file bytes while waiting, the manager's slot once created
  int32_t id;   // -1: free
  int32_t ownerId;  // tells entries of one id apart; -1 unused
  int32_t spare;    // -1 whenever filled or reset; nobody reads it
  uint32_t state;
  int32_t readBaseId;   // variant resources: the id of their variant-0 entry
  int32_t readVariant;
};

// How a caller names a variant resource; a negative base id carries no
// variant.
struct ActRscReadKey {
  int32_t baseId;
  int32_t ownerId;
  int32_t variant;
};

// The list word: bit 0 set while the entry table exists; bit 1 a pending
// bit the actor resource set clears.
inline constexpr uint32_t kRscListAllocated = 0x1u;
inline constexpr uint32_t kRscListPending = 0x2u;

// ------------------------------------------------ the list and its slots

// What every instance of the list template shares; the operations below
// work on it.
class CActRscListBase {
 public:
  enum Slot { kDestructor = 0, kCreateResource = 1, kReleaseCreated = 2, kReleaseUncreated = 3, kGetCreateKind = 4 };

  CActRscListBase() = default;
  // Frees nothing: the table goes only through FreeRscEntryList.
  virtual ~CActRscListBase() = default;
  CActRscListBase(const CActRscListBase&) = delete;
  CActRscListBase& operator=(const CActRscListBase&) = delete;

  // Slot 1: makes the resource from the file bytes; the new `data` (a
  // slot), or null when it cannot be made now (the entry keeps waiting).
  // `createKind` is slot 4's answer for the id.
  virtual void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                               const ActRscReadKey* readKey) = 0;
  // Slot 2: undoes a successful create.
  virtual void ReleaseCreated(void* data, int32_t id, int32_t ownerId) = 0;
  // Slot 3: drops the bytes of an entry never created.
  virtual void ReleaseUncreated(void* data) = 0;
  // Slot 4: true selects the variant create path for the id.
  virtual bool GetCreateKind(int32_t id) = 0;

  ActRscEntry** entries = nullptr;
  uint16_t capacity = 0;
  uint16_t usedCount = 0;
  uint32_t listFlags = 0;
};

// One list per stored data type and id enumeration; the managers derive
// from it. `Data` is what a created entry's `data` points to.
template <typename Data, typename Id>
class CActRscListTmpl : public CActRscListBase {
 public:
  using DataType = Data;
  using IdType = Id;
};

// ------------------------------------------------------- list operations

// Makes the table of n entries in one 16-aligned program-heap block. With
// no block the list keeps capacity 0: adds fail, loads answer true.
void InitRscEntryList(CActRscListBase* list, uint32_t n);
void FreeRscEntryList(CActRscListBase* list);
// Fills the first free entry; false, changing nothing, when all are used.
bool AddRscEntry(CActRscListBase* list, uint32_t size, void* data, int32_t id);
bool AddRscEntryWithReadKey(CActRscListBase* list, uint32_t size, void* data, int32_t id,
                            const ActRscReadKey* readKey);
// Releases the first entry of the id whose owner matches (a negative owner
// on either side matches any); nothing when none matches.
void ReleaseRscEntry(CActRscListBase* list, int32_t id, int32_t ownerId);
// The same for the first entry of the id, whatever its owner.
void ReleaseRscEntryById(CActRscListBase* list, int32_t id);
void ReleaseAllRscEntries(CActRscListBase* list);
// Creates every waiting entry it can; true when every used entry is
// created (an empty list included).
bool RequestRscEntryLoads(CActRscListBase* list);
// The `data` of the first used entry of the id, or null.
void* FindRscEntryByKey(const CActRscListBase* list, int32_t id);
// The resource the manager made for `id`; null while the entry waits (its
// data is still the file's bytes) or when there is none.
void* FindCreatedRscEntry(const CActRscListBase* list, int32_t id);
// The first used entry of the id whose owner matches as for a release.
ActRscEntry* FindRscEntryByKeyB(const CActRscListBase* list, int32_t id, int32_t ownerId);
// Owners a and b exchange what they hold.
void SwapRscEntryOwners(CActRscListBase* list, int32_t a, int32_t b);

// -------------------------------------------------------- the bump carve

// A cursor over a manager's set-up block.
struct CarveCursor {
  uint8_t* base;
  uint32_t used;
  uint32_t limit;
};

// n bytes at the next 16-byte boundary; null when the boundary or the n
// bytes pass the limit, or the cursor has no block.
void* CarveAligned(CarveCursor* cursor, uint32_t n);
// The room n bytes take in a block carved that way.
constexpr uint32_t CarvedBytes(uint32_t n) { return (n + 15u) & ~15u; }
