/*
 * Carries out a command's effects on purses, officers and lands. ApplyCommandEffect picks one
 * effect by id, and the effects defined here start by reading the command's definition row, doing
 * nothing when there is none. The row's target kinds are turned into lists of officers or lands,
 * and the effects walk those lists with the small adders near the top. Rewards, levels and
 * relation merit are also passed to recording calls, which for levels must happen before the
 * change.
 */
#include "game/realm/command_effects.h"

// Sections: purse shortcuts, officer fields, targets, the effects.

#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_membership.h"
#include "game/realm/command_tally.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_selections.h"

namespace {

constexpr int32_t kPurseAmounts = 3;
constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kPositionFollowerLeader = 4;

enum COMMAND_OFFICER_TARGET_ID : int32_t {
  kOfficerTargetStep = 0,
  kOfficerTargetIssuerInfluence = 3,
  kOfficerTargetPlayerInfluence = 5,
  kOfficerTargetStepRuler = 7,
  kOfficerTargetPlayer = 10,
};

enum COMMAND_LAND_TARGET_ID : int32_t {
  kLandTargetPlayerLand = 0,
  kLandTargetPlayerHeld = 1,
  kLandTargetInfluenceHeld = 2,
  kLandTargetStep = 3,
};

enum COMMAND_REWARD_TARGET_ID : int32_t {
  kRewardPlayerPurse = 0,
  kRewardPlayerCircle = 1,
  kRewardPlayerInfluence = 2,
};

// The result is null for an officer without a person record; AddPurseAmount ignores a null purse,
// so callers pass this straight on.
CounterBlock* OwnPurse(int32_t officer) {
  OfficerRecord* record = GetRealmPersonOfficer(officer);
  return record != nullptr ? GetOfficerCounters(&record->live) : nullptr;
}

void AddTriple(CounterBlock* purse, const int32_t amounts[kPurseAmounts]) {
  for (int32_t k = 0; k < kPurseAmounts; ++k) AddPurseAmount(purse, k, amounts[k]);
}

// Officers with a person whose influence is `influence` (0..39), but for
// `skipped`.
int32_t ListInfluenceMembers(int32_t influence, int32_t skipped, int32_t* out) {
  // No clamping here: an influence outside 0..39 reaches nobody rather
  // than the officers of influence 0 or 39.
  if (!IsRealmInfluence(influence)) return 0;
  // The whole selection is written to the caller's array first and then compacted in place, so the
  // array must have room for the skipped officer too.
  const int32_t found = SelectInfluenceOfficers(influence, out);
  int32_t count = 0;
  for (int32_t i = 0; i < found; ++i) {
    if (out[i] != skipped) out[count++] = out[i];
  }
  // Dropping an officer frees a slot, which ends the shorter list: 5 found with one skipped gives
  // a count of 4 and -1 in out[4]. With nothing dropped no slot is written, so callers should go
  // by the count.
  if (count < found) out[count] = -1;
  return count;
}

}  // namespace

// ----------------------------------------------------------- purse shortcuts

int32_t GetPlayerPurseAmount(int32_t k) {
  const CounterBlock* purse = GetPlayerPurse();
  // A missing purse reads as 0, just like an unknown k, so a caller cannot tell either from an
  // empty counter.
  if (purse == nullptr) return 0;
  switch (k) {
    case 0: return purse->counter0;
    case 1: return purse->counter1;
    case 2: return purse->counter2;
    default: return 0;
  }
}

void AddPlayerPurseAmount(int32_t k, int32_t amount) { AddPurseAmount(GetPlayerPurse(), k, amount); }

void AddPlayerTroops(int32_t amount) {
  CounterBlock* purse = GetPlayerPurse();
  if (purse == nullptr) return;
  AddClampedCounterSecond(purse, amount);
  // A loss larger than the stock ends at 0 here; AddPurseAmount with k = 1 makes the same addition
  // without this extra floor.
  if (purse->counter1 < 0) purse->counter1 = 0;
}

void AddPurseAmount(CounterBlock* purse, int32_t k, int32_t amount) {
  if (purse == nullptr) return;
  switch (k) {
    case 0: AddClampedCounterFirst(purse, amount); break;
    case 1: AddClampedCounterSecond(purse, amount); break;
    case 2: AddClampedCounterThird(purse, amount); break;
    default: break;
  }
}

// ------------------------------------------------------------- officer fields

void AddOfficerMerit(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) AddOfficerCounterTotal(&record->live.total, amount);
}

// The amount goes to live.band, while AddOfficerBandValue below changes live.score, so the two
// must not be swapped on the strength of their names.
void AddOfficerAffinity(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) AddOfficerByte(&record->live.band, amount);
}

void AddOfficerBandValue(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) AddClampedScore(&record->live.score, amount);
}

int32_t GetOfficerCounterA(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? static_cast<int32_t>(record->live.counterA) : 0;
}

