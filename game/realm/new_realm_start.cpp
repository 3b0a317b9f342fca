#include "game/realm/new_realm_start.h"

// Sections: the scenario's realm, the officers, the player's start, group
// exclusions.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/state/work_value_record.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kLastScenario = 127;
constexpr int32_t kLastBuiltinScenario = 5;
constexpr int32_t kFirstDlcScenario = 78;
constexpr uint16_t kEditMarkedFlag = 0x4;
constexpr int32_t kFirstEditScenario = 28;
constexpr int32_t kLastEditScenario = 77;
constexpr int32_t kFirstEditOfficer = 850;
constexpr int32_t kLastEditOfficer = 1699;
constexpr int32_t kNoPosition = 9;
constexpr int32_t kLastPosition = 9;
constexpr int32_t kLevelRow = 148;
constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 10;
constexpr int32_t kLastChoice = 80;
constexpr int8_t kInPlay = 1;
constexpr int8_t kNeverInPlay = -1;  // the stored 255
constexpr int32_t kLastEditCharacter = 2049;
constexpr int32_t kLastLowOfficer = 99;
constexpr int32_t kLastStoryOfficer = 82;
constexpr int32_t kFirstPlayableOfficer = 100;
constexpr int32_t kLastPlayableOfficer = 837;
constexpr uint32_t kStartOptionBit = 0x1;
constexpr int32_t kWeaponIds = 4944;
constexpr int32_t kStartBits = 81;

bool IsOfficerId(int32_t officer) { return officer >= 0 && officer <= kLastOfficer; }

constexpr int32_t kAmountLimit = 999999;
// An officer without an influence takes the start funds of size class 1.
constexpr int32_t kUnalignedSizeClass = 1;
constexpr int32_t kLastStartRank = 98;
constexpr int32_t kLastBand = 4;
// An influence's colour index is 0..23, its style 0..12.
constexpr int16_t kColourCount = 24;
constexpr int16_t kStyleCount = 13;
constexpr uint16_t kNeedValueMax = 1000;
constexpr uint8_t kPercentMax = 100;
constexpr uint16_t kStartYearLimit = 1000;
// The weapon type an officer without a weapon of its own carries, and the
// type of the second weapon its bearers take.
constexpr int32_t kStandByWeaponType = 83;
constexpr int32_t kSpareWeaponType = 30;

bool IsStartAmount(int32_t amount) { return amount >= -kAmountLimit && amount <= kAmountLimit; }

// The start-funds row of a size class (0..3); null otherwise or without
// the table.
const WorkValueRecord* StartFundsOf(int32_t sizeClass) {
  return GetWorkValueRecord(static_cast<const WorkValueTable*>(GetWorkValueTable()), sizeClass);
}

int32_t SizeClassOf(const OfficerStateBlock& live) {
  const InfluenceRecord* influence = GetRealmInfluence(live.influence);
  return influence != nullptr ? influence->scenarioValue : kUnalignedSizeClass;
}

// ------------------------------------------------------------ the scenario's realm

void PrepareCalendar(int32_t scenario, int32_t turnLengthClass, int32_t startOption) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return;
  if (scenario >= 0 && scenario <= kLastScenario) calendar->word3868 = static_cast<uint16_t>(scenario);
  calendar->monthCount = 0;
  if (turnLengthClass >= 0 && turnLengthClass < kTurnLengthClasses) {
    calendar->setting = static_cast<uint8_t>(turnLengthClass);
  }
  calendar->flagWord = (calendar->flagWord & ~kStartOptionBit) | (startOption != 0 ? kStartOptionBit : 0u);
  std::memset(calendar->happenedSet, 0, sizeof(calendar->happenedSet));
  std::memset(calendar->progressWords, 0, sizeof(calendar->progressWords));
}

// A ruler's own colour (master byte E, 0..23) and style (master byte F,
// 0..12); -1 for any other byte.
int16_t RulerColour(const OfficerRecord& ruler) {
  return static_cast<uint8_t>(ruler.master.byteE) < kColourCount ? ruler.master.byteE : int16_t{-1};
}
int16_t RulerStyle(const OfficerRecord& ruler) {
  return static_cast<uint8_t>(ruler.master.byteF) < kStyleCount ? ruler.master.byteF : int16_t{-1};
}

