// Sections: the stores and their lifetime, reading one compressed language
// entry, loading, the force mappings, message getters.

#include "game/data/tables/message_text_store.h"

#include <cstring>
#include <iterator>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/language_index.h"

namespace {

constexpr char kEmptyText[] = "";

// Both stay null until created and again after release; the getters without a store argument pass
// them on as they are and then answer with the empty text or -1.
MessageTextStore* g_textStore = nullptr;
MessageAttributeStore* g_attributeStore = nullptr;

}  // namespace

// ------------------------------------------- the stores and their lifetime ---

MessageTextStore* CreateMessageTextStore() {
  if (g_textStore == nullptr) g_textStore = NewOnProgramHeap<MessageTextStore>();
  return g_textStore;
}

MessageAttributeStore* CreateMessageAttributeStore() {
  if (g_attributeStore == nullptr) g_attributeStore = MessageAttributeStore::Create();
  return g_attributeStore;
}

MessageTextStore* GetMessageTextStore() { return g_textStore; }
MessageAttributeStore* GetMessageAttributeStore() { return g_attributeStore; }

void ReleaseMessageTextStore() {
  if (g_textStore == nullptr) return;
  g_textStore->set.Release();
  DeleteOnProgramHeap(g_textStore);
  g_textStore = nullptr;
}

void ReleaseMessageAttributeStore() {
  if (g_attributeStore == nullptr) return;
  g_attributeStore->Release();
  MessageAttributeStore::Destroy(g_attributeStore);
  g_attributeStore = nullptr;
}

// ---------------------------------------- reading one compressed language entry ---

namespace {

// Temporary blocks come from the work allocator once it is set up, else
// from the program heap; Free must be told which.
struct TempBlock {
  void* data = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;

  bool Alloc(uint32_t bytes) {
    // The allocator is remembered because the slot may be filled between Alloc and the destructor,
    // and the block must go back where it came from.
    allocator = GetProgramHeap().slot.allocator;
    data = allocator != nullptr ? allocator->AllocAligned(bytes, 16, kGameWorkTag)
                                : GetProgramHeap().heap.AllocAligned(bytes, 16);
    return data != nullptr;
  }
  ~TempBlock() {
    if (data == nullptr) return;
    if (allocator != nullptr) {
      allocator->Free(data);
    } else {
      GetProgramHeap().heap.Free(data);
    }
  }
};

// A one-language container file whose entry is a compressed archive entry:
// reads the entry and unpacks it into `destination` (allocated from the
// program heap when null), when its unpacked size is at most `maxBytes`.
// Returns the destination, or null with nothing kept.
uint8_t* ReadPackedLanguageEntry(int32_t fileId, uint8_t* destination, uint32_t maxBytes, uint32_t* unpacked) {
  LinkDataContainer offsets;
  if (!offsets.LoadOffsetTable(fileId, hxgl::GetSystemAllocator()) || offsets.GetCount() != 1) return nullptr;
  // The count is 1 at this point, so a language index above 0 falls back to entry 0, where
  // ReadLanguageEntry would refuse it.
  const uint32_t language = GetLanguageIndex() < offsets.GetCount() ? GetLanguageIndex() : 0;
  const uint32_t stored = offsets.GetSubFileSize(language);
  TempBlock temp;
  if (stored < kLinkDataHeaderFixedBytes || !temp.Alloc(stored)) return nullptr;
  if (offsets.ReadSubFile(language, temp.data, stored) == nullptr) return nullptr;
  uint32_t total = 0;
  // The unpacked size sits at byte 8 of the entry, in the machine's own byte order. Checking it
  // against maxBytes before unpacking keeps a fixed destination from being overrun: an indexed
  // table may have 16,383 bytes, a line table 4,095.
  std::memcpy(&total, static_cast<const uint8_t*>(temp.data) + 8, sizeof(total));
  if (total == 0 || total > maxBytes) return nullptr;
  uint8_t* target = destination;
  if (target == nullptr) target = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(total, 16));
  if (target == nullptr) return nullptr;
  // Only a block allocated here is freed on failure; a destination passed in stays the caller's,
  // and its old contents must be taken as lost.
  if (!InflateLinkDataEntry(temp.data, stored, target, total)) {
    if (destination == nullptr) GetProgramHeap().heap.Free(target);
    return nullptr;
  }
  *unpacked = total;
  return target;
}

// Allocates a slot's fixed block once; the flag stays clear.
bool EnsureBlock(uint8_t** block, uint32_t bytes) {
  if (*block == nullptr) *block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes, 16));
  return *block != nullptr;
}

