/*
 * Answers which affinity type a unit has by two routes: a computer officer's value is kept and
 * read back through the actor services, while a player character's is worked out on each call from
 * the weapon in hand.
 */
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_func_status_sukumi_self.h"
#include "game/actor/status/act_func_status_sukumi_weapon.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/data/state/weapon_record.h"

void CActFuncStatusSukumiSelf::UpdateAffinity(int32_t playerSlot, int32_t index) {
  // The service takes the actor index first, the reverse of this method's order; both are int32_t,
  // so a swap would compile unnoticed.
  GetActorServices().updateUnitAffinity(index, playerSlot);
}

int32_t CActFuncStatusSukumiSelf::GetAffinityType(int32_t index, int32_t) {
  const int32_t affinity = GetActorServices().unitAffinity(index);
  return affinity >= 0 && affinity <= 2 ? affinity : -1;
}

int32_t CActFuncStatusSukumiWeapon::GetAffinityType(int32_t, int32_t chara) {
  const int32_t weapon = GetPlayerEquippedWeapon(PlayerSlotOfChara(chara), -1);
  const WeaponRecord* record = weapon >= 0 ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
  return record != nullptr ? GetStyleFromBits(record) : -1;
}
