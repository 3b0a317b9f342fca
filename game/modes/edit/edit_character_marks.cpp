#include "game/modes/edit/edit_character_marks.h"

#include <bitset>
#include <cstdint>
#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/edit_menu_work.h"

void MarkUsedEditCharacters() {
  EditMenuWork* work = GetEditMenuWork();
  if (work == nullptr) return;
  std::bitset<kRootCharacterCount> taken;
  for (int32_t n = 0; n < kEditMarkedOfficers; ++n) {
    const EditOfficerRecord* record = GetEditTableOfficer(n);
    if (record == nullptr) continue;
    const int32_t character = record->data.reference;
    if (character >= 0 && character < kRootCharacterCount) taken.set(static_cast<size_t>(character));
  }
  std::memset(work->used, 0, sizeof(work->used));
  for (int32_t i = 0; i < kEditMenuCharaEntries; ++i) {
    const int32_t officer = work->entryOfficers[i];
    if (officer < 0 || officer >= kOfficerCount) continue;
    // -1 for an officer without a character.
    const int32_t character = GetRootOfficerCharacter(officer);
    if (character >= 0 && taken.test(static_cast<size_t>(character))) work->used[i] = 1;
  }
}
