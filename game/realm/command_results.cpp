#include "game/realm/command_results.h"

#include "game/data/state/realm_player_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_progress.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kCodePlayer = 0;
constexpr int32_t kCodeFirstOfficer = 1;
constexpr int32_t kCodeFirstRuler = 4;
constexpr int32_t kCodeOtherOfficer = 7;
constexpr int32_t kCodesPerGroup = 3;

// Codes 1..3 and 4..6 count element results 1, 2, 0 in that order.
const ElementResult& ResultOfCode(const ElementResult* results, int32_t n) {
  return results[(n + 1) % kCommandSteps];
}

int32_t OtherOfficerOfPlayerInfluence() {
  const int32_t player = GetPlayerOfficerIndex();
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, GetPlayerOfficerValue());
  ShuffleIds(count, officers);
  for (int32_t i = 0; i < count; ++i) {
    if (officers[i] != player) return officers[i];
  }
  return -1;
}

}  // namespace

int32_t GetCommandResultMessage(int32_t k, bool succeeded) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return -1;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  return succeeded ? def.successMessage : def.failureMessage;
}

int32_t ResolveResultParticipant(int32_t code, const ElementResult* results) {
  if (code == kCodePlayer) return GetPlayerOfficerIndex();
  if (code == kCodeOtherOfficer) return OtherOfficerOfPlayerInfluence();
  if (results == nullptr) return -1;
  if (code >= kCodeFirstOfficer && code < kCodeFirstRuler) {
    return ResultOfCode(results, code - kCodeFirstOfficer).officer;
  }
  if (code >= kCodeFirstRuler && code < kCodeFirstRuler + kCodesPerGroup) {
    return GetInfluenceRuler(ResultOfCode(results, code - kCodeFirstRuler).influence);
  }
  return -1;
}

void RecordCommandDone(int32_t k, bool /*succeeded*/) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return;
  (void)RecordRealmCategory(ReadCommandDefinition(row).successKind);
}
