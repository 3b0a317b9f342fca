#pragma once
// The weapon lists built on the generic list control (game/ui/list_ctrl.h):
// the weapon types, each in the category tab its record names, and the
// owned weapons. Both hold the master records by pointer; a screen gives
// them their lines.

#include <cstdint>

#include "game/ui/list_ctrl.h"
#include "game/ui/list_tab.h"

struct WeaponRecord;
struct WeaponTypeRecord;

// Weapon types carry their tab (0..8) in the record.
inline constexpr int32_t kWeaponTypeTabs = 9;

// The category strip of the weapon type list.
class CWeaponTypeListTab : public CListTabCtrl {
 public:
  void ResetHook() override {}  // slot 1
  void StepHook() override {}   // slot 7
};

class CWeaponTypeDataList : public CListCtrl {
 public:
  // Slot 0: the list control's reset, then the member tab becomes the
  // list's tab control with every column entry cleared.
  void Reset() override;
  // Appends the type to the tab its record names (0..8). False for a null
  // record, a record without a tab (its weapons were not loaded) or a full
  // list.
  bool AddWeaponType(WeaponTypeRecord* type);

  CWeaponTypeListTab ownTab;
};

class COwnWeaponDataList : public CListCtrl {
 public:
  // Slot 0: the list control's reset, with the weapons' order.
  void Reset() override;
  // Appends an owned weapon; false for a null record or a full list.
  bool AddWeapon(WeaponRecord* weapon);
};

// The owned weapons' order, as a list comparator: true when `b` goes
// before `a`, by weapon type, then by grade (a field that names nothing
// counts as -1).
bool CompareOwnWeapons(const void* a, const void* b);
