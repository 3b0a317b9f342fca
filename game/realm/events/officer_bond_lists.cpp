/*
 * Narrows index lists of officers and answers one pair question for the events about the player's
 * bonds. The filters hand KeepListedOfficers a test on the officer's record, and the two that look
 * at the linked officer go through LinkedOfficer, so an officer without a linked record fails
 * both. Nothing is stored between calls; results go to the caller's list and count.
 */
#include "game/realm/events/officer_bond_lists.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_filters.h"

namespace {

constexpr int32_t kPrefectPosition = 4;

// The linked officer of `record` when it is an officer with a record.
const OfficerRecord* LinkedOfficer(const OfficerRecord& record) { return GetRealmOfficer(record.live.link); }

}  // namespace

void FilterOfficersWhoseLinkedOfficerIsPrefect(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& record) {
    const OfficerRecord* linked = LinkedOfficer(record);
    return linked != nullptr && linked->live.officerClass == kPrefectPosition;
  });
}

void FilterOfficersByLinkedOfficerFriendshipAtMost(int32_t* out, int32_t* outCount, int32_t friendship,
                                                   const int32_t* in, int32_t count) {
  // Only the low byte counts: 256 becomes 0, and -1 becomes 255, which lets through every officer
  // whose link has a record.
  const auto most = static_cast<uint8_t>(friendship);
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& record) {
    const OfficerRecord* linked = LinkedOfficer(record);
    return linked != nullptr && linked->live.rank <= most;
  });
}

void FilterOfficersByGender(int32_t* out, int32_t* outCount, int32_t gender, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count,
                     [&](int32_t, const OfficerRecord& record) { return record.master.byteD == gender; });
}

void RemoveRefusalListOfficers(int32_t* list, int32_t* count) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || list == nullptr || count == nullptr) return;
  for (const int16_t refused : player->officerList) {
    if (IsOfficer(refused)) RemoveFromIndexList(list, count, refused);
  }
}

bool IsOppositeGenderUnpaired(int32_t officer) {
  const int32_t player = GetPlayerOfficerIndex();
  const OfficerRecord* own = GetRealmOfficer(player);
  const OfficerRecord* other = GetRealmOfficer(officer);
  if (own == nullptr || other == nullptr) return false;
  // Both branches apply one rule from opposite sides: the gender 0 officer's wordA must name the
  // other exactly, while the other's wordA need only name some officer.
  if (own->master.byteD == 0) {
    if (other->master.byteD != 1) return false;
    return !(own->master.wordA == officer && IsOfficer(other->master.wordA));
  }
  if (other->master.byteD != 0) return false;
  return !(other->master.wordA == player && IsOfficer(own->master.wordA));
}
