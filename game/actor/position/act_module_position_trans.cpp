#include "game/actor/position/act_module_position_trans.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModulePositionTrans::~CActModulePositionTrans() = default;
