#include "game/data/state/record_text_getters.h"

#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"

const char* GetOfficerName(const OfficerRecord* record) {
  return GetOfficerNameAlt(record != nullptr ? record->index : -1);
}

const char* GetOfficerNameByField(const GrowthRecord* record) {
  return GetOfficerNameAlt(GetGrowthOwnerOfficer(record));
}
