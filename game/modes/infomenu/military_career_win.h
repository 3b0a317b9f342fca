#pragma once
// CMilitaryCareerWin: the info-menu page of an officer's military career.
// Only its place among the command windows is settled: the plain opening
// and closing, the way back on cancel or the pause button, and the base's
// closing at once (CIMSubMenu::CloseNow). What the page shows is not.

#include "game/modes/infomenu/im_sub_menu.h"

class CMilitaryCareerWin : public CIMPlainSubMenu {};
