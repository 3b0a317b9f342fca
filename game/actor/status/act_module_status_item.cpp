#include "game/actor/status/act_module_status_item.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusItem::~CActModuleStatusItem() = default;

int32_t CActModuleStatusItem::Reset() {
  itemId = -1;
  itemType = -1;
  thirdId = -1;
  return CActModuleStatusBase::Reset();
}
