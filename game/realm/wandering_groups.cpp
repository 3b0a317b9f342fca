/*
 * Founds, rewrites, dissolves and counts wandering groups, which are influence records tied to
 * officers through each officer's influence, position and link fields. Creation and update check
 * the whole slot list before changing a record, so a refused list leaves the state untouched. An
 * update first releases the officers who dropped out, then either writes the new slots or, without
 * a leader, destroys the influence.
 */
#include "game/realm/wandering_groups.h"

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"

namespace {

constexpr int32_t kPositionWithoutInfluence = 9;
// Only influences 0..29 found wandering groups.
constexpr int32_t kWanderingGroupRecords = 30;

bool IsLand(int32_t land) { return land >= 0 && land < kLandCount; }

// The slots name a leader with code 7 in slot 0 and members with code 8,
// each a person not serving another influence than `group`, none twice;
// members without a leader are refused.
bool AreSlotsValid(const WanderingGroupSlot* slots, int32_t count, int32_t group) {
  // A null list passes only with count 0, which is how DissolveWanderingGroup calls in.
  if (count < 0 || count > kWanderingGroupSlots || (count > 0 && slots == nullptr)) return false;
  const bool led = count > 0 && slots[0].officer != -1;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t officer = slots[s].officer;
    // Empty slots may lie between filled ones.
    if (officer == -1) continue;
    if (!led) return false;
    if (GetRealmPersonOfficer(officer) == nullptr) return false;
    const int32_t code = s == 0 ? kWanderingLeaderPosition : kWanderingMemberPosition;
    if (slots[s].position != code) return false;
    const int32_t influence = GetOfficerInfluence(officer);
    // On creation group is -1, so only officers without an influence pass; an update also accepts
    // the group's present people.
    if (influence != -1 && influence != group) return false;
    for (int32_t t = 0; t < s; ++t) {
      if (slots[t].officer == officer) return false;
    }
  }
  return true;
}

bool IsInSlots(const WanderingGroupSlot* slots, int32_t count, int32_t officer) {
  for (int32_t s = 0; s < count; ++s) {
    if (slots[s].officer == officer) return true;
  }
  return false;
}

// Out of the group, into position 9 in the land it stands in.
void LeaveGroup(int32_t officer) {
  OfficerRecord* record = GetRealmPersonOfficer(officer);
  if (record == nullptr) return;
  // The land in live.extra is left as it was, so the officer stays in place.
  record->live.influence = -1;
  record->live.officerClass = kPositionWithoutInfluence;
  record->live.link = -1;
}

// Needs a checked list with a leader in slot 0, since that slot is read before the loop.
void WriteSlots(const WanderingGroupSlot* slots, int32_t count, int32_t group, int32_t land) {
  const int32_t leader = slots[0].officer;
  GetRealmInfluence(group)->leader = static_cast<int16_t>(leader);
  for (int32_t s = 0; s < count; ++s) {
    const int32_t officer = slots[s].officer;
    OfficerRecord* record = GetRealmPersonOfficer(officer);
    if (record == nullptr) continue;
    record->live.influence = static_cast<int8_t>(group);
    record->live.officerClass = static_cast<int8_t>(slots[s].position);
    // Members link to their leader's officer index, while the leader links to nobody.
    record->live.link = static_cast<int16_t>(s == 0 ? -1 : leader);
    record->live.extra = static_cast<int8_t>(land);
  }
}

}  // namespace

// Reads all kWanderingGroupSlots entries, so the caller passes a full array with -1 in unused
// slots.
int32_t CreateWanderingGroup(int32_t land, const WanderingGroupSlot* slots) {
  if (!IsLand(land) || slots == nullptr || slots[0].officer == -1) return -1;
  if (!AreSlotsValid(slots, kWanderingGroupSlots, -1)) return -1;
  const int32_t group = CreateForce(GetInfluenceTable(), slots[0].officer);
  if (group < 0) return -1;
  WriteSlots(slots, kWanderingGroupSlots, group, land);
  return group;
}

bool UpdateWanderingGroup(const WanderingGroupSlot* slots, int32_t group, int32_t land, int32_t count) {
  if (!IsRulerPosition7(group) || !AreSlotsValid(slots, count, group)) return false;
  const bool keeps = count > 0 && slots[0].officer != -1;
  if (keeps && !IsLand(land)) return false;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // Anyone still in the new slots is skipped here and rewritten by WriteSlots; with no leader,
    // everyone leaves.
    if (GetOfficerInfluence(officer) == group && !(keeps && IsInSlots(slots, count, officer))) LeaveGroup(officer);
  }
  if (!keeps) {
    DestroyInfluence(group);
    return true;
  }
  WriteSlots(slots, count, group, land);
  return true;
}

// Count 0 means no leader is kept, so land -1 is never checked and the group's influence is
// destroyed once its officers are out.
bool DissolveWanderingGroup(int32_t group) { return UpdateWanderingGroup(nullptr, group, -1, 0); }

int32_t CountWanderingGroups() {
  int32_t count = 0;
  for (int32_t influence = 0; influence < kWanderingGroupRecords; ++influence) {
    if (IsRulerPosition7(influence)) ++count;
  }
  return count;
}
