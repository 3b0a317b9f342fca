#include "game/battle/behaviour/mount_waypoints.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/mount_record.h"

namespace {

constexpr int32_t kWaypointGridSide = 128;
constexpr uint8_t kWaypointSplitCell = 5;

// A grid index outside the grid reads 0.
int32_t WaypointGridAxis(int32_t v) { return v >= 0 && v < kWaypointGridSide ? v : 0; }

const BattleGridCell* WaypointGridCell(int32_t x, int32_t z) {
  return GetGridCell(WaypointGridAxis(z), WaypointGridAxis(x));
}

hxgl::S_VECTOR4 CoarseCentre(int32_t c, int32_t r) {
  return hxgl::S_VECTOR4{static_cast<float>(c * 250 + 125), 0.0f, static_cast<float>(r * 250 + 125), 1.0f};
}

}  // namespace

bool GridCellNamesArea(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = GetGridCell(z, x);
  return cell != nullptr && (cell->routeNodes[0] == area || cell->routeNodes[1] == area);
}

bool TestGridCellKindCoarse(int32_t c, int32_t r, int32_t area) {
  const auto toGrid = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 250u / 1000u); };
  return GridCellNamesArea(WaypointGridAxis(toGrid(c)), WaypointGridAxis(toGrid(r)), area);
}

hxgl::S_VECTOR4 CutCellPoint(int32_t x, int32_t z, int32_t kind, bool firstSide) {
  const float cx = static_cast<float>(x * 1000 + 500);
  const float cz = static_cast<float>(z * 1000 + 500);
  const float s = firstSide ? 250.0f : -250.0f;
  switch (kind) {
    case 1: return hxgl::S_VECTOR4{cx + s, 0.0f, cz + s, 1.0f};
    case 2: return hxgl::S_VECTOR4{cx + s, 0.0f, cz - s, 1.0f};
    case 3: return hxgl::S_VECTOR4{cx - s, 0.0f, cz - s, 1.0f};
    case 4: return hxgl::S_VECTOR4{cx - s, 0.0f, cz + s, 1.0f};
    default: return hxgl::S_VECTOR4{cx, 0.0f, cz, 1.0f};
  }
}

bool IsGridCellOpenForArea(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = WaypointGridCell(x, z);
  if (cell != nullptr && cell->kind == kWaypointSplitCell && cell->routeNodes[0] == area) return true;
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t i = 0; i < 4; ++i) {
      if (IsCoarseCellBlocked(4 * x + i, 4 * z + j)) return false;
    }
  }
  return true;
}

void PickOpenCoarseCell(int32_t x, int32_t z, int32_t* outC, int32_t* outR) {
  for (const int32_t first : {1, 0}) {
    const int32_t last = first == 1 ? 2 : 3;
    for (int32_t j = first; j <= last; ++j) {
      for (int32_t i = first; i <= last; ++i) {
        if (IsCoarseCellBlocked(4 * x + i, 4 * z + j)) continue;
        *outC = 4 * x + i;
        *outR = 4 * z + j;
        return;
      }
    }
  }
  *outC = 4 * x + 1;
  *outR = 4 * z + 1;
}

hxgl::S_VECTOR4 GridCellStandPoint(int32_t x, int32_t z, int32_t area) {
  const BattleGridCell* cell = WaypointGridCell(x, z);
  const int32_t kind = cell != nullptr ? cell->kind : 0;
  if (kind != 0 && kind != kWaypointSplitCell) return CutCellPoint(x, z, kind, cell->routeNodes[0] == area);
  if (IsGridCellOpenForArea(x, z, area)) {
    return hxgl::S_VECTOR4{static_cast<float>(x * 1000 + 500), 0.0f, static_cast<float>(z * 1000 + 500), 1.0f};
  }
  int32_t c = 0;
  int32_t r = 0;
  PickOpenCoarseCell(x, z, &c, &r);
  return CoarseCentre(c, r);
}

bool IsCoarseLineInArea(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t area) {
  const int32_t dx = x0 - x1;
  const int32_t dz = z0 - z1;
  const bool alongX = std::abs(dx) > std::abs(dz);
  const int32_t major = alongX ? std::abs(dx) : std::abs(dz);
  if (major <= 1) return true;
  const int32_t minorDiff = alongX ? dz : dx;
  const int32_t majorStep = (alongX ? dx : dz) > 0 ? 1 : -1;
  const float minorStep = static_cast<float>(minorDiff) / static_cast<float>(major);
  int32_t m = alongX ? x1 : z1;
  float minor = static_cast<float>(alongX ? z1 : x1) + 0.5f;
  const auto visit = [&](int32_t a, int32_t b) {
    const int32_t c = alongX ? a : b;
    const int32_t r = alongX ? b : a;
    return !IsCoarseCellUnavailable(CoarseCentre(c, r), area) && TestGridCellKindCoarse(c, r, area);
  };
  for (int32_t step = 1; step < major; ++step) {
    m += majorStep;
    minor += minorStep;
    const int32_t low = static_cast<int32_t>(minor);
    if (!visit(m, low)) return false;
    if (minor > static_cast<float>(low) && !visit(m, low + 1)) return false;
  }
  return true;
}

bool HasFreePassage(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, int32_t area) {
  const CoarseCell from = CoarseCellAt(a);
  const CoarseCell to = CoarseCellAt(b);
  return IsCoarseLineInArea(from.x, from.z, to.x, to.z, area);
}

float ChooseMountHeading(const MountRecord& mount, float wanted, const MountStepOps& ops) {
  constexpr float kLookAhead = 300.0f;
  const auto passes = [&](float angle) {
    if (IsPointCellBlocked(PointAtAngle(mount.position, angle, kLookAhead))) return false;
    return ops.isRayBlocked == nullptr || !ops.isRayBlocked(mount.position, angle, kLookAhead);
  };
  if (passes(wanted)) return wanted;
  const float step = (mount.mount & 1) != 0 ? hxgl::kHalfPi : -hxgl::kHalfPi;
  float angle = wanted;
  for (int32_t attempt = 0; attempt < 7; ++attempt) {
    angle = WrapAngleOnce(angle + step);
    if (passes(angle)) return angle;
  }
  return static_cast<float>(NextRandom()) * hxgl::kTwoPi / 65536.0f - hxgl::kPi;
}
