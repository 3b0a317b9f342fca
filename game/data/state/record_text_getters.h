#pragma once
// Text getters that take a game-state record. The text tables sit below the
// game state and know officers only by index; these read the index a record
// holds and name it through the tables' officer rule (GetOfficerNameAlt):
// officer 0..2,102 -> the root's officer-to-person map -> GetPersonName,
// or GetPersonName(-1) when there is no such person.

struct GrowthRecord;
struct OfficerRecord;

// The officer the record is, by its own index: a record that was never
// loaded (index -1) and a null record name person -1.
const char* GetOfficerName(const OfficerRecord* record);
// The officer that owns the growth record (GetGrowthOwnerOfficer), by the
// same rule.
const char* GetOfficerNameByField(const GrowthRecord* record);
