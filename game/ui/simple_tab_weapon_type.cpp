#include "game/ui/simple_tab_weapon_type.h"

#include "game/data/tables/text_tables.h"

const char* GetSimpleTabWeaponTypeTitle(int32_t category) {
  // A category far past the table would overflow the row sum; the table
  // answers such rows, and negative ones, with its fixed empty text.
  if (category < 0 || category > INT32_MAX - kSimpleTabWeaponTypeTitleRow) return GetSystemText(-1);
  return GetSystemText(kSimpleTabWeaponTypeTitleRow + category);
}

void CUiSimpleTabWeaponType::Update() { title = GetSimpleTabWeaponTypeTitle(value); }
