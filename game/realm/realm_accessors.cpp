/*
 * Reads and changes single fields of the realm's shared tables, and builds the compound answers
 * (counts, land sets, capitals, levels) from those small reads. The links run from a land to its
 * holding officer, from an officer to an influence, and from an influence to its ruling officer;
 * the larger queries follow them through the smaller getters. No results are cached here, so a new
 * holder, influence or ruler shows in the next query without a refresh. Setters write straight
 * into the shared records, so a write made before the tables exist is dropped, not kept for later.
 */
#include "game/realm/realm_accessors.h"

#include <algorithm>
#include <cstring>

#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/work_record28.h"
#include "game/data/tables/text_tables.h"

namespace {

// The unsigned cast folds two tests into one: -1 becomes 4294967295, which is not below 40, so
// negative values fail together with those past the end.
bool IsInfluenceIndex(int32_t influence) {
  return static_cast<uint32_t>(influence) < static_cast<uint32_t>(kRealmInfluenceCount);
}
bool IsLandIndex(int32_t land) { return static_cast<uint32_t>(land) < static_cast<uint32_t>(kLandCount); }

// A missing table and a bad index both come back as null, so the influence getters below need only
// one test before they read a field.
const InfluenceRecord* Influence(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr || !IsInfluenceIndex(influence)) return nullptr;
  return GetInfluenceRecord(table, influence);
}

LandRecord* Land(int32_t land) {
  LandTable* table = GetLandTable();
  if (table == nullptr || !IsLandIndex(land)) return nullptr;
  return GetLandRecord(table, land);
}

// The officer's record when it has a person, else null.
const OfficerRecord* PersonRecord(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

// Walks the officer table once and hands `test` the live block only. Officers without a person are
// dropped before `test` runs, so the callers' conditions need not repeat that check. The upper
// bound is inclusive because kLastOfficer is itself a valid index.
template <typename Test>
int32_t CountOfficers(Test test) {
  const OfficerTable* table = GetOfficerTable();
  if (table == nullptr) return 0;
  int32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = GetOfficerRecord(table, officer);
    if (OfficerHasPerson(record) && test(record->live)) ++count;
  }
  return count;
}

}  // namespace

// ----------------------------------------------------------------- officers

OfficerRecord* GetRealmOfficer(int32_t officer) {
  if (!IsOfficer(officer)) return nullptr;
  return GetOfficerRecord(GetOfficerTable(), officer);
}

bool IsOfficerInPlay(int32_t officer) { return IsOfficerPersonActive(GetRealmOfficer(officer)); }

bool IsOfficer1700InPlay() { return IsOfficerInPlay(kRealmOfficer1700); }

OfficerRecord* GetOfficer1700Record() { return GetRealmOfficer(kRealmOfficer1700); }

// The answer -1 covers both an officer without a person and one who serves nobody; a caller that
// must tell them apart has to look at the record.
int32_t GetOfficerInfluence(int32_t officer) {
  const OfficerRecord* record = PersonRecord(officer);
  return record != nullptr ? record->live.influence : -1;
}

void SetOfficerInfluence(int32_t officer, int32_t influence) {
  // -1 is let through on purpose as the one value outside the index range: it is how an officer is
  // taken out of its influence.
  if (influence != -1 && !IsInfluenceIndex(influence)) return;
  if (PersonRecord(officer) == nullptr) return;
  // PersonRecord gives a read-only record, so the write looks the officer up again for a writable
  // one. The narrowing loses nothing, since -1..39 fits a signed byte.
  GetRealmOfficer(officer)->live.influence = static_cast<int8_t>(influence);
}

int32_t GetOfficerStoredValueBand(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.byte25 : -1;
}

int32_t GetOfficerPosition(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.officerClass : -1;
}

// Only the officer index is checked. The position is narrowed to a signed byte, so the caller must
// pass a value that fits one.
void SetOfficerPosition(int32_t officer, int32_t position) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record != nullptr) record->live.officerClass = static_cast<int8_t>(position);
}

int32_t GetOfficerLand(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.extra : -1;
}

void SetOfficerLand(int32_t officer, int32_t land) {
  // Unlike SetOfficerInfluence, this refuses -1, so an officer's land can be changed here but not
  // cleared.
  if (!IsLandIndex(land) || PersonRecord(officer) == nullptr) return;
  GetRealmOfficer(officer)->live.extra = static_cast<int8_t>(land);
}

