/*
 * Fills two weapon lists: types go under the tab their own byte names, owned weapons all under tab
 * 0, with the comparator that Reset installs.
 */
#include "game/modes/infomenu/weapon_data_lists.h"

#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

void CWeaponTypeDataList::Reset() {
  CListCtrl::Reset();
  tab = &ownTab;
  ownTab.ClearColumns();
}

bool CWeaponTypeDataList::AddWeaponType(WeaponTypeRecord* type) {
  if (type == nullptr) return false;
  const int32_t tabBit = GetWeaponTypeByteB(type);
  // The byte serves as the tab index, so a value outside the tabs is refused before the add.
  if (tabBit < 0 || tabBit >= kWeaponTypeTabs) return false;
  return ListAddItem(this, tabBit, type);
}

void COwnWeaponDataList::Reset() {
  CListCtrl::Reset();
  compare = CompareOwnWeapons;
}

bool COwnWeaponDataList::AddWeapon(WeaponRecord* weapon) { return weapon != nullptr && ListAddItem(this, 0, weapon); }

// True when a has the higher type, or the same type and a higher grade: type 3 grade 1 against
// type 2 grade 5 is true. Equal pairs give false both ways.
bool CompareOwnWeapons(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return false;
  const auto* first = static_cast<const WeaponRecord*>(a);
  const auto* second = static_cast<const WeaponRecord*>(b);
  if (GetWeaponType(second) != GetWeaponType(first)) return GetWeaponType(second) < GetWeaponType(first);
  return GetWeaponGrade(second) < GetWeaponGrade(first);
}
