#include "game/actor/position/act_module_position_col.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModulePositionCol::~CActModulePositionCol() = default;
