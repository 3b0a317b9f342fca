#include "game/actor/collision/act_module_collision_prim.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleCollisionPrim::~CActModuleCollisionPrim() = default;
