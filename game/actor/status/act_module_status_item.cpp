#include "game/actor/status/act_module_status_item.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusItem::~CActModuleStatusItem() = default;
