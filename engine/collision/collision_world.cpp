#include "engine/collision/collision_world.h"

namespace hxgl {

bool AppendDirtyIndex(S_CE_WORLD* world, int32_t index) {
  S_CE_DIRTY_LIST& list = world->dirty;
  if (list.count >= list.capacity) return false;
  list.indices[list.count++] = index;
  return true;
}

}  // namespace hxgl
