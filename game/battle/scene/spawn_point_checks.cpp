/*
 * Pushes a proposed spawn point out of the players' keep-away circle and forwards a few battle
 * calls with the current blocks filled in. PickPositionNearPlayer collects the actor positions
 * from the current player block and passes them to KeepSpawnAwayFromPlayers, which measures in x
 * and z only. The shared random sequence advances only for a point inside the radius. The caller's
 * point is written in one go after the last check, so a refusal leaves it as it was.
 */
#include "game/battle/scene/spawn_point_checks.h"

#include <cmath>
#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/unit_binding.h"

namespace {

constexpr float kKeepAwayNear = 500.0f;
constexpr float kKeepAwayFar = 1500.0f;
constexpr float kKeepAwaySpread = 200.0f;

float HorizontalDistance(const float point[4], const hxgl::S_VECTOR4& at) {
  const float dx = point[0] - at.x;
  const float dz = point[2] - at.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The nearest of the given players to the point (horizontally); -1 when
// none has a position.
int32_t NearestPlayerTo(const float point[4], const hxgl::S_VECTOR4* const* players, int32_t count) {
  int32_t nearest = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    if (players[i] == nullptr) continue;
    const float distance = HorizontalDistance(point, *players[i]);
    // The strict comparison leaves a tie with the lower player index.
    if (nearest < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  return nearest;
}

}  // namespace

bool KeepSpawnAwayFromPlayers(float point[4], bool near, const hxgl::S_VECTOR4* const* players, int32_t count,
                              bool twoPlayers) {
  // A point without a position has no direction to be pushed along.
  if (point == nullptr || !std::isfinite(point[0]) || !std::isfinite(point[2])) return false;
  const float radius = near ? kKeepAwayNear : kKeepAwayFar;
  const int32_t nearest = players != nullptr ? NearestPlayerTo(point, players, count) : -1;
  if (nearest < 0) return true;
  const hxgl::S_VECTOR4& player = *players[nearest];
  const float distance = HorizontalDistance(point, player);
  if (distance > radius) return true;
  // A draw of 32768 gives 32768 * 200 / 65536 = 100, so with `near` the point lands 600 from the
  // player. The draw is spent even when the two-player check below refuses the point.
  const float r = static_cast<float>(NextRandom()) * kKeepAwaySpread / 65536.0f;
  // A point on the player itself has no direction; it is pushed along +z.
  float dx = 0.0f;
  float dz = 1.0f;
  if (distance > 0.0f) {
    dx = (point[0] - player.x) / distance;
    dz = (point[2] - player.z) / distance;
  }
  const float moved[4] = {player.x + dx * (radius + r), player.y, player.z + dz * (radius + r), point[3]};
  // With players 1,000 apart, a point pushed 600 from the first towards the second ends 400 from
  // the second. It would now crowd the other player, so it is refused rather than pushed again.
  if (twoPlayers && NearestPlayerTo(moved, players, count) != nearest) return false;
  for (int32_t i = 0; i < 4; ++i) point[i] = moved[i];
  return true;
}

bool PickPositionNearPlayer(float point[4], bool near) {
  const hxgl::S_VECTOR4* players[kBattlePlayerCount] = {};
  int32_t count = 0;
  if (const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock()) {
    // The count is capped to the size of the local array. Players without an actor keep their null
    // entry, so indexes still match the block's.
    count = block->playerCount < kBattlePlayerCount ? block->playerCount : kBattlePlayerCount;
    for (int32_t i = 0; i < count; ++i) {
      if (block->players[i].actor >= 0) players[i] = GetActorPosition(block->players[i].actor);
    }
  }
  return KeepSpawnAwayFromPlayers(point, near, players, count, TestGameModeFlags(kModeTwoPlayers, 0));
}

bool FindGroupSpawnPoint(int32_t group, float out[4], const float from[4]) {
  if (group < 0 || group >= kBattleGroups) return false;
  return FindUnitSpawnPoint(out, from, group, 0);
}

void AssignPlayerOfficerInBattle(int32_t player, int32_t officer) {
  AssignPlayerOfficer(GetBattleDataBlock(), GetCurrentBattlePlayerBlock(), player, officer);
}

void AllocAndSetupBattleData() {
  AllocBattleData();
  if (BattleDataBlock* block = GetBattleDataBlock()) SetupBattleData(block);
}
