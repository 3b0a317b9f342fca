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

constexpr int32_t kSlotSecond = 1;
constexpr int32_t kSlotLand = 10;
constexpr int32_t kSlotFacility = 13;
constexpr int32_t kFriendshipLowest = 1;
constexpr int32_t kFriendshipRaisedCap = 9;
constexpr int32_t kFriendshipTop = 10;
// A lowering leaves bytes from here on as they are.
constexpr int32_t kFriendshipLowerLimit = 12;
constexpr int32_t kPositionLandCommander = 4;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionRulerShown = 5;
constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kOfficer4 = 4;
constexpr int32_t kOfficer258 = 258;
// Parameter rows.
constexpr int32_t kParamCommanderCost = 14;
constexpr int32_t kParamPost3Cost = 15;
constexpr int32_t kParamCommanderVirtue = 146;
constexpr int32_t kParamPost3Virtue = 147;

int32_t Slot(const StrategyEventContext* context, int32_t slot) { return GetEventOfficerSlot(context, slot); }
int32_t Player() { return GetPlayerOfficerIndex(); }

bool Speak(DirectionSceneRequest* request, int32_t first, int32_t second) {
  request->firstOfficer = first;
  request->secondOfficer = second;
  return true;
}

// (the player, slot 0) once slot 0 holds an officer.
bool PlayerAndRequiredSlot0(const StrategyEventContext* context, DirectionSceneRequest* request) {
  return IsOfficer(Slot(context, 0)) && Speak(request, Player(), Slot(context, 0));
}

void LowerOfficerFriendship(int32_t officer) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) {
    record->live.rank = static_cast<uint8_t>(LowerFriendshipByOne(record->live.rank));
  }
}

void AddPlayerVirtue(int32_t amount) {
  if (OfficerRecord* record = GetRealmOfficer(Player())) AddClampedScore(&record->live.score, amount);
}

void SetResidencePendingFlag(int32_t value) {
  if (ResidenceRequestBlock* block = GetResidenceRequestBlock()) {
    block->pendingFlag = (block->pendingFlag & ~0xFF) | value;
  }
}

// The current candidate record's word; -1 for a candidate index outside
// the eight records.
int32_t CandidateWord(const StrategyEventContext* context, int32_t word) {
  const int32_t index = context->state.actionIndex;
  return index >= 0 && index < kActionParamSlots ? context->paramSlots[index].words[word] : -1;
}

}  // namespace

// ------------------------------------------------------ the friendship changes

int32_t LowerFriendshipByOne(int32_t friendship) {
  if (friendship <= kFriendshipLowest) return kFriendshipLowest;
  return friendship < kFriendshipLowerLimit ? friendship - 1 : friendship;
}

int32_t RaiseFriendshipByOneUpTo9(int32_t friendship) {
  if (friendship >= kFriendshipTop) return friendship;
  return friendship + 1 < kFriendshipRaisedCap ? friendship + 1 : kFriendshipRaisedCap;
}

// ------------------------------------------------------------------- speakers

bool FillPlayerAndOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return PlayerAndRequiredSlot0(context, request);
}

bool FillPlayerAndOfficerWithPosition(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter) {
  request->position = parameter;
  return Speak(request, Player(), Slot(context, 0));
}

bool FillPlayerIfOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return IsOfficer(Slot(context, 0)) && Speak(request, Player(), -1);
}

bool FillPlayerOfficerAndLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  request->land = Slot(context, kSlotLand);
  return true;
}

bool FillPlayerOfficerAndAmount(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  request->firstNumber = context->state.counters[0];
  request->secondNumber = 0;
  return true;
}

bool FillPlayerOfficerPositionAndCost(StrategyEventContext* context, DirectionSceneRequest* request,
                                      int32_t parameter) {
  if (parameter != kPositionLandCommander && parameter != kPositionPost3) return false;
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  request->position = parameter;
  request->firstNumber =
      GetParameterAInt(parameter == kPositionLandCommander ? kParamCommanderCost : kParamPost3Cost);
  request->secondNumber = 0;
  return true;
}

bool FillPlayerAndCandidate(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  context->state.officers[0] = CandidateWord(context, 0);
  return PlayerAndRequiredSlot0(context, request);
}

bool FillPlayerAndCandidatePair(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  context->state.officers[0] = CandidateWord(context, 0);
  context->state.officers[kSlotSecond] = CandidateWord(context, 1);
  if (!IsOfficer(Slot(context, 0)) || !IsOfficer(Slot(context, kSlotSecond))) return false;
  return Speak(request, Player(), Slot(context, kSlotSecond));
}

// ----------------------------------------------------------- friendship rules

bool LowerFriendshipPlayerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  LowerOfficerFriendship(Slot(context, 0));
  return true;
}

bool LowerFriendshipOfficerFirst(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(Slot(context, 0))) return false;
  Speak(request, Slot(context, 0), Player());
  LowerOfficerFriendship(Slot(context, 0));
  return true;
}

