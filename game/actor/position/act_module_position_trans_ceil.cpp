#include "game/actor/position/act_module_position_trans_ceil.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModulePositionTransCeil::~CActModulePositionTransCeil() = default;
