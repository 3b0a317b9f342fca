#include "game/actor/motion/act_module_motion_inter_edit.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleMotionInterEdit::~CActModuleMotionInterEdit() = default;
