/*
 * Scores how well officers and influences get on, filters and sorts lists of officer ids, and
 * answers yes/no questions about the player's influence and circle. A score runs from an officer's
 * personal value to its table row, then to four trait bytes, which Relation combines with the
 * value bands; the pairwise score and the relation table share that formula. The list filters pass
 * their own test to FilterOfficers. The availability tests treat GetPlayerOfficerValue as the
 * player's influence index, negative when there is none. No result is kept between calls, so an
 * answer holds only until the realm records change.
 */
#include "game/realm/realm_command_rules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kTraitCount = 4;
constexpr int32_t kPersonalValueRows = 100;
constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kInfluenceOfficerRoom = 60;
constexpr int32_t kParamRulerFriendship = 3;
constexpr int32_t kTraitStep = 4;
constexpr int32_t kBandStep = 50;
constexpr int32_t kEventIds = 10;

struct Traits {
  int32_t t[kTraitCount] = {};
};

// The officer's four trait bytes; false, all 0, for an invalid officer or a
// personal value outside 0..99.
bool OfficerTraits(int32_t officer, Traits* traits) {
  *traits = Traits{};
  // The traits are zeroed before this test, so callers that ignore the result, such as
  // CalcTraitSumFactor, go on with four zeros rather than stale values.
  if (!IsOfficer(officer)) return false;
  const StrategyEventRecord* row = GetPersonalValueRecord(GetOfficerPersonalValue(officer));
  if (row == nullptr) return false;
  for (int32_t i = 0; i < kTraitCount; ++i) traits->t[i] = row->bytes[i];
  return true;
}

// Sums the absolute differences trait by trait, so the order of the two sides does not matter: (1,
// 2, 3, 4) against (2, 2, 1, 4) gives 1 + 0 + 2 + 0 = 3.
int32_t TraitDistance(const Traits& a, const Traits& b) {
  int32_t e = 0;
  for (int32_t i = 0; i < kTraitCount; ++i) e += std::abs(a.t[i] - b.t[i]);
  return e;
}

// Starts at kRelationBest and loses 4 per point of trait distance and 50 per band apart: distance
// 3 with bands one apart gives kRelationBest - 62. Nothing clamps the result from below.
int32_t Relation(const Traits& a, int32_t bandA, const Traits& b, int32_t bandB) {
  return kRelationBest - kTraitStep * TraitDistance(a, b) - kBandStep * std::abs(bandA - bandB);
}

// The ids are not initialised; only the first `count` entries may be read.
struct PlayerInfluenceOfficers {
  int32_t ids[kRealmOfficerListLimit];
  int32_t count = 0;
};

// The officers in play of the player's influence; false without one.
bool ListPlayerInfluenceOfficers(PlayerInfluenceOfficers* list) {
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  list->count = ListInfluenceOfficersInPlay(list->ids, influence);
  return true;
}

// The write index never passes the read index, which is what lets `out` and `in` be the same
// array. With either array null nothing is kept, but the count is still written as 0.
template <typename Keep>
void FilterOfficers(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, Keep keep) {
  int32_t kept = 0;
  if (out != nullptr && in != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t officer = in[i];
      if (keep(officer)) out[kept++] = officer;
    }
  }
  if (outCount != nullptr) *outCount = kept;
}

// Null when the officer has no record or no person, so callers must test the result before reading
// an amount.
CounterBlock* InfluencePurseOfOfficer(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr || !OfficerHasPerson(record)) return nullptr;
  return GetInfluencePurse(record->live.influence);
}

// Both ends are inclusive and ids come out ascending. `out` needs room for last - first + 1 ids,
// since every officer in the range may be in play.
void ListInPlayRange(int32_t first, int32_t last, int32_t* out, int32_t* outCount) {
  int32_t count = 0;
  if (out != nullptr) {
    for (int32_t officer = first; officer <= last; ++officer) {
      if (IsOfficerInPlay(officer)) out[count++] = officer;
    }
  }
  if (outCount != nullptr) *outCount = count;
}

}  // namespace

// ------------------------------------------------------------ personalities

