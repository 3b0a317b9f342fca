#include "game/actor/status/act_module_status_item.h"

#include "game/data/state/item_record.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusItem::~CActModuleStatusItem() = default;

void CActModuleStatusItem::Setup() { itemType = ItemTypeOfRecord(itemId); }

int32_t CActModuleStatusItem::Reset() {
  itemId = -1;
  itemType = -1;
  thirdId = -1;
  return CActModuleStatusBase::Reset();
}

int32_t ItemTypeOfRecord(int32_t item) {
  // The record lookup answers null outside the 83 records, and the type
  // getter -1 for null and for a word outside 0..23.
  return GetItemEffectKind(GetItemRecord(GetItemTable(), item));
}
