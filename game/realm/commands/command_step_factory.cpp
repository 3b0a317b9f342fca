/*
 * Turns a step kind into a step object constructed in memory the caller provides. Some kinds share
 * a class, and only some classes receive the argument; for the others it is dropped. Kinds without
 * a case, such as 2, 9 and 10, give null and leave the area untouched.
 */
#include "game/realm/commands/command_step_factory.h"

#include <new>

#include "game/realm/commands/dominy_cmd_elem_battle.h"
#include "game/realm/commands/dominy_cmd_elem_bushou.h"
#include "game/realm/commands/dominy_cmd_elem_community.h"
#include "game/realm/commands/dominy_cmd_elem_influence.h"
#include "game/realm/commands/dominy_cmd_elem_plant.h"
#include "game/realm/commands/dominy_cmd_elem_request.h"
#include "game/realm/commands/dominy_cmd_elem_resource.h"
#include "game/realm/commands/dominy_cmd_select.h"

namespace {

// The size and alignment needs of each class are checked at compile time, but the area itself is
// not: the caller must pass kStepSlotBytes of 16-aligned memory and keep it for as long as the
// step is used.
template <typename T, typename... Args>
CDominyCmdElemBase* Build(void* area, Args... args) {
  static_assert(sizeof(T) <= kStepSlotBytes && alignof(T) <= 16, "every step fits the selection's step area");
  return new (area) T(args...);
}

}  // namespace

CDominyCmdElemBase* BuildCommandStep(int32_t kind, int32_t argument, void* area) {
  if (area == nullptr) return nullptr;
  switch (kind) {
    case 0:
    case 1: return Build<CDominyCmdElemResource>(area);
    case 3: return Build<CDominyCmdElemBushou>(area, argument);
    case 4:
    case 13: return Build<CDominyCmdElemInfluence>(area, argument);
    case 5: return Build<CDominyCmdElemCommunity>(area, argument);
    case 6: return Build<CDominyCmdElemHandle>(area);
    case 8: return Build<CDominyCmdElemRequest>(area);
    case 11: return Build<CDominyCmdElemPlantLocation>(area);
    case 12: return Build<CDominyCmdElemPlant>(area);
    case 7:
    case 15: return Build<CDominyCmdElemBattleBushouSel>(area);
    case 14: return Build<CDominyCmdElemBattleBushouCheck>(area);
    case 16: return Build<CDominyCmdElemBushouFriendShip>(area, argument);
    case 17: return Build<CDominyCmdElemBushouCost>(area, argument);
    default: return nullptr;
  }
}
