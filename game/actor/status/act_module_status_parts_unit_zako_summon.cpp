#include "game/actor/status/act_module_status_parts_unit_zako_summon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusPartsUnitZakoSummon::~CActModuleStatusPartsUnitZakoSummon() = default;

int32_t CActModuleStatusPartsUnitZakoSummon::Reset() {
  requestWords[0] = 0;
  requestWords[1] = -1;
  requestWords[2] = -1;
  return CActModuleStatusBase::Reset();
}
