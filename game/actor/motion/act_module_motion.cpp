#include "game/actor/motion/act_module_motion.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleMotion::~CActModuleMotion() = default;
