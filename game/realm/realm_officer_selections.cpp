#include "game/realm/realm_officer_selections.h"

#include "game/data/state/officer_start_values.h"

namespace {

bool IsSelectionCandidate(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

void ClearSelection(int32_t* out, int32_t room) {
  for (int32_t i = 0; i < room; ++i) out[i] = -1;
}

// A one-slot configuration with its parameter set. The slot would clamp
// an out-of-range parameter onto the first or last land, influence or
// officer and select that one's officers; a rule or a window that asks
// for none (-1) gets nobody instead.
template <class Filters>
int32_t SelectWithParameter(int32_t parameter, int32_t* out) {
  Filters filters;
  const CFilter* slot = filters.GetFilter(0);
  if (parameter < slot->minimum || parameter > slot->maximum) {
    if (out != nullptr) ClearSelection(out, kOfficerSelectionRoom);
    return 0;
  }
  filters.SetFilterParam(0, parameter);
  return SelectOfficers(filters, out, kOfficerSelectionRoom, kOfficerSelectionRoom);
}

}  // namespace

int32_t SelectOfficers(const CFilteringManagerBase& filters, int32_t* out, int32_t room, int32_t limit) {
  if (out == nullptr || room < 1) return 0;
  if (room > kOfficerSelectionRoom) room = kOfficerSelectionRoom;
  ClearSelection(out, room);
  if (limit > room) limit = room;
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer && count < limit; ++officer) {
    if (IsSelectionCandidate(officer) && filters.Test(officer)) out[count++] = officer;
  }
  return count;
}

int32_t SelectInfluences(const CFilteringManagerBase& filters, int32_t* out) {
  if (out == nullptr) return 0;
  ClearSelection(out, kInfluenceSelectionRoom);
  int32_t count = 0;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (IsOfficer(GetInfluenceRuler(influence)) && filters.Test(influence)) out[count++] = influence;
  }
  return count;
}

int32_t SelectLandCommunityOfficers(int32_t land, int32_t* out) {
  const int32_t count = SelectWithParameter<CCommunityOfficerFilters>(land, out);
  const CBushouPositionSorting sorting;
  sorting.Sort(out, static_cast<uint32_t>(count));
  return count;
}

int32_t SelectInfluenceOfficers(int32_t influence, int32_t* out) {
  return SelectWithParameter<CInfluenceOfficerFilters>(influence, out);
}

int32_t SelectDominatorFollowers(int32_t land, int32_t* out) { return SelectWithParameter<CSuperiorDominatorFilters>(land, out); }

int32_t SelectRulerFollowers(int32_t ruler, int32_t* out) { return SelectWithParameter<CSuperiorRulerFilters>(ruler, out); }

int32_t CollectInfluenceMembers(int32_t influence, int32_t officers[kInfluenceMemberSlots],
                                int32_t positions[kInfluenceMemberSlots]) {
  // -1 is the window's "no influence yet": its slots keep what they show.
  // Any other value is the editor's own choice and the slot clamps it.
  if (influence == -1 || officers == nullptr || positions == nullptr) return 0;
  CScenarioInfluenceMemberFilters filters;
  filters.SetFilterParam(0, influence);
  const int32_t count = SelectOfficers(filters, officers, kInfluenceMemberSlots, kInfluenceMemberSlots);
  const CBushouPositionSorting sorting;
  sorting.Sort(officers, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < kInfluenceMemberSlots; ++i) positions[i] = i < count ? GetOfficerPosition(officers[i]) : -1;
  return count;
}
