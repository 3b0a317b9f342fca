#pragma once
// CActModuleStatusDropWeapon: the status of a dropped weapon (kinds
// 123-126), an item with the weapon's model id. Its set-up finds the model
// of the item's weapon and asks the resource loader for the weapon; a
// weapon the loader cannot give stays in the table out of play and hidden.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/status/act_module_status_item.h"

class CActModuleStatusDropWeapon : public CActModuleStatusItem {
 public:
  CActModuleStatusDropWeapon() = default;
  ~CActModuleStatusDropWeapon() override;
  void Setup() override;
  int32_t Reset() override;
  int32_t GetResourceId() override { return weaponModelId; }  // 6
  int32_t GetCostumeId() override { return 0; }               // 12
  float GetShapeParam1() override { return 80.0f; }           // 26

  int32_t weaponModelId = -1;
};

// Model `variant` (0..7) of weapon `weapon` (0..4,943) in the actor
// resource set's weapon model table; -1 outside either range, for an empty
// cell and without the tables.
int32_t GetWeaponModelOfVariant(int32_t weapon, int32_t variant);
