/*
 * Plays out the scenes that turn on officers: who speaks, friendship steps, partners, land and
 * posts, and moves between influences. Rules take officers from the context's slots, put what is
 * shown into the direction request, and leave lasting changes to the officer records and the
 * realm's own routines. Many begin with ScenePlayerAndRequiredSlot0, which tests slot 0 and fills
 * in the speakers in one step, so that nothing is changed for an empty slot. The candidate rules
 * first copy the current candidate into the slots. The post and influence rules can return true,
 * letting the scene play, although no post or membership changed.
 */
#include "game/realm/events/scene_rules_officers.h"

#include "game/data/state/clamped_counter.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/month_appointments.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kSceneSlotSecond = 1;
constexpr int32_t kSceneSlotLand = 10;
constexpr int32_t kSceneSlotFacility = 13;
// Bounds of the friendship steps: lowering stops at 1 and raising stops at 9, so 10 is never
// reached by a raise.
constexpr int32_t kSceneFriendshipLowest = 1;
constexpr int32_t kSceneFriendshipRaisedCap = 9;
constexpr int32_t kSceneFriendshipTop = 10;
// A lowering leaves bytes from here on as they are.
constexpr int32_t kSceneFriendshipLowerLimit = 12;
constexpr int32_t kScenePositionLandCommander = 4;
constexpr int32_t kScenePositionPost3 = 3;
constexpr int32_t kScenePositionRulerShown = 5;
constexpr int32_t kScenePositionBandRuler = 7;
constexpr int32_t kSceneOfficer4 = 4;
constexpr int32_t kSceneOfficer258 = 258;
// Parameter rows.
constexpr int32_t kSceneParamCommanderCost = 14;
constexpr int32_t kSceneParamPost3Cost = 15;
constexpr int32_t kSceneParamCommanderVirtue = 146;
constexpr int32_t kSceneParamPost3Virtue = 147;

int32_t SceneSlot(const StrategyEventContext* context, int32_t slot) { return GetEventOfficerSlot(context, slot); }
int32_t ScenePlayer() { return GetPlayerOfficerIndex(); }

// The constant true lets a rule end with this call or chain it after a test with &&.
bool SceneSpeakers(DirectionSceneRequest* request, int32_t first, int32_t second) {
  request->firstOfficer = first;
  request->secondOfficer = second;
  return true;
}

// (the player, slot 0) once slot 0 holds an officer.
bool ScenePlayerAndRequiredSlot0(const StrategyEventContext* context, DirectionSceneRequest* request) {
  // The test stands first, so the request keeps its old speakers when slot 0 holds no officer.
  return IsOfficer(SceneSlot(context, 0)) && SceneSpeakers(request, ScenePlayer(), SceneSlot(context, 0));
}

void LowerSceneOfficerFriendship(int32_t officer) {
  // The friendship is kept in the record's rank byte. An officer without a person is passed over.
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) {
    record->live.rank = static_cast<uint8_t>(LowerFriendshipByOne(record->live.rank));
  }
}

void AddScenePlayerVirtue(int32_t amount) {
  if (OfficerRecord* record = GetRealmOfficer(ScenePlayer())) AddClampedScore(&record->live.score, amount);
}

void SetSceneResidencePendingFlag(int32_t value) {
  if (ResidenceRequestBlock* block = GetResidenceRequestBlock()) {
    // Only the low byte is replaced: 0x1200 with a value of 1 becomes 0x1201. The value is not
    // masked, so it must itself fit in a byte.
    block->pendingFlag = (block->pendingFlag & ~0xFF) | value;
  }
}

// The current candidate record's word; -1 for a candidate index outside
// the eight records.
int32_t SceneCandidateWord(const StrategyEventContext* context, int32_t word) {
  const int32_t index = context->state.actionIndex;
  // The -1 is no officer, so callers that test the slot afterwards refuse the scene.
  return index >= 0 && index < kActionParamSlots ? context->paramSlots[index].words[word] : -1;
}

}  // namespace

// ------------------------------------------------------ the friendship changes

int32_t LowerFriendshipByOne(int32_t friendship) {
  // Examples: 5 becomes 4, 11 becomes 10, 1 stays 1 and 12 stays 12. A value of 0 or less comes
  // back as 1.
  if (friendship <= kSceneFriendshipLowest) return kSceneFriendshipLowest;
  return friendship < kSceneFriendshipLowerLimit ? friendship - 1 : friendship;
}

int32_t RaiseFriendshipByOneUpTo9(int32_t friendship) {
  // Values from 10 up must leave here, or the cap below would pull them down to 9. Below that, 7
  // becomes 8, while 8 and 9 both give 9.
  if (friendship >= kSceneFriendshipTop) return friendship;
  return friendship + 1 < kSceneFriendshipRaisedCap ? friendship + 1 : kSceneFriendshipRaisedCap;
}

// ------------------------------------------------------------------- speakers

bool FillPlayerAndOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return ScenePlayerAndRequiredSlot0(context, request);
}

