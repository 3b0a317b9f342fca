/*
 * Runs the monthly life of the land requests directly on the realm calendar block, where their
 * state stays between turns. A month end passes through ageing, validation and generation in that
 * order, so a slot freed this month is already empty when generation looks for room. For a free
 * slot CheckLandRequest turns table rows into candidates, and PlaceCandidate ranks them and hands
 * one to AssignLandRequest. The slot searches walk the same used slots, and generation relies on
 * one of them to keep an officer out of two requests at once. Without the calendar the month end
 * does nothing and the searches find nothing.
 */
#include "game/realm/land_requests.h"

#include <cstddef>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record80.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"

namespace {

// Slot layout: the officer word, the months word, then the bytes after the
// seven words (reward kind, row).
constexpr int32_t kWordOfficer = 0;
// The same word that AssignLandRequest fills with the grade of the kind's definition: here it is
// the countdown in months, so the grade sets how long a request stays open.
constexpr int32_t kWordMonths = 1;
// The bytes start after the seven words, so 0 and 1 are the word no request rule writes, 2 is the
// reward kind and 3 the row.
constexpr int32_t kByteRow = 3;

// The request rows are the 80-byte records of realm table 6, laid out as
// WorkRecord80; the fields the month-end rules read, by byte offset. The
// slot rules are its second group of seven bytes: the bytes after the
// reward flags are never filled by the table reader.
constexpr size_t kRowConditions = offsetof(WorkRecord80, lead);  // three progress-word numbers
constexpr size_t kRowConditionMode = offsetof(WorkRecord80, byteA);
constexpr size_t kRowType = offsetof(WorkRecord80, byteB);
constexpr size_t kRowLandMask = offsetof(WorkRecord80, flagsB);
constexpr size_t kRowMemberKinds = offsetof(WorkRecord80, group1);  // five bytes
constexpr size_t kRowSlotRules = offsetof(WorkRecord80, group2);  // seven bytes
constexpr size_t kRowBandSign = offsetof(WorkRecord80, valueC);
// ReadRow copies raw bytes at these offsets, so a moved field in WorkRecord80 would silently feed
// it other data; this stops the build instead.
static_assert(kRowConditions == 0 && kRowConditionMode == 3 && kRowType == 8 && kRowLandMask == 16 &&
              kRowMemberKinds == 60 && kRowSlotRules == 65 && kRowBandSign == 44);
constexpr int32_t kRowConditionCount = 3;
constexpr int32_t kRowSlotRuleCount = kLandRequestSlotRules;

constexpr uint8_t kModeNone = 255;
constexpr uint8_t kModeAll = 0;
constexpr uint8_t kModeAny = 1;
constexpr uint8_t kRuleNeighbourOfPlayer = 4;
constexpr uint8_t kRuleForeignRuler = 5;

constexpr int32_t kParamRequestChance = 4;
constexpr int32_t kTypeFree = 0;
constexpr int32_t kTypeMember = 1;
constexpr int32_t kTypeLord = 2;
constexpr int32_t kTypeRuler = 3;
// Position 0 counts as a ruler only under slot rule 5. A type 3 row needs position 1, both when
// its officer is chosen and while the request stays open.
constexpr int32_t kPositionRulerA = 0;
constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionLord = 4;

struct RequestRow {
  uint8_t conditions[kRowConditionCount];
  uint8_t conditionMode;
  int32_t type;
  uint32_t landMask;
  uint8_t slotRules[kRowSlotRuleCount];
  uint8_t memberKinds[kLandRequestMemberKinds];
  int32_t bandSign;
};

bool ReadRow(int32_t row, RequestRow* out) {
  const StrategyEventRecord* record = GetRealmRecord64(row);
  if (record == nullptr) return false;
  // The accessor returns another record type than the one the offsets belong to, so the row is
  // taken apart as plain bytes. Copying the 32-bit fields with memcpy also avoids any alignment
  // demand.
  uint8_t bytes[sizeof(StrategyEventRecord)];
  std::memcpy(bytes, record, sizeof bytes);
  std::memcpy(out->conditions, bytes + kRowConditions, sizeof out->conditions);
  out->conditionMode = bytes[kRowConditionMode];
  // Signed on purpose of the range test in CheckLandRequest: a stored 255 becomes -1 and the row
  // is never offered.
  out->type = static_cast<int8_t>(bytes[kRowType]);
  std::memcpy(&out->landMask, bytes + kRowLandMask, sizeof out->landMask);
  std::memcpy(out->slotRules, bytes + kRowSlotRules, sizeof out->slotRules);
  std::memcpy(out->memberKinds, bytes + kRowMemberKinds, sizeof out->memberKinds);
  std::memcpy(&out->bandSign, bytes + kRowBandSign, sizeof out->bandSign);
  return true;
}

bool HasRule(const RequestRow& row, uint8_t rule) {
  for (uint8_t value : row.slotRules) {
    if (value == rule) return true;
  }
  return false;
}

bool HasPerson(int32_t officer) { return GetRealmPersonOfficer(officer) != nullptr; }

int32_t PlayerInfluence() { return GetOfficerInfluence(GetPlayerOfficerIndex()); }

bool HeldByInfluence(int32_t land, int32_t influence) {
  // The holder test comes first so that a land held by nobody matches no influence, not even -1.
  return IsOfficer(GetLandHolder(land)) && GetLandHolderInfluence(land) == influence;
}

bool NeighbourHeldBy(int32_t land, int32_t influence) {
  int32_t neighbours[kRealmLandListRoom];
  const int32_t count = ListNeighbourLands(neighbours, land);
  for (int32_t i = 0; i < count; ++i) {
    if (HeldByInfluence(neighbours[i], influence)) return true;
  }
  return false;
}

// The rules a used slot must keep to stay offered.
bool SlotStillHolds(const RealmCalendarSlot& slot, int32_t land) {
  // Months are tested before anything else, so an expired request goes even when its officer and
  // row would still qualify.
  if (GetLandSlotMonthsLeft(&slot) == 0) return false;
  const int32_t officer = GetLandSlotOfficer(&slot);
  RequestRow row{};
  const bool hasRow = ReadRow(GetLandSlotRow(&slot), &row);
  // A request without an officer skips these tests and depends only on its months and its row's
  // slot rules. With an officer, types 0 and 1 need him merely in play; a member who moves away
  // does not end the request.
  if (IsOfficer(officer)) {
    if (!IsOfficerInPlay(officer)) return false;
    if (hasRow && row.type == kTypeLord && GetOfficerPosition(officer) != kPositionLord) return false;
    if (hasRow && row.type == kTypeRuler && GetOfficerPosition(officer) != kPositionRuler) return false;
  }
  if (!hasRow) return true;
  const int32_t player = PlayerInfluence();
  // The rule binds only while the player belongs to a realm influence that is not led from
  // position 7; otherwise the request stays wherever the land lies.
  if (HasRule(row, kRuleNeighbourOfPlayer) && IsRealmInfluence(player) && !IsRulerPosition7(player) &&
      !HeldByInfluence(land, player) && !NeighbourHeldBy(land, player)) {
    return false;
  }
  const int32_t holder = GetLandHolder(land);
  // A land without a holder passes this rule. Once somebody holds it, he must be a ruler and must
  // not share the player's influence.
  if (HasRule(row, kRuleForeignRuler) && IsOfficer(holder)) {
    const int32_t position = GetOfficerPosition(holder);
    if (position != kPositionRulerA && position != kPositionRuler) return false;
    if (GetOfficerInfluence(holder) == player) return false;
  }
  return true;
}

// Whether the officer is the kind of officer a row of `type` concerns in
// `land`. Following the holder needs a holder: an officer who follows
// nobody does not follow a land held by nobody.
bool MatchesType(int32_t type, int32_t officer, int32_t land) {
  const int32_t holder = GetLandHolder(land);
  const int32_t position = GetOfficerPosition(officer);
  const bool followsHolder = IsOfficer(holder) && GetOfficerLinkedOfficer(officer) == holder;
  const bool standsHere = GetOfficerLand(officer) == land;
  switch (type) {
    case kTypeFree:
      return (position == 9 || position == 8) && (followsHolder || standsHere);
    case kTypeMember: {
      const int32_t influence = GetOfficerInfluence(officer);
      // The influence must be 0 or more, otherwise an officer and a holder who both belong to none
      // would count as companions.
      const bool ofHolder = IsOfficer(holder) && influence >= 0 && influence == GetLandHolderInfluence(land);
      return (position == 5 || position == 6) && (followsHolder || standsHere || ofHolder);
    }
    case kTypeLord:
      return officer == holder && position == kPositionLord;
    case kTypeRuler:
      return officer == holder && position == kPositionRuler;
    default:
      return false;
  }
}

// Values from -998 to 998 fit whatever the sign, and beyond them the sign has to agree. With sign
// 1 a score of 1000 fits and -1000 does not; with sign -1 it is the reverse. Type 0 also accepts
// exactly 999 and -999 under either nonzero sign, while the other types need more than 999 or less
// than -999. A sign of 0 admits no value outside the band.
bool FitsBand(int32_t type, int32_t sign, int32_t value) {
  if (value > -999 && value < 999) return true;
  if (type == kTypeFree) return (sign > 0 && value > -1000) || (sign < 0 && value < 1000);
  return (sign > 0 && value > 999) || (sign < 0 && value < -999);
}

// The test is a plain function pointer, so the lambdas passed in cannot capture and the sought
// value travels as its own argument. The lowest land, then the lowest slot, wins; `land` is
// written only on success.
bool FindSlot(int32_t* land, bool (*matches)(const RealmCalendarSlot&, int32_t), int32_t value) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return false;
  for (int32_t k = 0; k < kRealmCalendarLands; ++k) {
    for (const RealmCalendarSlot& slot : calendar->slots[k]) {
      if (!IsLandRequestSet(&slot) || !matches(slot, value)) continue;
      if (land != nullptr) *land = k;
      return true;
    }
  }
  return false;
}

