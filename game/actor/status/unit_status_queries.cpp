#include "game/actor/status/unit_status_queries.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/data/state/character_queries.h"

int32_t GetUnitArmyCode(int32_t index) {
  if (index >= 300 && index <= 449) return GetActorServices().eventActorCode(index);
  return UnitStatusRecordOf(index).lookCode;
}

int32_t GetSoldierPartId(int32_t code, int32_t part, int32_t chara) {
  // The army code comes from the battle tables; a negative one names no
  // variant and must not index before the table.
  if ((part != 0 && part != 1) || code < 0) return -1;
  // The same cell the random soldier infos load their part rows from.
  int32_t body = -1;
  int32_t head = -1;
  if (!GetRandomPartRows(GetActorRscTables(), code % kRandomPartVariants, GetCharaClassFromFlags(chara), &body,
                         &head)) {
    return -1;
  }
  return part == 0 ? body : head;
}
