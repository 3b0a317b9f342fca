#pragma once
// DlcTextBlock: the fixed-width texts that additional-content items bring
// (names and comments of music, stages, lands, appearance items and more),
// fifteen fields of NUL-padded slots.
//
// A text as long as its field is kept whole; every slot carries one byte
// more than its width that stays 0, so a getter always hands out a
// terminated text.
//
// Sections: field shapes, the block, the process's block, the text-table
// source.

#include <cstdint>

#include "game/data/tables/text_tables.h"

// ------------------------------------------------------------ field shapes ---
inline constexpr int32_t kDlcTextFieldCount = 15;

struct DlcTextFieldShape {
  int32_t firstSlot;
  int32_t slotCount;
  uint32_t width;  // characters kept, the terminator not counted
};

// Field f (1..15) at index f - 1.
inline constexpr DlcTextFieldShape kDlcTextFields[kDlcTextFieldCount] = {
    {140, 40, 21}, {0, 40, 21},   {700, 150, 29}, {700, 150, 42}, {0, 264, 15},
    {0, 264, 15},  {52, 29, 21},  {52, 29, 41},   {120, 136, 25}, {120, 136, 124},
    {78, 50, 11},  {78, 50, 21},  {78, 50, 205},  {189, 40, 13},  {8, 50, 17},
};

// The two 264-slot fields are addressed by a slot 68..199 and a half.
inline constexpr int32_t kDlcHalfFieldA = 5;
inline constexpr int32_t kDlcHalfFieldB = 6;
inline constexpr int32_t kDlcHalfFirstSlot = 68;
inline constexpr int32_t kDlcHalfLastSlot = 199;

constexpr uint32_t DlcTextBlockBytes() {
  uint32_t total = 0;
  for (const DlcTextFieldShape& field : kDlcTextFields) total += uint32_t(field.slotCount) * (field.width + 1);
  return total;
}

// -------------------------------------------------------------- the block ---
class DlcTextBlock {
 public:
  DlcTextBlock() { Clear(); }

  // Zeroes all fifteen fields.
  void Clear();
  // Copies at most the field's width of `text` (null reads as empty) into
  // `slot`; an unknown field or a slot outside the field does nothing.
  void Set(int32_t field, int32_t slot, const char* text);
  // The slot's text; the empty text for an unknown field or slot.
  const char* Get(int32_t field, int32_t slot) const;

  // Fields 5 and 6: slot 68..199, in the first half at slot - 68, in the
  // second at slot + 64. Positions above 263 and other fields are ignored.
  void SetHalf(int32_t field, int32_t slot, bool firstHalf, const char* text);
  const char* GetHalf(int32_t field, int32_t slot, bool firstHalf) const;
  // The same fields by their position 0..263.
  void SetAt(int32_t field, int32_t position, const char* text);
  const char* GetAt(int32_t field, int32_t position) const;

 private:
  char* SlotAddress(int32_t field, int32_t position);
  const char* SlotAddress(int32_t field, int32_t position) const;

  char bytes_[DlcTextBlockBytes()];
};

// --------------------------------------------------- the process's block ---
// Builds the block on the program heap once and clears it; later calls
// keep it. False when the heap has no room. The block lives until the
// program ends.
bool CreateDlcTextBlock();
// Null until CreateDlcTextBlock succeeded.
DlcTextBlock* GetDlcTextBlock();
void ClearDlcTextBlock();
// Returns the block to the program heap (before the heap itself goes).
void ReleaseDlcTextBlock();

// --------------------------------------------------- the text-table source ---
// The text getters' view of the block (install as
// TablesServices::dlcText): null without the block.
const char* GetDlcTableText(DLC_TEXT_ID kind, int32_t n);