const StrategyEventRecord* GetPersonalValueRecord(int32_t n) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes a huge value and fails just
  // as 100 does.
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(kPersonalValueRows)) return nullptr;
  return GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), n);
}

// The square of the third trait over 25: a trait of 3 gives 9 / 25 = 0.36 and a trait of 5 gives
// 1.0. An invalid officer gives 0.
float CalcTraitTwoWeight(int32_t officer) {
  Traits traits;
  if (!OfficerTraits(officer, &traits)) return 0.0f;
  return static_cast<float>(traits.t[2] * traits.t[2]) / 25.0f;
}

// Falls with the square of the trait sum: sum 5 gives 0.75, sum 10 gives 0, and larger sums go
// negative. An invalid officer keeps zero traits and so gets the full 1.0.
float CalcTraitSumFactor(int32_t officer) {
  Traits traits;
  OfficerTraits(officer, &traits);
  const int32_t sum = traits.t[0] + traits.t[1] + traits.t[2] + traits.t[3];
  return 1.0f - static_cast<float>(sum * sum) / 100.0f;
}

// If either side has no traits the pair counts as a perfect match, so a missing officer never
// lowers a score.
int32_t GetWayoflifeCompatibility(int32_t a, int32_t b) {
  Traits ta;
  Traits tb;
  if (!OfficerTraits(a, &ta) || !OfficerTraits(b, &tb)) return kRelationBest;
  return Relation(ta, GetOfficerValueBand(a), tb, GetOfficerValueBand(b));
}

// Maps affinity linearly, with -100 to 0.0, 0 to 0.5 and 100 to 1.0; values beyond that range are
// not clamped.
float CalcPersonalityCompatibility(int32_t a, int32_t b) {
  return (static_cast<float>(GetOfficerAffinity(a, b)) / 100.0f + 1.0f) * 0.5f;
}

int32_t GetOfficerColourWord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return -1;
  const int32_t influence = GetOfficerInfluence(officer);
  // An officer within a valid influence takes that influence's colour; the officer's own master
  // byte serves only those outside one.
  if (influence >= 0 && influence < kRealmInfluenceCount) {
    const InfluenceRecord* force = GetRealmInfluence(influence);
    return force != nullptr ? GetInfluenceColour(force) : -1;
  }
  return record->master.byteE;
}

// ------------------------------------------------------ the relation table

void BuildInfluenceRelationTable(InfluenceRelationTable table) {
  if (table == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  // With no valid player officer p is -1, which matches no row or column, so the player branches
  // below never run.
  const int32_t p = IsOfficer(player) ? GetOfficerInfluence(player) : -1;
  const RealmPlayerRecord* record = GetRealmPlayerRecord();

  // The player stands by the strategic plan's four levels, not by a
  // personality.
  Traits playerTraits;
  for (int32_t i = 0; i < kTraitCount; ++i) playerTraits.t[i] = GetResourceByte(record, i);
  const int32_t playerBand = GetOfficerValueBand(player);

  for (int32_t k = 0; k < kRelationTableSide; ++k) {
    if (k == p) {
      // Only the diagonal of the player's own row is written here; its other entries keep what the
      // caller had. GetPlayerInfluenceRelation reads exactly this row, so those entries must be
      // filled separately, as StoreInfluenceRelationRow can do.
      table[k][k] = kRelationBest;
      continue;
    }
    const int32_t c = GetInfluenceRuler(k);
    Traits ruler;
    const bool rulerValid = IsOfficer(c);
    OfficerTraits(c, &ruler);
    const int32_t rulerBand = GetOfficerValueBand(c);
    for (int32_t j = 0; j < kRelationTableSide; ++j) {
      // An influence without a valid ruler gets kRelationBest across its whole row, and the check
      // on `f` below does the same for its column in other rows.
      if (j == k || !rulerValid) {
        table[k][j] = kRelationBest;
        continue;
      }
      // This must come before the ruler lookup: the player's column uses the plan levels and the
      // player's own band, even when another officer rules that influence.
      if (j == p) {
        table[k][j] = Relation(playerTraits, playerBand, ruler, rulerBand);
        continue;
      }
      const int32_t f = GetInfluenceRuler(j);
      if (!IsOfficer(f)) {
        table[k][j] = kRelationBest;
        continue;
      }
      Traits other;
      OfficerTraits(f, &other);
      table[k][j] = Relation(ruler, rulerBand, other, GetOfficerValueBand(f));
    }
  }
}

int32_t GetPlayerInfluenceRelation(const InfluenceRelationTable table, int32_t n) {
  const int32_t p = GetPlayerOfficerValue();
  // 0 stands for "no answer" here, but a computed relation can also be 0, so callers cannot tell
  // the two apart by value.
  if (table == nullptr || p < 0 || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRelationTableSide)) return 0;
  return table[p][n];
}

