#include "game/actor/position/act_module_position_m_col.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModulePositionMCol::~CActModulePositionMCol() = default;
