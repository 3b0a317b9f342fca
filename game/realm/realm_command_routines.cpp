/*
 * Answers realm commands' questions about officers and influences and carries out a few of their
 * writes, working on the shared game tables behind accessors such as GetRealmOfficer and
 * GetInfluenceTable. The functions keep no state of their own: they look up a record, answer with
 * a neutral value when it is missing, and leave counter limits to the clamped counter helpers. The
 * list filters share one copying loop that takes a predicate. The larger writers replace an
 * officer throughout the tables, fill battle entries and settle negotiations, so their results are
 * visible to later lookups at once.
 */
#include "game/realm/realm_command_routines.h"

#include <cmath>
#include <cstdint>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_utility_routines.h"

namespace {

constexpr int32_t kParamVirtueLow = 1;
constexpr int32_t kParamVirtueHigh = 2;
constexpr int32_t kPositionCount = 10;
constexpr int32_t kPositionPrefect = 4;
constexpr int32_t kLastEditSlot = 1199;
constexpr int32_t kLastKeptOfficer = 849;
constexpr int32_t kFirstLateOfficer = 2050;
constexpr int32_t kConfessedOfficers = 8;
constexpr int32_t kWayOfLifeRows = 100;
constexpr int32_t kRequiredTitles = 10;
constexpr int32_t kLifeTitleCount = 256;
constexpr int32_t kBattleKindShareA = 2;
constexpr int32_t kBattleKindShareB = 8;

// The unsigned comparison rejects negative ids together with those past the end, so -1 for no
// influence fails here too.
bool IsInfluence(int32_t influence) {
  return static_cast<uint32_t>(influence) < static_cast<uint32_t>(kRealmInfluenceCount);
}

// The table checks the index and answers null without a table.
InfluenceRecord* Influence(int32_t influence) { return GetInfluenceRecord(GetInfluenceTable(), influence); }

// All three amounts must have reached the limit; one amount below it makes the purse not full.
bool PurseFull(const CounterBlock* purse) {
  return purse->counter0 >= kPurseFull && purse->counter1 >= kPurseFull && purse->counter2 >= kPurseFull;
}

// Copies the ids that pass `keep`, in order. The write position never overtakes the read position,
// so `out` may be the same array as `in`. `out` needs room for `count` ids, since nothing here
// limits the writes. A null list yields a count of 0.
template <typename Keep>
void KeepIds(const int32_t* in, int32_t count, int32_t* out, int32_t* outCount, Keep keep) {
  int32_t kept = 0;
  if (in != nullptr && out != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = in[i];
      if (keep(id)) out[kept++] = id;
    }
  }
  if (outCount != nullptr) *outCount = kept;
}

// The officer's linked officer's record when the link names an officer.
const OfficerRecord* LinkedRecord(int32_t officer) {
  if (!IsOfficer(officer)) return nullptr;
  return GetRealmOfficer(GetOfficerLinkedOfficer(officer));
}

// Only an exact match is rewritten, so words holding -1 or another officer stay as they are. The
// replacement must fit in 16 bits.
void ReplaceWord(int16_t* word, int32_t key, int32_t replacement) {
  if (*word == key) *word = static_cast<int16_t>(replacement);
}

}  // namespace

// ------------------------------------------------------------------ purses

int32_t GetPurseValue(int32_t kind, const CounterBlock* purse) { return GetCounterByType(purse, kind); }

// The value and the purse swap places on the way to SetCounterByType, so keep the argument order
// in mind when editing either call.
void SetPurseValue(int32_t kind, int32_t value, CounterBlock* purse) { SetCounterByType(purse, kind, value); }

// Kind 1 is the purse's third amount.
int32_t AddToPurseKind1(int32_t delta, CounterBlock* purse) { return AddClampedCounterThird(purse, delta); }

// An officer without a purse record counts as not full.
bool IsOfficerPurseKind2Full(int32_t officer) {
  const CounterBlock* purse = GetOfficerSubRecord(officer);
  return purse != nullptr && GetCounterByType(purse, 2) >= kPurseFull;
}

