#include "game/actor/motion/act_module_motion_inter.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleMotionInter::~CActModuleMotionInter() = default;