// Each influence: a colour or style the scenario left undefined taken from
// its ruler, its start funds, every relation value 0 and the front (its
// months, commander, campaign officers, strength and lands) back to none.
void PrepareInfluences() {
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr) return;
  for (InfluenceRecord& record : table->records) {
    if (const OfficerRecord* ruler = GetRealmOfficer(record.leader)) {
      if (record.homeLand < 0 || record.homeLand >= kColourCount) record.homeLand = RulerColour(*ruler);
      if (record.colour < -1 || record.colour >= kStyleCount) record.colour = RulerStyle(*ruler);
    }
    ApplyInfluenceStartFunds(&record);
    for (RelationEntry& relation : record.relations) relation.relation = 0;
    InitInfluenceState(&record.state);
  }
}

void ClearLandOrder() {
  LandTable* lands = GetLandTable();
  if (lands == nullptr) return;
  for (LandRecord& land : lands->records) land.adjustment = 0;
}

// ------------------------------------------------------------------ the officers

bool IsBuiltinOrDlc(int32_t scenario) {
  return (scenario >= 0 && scenario <= kLastBuiltinScenario) || (scenario >= kFirstDlcScenario && scenario <= kLastScenario);
}

void StoreEditDataOfficers() {
  const EditDataBlock* data = GetEditDataBlock();
  EditOfficerTable* edit = GetEditOfficerTable();
  if (data == nullptr || edit == nullptr) return;
  for (int32_t slot = 0; slot < kEditOfficerCount; ++slot) CopyEditOfficerEntry(edit, slot, &data->officers[slot].data);
}

// The edit officers 850..1699: no band value (the score the virtue bands
// classify; the band byte is the affinity, which stays); those whose slot
// is in use enter play as the configuration lets them.
void PrepareEditOfficers(int32_t scenario, int32_t entry) {
  OfficerTable* officers = GetOfficerTable();
  const EditOfficerTable* edit = GetEditOfficerTable();
  for (int32_t officer = kFirstEditOfficer; officer <= kLastEditOfficer; ++officer) {
    OfficerStateBlock& live = officers->records[officer].live;
    live.score = 0;
    if (!IsBuiltinOrDlc(scenario) || edit == nullptr) continue;
    const EditOfficerData& data = edit->officers[officer - kFirstEditOfficer];
    if (!IsEditOfficerInUse(&data)) continue;
    const bool marked = (data.flags & kEditMarkedFlag) != 0;
    if (entry == EDIT_OFFICERS_ALL || (entry == EDIT_OFFICERS_MARKED && marked)) {
      live.state = kInPlay;
      SetOfficerLink(&live, -1);
    }
  }
}

// The free realm's officers by the campaign setting: the story and
// playable officers it leaves out are out for good; each edit officer is in
// or out by it, following nobody.
void ApplyCampaignSetting(CampaignSettingMatch matches) {
  OfficerTable* officers = GetOfficerTable();
  for (int32_t officer = 0; officer <= kLastPlayableOfficer; ++officer) {
    if (officer > kLastStoryOfficer && officer < kFirstPlayableOfficer) continue;
    if (!matches(officer)) officers->records[officer].live.state = kNeverInPlay;
  }
  for (int32_t officer = kFirstEditOfficer; officer <= kLastEditOfficer; ++officer) {
    OfficerStateBlock& live = officers->records[officer].live;
    live.state = matches(officer) ? kInPlay : kNeverInPlay;
    SetOfficerLink(&live, -1);
  }
}

constexpr int32_t kWeaponBonusCost = 4000;
constexpr int32_t kEquipmentBonusCost = 2000;
constexpr int32_t kSpecialStartCost = 4000;
constexpr uint32_t kSpecialStartBit = 0x2;
constexpr int32_t kLevelBonusCosts[4] = {0, 500, 1000, 1500};
constexpr int32_t kPurseBonuses[4] = {0, 10000, 30000, 50000};
constexpr int32_t kRankBonuses[4] = {0, 10, 30, 50};
constexpr int32_t kHighestRank = 98;

