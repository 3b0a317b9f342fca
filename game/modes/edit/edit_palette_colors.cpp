/*
 * Finds the palette bank behind a colour slot, a grid page or a named reader, and fetches the
 * colour from the edit table. Only the slot lookup goes through a table; the others name their
 * bank directly. Every path to a palette colour ends in GetEditPaletteColor, and the index is
 * passed on unchecked.
 */
#include "game/modes/edit/edit_palette_colors.h"

#include "game/app/edit_table_access.h"

namespace {

// The palette numbers of the edit table (GetEditPaletteColor) by bank.
enum : int32_t {
  kBank0 = 0,
  kBank256 = 1,
  kBank512 = 2,
  kBank527 = 3,
  kBank541 = 4,
  kBank551 = 5,
  // Number 6, the bank at 569, has no name here, so 579 is 7.
  kBank579 = 7,
  kBank587 = 8,
  kBank596 = 9,
  kNoBank = -1,
};

constexpr int32_t kFirstSlot = 2;
constexpr int32_t kLastSlot = 74;

// Colour slots 2..74.
constexpr int8_t kSlotBanks[kLastSlot - kFirstSlot + 1] = {
    kBank0,   kBank512, kBank0,   kBank527, kBank527, kBank541, kNoBank,  kBank551,  // 2..9
    kBank0,   kBank0,   kNoBank,  kNoBank,  kNoBank,  kNoBank,  kBank579, kBank579,  // 10..17
    kBank579, kBank579, kBank579, kNoBank,  kNoBank,  kNoBank,  kNoBank,  kNoBank,   // 18..25
    kNoBank,  kNoBank,  kNoBank,  kBank0,   kBank0,   kBank512, kBank512, kBank0,    // 26..33
    kBank0,   kBank527, kBank527, kNoBank,  kBank541, kNoBank,  kBank551, kBank551,  // 34..41
    kNoBank,  kBank0,   kNoBank,  kBank0,   kNoBank,  kNoBank,  kNoBank,  kBank579,  // 42..49
    kNoBank,  kBank579, kNoBank,  kBank579, kNoBank,  kBank579, kNoBank,  kBank579,  // 50..57
    kNoBank,  kNoBank,  kBank587, kBank256, kNoBank,  kNoBank,  kBank256, kNoBank,   // 58..65
    kNoBank,  kBank256, kBank256, kNoBank,  kBank256, kBank256, kBank596, kNoBank,   // 66..73
    kBank0,                                                                          // 74
};

}  // namespace

uint32_t GetEditColorSlotColor(int32_t slot, int32_t index) {
  // Keeps the table read in bounds: slot 2 is entry 0 and slot 74 entry 72. Slot 5, for example,
  // reads entry 3 and gets the bank at 527.
  if (slot < kFirstSlot || slot > kLastSlot) return kEditOpaqueBlack;
  const int32_t bank = kSlotBanks[slot - kFirstSlot];
  return bank == kNoBank ? kEditOpaqueBlack : GetEditPaletteColor(bank, index);
}

uint32_t GetEditPaletteGridColor(int32_t page, int32_t row, int32_t column) {
  // Row 2, column 3 is entry 2 x 16 + 3 = 35. The column is not checked, so column 16 gives the
  // first entry of the next row.
  return GetEditPaletteColor(page == 1 ? kBank256 : kBank0, row * kEditPaletteGridColumns + column);
}

uint32_t GetEditPaletteColor256(int32_t index) { return GetEditPaletteColor(kBank256, index); }
uint32_t GetEditPaletteColor512(int32_t index) { return GetEditPaletteColor(kBank512, index); }
uint32_t GetEditPaletteColor527(int32_t index) { return GetEditPaletteColor(kBank527, index); }
uint32_t GetEditPaletteColor541(int32_t index) { return GetEditPaletteColor(kBank541, index); }
uint32_t GetEditPaletteColor551(int32_t index) { return GetEditPaletteColor(kBank551, index); }
uint32_t GetEditPaletteColor579(int32_t index) { return GetEditPaletteColor(kBank579, index); }
uint32_t GetEditPaletteColor587(int32_t index) { return GetEditPaletteColor(kBank587, index); }
uint32_t GetEditPaletteColor596(int32_t index) { return GetEditPaletteColor(kBank596, index); }
