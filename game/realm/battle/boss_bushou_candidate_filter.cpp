/*
 * Decides whether an officer may lead an invasion from a land, by range checks, then the player's
 * influence, then its leading posts, then the neighbouring lands. Post holders pass for any land
 * in range; for others the answer depends on the land's neighbours.
 */
#include "game/realm/battle/boss_bushou_candidate_filter.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLandCount = 24;
constexpr int32_t kInfluences = 40;
constexpr int32_t kNeighbourBytes = 5;

}  // namespace

bool BossBushouCandidateFilter(int32_t officer, int32_t land) {
  if (officer < 0 || officer > kLastOfficer || land < 0 || land >= kLandCount) return false;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = player >= 0 ? GetOfficerInfluence(player) : -1;
  // Without an influence of the player nobody may lead its invasion (a
  // holder without influence would otherwise match the missing one).
  if (influence < 0 || influence >= kInfluences) return false;
  if (officer == GetInfluenceRuler(influence) || officer == GetInfluenceOfficer2(influence) ||
      officer == GetInfluenceOfficer4(influence)) {
    return true;
  }
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  if (side == nullptr) return false;
  for (int32_t i = 0; i < kNeighbourBytes; ++i) {
    const int32_t next = side->five[i];
    // An entry outside the lands is skipped, not taken as the end, so a valid neighbour after it
    // still counts.
    if (next < 0 || next >= kLandCount) continue;
    // The officer must hold the neighbour himself; serving its holder or holding `land` itself is
    // not enough.
    if (GetLandHolderInfluence(next) == influence && GetLandHolder(next) == officer) return true;
  }
  return false;
}
