#include "game/actor/status/act_func_status_weapon_multi_zako.h"

#include "game/data/state/character_record.h"

bool CActFuncStatusWeaponMultiZako::CanSwitch(int32_t chara) {
  const int32_t type = GetCharacterField(GetCharacterRecord(GetCharacterTable(), chara), CHARACTER_TYPE_CODE);
  if (type == 179) return formFlag == 0;
  return type == 180;
}