bool OffersReward(const RealmCalendarSlot& slot, int32_t kind, int32_t value) {
  const LandRequestFields fields = ReadLandRequest(&slot);
  return fields.rewardKind == kind && fields.rewardId == value;
}

// The officers of the realm in play, once each.
int32_t CollectOfficers(int32_t* officers) {
  int32_t count = 0;
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    if (IsOfficerInPlay(officer)) officers[count++] = officer;
  }
  return count;
}

// Ranks the candidates, the type priority deciding, and places the first
// whose officer no used slot names yet.
void PlaceCandidate(RealmCalendarSlot* slot, int32_t land, LandRequestCandidateRecord* candidates, int32_t count) {
  // The sorts run from the least to the most important key, each keeping the earlier order among
  // equals, so changing their sequence changes the ranking. They take the last index, not the
  // count, and one candidate needs no sorting.
  if (count >= 2) {
    LandRequestCandidateRecord work[kLandRequestRows];
    const auto last = static_cast<uint32_t>(count - 1);
    MergeSortRecords20(0, last, candidates, work, CompareRecordLowerScore, false);
    MergeSortRecords20(0, last, candidates, work, CompareRecordFlagged, false);
    MergeSortRecords20(0, last, candidates, work, CompareRecordKindRank, false);
  }
  // The caller must pass at least one candidate, since the count bounds the draw and divides
  // below. With five candidates and a start of 3 the walk goes 3, 4, 0, 1, 2.
  const auto start = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count)));
  for (int32_t i = 0; i < count; ++i) {
    const LandRequestCandidateRecord& candidate = candidates[(start + i) % count];
    const auto officer = static_cast<int32_t>(candidate.words[1]);
    // Officer -1 is looked up like any other, so while one used slot names no officer, a further
    // candidate without one is passed over. If every candidate is passed over, the slot stays free
    // until a later month.
    if (FindSlotByOfficer(officer, nullptr)) continue;
    AssignLandRequest(slot, {officer, static_cast<int32_t>(candidate.words[4])}, land);
    return;
  }
}

}  // namespace