bool FillPlayerAndOfficerWithPosition(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter) {
  // Slot 0 is not required in this variant, so it does not refuse and the second speaker may be no
  // officer.
  request->position = parameter;
  return SceneSpeakers(request, ScenePlayer(), SceneSlot(context, 0));
}

bool FillPlayerIfOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Slot 0 only decides whether the scene plays; its officer is not shown as a speaker.
  return IsOfficer(SceneSlot(context, 0)) && SceneSpeakers(request, ScenePlayer(), -1);
}

bool FillPlayerOfficerAndLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  request->land = SceneSlot(context, kSceneSlotLand);
  return true;
}

bool FillPlayerOfficerAndAmount(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  request->firstNumber = context->state.goldAmount;
  request->secondNumber = 0;
  return true;
}

bool FillPlayerOfficerPositionAndCost(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter) {
  // Only these two posts have a cost row. Any other parameter must be turned away here, since the
  // choice below would show it the cost of post 3.
  if (parameter != kScenePositionLandCommander && parameter != kScenePositionPost3) return false;
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  request->position = parameter;
  // Nothing is paid here. AppointOfficerLandCommander and RecruitOfficerAsPosition3 read the same
  // rows when they settle the cost, so the figure shown and the figure settled agree.
  request->firstNumber =
      GetParameterAInt(parameter == kScenePositionLandCommander ? kSceneParamCommanderCost : kSceneParamPost3Cost);
  request->secondNumber = 0;
  return true;
}

bool FillPlayerAndCandidate(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // The slot is overwritten before it is tested, so a refused scene leaves the candidate's word,
  // or -1, in slot 0.
  context->state.officerSlots[0] = SceneCandidateWord(context, 0);
  return ScenePlayerAndRequiredSlot0(context, request);
}

bool FillPlayerAndCandidatePair(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  context->state.officerSlots[0] = SceneCandidateWord(context, 0);
  context->state.officerSlots[kSceneSlotSecond] = SceneCandidateWord(context, 1);
  if (!IsOfficer(SceneSlot(context, 0)) || !IsOfficer(SceneSlot(context, kSceneSlotSecond))) return false;
  // Both candidates must be officers, yet only the second speaks. The first stays in slot 0 for
  // whatever reads the slots next.
  return SceneSpeakers(request, ScenePlayer(), SceneSlot(context, kSceneSlotSecond));
}

// ----------------------------------------------------------- friendship rules

bool LowerFriendshipPlayerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  LowerSceneOfficerFriendship(SceneSlot(context, 0));
  return true;
}

bool LowerFriendshipOfficerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Tests slot 0 itself because ScenePlayerAndRequiredSlot0 would put the player first.
  if (!IsOfficer(SceneSlot(context, 0))) return false;
  SceneSpeakers(request, SceneSlot(context, 0), ScenePlayer());
  LowerSceneOfficerFriendship(SceneSlot(context, 0));
  return true;
}

bool LowerFriendshipWithLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter) {
  // The friendship has already dropped when this returns true, so the rule must not refuse after
  // this point.
  if (!LowerFriendshipPlayerFirst(context, request, parameter)) return false;
  request->land = SceneSlot(context, kSceneSlotLand);
  return true;
}

bool RaiseFriendshipForFacilityBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Two officers are involved: slot 1 is required and speaks, while the friendship raised further
  // down is that of slot 0. If slot 0 has no person the raise is skipped and the battle is still
  // set up.
  if (!IsOfficer(SceneSlot(context, kSceneSlotSecond))) return false;
  SceneSpeakers(request, SceneSlot(context, kSceneSlotSecond), -1);
  request->facilitySlot = SceneSlot(context, kSceneSlotFacility);
  if (OfficerRecord* record = GetRealmPersonOfficer(SceneSlot(context, 0))) {
    record->live.rank = static_cast<uint8_t>(RaiseFriendshipByOneUpTo9(record->live.rank));
  }
  GetRealmServices().setUpFacilityBattle(SceneSlot(context, kSceneSlotFacility));
  return true;
}

// ------------------------------------------ partner, residence and land rules

bool AddPartnerOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (record == nullptr) return false;
  for (int32_t entry = 0; entry < kRealmPartnerSlots; ++entry) {
    // The first entry without an officer is taken: when the list starts 12, -1, the new partner
    // goes to entry 1.
    if (IsOfficer(GetOfficerPairEntry(record, entry))) continue;
    SetOfficerPairEntry(SceneSlot(context, 0), entry, record);
    return true;
  }
  // With every entry taken the scene is refused and no partner is displaced, though the speakers
  // are already written.
  return false;
}

bool FillRulerAndRaiseResidenceFlag(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  // GetPlayerOfficerValue is -1 without a valid player's officer with a
  // person, and GetInfluenceRuler -1 outside 0..39.
  const int32_t ruler = GetInfluenceRuler(GetPlayerOfficerValue());
  // The flag is cleared on this path too, so one raised earlier does not stay up when there is no
  // ruler to show.
  if (!IsOfficer(ruler)) {
    SetSceneResidencePendingFlag(0);
    return false;
  }
  SceneSpeakers(request, ruler, -1);
  request->position = kScenePositionRulerShown;
  SetSceneResidencePendingFlag(1);
  return true;
}

