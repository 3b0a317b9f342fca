#include "game/modes/infomenu/im_sub_menu.h"

#include "game/ui/ui_state.h"

bool CIMSubMenu::IsInTransition() { return IsUiInTransition(menuState); }