// Follows the land to its holder's influence, and that influence's record to its home land.
int32_t GetLandHolderHomeLand(int32_t land) {
  return GetInfluenceHomeLand(GetRealmInfluence(GetLandHolderInfluence(land)));
}

void ApplyCommandLevelChange(int32_t officer, int32_t gain, int32_t capFlag) {
  OfficerRecord* record = GetRealmPersonOfficer(officer);
  if (record == nullptr) return;
  // The note takes the rank as it stands before the change, so it has to come before
  // AddOfficerRank.
  NoteOfficerLevel(officer, record->live.rank);
  AddOfficerRank(&record->live.rank, gain, capFlag > 0);
}

// ------------------------------------------------------------------ targets

int32_t ListCommandOfficerTargets(const CDominyCmdBase& command, int32_t kind, bool withPlayer, int32_t* out) {
  if (out == nullptr) return 0;
  const int32_t player = GetPlayerOfficerIndex();
  // Single targets share this check: an index that is no officer gives an empty list instead of a
  // bad entry.
  auto one = [out](int32_t officer) {
    if (!IsOfficer(officer)) return 0;
    out[0] = officer;
    return 1;
  };
  // Kinds 0 to 2 name the officer chosen in that step. Kinds 7 to 9 below name the ruler of the
  // influence chosen in step kind - 7, so kind 8 uses step 1. Kinds 4 and 6 match nothing and
  // reach nobody.
  if (kind >= kOfficerTargetStep && kind < kOfficerTargetIssuerInfluence) {
    return one(command.elementResults[kind - kOfficerTargetStep].officer);
  }
  if (kind >= kOfficerTargetStepRuler && kind < kOfficerTargetPlayer) {
    return one(GetInfluenceRuler(command.elementResults[kind - kOfficerTargetStepRuler].influence));
  }
  switch (kind) {
    // An issuer without an influence reaches nobody rather than the
    // officers without one.
    case kOfficerTargetIssuerInfluence: return ListInfluenceMembers(command.issuerInfluence, -1, out);
    // The player is left out of their own influence here, whatever withPlayer says; that flag only
    // governs kind 10.
    case kOfficerTargetPlayerInfluence: return ListInfluenceMembers(GetPlayerOfficerValue(), player, out);
    case kOfficerTargetPlayer: return withPlayer ? one(player) : 0;
    default: return 0;
  }
}