bool IsOfficerPurseFull(int32_t officer) {
  const CounterBlock* purse = GetOfficerSubRecord(officer);
  return purse != nullptr && PurseFull(purse);
}

// True without a player record. A player whose purse record is missing also gets true, because the
// full test is false then.
bool IsPlayerPurseKind2Open() {
  if (GetRealmPlayerRecord() == nullptr) return true;
  return !IsOfficerPurseKind2Full(GetPlayerOfficerIndex());
}

bool IsPlayerPurseNotFull() { return !IsOfficerPurseFull(GetPlayerOfficerIndex()); }

// ------------------------------------------------ player and officer values

int32_t GetPlayerOfficerLevel() {
  const OfficerRecord* record = GetPlayerRealmOfficer();
  return record != nullptr ? record->live.level : 0;
}

// This and IsPlayerVirtueBelow read two different parameters, so a score from the low bound up to
// just under the high bound satisfies neither. Without a player officer both are false, hence one
// is not the negation of the other.
bool IsPlayerVirtueAtLeast() {
  const OfficerRecord* record = GetPlayerRealmOfficer();
  return record != nullptr && record->live.score >= GetParameterAInt(kParamVirtueHigh);
}

bool IsPlayerVirtueBelow() {
  const OfficerRecord* record = GetPlayerRealmOfficer();
  return record != nullptr && record->live.score < GetParameterAInt(kParamVirtueLow);
}

// The square is taken in integers and only then divided: a friendship of 5 gives 0.25 and one of
// 10 gives 1.0.
float GetFriendshipSquareFactor(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return 0.0f;
  const int32_t friendship = record->live.rank;
  return static_cast<float>(friendship * friendship) / 100.0f;
}

// The square root lifts small values: a counter of 250 gives 0.5, not 0.25. A missing record gives
// 0.
float GetThirdCounterFactor(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? std::sqrt(static_cast<float>(record->live.counterB) / 1000.0f) : 0.0f;
}

// Reaches 1.0 at a total of 1000 and has no upper limit here, so a larger total would push
// GetFirstCounterComplement below 0.
float GetFirstCounterFactor(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? std::sqrt(static_cast<float>(record->live.total) / 1000.0f) : 0.0f;
}

// For an officer without a record the factor is 0, so this answers 1.
float GetFirstCounterComplement(int32_t officer) { return 1.0f - GetFirstCounterFactor(officer); }

// The IsOfficer test comes first so that IsSecondOfficer is asked only about valid officer ids.
bool IsPlayerCircleOfficer(int32_t officer) {
  return IsPlayerPartnerOfficer(officer) || (IsOfficer(officer) && IsSecondOfficer(officer)) ||
         officer == kRealmOfficer1700;
}

bool IsLinkedByAnyOfficer(int32_t officer) { return IsOfficer(officer) && CountOfficersWithLinked(officer) > 0; }

namespace UiFilteringFunc {

// The player's own officer passes for every kind, even one the switch does not list. Others need a
// position number of at least 2, 5 or 7 depending on the kind, and kind 4 also requires that the
// officer is linked directly to the player.
bool IsPositionLowerCheckSuperior(int32_t officer, int32_t kind) {
  if (!IsOfficer(officer)) return false;
  const int32_t player = GetPlayerOfficerIndex();
  if (officer == player) return true;
  const int32_t p = GetOfficerPosition(officer);
  switch (kind) {
    case 0: case 1: return true;
    case 2: case 3: return p >= 2;
    case 4: return p >= 5 && IsOfficer(player) && GetOfficerLinkedOfficer(officer) == player;
    case 5: case 6: return p >= 5;
    case 7: return p >= 7;
    default: return false;
  }
}

// The circle test runs first, so a circle officer passes whatever the kind or position.
bool IsPositionLowerCheckSuperiorOrPlayerFamiliy(int32_t officer, int32_t kind) {
  return IsPlayerCircleOfficer(officer) || IsPositionLowerCheckSuperior(officer, kind);
}

}  // namespace UiFilteringFunc

