#include "game/realm/scenario_placement.h"

#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/wandering_groups.h"

namespace {

constexpr int8_t kByteNone = -1;  // the stored 255

bool IsLandIndex(int32_t land) { return land >= 0 && land < kLandCount; }

// Out of every placement: state 1, no position, influence or land, no
// service.
void ReleaseFromScenario(OfficerStateBlock* live) {
  live->state = 1;
  live->officerClass = kByteNone;
  live->influence = kByteNone;
  live->extra = kByteNone;
  live->link = -1;
}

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

bool ResetRealmAssignments() {
  if (OfficerTable* officers = GetOfficerTable(); officers != nullptr) {
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      OfficerStateBlock& live = GetOfficerRecord(officers, officer)->live;
      const int32_t state = static_cast<uint8_t>(live.state);
      if (state == 0 || state == 2 || state == 255) continue;
      ReleaseFromScenario(&live);
    }
  }
  // A special slot left to an officer who now stands nowhere would name
  // him in a realm that no longer places him. A word that names no officer
  // is not the map's and stays.
  ReleaseSlotOfficers(GetRealmOfficerSlotTable());
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (LandRecord* record = GetLandRecord(land); record != nullptr) record->rulingOfficer = -1;
  }
  if (InfluenceTable* influences = GetInfluenceTable(); influences != nullptr) {
    for (InfluenceRecord& record : influences->records) InitInfluenceRecord(&record);
  }
  return true;
}

void ClearRealmState() {
  InitRealmCalendarBlock(GetRealmCalendarBlock());
  ResetForceTable(GetInfluenceTable());
  ClearRealmOfficerSlots(GetRealmOfficerSlotTable());
  if (LandTable* lands = GetLandTable(); lands != nullptr) {
    for (LandRecord& land : lands->records) InitLandRecord(&land);
  }
  ResetOfficerTable(GetOfficerTable());
  InitForceSlots(GetForceSlotTable());
}

namespace {

constexpr int32_t kPlaceSlots = 10;
constexpr int32_t kRulerCode = 1;
constexpr int32_t kLordCode = 4;
constexpr int32_t kOfficerCode = 5;
// The size class of an influence founded on the map.
constexpr int16_t kFoundedSizeClass = 1;

bool HasPerson(int32_t officer) { return GetRealmPersonOfficer(officer) != nullptr; }

// Whether officer `officer` may be placed into land `land` of influence
// `influence` (-1 for a new one).
bool IsPlaceable(int32_t officer, int32_t land, int32_t influence) {
  if (!IsOfficer(officer) || !HasPerson(officer)) return false;
  const int32_t serves = GetOfficerInfluence(officer);
  if (serves >= 0 && serves != influence) return false;
  const int32_t standsIn = GetOfficerLand(officer);
  return standsIn < 0 || standsIn >= kLandCount || standsIn == land;
}

bool CheckSlots(int32_t land, int32_t count, const int32_t* officers, const int32_t* codes, int32_t influence) {
  bool seen2 = false;
  bool seen3 = false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = officers[i];
    if (officer == -1) {
      if (i == 0) return false;
      continue;
    }
    if (!IsPlaceable(officer, land, influence)) return false;
    for (int32_t j = 0; j < i; ++j) {
      if (officers[j] == officer) return false;
    }
    const int32_t code = codes[i];
    if (i == 0) {
      if (code != kRulerCode && code != kLordCode) return false;
    } else if (code == 2 || code == 3) {
      bool& seen = code == 2 ? seen2 : seen3;
      if (seen) return false;
      seen = true;
    } else if (code != kOfficerCode) {
      return false;
    }
  }
  return true;
}

int32_t FreeMemberSlot(const InfluenceRecord* record) {
  for (int32_t m = 0; m < kInfluenceMemberCount; ++m) {
    if (!IsOfficer(record->members[m])) return m;
  }
  return -1;
}

void DropFromInfluenceWords(InfluenceRecord* record, int32_t officer) {
  if (record->second == officer) record->second = -1;
  if (record->third == officer) record->third = -1;
  const int32_t slot = FindMemberSlot(record, officer);
  if (slot >= 0) record->members[slot] = -1;
}

