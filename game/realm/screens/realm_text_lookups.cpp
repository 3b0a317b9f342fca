#include "game/realm/screens/realm_text_lookups.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kNoInfluenceRow = 23;

}  // namespace

const char* FormatInfluenceName(int32_t influence) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return GetSystemText(kNoInfluenceRow);
  const InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
  const int32_t nameId = record != nullptr ? record->nameId : -1;
  if (nameId >= 0 && nameId < kInfluenceNameIdLimit) return GetInfluenceName(nameId);
  return GetOfficerName(GetRealmOfficer(GetInfluenceRuler(influence)));
}