// ------------------------------------------------------------ list filters

void KeepOfficersWithoutLink(const int32_t* in, int32_t count, int32_t* out, int32_t* outCount) {
  // An id that is no officer is kept here, whereas the two filters below drop it, because they
  // need a linked record.
  KeepIds(in, count, out, outCount, [](int32_t id) { return !IsOfficer(id) || LinkedRecord(id) == nullptr; });
}

// The friendship compared is that of the linked officer, not of the listed one. A value equal to
// `limit` is kept.
void KeepOfficersLinkedUpToFriendship(const int32_t* in, int32_t count, int32_t limit, int32_t* out,
                                      int32_t* outCount) {
  KeepIds(in, count, out, outCount, [limit](int32_t id) {
    const OfficerRecord* linked = LinkedRecord(id);
    return linked != nullptr && linked->live.rank <= limit;
  });
}

// The position is read from the officer at the other end of the link; the listed officer's own
// position plays no part.
void KeepOfficersLinkedToPrefect(const int32_t* in, int32_t count, int32_t* out, int32_t* outCount) {
  KeepIds(in, count, out, outCount, [](int32_t id) {
    const OfficerRecord* linked = LinkedRecord(id);
    return linked != nullptr && linked->live.officerClass == kPositionPrefect;
  });
}

void KeepInfluencesWithoutRelation(int32_t a, const int32_t* in, int32_t count, int32_t* out, int32_t* outCount) {
  // The count is set before any early return, so the caller reads 0 on every path that filters
  // nothing.
  if (outCount != nullptr) *outCount = 0;
  if (out == nullptr) return;
  // The output is cleared before the walk and may be the input: walk a copy.
  if (count > kInfluenceListCapacity) count = kInfluenceListCapacity;
  // Runs after the upper limit, so a negative count or a missing input becomes an empty list and
  // the copy loop does nothing.
  if (in == nullptr || count < 0) count = 0;
  int32_t copy[kInfluenceListCapacity];
  for (int32_t i = 0; i < count; ++i) copy[i] = in[i];
  // `out` must hold the full list capacity, whatever `count` is. Unused entries end as -1, and an
  // invalid `a` leaves the whole list at -1.
  for (int32_t i = 0; i < kInfluenceListCapacity; ++i) out[i] = -1;
  if (!IsInfluence(a)) return;
  // The same relation byte that negotiations move and the relation test
  // reads; byte 0 of the entry is written by no rule.
  KeepIds(copy, count, out, outCount, [a](int32_t u) { return !IsInfluence(u) || !IsInfluenceRelationSet(a, u); });
}

// Works in place and keeps the order. For each confessed officer the first match is taken out and
// the rest moves up: 5, 9, 7 without 9 becomes 5, 7 with a count of 2. Entries past the new count
// keep old values, so readers must go by the count.
void RemoveConfessedOfficers(int32_t* list, int32_t* count) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (list == nullptr || count == nullptr || record == nullptr) return;
  for (int32_t c = 0; c < kConfessedOfficers; ++c) {
    const int32_t confessed = GetOfficerListEntry(record, c);
    if (!IsOfficer(confessed)) continue;
    for (int32_t i = 0; i < *count; ++i) {
      if (list[i] != confessed) continue;
      for (int32_t k = i + 1; k < *count; ++k) list[k - 1] = list[k];
      --*count;
      break;
    }
  }
}

// ------------------------------------------------ edit officers and records