int32_t GetOfficerLinkedOfficer(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.link : -1;
}

int32_t GetOfficerRulerOfInfluence(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // Reads the stored byte directly instead of calling GetOfficerInfluence, which would answer -1
  // for an officer without a person.
  const int32_t influence = record != nullptr ? record->live.influence : -1;
  return IsInfluenceIndex(influence) ? GetInfluenceRuler(influence) : -1;
}

int32_t GetOfficerPersonalValue(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // This test comes before the player comparison, so an index out of range gets -1 even if it
  // equals what the player record holds as its officer.
  if (record == nullptr) return -1;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The player's way of life changes with the realm's events; the copy in
  // the officer record keeps the one the officer started with.
  if (player != nullptr && GetRealmPlayerOfficer(player) == officer) return static_cast<int8_t>(player->valueByte);
  return record->master.byteG;
}

int32_t GetOfficerStrengthScore(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return 0;
  // A negative amount is raised to 0 first, so it cannot win the minimum below. For example, a
  // scaled stat of 70 gives 700: with 450 troops the score is 450, with 900 it is 700.
  const int32_t troops = record->live.counters.counter1 > 0 ? record->live.counters.counter1 : 0;
  const int32_t scaled = 10 * GetOfficerScaledStat(officer);
  return scaled < troops ? scaled : troops;
}

// --------------------------------------------------------------- influences

int32_t CountInfluenceOfficers(int32_t influence) {
  // The range test does more than save a walk: officers who serve nobody hold -1, so without it a
  // query for -1 would count all of them.
  if (!IsInfluenceIndex(influence)) return 0;
  return CountOfficers([influence](const OfficerStateBlock& live) { return live.influence == influence; });
}

int32_t CountInfluenceOfficersInPlay(int32_t influence) {
  if (!IsInfluenceIndex(influence)) return 0;
  // State 1 together with the person test inside CountOfficers is the same condition that
  // IsOfficerInPlay stands for.
  return CountOfficers(
      [influence](const OfficerStateBlock& live) { return live.influence == influence && live.state == 1; });
}

int32_t CountInfluencePosition4Officers(int32_t influence) {
  if (!IsInfluenceIndex(influence)) return 0;
  return CountOfficers(
      [influence](const OfficerStateBlock& live) { return live.influence == influence && live.officerClass == 4; });
}

// The leader is returned as stored and may be no valid officer, so callers test it with IsOfficer
// or PersonRecord before relying on it.
int32_t GetInfluenceRuler(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? record->leader : -1;
}

int32_t GetInfluenceOfficer2(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? record->second : -1;
}

int32_t GetInfluenceOfficer4(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? record->third : -1;
}

int32_t GetInfluenceTargetLand(int32_t influence) {
  constexpr int32_t kTargetLandByte = 1;
  const InfluenceRecord* record = Influence(influence);
  // An influence without a valid ruler counts as unused, so whatever land byte its record still
  // holds is not reported.
  if (record == nullptr || !IsOfficer(record->leader)) return -1;
  return GetInfluenceLandByte(&record->state, kTargetLandByte);
}

int32_t GetInfluenceCampaignStrength(int32_t influence) {
  const InfluenceRecord* record = Influence(influence);
  return record != nullptr ? static_cast<int32_t>(record->state.value) : 0;
}

// The capital is not stored anywhere: it is wherever the ruler's land byte points, so
// SetOfficerLand on a ruler moves the capital too. A byte that names no land, such as 30, becomes
// -1 here, although GetOfficerLand returns it as it is.
int32_t GetInfluenceCapitalLand(int32_t influence) {
  const int32_t ruler = GetInfluenceRuler(influence);
  if (PersonRecord(ruler) == nullptr) return -1;
  const int32_t land = GetOfficerLand(ruler);
  return IsRealmLand(land) ? land : -1;
}

int32_t GetValueBand5(int32_t value) {
  // Unsigned on both sides: a negative value is past every threshold.
  const auto v = static_cast<uint32_t>(value);
  // The first row above the value wins, so the bands are meaningful only while the four rows
  // ascend. With rows of 100, 200, 300 and 400, a value of 199 gives band 1, while 200 is no
  // longer below the second row and gives band 2; -1 gives 4.
  for (int32_t band = 0; band < 4; ++band) {
    if (v < static_cast<uint32_t>(GetParameterAInt(kValueBandFirstRow + band))) return band;
  }
  return 4;
}