void StoreInfluenceRelationRow(InfluenceRelationTable table, int32_t influence, const int32_t* row) {
  if (table == nullptr || row == nullptr) return;
  if (static_cast<uint32_t>(influence) >= static_cast<uint32_t>(kRelationTableSide)) return;
  for (int32_t j = 0; j < kRelationTableSide; ++j) table[influence][j] = row[j];
}

// ------------------------------------------------------------ officer lists

void FilterOfficersByPersonalityEvent(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                      int32_t event) {
  FilterOfficers(out, outCount, in, count, [event](int32_t officer) {
    if (!IsOfficer(officer)) return false;
    const StrategyEventRecord* row = GetPersonalValueRecord(GetOfficerPersonalValue(officer));
    if (row == nullptr) return false;
    // The scan stops at the first match, so an officer whose row names the event more than once is
    // still listed once.
    for (int32_t i = 0; i < kEventIds; ++i) {
      // The accessor reads every id outside 0..575 as 577, "none".
      if (GetStrategyEventField(row, STRATEGY_EVENT_LINK, i) == event) return true;
    }
    return false;
  });
}

void FilterOfficersByInfluenceFunds(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                    int32_t amount) {
  FilterOfficers(out, outCount, in, count, [amount](int32_t officer) {
    const CounterBlock* purse = InfluencePurseOfOfficer(officer);
    return purse != nullptr && purse->counter0 >= amount;
  });
}

void FilterOfficersByInfluenceThirdCounter(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                           int32_t amount) {
  FilterOfficers(out, outCount, in, count, [amount](int32_t officer) {
    const CounterBlock* purse = InfluencePurseOfOfficer(officer);
    return purse != nullptr && purse->counter2 >= amount;
  });
}

void ListEditOfficersInPlay(int32_t* out, int32_t* outCount) {
  ListInPlayRange(kFirstCreatedOfficer, kLastCreatedOfficer, out, outCount);
}

void ListLeadingOfficersInPlay(int32_t* out, int32_t* outCount) { ListInPlayRange(0, 99, out, outCount); }

// A strict less-than, so equal values compare false both ways. A pair in which either officer has
// no person also compares false in both orders.
bool CompareOfficerBandedValue(const int32_t* a, const int32_t* b) {
  if (a == nullptr || b == nullptr) return false;
  if (!OfficerHasPerson(GetRealmOfficer(*a)) || !OfficerHasPerson(GetRealmOfficer(*b))) return false;
  return GetOfficerBandedValue10(*a) < GetOfficerBandedValue10(*b);
}

void SortOfficerList(int32_t* destination, const int32_t* source, int32_t count) {
  // Fewer than two ids need no sorting, and leaving here also keeps `count - 1` below from
  // wrapping to a huge unsigned index when the count is 0.
  if (destination == nullptr || source == nullptr || count < 2) return;
  if (count > kOfficerListCapacity) count = kOfficerListCapacity;
  if (destination != source) {
    // Copies the full capacity whatever the count, so both arrays must hold kOfficerListCapacity
    // ids. memmove allows the two to overlap.
    std::memmove(destination, source, sizeof(int32_t) * static_cast<size_t>(kOfficerListCapacity));
  }
  int32_t work[kOfficerListCapacity];
  MergeSortIds(0, static_cast<uint32_t>(count - 1), destination, work, CompareOfficerBandedValue, false);
}

