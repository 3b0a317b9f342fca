#pragma once
// CInfoComBushou: the info menu's officer command (the detail panel, the weapon, item and
// action pages join with their owner). This form opens and closes, and
// goes back on cancel or leaves the menu on the pause button.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"

class CInfoComBushou : public CIMPlainSubMenu {};
