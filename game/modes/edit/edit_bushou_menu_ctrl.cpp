#include "game/modes/edit/edit_bushou_menu_ctrl.h"

// Sections: look template, random look.

#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"

namespace {

constexpr uint16_t kFemaleBit = 0x2;
constexpr int32_t kSavedOfficerSlots = 850;
constexpr int32_t kTemplateCount = 256;

int16_t TemplateWord(const EditFaceTemplate* entry, int32_t at) {
  int16_t word = 0;
  std::memcpy(&word, entry->bytes + at, sizeof word);
  return word;
}

}  // namespace

// ======================================================== look template

void ApplyLookTemplate(int32_t t) {
  const int32_t n = GetSelectedEditOfficer();
  EditOfficerRecord* record = GetEditTableOfficer(n);
  const EditFaceTemplate* entry = t >= 0 && t < kTemplateCount ? GetEditFaceTemplate(t) : nullptr;
  if (record == nullptr || entry == nullptr) return;
  EditOfficerData& data = record->data;
  // The entry: byte 2 the body shape; 14 part numbers at 4; the 14 part
  // bytes and then record bytes 60..69 each in the low byte of a
  // half-word, from 32 and from 60; 27 face sliders at 80 and 6 body
  // sliders at 134 (16-bit).
  data.selector = entry->bytes[2];
  for (int32_t k = 0; k < kEditAppearanceWords; ++k) {
    data.appearanceWords[k] = TemplateWord(entry, 4 + 2 * k);
    data.appearanceBytes[k] = entry->bytes[32 + 2 * k];
  }
  for (int32_t k = 0; k < kEditPartBytes; ++k) {
    data.partBytes1[k] = entry->bytes[60 + 2 * k];
    data.partBytes2[k] = entry->bytes[60 + 2 * (kEditPartBytes + k)];
  }
  for (int32_t k = 0; k < kEditBodySteps; ++k) BuildStatCapTable27(&data, k, TemplateWord(entry, 80 + 2 * k));
  for (int32_t k = 0; k < kEditColourStyleBytes; ++k) BuildStatCapTable6(&data, k, TemplateWord(entry, 134 + 2 * k));
  if (n >= kSavedOfficerSlots) return;
  StoreEditOfficerLook(n, EDIT_LOOK_STORE);
  SetViewerPerson(GetModelViewerContext(), kCreatedCharacterFirst + n, true, true);
}

// ========================================================== random look

void RandomizeEditOfficer() {
  const int32_t n = GetSelectedEditOfficer();
  EditOfficerRecord* record = GetEditTableOfficer(n);
  if (record == nullptr) return;
  CharacterRecord* row = GetEditOfficerRow(n);
  const bool female = (record->data.flags & kFemaleBit) != 0;
  auto inRange = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };

  const bool secondBand = NextRandom() % 2 != 0;
  const int32_t base = (female ? 159 : 149) + (secondBand ? 20 : 0);
  const int32_t bank = static_cast<int32_t>(NextRandom() % 10) + base;
  if (row != nullptr) SetCharacterField(row, CHARACTER_MODEL, bank);

  record->data.option103 = static_cast<uint8_t>(static_cast<int32_t>(NextRandom() % 21) - 10);

  const int32_t exType = static_cast<int32_t>(NextRandom() % 121);
  if (row != nullptr) {
    row->value18 = static_cast<int16_t>(exType);
    const int32_t weaponType = GetExTypeField(GetExTypeBlock(), EX_TYPE_A, exType);
    if (inRange(weaponType, -1, kEditWeaponTypeCount - 1)) row->weaponType = static_cast<int16_t>(weaponType);
    // The weapon of the row's weapon type, from its entry of the weapon
    // type table; a row without a type has no entry.
    if (inRange(row->weaponType, 0, kEditWeaponTypeCount - 1)) {
      SetCharacterField(row, CHARACTER_WEAPON, GetEditDefaultWeapon(row->weaponType));
    }
  }

  // The first, second, aerial and awakening moves, in the order drawn.
  struct MoveDraw {
    int32_t word;
    uint32_t range;
    int32_t first;
  };
  constexpr MoveDraw kMoves[4] = {{0, 102, 0}, {2, 97, 194}, {1, 92, 102}, {3, 97, 291}};
  for (const MoveDraw& move : kMoves) {
    const int32_t value = static_cast<int32_t>(NextRandom() % move.range) + move.first;
    if (row != nullptr) SetCharacterField(row, CHARACTER_LOOK_WORD, value, move.word);
  }

  record->data.officerClass = static_cast<uint8_t>(NextRandom() % 13);
  ApplyLookTemplate(static_cast<int32_t>(NextRandom() % 60) + (female ? 160 : 100));
}
