#include "game/realm/scenario_placement.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int8_t kByteNone = -1;  // the stored 255

bool IsLandIndex(int32_t land) { return land >= 0 && land < kLandCount; }

// The holder of the land stands in it: his own seat, which no other
// influence or lord may take over.
bool IsHolderSeated(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) == land;
}

}  // namespace

bool AssignLandToInfluence(int32_t influence, int32_t land) {
  if (!IsLandIndex(land) || influence < 0 || influence >= kInfluenceCount) return false;
  const int32_t ruler = GetInfluenceRuler(influence);
  if (!IsOfficer(ruler) || IsHolderSeated(land)) return false;
  SetLandHolder(land, ruler);
  return true;
}

bool AssignLandToOfficer(int32_t land, int32_t officer) {
  if (!IsLandIndex(land) || !IsOfficer(officer)) return false;
  const int32_t position = GetOfficerPosition(officer);
  if ((position != 1 && position != 4) || IsHolderSeated(land)) return false;
  SetLandHolder(land, officer);
  return true;
}

void ClearScenarioPlacement() {
  if (OfficerTable* officers = GetOfficerTable(); officers != nullptr) {
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      OfficerStateBlock& live = GetOfficerRecord(officers, officer)->live;
      const int32_t state = static_cast<uint8_t>(live.state);
      if (state == 0 || state == 2 || state == 255) continue;
      live.state = 1;
      live.officerClass = kByteNone;
      live.influence = kByteNone;
      live.extra = kByteNone;
      live.link = -1;
    }
  }
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (LandRecord* record = GetLandRecord(land); record != nullptr) record->rulingOfficer = -1;
  }
  if (InfluenceTable* influences = GetInfluenceTable(); influences != nullptr) {
    for (InfluenceRecord& record : influences->records) InitInfluenceRecord(&record);
  }
}
