#include "game/actor/action/act_module_action_drop_weapon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionDropWeapon::~CActModuleActionDropWeapon() = default;