GameProgressCopy* LiveProgress() {
  GameProgressData* data = GetGameProgressData();
  return data != nullptr ? &data->copies[0] : nullptr;
}

// The bought bonus's points; the balance never drops below 0.
void TakePrivilegePoints(int32_t cost) {
  GameProgressCopy* progress = LiveProgress();
  if (progress == nullptr || cost <= 0) return;
  const auto points = static_cast<uint32_t>(cost);
  progress->count999999 = progress->count999999 > points ? progress->count999999 - points : 0;
}

int32_t LevelOf(int32_t level) { return level >= 1 && level <= 3 ? level : 0; }

// ApplyOfficerStartValues on the record in hand.
void ApplyPositionStartValues(OfficerRecord* record, int32_t officer, int32_t position) {
  PositionValueInfo info{};
  OfficerStateBlock& live = record->live;
  if (!FillPositionValueInfo(position, live.level, &info)) return;
  if (info.value >= 0 && info.value <= kAmountLimit) live.total = static_cast<uint32_t>(info.value);
  const OfficerBaseStats base = GetOfficerBaseStats(officer);
  StoreOfficerBaseStats(&live, int64_t{base.s3} + info.statAdd[0], int64_t{base.s1} + info.statAdd[1],
                        int64_t{base.s2} + info.statAdd[2]);
  if (record->master.wordB <= kNeedValueMax) live.statW4 = record->master.wordB;
  for (int32_t i = 0; i < 4; ++i) {
    live.percentages[i] = record->master.valueGroup[i] < kPercentMax ? record->master.valueGroup[i] : kPercentMax;
  }
}

// The history's start record: the player officer, its name (only a name
// that fits the 13-byte field with its terminator) and the start year
// (below 1000).
void WriteStartHistory(RealmPlayerRecord* record, int32_t player) {
  PlayerBlock& history = record->player;
  history.officerD = static_cast<int16_t>(player);
  const char* name = GetOfficerName(GetRealmOfficer(player));
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (name != nullptr && length < sizeof(history.nameD)) std::memcpy(history.nameD, name, length + 1);
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr && calendar->baseYear < kStartYearLimit) history.valueD = calendar->baseYear;
}

// The stand-by and spare weapons, the same for every officer.
struct StartWeaponIds {
  int32_t standBy = FindWeaponId(kStandByWeaponType, 0, 1);
  int32_t spare = FindWeaponId(kSpareWeaponType, 0, 1);
};

// The officer's two start weapons: its character's weapon type (the
// stand-by type without a character) at its rank step (grade 0 for the
// player) in variant 0, else the stand-by weapon; second the spare weapon
// for the stand-by type (and without a character), else the stand-by
// weapon. A weapon the lookup does not know leaves the slot as it is.
void GiveStartWeapons(OfficerStateBlock& live, int32_t officer, bool isPlayer, const StartWeaponIds& common) {
  const CharacterRecord* character =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(officer));
  const int32_t type = character != nullptr ? GetWeaponTypeOf(character) : kStandByWeaponType;
  const int32_t grade = isPlayer ? 0 : GetOfficerRankStep(officer);
  int32_t first = FindWeaponId(type, grade, 0);
  if (first < 0) first = common.standBy;
  const int32_t second = character == nullptr || type == kStandByWeaponType ? common.spare : common.standBy;
  if (first >= 0) live.weapons[0] = static_cast<int16_t>(first);
  if (second >= 0) live.weapons[1] = static_cast<int16_t>(second);
}

int8_t ChoiceOrKeep(int32_t value, int8_t kept) {
  return value >= -1 && value <= kLastChoice ? static_cast<int8_t>(value) : kept;
}

// A way of life's grade above this lifts an officer's start rank by a
// fifth of it.
constexpr int32_t kRankGradeFloor = 10;
constexpr int32_t kRankGradeDivisor = 5;