// ------------------------------------------------------------------- the slots

RealmCalendarSlot* GetLandRequestSlot(int32_t land, int32_t slot) {
  if (land < 0 || land >= kRealmCalendarLands || slot < 0 || slot >= kRealmCalendarSlotsPerLand) return nullptr;
  return GetLandSlot(land * kRealmCalendarSlotsPerLand + slot);
}

int32_t GetLandSlotRow(const RealmCalendarSlot* slot) {
  return IsLandRequestSet(slot) ? slot->bytes[kByteRow] : -1;
}

int32_t GetLandSlotOfficer(const RealmCalendarSlot* slot) {
  return slot != nullptr ? static_cast<int16_t>(slot->words[kWordOfficer]) : -1;
}

int32_t GetLandSlotMonthsLeft(const RealmCalendarSlot* slot) { return slot != nullptr ? slot->words[kWordMonths] : 0; }

void FreeLandSlot(RealmCalendarSlot* slot) {
  InitRealmCalendarSlot(slot);
}

// --------------------------------------------------------------- the month end

void AgeLandSlots() {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return;
  for (auto& land : calendar->slots) {
    for (RealmCalendarSlot& slot : land) {
      // Only positive counts are lowered, which keeps the word from wrapping. A request with one
      // month left reaches 0 here and is freed by the validation that follows, and its slot may be
      // refilled in the same call.
      if (IsLandRequestSet(&slot) && slot.words[kWordMonths] > 0) --slot.words[kWordMonths];
    }
  }
  ValidateLandSlots();
  GenerateLandRequests();
}

