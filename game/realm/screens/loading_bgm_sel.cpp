/*
 * Claims the help message and clears the last outcome at each opening.
 */
#include "game/realm/screens/loading_bgm_sel.h"

#include "game/ui/ui_services.h"

void CDMYLoadingBgmSel::OnActivate() {
  GetUiServices().setCurrentMessageOwner(kLoadingBgmMessageOwner, false);
  chosen = 0;
  left = 0;
}
