#include "game/realm/dominy_cmd_base.h"

// Sections: element results, the command, resolution.

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_tally.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kMaxRate = 100;
// A failed command of success kind 1 or 3 still runs its follow-up when a
// draw of 100 falls below this.
constexpr uint32_t kFailureFollowUpDraw = 33;

bool PaysOnlyAfterSuccess(int32_t successKind) { return successKind >= 1 && successKind <= 3; }
bool FollowsUpAfterFailure(int32_t successKind) { return successKind == 1 || successKind == 3; }

// Amount k of a triple goes to amount k of the purse, each through its
// clamped adder.
void SubtractTriple(CounterBlock* purse, const int32_t amounts[3]) {
  // Negating INT32_MIN has no value; such an amount cannot be a cost.
  auto negated = [](int32_t a) { return a == INT32_MIN ? 0 : -a; };
  AddClampedCounterFirst(purse, negated(amounts[0]));
  AddClampedCounterSecond(purse, negated(amounts[1]));
  AddClampedCounterThird(purse, negated(amounts[2]));
}

}  // namespace

// ------------------------------------------------------------ element results

void InitElementResult(ElementResult* result) {
  for (int32_t& a : result->amounts) a = 0;
  result->officer = -1;
  result->land = -1;
  result->influence = -1;
  for (int32_t& id : result->extraIds) id = -1;
  result->choice = -1;
  InitBattleMemberRecord(&result->members);
}

// ------------------------------------------------------------------ the command

CDominyCmdBase::CDominyCmdBase(int32_t kind_) : kind(kind_) {
  for (ElementResult& result : elementResults) {
    result.value = 0;
    InitElementResult(&result);
  }
  SetIssuerInfluence();
  ClearCommandTally();
}

void CDominyCmdBase::SetIssuerInfluence() { issuerInfluence = GetPlayerOfficerValue(); }

void CDominyCmdBase::Resolve() { ResolveCommand(this); }

bool CDominyCmdBase::RollSuccess(float rate) {
  // Compared as floats first, so a NaN rate takes neither branch and is
  // caught below.
  float clamped = rate;
  if (clamped < 0.0f) clamped = 0.0f;
  if (clamped > static_cast<float>(kMaxRate)) clamped = static_cast<float>(kMaxRate);
  const uint32_t draw = NextRandom() % kMaxRate;
  const int32_t r = clamped == clamped ? static_cast<int32_t>(clamped) : 0;
  succeeded = static_cast<int32_t>(draw) < r ? 1 : 0;
  return succeeded != 0;
}

void ArmFollowUpEvent(CDominyCmdBase* command, int32_t eventId, int32_t officerA, int32_t officerB, int32_t value,
                      uint8_t flag) {
  if (command == nullptr) return;
  command->followUp = FollowUpEvent{eventId, officerA, officerB, value, flag};
  command->resultShown = 1;
  command->showResultAgain = 0;
}

// ------------------------------------------------------------------ resolution

void PayCommandCost(const CDominyCmdBase* command) {
  if (command == nullptr) return;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  // Without a purse nothing is taken, but the tally still names the cost
  // the command carries, as the result screens read it.
  CounterBlock* purse = GetPlayerPurse();
  const int32_t* paid = nullptr;
  if (def.costMode == 1 || def.costMode == 2) {
    // A cost step outside 0..2 names no result: nothing of it is paid.
    if (def.costElement >= 0 && def.costElement < kCommandSteps) {
      paid = command->elementResults[def.costElement].amounts;
      if (purse != nullptr) SubtractTriple(purse, paid);
    }
  }
  if (def.costMode == 0 || def.costMode == 2) {
    paid = def.cost;
    if (purse != nullptr) SubtractTriple(purse, paid);
  }
  // The tally keeps the triple paid last.
  if (paid != nullptr) RecordCommandCost(paid);
}

void ResolveCommand(CDominyCmdBase* command) {
  if (command == nullptr) return;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return;
  const int32_t successKind = ReadCommandDefinition(row).successKind;
  const bool succeeded = command->IsSucceeded();
  if (!PaysOnlyAfterSuccess(successKind) || succeeded) PayCommandCost(command);
  const RealmServices& services = GetRealmServices();
  if (succeeded) {
    for (int32_t effect = 0; effect < kCommandEffectCount; ++effect) services.applyCommandEffect(command, effect);
    return;
  }
  if (!FollowsUpAfterFailure(successKind)) return;
  if (NextRandom() % 100 < kFailureFollowUpDraw) services.applyCommandEffect(command, kCommandEffectFollowUp);
}