// The rank an adjusted start gives an officer other than the player.
void AdjustStartRank(OfficerStateBlock& live, int32_t officer) {
  const StrategyEventRecord* way = GetPersonalValueRecord(GetOfficerPersonalValue(officer));
  if (way == nullptr || way->head <= kRankGradeFloor) return;
  const int32_t rank = live.level + way->head / kRankGradeDivisor;
  live.level = static_cast<uint8_t>(rank < kLastStartRank ? rank : kLastStartRank);
}

// ------------------------------------------------------------- stratagems

constexpr int32_t kSkillCarryOverCost = 4000;
constexpr int32_t kShownStratagems = 6;
constexpr int32_t kDrawnStratagems = 2;
// Stratagem kinds every player knows from the start; kind 2 also fills his
// shown slots.
constexpr int32_t kCommonStratagemKind = 1;
constexpr int32_t kShownStratagemKind = 2;
// An edit slot whose flags carry both bits keeps the stratagems it was
// given, as a story officer does.
constexpr uint16_t kEditOwnStratagemFlags = 0x41;

int32_t StratagemKindOf(const StratagemTable* table, int32_t n) {
  const StratagemRecord* record = GetStratagemRecord(table, n);
  return record != nullptr ? GetStratagemField(record, STRATAGEM_KIND) : -1;
}

void LearnStratagem(OfficerStateBlock& live, int32_t stratagem) {
  if (stratagem >= 0 && stratagem < kStratagemRecordCount) SetOfficerFlag128(&live, stratagem, true);
}

bool KeepsOwnStratagems(int32_t officer) {
  if (officer < kFirstEditOfficer || officer > kLastEditCharacter) return true;
  if (officer > kLastEditOfficer) return false;
  const EditOfficerTable* edit = GetEditOfficerTable();
  if (edit == nullptr) return false;
  return (edit->officers[officer - kFirstEditOfficer].flags & kEditOwnStratagemFlags) == kEditOwnStratagemFlags;
}

// Two stratagems drawn for an edit officer that brings none but its own:
// the loaded rows shuffled backward, the first two taken.
void DrawEditStratagems(OfficerStateBlock& live, const StratagemTable* table) {
  if (table == nullptr) return;
  int32_t rows[kStratagemRecordCount];
  int32_t count = 0;
  for (int32_t n = 0; n < kStratagemRecordCount; ++n) {
    if (table->records[n].index >= 0) rows[count++] = n;
  }
  ShuffleIds(count, rows);
  for (int32_t n = 0; n < count && n < kDrawnStratagems; ++n) LearnStratagem(live, rows[n]);
}

void GiveStartStratagems(OfficerRecord& record, int32_t officer, bool isPlayer, bool carryOver,
                         const StratagemTable* table) {
  OfficerStateBlock& live = record.live;
  std::memset(live.flagSet, 0, sizeof(live.flagSet));
  for (int8_t own : record.master.byteGroup2) LearnStratagem(live, own);
  if (isPlayer) {
    for (int32_t n = 0; n < kStratagemRecordCount; ++n) {
      const int32_t kind = StratagemKindOf(table, n);
      if (kind == kCommonStratagemKind || kind == kShownStratagemKind) LearnStratagem(live, n);
    }
    if (carryOver) {
      TakePrivilegePoints(kSkillCarryOverCost);
      if (const GameProgressCopy* progress = LiveProgress()) {
        static_assert(sizeof(live.flagSet) == sizeof(progress->stratagemSet));
        for (size_t w = 0; w < std::size(live.flagSet); ++w) live.flagSet[w] |= progress->stratagemSet[w];
      }
    }
  } else if (KeepsOwnStratagems(officer)) {
    for (int8_t further : record.master.byteGroup1) LearnStratagem(live, further);
  } else {
    DrawEditStratagems(live, table);
  }

  // The shown slots: the player's own and then the kind-2 stratagems, each
  // once; for anybody else the first ones he knows.
  int8_t* shown = live.byteGroup;
  std::fill(shown, shown + kShownStratagems, int8_t{-1});
  int32_t filled = 0;
  auto show = [&](int32_t stratagem) {
    if (filled >= kShownStratagems || stratagem < 0 || stratagem >= kStratagemRecordCount) return;
    if (std::find(shown, shown + filled, stratagem) != shown + filled) return;
    shown[filled++] = static_cast<int8_t>(stratagem);
  };
  if (isPlayer) {
    for (int8_t own : record.master.byteGroup2) show(own);
    for (int32_t n = 0; n < kStratagemRecordCount; ++n) {
      if (StratagemKindOf(table, n) == kShownStratagemKind) show(n);
    }
  } else {
    for (int32_t n = 0; n < kStratagemRecordCount; ++n) {
      if (TestOfficerFlag128(&live, n)) show(n);
    }
  }
}

}  // namespace