bool FillPlayerAndClearResidenceFlag(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  SetSceneResidencePendingFlag(0);
  return SceneSpeakers(request, ScenePlayer(), -1);
}

bool GrantLandToOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // This is the realm routine that takes an officer and a land, chosen by its argument list, and
  // not a call of the rule to itself. Neither slot is tested before the call.
  GrantLandToOfficer(SceneSlot(context, 0), SceneSlot(context, kSceneSlotLand));
  request->land = SceneSlot(context, kSceneSlotLand);
  return SceneSpeakers(request, -1, SceneSlot(context, 0));
}

// ------------------------------------------------ post and influence rules

bool AppointOfficerLandCommander(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  request->position = kScenePositionLandCommander;
  const int32_t officer = SceneSlot(context, 0);
  MakeOfficerLeader(officer, -1, true);
  // The appointment routine leaves everything as it was when the
  // influence has no land or lord post to give; the player then pays
  // nothing for it.
  if (GetOfficerPosition(officer) != kScenePositionLandCommander || GetLandHolder(GetOfficerLand(officer)) != officer) {
    // The post counts as given only if the officer both has position 4 and holds the land he is
    // in. Otherwise the scene still plays, without cost or virtue.
    return true;
  }
  AddToPlayerPurseThird(GetParameterAInt(kSceneParamCommanderCost));
  AddScenePlayerVirtue(GetParameterAInt(kSceneParamCommanderVirtue));
  return true;
}

bool RecruitOfficerAsPosition3(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  request->position = kScenePositionPost3;
  const int32_t officer = SceneSlot(context, 0);
  // An officer without a person takes no post, and nothing is paid for him.
  if (GetRealmPersonOfficer(officer) == nullptr) return true;
  // The followers are dealt with first, while the officer still has his old land, link and
  // position.
  ReassignOfficerFollowers(officer);
  // When the player has no valid land the officer stays where he is and still takes the post.
  if (IsRealmLand(GetPlayerLand())) SetOfficerLand(officer, GetPlayerLand());
  SetOfficerLinkOfficer(officer, ScenePlayer());
  SetOfficerPosition(officer, kScenePositionPost3);
  // The post is kept both on the officer and on his influence, so the two writes belong together.
  // This rule does not move him to another influence.
  SetInfluencePost3(GetOfficerInfluence(officer), officer);
  AddToPlayerPurseThird(GetParameterAInt(kSceneParamPost3Cost));
  AddScenePlayerVirtue(GetParameterAInt(kSceneParamPost3Virtue));
  return true;
}

bool AbsorbOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  // Taken before the merge and used again after it, so both calls work on the same influence.
  const int32_t into = GetPlayerOfficerValue();
  MergeInfluence(GetOfficerInfluence(SceneSlot(context, 0)), into);
  // Must follow the merge, so that the members it brings in are counted as well.
  TrimInfluenceMembers(into);
  return true;
}

bool JoinPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  // The -1 names no position for the newcomer; FoundPlayerInfluence passes 7 in this place for the
  // player.
  ChangeOfficerInfluence(SceneSlot(context, 0), GetPlayerOfficerValue(), -1);
  return true;
}

bool JoinSecondToPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Neither slot is required. Slot 0 only speaks, and it is the officer of slot 1 who changes
  // influence.
  SceneSpeakers(request, SceneSlot(context, 0), SceneSlot(context, kSceneSlotSecond));
  ChangeOfficerInfluence(SceneSlot(context, kSceneSlotSecond), GetPlayerOfficerValue(), -1);
  return true;
}

bool FoundPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!ScenePlayerAndRequiredSlot0(context, request)) return false;
  // A player's officer without a person could not join the influence
  // made for him, which would stay behind with nobody in it.
  if (GetRealmPersonOfficer(ScenePlayer()) == nullptr) return true;
  const int32_t founded = CreateInfluenceForOfficer(ScenePlayer());
  // When no influence could be made nobody is moved, and the scene plays all the same.
  if (!IsRealmInfluence(founded)) return true;
  // The player joins first and with position 7, so the new influence has him in place before the
  // officer of slot 0 follows.
  ChangeOfficerInfluence(ScenePlayer(), founded, kScenePositionBandRuler);
  ChangeOfficerInfluence(SceneSlot(context, 0), founded, -1);
  return true;
}

bool MoveOfficer258ToInfluenceOf4(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SceneSpeakers(request, SceneSlot(context, 0), SceneSlot(context, kSceneSlotSecond));
  // The slots supply only the speakers; the officers concerned are fixed. Officer 258 is released
  // from an influence he still belongs to before he joins that of officer 4, and the release is
  // skipped when he has none.
  if (IsRealmInfluence(GetOfficerInfluence(kSceneOfficer258))) ReleaseOfficerFromInfluence(kSceneOfficer258);
  ChangeOfficerInfluence(kSceneOfficer258, GetOfficerInfluence(kSceneOfficer4), -1);
  return true;
}