void ReplaceOfficerWithEditOfficer(int32_t slot, int32_t key) {
  // Only keys 0..849 and from 2050 up to the last officer can be replaced; any other key, or a
  // slot outside 0..1199, changes nothing.
  const bool keyTakesPlace = (key >= 0 && key <= kLastKeptOfficer) || (key >= kFirstLateOfficer && key <= kLastOfficer);
  if (!keyTakesPlace || slot < 0 || slot > kLastEditSlot) return;
  const int32_t edit = slot + kFirstCreatedOfficer;
  OfficerRecord* from = GetRealmOfficer(key);
  OfficerRecord* to = GetRealmOfficer(edit);
  if (from == nullptr || to == nullptr) return;

  OfficerStateBlock& src = from->live;
  OfficerStateBlock& dst = to->live;
  dst.state = src.state;
  dst.officerClass = src.officerClass;
  dst.extra = src.extra;
  // Influence and link are taken over only when they are -1 or a valid id; otherwise the edit
  // officer keeps its own value. The friendship below is likewise copied only within 1..10.
  if (src.influence == -1 || IsInfluence(src.influence)) dst.influence = src.influence;
  if (src.link == -1 || IsOfficer(src.link)) dst.link = src.link;
  SetCounterFirst(&dst.counters, src.counters.counter0);
  SetCounterSecond(&dst.counters, src.counters.counter1);
  SetCounterThird(&dst.counters, src.counters.counter2);
  if (src.rank >= 1 && src.rank <= 10) dst.rank = src.rank;
  // Only the lowest flag bit moves across; the edit officer's other bits are preserved.
  dst.flags = static_cast<uint8_t>((dst.flags & ~1u) | (src.flags & 1u));

  // From here every reference to the old id in the land, slot, officer and influence tables is
  // redirected. A table skipped here would go on naming an officer whose state is cleared at the
  // end.
  if (LandTable* lands = GetLandTable()) {
    for (LandRecord& land : lands->records) ReplaceWord(&land.rulingOfficer, key, edit);
  }
  if (RealmOfficerSlots* slots = GetRealmOfficerSlotTable()) {
    for (RealmOfficerSlot& entry : slots->slots) ReplaceWord(&entry.officer, key, edit);
  }
  if (OfficerTable* officers = GetOfficerTable()) {
    for (OfficerRecord& officer : officers->records) ReplaceWord(&officer.live.link, key, edit);
  }
  if (InfluenceTable* influences = GetInfluenceTable()) {
    for (InfluenceRecord& influence : influences->records) {
      ReplaceWord(&influence.leader, key, edit);
      ReplaceWord(&influence.second, key, edit);
      ReplaceWord(&influence.third, key, edit);
      for (int16_t& member : influence.members) ReplaceWord(&member, key, edit);
    }
  }

  // Must stay after the copy above, which reads these same fields. The -1 values take the replaced
  // officer out of its influence, position and link; its counters and friendship are left alone.
  src.state = -1;
  src.officerClass = -1;
  src.influence = -1;
  src.extra = -1;
  src.link = -1;
}

// The ids sit at every second entry of `source` (0, 2, 4 and so on), so the array must reach index
// 2 x (kForceSlotListCount - 1). The entries between are not read.
void FillBattleMembers(int32_t entry, const int32_t* source) {
  ForceSlotRecord* record = GetForceSlotRecord(GetForceSlotTable(), entry);
  if (source == nullptr || record == nullptr) return;
  constexpr int32_t kSourceStride = 2;
  constexpr int32_t kValuedOfficers = 100;
  for (int32_t i = 0; i < kForceSlotListCount; ++i) {
    const int32_t id = source[kSourceStride * i];
    SetForceSlotOfficer(record, i, id);
    // The list index is the default value; only ids 0..99 replace it with a byte from the
    // officer's record.
    int32_t value = i;
    if (id >= 0 && id < kValuedOfficers) {
      const OfficerRecord* officer = GetRealmOfficer(id);
      // Read as unsigned, a stored -1 becomes 255, the same value a missing record gives. Anything
      // above kForceSlotValueMax is then stored as -1.
      const int32_t byte = officer != nullptr ? static_cast<uint8_t>(officer->live.byte27) : 255;
      value = byte <= kForceSlotValueMax ? byte : -1;
    }
    SetForceSlotValue(record, i, value);
  }
  SetForceSlotWord(record, 0);
}

void CopyPlayerRecordToSlot(int32_t slot) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (record == nullptr) return;
  StorePlayerBlock(SelectProgressCopy(GetGameProgressData(), false), slot, &record->player);
}

