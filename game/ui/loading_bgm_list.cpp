#include "game/ui/loading_bgm_list.h"

#include <cstdint>

#include "game/data/tables/text_tables.h"

void CDMYLoadingBgmTab::Update() {
  // Widened, so that no source value can wrap round into a row of the table.
  const int64_t row = int64_t{kLoadingBgmSourceTextRow} + static_cast<int32_t>(value);
  title = GetSystemText(row >= 0 && row < kSystemTextRows ? static_cast<int32_t>(row) : -1);
}

bool CDMYLoadingBgmListWin::OnCancel() {
  CallWindowCallback(this);
  return true;
}

void ResetLoadingBgmRows(CDMYLoadingBgmListWin* list) {
  if (list == nullptr) return;
  list->row = 0;
  for (LoadingBgmRow& row : list->rows) {
    for (CPrimSprt& prim : row.prims) prim.SetHidden(true);
    row.size = kLoadingBgmRowReset;
  }
}
