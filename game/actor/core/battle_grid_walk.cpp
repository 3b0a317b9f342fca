/*
 * Samples the straight line between two points every 50 units and asks the battle about a crossing
 * only where the grid value changes from one sample to the next. The samples are computed from the
 * start each time, so rounding does not build up along the walk.
 */
#include "game/actor/core/battle_grid_walk.h"

#include <cmath>
#include <cstdint>

#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_grid_queries.h"

namespace {
constexpr float kWalkEpsilon = 1.1920929e-05f;
constexpr float kGridWalkStep = 50.0f;
constexpr float kMostSteps = 1.0e9f;
}  // namespace

// The end is written to stop before start is read again, so stop must not be the same vector as
// start.
bool WalkBattleGrid(const hxgl::S_VECTOR4& start, const hxgl::S_VECTOR4& end, hxgl::S_VECTOR4* stop) {
  const hxgl::S_VECTOR4 span{end.x - start.x, end.y - start.y, end.z - start.z, 0.0f};
  const float length = std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z);
  *stop = end;
  if (length < kWalkEpsilon) return true;
  // A length that is no number, or needs more steps than a step count
  // holds, cannot be walked: refused where it starts.
  if (!(length / kGridWalkStep <= kMostSteps)) {
    *stop = start;
    // The test is written as a negated <= so that a NaN length fails it as well; the 10^9 bound
    // keeps the step count within int32_t.
    return false;
  }
  const ActorServices& services = GetActorServices();
  const int32_t steps = static_cast<int32_t>(std::ceil(length / kGridWalkStep));
  hxgl::S_VECTOR4 from = start;
  from.w = 1.0f;
  for (int32_t i = 1; i <= steps; ++i) {
    // A length of 120 takes 3 steps, at t = 0.417, 0.833 and exactly 1.
    const float t = i == steps ? 1.0f : kGridWalkStep * static_cast<float>(i) / length;
    const hxgl::S_VECTOR4 to{start.x + span.x * t, start.y + span.y * t, start.z + span.z * t, 1.0f};
    const int32_t a = services.gridCellInfluence(&from);
    const int32_t b = services.gridCellInfluence(&to);
    if (a != b) {
      int32_t cellX = 0;
      int32_t cellZ = 0;
      WorldToGridCell(to, &cellX, &cellZ);
      if (!services.gridCrossingAllowed(cellX, cellZ, a, b, false, false)) {
        *stop = from;
        return false;
      }
    }
    from = to;
  }
  return true;
}
