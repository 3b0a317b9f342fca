/*
 * Helper routines over the realm records: officer lists, land holders, ways of life, favourite
 * stratagems, battle member slots, weapon and land lists, and the income of the influences. They
 * look records up on each call and mostly return quietly when a record or an output is missing.
 * The battle member routines share one state: FillBattleMemberSlots stores the chosen officers,
 * and GetCurrentBattleMembers and CopyBattleMemberSlots hand them out, so the fill has to run
 * first. Income is worked out land by land, added to the holder's influence, and completed with an
 * allowance for each influence that has a ruler.
 */
#include "game/realm/realm_utility_routines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "game/ui/list_sort/list_sort.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_master_readers.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle_outcome_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"

namespace {

constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionLeader = 4;
constexpr int32_t kPositionNone = 9;
// Sworn brotherhood asks the highest friendship.
constexpr int32_t kBrotherFriendship = 10;
constexpr int32_t kWayOfLifeCount = 100;
// A stratagem row's weight factor for the favourites: byte 5 of the row,
// the last of its four signed bytes.
constexpr int32_t kStratagemWeightByte = 3;
constexpr int32_t kFavouriteStratagems = 4;
constexpr int8_t kNoFavourite = -1;  // 255 in the record
constexpr int32_t kWeaponListedFlag = 3;
constexpr int32_t kRealmTextBase = 2190;
constexpr int32_t kRealmTextRows = 400;
constexpr int32_t kWeaponTypes = 125;
constexpr int32_t kWeaponGrades = 8;
constexpr char kEmptyText[] = "";

// A negative count becomes an empty list and one above the capacity is cut, so callers can copy by
// the result without a further check.
int32_t ClampCount(int32_t count) { return std::clamp(count, 0, kOfficerListCapacity); }

bool HasPerson(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

// The land keeps its holder while the holder stands on it.
bool IsHolderOnLand(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && GetOfficerLand(holder) == land;
}

// Replaces a holder that has left the land or is no officer. False means that nothing was written,
// either because the land has no record or because its holder stands on it.
bool PlaceLandHolder(int32_t land, int32_t officer) {
  if (GetLandRecord(land) == nullptr || IsHolderOnLand(land)) return false;
  SetLandHolder(land, officer);
  return true;
}

CounterBlock* InfluenceFunds(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  // The unsigned comparison covers both ends: an influence of -1 turns into 4,294,967,295 and
  // fails like any number that is too large.
  if (table == nullptr || static_cast<uint32_t>(influence) >= static_cast<uint32_t>(kInfluenceCount)) {
    return nullptr;
  }
  return GetInfluenceResources(GetInfluenceRecord(table, influence));
}

}  // namespace

// ------------------------------------------------------------ officer lists

void AppendOfficerUnique(int32_t count, const int32_t* list, int32_t officer, int32_t* destination,
                         int32_t* outCount) {
  if (list == nullptr || destination == nullptr || outCount == nullptr) return;
  int32_t n = ClampCount(count);
  std::copy_n(list, n, destination);
  // An id that is no officer, a full list or an officer already listed leaves the copy as it is,
  // and the count is still reported. Places of the destination past the count are not written.
  if (IsOfficer(officer) && n < kOfficerListCapacity && std::find(list, list + n, officer) == list + n) {
    destination[n++] = officer;
  }
  *outCount = n;
}

void JoinOfficerLists(const int32_t* a, int32_t countA, const int32_t* b, int32_t countB,
                      int32_t* destination, int32_t* outCount) {
  if (destination == nullptr || outCount == nullptr) return;
  // Built apart from the destination so that it may be one of the sources.
  int32_t joined[kOfficerListCapacity];
  // Unused places stay -1, and the whole array is copied out at the end, so the destination needs
  // room for kOfficerListCapacity entries however short the sources are.
  std::fill(std::begin(joined), std::end(joined), -1);
  const int32_t takeA = a != nullptr ? ClampCount(countA) : 0;
  // The second list gets only the room the first leaves; when the first fills the list, nothing of
  // the second is taken. Officers in both lists appear twice, unlike in AppendOfficerUnique.
  const int32_t takeB = b != nullptr ? std::min(ClampCount(countB), kOfficerListCapacity - takeA) : 0;
  std::copy_n(a, takeA, joined);
  std::copy_n(b, takeB, joined + takeA);
  std::copy(std::begin(joined), std::end(joined), destination);
  *outCount = takeA + takeB;
}

bool IsSpecialEventOfficer(int32_t officer) {
  static constexpr int32_t kOfficers[] = {3, 8, 10, 11, 12, 16, 19, 23, 24, 41, 52, 62, 75, 77, 81};
  return std::find(std::begin(kOfficers), std::end(kOfficers), officer) != std::end(kOfficers);
}

bool IsAdoptableBrother(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr || record->live.rank != kBrotherFriendship) return false;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetPlayerOfficerValue();
  // A negative influence is refused here because the comparison below would otherwise accept an
  // officer with the same negative value.
  if (!IsOfficer(player) || influence < 0) return false;
  if (GetOfficerInfluence(officer) != influence) return false;
  return !IsPlayerPartnerOfficer(officer) && officer != GetSecondOfficer(GetRealmPlayerRecord()) &&
         officer != kRealmOfficer1700 && officer != player;
}