void Unattach(CXLSBinary* table, uint8_t* attached) {
  *attached = 0;
  table->Detach();
}

// Reads a packed table into the slot's fixed block and attaches it. One
// byte of the block stays free: the largest indexed table is 16,383 bytes.
bool LoadIntoBlock(MessageTextStore* store, uint32_t slot, int32_t fileId, uint32_t blockBytes) {
  auto& set = store->set;
  uint8_t* buffer = set.data[slot];
  uint32_t bytes = 0;
  // A null buffer must stop here: ReadPackedLanguageEntry would take it as a request to allocate,
  // and the slot would never record that block.
  if (buffer == nullptr || ReadPackedLanguageEntry(fileId, buffer, blockBytes - 1, &bytes) == nullptr) return false;
  if (!set.tables[slot].Attach(buffer, bytes)) {
    set.tables[slot].Detach();
    return false;
  }
  // Set last, once the table is attached. Both callers arrive with the flag clear, so every
  // failure above leaves the slot unloaded.
  set.attached[slot] = 1;
  return true;
}

}  // namespace

// --------------------------------------------------------------- loading ---

bool LoadMessageTexts(MessageTextStore* store) {
  if (store == nullptr) return false;
  auto& set = store->set;
  bool loaded = false;
  Unattach(&set.tables[kMessageTableSlot], &set.attached[kMessageTableSlot]);
  if (set.data[kMessageTableSlot] != nullptr) {
    GetProgramHeap().heap.Free(set.data[kMessageTableSlot]);
    set.data[kMessageTableSlot] = nullptr;
  }
  uint32_t bytes = 0;
  uint8_t* table = ReadPackedLanguageEntry(kMessageTextFileId, nullptr, UINT32_MAX, &bytes);
  if (table != nullptr) {
    // Stored even when the attach fails, so that the next load or the release frees it; the clear
    // flag keeps the getters away from it.
    set.data[kMessageTableSlot] = table;
    loaded = set.tables[kMessageTableSlot].Attach(table, bytes);
    set.attached[kMessageTableSlot] = loaded ? 1 : 0;
  }
  Unattach(&set.tables[kIndexedTableSlot], &set.attached[kIndexedTableSlot]);
  store->currentIndexedTable = -1;
  // A failure to allocate this or a line buffer does not change the result; LoadIntoBlock refuses
  // that slot later.
  EnsureBlock(&set.data[kIndexedTableSlot], kIndexedMessageBufferBytes);
  for (uint32_t n = 0; n < kOfficerLineTableCount; ++n) {
    const uint32_t slot = kFirstLineTableSlot + n;
    Unattach(&set.tables[slot], &set.attached[slot]);
    EnsureBlock(&set.data[slot], kOfficerLineBufferBytes);
  }
  return loaded;
}

bool LoadIndexedMessageTable(MessageTextStore* store, int32_t index) {
  if (store == nullptr) return false;
  int32_t fileId = -1;
  // Index 119 reads file 24,812, index 120 file 74,224 and index 255 file 74,359.
  if (index >= 0 && index <= 119) {
    fileId = kIndexedMessageFirstFileId + index;
  } else if (index >= 120 && index <= 255) {
    fileId = index + 74104;
  } else {
    return false;
  }
  auto& set = store->set;
  if (index == store->currentIndexedTable && set.attached[kIndexedTableSlot] != 0) return true;
  // The read overwrites the block the old table looks at, so that table goes first; after a failed
  // read the slot is unloaded and no index is current.
  Unattach(&set.tables[kIndexedTableSlot], &set.attached[kIndexedTableSlot]);
  store->currentIndexedTable = -1;
  if (!LoadIntoBlock(store, kIndexedTableSlot, fileId, kIndexedMessageBufferBytes)) return false;
  store->currentIndexedTable = index;
  return true;
}

bool LoadOfficerLineTable(MessageTextStore* store, int32_t n) {
  if (store == nullptr || n < 0 || n >= static_cast<int32_t>(kOfficerLineTableCount)) return false;
  const uint32_t slot = kFirstLineTableSlot + static_cast<uint32_t>(n);
  // currentLineTable is left alone here; SetCurrentLineTable switches back to a table loaded
  // earlier.
  if (store->set.attached[slot] != 0) return true;
  if (!LoadIntoBlock(store, slot, kOfficerLineFirstFileId + n, kOfficerLineBufferBytes)) return false;
  // Stored after the attach and its flag, so a thread that reads n from this store also sees the
  // finished table.
  store->currentLineTable.store(n);
  return true;
}

void SetCurrentLineTable(int32_t n) {
  // Not range-checked: GetMessageVoiceId ignores a value outside 0..49, so -1 switches the line
  // tables off.
  if (g_textStore != nullptr) g_textStore->currentLineTable.store(n);
}