// -------------------------------------------------------------- negotiation

int32_t GetNegotiationRelationStep(int32_t item, bool success) {
  switch (item) {
    // These items move the relation by the same amount either way. Items 0..3 still gain 5 on
    // failure, while items 6..9 gain only 5 on success and lose 20 on failure.
    case -1: case 4: case 5: case 10: case 11: return success ? 10 : -10;
    case 0: case 1: case 2: case 3: return success ? 20 : 5;
    case 6: case 7: case 8: case 9: return success ? 5 : -20;
    default: return 0;
  }
}

// Both influences must exist or nothing changes. The step is applied to each side's entry for the
// other, so both directions move by the same amount, subject to the byte's clamping.
void ApplyNegotiationOutcome(int32_t a, int32_t b, int32_t item, bool success, const CounterBlock* resources) {
  InfluenceRecord* first = Influence(a);
  InfluenceRecord* second = Influence(b);
  if (first == nullptr || second == nullptr) return;
  const int32_t step = GetNegotiationRelationStep(item, success);
  if (RelationEntry* entry = GetInfluenceRelation(first, b)) AddClampedByte(&entry->relation, step);
  if (RelationEntry* entry = GetInfluenceRelation(second, a)) AddClampedByte(&entry->relation, step);
  // The relation has already moved at this point; only the transfer of resources depends on
  // success.
  if (!success || resources == nullptr) return;
  if (CounterBlock* gain = GetInfluenceResources(first)) {
    // Amounts are seen from `a`: 100 in a counter adds 100 to `a` and takes 100 from `b`, and a
    // negative amount flows the other way.
    AddClampedCounterFirst(gain, resources->counter0);
    AddClampedCounterSecond(gain, resources->counter1);
    AddClampedCounterThird(gain, resources->counter2);
  }
  if (CounterBlock* loss = GetInfluenceResources(second)) {
    AddClampedCounterFirst(loss, -resources->counter0);
    AddClampedCounterSecond(loss, -resources->counter1);
    AddClampedCounterThird(loss, -resources->counter2);
  }
}

// ------------------------------------------------------------------ minions

void ClearMinionSlots(MinionSlots* slots) {
  if (slots == nullptr) return;
  for (MinionSlot& slot : slots->slots) slot = MinionSlot{-1, -1, -1};
}

int32_t BuildOfficerLinkTable(int32_t officer, MinionSlots* slots) {
  if (slots == nullptr) return 0;
  // Cleared before the officer check, so an invalid officer leaves an empty table rather than the
  // previous one.
  ClearMinionSlots(slots);
  if (!IsOfficer(officer)) return 0;
  slots->slots[0] = MinionSlot{officer, GetOfficerPosition(officer), GetOfficerLand(officer)};
  // Sized for all officers, since the listing is not told any limit and the table's own limit
  // applies only afterwards.
  int32_t linked[kOfficerCount];
  const int32_t count = ListOfficersWithLinked(linked, officer);
  // The window shows nine minions; the count still tells the caller how
  // many there are.
  for (int32_t i = 0; i < count && i + 1 < kMinionSlotCount; ++i) {
    const int32_t minion = linked[i];
    slots->slots[i + 1] = MinionSlot{minion, GetOfficerPosition(minion), GetOfficerLand(minion)};
  }
  return count;
}

// ------------------------------------------------------------- battle sides

namespace {

// Any side other than 0 or 1 gives -1; both callers check the looked-up record for null before
// reading it.
int32_t SideLeadOfficer(int32_t side) {
  if (side == 0) return GetBattleSideLeadOfficer();
  if (side == 1) return GetBattleOtherSideLeadOfficer();
  return -1;
}

}  // namespace

int32_t GetSideLeadInfluenceRuler(int32_t side) {
  const OfficerRecord* lead = GetRealmOfficer(SideLeadOfficer(side));
  if (lead == nullptr || !IsInfluence(lead->live.influence)) return -1;
  return GetInfluenceRuler(lead->live.influence);
}