void ApplyInfluenceStartFunds(InfluenceRecord* record) {
  const WorkValueRecord* funds = record != nullptr ? StartFundsOf(record->scenarioValue) : nullptr;
  if (funds == nullptr) return;
  // The row keeps its amounts in the order 0, 2, 1.
  if (IsStartAmount(funds->valueA)) record->resources.counter0 = funds->valueA;
  if (IsStartAmount(funds->valueB)) record->resources.counter2 = funds->valueB;
  if (IsStartAmount(funds->valueC)) record->resources.counter1 = funds->valueC;
}

void PrepareRealmOfficers(int32_t player, int32_t turnLengthClass, bool adjust, int32_t rankBonusLevel,
                          bool skillCarryOver) {
  OfficerTable* officers = GetOfficerTable();
  if (officers == nullptr) return;
  const StratagemTable* stratagems = GetStratagemTable();
  const bool adjustRanks = adjust && turnLengthClass >= 0 && turnLengthClass < kTurnLengthClasses;
  const int32_t level = GetParameterAInt(kLevelRow);
  // Asked once: the answers do not change while the officers are set up.
  const StartWeaponIds common;
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    OfficerRecord& record = officers->records[officer];
    OfficerStateBlock& live = record.live;
    const WorkValueRecord* funds = StartFundsOf(SizeClassOf(live));
    if (officer == player) live.state = kInPlay;
    if (live.officerClass < 0 || live.officerClass > kLastPosition) live.officerClass = kNoPosition;
    if (live.level == 0 && funds != nullptr && funds->byte <= kLastStartRank) live.level = funds->byte;
    if (adjustRanks && officer != player) AdjustStartRank(live, officer);
    if (const int32_t bonus = LevelOf(rankBonusLevel); officer == player && bonus > 0) {
      TakePrivilegePoints(kLevelBonusCosts[bonus]);
      const int32_t rank = live.level + kRankBonuses[bonus];
      live.level = static_cast<uint8_t>(rank < kHighestRank ? rank : kHighestRank);
    }
    // The values follow the rank, so they come after every change to it.
    ApplyPositionStartValues(&record, officer, live.officerClass);
    GiveStartWeapons(live, officer, officer == player, common);
    GiveStartStratagems(record, officer, officer == player, skillCarryOver, stratagems);
    if (IsOfficerInPlay(officer) && GetOfficerLand(officer) < 0) {
      SetOfficerLand(officer, static_cast<int32_t>(RandomInt(kLands)));
    }
    if (funds != nullptr) {
      if (IsStartAmount(funds->valueD)) live.counters.counter0 = funds->valueD;
      if (IsStartAmount(funds->valueE)) live.counters.counter2 = funds->valueE;
      if (IsStartAmount(funds->valueF)) live.counters.counter1 = funds->valueF;
    }
    if (level >= kLowestLevel && level <= kHighestLevel) live.rank = static_cast<uint8_t>(level);
    const int32_t band = ClassifyByThresholds5(live.score);
    if (band >= 0 && band <= kLastBand) live.byte25 = static_cast<int8_t>(band);
  }
}

void ApplyOfficerStartValues(int32_t officer, int32_t position) {
  if (OfficerRecord* record = GetRealmOfficer(officer)) ApplyPositionStartValues(record, officer, position);
}