// An empty list still has one page. Ten entries give (10 - 1) / 10 + 1 = 1 page, eleven give 2.
int32_t GetPageCount10(int32_t count) { return count <= 1 ? 1 : (count - 1) / 10 + 1; }

bool CompareOfficerStrengthScore(int32_t a, int32_t b) {
  if (!HasPerson(a) || !HasPerson(b)) return false;
  // Ascending order, with equal scores giving false. The scores are compared as unsigned, so a
  // negative score ranks above all the others.
  return static_cast<uint32_t>(GetOfficerStrengthScore(a)) < static_cast<uint32_t>(GetOfficerStrengthScore(b));
}

// ------------------------------------------------------------- land holders

bool SetLandHolderOfficer(int32_t land, int32_t officer) {
  const int32_t position = GetOfficerPosition(officer);
  // Only an officer of position 1 or 4 may take a land this way; PlaceLandHolder then still
  // refuses a land whose holder stands on it.
  if (position != kPositionRuler && position != kPositionLeader) return false;
  return PlaceLandHolder(land, officer);
}

bool SetLandHolderToRuler(int32_t influence, int32_t land) {
  const int32_t ruler = GetInfluenceRuler(influence);
  // The ruler's position is not asked for, so a ruler of position 7 can take a land here though
  // SetLandHolderOfficer would refuse it.
  if (!IsOfficer(ruler)) return false;
  return PlaceLandHolder(land, ruler);
}

// -------------------------------------- way of life and player officer flags

void AdoptPlayerWayoflife(int32_t way) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  if (way == -1) {
    // Giving up the way clears only the current value. The flags of ways taken before stay set, so
    // none of those can be adopted again through this routine, and the chronicle's copy keeps the
    // last way.
    player->valueByte = 0xFF;
    return;
  }
  // A way whose flag is already set changes nothing at all, which is where this routine differs
  // from RecordWayOfLife.
  if (way < 0 || way >= kWayOfLifeCount || TestValueBlockFlag(player, way)) return;
  SetValueBlockFlag(player, way, true);
  player->valueByte = static_cast<uint8_t>(way);
  // The chronicle's own copy, which its title shows.
  SetPlayerBlockField(&player->player, PLAYER_BLOCK_VALUE_E, way);
}

void RecordWayOfLife(int32_t way) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || way < 0 || way >= kWayOfLifeCount) return;
  // The flag and the current way change only the first time a way is recorded.
  if (!TestValueBlockFlag(player, way)) {
    SetValueBlockFlag(player, way, true);
    player->valueByte = static_cast<uint8_t>(way);
  }
  // Written on repeats as well, so the chronicle can show a way recorded earlier while valueByte
  // still holds another.
  SetPlayerBlockField(&player->player, PLAYER_BLOCK_VALUE_E, way);
}

