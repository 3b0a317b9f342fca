#include "game/modes/free/free_battle_setup.h"

#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/modes/free/free_battle_setup_bytes.h"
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
  header.control = static_cast<uint8_t>(GetSetupParamByteA(setup));
  header.secondControl = static_cast<uint8_t>(GetSetupParamByteB(setup));
  header.difficulty = GetFreeSetupDifficulty(setup);
  for (int32_t side = 0; side < 2; ++side) header.sideMode[side] = GetSideSmallByte(setup, side);
  return header;
}

int32_t FreeOfficerTroops(int32_t base, int32_t level, bool general, int32_t percent) {
  const int32_t add = level * (general ? 10 : 4);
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
  ShuffleIds(count, ids);
  return count;
}