void PrepareScenarioRealm(int32_t scenario, int32_t turnLengthClass, int32_t startOption, int32_t entry,
                          CampaignSettingMatch matchesCampaign, std::span<const uint8_t> extraOfficers) {
  if (GetOfficerTable() == nullptr) return;
  if (scenario < kFirstEditScenario || scenario > kLastEditScenario) {
    if (EditOfficerTable* edit = GetEditOfficerTable()) InitEditOfficerTable(edit);
  }
  if (IsBuiltinOrDlc(scenario) || scenario == kFreeRealmScenario) StoreEditDataOfficers();
  if (scenario >= kFirstDlcScenario && scenario <= kLastScenario) (void)ImportScenarioExtraOfficers(extraOfficers);
  // The edit work table follows the edit officers the realm now has.
  (void)GetRealmServices().buildRealmEditWorkTable();
  PrepareCalendar(scenario, turnLengthClass, startOption);
  PrepareInfluences();
  ClearLandOrder();
  PrepareEditOfficers(scenario, entry);
  if (scenario == kFreeRealmScenario && matchesCampaign != nullptr) ApplyCampaignSetting(matchesCampaign);
  PrepareRealmOfficers(-1, turnLengthClass, false);
}

// ------------------------------------------------------------- the player's start

namespace {

// Bit of an equipment item's flag byte: the player owns it from the start.
constexpr int32_t kStartEquipItemFlag = 2;

// The ranks the start gives again: the scenario's for its own officers
// and its edit slots (LoadOfficerLevels, LoadEditOfficerLevels, which also
// zero the percentages of the officers they cover), 0 for the officers
// 1700..2049, so that the start funds give them theirs; every officer up
// to 2049 loses its percentages, which the position values then give it
// again. Areas that are not the scenario's whole ones give no ranks.
void ClearStartPercentages(OfficerTable* officers, int32_t first, int32_t last) {
  for (int32_t officer = first; officer <= last; ++officer) {
    std::memset(officers->records[officer].live.percentages, 0, sizeof(officers->records[officer].live.percentages));
  }
}

void ApplyStartRanks(const ScenarioStartRanks* ranks) {
  OfficerTable* officers = GetOfficerTable();
  if (ranks == nullptr || !LoadOfficerLevels(officers, ranks->officers)) {
    ClearStartPercentages(officers, 0, kFirstEditOfficer - 1);
  }
  if (ranks != nullptr && LoadEditOfficerLevels(officers, ranks->editOfficers)) return;
  for (int32_t officer = kRealmOfficer1700; officer <= kLastEditCharacter; ++officer) {
    officers->records[officer].live.level = 0;
  }
  ClearStartPercentages(officers, kFirstEditOfficer, kLastEditCharacter);
}

}  // namespace