void StoreEditOfficerFavouriteStratagems(int32_t officer) {
  if (officer < kFirstCreatedOfficer || officer > kLastCreatedOfficer) return;
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return;
  const StratagemTable* table = GetStratagemTable();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  std::array<int32_t, kStratagemRecordCount> weight{};
  std::array<int32_t, kStratagemRecordCount> order{};
  for (int32_t i = 0; i < kStratagemRecordCount; ++i) {
    const StratagemRecord* stratagem = GetStratagemRecord(table, i);
    const int32_t factor = stratagem != nullptr ? stratagem->bytes[kStratagemWeightByte] : 0;
    // The weight is the stratagem's factor times the player's counter for it. A factor below 1
    // gives weight 0, which can never become a favourite.
    weight[i] = factor >= 1 ? factor * GetCounter128(player, i) : 0;
    order[i] = i;
  }
  // Heaviest first. The stable sort leaves equal weights in index order, and ties that matter for
  // the fourth place are broken by the shuffle below.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return weight[a] > weight[b]; });
  auto weightAt = [&](int32_t position) { return weight[order[position]]; };
  // The tie group of the fourth place, k..u-1, is shuffled top-down so
  // that the fourth favourite among equals is drawn, not the lowest index.
  int32_t u = kFavouriteStratagems;
  while (u < kStratagemRecordCount && weightAt(u) == weightAt(kFavouriteStratagems - 1)) ++u;
  // Finds where the tie group starts. With sorted weights 9, 7, 5, 5, 5, 2 the fourth place weighs
  // 5, u stops at 5 and k at 2, so places 2 to 4 are shuffled while the stratagems of weight 9 and
  // 7 keep theirs. The search ends at u - 1 at the latest.
  int32_t k = 0;
  while (weightAt(k) != weightAt(u - 1)) ++k;
  // Only ids of equal weight change places, so the weight found at each position stays the same
  // for the loop below.
  ShuffleIds(u - k, order.data() + k);
  for (int32_t place = 0; place < kFavouriteStratagems; ++place) {
    // A place of weight 0 is stored as no favourite, so with fewer than four weighted stratagems
    // the remaining places are empty. The ids 0..127 fit the signed byte.
    record->master.byteGroup1[place] = weightAt(place) != 0 ? static_cast<int8_t>(order[place]) : kNoFavourite;
  }
}

int32_t GetStratagemStockValue(int32_t stratagem) {
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  if (record == nullptr) return 0;
  // Unlike the weights for the favourites, a negative factor is kept here and gives a negative
  // value, which sorts behind the stratagems of value 0.
  return GetCounter128(GetRealmPlayerRecord(), stratagem) * static_cast<int32_t>(record->bytes[kStratagemWeightByte]);
}

bool CompareStratagemStockValue(const int32_t* left, const int32_t* right) {
  if (left == nullptr || right == nullptr) return false;
  // Larger values come first, and equal ones give false in both directions, as a sort needs.
  return GetStratagemStockValue(*left) > GetStratagemStockValue(*right);
}

void SetPlayerOfficerFlag128(int32_t bit) {
  if (GetRealmPlayerRecord() == nullptr) return;
  OfficerRecord* record = GetRealmOfficer(GetPlayerOfficerIndex());
  // Sets the flag in the officer's live part, the same kind of flag that the stratagem shop tests
  // to leave out what is already known. A bit once set is not cleared here.
  if (record != nullptr) SetOfficerFlag128(&record->live, bit, true);
}

// ------------------------------------------------------- campaign readiness

bool IsInfluenceTargetReady(int32_t influence) {
  if (!IsOfficer(GetInfluenceRuler(influence))) return false;
  const InfluenceState* plan = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence));
  if (plan == nullptr) return false;
  // Influences other than the player's are ready as soon as their second count is not zero.
  if (influence != GetPlayerOfficerValue()) return plan->counts[1] != 0;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // The player's influence is ready only while its first count equals the calendar's month count,
  // so the readiness lapses when the month count moves on.
  return calendar != nullptr && plan->counts[0] == calendar->monthCount;
}

// ----------------------------------------------------------- battle results