bool IsRulerPosition7(int32_t influence) {
  const int32_t ruler = GetInfluenceRuler(influence);
  return PersonRecord(ruler) != nullptr && GetOfficerPosition(ruler) == 7;
}

int32_t GetVagabondBandLand(int32_t influence) {
  const int32_t ruler = GetInfluenceRuler(influence);
  if (!IsOfficer(ruler) || !IsRulerPosition7(influence)) return -1;
  // The land byte is passed on without the land range test that GetInfluenceCapitalLand applies,
  // so callers must check it before using it as an index.
  return GetOfficerLand(ruler);
}

int32_t FindUnusedInfluence() {
  // Needed because GetInfluenceRuler answers -1 when there is no table, which would make influence
  // 0 look free.
  if (GetInfluenceTable() == nullptr) return -1;
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    if (!IsOfficer(GetInfluenceRuler(influence))) return influence;
  }
  return -1;
}

int32_t CountInfluenceLands(int32_t influence) {
  // Lands without a holder, or whose holder serves nobody, answer -1 in the loop below; this test
  // keeps a query for -1 from counting them.
  if (!IsInfluenceIndex(influence)) return 0;
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) count += GetLandHolderInfluence(land) == influence ? 1 : 0;
  return count;
}

namespace {

// The entry lies in the holder's own record, so the relation has a direction: (a, b) and (b, a)
// are two separate entries and may differ. `other` is checked before it is used as an index into
// the relations array.
const RelationEntry* Relation(int32_t holder, int32_t other) {
  const InfluenceRecord* record = Influence(holder);
  if (record == nullptr || !IsInfluenceIndex(other)) return nullptr;
  return &record->relations[other];
}

}  // namespace

int32_t GetInfluenceAllianceTerm(int32_t holder, int32_t other) {
  const RelationEntry* entry = Relation(holder, other);
  return entry != nullptr ? entry->byte2 : 0;
}

int32_t GetInfluenceGoodwill(int32_t holder, int32_t other) {
  const RelationEntry* entry = Relation(holder, other);
  // The byte is reinterpreted as signed, so a stored 246 reads as a goodwill of -10.
  return entry != nullptr ? static_cast<int8_t>(entry->byte3) : 0;
}

int32_t GetInfluenceRelation(int32_t a, int32_t b) {
  const RelationEntry* entry = Relation(a, b);
  return entry != nullptr ? entry->relation : 0;
}

// -------------------------------------------------------------------- lands

int32_t GetLandHolder(int32_t land) {
  const LandRecord* record = Land(land);
  return record != nullptr ? record->rulingOfficer : -1;
}

void SetLandHolder(int32_t land, int32_t officer) {
  LandRecord* record = Land(land);
  // An invalid officer, -1 included, is refused, so this can pass a land to another officer but
  // cannot leave it without a holder.
  if (record != nullptr && IsOfficer(officer)) record->rulingOfficer = static_cast<int16_t>(officer);
}

// The answer -1 has three causes: the land has no valid holder, the holder has no person, or the
// holder serves nobody.
int32_t GetLandHolderInfluence(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) ? GetOfficerInfluence(holder) : -1;
}

int32_t GetLandHolderRuler(int32_t land) {
  const int32_t influence = GetLandHolderInfluence(land);
  return IsInfluenceIndex(influence) ? GetInfluenceRuler(influence) : -1;
}

// The range test also guards the shift, which is undefined for a negative count or one of 32 and
// more. Land 5, for example, gives 32.
uint32_t RealmLandBit(int32_t land) { return IsRealmLand(land) ? 1u << land : 0u; }

uint32_t GetLandsHeldBy(int32_t officer) {
  uint32_t lands = 0;
  // The officer test sits in the loop condition, so an invalid officer ends the walk before the
  // first land. Without it, -1 would match lands whose stored holder is -1.
  for (int32_t land = 0; IsOfficer(officer) && land < kLandCount; ++land) {
    if (GetLandHolder(land) == officer) lands |= RealmLandBit(land);
  }
  return lands;
}