bool SetupPlayerStart(int32_t player, int32_t /*mode*/, int32_t turnLengthClass, const StartBonuses& bonuses,
                      const ScenarioStartRanks* ranks) {
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (!IsOfficerId(player) || record == nullptr || GetOfficerTable() == nullptr) return false;
  RealmCalendarBlock* calendarBlock = GetRealmCalendarBlock();
  if (bonuses.specialStart) {
    TakePrivilegePoints(kSpecialStartCost);
    if (calendarBlock != nullptr) calendarBlock->flagWord |= kSpecialStartBit;
  }
  SetPlayerOfficer(player);
  // Through the setter: each emptied partner slot counts for the achievements.
  SetOfficerPairEntry(-1, 0, record);
  SetOfficerPairEntry(-1, 1, record);
  record->secondOfficer = -1;
  std::memset(record->bits81, 0xFF, sizeof(record->bits81));
  record->bits81[2] &= (1u << (kStartBits - 64)) - 1u;
  std::memset(record->valueBits, 0, sizeof(record->valueBits));
  // The items every player owns from the start, each through the setter so
  // that the achievements count it.
  const EquipItemTable* items = GetEquipItemTable();
  for (int32_t item = 0; item < kEquipItemRecordCount; ++item) {
    SetEquipmentItemFlag(item, record, TestEquipItemFlag(GetTable128Entry(items, item), kStartEquipItemFlag));
  }
  if (bonuses.equipment) {
    TakePrivilegePoints(kEquipmentBonusCost);
    if (const GameProgressCopy* progress = LiveProgress()) {
      for (int32_t w = 0; w < 4; ++w) record->ownedEquipItems[w] |= progress->equipItemSet[w];
    }
  }
  ApplyStartRanks(ranks);
  PrepareRealmOfficers(player, turnLengthClass, true, bonuses.rankLevel, bonuses.skills);

  const OfficerStateBlock& own = GetRealmOfficer(player)->live;
  if (RealmCalendarBlock* calendar = GetRealmCalendarBlock()) {
    auto* choices = reinterpret_cast<int8_t*>(calendar->weaponSlots);
    if (own.weaponSlots[0] >= 0 && own.weaponSlots[0] <= kLastChoice) choices[0] = own.weaponSlots[0];
    const int32_t influence = GetOfficerInfluence(player);
    const int32_t leader = GetOfficerLinkedOfficer(player);
    // The second choice follows the leader, the third the ruler, while
    // the player serves an influence.
    const OfficerRecord* second = GetRealmOfficer(influence >= 0 && IsOfficerId(leader) ? leader : player);
    choices[1] = ChoiceOrKeep(second->live.weaponSlots[1], choices[1]);
    const OfficerRecord* third = GetRealmOfficer(influence >= 0 ? GetInfluenceRuler(influence) : player);
    if (third != nullptr) choices[2] = ChoiceOrKeep(third->live.weaponSlots[2], choices[2]);
  }
  std::memset(record->ownedWeapons, 0, sizeof(record->ownedWeapons));
  for (int16_t weapon : own.weapons) {
    if (weapon >= 0 && weapon < kWeaponIds) record->ownedWeapons[weapon / 32] |= 1u << (weapon % 32);
  }
  static_assert(sizeof(record->ownedWeapons) == sizeof(GameProgressCopy::weaponFlags));
  if (bonuses.weapons) {
    TakePrivilegePoints(kWeaponBonusCost);
    if (const GameProgressCopy* progress = LiveProgress()) {
      for (size_t w = 0; w < std::size(record->ownedWeapons); ++w) record->ownedWeapons[w] |= progress->weaponFlags[w];
    }
  }
  if (const int32_t level = LevelOf(bonuses.purseLevel); level > 0) {
    TakePrivilegePoints(kLevelBonusCosts[level]);
    const int32_t position = GetOfficerPosition(player);
    CounterBlock* purse = GetPlayerPurse();
    if (purse != nullptr && position >= 0 && position <= kLastPosition) {
      AddClampedCounterFirst(purse, kPurseBonuses[level]);
      AddClampedCounterSecond(purse, kPurseBonuses[level]);
      AddClampedCounterThird(purse, kPurseBonuses[level]);
    }
  }
  WriteStartHistory(record, player);
  const int32_t way = PickNextWayOfLife();
  if (way >= 0) AdoptPlayerWayoflife(way);
  return true;
}

bool StartNewRealm(int32_t player, int32_t scenario, int32_t difficulty, const StartBonuses& bonuses,
                   const ScenarioStartRanks* ranks) {
  return SetupPlayerStart(player, scenario, difficulty, bonuses, ranks);
}

// ------------------------------------------------------------- group exclusions

namespace {

void ExcludeInPlay(int32_t first, int32_t last) {
  OfficerTable* officers = GetOfficerTable();
  if (officers == nullptr) return;
  for (int32_t officer = first; officer <= last; ++officer) {
    if (IsOfficerInPlay(officer)) officers->records[officer].live.state = kNeverInPlay;
  }
}

}  // namespace

void ExcludeEditOfficersInPlay() { ExcludeInPlay(kFirstEditOfficer, kLastEditCharacter); }
void ExcludeOfficers0To99InPlay() { ExcludeInPlay(0, kLastLowOfficer); }
void ExcludePlayableOfficersInPlay() { ExcludeInPlay(kFirstPlayableOfficer, kLastPlayableOfficer); }
