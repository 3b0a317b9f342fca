#include "game/actor/motion/act_module_motion_simple.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleMotionSimple::~CActModuleMotionSimple() = default;
