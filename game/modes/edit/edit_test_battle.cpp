/*
 * Prepares the shared battle data, all but the scene, for two battles: the test battle of a
 * created officer and the opening's demo. Each builder resets a block before filling it, so values
 * it does not name rest on the reset. Both also copy stats from character rows into the officers'
 * live records, so a row must be final before its copy. The demo fills its sides through the
 * member-list filler, which also totals their troops. Its draws share one generator, so their
 * order decides the outcome.
 */
#include "game/modes/edit/edit_test_battle.h"

#include <cstddef>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_record.h"
#include "game/modes/edit/edit_horse_create.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/realm/battle_member_record.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kOfficerLast = 2102;
constexpr int32_t kSecondPlayerMember = 8;
constexpr int8_t kFirstPlayerKind = 1;
constexpr int8_t kSecondPlayerKind = 2;
constexpr int8_t kFilledMemberByte26 = 5;
constexpr int32_t kStratagemBytes = 6;
// The member's stratagem bytes lie at 8..13 of its 28-byte record: the
// four bytes from 8 and the word at 12, which the reset sets to -1.
constexpr size_t kStratagemOffset = offsetof(BattleSlot, bytes);
// CopyStratagems writes six bytes in one go: four into bytes and two into idA. A gap between the
// fields would send the last two elsewhere, so the layout is pinned here.
static_assert(offsetof(BattleSlot, idA) == kStratagemOffset + 4);

// The officer's record when the officer may be fielded: 0..2,102 with a
// person; else null.
const OfficerRecord* FieldableOfficer(int32_t officer) {
  if (officer < 0 || officer > kOfficerLast) return nullptr;
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

void CopyStratagems(BattleSlot* slot, const OfficerRecord* record) {
  static_assert(sizeof(record->live.byteGroup) == kStratagemBytes);
  std::memcpy(reinterpret_cast<uint8_t*>(slot) + kStratagemOffset, record->live.byteGroup, kStratagemBytes);
}

constexpr int32_t kTestWeaponGrade = 2;
constexpr int32_t kSecondWeapon = 1999;
constexpr int32_t kSecondWeaponAfter1998 = 727;
constexpr int16_t kTestBattleKind = 2;
constexpr uint8_t kTestSetupKind = 12;
constexpr int32_t kFieldLast = 179;
constexpr int32_t kSeedRange = 10000;
constexpr uint16_t kTestLevelBasis = 16;
constexpr int16_t kTestBattleLevel = 2;

// Goes from officer to character number through the game root, then to that character's row. A
// negative number means no row, and the result is null, which each user here tests.
CharacterRecord* OfficerRow(int32_t officer) {
  const int32_t character = GetRootOfficerCharacter(officer);
  return character >= 0 ? GetCharacterRecord(GetCharacterTable(), character) : nullptr;
}

// An out-of-range value is dropped, not clamped, and the field keeps what it had: 1001 against
// 1..1000 changes nothing. The limits must fit int16_t for the cast to hold.
void StoreWithin(int16_t* field, int32_t value, int32_t low, int32_t high) {
  if (value >= low && value <= high) *field = static_cast<int16_t>(value);
}

// The ability type's seven values into the row, in the row's order.
void ApplyAbilityType(CharacterRecord* row, const Table13Record* entry) {
  if (row == nullptr || entry == nullptr) return;
  StoreWithin(&row->stats[0], entry->words[0], 1, 1000);
  StoreWithin(&row->stats[1], entry->words[1], 1, 1000);
  StoreWithin(&row->stats[2], entry->words[2], 0, 1000);
  StoreWithin(&row->stats[3], entry->words[3], 0, 1500);
  // stats[4] is not written: from here on the target index runs one ahead of the source, words[4]
  // into stats[5].
  StoreWithin(&row->stats[5], entry->words[4], 1, 500);
  StoreWithin(&row->stats[6], entry->words[5], 1, 500);
  StoreWithin(&row->stats[7], entry->words[6], 1, 500);
}

// Copies three stats of the row into the live record, so a later change to the row does not show
// there until this runs again.
void TakeRowParameters(int32_t officer) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  const CharacterRecord* row = OfficerRow(officer);
  if (record == nullptr || row == nullptr) return;
  StoreOfficerBaseStats(&record->live, row->stats[2], row->stats[0], row->stats[1]);
}