bool LoadMessageAttributes(MessageAttributeStore* store) {
  if (store == nullptr) return false;
  store->Release();
  bool loaded = false;
  const uint32_t bytes = GetLinkDataFileSize(kMessageAttributeFileId);
  void* table = bytes != 0 ? LoadLinkDataFile(kMessageAttributeFileId, nullptr, 0, 0) : nullptr;
  if (table != nullptr) {
    store->data[0] = static_cast<uint8_t*>(table);
    loaded = store->tables[0].Attach(table, bytes);
    if (!loaded) store->tables[0].Detach();
    store->attached[0] = loaded ? 1 : 0;
  }
  // A spare block that cannot be allocated is skipped and does not change the result.
  for (uint32_t slot = 1; slot < kMessageAttributeSlotCount; ++slot) {
    if (EnsureBlock(&store->data[slot], kMessageAttributeSpareBytes))
      std::memset(store->data[slot], 0, kMessageAttributeSpareBytes);
  }
  return loaded;
}

// -------------------------------------------------------- force mappings ---

namespace {

struct ForceBlock {
  int32_t start;
  int32_t length;  // of one force's group
  int32_t base;    // first row of the block
};

// The blocks follow each other without a gap: 20,149 + 40 x 33 = 21,469, and so on up to id
// 26,228. In each one start minus base is 6,317, the offset MessageRow takes off for voices.
constexpr ForceBlock kForceBlocks[] = {
    {20149, 33, 13832}, {21469, 19, 15152}, {22229, 7, 15912},
    {22509, 9, 16192},  {22869, 5, 16552},  {23069, 79, 16752},
};

constexpr ForceBlock kForceIndexBlocks[] = {
    {23482, 33, 0}, {24802, 19, 0}, {25562, 7, 0}, {25842, 9, 0},
    {26202, 5, 0},  {26402, 79, 0}, {29562, 25, 0},
};

constexpr int32_t kForceCount = 40;

const ForceBlock* FindBlock(const ForceBlock* blocks, uint32_t count, int32_t id) {
  for (uint32_t i = 0; i < count; ++i) {
    const ForceBlock& b = blocks[i];
    if (id >= b.start && id < b.start + kForceCount * b.length) return &b;
  }
  return nullptr;
}

}  // namespace

// The quotient picks the force and the remainder the place in its group; only the force is
// reordered. Id 20,185 is 36 past the first start, so k = 1 and r = 3, kForceRowOrder[1] = 5 and
// the row is 13,832 + 33 x 5 + 3 = 14,000.
int32_t GetForceBlockRow(int32_t id) {
  const ForceBlock* b = FindBlock(kForceBlocks, std::size(kForceBlocks), id);
  if (b == nullptr) return 0;
  const int32_t k = (id - b->start) / b->length;
  const int32_t r = (id - b->start) % b->length;
  return b->base + b->length * kForceRowOrder[k] + r;
}

// A whole group shares one row, and the forces keep their id order here: id 24,830 is 28 past
// 24,802, 28 / 19 = 1, so row 2,416. The rows run from 2,415 to 2,454.
int32_t GetForceIndexRow(int32_t id) {
  const ForceBlock* b = FindBlock(kForceIndexBlocks, std::size(kForceIndexBlocks), id);
  if (b == nullptr) return 2415;
  return 2415 + (id - b->start) / b->length;
}

// ------------------------------------------------------- message getters ---

