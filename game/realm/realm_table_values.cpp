/*
 * Reads prices and step choices out of the master tables. A price goes from its record through
 * ForKind, which doubles it for some kinds, and for weapons may then be multiplied by an owner's
 * rate. A choice is found by searching the command's definition for the first step of a kind and
 * using that step's index in the results, so the results must stand in the order of the
 * definition's steps. A missing table or definition gives a price of 0, -1 or false.
 */
#include "game/realm/realm_table_values.h"

#include <cmath>
#include <cstdint>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"

namespace {

constexpr int32_t kPriceWeapons = 4944;
constexpr int32_t kFirstDoubledKind = 7;
constexpr int32_t kLastDoubledKind = 9;

// A price word too large for the doubled price stops at the largest price.
int32_t ForKind(uint32_t price, int32_t kind) {
  // The product is formed in 64 bits: a price word of 1,500,000,000 doubled is 3,000,000,000,
  // which comes back as 2,147,483,647. The limit matters without doubling too, as the price word
  // is unsigned.
  const int64_t factor = kind >= kFirstDoubledKind && kind <= kLastDoubledKind ? 2 : 1;
  const int64_t value = static_cast<int64_t>(price) * factor;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

bool IsMemberStep(int32_t kind) { return kind == 7 || kind == 14 || kind == 15; }

// The first step of definition `commandId` whose kind passes `test`; -1
// when none (or without the definition).
template <class Test>
int32_t FirstStep(int32_t commandId, Test test) {
  const WorkRecord220* row = GetCommandDefinition(commandId);
  if (row == nullptr) return -1;
  for (int32_t i = 0; i < kCommandSteps; ++i) {
    // The lowest index wins, so later steps of the same kind are never looked at.
    if (test(ReadStepDescriptor(row, i).kind)) return i;
  }
  return -1;
}

}  // namespace

int32_t GetWeaponPrice(int32_t weapon, int32_t kind) {
  WeaponTable* table = GetWeaponTable();
  if (table == nullptr || weapon < 0 || weapon >= kPriceWeapons) return 0;
  const WeaponRecord* record = GetWeaponRecord(table, weapon);
  if (record == nullptr || record->type == 0) return 0;
  return ForKind(GetWeaponPrice(record), kind);
}

int32_t GetStratagemPrice(int32_t stratagem, int32_t kind) {
  const StratagemTable* table = GetStratagemTable();
  if (table == nullptr || stratagem < 0 || stratagem >= kStratagemRecordCount) return 0;
  return ForKind(table->records[stratagem].word0, kind);
}

int32_t GetEquipItemPrice(int32_t item, int32_t kind) {
  const EquipItemTable* table = GetEquipItemTable();
  if (table == nullptr || item < 0 || item >= kEquipItemRecordCount) return 0;
  return ForKind(table->records[item].word0, kind);
}

int32_t GetWeaponPriceWithRate(int32_t weapon, int32_t kind, const IPriceRateOwner* owner) {
  // The rate applies to the price already doubled for the kind: a weapon of 100 in kind 8 costs
  // 200, and a rate of 0.75 makes it 150.
  const int32_t price = GetWeaponPrice(weapon, kind);
  if (owner == nullptr || !owner->HasPriceRate()) return price;
  const float rate = owner->GetPriceRate();
  // A rate that is not a number has to leave here, because it would fail the comparison below and
  // come out as the largest price.
  if (std::isnan(rate)) return price;
  const float value = static_cast<float>(price) * rate;
  // Compared in float: INT32_MAX itself rounds up to 2^31 there.
  if (!(value < 2147483648.0f)) return INT32_MAX;
  return value <= 0.0f ? 0 : static_cast<int32_t>(value);
}

// -------------------------------------------------------------- step choices

int32_t GetChosenInfluence(const CDominyCmdBase* command) {
  if (command == nullptr) return -1;
  const int32_t step = FirstStep(command->commandId, [](int32_t kind) { return kind == kInfluenceChoiceStep; });
  // The index found in the definition selects the result of the same step.
  return step >= 0 ? command->elementResults[step].influence : -1;
}

bool GetChosenLand(int32_t commandId, const ElementResult* results, int32_t* out) {
  const int32_t step = FirstStep(commandId, [](int32_t kind) { return kind == kLandChoiceStep; });
  if (step < 0 || results == nullptr) return false;
  // `out` may be null when only the presence of the step matters; on false it is left untouched.
  if (out != nullptr) *out = results[step].land;
  return true;
}

bool GetStepMembers(int32_t commandId, const ElementResult* results, BattleMemberRecord* members) {
  const int32_t step = FirstStep(commandId, &IsMemberStep);
  if (step < 0 || results == nullptr) return false;
  // The whole member record is copied, so later changes to the caller's copy do not reach the
  // results.
  if (members != nullptr) *members = results[step].members;
  return true;
}