void ChooseTestWeapons(int32_t officer) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  const CharacterRecord* row = OfficerRow(officer);
  if (record == nullptr) return;
  // The row test sits in the loop condition, so an officer without a row skips the search yet
  // still gets a second weapon below. The lowest matching number wins because the search stops at
  // it.
  for (int32_t i = 0; row != nullptr && i < kWeaponCount; ++i) {
    const WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), i);
    if (weapon == nullptr || weapon->type != row->weaponType || weapon->grade != kTestWeaponGrade) continue;
    record->live.weapons[0] = static_cast<int16_t>(i);
    break;
  }
  // Decided after the search, from the first weapon now in place: 1998 gives 727, whereas 40 gives
  // 1999.
  record->live.weapons[1] =
      static_cast<int16_t>(record->live.weapons[0] == 1998 ? kSecondWeaponAfter1998 : kSecondWeapon);
}

}  // namespace

bool PrepareEditTestBattle(int32_t n) {
  BattleSetup* setup = GetBattleSetup();
  BattleRequest* request = GetBattleRequest();
  const EditOfficerRecord* stored = n >= 0 && n < kEditOfficerCount ? GetStoredEditOfficer(n) : nullptr;
  if (setup == nullptr || request == nullptr || stored == nullptr) return false;
  const int32_t officer = kFirstCreatedOfficer + n;

  // Must precede TakeRowParameters(officer), which copies the row's stats; run afterwards, the
  // ability type would change the row but not the live record.
  ApplyAbilityType(OfficerRow(officer), GetTable13Record(GetTable13Table(), stored->data.officerClass));
  // Officers 83..99 and those above 837 are left out, apart from the created officer, which has
  // its own call.
  for (int32_t i = 0; i <= 82; ++i) TakeRowParameters(i);
  for (int32_t i = 100; i <= 837; ++i) TakeRowParameters(i);
  TakeRowParameters(officer);

  const StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), kEditTestStage);
  // A field outside 0..179 becomes -1. The request takes that -1 as it is, while the set-up block
  // below then keeps its reset value.
  const int32_t field = stage != nullptr && stage->value2 >= 0 && stage->value2 <= kFieldLast ? stage->value2 : -1;
  const int32_t time = stage != nullptr ? stage->byte7 : 0;
  const int32_t environment = stage != nullptr && stage->bytes16[0] >= 0 && stage->bytes16[0] <= 7 ? stage->bytes16[0] : -1;

  StoreAllEditOfficerLooks();
  StoreAllEditHorses();
  (void)ApplyEditBattleOfficerValues(officer);
  ChooseTestWeapons(officer);

  InitBattleStateBlock();
  // This block is optional: without it the rest is still prepared, whereas the set-up and the
  // request were required above.
  if (BattleStateBlock* block = GetBattleStateBlock()) {
    block->params.group1[0] = kTestBattleKind;
    block->params.group2[0] = kEditTestStage;
    block->params.group3[0][0] = static_cast<int16_t>(officer);
    block->params.group3[0][1] = -1;
  }

  InitBattleRequest(request);
  request->requestKind = kTestBattleKind;
  request->pendingFlag = 0;
  // A stage time of 10 becomes 600 seconds; 0 becomes -1 rather than a limit of zero.
  request->timeLimitSeconds = time != 0 ? time * 60 : -1;
  request->playerCount = 1;
  request->playerOfficer[0] = static_cast<int16_t>(officer);
  request->stageId = static_cast<int16_t>(field);
  request->environmentRow = static_cast<int16_t>(environment);
  request->season = 0;
  request->battleId = kEditTestStage;
  request->levelBasis = kTestLevelBasis;
  request->battleLevel = kTestBattleLevel;
  request->seed = static_cast<int32_t>(RandomInt(kSeedRange));

  // The reset comes first because only one slot and a few header values are filled afterwards;
  // everything else relies on it.
  ResetBattleSetup(setup);
  setup->params.battleType = kTestSetupKind;
  if (field >= 0) setup->params.secondWord = static_cast<int16_t>(field);
  setup->params.firstWord = kEditTestStage;
  BattleSlot& first = setup->sides[0].slots[0];
  first.officer = static_cast<int16_t>(officer);
  first.kind = kFirstPlayerKind;
  first.pairBytes[1] = kFilledMemberByte26;
  // The block's final flag byte.
  static_assert(offsetof(BattleSetup, params) + offsetof(BattleSetupParams, spare) == kBattleSetupBytes - 1);
  setup->params.spare = 255;
  return true;
}

