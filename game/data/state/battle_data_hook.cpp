/*
 * Lets the battle rules call the battle code's function table whether or not its members are set.
 * A wrapper fetches the table, tests the one pointer it needs, checks the side or unit where it
 * has a rule for it, and then forwards the call or answers with its fallback. GetBattleUnitSide
 * and RefillBattleSideGauge are built on the other wrappers and inherit their checks. Nothing is
 * cached here, so a change to the table takes effect on the next call.
 */
#include "game/data/state/battle_data_hook.h"

#include "game/data/state/state_services.h"

namespace {

// The address of a member of the services object is never null, so the wrappers test only the
// function pointers inside it.
const BattleDataServices* Services() { return &GetStateServices().battleData; }

bool IsSide(int32_t side) { return side == 0 || side == 1; }
bool IsUnit(int32_t unit) { return unit >= 0 && unit < kBattleUnitCount; }

}  // namespace

// ------------------------------------------------------------ side records

int32_t GetBattleLeaderUnit(int32_t side) {
  const BattleDataServices* services = Services();
  if (services->getLeaderUnit == nullptr || !IsSide(side)) return -1;
  const int32_t unit = services->getLeaderUnit(side);
  // The battle code may answer with any number outside 0..149 for no leader; 150 or -7 both become
  // -1 here, so callers have one value to test.
  return IsUnit(unit) ? unit : -1;
}

int32_t GetBattleUnitSide(int32_t unit) {
  // This check must come first: a side without a leader answers -1, so a unit of -1 would
  // otherwise match it and be reported as leading side 0.
  if (!IsUnit(unit)) return -1;
  if (GetBattleLeaderUnit(0) == unit) return 0;
  if (GetBattleLeaderUnit(1) == unit) return 1;
  return -1;
}

bool ReadBattleSideGauge(int32_t side, BattleSideGauge* gauge) {
  const BattleDataServices* services = Services();
  if (services->readGauge == nullptr || !IsSide(side) || gauge == nullptr) {
    return false;
  }
  return services->readGauge(side, gauge);
}

bool WriteBattleSideGauge(int32_t side, const BattleSideGauge& gauge) {
  const BattleDataServices* services = Services();
  if (services->writeGauge == nullptr || !IsSide(side)) return false;
  return services->writeGauge(side, &gauge);
}

bool RunBattleSideGauge(int32_t side, int32_t amount) {
  const BattleDataServices* services = Services();
  if (services->runGauge == nullptr || !IsSide(side)) return false;
  return services->runGauge(side, amount);
}

bool RefillBattleSideGauge(int32_t side) {
  BattleSideGauge gauge{};
  // The record is read first so that the stored level is written back unchanged. A gauge with
  // stored level 3, current level 1 and counter 0.5 becomes 3, 3 and 0.0. When the read fails,
  // nothing is written.
  if (!ReadBattleSideGauge(side, &gauge)) return false;
  gauge.currentLevel = gauge.storedLevel;
  gauge.counter = 0.0f;
  // The write has a pointer of its own, so it can still fail after a good read; its result is the
  // one reported.
  return WriteBattleSideGauge(side, gauge);
}

bool SetBattleSideRankBonus(int32_t side, int32_t bonus) {
  const BattleDataServices* services = Services();
  if (services->setSideRankBonus == nullptr || !IsSide(side)) return false;
  return services->setSideRankBonus(side, bonus);
}

float GetBattleSideItemFactor(int32_t side) {
  const BattleDataServices* services = Services();
  // The fallback is 1.0 because a product with it stays unchanged, where 0.0 would wipe it out.
  if (services->getSideItemFactor == nullptr || !IsSide(side)) return 1.0f;
  return services->getSideItemFactor(side);
}

// ------------------------------------------------------------------- units

int32_t GetBattleUnitCharacter(int32_t unit) {
  const BattleDataServices* services = Services();
  if (services->getUnitCharacter == nullptr || !IsUnit(unit)) return -1;
  // Passed on without a range check: a caller must test for 0..2359 before using it as a character
  // number.
  return services->getUnitCharacter(unit);
}

bool GetBattleUnitMaximum(int32_t unit, float* maximum) {
  const BattleDataServices* services = Services();
  if (services->getUnitMaximum == nullptr || !IsUnit(unit) ||
      maximum == nullptr) {
    // The output is left unwritten here, so callers must check the result or set a value
    // beforehand.
    return false;
  }
  *maximum = services->getUnitMaximum(unit);
  return true;
}

bool SetBattleUnitStat(int32_t unit, float value) {
  const BattleDataServices* services = Services();
  if (services->setUnitStat == nullptr || !IsUnit(unit)) return false;
  services->setUnitStat(unit, value);
  // The operation returns nothing, so true means that it was called, not that the stat changed.
  // The two strength functions below report in the same way.
  return true;
}

bool AddBattleUnitStrength(int32_t unit, float amount) {
  const BattleDataServices* services = Services();
  if (services->addUnitStrength == nullptr || !IsUnit(unit)) return false;
  // The sum is not limited here; keeping it within the unit's maximum is the operation's part.
  services->addUnitStrength(unit, amount);
  return true;
}

bool SetBattleUnitStrength(int32_t unit, float value) {
  const BattleDataServices* services = Services();
  if (services->setUnitStrength == nullptr || !IsUnit(unit)) return false;
  services->setUnitStrength(unit, value);
  return true;
}

// --------------------------------------------------------- items and tally

bool GrantBattleWeapon(int32_t side, int32_t weapon) {
  const BattleDataServices* services = Services();
  if (services->grantWeapon == nullptr || !IsSide(side)) return false;
  return services->grantWeapon(side, weapon);
}

bool RegisterBattleItemEffect(int32_t side, int32_t item, int32_t unit) {
  const BattleDataServices* services = Services();
  if (services->registerItemEffect == nullptr || !IsSide(side)) {
    return false;
  }
  return services->registerItemEffect(side, item, unit);
}

bool RunBattleDlcItemHook(int32_t item, int32_t unit) {
  const BattleDataServices* services = Services();
  // False tells the caller that no hook ran, so the item's effect must not be counted.
  if (services->runDlcItemHook == nullptr) return false;
  services->runDlcItemHook(item, unit);
  return true;
}

int32_t GetBattleTallyIndex() {
  const BattleDataServices* services = Services();
  if (services->getTallyIndex == nullptr) return -1;
  // The index comes back as the battle code gives it, so a -1 from there looks the same as a
  // missing operation.
  return services->getTallyIndex();
}

bool IncrementBattleTally() {
  const BattleDataServices* services = Services();
  if (services->incrementTally == nullptr) return false;
  services->incrementTally();
  return true;
}

// -------------------------------------------- the request's companion list

bool WriteBattleCompanions(int32_t side, const int16_t (&companions)[kBattleCompanionCount]) {
  const BattleDataServices* services = Services();
  if (services->writeCompanions == nullptr || !IsSide(side)) return false;
  // The array reference in the signature fixes the length at three when compiling; the operation
  // gets a bare pointer and has to rely on that count.
  return services->writeCompanions(side, companions);
}