bool LowerFriendshipWithLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter) {
  if (!LowerFriendshipPlayerFirst(context, request, parameter)) return false;
  request->land = Slot(context, kSlotLand);
  return true;
}

bool RaiseFriendshipForFacilityBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(Slot(context, kSlotSecond))) return false;
  Speak(request, Slot(context, kSlotSecond), -1);
  request->facilitySlot = Slot(context, kSlotFacility);
  if (OfficerRecord* record = GetRealmPersonOfficer(Slot(context, 0))) {
    record->live.rank = static_cast<uint8_t>(RaiseFriendshipByOneUpTo9(record->live.rank));
  }
  GetRealmServices().setUpFacilityBattle(Slot(context, kSlotFacility));
  return true;
}

// ------------------------------------------ partner, residence and land rules

bool AddPartnerOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (record == nullptr) return false;
  for (int32_t entry = 0; entry < kRealmPartnerSlots; ++entry) {
    if (IsOfficer(GetOfficerPairEntry(record, entry))) continue;
    SetOfficerPairEntry(Slot(context, 0), entry, record);
    return true;
  }
  return false;
}

bool FillRulerAndRaiseResidenceFlag(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  // GetPlayerOfficerValue is -1 without a valid player's officer with a
  // person, and GetInfluenceRuler -1 outside 0..39.
  const int32_t ruler = GetInfluenceRuler(GetPlayerOfficerValue());
  if (!IsOfficer(ruler)) {
    SetResidencePendingFlag(0);
    return false;
  }
  Speak(request, ruler, -1);
  request->position = kPositionRulerShown;
  SetResidencePendingFlag(1);
  return true;
}

bool FillPlayerAndClearResidenceFlag(StrategyEventContext*, DirectionSceneRequest* request, int32_t) {
  SetResidencePendingFlag(0);
  return Speak(request, Player(), -1);
}

bool GrantLandToOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  GrantLandToOfficer(Slot(context, 0), Slot(context, kSlotLand));
  request->land = Slot(context, kSlotLand);
  return Speak(request, -1, Slot(context, 0));
}

// ------------------------------------------------ post and influence rules

bool AppointOfficerLandCommander(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  request->position = kPositionLandCommander;
  const int32_t officer = Slot(context, 0);
  MakeOfficerLeader(officer, -1, true);
  // The appointment routine leaves everything as it was when the
  // influence has no land or lord post to give; the player then pays
  // nothing for it.
  if (GetOfficerPosition(officer) != kPositionLandCommander || GetLandHolder(GetOfficerLand(officer)) != officer) {
    return true;
  }
  AddToPlayerPurseThird(GetParameterAInt(kParamCommanderCost));
  AddPlayerVirtue(GetParameterAInt(kParamCommanderVirtue));
  return true;
}

bool RecruitOfficerAsPosition3(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  request->position = kPositionPost3;
  const int32_t officer = Slot(context, 0);
  // An officer without a person takes no post, and nothing is paid for him.
  if (GetRealmPersonOfficer(officer) == nullptr) return true;
  ReassignOfficerFollowers(officer);
  if (IsRealmLand(GetPlayerLand())) SetOfficerLand(officer, GetPlayerLand());
  SetOfficerLinkOfficer(officer, Player());
  SetOfficerPosition(officer, kPositionPost3);
  SetInfluencePost3(GetOfficerInfluence(officer), officer);
  AddToPlayerPurseThird(GetParameterAInt(kParamPost3Cost));
  AddPlayerVirtue(GetParameterAInt(kParamPost3Virtue));
  return true;
}

bool AbsorbOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  const int32_t into = GetPlayerOfficerValue();
  MergeInfluence(GetOfficerInfluence(Slot(context, 0)), into);
  TrimInfluenceMembers(into);
  return true;
}

bool JoinPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  ChangeOfficerInfluence(Slot(context, 0), GetPlayerOfficerValue(), -1);
  return true;
}

bool JoinSecondToPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  Speak(request, Slot(context, 0), Slot(context, kSlotSecond));
  ChangeOfficerInfluence(Slot(context, kSlotSecond), GetPlayerOfficerValue(), -1);
  return true;
}

bool FoundPlayerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!PlayerAndRequiredSlot0(context, request)) return false;
  // A player's officer without a person could not join the influence
  // made for him, which would stay behind with nobody in it.
  if (GetRealmPersonOfficer(Player()) == nullptr) return true;
  const int32_t founded = CreateInfluenceForOfficer(Player());
  if (!IsRealmInfluence(founded)) return true;
  ChangeOfficerInfluence(Player(), founded, kPositionBandRuler);
  ChangeOfficerInfluence(Slot(context, 0), founded, -1);
  return true;
}

bool MoveOfficer258ToInfluenceOf4(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  Speak(request, Slot(context, 0), Slot(context, kSlotSecond));
  if (IsRealmInfluence(GetOfficerInfluence(kOfficer258))) ReleaseOfficerFromInfluence(kOfficer258);
  ChangeOfficerInfluence(kOfficer258, GetOfficerInfluence(kOfficer4), -1);
  return true;
}