void ApplyBattleFundsChanges(const BattleOutcomeRecord* outcome) {
  if (outcome == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  for (const auto& side : outcome->sides) {
    for (const BattleOutcomeEntry& entry : side) {
      OfficerRecord* record = GetRealmOfficer(entry.officer);
      if (record == nullptr) continue;
      // An officer of position 9 has no influence funds to share in: the player gets the amount in
      // its own counters, and other such officers change nothing.
      if (record->live.officerClass == kPositionNone) {
        if (entry.officer == player) AddClampedCounterSecond(&record->live.counters, entry.amount);
        continue;
      }
      if (!OfficerHasPerson(record)) continue;
      // The amount goes to the influence the officer serves now. Several entries of one influence
      // are added one after another, each addition clamped by itself.
      CounterBlock* funds = InfluenceFunds(record->live.influence);
      if (funds != nullptr) AddClampedCounterSecond(funds, entry.amount);
    }
  }
}

// ------------------------------------------------------ battle member slots

namespace {

// An entry of -1 is an empty place. Each fill overwrites every entry, also with ids that are no
// officers, so nothing of an earlier choice remains.
int32_t g_currentBattleMembers[kBattleSelectMembers] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

void ClearBattleResultSlots(BattleResultSlots* slots) {
  if (slots == nullptr) return;
  for (int32_t side = 0; side < kBattleResultSides; ++side) {
    // Officers and values use -1 for an empty slot, so a value of 0 stays a real value; the flags
    // are cleared to 0.
    std::fill_n(slots->officers[side], kBattleResultSlots, -1);
    std::fill_n(slots->values[side], kBattleResultSlots, -1);
    std::fill_n(slots->flags[side], kBattleResultSlots, uint8_t{0});
  }
}

void FillBattleMemberSlots(const int32_t officers[kBattleSelectMembers], int16_t values[kBattleSelectMembers],
                           BattleMemberDisplay* display) {
  if (officers == nullptr || values == nullptr || display == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  display->playerSlot = -1;
  for (int32_t i = 0; i < kBattleSelectMembers; ++i) {
    const int32_t officer = officers[i];
    g_currentBattleMembers[i] = officer;
    // `values` is read as well as written: a place without an officer keeps the number the caller
    // passed in, and that number is still copied to the display below.
    if (IsOfficer(officer)) {
      // The value is held to the 16-bit range before the cast; 40,000 is stored as 32,767 rather
      // than wrapping to a negative number.
      values[i] = static_cast<int16_t>(std::clamp(GetOfficerBandedValue10(officer), INT16_MIN, INT16_MAX));
      // Only the first place that holds the player counts; playerSlot stays -1 when the player is
      // not among the members.
      if (officer == player && display->playerSlot < 0) display->playerSlot = i;
    }
    display->values[0][i] = values[i];
    display->values[1][i] = values[i];
  }
  display->counters[0] = 0;
  display->counters[1] = 0;
}

const int32_t* GetCurrentBattleMembers() { return g_currentBattleMembers; }

void CopyBattleMemberSlots(int32_t officers[kBattleResultSlots], int32_t values[kBattleResultSlots],
                           const int32_t* source, int32_t outPair[2]) {
  if (officers != nullptr) {
    std::fill_n(officers, kBattleResultSlots, -1);
    // The result array has to be at least as long as the member list; the places after the members
    // keep the -1 filled in above.
    std::copy_n(g_currentBattleMembers, kBattleSelectMembers, officers);
  }
  if (values != nullptr) {
    std::fill_n(values, kBattleResultSlots, 0);
    if (source != nullptr) std::copy_n(source, kBattleSelectMembers, values);
  }
  if (outPair != nullptr) {
    // `source` holds one value per member followed directly by this pair, so it needs
    // kBattleSelectMembers + 2 entries.
    outPair[0] = source != nullptr ? source[kBattleSelectMembers] : -1;
    outPair[1] = source != nullptr ? source[kBattleSelectMembers + 1] : -1;
  }
}

void InitCommandRequestSlots(CommandRequestSlots* record) {
  if (record != nullptr) std::fill_n(record->requests, kCommandRequestSlots, -1);
}

// ------------------------------------------------------ weapon and land lists

int32_t ListUnownedWeapons(int32_t* out, int32_t type, int32_t grade) {
  WeaponTable* table = GetWeaponTable();
  if (out == nullptr || table == nullptr) return 0;
  // The unsigned casts here and for the grade reject negative arguments together with those that
  // are too large.
  if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(kWeaponTypes)) return 0;
  if (static_cast<uint32_t>(grade) >= static_cast<uint32_t>(kWeaponGrades)) return 0;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  int32_t count = 0;
  for (int32_t id = 0; id < kUnownedWeaponIdLimit; ++id) {
    const WeaponRecord* weapon = GetWeaponRecord(table, id);
    if (GetWeaponType(weapon) != type || GetWeaponGrade(weapon) != grade) continue;
    // A weapon without the listed flag stays out even when the player lacks it. Ids come out in
    // ascending order, and `out` needs room for every match because no capacity is passed.
    if (!TestWeaponRecordFlag(weapon, kWeaponListedFlag) || TestOwnedWeapon(player, id)) continue;
    out[count++] = id;
  }
  return count;
}

void ListLandFeatures(LandFeatureList* element) {
  if (element == nullptr) return;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), element->land);
  const LandRecord* land = GetLandRecord(element->land);
  if (side == nullptr || land == nullptr) return;
  // The count is stored before it is checked, so with a count outside 1..kLandFeatureSlots the
  // caller sees that number and the features stay unwritten.
  element->count = side->byte12;
  if (element->count < 1 || element->count > kLandFeatureSlots) return;
  // Bounded by the array as well as the count: with the count alone GCC 12
  // at -O3 takes the unrolled loop for a write past the array
  // (-Wstringop-overflow), though the count was checked above.
  for (int32_t i = 0; i < kLandFeatureSlots && i < element->count; ++i) {
    // The byte is read as signed, so 255 comes out as -1.
    element->features[i] = static_cast<int8_t>(GetLandByte(land, i));
  }
}

