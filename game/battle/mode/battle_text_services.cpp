/*
 * Rewrites the escapes of battle messages in a bounded buffer, turns viewer-relative kinds into
 * absolute ones through small tables, and answers table, item-effect and weapon queries. The
 * message scan is one forward pass whose running state is its index and the count of "%s" passed
 * so far, which ColourOf uses to pick a value. The weapon queries share a path: a position is
 * chosen, WeaponAt turns it into a table row or null, and null ends as -1. No function keeps state
 * between calls; results go into the caller's buffer or slots.
 */
#include "game/battle/mode/battle_text_services.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/side_base_queries.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/xls_binary.h"
#include "pf/os/codepage.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr int32_t kMostTextArguments = 3;
constexpr int32_t kMostItemKind = 82;
constexpr int32_t kMostItemByte = 23;
constexpr int32_t kEffectTicks = 88;
constexpr int32_t kLongEffectTicks = 65;
constexpr int32_t kEffectExtension = 22;

// Capitals give 10..35 and small letters 36..61, so 'm' is 48. Any other byte reads as 0, just
// like '0'.
int32_t Base62Digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return 0;
}

// The mask goes through unsigned, so even a negative value gives one hex digit: -1 becomes 'F'.
char HexDigit(int32_t v) { return static_cast<char>(HexDigitChar(static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFu))); }

// The colour of ESC A c; `arguments` counts the "%s" before it.
int32_t ColourOf(uint8_t c, const int32_t* values, int32_t arguments) {
  switch (c) {
    case '0':
      // The scan caps `arguments` at 3, so `values` must hold four entries; after two "%s" this
      // reads values[2].
      return SideColourCode(values != nullptr ? values[arguments] : 0);
    case '1':
      return 1;
    case '2':
    case '3':
      return 2;
    case '4':
      return 3;
    case '5':
      return 5;
    case '6':
      return 4;
    default:
      return 0;
  }
}

constexpr int32_t kWeaponTypes = 125;

// The weapon row of the item at `position` of the equipment list; null
// without equipment, past the list, for an id outside the table or
// without the table.
const WeaponRecord* WeaponAt(const PlayerEquipment& equipment, int32_t position) {
  if (equipment.items == nullptr || position < 0 || position >= equipment.count) return nullptr;
  const int32_t id = equipment.items[position];
  if (id < 0 || id >= kWeaponCount) return nullptr;
  return GetWeaponRecord(GetWeaponTable(), id);
}

// Slot 26 for an odd slot number, 27 for an even one.
int32_t ChosenWeaponPosition(const PlayerEquipment& equipment) {
  return kEquipmentFirstWeapon + ((equipment.weaponSlot & 1) != 0 ? 0 : 1);
}

