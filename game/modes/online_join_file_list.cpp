/*
 * Brings the officer list's greying up to date, setting or clearing each bit so newly used records
 * become selectable again.
 */
#include "game/modes/online_join_file_list.h"

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/ui/list_data_base.h"

void RefreshOnlineJoinFileList(CUiListBase* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < kOnlineJoinFileCount && i < list->capacity; ++i) {
    UiListBase::SetDisabledBit(list, i, !IsEditRecordInUse(i, EDIT_KIND_OFFICER));
  }
}