uint32_t GetLandsOfInfluence(int32_t influence) {
  uint32_t lands = 0;
  // Tested in the loop condition for the same reason as in GetLandsHeldBy: an influence of -1
  // would otherwise collect the lands that belong to no influence.
  for (int32_t land = 0; IsRealmInfluence(influence) && land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) == influence) lands |= RealmLandBit(land);
  }
  return lands;
}

// ------------------------------------------------------- the player record

void SetPlayerOfficer(int32_t officer) { SetRealmPlayerOfficer(GetRealmPlayerRecord(), officer); }

int32_t GetPlayerLand() {
  const int32_t officer = GetPlayerOfficerIndex();
  return IsOfficer(officer) ? GetOfficerLand(officer) : -1;
}

bool IsSecondOfficer(int32_t officer) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr && GetSecondOfficer(player) == officer;
}

void SetSecondOfficer(int32_t officer) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || !IsOfficer(officer)) return;
  // This is the two-argument overload that works on the record, not a recursive call. The steps
  // after it run even when the officer is already the second officer, so repeating the call
  // empties the list and renews the stamp.
  SetSecondOfficer(player, static_cast<int16_t>(officer));
  for (int16_t& entry : player->officerList) entry = -1;
  // The month counter is cut to 16 bits here, so compare the stamp with a counter reduced in the
  // same way.
  player->word = static_cast<uint16_t>(GetMonthCounter());
}

int32_t CountPlayerInfluenceLands() {
  const int32_t influence = GetPlayerOfficerValue();
  // Testing for 0 or more is enough, because GetPlayerOfficerValue has already turned everything
  // outside the influence range into -1.
  return influence >= 0 ? CountInfluenceLands(influence) : 0;
}

int32_t GetPlayerOfficerValue() {
  const int32_t influence = GetOfficerInfluence(GetPlayerOfficerIndex());
  return IsInfluenceIndex(influence) ? influence : -1;
}

int32_t GetPartnerSlot(int32_t slot) { return GetOfficerPairEntry(GetRealmPlayerRecord(), slot); }

bool HasPartnerInPlay() {
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    if (IsOfficerInPlay(GetPartnerSlot(slot))) return true;
  }
  return false;
}

bool IsPlayerPartnerOfficer(int32_t officer) {
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    const int32_t partner = GetPartnerSlot(slot);
    // The IsOfficer test keeps an empty slot of -1 from matching when the caller itself asks about
    // -1.
    if (IsOfficer(partner) && partner == officer) return true;
  }
  return false;
}

// Counts roles, not different people, and ranges from 0 to 4: an officer who is both second
// officer and a partner adds 2.
int32_t CountPlayerCircleInPlay() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return 0;
  int32_t count = IsOfficerInPlay(GetSecondOfficer(player)) ? 1 : 0;
  count += IsOfficer1700InPlay() ? 1 : 0;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) count += IsOfficerInPlay(GetPartnerSlot(slot)) ? 1 : 0;
  return count;
}

bool HasPlayerCircleInPlay() { return CountPlayerCircleInPlay() != 0; }

// ------------------------------------------------------------- the calendar

int32_t GetMonthCounter() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  return calendar != nullptr ? calendar->monthCount : 0;
}

int32_t GetSeason() {
  // The counter is turned into a month index first, and the season depends on that index alone.
  // Counter 1 has index 0 and falls in winter; counter 3 has index 2 and opens spring.
  return GetRealmSeasonOfMonth(GetRealmMonthIndex(GetMonthCounter()));
}

RealmCalendarSlot* GetLandSlot(int32_t n) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmLandSlots)) return nullptr;
  // The flat number is split into land and slot. With 8 slots per land, n = 19 is slot 3 of land
  // 2.
  return &calendar->slots[n / kRealmCalendarSlotsPerLand][n % kRealmCalendarSlotsPerLand];
}

int32_t GetMonthsPerPeriod() {
  static constexpr int32_t kMonthsByClass[] = {12, 12, 12, 6, 4, 4};
  constexpr int32_t kClasses = static_cast<int32_t>(sizeof kMonthsByClass / sizeof kMonthsByClass[0]);
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // A missing calendar is given class 6, one past the end of the table, so it takes the same
  // 12-month fallback as an unknown class.
  const int32_t turnLengthClass = calendar != nullptr ? calendar->setting : kClasses;
  return turnLengthClass < kClasses ? kMonthsByClass[turnLengthClass] : 12;
}