int32_t ListCommandLandTargets(const CDominyCmdBase& command, int32_t kind, int32_t* out) {
  if (out == nullptr) return 0;
  const int32_t player = GetPlayerOfficerIndex();
  int32_t count = 0;
  // Land kinds from 3 up name a step's land: kind 4 takes the land chosen in step 1.
  if (kind >= kLandTargetStep && kind < kLandTargetStep + kCommandSteps) {
    const int32_t land = command.elementResults[kind - kLandTargetStep].land;
    if (IsRealmLand(land)) out[count++] = land;
    return count;
  }
  switch (kind) {
    case kLandTargetPlayerLand: {
      const int32_t land = GetPlayerLand();
      if (IsRealmLand(land)) out[count++] = land;
      return count;
    }
    case kLandTargetPlayerHeld:
      // Without this check, an invalid player index could match lands whose holder value is the
      // same non-officer number.
      if (!IsOfficer(player)) return 0;
      for (int32_t land = 0; land < kLandCount; ++land) {
        if (GetLandHolder(land) == player) out[count++] = land;
      }
      return count;
    case kLandTargetInfluenceHeld: {
      const int32_t influence = GetPlayerOfficerValue();
      // As with the holder above, an influence out of range must not be compared, or it could
      // match lands that belong to none.
      if (!IsRealmInfluence(influence)) return 0;
      for (int32_t land = 0; land < kLandCount; ++land) {
        if (GetLandHolderInfluence(land) == influence) out[count++] = land;
      }
      return count;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------- the effects

namespace {

bool ReadRow(const CDominyCmdBase* command, CommandDefinitionFields* def) {
  // On false the output is left unset. Callers declare it without initial values, so they must
  // return at once.
  if (command == nullptr) return false;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return false;
  *def = ReadCommandDefinition(row);
  return true;
}

void RewardPlayerCircle(const int32_t reward[kPurseAmounts]) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = GetOfficerPosition(player);
  int32_t officers[kRealmOfficerListLimit + 1];
  int32_t count = 0;
  // Positions 1 to 3 reward the officers in play of the player's influence; position 4 rewards
  // those linked to the player, and the player as well. Any other position leaves the count at 0
  // and pays nobody.
  if (position >= 1 && position < kPositionFollowerLeader) {
    count = ListInfluenceOfficersInPlay(officers, GetPlayerOfficerValue());
  } else if (position == kPositionFollowerLeader) {
    count = ListOfficersInPlayLinkedTo(officers, player);
    // The array has one element beyond kRealmOfficerListLimit, so this append fits even after a
    // list of that length.
    officers[count++] = player;
  }
  for (int32_t i = 0; i < count; ++i) AddTriple(OwnPurse(officers[i]), reward);
}

void RewardPlayerInfluence(const int32_t reward[kPurseAmounts]) {
  const int32_t influence = GetPlayerOfficerValue();
  if (!IsRealmInfluence(influence)) return;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // An officer at position 9 is passed over even when the influence value matches.
    if (GetRealmPersonOfficer(officer) == nullptr || GetOfficerPosition(officer) == kPositionWithoutInfluence) continue;
    if (GetOfficerInfluence(officer) == influence) AddTriple(OwnPurse(officer), reward);
  }
}

void ApplyCommandDevelopment(const CDominyCmdBase& command, const CommandDefinitionFields& def) {
  int32_t lands[kCommandTargetLands];
  const int32_t count = ListCommandLandTargets(command, def.developTarget, lands);
  for (int32_t i = 0; i < count; ++i) RaiseLandLevel(lands[i], def.developGain);
}

void ApplyCommandRelationChange(const CDominyCmdBase& command, const CommandDefinitionFields& def) {
  int32_t officers[kCommandTargetOfficers];
  // The two kinds are worked through separately, so an officer reached by both gets the affinity
  // and merit twice.
  for (const int32_t kind : def.relationTargets) {
    const int32_t count = ListCommandOfficerTargets(command, kind, true, officers);
    for (int32_t i = 0; i < count; ++i) {
      AddOfficerAffinity(officers[i], def.relationAffinity);
      AddOfficerMerit(officers[i], def.relationMerit);
      // The note is given the row's amount, not the difference the addition made.
      NoteOfficerMerit(officers[i], def.relationMerit);
    }
  }
}

}  // namespace

void GrantCommandReward(const CDominyCmdBase* command) {
  CommandDefinitionFields def;
  if (!ReadRow(command, &def)) return;
  // Tested before anything is recorded, so a row with another target neither notes nor pays a
  // reward. It also means the default case below can only be the influence.
  if (def.rewardTarget < kRewardPlayerPurse || def.rewardTarget > kRewardPlayerInfluence) return;
  // A command may carry its own amounts, which then replace the row's three entirely.
  const int32_t* reward = command->useOwnReward != 0 ? command->ownReward : def.reward;
  // Recorded once with the amounts for one purse, however many officers are paid below.
  RecordCommandReward(reward);
  switch (def.rewardTarget) {
    case kRewardPlayerPurse: AddTriple(GetPlayerPurse(), reward); break;
    case kRewardPlayerCircle: RewardPlayerCircle(reward); break;
    default: RewardPlayerInfluence(reward); break;
  }
}

void GrantCommandCounter(const CDominyCmdBase* command) {
  CommandDefinitionFields def;
  if (!ReadRow(command, &def)) return;
  const int32_t player = GetPlayerOfficerIndex();
  // The row's virtueGain ends up in the player's live.score, and meritGain in the counter total.
  AddOfficerBandValue(player, def.virtueGain);
  AddOfficerMerit(player, def.meritGain);
}

void RunCommandFollowUp(CDominyCmdBase* command) {
  CommandDefinitionFields def;
  if (!ReadRow(command, &def)) return;
  ApplyCommandDevelopment(*command, def);
  ApplyCommandRelationChange(*command, def);
  // A command that answers true here skips the level change; the development and relation changes
  // above have already been made by then.
  if (command->ApplyOwnRelationEffect()) return;
  int32_t officers[kCommandTargetOfficers];
  // With withPlayer false, target kind 10 yields nobody, so that kind never changes the player's
  // level.
  const int32_t count = ListCommandOfficerTargets(*command, def.levelTarget, false, officers);
  for (int32_t i = 0; i < count; ++i) ApplyCommandLevelChange(officers[i], def.levelGain, def.levelCapFlag);
}

void ApplyCommandLandEffect(const CDominyCmdBase* command) {
  CommandDefinitionFields def;
  if (!ReadRow(command, &def)) return;
  int32_t lands[kCommandTargetLands];
  const int32_t count = ListCommandLandTargets(*command, def.landTarget, lands);
  // An unmatched land target gives a count of 0, and a land without a record is skipped while the
  // rest still change.
  for (int32_t i = 0; i < count; ++i) {
    if (LandRecord* record = GetLandRecord(lands[i])) AddClampedSmall(&record->adjustment, def.landValueGain);
  }
}

// Runs one effect per call, leaving the choice and order to the caller; an unknown id does
// nothing.
void ApplyCommandEffect(CDominyCmdBase* command, int32_t effect) {
  if (command == nullptr) return;
  switch (effect) {
    case kCommandEffectMembership: ApplyCommandMembershipEffect(command); break;
    case kCommandEffectReward: GrantCommandReward(command); break;
    case kCommandEffectCounter: GrantCommandCounter(command); break;
    case kCommandEffectFollowUp: RunCommandFollowUp(command); break;
    case kCommandEffectLand: ApplyCommandLandEffect(command); break;
    default: break;
  }
}