void ValidateLandSlots() {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return;
  for (int32_t k = 0; k < kRealmCalendarLands; ++k) {
    for (RealmCalendarSlot& slot : calendar->slots[k]) {
      if (IsLandRequestSet(&slot) && !SlotStillHolds(slot, k)) FreeLandSlot(&slot);
    }
  }
}

void GenerateLandRequests() {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return;
  const int32_t chance = GetParameterAInt(kParamRequestChance);
  int32_t officers[kOfficerCount];
  const int32_t officerCount = CollectOfficers(officers);
  // The list holds each officer in play once and is shared by all slots; the later shuffles start
  // from whatever order the previous one left.
  ShuffleIds(officerCount, officers);
  for (int32_t k = 0; k < kRealmCalendarLands; ++k) {
    for (RealmCalendarSlot& slot : calendar->slots[k]) {
      if (IsLandRequestSet(&slot)) continue;
      // The draw is made only for free slots, so how full the lands are changes the random
      // sequence. With a chance of 30, draws below 30 go on.
      if (static_cast<int32_t>(RandomInt(100)) >= chance) continue;
      LandRequestCandidateRecord candidates[kLandRequestRows];
      int32_t count = 0;
      for (int32_t m = 0; m < kLandRequestRows; ++m) {
        ShuffleIds(officerCount, officers);
        // The count moves only on success, so a rejected row's half-written candidate is
        // overwritten by the next. Each row adds at most one, which keeps the 64 entries enough.
        if (CheckLandRequest(m, k, &candidates[count], officers, officerCount)) ++count;
      }
      if (count > 0) PlaceCandidate(&slot, k, candidates, count);
    }
  }
}

// -------------------------------------------------------------- the candidates

