/*
 * Moves the choices of a free battle between the menu's values and the battle set-up, in both
 * directions. Level choices become level values, an officer's base becomes a troop count, and the
 * header and both armies go in through the set-up's own functions; the matching read functions
 * bring them back. The state behind this is shared: the one battle set-up, the battle request and
 * the random generator. A reset wipes the set-up, so it has to come before the header and the
 * armies are written.
 */
#include "game/modes/free/free_battle_setup.h"

#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"

namespace {
constexpr int32_t kLevelValues[kFreeRandomLevelChoice] = {0, 4, 9, 19, 54, 98};
constexpr int32_t kUnknownLevelValue = 10;
}  // namespace

int32_t GetFreeLevelValue(int32_t choice) {
  if (choice >= 0 && choice < kFreeRandomLevelChoice) return kLevelValues[choice];
  if (choice == kFreeRandomLevelChoice) return kLevelValues[NextRandom() % kFreeRandomLevelChoice];
  return kUnknownLevelValue;
}

// The values run in a ring: an ally level of 6 stepped up becomes 0, and 0 stepped down becomes 6.
// The result tells the caller whether the row was handled here.
bool StepFreeLevelRow(int32_t row, bool up, const FreeLevelRows& values) {
  switch (row) {
    case 0:
      *values.difficulty = StepFreeChoice(*values.difficulty, kFreeDifficulties - 1, up);
      GetBattleRequest()->battleLevel = static_cast<int16_t>(*values.difficulty);
      return true;
    case 1: *values.allyLevel = StepFreeChoice(*values.allyLevel, kFreeLevelChoices - 1, up); return true;
    case 2: *values.enemyLevel = StepFreeChoice(*values.enemyLevel, kFreeLevelChoices - 1, up); return true;
    default: return false;
  }
}

void ResetFreeBattleSetup() {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return;
  // The clearing comes first because it would wipe out whatever the initialisers below put in
  // place.
  std::memset(static_cast<void*>(setup), 0, sizeof(BattleSetup));
  InitBattleSidePair(setup);
  SetBattleSetupFlag(0);
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
}

void WriteFreeSetupHeader(BattleSetup* setup, const FreeSetupHeader& header) {
  if (setup == nullptr) return;
  SetSetupParamFirstWord(setup, header.scenarioId);
  SetSetupParamThirdWord(setup, static_cast<int16_t>(header.wordAfterStage));
  if (header.writeLand) SetFreeSetupLand(setup, header.land);
  // A stage of -1 is skipped, so the second word keeps its earlier value and a later read returns
  // that value, not -1.
  if (IsFreeStage(header.stageId)) SetSetupParamSecondWord(setup, header.stageId);
  SetBattleType(setup, static_cast<uint8_t>(header.battleKind));
  SetSetupParamByteA(setup, static_cast<int8_t>(header.control));
  SetSetupParamByteB(setup, static_cast<int8_t>(header.secondControl));
  SetSetupParamByteC(setup, header.difficulty);
  for (int32_t side = 0; side < 2; ++side) SetSideSmallByte(setup, side, header.sideMode[side]);
}

FreeSetupHeader ReadFreeSetupHeader(const BattleSetup* setup) {
  FreeSetupHeader header;
  if (setup == nullptr) return header;
  header.scenarioId = GetSetupParamFirstWord(setup);
  header.wordAfterStage = GetSetupParamThirdWord(setup);
  header.land = GetBattleSetupLand(setup);
  header.stageId = GetSetupParamSecondWord(setup);
  header.battleKind = GetBattleType(setup);
  // The control bytes are stored signed; the cast undoes that, so a control of 200, held as -56,
  // reads back as 200.
  header.control = static_cast<uint8_t>(GetSetupParamByteA(setup));
  header.secondControl = static_cast<uint8_t>(GetSetupParamByteB(setup));
  header.difficulty = GetFreeSetupDifficulty(setup);
  for (int32_t side = 0; side < 2; ++side) header.sideMode[side] = GetSideSmallByte(setup, side);
  return header;
}