// ------------------------------------------------------------- small helpers

const char* GetRealmTextRow2190(int32_t n) {
  // Rows 0..399 map to the system texts 2190..2589; 400 and any negative number give the empty
  // text.
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmTextRows)) return kEmptyText;
  return GetSystemText(kRealmTextBase + n);
}

bool SetTwoChoiceSelection(uint8_t* choices, bool flag) {
  if (choices != nullptr) {
    // Exactly one of the two choices is set: the second for a true flag, the first for a false
    // one. The return value is true when the first is chosen and does not depend on `choices`.
    choices[0] = flag ? 0 : 1;
    choices[1] = flag ? 1 : 0;
  }
  return !flag;
}

void ClearRealmTable5(RealmTable5* block) {
  if (block == nullptr) return;
  // Of the first record only value16 is cleared; its group keeps its contents, unlike the groups
  // of the records after it.
  block->records[0].value16 = 0;
  for (int32_t i = 1; i < kRealmTable5Records; ++i) {
    RealmTable5Record& record = block->records[i];
    std::memset(record.group.bytes, 0, sizeof record.group.bytes);
    record.group.words[0] = 0;
    record.value16 = 0;
  }
  std::fill(std::begin(block->tail), std::end(block->tail), 0u);
}

void ClearInfluenceIncomeTable(CounterBlock* table) {
  if (table == nullptr) return;
  std::fill(table, table + kInfluenceIncomeEntries, CounterBlock{0, 0, 0});
}

