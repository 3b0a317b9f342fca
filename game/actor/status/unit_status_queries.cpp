#include "game/actor/status/unit_status_queries.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/data/state/character_queries.h"

namespace {

// The part rows' first model ids: heads from 143, bodies from 318; a
// number of 80 or more lies outside the soldier part rows.
constexpr int32_t kSoldierHeadFirst = 143;
constexpr int32_t kSoldierBodyFirst = 318;
constexpr int32_t kSoldierPartNumbers = 80;

}  // namespace

int32_t GetUnitArmyCode(int32_t index) {
  if (index >= 300 && index <= 449) return GetActorServices().eventActorCode(index);
  return UnitStatusRecordOf(index).lookCode;
}

int32_t GetSoldierPartId(int32_t code, int32_t part, int32_t chara) {
  // The army code comes from the battle tables; a negative one names no
  // variant and must not index before the table.
  if ((part != 0 && part != 1) || code < 0) return -1;
  const int32_t variant = code % kRandomPartVariants;
  const int32_t cell = (variant * kRandomPartClasses + GetCharaClassFromFlags(chara)) * 2;
  // Cells hold (head, body); 0xFFFF (empty) reads -1.
  const int32_t number = ReadActorRscTableValue(GetActorRscTables(), RandomPartsTable, cell + (part == 0 ? 1 : 0));
  if (number < 0 || number >= kSoldierPartNumbers) return -1;
  return (part == 0 ? kSoldierBodyFirst : kSoldierHeadFirst) + number;
}