bool CheckLandRequest(int32_t row, int32_t land, LandRequestCandidateRecord* candidate, const int32_t* officers,
                      int32_t count) {
  RequestRow r{};
  if (candidate == nullptr || !IsRealmLand(land) || !ReadRow(row, &r)) return false;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return false;
  *candidate = {};
  candidate->words[0] = static_cast<uint32_t>(r.type);
  candidate->words[1] = static_cast<uint32_t>(-1);
  candidate->words[4] = static_cast<uint32_t>(row);
  // The type range must be settled before the ranking sees the record. Bit n of the mask stands
  // for land n: land 5 needs 0x20.
  if (r.type < 0 || r.type >= kLandRequestTypes || (r.landMask >> land & 1u) == 0) return false;

  int32_t present = 0;
  int32_t holding = 0;
  for (uint8_t condition : r.conditions) {
    // Numbers from 64 up mark an unused entry and count neither as present nor as holding.
    if (condition >= kLandRequestRows) continue;
    ++present;
    if (calendar->progressWords[condition] != 0) ++holding;
  }
  candidate->words[3] = static_cast<uint32_t>(present);
  // Three conditions with two tallies above zero pass mode 1 but fail mode 0. Without any present
  // condition mode 0 passes, as 0 equals 0, while mode 1 fails. Mode 255 ignores the tallies,
  // though their number still goes into the ranking.
  switch (r.conditionMode) {
    case kModeNone:
      break;
    case kModeAll:
      if (holding != present) return false;
      candidate->words[2] = 1;
      break;
    case kModeAny:
      if (holding == 0) return false;
      break;
    default:
      return false;
  }

  // Types 4 to 15 concern no officer, so the candidate keeps -1 and the officer list may be null.
  if (r.type > kTypeRuler) return true;
  if (officers == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  // The first fit wins, so the caller's shuffle is what makes the choice random.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = officers[i];
    if (!HasPerson(officer) || officer == player || !MatchesType(r.type, officer, land)) continue;
    if (!FitsBand(r.type, r.bandSign, GetOfficerBandValue(officer))) continue;
    candidate->words[1] = static_cast<uint32_t>(officer);
    return true;
  }
  return false;
}

// --------------------------------------------------------------------- lookups

bool GetLandRequestSlotRules(int32_t row, uint8_t rules[kLandRequestSlotRules]) {
  RequestRow read{};
  // A free slot reports row -1, which is refused here, so callers can pass GetLandSlotRow's result
  // straight on.
  if (rules == nullptr || row < 0 || row >= kLandRequestRows || !ReadRow(row, &read)) return false;
  std::memcpy(rules, read.slotRules, sizeof read.slotRules);
  return true;
}

bool GetLandRequestMemberKinds(int32_t row, uint8_t kinds[kLandRequestMemberKinds]) {
  RequestRow read{};
  if (kinds == nullptr || row < 0 || row >= kLandRequestRows || !ReadRow(row, &read)) return false;
  std::memcpy(kinds, read.memberKinds, sizeof read.memberKinds);
  return true;
}

bool FindSlotByOfficer(int32_t officer, int32_t* land) {
  return FindSlot(
      land, [](const RealmCalendarSlot& slot, int32_t value) { return GetLandSlotOfficer(&slot) == value; }, officer);
}

bool FindSlotByTargetKind0(int32_t value, int32_t* land) {
  return FindSlot(
      land, [](const RealmCalendarSlot& slot, int32_t v) { return OffersReward(slot, kRequestRewardWeapon, v); },
      value);
}

bool FindSlotByTargetKind2(int32_t value, int32_t* land) {
  return FindSlot(
      land, [](const RealmCalendarSlot& slot, int32_t v) { return OffersReward(slot, kRequestRewardItem, v); }, value);
}

int32_t GetOfficerBandValue(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // The fallback 0 lies inside the neutral band, so FitsBand accepts it under any sign.
  return record != nullptr ? record->live.score : 0;
}