namespace {

// Parameter rows of the income rules.
constexpr int32_t kLevelDivisorRow = 153;
constexpr int32_t kAllowanceRow = 165;       // 165..167: amounts 0, 2, 1
constexpr int32_t kBandAllowanceRow = 168;   // 168..170: the same for a band
constexpr int32_t kFacility6Row = 172;
constexpr int32_t kFacility5Row = 173;
constexpr int32_t kFacility4Row = 174;
constexpr int32_t kHighOrderRow = 208;
constexpr int32_t kLowOrderRow = 209;
constexpr int32_t kHighOrder = 10;
constexpr int32_t kLowOrder = -11;
constexpr int32_t kIncomeFacilitySlots = 2;

// The level factor 1 - level / (row 153 / 1000), not below 0, in single
// precision. A table without row 153 gives the quotient of a division by
// zero: +inf for a developed land (factor 0) and NaN for an undeveloped
// one, whose products are then never stored (the amounts keep their
// values). Both are formed here without dividing by zero.
float LevelFactor(int32_t level) {
  const float divisor = GetParameterA(kLevelDivisorRow);
  float factor;
  if (divisor != 0.0f) {
    // With a divisor of 100, level 25 gives 0.75, and level 120 gives -0.2, which the last line
    // raises to 0.
    factor = 1.0f - static_cast<float>(level) / divisor;
  } else {
    factor = level == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
  }
  // NaN compares false with 0, so it passes through to the caller instead of turning into 0.
  return factor < 0.0f ? 0.0f : factor;
}

// One land's income before it goes to its holder's influence. The land
// side record starts with the land's base income (amounts 0, 1, 2); the
// land record's first two bytes after the holder are its facility slots,
// its signed byte the order value and the byte after it the development
// level.
Purse LandIncome(int32_t land) {
  Purse income{0, 0, 0};
  const LandSideRecord* side = GetRealmTable2Record(GetRealmTable2(), land);
  const LandRecord* record = GetLandRecord(land);
  if (side == nullptr || record == nullptr) return income;
  Purse base{};
  std::memcpy(&base, side->head, sizeof(base));
  AddPurseTo(&base, &income);
  for (int32_t slot = 0; slot < kIncomeFacilitySlots; ++slot) {
    // Each of the kinds 4, 5 and 6 raises a different amount by its parameter row, and the same
    // kind in both slots pays twice.
    switch (GetLandByte(record, slot)) {
      case 6: AddClampedMoney(&income, GetParameterAInt(kFacility6Row)); break;
      case 5: AddClampedCounterThird(&income, GetParameterAInt(kFacility5Row)); break;
      case 4: AddClampedCounterSecond(&income, GetParameterAInt(kFacility4Row)); break;
      default: break;
    }
  }
  // Scaling comes after the facilities, so their yield shrinks with the level too: a base of 100
  // and a facility's 50 at a factor of 0.8 give 120. The mask reads the level as 0..255.
  ScaleCounterBlock(&income, LevelFactor(GetLandTrailingByte(record) & 0xFF));
  const int32_t order = GetLandAdjustment(record);
  // The rows are percentages, so 150 multiplies the income by about 1.5. An order of -10..9 leaves
  // the income alone, and no order meets both conditions.
  if (order >= kHighOrder) ScaleCounterBlock(&income, GetParameterA(kHighOrderRow) * 0.01f);
  if (order <= kLowOrder) ScaleCounterBlock(&income, GetParameterA(kLowOrderRow) * 0.01f);
  return income;
}

}  // namespace

void ComputeInfluenceIncomes(CounterBlock* table) {
  if (table == nullptr) return;
  ClearInfluenceIncomeTable(table);
  for (int32_t land = 0; land < kLandCount; ++land) {
    const int32_t influence = GetLandHolderInfluence(land);
    // A land without an influence, or with one beyond the table, pays nobody; the test also guards
    // the index used below.
    if (influence < 0 || influence >= kInfluenceIncomeEntries) continue;
    const Purse income = LandIncome(land);
    AddPurse(&income, &table[influence]);
  }
  for (int32_t influence = 0; influence < kInfluenceIncomeEntries; ++influence) {
    // An influence without a ruler gets no allowance but keeps the income of its lands.
    if (!IsOfficer(GetInfluenceRuler(influence))) continue;
    const int32_t row = IsRulerPosition7(influence) ? kBandAllowanceRow : kAllowanceRow;
    // The rows store the last two amounts in swapped order: for row 165 the amounts come from rows
    // 165, 167 and 166, for a band from 168, 170 and 169. The allowance is added after the lands,
    // so level and order do not scale it.
    const CounterBlock allowance{GetParameterAInt(row), GetParameterAInt(row + 2), GetParameterAInt(row + 1)};
    AddPurse(&allowance, &table[influence]);
  }
}
