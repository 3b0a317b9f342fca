#include "game/actor/status/act_module_status_event_object.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusEventObject::~CActModuleStatusEventObject() = default;
