/*
 * Maps a weapon type to a motion id through a list of exceptions and then three runs with a fixed
 * offset each.
 */
#include "game/actor/resource/weapon_motion_id.h"

namespace {

struct WeaponMotionException {
  int32_t type;
  int32_t motion;
};

// Types whose sets were added after the numbered runs.
constexpr WeaponMotionException kExceptions[] = {
    {29, 1173}, {39, 1174}, {40, 1175}, {41, 1176}, {48, 1177}, {55, 1178}, {57, 1179},
    {60, 1180}, {63, 1181}, {82, 1172}, {83, 623},  {84, 633},  {85, 634},  {86, 635},
    {87, 642},  {88, 649},  {89, 651},  {90, 654},  {91, 657},
};

}  // namespace

int32_t WeaponMotionId(int32_t weaponType) {
  if (weaponType < 0 || weaponType > 124) return -1;
  // Must come before the runs: type 29 would otherwise give 29 + 594 = 623, the id listed for type
  // 83.
  for (const WeaponMotionException& e : kExceptions) {
    if (e.type == weaponType) return e.motion;
  }
  if (weaponType <= 76) return weaponType + 594;
  if (weaponType <= 81) return weaponType + 798;
  return weaponType + 1105;  // 92..124
}
