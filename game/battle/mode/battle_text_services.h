#pragma once
// Battle services between the battle data and the screen: the side and
// colour escapes of battle messages, the side-relative kind remaps, a byte
// cell of an XL table, and a player's item-effect slots.
//
// Message text is CP950 bytes: lead bytes 0xA1..0xFA take one trail byte,
// escapes are ESC (0x1B), a code letter and an argument byte (ESC R is two
// bytes), and "%s" stands for a text argument. Main thread only.

#include <cstdint>

class CXLSBinary;

// ------------------------------------------------------------------ messages

inline constexpr int32_t kBattleMessageBytes = 160;
inline constexpr int32_t kBattleSideValues = 4;
// Copies `text` (at most 159 bytes) into `buffer` (160 bytes), then
// rewrites its escapes in place: ESC I x names a side by base-62 value x
// and becomes ESC C with the digit of SideCodeForValue(x)
// (side_base_queries.h; '0' for a value of 49 or more, which no side
// has); ESC A c becomes
// ESC C with a colour digit (for c '0' from `values`, by how many "%s"
// came before it, at most the fourth). A null or
// empty text gives the empty buffer. Nothing for a null buffer; null
// values read as 0.
void ExpandSideEscapes(char* buffer, const int32_t* values, const char* text);

// ------------------------------------------------------------- kind remaps

// Kinds 5 and 6 relative to viewer code 0..3 (the first word of the
// viewer record) as absolute kinds; kinds below 5 as they are; 0 for other
// kinds and viewer codes.
int32_t RemapSideKindA(int32_t viewer, int32_t kind);
// Kinds 5..8 relative to viewer code 0..3; kinds 0..4 as they are; -1 for
// other kinds and viewer codes.
int32_t RemapSideKindB(int32_t viewer, int32_t kind);

// ------------------------------------------------------------ tables, items

// A battle set-up exists and its battle type byte is below 12 (the types
// whose units come from the set-up's slots); false without one or for the
// none type (255).
bool IsBattleSetupUnitKind();

// The byte of row `row`'s first column when the holder has a table, the
// row is below its row count and that column is one byte wide (kind 3);
// otherwise 0.
uint8_t GetXlByteCell(int32_t row, const CXLSBinary* holder);

// A player's item-effect slots: six in a ring with the next one's index.
inline constexpr int32_t kItemEffectSlots = 6;
inline constexpr uint8_t kItemEffectNoByte = 255;
struct ItemEffectSlot {
  uint16_t effect;
  uint16_t duration;  // ticks
  int16_t value;
  uint8_t kind;  // 0..23; 255 none
  uint8_t inUse;
};
struct ItemEffectSlots {
  ItemEffectSlot slots[kItemEffectSlots];
  int32_t next;
};
// Item `item`'s effect `effect` pushed into the next slot: its duration is
// 88 ticks, or 22 more than the longest in-use slot of the same effect
// (other than the next slot) when that is above 65; the item's amount and
// second kind come along. Nothing for an item outside 0..82, an item whose
// kind is outside 0..82 or whose second kind is outside 0..23, or without
// the item table.
void PushItemEffect(int32_t item, ItemEffectSlots* slots, int32_t effect);

// ------------------------------------------------------------------- weapons

// A player's equipment as the weapon queries read it: the equipment list
// (16-bit item ids; positions 26 and 27 are the two weapon slots; null
// without equipment) with its length, and the current weapon slot number.
inline constexpr int32_t kEquipmentFirstWeapon = 26;
struct PlayerEquipment {
  const int16_t* items = nullptr;
  int32_t count = 0;
  int32_t weaponSlot = 0;
};
// The class of the weapon in slot 26 (odd slot number) or 27 (even): 0
// when the weapon row's class byte has bit 0, 1 for bit 1, 2 for bit 2,
// else 0; -1 without equipment or for a weapon id outside 0..4943 (or
// without the weapon table).
int32_t GetWeaponClass(const PlayerEquipment& equipment);
// The same rule for the weapon at position 26 + the slot number; -1 also
// for a position past the list. GetWeaponClassDirect is the same query for
// the callers that know the player has equipment.
int32_t GetWeaponClassBySlot(const PlayerEquipment& equipment);
int32_t GetWeaponClassDirect(const PlayerEquipment& equipment);
// The weapon type (below 125) of the weapon GetWeaponClass chooses; -1
// otherwise.
int32_t GetWeaponType(const PlayerEquipment& equipment);