// The lowest set bit wins, so bits 0x6 give 1. A row with none of the three bits gives 0, the same
// as bit 0; only a missing row gives -1.
int32_t ClassOf(const WeaponRecord* row) {
  if (row == nullptr) return -1;
  const auto bits = static_cast<uint8_t>(row->grade);
  if ((bits & 0x1u) != 0) return 0;
  if ((bits & 0x2u) != 0) return 1;
  if ((bits & 0x4u) != 0) return 2;
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ messages

void ExpandSideEscapes(char* buffer, const int32_t* values, const char* text) {
  if (buffer == nullptr) return;
  // The buffer is emptied before `text` is read, so the two must not share memory.
  buffer[0] = '\0';
  if (text == nullptr || text[0] == '\0') return;
  const size_t length = strnlen(text, kBattleMessageBytes - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  // The unsigned view keeps bytes from 0x80 up positive for the lead-byte test.
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  int32_t arguments = 0;
  // Every step looks at the bytes it rewrites or skips only while they lie
  // before the terminator, so a sequence cut by the 159-byte limit is left
  // as it is and the scan never passes the end.
  size_t i = 0;
  while (i < length) {
    const uint8_t c = b[i];
    if (c == static_cast<uint8_t>(kEsc)) {
      if (i + 1 >= length) break;
      const uint8_t code = b[i + 1];
      if (code == 'R') {
        i += 2;
        continue;
      }
      if (i + 2 >= length) break;
      if (code == 'I') {
        const int32_t n = Base62Digit(b[i + 2]);
        // The rewritten escape is still three bytes, so nothing has to move and `length` stays
        // right.
        b[i + 1] = 'C';
        // No side's commander value is above 48, so a larger one reads '0'.
        b[i + 2] = static_cast<uint8_t>(HexDigit(SideCodeForValue(n)));
      } else if (code == 'A') {
        b[i + 1] = 'C';
        b[i + 2] = static_cast<uint8_t>(HexDigit(ColourOf(b[i + 2], values, arguments)));
      }
      // Other codes pass unchanged, but their argument byte is skipped too, so it is not read as a
      // '%' or a lead byte.
      i += 3;
    } else if (pf::os::IsTextLeadByte(c)) {
      // A trail byte can itself lie in the lead range; read alone it would pair with the next
      // character and put the scan out of step.
      i += 2;
    } else if (c == '%') {
      // The byte after '%' is skipped whatever it is, so "%%s" does not count as an argument.
      if (i + 1 < length && b[i + 1] == 's' && arguments < kMostTextArguments) ++arguments;
      i += 2;
    } else {
      ++i;
    }
  }
}

// ------------------------------------------------------------- kind remaps

int32_t RemapSideKindA(int32_t viewer, int32_t kind) {
  static constexpr int32_t kKind5[4] = {1, 3, 3, 0};
  static constexpr int32_t kKind6[4] = {3, 1, 1, 0};
  // Kinds below 5 return before the viewer is checked, so a bad viewer code does not change them.
  if (kind >= 0 && kind < 5) return kind;
  if (viewer < 0 || viewer > 3) return 0;
  if (kind == 5) return kKind5[viewer];
  if (kind == 6) return kKind6[viewer];
  return 0;
}

int32_t RemapSideKindB(int32_t viewer, int32_t kind) {
  static constexpr int32_t kKinds[4][4] = {
      {4, 3, 3, -1},  // kind 5
      {1, 2, 2, -1},  // kind 6
      {2, 1, 1, -1},  // kind 7
      {3, 4, 4, -1},  // kind 8
  };
  if (kind >= 0 && kind <= 4) return kind;
  if (kind < 5 || kind > 8 || viewer < 0 || viewer > 3) return -1;
  // Kind 7 seen by viewer 1 is row 2, column 1, which gives 1. Viewer 3 gives -1 in every row.
  return kKinds[kind - 5][viewer];
}

// ------------------------------------------------------------ tables, items

bool IsBattleSetupUnitKind() {
  constexpr int32_t kFirstOtherType = 12;
  const int32_t type = GetBattleSetupKind();
  return type >= 0 && type < kFirstOtherType;
}

uint8_t GetXlByteCell(int32_t row, const CXLSBinary* holder) {
  return row < 0 ? 0 : static_cast<uint8_t>(XlByteColumn(static_cast<uint32_t>(row), holder, 0));
}

void PushItemEffect(int32_t item, ItemEffectSlots* slots, int32_t effect) {
  if (slots == nullptr || item < 0 || item > kMostItemKind) return;
  const ItemRecord* row = GetItemRecord(GetItemTable(), item);
  if (row == nullptr) return;
  // effectKind only decides whether the item qualifies; the slot stores secondKind.
  if (row->effectKind < 0 || row->effectKind > kMostItemKind) return;
  if (row->secondKind < 0 || row->secondKind > kMostItemByte) return;
  // A corrupt next index starts the ring over rather than writing past it.
  const int32_t next = slots->next >= 0 && slots->next < kItemEffectSlots ? slots->next : 0;
  int32_t longest = 0;
  for (int32_t i = 0; i < kItemEffectSlots; ++i) {
    const ItemEffectSlot& slot = slots->slots[i];
    // The slot at `next` is left out because its contents are about to be replaced.
    if (i == next || slot.inUse == 0 || slot.effect != static_cast<uint16_t>(effect)) continue;
    longest = std::max<int32_t>(longest, slot.duration);
  }
  ItemEffectSlot& slot = slots->slots[next];
  slot.effect = static_cast<uint16_t>(effect);
  // A longest duration of 65 gives 88 and one of 66 gives 66 + 22 = 88, so the two rules meet
  // without a jump; 70 gives 92.
  slot.duration = static_cast<uint16_t>(longest > kLongEffectTicks ? longest + kEffectExtension : kEffectTicks);
  slot.value = row->amount;
  slot.kind = static_cast<uint8_t>(row->secondKind);
  slot.inUse = 1;
  slots->next = (next + 1) % kItemEffectSlots;
}

// ------------------------------------------------------------------- weapons

int32_t GetWeaponClass(const PlayerEquipment& equipment) {
  return ClassOf(WeaponAt(equipment, ChosenWeaponPosition(equipment)));
}

int32_t GetWeaponClassBySlot(const PlayerEquipment& equipment) {
  // The 64-bit sum cannot overflow for any slot number. Slot number 1 gives position 27 here,
  // while GetWeaponClass reads position 26 for it.
  const int64_t position = int64_t{kEquipmentFirstWeapon} + equipment.weaponSlot;
  if (position < 0 || position > INT32_MAX) return -1;
  return ClassOf(WeaponAt(equipment, static_cast<int32_t>(position)));
}

int32_t GetWeaponClassDirect(const PlayerEquipment& equipment) { return GetWeaponClassBySlot(equipment); }

int32_t GetWeaponType(const PlayerEquipment& equipment) {
  const WeaponRecord* row = WeaponAt(equipment, ChosenWeaponPosition(equipment));
  if (row == nullptr || row->type < 0 || row->type >= kWeaponTypes) return -1;
  return row->type;
}
