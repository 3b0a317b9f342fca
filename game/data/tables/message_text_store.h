#pragma once
// The message stores: the message table (LINKDATA file 6), the indexed
// message table replaced on demand (files 24,693..24,812 and additional
// content), the officer line tables (files 25,813..25,862) and the message
// attribute table (file 5), with the getters over them.
//
// Sections: the stores and their lifetime, loading, the force mappings,
// message getters.

#include <atomic>
#include <cstdint>

#include "game/data/tables/xl_table_set.h"

// ------------------------------------------- the stores and their lifetime ---

inline constexpr int32_t kMessageAttributeFileId = 5;
inline constexpr int32_t kMessageTextFileId = 6;
inline constexpr int32_t kIndexedMessageFirstFileId = 24693;
inline constexpr int32_t kOfficerLineFirstFileId = 25813;
inline constexpr uint32_t kOfficerLineTableCount = 50;
inline constexpr uint32_t kIndexedMessageBufferBytes = 16384;
inline constexpr uint32_t kOfficerLineBufferBytes = 4096;
inline constexpr uint32_t kMessageAttributeSlotCount = 12;
inline constexpr uint32_t kMessageAttributeSpareBytes = 800;

// Slots of the text store's set.
inline constexpr uint32_t kMessageTableSlot = 0;
inline constexpr uint32_t kIndexedTableSlot = 1;
inline constexpr uint32_t kFirstLineTableSlot = 2;

struct MessageTextStore {
  // Slot 0 the message table, 1 the indexed table, 2 + n line table n.
  XLTableSet<2 + kOfficerLineTableCount> set;
  // Line table whose lines are current, -1 when none. Set by screens while
  // the frame worker reads it.
  std::atomic<int32_t> currentLineTable{-1};
  // Index 0..255 of the table now in the indexed slot, -1 when none.
  int32_t currentIndexedTable = -1;
};

// Slot 0 the attribute table; slots 1..11 spare blocks.
using MessageAttributeStore = XLTableSet<kMessageAttributeSlotCount>;

// Create the global store on the program heap (once; later calls return
// the existing one); null when the heap has no room.
MessageTextStore* CreateMessageTextStore();
MessageAttributeStore* CreateMessageAttributeStore();
MessageTextStore* GetMessageTextStore();
MessageAttributeStore* GetMessageAttributeStore();
// Free every slot's block, then the store itself.
void ReleaseMessageTextStore();
void ReleaseMessageAttributeStore();

// --------------------------------------------------------------- loading ---

// Loads the message table from file 6 (its one language entry, a
// compressed entry) and allocates the empty indexed and line buffers.
// False when the message table could not be loaded.
bool LoadMessageTexts(MessageTextStore* store);
// Index 0..119 reads file 24,693 + index, 120..255 file index + 74,104.
// Nothing is read when that table is current already. False when the
// table could not be loaded (the slot is then left unloaded).
bool LoadIndexedMessageTable(MessageTextStore* store, int32_t index);
// Line table n (0..49) from file 25,813 + n; it becomes the current line
// table. Nothing is read when it is loaded already.
bool LoadOfficerLineTable(MessageTextStore* store, int32_t n);
// Makes n the current line table of the global store; loads nothing.
void SetCurrentLineTable(int32_t n);
// File 5 whole into slot 0; 800-byte spare blocks into slots 1..11.
bool LoadMessageAttributes(MessageAttributeStore* store);

// -------------------------------------------------------- force mappings ---

// Order in which the 40 forces' groups are stored in the message table.
inline constexpr int32_t kForceRowOrder[40] = {3,  5,  24, 4,  20, 7,  21, 6,  26, 29, 31, 10, 16, 11,
                                               38, 14, 32, 19, 12, 18, 1,  27, 28, 0,  23, 22, 25, 8,
                                               2,  9,  33, 13, 35, 30, 39, 37, 34, 36, 15, 17};

// The same order numbers by model: models 189..228 (the forces' bodies)
// answer their force's entry, voice and motion ids are remapped with it; 0
// for any other index.
inline constexpr int32_t GetKeyCodeTable(int32_t i) { return i >= 189 && i <= 228 ? kForceRowOrder[i - 189] : 0; }

// Message-table row of message id 20,149..26,228; 0 for an id in no block.
int32_t GetForceBlockRow(int32_t id);
// Attribute row of id 23,482..30,561 for GetTextId; 2,415 for an id in no
// block.
int32_t GetForceIndexRow(int32_t id);

// ------------------------------------------------------- message getters ---

// Column 1 of the message's row; the empty text for an unknown id or an
// unloaded table.
const char* GetMessageText(int32_t id, const MessageTextStore* store);
const char* GetMessageText(int32_t id);
// The voice number beside a message; -1 for none.
int32_t GetMessageVoiceId(int32_t id, const MessageTextStore* store);
int32_t GetMessageVoiceId(int32_t id);
// The kind 0..5 of a message; -1 for none.
int32_t GetMessageKind(int32_t id, const MessageAttributeStore* store);
int32_t GetMessageKind(int32_t id);
// The text id 0..2,454 of a message; -1 for none.
int32_t GetTextId(int32_t id, const MessageAttributeStore* store);
int32_t GetTextId(int32_t id);
