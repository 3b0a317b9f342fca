/*
 * Keeps short texts in one flat byte array, its fields laid end to end, and hands them out by
 * field and slot. Reads and writes turn the caller's slot number into a position; one address
 * function checks it and maps it to a byte offset, so a bad number ends there as a no-op or an
 * empty text. The free functions share one block, which must be created before it can be filled or
 * read.
 */
#include "game/data/dlc/dlc_text_block.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

// Sections: the block, the process's block, the text-table source.

namespace {

// Sums the bytes of the fields before a zero-based index. Fields 1 and 2 take 40 * 22 = 880 bytes
// each, so index 2 (field 3) starts at 1,760.
constexpr uint32_t FieldStart(int32_t index) {
  uint32_t start = 0;
  for (int32_t i = 0; i < index; ++i) start += uint32_t(kDlcTextFields[i].slotCount) * (kDlcTextFields[i].width + 1);
  return start;
}

constexpr char kEmpty[1] = {0};

bool IsHalfField(int32_t field) { return field == kDlcHalfFieldA || field == kDlcHalfFieldB; }

// Position 0..263 of a half-addressed slot, or -1.
int32_t HalfPosition(int32_t slot, bool firstHalf) {
  if (slot < kDlcHalfFirstSlot || slot > kDlcHalfLastSlot) return -1;
  // The first half maps 68..199 to 0..131 and the second to 132..263, so the two never overlap:
  // slot 68 gives 0 or 132.
  const int32_t position = firstHalf ? slot - kDlcHalfFirstSlot : slot + 64;
  return position < kDlcTextFields[kDlcHalfFieldA - 1].slotCount ? position : -1;
}

DlcTextBlock* g_block = nullptr;

}  // namespace

// ------------------------------------------------------------- the block ---

void DlcTextBlock::Clear() { std::memset(bytes_, 0, sizeof(bytes_)); }

char* DlcTextBlock::SlotAddress(int32_t field, int32_t position) {
  return const_cast<char*>(static_cast<const DlcTextBlock*>(this)->SlotAddress(field, position));
}

const char* DlcTextBlock::SlotAddress(int32_t field, int32_t position) const {
  if (field < 1 || field > kDlcTextFieldCount) return nullptr;
  const DlcTextFieldShape& shape = kDlcTextFields[field - 1];
  if (position < 0 || position >= shape.slotCount) return nullptr;
  // Field 3 at position 2 lies at 1,760 + 2 * 30 = 1,820.
  return bytes_ + FieldStart(field - 1) + uint32_t(position) * (shape.width + 1);
}

void DlcTextBlock::Set(int32_t field, int32_t slot, const char* text) {
  // A plain slot number cannot tell which half is meant, so fields 5 and 6 are refused here.
  if (field < 1 || field > kDlcTextFieldCount || IsHalfField(field)) return;
  SetAt(field, slot - kDlcTextFields[field - 1].firstSlot, text);
}

const char* DlcTextBlock::Get(int32_t field, int32_t slot) const {
  if (field < 1 || field > kDlcTextFieldCount || IsHalfField(field)) return kEmpty;
  return GetAt(field, slot - kDlcTextFields[field - 1].firstSlot);
}

void DlcTextBlock::SetHalf(int32_t field, int32_t slot, bool firstHalf, const char* text) {
  if (!IsHalfField(field)) return;
  SetAt(field, HalfPosition(slot, firstHalf), text);
}

const char* DlcTextBlock::GetHalf(int32_t field, int32_t slot, bool firstHalf) const {
  if (!IsHalfField(field)) return kEmpty;
  return GetAt(field, HalfPosition(slot, firstHalf));
}

void DlcTextBlock::SetAt(int32_t field, int32_t position, const char* text) {
  char* slot = SlotAddress(field, position);
  if (slot == nullptr) return;
  const uint32_t width = kDlcTextFields[field - 1].width;
  // The slot's last byte is never written: it terminates a full-width text.
  std::memset(slot, 0, width + 1);
  if (text != nullptr) std::strncpy(slot, text, width);
}

// The pointer leads into the block itself: it shows later writes to the slot and must not be used
// once the block is released.
const char* DlcTextBlock::GetAt(int32_t field, int32_t position) const {
  const char* slot = SlotAddress(field, position);
  return slot != nullptr ? slot : kEmpty;
}

// ---------------------------------------------------- the process's block ---

bool CreateDlcTextBlock() {
  if (g_block == nullptr) g_block = NewOnProgramHeap<DlcTextBlock>();
  return g_block != nullptr;
}

DlcTextBlock* GetDlcTextBlock() { return g_block; }

void ClearDlcTextBlock() {
  if (g_block != nullptr) g_block->Clear();
}

void ReleaseDlcTextBlock() {
  DeleteOnProgramHeap(g_block);
  g_block = nullptr;
}

// ---------------------------------------------------- the text-table source ---

const char* GetDlcTableText(DLC_TEXT_ID kind, int32_t n) {
  // Null means no block or a kind not listed below; a listed kind with n outside its field gives
  // the empty text instead.
  if (g_block == nullptr) return nullptr;
  switch (kind) {
    case DLC_TEXT_STAGE_NAME: return g_block->Get(9, n);
    case DLC_TEXT_STAGE_TEXT: return g_block->Get(10, n);
    case DLC_TEXT_LAND_NAME: return g_block->Get(1, n);
    case DLC_TEXT_BGM_TITLE: return g_block->Get(3, n);
    case DLC_TEXT_BGM_COMMENT: return g_block->Get(4, n);
    case DLC_TEXT_MAIN_22486: return g_block->Get(7, n);
    case DLC_TEXT_MAIN_22586: return g_block->Get(8, n);
  }
  return nullptr;
}
