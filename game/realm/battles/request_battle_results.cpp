/*
 * Settles the request slot that a won or lost request battle refers to. ApplyRequestBattleResult
 * finds the slot from a word of the battle set-up, and the winner side then picks the path: a loss
 * only frees the slot and writes a text, while a win goes through PayRequestReward first. For some
 * request kinds that payment ends in PunishRequestTarget, which changes officer and influence
 * state and writes the only text a won battle gets here. Each path that reaches a slot frees it as
 * its last change to the realm.
 */
#include "game/realm/battles/request_battle_results.h"

#include "engine/core/format_text.h"
#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/captive_fates.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/command_effects.h"
#include "game/realm/command_membership.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"

namespace {

constexpr int32_t kRqbRequestBattleType = 12;
constexpr int32_t kRqbRequestSlots = 192;
constexpr int32_t kRqbRequestSlotsPerLand = 8;
constexpr int32_t kRqbPlayerSideWon = 0;
constexpr int32_t kRqbTargetSide = 1;
constexpr int32_t kRqbRequesterRulerAchievement = 41;
constexpr int32_t kRqbPositionRuler = 1;
constexpr int32_t kRqbPositionWithoutInfluence = 9;

constexpr int32_t kRqbRowRequestLost = 2203;
constexpr int32_t kRqbRowTargetExecuted = 2317;
constexpr int32_t kRqbRowTargetStripped = 2221;

// Reward classes of a request slot.
constexpr int32_t kRqbRewardWeapon = 0;
constexpr int32_t kRqbRewardStratagem = 1;
constexpr int32_t kRqbRewardEquipItem = 2;

// With a null text the outcome still applies in full; just the message and its display mode are
// skipped.
void SetRequestFirstText(BattleResultText* text, int32_t row, const FormatTextArg* args, int32_t count) {
  if (text == nullptr) return;
  WriteResultText(text, kResultFirstText, row, args, count);
  text->displayMode = kResultDisplayFirstText;
}

// A class outside 0..2 grants nothing, and the caller still pays the rest of the reward.
void GrantRequestReward(int32_t rewardClass, int32_t argument) {
  switch (rewardClass) {
    case kRqbRewardWeapon: GrantPlayerWeapon(argument); return;
    case kRqbRewardStratagem: GrantPlayerStratagem(argument); return;
    case kRqbRewardEquipItem: GrantPlayerEquipItem(argument); return;
    default: return;
  }
}

void CountCompletedRequest(int32_t kind) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || kind < 0 || kind >= kLandRequestKinds) return;
  // A tally that has reached the top stays there rather than wrap to 0.
  if (calendar->progressWords[kind] != UINT16_MAX) ++calendar->progressWords[kind];
}

// The role is compared for equality, not tested as a bit, so flags of 20 match and 21 do not. The
// first match wins; -1 means no such slot.
int32_t FindRequestBattleTarget(const BattleSetup* setup) {
  for (const BattleSlot& slot : setup->sides[kRqbTargetSide].slots) {
    if (IsOfficer(slot.officer) && slot.flags == kRequestTargetRole) return slot.officer;
  }
  return -1;
}

void PayRequestReward(const BattleSetup* setup, const LandRequestFields& request, int32_t land,
                      BattleResultText* text) {
  GrantRequestReward(request.rewardKind, request.rewardId);
  RequestKindChanges changes{};
  // When no changes can be read for the kind, merit, purse, friendship and land value stay as they
  // are, yet the achievement and the tally below still run.
  if (ReadRequestKindChanges(request.requestKind, &changes)) {
    const int32_t player = GetPlayerOfficerIndex();
    AddOfficerMerit(player, changes.merit);
    AddOfficerBandValue(player, changes.virtue);
    AddRewardToPlayerPurse(&changes.reward);
    if (OfficerRecord* requester = GetRealmOfficer(request.requester)) {
      AddOfficerRank(&requester->live.rank, changes.friendship, true);
    }
    AddLandAdjustment(GetLandRecord(land), changes.landValue);
  }
  // Tested before the punishment below, which can take a ruler out of his position.
  if (IsOfficer(request.requester) && GetOfficerPosition(request.requester) == kRqbPositionRuler) {
    ReportAchievementEvent(kRqbRequesterRulerAchievement);
  }
  CountCompletedRequest(request.requestKind);
  if (request.requestKind >= kRequestKindPunishFirst && request.requestKind <= kRequestKindPunishLast) {
    const int32_t target = FindRequestBattleTarget(setup);
    if (IsOfficerInPlay(target)) PunishRequestTarget(target, text);
  }
}

}  // namespace

void ApplyRequestBattleResult(BattleResultText* text) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || GetBattleType(setup) != kRqbRequestBattleType) return;
  const int32_t q = GetSetupParamThirdWord(setup);
  // Checked before the split, because -1 would divide to land 0 with slot -1. For a valid word
  // such as 75, the land is 75 / 8 = 9 and the slot within it 75 % 8 = 3.
  if (q < 0 || q >= kRqbRequestSlots) return;
  const int32_t land = q / kRqbRequestSlotsPerLand;
  RealmCalendarSlot* slot = GetLandRequestSlot(land, q % kRqbRequestSlotsPerLand);
  if (slot == nullptr) return;
  // Any winner side other than 0 counts as a loss.
  if (GetSetupWinnerSide() != kRqbPlayerSideWon) {
    FreeLandSlot(slot);
    SetRequestFirstText(text, kRqbRowRequestLost, nullptr, 0);
    return;
  }
  // The request is read out of the slot, so the slot is freed only after the payment.
  PayRequestReward(setup, ReadLandRequest(slot), land, text);
  FreeLandSlot(slot);
}

void PunishRequestTarget(int32_t officer, BattleResultText* text) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr || officer == GetPlayerOfficerIndex() || officer == kRealmOfficer1700 ||
      IsPlayerPartnerOfficer(officer) || IsSecondOfficer(officer)) {
    return;
  }
  // A ruler hands on his influence first. The position is then read again, so the release is
  // decided by what the succession left him with.
  if (GetOfficerPosition(officer) == kRqbPositionRuler) SucceedInfluenceRuler(officer);
  if (GetOfficerPosition(officer) != kRqbPositionWithoutInfluence) ReleaseOfficerFromInfluence(officer);
  const FormatTextArg name[] = {{GetOfficerNameAlt(officer), 0}};
  int32_t row = kRqbRowTargetStripped;
  if (IsExecutionAllowed()) {
    RemoveOfficerFromPlay(officer);
    row = kRqbRowTargetExecuted;
  } else {
    // He stays in play, with his whole counter block reset to its initial values.
    record->live.counters = CounterBlock{};
  }
  SetRequestFirstText(text, row, name, 1);
}