// A follower post is a lord's: an officer who leaves the map or the lord's
// post gives it up.
void DropFromFollowerPosts(int32_t officer) {
  RealmOfficerSlots* posts = GetRealmOfficerSlotTable();
  if (posts == nullptr) return;
  for (RealmOfficerSlot& post : posts->slots) {
    if (GetSlotOfficer(&post) == officer) ResetSlotOfficer(&post);
  }
}

// Only influences 0..29 are founded on the map; the others are kept for
// the realm's own rules.
constexpr int32_t kMapFoundedInfluences = 30;

bool HasFoundableInfluence(const InfluenceTable* table) {
  for (int32_t i = 0; i < kMapFoundedInfluences; ++i) {
    if (!IsOfficer(table->records[i].leader)) return true;
  }
  return false;
}

bool AllSlotsEmpty(int32_t count, const int32_t* officers) {
  for (int32_t i = 0; i < count; ++i) {
    if (officers[i] != -1) return false;
  }
  return true;
}

// Land `land` of influence `influence` loses its occupants. Emptying the
// ruler's seat dissolves the influence whole, so no officer or land is
// left serving a record without a ruler; a lord taken off gives up the
// lands he held, and his followers elsewhere follow the ruler.
bool EmptyPlacedLand(InfluenceRecord* record, int32_t land, int32_t influence) {
  const int32_t ruler = record->leader;
  if (GetOfficerLand(ruler) == land) return DissolveScenarioInfluence(influence);
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetOfficerLand(officer) != land || GetOfficerInfluence(officer) != influence) continue;
    if (GetOfficerPosition(officer) == kLordCode) {
      for (int32_t other = 0; other < kLandCount; ++other) {
        LandRecord* held = GetLandRecord(other);
        if (held != nullptr && held->rulingOfficer == officer) held->rulingOfficer = -1;
      }
      for (int32_t follower = 0; follower <= kLastOfficer; ++follower) {
        OfficerRecord* followerRecord = GetRealmOfficer(follower);
        if (followerRecord == nullptr || GetOfficerInfluence(follower) != influence) continue;
        if (followerRecord->live.link == officer) followerRecord->live.link = static_cast<int16_t>(ruler);
      }
    }
    DropFromInfluenceWords(record, officer);
    DropFromFollowerPosts(officer);
    ReleaseFromScenario(&GetRealmOfficer(officer)->live);
  }
  return true;
}

}  // namespace