int32_t GetRealmProgressLevel(int32_t* monthsIntoPeriod) {
  const int32_t months = GetMonthCounter();
  const int32_t period = GetMonthsPerPeriod();
  // The remainder follows the months alone, even when the lands decide the level returned. The
  // division is defined because GetMonthsPerPeriod answers only 4, 6 or 12.
  if (monthsIntoPeriod != nullptr) *monthsIntoPeriod = months % period;
  // Multiplying before halving keeps the odd land: 5 lands give 15 / 2 = 7. With 30 months elapsed
  // in 12-month periods, the months give just 2, so the level is 7; 24 lands would give 36, which
  // the cap cuts to 30.
  const int32_t byLands = 3 * CountPlayerInfluenceLands() / 2;
  return std::min(std::max(months / period, byLands), kRealmProgressLevelMax);
}

int32_t GetStageLevel(int32_t stage) {
  constexpr int32_t kFirstRealmStage = 40;
  constexpr int32_t kLastRealmStage = 119;
  if (stage < kFirstRealmStage || stage > kLastRealmStage) return 0;
  // The field reads -1 for a byte outside 0..31: such a stage has no level.
  const int32_t level = GetStageField(GetStageInfoRecord(GetStageInfoTable(), stage), STAGE_BYTE3);
  // Must return before the formula below, which would otherwise give such a stage the realm's
  // progress level.
  if (level < 0) return 0;
  const int32_t progress = GetRealmProgressLevel();
  // A strong stage stays ahead of a young realm, and later the realm's progress takes over. With a
  // level byte of 20, progress 8 gives 10 + 2 = 12, while progress 24 gives 24 because 10 + 6 = 16
  // is smaller.
  return std::clamp(std::max(progress, level / 2 + progress / 4), 0, kRealmProgressLevelMax);
}

// ------------------------------------------------- the definition tables

static_assert(sizeof(RealmTable6) == kRealmRecord64Rows * sizeof(StrategyEventRecord));
// The table's own lookup refuses rows outside 0..kRealmRecord64Rows - 1.
StrategyEventRecord* GetRealmRecord64(int32_t row) { return GetStrategyEventRecord(GetRealmTable6(), row); }

// The game state keeps the way-of-life rows as the records of table 0 of the
// realm master file; its second flag word is the position mask.
int32_t GetWayOfLifePositionMask(int32_t row) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  return record != nullptr ? record->flagsB : 0;
}

int32_t GetWayOfLifeKind(int32_t row) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  // The none answer is -1 here, not 0 as in the neighbouring getters, so a missing row can be told
  // from kind 0.
  return record != nullptr ? record->tail[0] : -1;
}

int32_t GetWayOfLifeGrowthBonus(int32_t row) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  return record != nullptr ? record->bytes[0] : 0;
}

int32_t GetWayOfLifeMeritFlags(int32_t row) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  return record != nullptr ? record->bytes[1] : 0;
}

int32_t GetWayOfLifeTrait(int32_t row, WAY_OF_LIFE_TRAIT_ID trait) {
  const StrategyEventRecord* record = GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), row);
  if (record == nullptr) return 0;
  // The last branch takes every trait id other than the first two, so a new enum value would read
  // byte30 until it gets its own case.
  const int32_t value = trait == WAY_OF_LIFE_RECRUIT_TRAIT  ? record->bytes[2]
                        : trait == WAY_OF_LIFE_RULING_TRAIT ? record->bytes[3]
                                                            : record->byte30;
  // Larger stored values are capped rather than rejected: 7 reads as 5.
  return value > 5 ? 5 : value;
}

int32_t GetLifeTitlePositionMask(int32_t title) {
  const WorkRecord28* record = GetWorkRecord28(static_cast<const WorkRecord28Table*>(GetWorkRecord28Table()), title);
  return record != nullptr ? record->flags : 0;
}

bool IsStrategyEventDefined(int32_t event) {
  constexpr uint16_t kNoEventWord = 1000;
  const RealmTable14Record* entry = GetRealmTable14Record(GetRealmTable14(), event);
  if (entry == nullptr) return false;
  uint16_t word;
  // The entry is a plain byte array, so the word is copied out instead of read through a cast
  // pointer, which could break alignment and aliasing rules. As the word is unsigned, 999 counts
  // as defined while 1000 and 65535 do not.
  std::memcpy(&word, entry->bytes, sizeof word);
  return word < kNoEventWord;
}