// -------------------------------------------------------- the player circle

bool IsPlayerSecondOfficerInPlay() {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  return record != nullptr && IsOfficerInPlay(GetSecondOfficer(record));
}

bool IsLinkedToPlayerCircle(int32_t officer) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (record == nullptr || !IsOfficer(officer)) return false;
  // The link is read from the circle member towards `officer`: the question is whether a member in
  // play follows this officer, not whether this officer follows a member.
  auto linksTo = [officer](int32_t member) {
    return IsOfficerInPlay(member) && GetOfficerLinkedOfficer(member) == officer;
  };
  if (linksTo(GetSecondOfficer(record)) || linksTo(kRealmOfficer1700)) return true;
  if (!HasPartnerInPlay()) return false;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    if (linksTo(GetPartnerSlot(slot))) return true;
  }
  return false;
}

// ------------------------------------------------------ command availability

bool PlayerInfluenceHasRoom() {
  PlayerInfluenceOfficers list;
  // The limit is exclusive: 59 officers in play leave room, 60 do not. Without an influence the
  // answer is false, not "empty and therefore open".
  return ListPlayerInfluenceOfficers(&list) && list.count < kInfluenceOfficerRoom;
}

bool PlayerInfluenceHasMoreThanTwo() {
  PlayerInfluenceOfficers list;
  return ListPlayerInfluenceOfficers(&list) && list.count > 2;
}

bool PlayerInfluenceHasOtherOfficer() {
  PlayerInfluenceOfficers list;
  if (!ListPlayerInfluenceOfficers(&list)) return false;
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t i = 0; i < list.count; ++i) {
    const int32_t officer = list.ids[i];
    // The player and his circle do not count, so an influence made up only of them answers false.
    if (officer != player && !IsPlayerCircleOfficer(officer)) return true;
  }
  return false;
}

bool PlayerInfluenceBelowCounterCap() {
  PlayerInfluenceOfficers list;
  // An empty list is refused here, because the loop below would otherwise pass it as having nobody
  // at the cap.
  if (!ListPlayerInfluenceOfficers(&list) || list.count == 0) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const OfficerRecord* record = GetRealmOfficer(list.ids[i]);
    // A single officer at 999,999 or more is enough to fail the whole influence.
    if (record != nullptr && record->live.counters.counter1 >= kPurseFull) return false;
  }
  return true;
}

bool IsInfluenceRulerOutsideCircle() {
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  const int32_t ruler = GetInfluenceRuler(influence);
  return !IsPlayerPartnerOfficer(ruler) && !IsSecondOfficer(ruler) && ruler != kRealmOfficer1700;
}

bool CanFindPartnerCandidate() {
  if (GetPlayerOfficerValue() < 0) return false;
  // Both slots must be taken to rule out a candidate; with one free, the scan below stops at the
  // first adoptable officer.
  if (IsOfficer(GetPartnerSlot(0)) && IsOfficer(GetPartnerSlot(1))) return false;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (IsAdoptableBrother(officer)) return true;
  }
  return false;
}

bool IsRulerFriendshipAtLeast() {
  const int32_t influence = GetPlayerOfficerValue();
  // The position is tested besides the influence, so a player at position 9 is refused even when
  // an influence index is returned for him.
  if (influence < 0 || GetOfficerPosition(GetPlayerOfficerIndex()) == kPositionWithoutInfluence) return false;
  const OfficerRecord* ruler = GetRealmOfficer(GetInfluenceRuler(influence));
  // Reaching the parameter exactly is enough. The parameter is read on each call, so a changed
  // value takes effect at once.
  return ruler != nullptr && ruler->live.rank >= GetParameterAInt(kParamRulerFriendship);
}

bool IsPlayerRuler() {
  // Position 1 alone does not suffice; the player must also belong to an influence.
  return GetPlayerOfficerValue() >= 0 && GetOfficerPosition(GetPlayerOfficerIndex()) == kPositionRuler;
}