bool FillFreeBattleSidesFromLists(const BattleMemberRecord* first, const BattleMemberRecord* second) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || first == nullptr || second == nullptr) return false;
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  // Read once on entry, so the request's pendingFlag must already have the wanted value when this
  // is called; changing it afterwards does not alter the sides.
  const bool secondPlayer = GetBattleRequest()->pendingFlag != 0;
  const BattleMemberRecord* lists[kBattleSides] = {first, second};
  int32_t totals[kBattleSides] = {0, 0};
  for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
    if (secondPlayer && i == kSecondPlayerMember) {
      BattleSlot& member = setup->sides[0].slots[i];
      member.kind = kSecondPlayerKind;
      // Slots are filled in ascending order, so only members 0..7 have their kinds and values by
      // now, and the first player has to be among them. Without one, this slot gets just its kind
      // and adds nothing to the total.
      for (const BattleSlot& lead : setup->sides[0].slots) {
        if (lead.kind != kFirstPlayerKind) continue;
        member.firstValue = lead.firstValue;
        member.secondValue = lead.firstValue;
        if (const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), lead.officer)) {
          CopyStratagems(&member, record);
        }
        // The lead's value counts a second time for side 0: a lead with 2000 adds 4000 in all.
        totals[0] += lead.firstValue;
        break;
      }
      continue;
    }
    for (int32_t side = 0; side < kBattleSides; ++side) {
      const BattleMemberSlot& entry = lists[side]->slots[i];
      const OfficerRecord* record = FieldableOfficer(entry.officer);
      if (record == nullptr) continue;
      BattleSlot& member = setup->sides[side].slots[i];
      member.officer = entry.officer;
      member.firstValue = entry.troops;
      member.secondValue = entry.troops;
      member.pairBytes[1] = kFilledMemberByte26;
      CopyStratagems(&member, record);
      member.kind = entry.playerMark;
      member.flags = entry.role;
      totals[side] += entry.troops;
    }
  }
  for (int32_t side = 0; side < kBattleSides; ++side) SetSideValue(setup, side, totals[side]);
  return true;
}

// ==================================================== the opening's demo battle

namespace {

// Changed only by AdvanceOpeningDemoCount. Building a battle just reads it, so building twice
// without advancing keeps the same stage entry and player count.
uint32_t g_openingDemoCount = 0;

constexpr int32_t kDemoStages[5] = {0, 0, 0, 0, 0};
constexpr int32_t kDemoFields[3] = {9, 17, 23};
constexpr int32_t kDemoRealmOfficers = 83;
// At least 81 officers remain after the players are removed, so eight per side are always there to
// take.
constexpr int32_t kDemoSideSlots = 8;
constexpr int16_t kDemoTroops = 2000;
constexpr int8_t kDemoStateKind = 5;
constexpr uint16_t kDemoLevelBasis = 31;
constexpr int16_t kDemoBattleLevel = 5;
constexpr int32_t kDemoStageBytes = 8;
constexpr int32_t kDemoStageByteLast = 7;
constexpr int32_t kStageLast = 255;

// Each call takes one step of the shared generator, so an added or dropped call shifts the draws
// after it. n must not be 0. A raw value of 85 with n = 83 gives 2.
uint32_t Draw(uint32_t n) { return NextRandom() % n; }

void TakeRowWeapon(int32_t officer) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  const CharacterRecord* row = OfficerRow(officer);
  if (record == nullptr || row == nullptr) return;
  if (row->weapon >= 0 && row->weapon < kWeaponCount) record->live.weapons[0] = row->weapon;
}

// The stage's 0..7 bytes: one of several by a draw, the only one without.
int16_t DrawStageByte(const StageInfoRecord* stage) {
  if (stage == nullptr) return 0;
  int16_t candidates[kDemoStageBytes];
  uint32_t count = 0;
  for (int32_t i = 0; i < kDemoStageBytes; ++i) {
    const int8_t value = stage->bytes16[i];
    // Negative and larger bytes are dropped and the rest packed in stage order, so count stays
    // within the eight entries.
    if (value >= 0 && value <= kDemoStageByteLast) candidates[count++] = value;
  }
  if (count == 0) return 0;
  // A single candidate is returned with no draw, so the generator does not move before the seed
  // and season are drawn. Two candidates, say 3 and 5, cost one Draw(2).
  return count == 1 ? candidates[0] : candidates[Draw(count)];
}

