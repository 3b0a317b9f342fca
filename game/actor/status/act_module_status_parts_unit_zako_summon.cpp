#include "game/actor/status/act_module_status_parts_unit_zako_summon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusPartsUnitZakoSummon::~CActModuleStatusPartsUnitZakoSummon() = default;
