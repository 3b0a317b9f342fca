#include "game/actor/position/act_module_position_mot.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModulePositionMot::~CActModulePositionMot() = default;
