#include "game/actor/status/act_module_status_item.h"

#include "game/data/state/item_record.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusItem::~CActModuleStatusItem() = default;

// The record lookup answers null outside the 83 records and without the
// table, and the type getter -1 for null and for a word outside 0..23.
void CActModuleStatusItem::Setup() { itemType = GetItemEffectKind(GetItemRecord(GetItemTable(), itemId)); }

int32_t CActModuleStatusItem::Reset() {
  itemId = -1;
  itemType = -1;
  thirdId = -1;
  return CActModuleStatusBase::Reset();
}