bool PlaceLandOfficers(int32_t land, int32_t count, const int32_t* officers, const int32_t* codes) {
  if (!IsLandIndex(land) || count < 1 || count > kPlaceSlots || officers == nullptr || codes == nullptr) return false;
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr) return false;
  const int32_t head = officers[0];
  const int32_t headCode = codes[0];
  const int32_t holder = GetLandHolder(land);
  int32_t influence = IsOfficer(holder) ? GetOfficerInfluence(holder) : -1;
  if (influence >= kInfluenceCount) influence = -1;
  if (AllSlotsEmpty(count, officers)) {
    InfluenceRecord* emptied = GetInfluenceRecord(table, influence);
    return emptied != nullptr && IsOfficer(emptied->leader) && EmptyPlacedLand(emptied, land, influence);
  }
  if (!CheckSlots(land, count, officers, codes, influence)) return false;
  // The head's code must fit the land: founding or the capital for a
  // ruler, a further land of the influence for a lord.
  if (headCode == kRulerCode) {
    if (influence >= 0 && GetInfluenceCapitalLand(influence) != land) return false;
    if (influence < 0 && !HasFoundableInfluence(table)) return false;
  } else {
    if (influence < 0 || GetInfluenceCapitalLand(influence) == land) return false;
    InfluenceRecord* record = GetInfluenceRecord(table, influence);
    if (FindMemberSlot(record, head) < 0 && FreeMemberSlot(record) < 0) return false;
  }

  const bool founded = influence < 0;
  if (founded) influence = CreateForce(table, head);
  if (influence < 0) return false;
  InfluenceRecord* record = GetInfluenceRecord(table, influence);
  const int32_t oldHead = IsOfficer(holder) && GetOfficerLand(holder) == land ? holder : -1;
  // A founded influence, or one whose ruler changes, goes by its ruler's
  // name; a reused record would otherwise carry the last influence's name.
  if (founded) {
    record->nameId = -1;
    record->scenarioValue = kFoundedSizeClass;
  }
  if (headCode == kRulerCode && oldHead != head) record->nameId = -1;
  if (headCode == kRulerCode) record->leader = static_cast<int16_t>(head);
  const int32_t ruler = record->leader;

  // The land's current officers that are in no slot leave the influence.
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetOfficerLand(officer) != land || GetOfficerInfluence(officer) != influence) continue;
    bool kept = false;
    for (int32_t i = 0; i < count; ++i) kept = kept || officers[i] == officer;
    if (kept) continue;
    DropFromInfluenceWords(record, officer);
    DropFromFollowerPosts(officer);
    ReleaseFromScenario(&GetRealmOfficer(officer)->live);
  }
  // What the replaced head held and led passes on.
  if (IsOfficer(oldHead) && oldHead != head) {
    const int32_t heir = headCode == kRulerCode ? head : ruler;
    for (int32_t other = 0; other < kLandCount; ++other) {
      if (GetLandHolder(other) == oldHead) SetLandHolder(other, heir);
    }
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      OfficerRecord* follower = GetRealmOfficer(officer);
      if (follower != nullptr && GetOfficerInfluence(officer) == influence && follower->live.link == oldHead) {
        follower->live.link = static_cast<int16_t>(heir);
      }
    }
  }
  SetLandHolder(land, head);

  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = officers[i];
    if (officer == -1) continue;
    DropFromInfluenceWords(record, officer);
    if (codes[i] != kLordCode) DropFromFollowerPosts(officer);
    OfficerStateBlock& live = GetRealmOfficer(officer)->live;
    live.state = 1;
    live.officerClass = static_cast<int8_t>(codes[i]);
    live.influence = static_cast<int8_t>(influence);
    live.extra = static_cast<int8_t>(land);
    live.link = static_cast<int16_t>(i == 0 ? (headCode == kRulerCode ? -1 : ruler) : head);
    if (codes[i] == 2) record->second = static_cast<int16_t>(officer);
    if (codes[i] == 3) record->third = static_cast<int16_t>(officer);
    if (codes[i] == kLordCode) record->members[FreeMemberSlot(record)] = static_cast<int16_t>(officer);
  }
  return true;
}

bool MoveInfluenceCapital(int32_t influence, int32_t land) {
  if (!IsLandIndex(land) || influence < 0 || influence >= kInfluenceCount) return false;
  const int32_t ruler = GetInfluenceRuler(influence);
  if (!IsOfficer(ruler) || GetLandHolder(land) != ruler) return false;
  const int32_t capital = GetInfluenceCapitalLand(influence);
  if (!IsLandIndex(capital) || capital == land) return false;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetOfficerInfluence(officer) != influence || GetOfficerLand(officer) != capital) continue;
    GetRealmOfficer(officer)->live.extra = static_cast<int8_t>(land);
  }
  return true;
}

bool DissolveScenarioInfluence(int32_t influence) {
  if (influence < 0 || influence >= kInfluenceCount || !IsOfficer(GetInfluenceRuler(influence))) return false;
  if (IsRulerPosition7(influence)) return DissolveWanderingGroup(influence);
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr) return false;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) != influence) continue;
    if (LandRecord* record = GetLandRecord(land); record != nullptr) record->rulingOfficer = -1;
  }
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetOfficerInfluence(officer) != influence) continue;
    DropFromFollowerPosts(officer);
    ReleaseFromScenario(&GetRealmOfficer(officer)->live);
  }
  InitInfluenceRecord(GetInfluenceRecord(table, influence));
  return true;
}
