#include "game/actor/effect/act_module_effect_event_object.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectEventObject::~CActModuleEffectEventObject() = default;