int32_t FreeOfficerTroops(int32_t base, int32_t level, bool general, int32_t percent) {
  const int32_t add = level * (general ? 10 : 4);
  // At 100 percent the sum is multiplied by ten. With base 300 and level 19 a general gets (300 +
  // 190) x 10 = 4900, any other officer (300 + 76) x 10 = 3760.
  const double troops = static_cast<double>(base + add) * static_cast<double>(percent * 10) * 0.01;
  const int32_t whole = static_cast<int32_t>(troops);
  return whole > kFreeTroopCap ? kFreeTroopCap : whole;
}

int32_t FreeOfficerTroopBase(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->master.wordB : 0;
}

int32_t ListShuffledFreePersons(int32_t* ids) {
  int32_t count = 0;
  for (int32_t person = 0; person < kOfficerCount; ++person) {
    if (IsPersonUsable(person)) ids[count++] = person;
  }
  // The shuffle covers just the `count` entries filled above; `ids` must still have room for
  // kOfficerCount, since every person may be usable.
  ShuffleIds(count, ids);
  return count;
}

bool ReadFreeArmiesFromSetup(bool playerInArmyA, const FreeArmyColumns& columns) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  // When the player leads army B this is 1, so army A is read from side 1 and army B from side 0.
  const int32_t sideA = playerInArmyA ? 0 : 1;
  for (int32_t army = 0; army < 2; ++army) {
    const int32_t side = army == 0 ? sideA : 1 - sideA;
    int32_t* officers = army == 0 ? columns.armyA : columns.armyB;
    int32_t general = -1;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      officers[i] = GetSlotOfficer(setup, side, i);
      // The general is kept as a slot index, not an officer id, and a later slot with the bit
      // replaces an earlier one.
      if ((GetSlotFlags(setup, side, i) & kMemberRoleGeneral) != 0) general = i;
    }
    *(army == 0 ? columns.generalA : columns.generalB) = general;
  }
  return true;
}

void WriteFreeArmyColumnsToSetup(const int32_t* armyA, const int32_t* armyB, int32_t generalA, int32_t generalB,
                                 bool playerInArmyA, bool twoPlayers, const int32_t* troopsA,
                                 const int32_t* troopsB) {
  if (armyA == nullptr || armyB == nullptr || troopsA == nullptr || troopsB == nullptr) return;
  BattleMemberRecord records[2];
  for (int32_t army = 0; army < 2; ++army) {
    BattleMemberRecord& record = records[army];
    InitBattleMemberRecord(&record);
    const int32_t* officers = army == 0 ? armyA : armyB;
    const int32_t* troops = army == 0 ? troopsA : troopsB;
    const int32_t general = army == 0 ? generalA : generalB;
    const bool playerArmy = (army == 0) == playerInArmyA;
    for (int32_t i = 0; i < kFreeArmySlots; ++i) {
      BattleMemberSlot& slot = record.slots[i];
      slot.officer = static_cast<int16_t>(officers[i]);
      slot.troops = static_cast<int16_t>(troops[i]);
      // The empty test comes first, so an empty slot 0 gets -1 and the player's mark does not move
      // on to the next officer.
      if (!IsOfficer(officers[i])) {
        slot.playerMark = -1;
      } else if (playerArmy && i == 0) {
        slot.playerMark = kMemberFirstPlayer;
      } else if (playerArmy && i == 1 && twoPlayers) {
        slot.playerMark = kMemberSecondPlayer;
      } else {
        slot.playerMark = 0;
      }
      // A general of -1 equals no index, which leaves the army without the role.
      slot.role = i == general ? kMemberRoleGeneral : 0;
    }
  }
  // The first argument is the player's army: with the player in army B, records[1] goes first and
  // becomes side 0.
  WriteBattleMembersToSetup(&records[playerInArmyA ? 0 : 1], &records[playerInArmyA ? 1 : 0]);
}