// Unlike GetSideLeadInfluenceRuler, this requires that the lead officer has a person and returns
// the stored influence without a range check.
int32_t GetSideLeadInfluence(int32_t side) {
  const OfficerRecord* lead = GetRealmOfficer(SideLeadOfficer(side));
  return lead != nullptr && OfficerHasPerson(lead) ? lead->live.influence : -1;
}

// Kinds 2 and 8 get only the share of the player's following; other kinds get the influence's
// whole amount. With 9000 in the purse, 2 linked officers, 1 circle officer and 8 members, the
// share is 2 + 1 + 1 = 4 and the result 9000 x 4 / 8 = 4500.
int32_t ComputeBattleFundsShare(int32_t* valueWord, int32_t kind) {
  const int32_t influence = GetPlayerOfficerValue();
  const CounterBlock* purse = GetInfluencePurse(influence);
  int32_t value = purse != nullptr ? GetCounterByType(purse, 2) : 0;
  if (kind == kBattleKindShareA || kind == kBattleKindShareB) {
    const int32_t player = GetPlayerOfficerIndex();
    const int64_t share = static_cast<int64_t>(CountOfficersWithLinked(player)) + CountPlayerCircleInPlay() + 1;
    int32_t members = CountInfluenceOfficersInPlay(influence);
    // Keeps the division below defined when the influence has no officer in play.
    if (members == 0) members = 1;
    // A full purse times the largest following comes near 2^31.
    value = static_cast<int32_t>(static_cast<int64_t>(value) * share / members);
  }
  if (valueWord != nullptr) *valueWord = value;
  return value;
}

// ---------------------------------------------------------- influence order

bool CompareInfluencesByOfficerCount(const int32_t* p, const int32_t* q) {
  // Orders larger influences first. The comparison is strict, so equal counts give false both
  // ways, as a sort predicate requires.
  if (p == nullptr || q == nullptr) return false;
  return CountInfluenceOfficersInPlay(*q) < CountInfluenceOfficersInPlay(*p);
}

// -------------------------------------------------------------- way of life

int32_t PickNextWayOfLife() {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  const OfficerRecord* officer = GetPlayerRealmOfficer();
  if (record == nullptr || officer == nullptr) return -1;
  const int32_t position = officer->live.officerClass;
  const int32_t band = ClassifyByThresholds5(officer->live.score);
  // The signed cast turns a stored 255 into -1. If no record is found, the bar falls to -1 and any
  // row with a grade of 0 or more can win.
  const StrategyEventRecord* current = GetPersonalValueRecord(static_cast<int8_t>(record->valueByte));
  const int32_t bar = current != nullptr ? current->head : -1;

  int32_t best = -1;
  int32_t bestGrade = bar;
  for (int32_t way = 0; way < kWayOfLifeRows; ++way) {
    const StrategyEventRecord* row = GetPersonalValueRecord(way);
    // A row whose flag is already set in the player record is passed over, whatever its grade.
    if (row == nullptr || TestValueBlockFlag(record, way)) continue;
    // The position is range checked before it is used as a shift count; a player without a
    // position therefore gets no way of life.
    if (position < 0 || position >= kPositionCount || (row->flagsB & (1u << position)) == 0) continue;
    if ((row->flagsA & (1u << band)) == 0) continue;
    bool earned = true;
    // All listed titles must be held; entries outside 0..255 demand nothing, so a row with none in
    // range is earned at once.
    for (int32_t i = 0; i < kRequiredTitles && earned; ++i) {
      const int32_t title = row->values[i];
      if (title >= 0 && title < kLifeTitleCount) earned = TestPlayerFlag256(record, title);
    }
    if (!earned) continue;
    // Strictly greater, so the result always beats the current grade and the lowest index wins a
    // tie: with a bar of 3 and earned rows graded 2, 5 and 5, the first 5 is chosen. If none beats
    // the bar, the answer is -1.
    if (row->head > bestGrade) {
      best = way;
      bestGrade = row->head;
    }
  }
  return best;
}