namespace {

// The loaded table of a slot holding `row`; null otherwise.
template <uint32_t N>
const CXLSBinary* LoadedRow(const XLTableSet<N>& set, uint32_t slot, int32_t row) {
  if (set.attached[slot] == 0 || row < 0) return nullptr;
  const CXLSBinary& table = set.tables[slot];
  return static_cast<uint32_t>(row) < table.GetRowCount() ? &table : nullptr;
}

// Slot and row of a message id in the text store; false for no row.
bool MessageRow(int32_t id, uint32_t* slot, int32_t* row, bool voice) {
  // Ids 20,085..20,148 match no range here, as GetMessageVoiceId looks them up in the line tables
  // itself. Text and voice of a force id sit in different rows: id 20,185 has its text in row
  // 14,000 and its voice number in row 20,185 - 6,317 = 13,868.
  if (id >= 20023 && id <= 20084) {
    *slot = kIndexedTableSlot;
    *row = id - 20023;
  } else if (id >= 0 && id < 20023) {
    *slot = kMessageTableSlot;
    *row = id;
  } else if (id >= 20149 && id <= 26228) {
    *slot = kMessageTableSlot;
    *row = voice ? id - 6317 : GetForceBlockRow(id);
  } else {
    return false;
  }
  return true;
}

// Attribute row of a message id; false for ids without attributes.
bool AttributeRow(int32_t id, bool forceIndex, int32_t* row) {
  // Ids 23,298..23,319 have no row. From 23,482 on, only GetTextId asks for the force rows;
  // GetMessageKind reads row 0 for all of them.
  if ((id >= 0 && id <= 23297) || (id >= 23320 && id <= 23481)) {
    *row = id;
  } else if (id >= 23482 && id <= 30561) {
    *row = forceIndex ? GetForceIndexRow(id) : 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const char* GetMessageText(int32_t id, const MessageTextStore* store) {
  uint32_t slot = 0;
  int32_t row = 0;
  if (store == nullptr || !MessageRow(id, &slot, &row, false)) return kEmptyText;
  const CXLSBinary* table = LoadedRow(store->set, slot, row);
  if (table == nullptr || table->GetColumnKind(1) != XL_KIND_TEXT) return kEmptyText;
  return table->GetString(1, static_cast<uint32_t>(row));
}

const char* GetMessageText(int32_t id) { return GetMessageText(id, g_textStore); }

int32_t GetMessageVoiceId(int32_t id, const MessageTextStore* store) {
  if (store == nullptr) return -1;
  // Read once into a local, so that the range check and the slot below use the same value even if
  // a screen changes it meanwhile.
  const int32_t line = store->currentLineTable.load();
  if (line >= 0 && line < static_cast<int32_t>(kOfficerLineTableCount) && id >= 20085 && id <= 20148) {
    // With line table 3 current, id 20,100 reads row 15 of slot 5. A line table that is not loaded
    // answers -1, without trying another table.
    const CXLSBinary* table = LoadedRow(store->set, kFirstLineTableSlot + static_cast<uint32_t>(line), id - 20085);
    return table != nullptr ? table->GetInt32(0, static_cast<uint32_t>(id - 20085)) : -1;
  }
  uint32_t slot = 0;
  int32_t row = 0;
  if (!MessageRow(id, &slot, &row, true)) return -1;
  const CXLSBinary* table = LoadedRow(store->set, slot, row);
  if (table == nullptr) return -1;
  // Row 6,676 has no voice number of its own in any table: it is its own.
  const int32_t value = row == 6676 ? 6676 : table->GetInt32(0, static_cast<uint32_t>(row));
  // The 7,375 is added for force ids only: a stored 100 comes back as 7,475 for id 20,149 but as
  // 100 for id 500.
  return id >= 20149 ? value + 7375 : value;
}

int32_t GetMessageVoiceId(int32_t id) { return GetMessageVoiceId(id, g_textStore); }

int32_t GetMessageKind(int32_t id, const MessageAttributeStore* store) {
  int32_t row = 0;
  if (store == nullptr || !AttributeRow(id, false, &row)) return -1;
  const CXLSBinary* table = LoadedRow(*store, 0, row);
  if (table == nullptr) return -1;
  int32_t value = 0;
  const int32_t kind = table->GetColumnKind(1);
  if (kind == XL_KIND_INT8) value = table->GetInt8(1, static_cast<uint32_t>(row));
  // The unsigned byte is read as signed, so 255 becomes -1 and yields none. A column of any other
  // kind leaves 0, which counts as kind 0.
  if (kind == XL_KIND_UINT8) value = static_cast<int8_t>(table->GetUInt8(1, static_cast<uint32_t>(row)));
  return value >= 0 && value <= 5 ? value : -1;
}

int32_t GetMessageKind(int32_t id) { return GetMessageKind(id, g_attributeStore); }

int32_t GetTextId(int32_t id, const MessageAttributeStore* store) {
  int32_t row = 0;
  if (store == nullptr || !AttributeRow(id, true, &row)) return -1;
  const CXLSBinary* table = LoadedRow(*store, 0, row);
  if (table == nullptr) return -1;
  int32_t value = 0;
  const int32_t kind = table->GetColumnKind(0);
  if (kind == XL_KIND_INT16) value = table->GetInt16(0, static_cast<uint32_t>(row));
  // As in GetMessageKind, a stored 65,535 turns into -1 and so means none; a column of another
  // kind gives 0.
  if (kind == XL_KIND_UINT16) value = static_cast<int16_t>(table->GetUInt16(0, static_cast<uint32_t>(row)));
  return value >= 0 && value <= 2454 ? value : -1;
}

int32_t GetTextId(int32_t id) { return GetTextId(id, g_attributeStore); }
