#include "game/realm/events/officer_bond_lists.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_filters.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPrefectPosition = 4;

const OfficerStateBlock& Live(const int32_t* officer) { return GetRealmOfficer(*officer)->live; }

bool VirtueAbove(const int32_t* left, const int32_t* right) { return Live(left).score > Live(right).score; }
bool FriendshipBelow(const int32_t* left, const int32_t* right) { return Live(left).rank < Live(right).rank; }

// The comparators read every member's record, so an entry outside
// 0..2102 leaves the list unsorted rather than read beyond the table.
void SortOfficers(int32_t* list, int32_t count, IdOrder compare) {
  if (list == nullptr || count < 2 || count > kOfficerCount) return;
  for (int32_t i = 0; i < count; ++i) {
    if (GetRealmOfficer(list[i]) == nullptr) return;
  }
  int32_t work[kOfficerCount];
  MergeSortIds(0, static_cast<uint32_t>(count - 1), list, work, compare, false);
}

// The linked officer of `record` when it is an officer with a record.
const OfficerRecord* LinkedOfficer(const OfficerRecord& record) { return GetRealmOfficer(record.live.link); }

}  // namespace

void SortOfficersByVirtueAscending(int32_t* list, int32_t count) { SortOfficers(list, count, VirtueAbove); }
void SortOfficersByFriendshipDescending(int32_t* list, int32_t count) { SortOfficers(list, count, FriendshipBelow); }

void FilterOfficersWhoseLinkedOfficerIsPrefect(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& record) {
    const OfficerRecord* linked = LinkedOfficer(record);
    return linked != nullptr && linked->live.officerClass == kPrefectPosition;
  });
}

void FilterOfficersByLinkedOfficerFriendshipAtMost(int32_t* out, int32_t* outCount, int32_t friendship,
                                                   const int32_t* in, int32_t count) {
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
  if (own->master.byteD == 0) {
    if (other->master.byteD != 1) return false;
    return !(own->master.wordA == officer && IsOfficer(other->master.wordA));
  }
  if (other->master.byteD != 0) return false;
  return !(other->master.wordA == player && IsOfficer(own->master.wordA));
}
