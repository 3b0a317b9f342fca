#include "game/actor/status/act_module_status_drop_weapon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusDropWeapon::~CActModuleStatusDropWeapon() = default;

int32_t CActModuleStatusDropWeapon::Reset() {
  weaponModelId = -1;
  return CActModuleStatusItem::Reset();
}