void FillDemoSide(BattleMemberRecord* side, const int32_t* officers, bool first) {
  InitBattleMemberRecord(side);
  for (int32_t i = 0; i < kDemoSideSlots; ++i) {
    BattleMemberSlot& slot = side->slots[i];
    slot.officer = static_cast<int16_t>(officers[i]);
    slot.troops = kDemoTroops;
    slot.playerMark = 0;
    slot.role = 0;
  }
  side->slots[0].role = kMemberRoleGeneral;
  if (first) {
    side->slots[0].playerMark = kMemberFirstPlayer;
    side->slots[1].playerMark = kMemberSecondPlayer;
  }
}

}  // namespace

uint32_t GetOpeningDemoCount() { return g_openingDemoCount; }
void AdvanceOpeningDemoCount() { ++g_openingDemoCount; }

void BuildOpeningDemoBattle() {
  BattleSetup* setup = GetBattleSetup();
  BattleRequest* request = GetBattleRequest();
  if (setup == nullptr || request == nullptr) return;
  const uint32_t n = g_openingDemoCount;
  const int32_t stageNumber = kDemoStages[n % 5];
  const StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), stageNumber);
  const int32_t field = kDemoFields[Draw(3)];
  const int32_t time = stage != nullptr ? stage->byte7 : 0;
  const int32_t players = (n % 2 == 0) ? 1 : 2;

  // The block resets itself on its first use; the record is reset here.
  if (BattleStateBlock* block = GetBattleStateBlock()) {
    InitBattleParamRecord(&block->params);
    block->params.slot = 0;
    block->flags = 0;
    block->params.flags = static_cast<uint8_t>(block->params.flags & ~0x2u);
    block->params.group1[0] = kDemoStateKind;
    block->params.group2[0] = static_cast<int16_t>(stageNumber);
  }

  const int32_t officerA = static_cast<int32_t>(Draw(kDemoRealmOfficers));
  int32_t officerB = -1;
  if (players == 2) {
    // Repeats until the two differ, so the number of generator steps varies.
    do {
      officerB = static_cast<int32_t>(Draw(kDemoRealmOfficers));
    } while (officerB == officerA);
  }
  int32_t listA[kDemoRealmOfficers];
  int32_t listB[kDemoRealmOfficers];
  int32_t count = 0;
  for (int32_t i = 0; i < kDemoRealmOfficers; ++i) {
    // With one player officerB is -1 and matches nothing, leaving 82 ids; with two, 81 are left.
    if (i == officerA || i == officerB) continue;
    listA[count] = i;
    listB[count] = i;
    ++count;
  }
  // Both lists hold the same ids and are shuffled apart, so an officer can turn up on both sides.
  ShuffleIds(count, listA);
  ShuffleIds(count, listB);
  BattleMemberRecord sideA;
  BattleMemberRecord sideB;
  FillDemoSide(&sideA, listA, true);
  FillDemoSide(&sideB, listB, false);
  (void)FillFreeBattleSidesFromLists(&sideA, &sideB);
  setup->params.battleType = 0;
  if (field <= kFieldLast) setup->params.secondWord = static_cast<int16_t>(field);
  if (stageNumber <= kStageLast) setup->params.firstWord = static_cast<int16_t>(stageNumber);

  InitBattleRequest(request);
  request->requestKind = kTestBattleKind;
  request->pendingFlag = 0;
  request->timeLimitSeconds = time != 0 ? time * 60 : -1;
  request->playerCount = static_cast<uint16_t>(players);
  request->playerOfficer[0] = static_cast<int16_t>(officerA);
  if (players == 2) request->playerOfficer[1] = static_cast<int16_t>(officerB);
  request->stageId = static_cast<int16_t>(field);
  request->environmentRow = DrawStageByte(stage);
  request->seed = static_cast<int32_t>(Draw(kSeedRange));
  request->season = static_cast<int16_t>(NextRandom() & 3u);
  request->battleId = static_cast<int16_t>(stageNumber);
  request->levelBasis = kDemoLevelBasis;
  request->battleLevel = kDemoBattleLevel;

  // The players lie in 0..82, so this loop covers them as well; only their weapons need the calls
  // at the end.
  for (int32_t i = 0; i <= 82; ++i) TakeRowParameters(i);
  for (int32_t i = 100; i <= 837; ++i) TakeRowParameters(i);
  TakeRowWeapon(officerA);
  if (officerB >= 0) TakeRowWeapon(officerB);
}
