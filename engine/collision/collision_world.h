#pragma once
// hxgl::S_CE_WORLD as far as its objects see it: the broad phase's list of
// the indices of objects whose bounds must be recomputed at the next pass.
// The world owns and sizes the list (room for every object it can hold, so
// an append never grows it); an object appends itself once between passes,
// under its own lock only, so objects are not moved while the world runs
// its pass.

#include <cstdint>

namespace hxgl {

struct S_CE_DIRTY_LIST {
  int32_t* indices;
  int32_t count;
  int32_t capacity;
};

struct S_CE_WORLD {
  S_CE_DIRTY_LIST dirty;
};

// Appends `index`; false (and nothing appended) when the list is full,
// which a world that sizes it to its object capacity never sees.
bool AppendDirtyIndex(S_CE_WORLD* world, int32_t index);

}  // namespace hxgl
