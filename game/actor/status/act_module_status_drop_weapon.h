#pragma once
// CActModuleStatusDropWeapon: the status of a dropped weapon (kinds
// 123-126), an item with the weapon's model id. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/status/act_module_status_item.h"

class CActModuleStatusDropWeapon : public CActModuleStatusItem {
 public:
  CActModuleStatusDropWeapon() = default;
  ~CActModuleStatusDropWeapon() override;
  int32_t Reset() override;

  int32_t weaponModelId = -1;
};