bool IsUnlockRecordSet(int32_t n) { return GetSceneFlag(n) != 0; }

int32_t GetSceneFlag(int32_t n) {
  ForceSlotTable* table = GetForceSlotTable();
  if (table == nullptr || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmUnlockRecords)) return 0;
  return GetForceSlotAchieved(GetForceSlotRecord(table, n));
}

void MarkUnlockRecord(int32_t n) {
  ForceSlotTable* table = GetForceSlotTable();
  // The same bounds as in GetSceneFlag, tested before the row is looked up, so each record that
  // can be marked can also be read back.
  if (table == nullptr || static_cast<uint32_t>(n) >= static_cast<uint32_t>(kRealmUnlockRecords)) return;
  MarkForceSlotAchieved(GetForceSlotRecord(table, n));
}

// ------------------------------------------------------------ officer levels

bool SetOfficerLevel(int32_t officer, int32_t level) {
  OfficerRecord* record = GetRealmOfficer(officer);
  // The officer is checked here, while judging the level is left to CopyOfficerLevel, whose result
  // is passed on. Callers should test it, since a refusal is reported in no other way.
  return record != nullptr && CopyOfficerLevel(&record->live, level);
}

// ------------------------------------------------------- checked lookups

bool IsRealmInfluence(int32_t influence) { return IsInfluenceIndex(influence); }
bool IsRealmLand(int32_t land) { return IsLandIndex(land); }

InfluenceRecord* GetInfluenceRecord(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  // Calls the two-argument overload, which takes the table. Unlike the file's internal Influence
  // helper, this hands out a writable record, so changes through it reach the shared state.
  return table != nullptr && IsInfluenceIndex(influence) ? GetInfluenceRecord(table, influence) : nullptr;
}

InfluenceRecord* GetRealmInfluence(int32_t influence) { return GetInfluenceRecord(influence); }

RealmTable2Record* GetLandSideRecord(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }

// The writable counterpart of PersonRecord, for callers outside this file.
OfficerRecord* GetRealmPersonOfficer(int32_t officer) {
  OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

int32_t LandLevelAfter(int32_t land, int32_t amount) {
  const LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return 0;
  // Entry 153 is an exclusive limit, so the highest level is one below it. Raising the result to
  // at least 0 keeps the clamp below valid, as its upper bound must not be under its lower one.
  // The same row is GetValueBand5's last threshold, so while it is positive a level limited here
  // stays out of band 4.
  const int32_t top = std::max(GetParameterAInt(153) - 1, 0);
  // Added in 64 bits so that a very large amount cannot overflow before the limits apply.
  const int64_t value = static_cast<int64_t>(record->bytes[0]) + amount;
  // The cap of 255 is what the stored byte can hold. With entry 153 at 100, level 95 plus 10 gives
  // 99 and level 95 minus 200 gives 0. A stored level above the top is pulled down even by an
  // amount of 0.
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::min(top, 255)));
}

int32_t RaiseLandLevel(int32_t land, int32_t amount) {
  LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return 0;
  // Uses the preview function itself, so the forecast and the change cannot drift apart. The
  // result is already within 0..255, so the cast loses nothing.
  record->bytes[0] = static_cast<uint8_t>(LandLevelAfter(land, amount));
  return record->bytes[0];
}

const char* FormatInfluenceName(int32_t influence) {
  constexpr int32_t kNoInfluenceRow = 23;
  if (influence < 0 || influence >= kRealmInfluenceCount) return GetSystemText(kNoInfluenceRow);
  const InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
  // A missing record is given name id -1, which sends it down the same path as an influence
  // without a name of its own.
  const int32_t nameId = record != nullptr ? record->nameId : -1;
  if (nameId >= 0 && nameId < kInfluenceNameIdLimit) return GetInfluenceName(nameId);
  // The ruler may be no valid officer, as in an unused influence; GetRealmOfficer then gives null,
  // so GetOfficerName must go on accepting null.
  return GetOfficerName(GetRealmOfficer(GetInfluenceRuler(influence)));
}
