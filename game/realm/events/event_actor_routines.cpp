/*
 * Chooses the officers who appear in an event's messages and scenes, and for some messages changes
 * the realm first: the player moves to another influence, takes a post, or officer 1700 is brought
 * in. The routines take officers from the context's officer slots, some filling these from the
 * current parameter slot, or look up the player's ruler, and pass up to three to the resolver
 * service, which fills the actor pairs. A false result means nothing was resolved and the pairs
 * are as before. Realm changes come before resolving, so the resolver works on the changed realm.
 */
#include "game/realm/events/event_actor_routines.h"

#include <cstring>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/events/strategy_event_actions.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/month_appointments.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kMessageActors = 0;
constexpr int32_t kSceneActors = 1;
constexpr int32_t kEventTakingPostAchievement = 28;
constexpr int32_t kDefectionCommandRow = 7;
constexpr int32_t kEventCoupleKeptInOrder = 22;
constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kPositionBandMember = 8;
constexpr int32_t kPositionWithoutInfluence = 9;


// Gives -1 when the action has no parameter slot, which the callers' IsOfficer test then turns
// into a refusal.
int32_t ParamOfficer(const StrategyEventContext* context, int32_t which) {
  const ActionParamSlot* slot = GetCurrentParamSlot(context);
  return slot != nullptr ? slot->words[which] : -1;
}

// The service works on a flat array, so the nine pairs are copied out as 18 words, officer and
// value in turn (pair 2 is words 4 and 5), and copied back afterwards. All pairs are emptied
// first, so those the service does not write stay at -1.
void Resolve(const StrategyEventContext* context, int32_t kind, EventActorSlots* actors, int32_t a, int32_t b,
             int32_t c) {
  *actors = EventActorSlots{};
  int32_t words[2 * kEventScenePairs];
  std::memcpy(words, actors->pairs, sizeof(words));
  GetRealmServices().resolveEventActors(kind, GetEventActionValue(context), words, a, b, c);
  std::memcpy(actors->pairs, words, sizeof(words));
}

// Resolving reports no failure of its own, so this answers true and a routine can end by returning
// it.
bool ResolveMessage(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b, int32_t c) {
  ResolveMessageActors(context, actors, a, b, c);
  return true;
}

bool ResolveScene(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b, int32_t c) {
  ResolveSceneActors(context, actors, a, b, c);
  return true;
}

// The stored influence byte of an officer 0..2102, with or without a
// person; -1 otherwise.
int32_t InfluenceByte(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.influence : -1;
}

// The post to take after joining; kNone matches no branch of TakePost, so the officer keeps the
// position the change of influence gave him.
enum class JoinedPost { kNone, kLeader, kPost2, kPost3 };

// An officer that could not join keeps its old post: a post of an
// influence it does not serve would name an outsider.
void TakePost(int32_t officer, int32_t influence, JoinedPost post) {
  // ChangeOfficerInfluence is called without looking at a result, so comparing the officer's
  // present influence with the wanted one is how a move that did not happen is noticed.
  if (!IsRealmInfluence(influence) || GetOfficerInfluence(officer) != influence) return;
  if (post == JoinedPost::kPost2) {
    // A post is recorded twice, as the officer's position and as the influence's holder of the
    // post; both must be written or the two records disagree.
    SetOfficerPosition(officer, kPositionPost2);
    SetInfluencePost2(influence, officer);
  } else if (post == JoinedPost::kPost3) {
    SetOfficerPosition(officer, kPositionPost3);
    SetInfluencePost3(influence, officer);
  } else if (post == JoinedPost::kLeader) {
    MakeOfficerLeader(officer, -1, true);
  }
}

// The move has to come before TakePost, which gives a post only to an officer who already serves
// the influence.
bool TakePostInMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors, JoinedPost post) {
  const int32_t player = GetPlayerOfficerIndex();
  // Reads the stored byte, so a main officer without a person still names an influence; the other
  // joining routines here ask GetOfficerInfluence.
  const int32_t influence = InfluenceByte(GetEventOfficerSlot(context, 0));
  ChangeOfficerInfluence(player, influence, -1);
  TakePost(player, influence, post);
  ReportAchievementEvent(kEventTakingPostAchievement);
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

// The steps depend on their order: the player is released, joins, takes the post, and only then
// are his household gathered and the influence trimmed, so that both work on his new place.
bool Defect(StrategyEventContext* context, EventActorSlots* actors, JoinedPost post) {
  const int32_t player = GetPlayerOfficerIndex();
  if (OfficerRecord* record = GetRealmOfficer(player)) {
    const WorkRecord220* row = GetCommandDefinition(kDefectionCommandRow);
    // The score gain is taken from a command definition rather than fixed here; without that row
    // it is 0 and the defection still goes ahead.
    const int32_t gain = row != nullptr ? ReadCommandDefinition(row).virtueGain : 0;
    AddClampedScore(&record->live.score, gain);
  }
  if (GetRealmPlayerRecord() != nullptr && player >= 0) ReleaseOfficerFromInfluence(player);
  // Looked up after the release, so any effect the release has on the main officer's influence is
  // already taken into account.
  const int32_t influence = GetOfficerInfluence(GetEventOfficerSlot(context, 0));
  ChangeOfficerInfluence(player, influence, -1);
  TakePost(player, influence, post);
  GatherPlayerHousehold();
  // The player's influence is read again instead of reusing `influence`, so if the move did not
  // happen, the influence he really serves is the one trimmed.
  TrimInfluenceMembers(GetOfficerInfluence(player));
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

// Slot 2 is brought in on both paths. `withSecond` adds slot 1 to a newly founded influence and
// puts him first in the message; when the player already has an influence, it affects the message
// alone.
bool BringInOfficer1700(StrategyEventContext* context, EventActorSlots* actors, bool withSecond) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t playerOfficer = GetPlayerOfficerIndex();
  GetRealmServices().prepareOfficer1700(playerOfficer, GetSecondOfficer(player));
  // Set after the service has prepared the officer, so the 1 stands whatever the service stored
  // there. It also ends the absent state, 255, that the companion events test for.
  if (OfficerRecord* record = GetRealmOfficer(kRealmOfficer1700)) record->live.state = 1;
  if (player != nullptr && GetOfficerPosition(playerOfficer) == kPositionWithoutInfluence) {
    // The influence must exist before anyone is moved into it: slot 0 joins with the ruler's
    // position and the others as band members.
    const int32_t founded = CreateInfluenceForOfficer(GetEventOfficerSlot(context, 0));
    ChangeOfficerInfluence(GetEventOfficerSlot(context, 0), founded, kPositionBandRuler);
    if (withSecond) ChangeOfficerInfluence(GetEventOfficerSlot(context, 1), founded, kPositionBandMember);
    ChangeOfficerInfluence(GetEventOfficerSlot(context, 2), founded, kPositionBandMember);
  } else {
    const int32_t influence = GetOfficerInfluence(playerOfficer);
    ChangeOfficerInfluence(GetEventOfficerSlot(context, 2), influence, -1);
    // This path adds an officer to an influence that was there before, so its membership is
    // trimmed again.
    TrimInfluenceMembers(influence);
  }
  return withSecond ? ResolveMessage(context, actors, GetEventOfficerSlot(context, 1), GetEventOfficerSlot(context, 2), -1)
                    : ResolveMessage(context, actors, GetEventOfficerSlot(context, 2), -1, -1);
}

}  // namespace

// ------------------------------------------------------------------ resolving

void ResolveMessageActors(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b,
                          int32_t c) {
  // Without a context or a target the function returns before the pairs are emptied.
  if (context == nullptr || actors == nullptr) return;
  Resolve(context, kMessageActors, actors, a, b, c);
  // A message has eight participants; the ninth pair stays empty.
  actors->pairs[kEventMessagePairs] = EventActorPair{};
}

void ResolveSceneActors(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b,
                        int32_t c) {
  if (context == nullptr || actors == nullptr) return;
  // Unlike a message, a scene keeps its ninth pair.
  Resolve(context, kSceneActors, actors, a, b, c);
}

// ---------------------------------------------------- plain message routines

bool PickActorsWithNoOfficer(StrategyEventContext* context, EventActorSlots* actors) {
  // With no officer named, the resolver has the kind and the current action's value to go by.
  return ResolveMessage(context, actors, -1, -1, -1);
}

bool PickActorsFromParamSlot(StrategyEventContext* context, EventActorSlots* actors) {
  // The officer is stored in the event state as well as used, so later actions that read slot 0
  // find him. The store comes before the test, so a refusal leaves slot 0 changed.
  context->state.officerSlots[0] = ParamOfficer(context, 0);
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

bool PickActorsFromMainOfficer(StrategyEventContext* context, EventActorSlots* actors) {
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

// An empty slot 0 is passed on as it is, where PickActorsFromMainOfficer would refuse the message.
bool PickActorsFromMainOfficerUnchecked(StrategyEventContext* context, EventActorSlots* actors) {
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

// Slot 1 becomes the first officer of the message; slot 0 is not looked at.
bool PickActorsFromSecondOfficer(StrategyEventContext* context, EventActorSlots* actors) {
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 1), -1, -1);
}

bool PickActorsFromOfficerPair(StrategyEventContext* context, EventActorSlots* actors) {
  // Both officers are needed; one valid officer is not enough to show the message.
  if (!IsOfficer(GetEventOfficerSlot(context, 0)) || !IsOfficer(GetEventOfficerSlot(context, 1))) return false;
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1), -1);
}

bool PickActorsFromOfficerPairUnchecked(StrategyEventContext* context, EventActorSlots* actors) {
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1), -1);
}

bool PickActorsFromCouple(StrategyEventContext* context, EventActorSlots* actors) {
  const int32_t first = GetEventOfficerSlot(context, 0);
  const int32_t second = GetEventOfficerSlot(context, 1);
  if (!IsOfficer(first) || !IsOfficer(second)) return false;
  const OfficerRecord* record = GetRealmOfficer(first);
  // The first officer's byteD decides who is named first. With slots 12 and 40 and byteD 1, the
  // order is 40, 12, but for event 22 it stays 12, 40.
  const bool turned =
      context->state.pendingEvent != kEventCoupleKeptInOrder && record != nullptr && record->master.byteD != 0;
  return turned ? ResolveMessage(context, actors, second, first, -1) : ResolveMessage(context, actors, first, second, -1);
}

bool PickActorsFromPlayerRuler(StrategyEventContext* context, EventActorSlots* actors) {
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t ruler = GetInfluenceRuler(influence);
  // Refused when the player's officer has no person or his influence has no ruler. The event's
  // officer slots are neither read nor written here.
  if (GetRealmPersonOfficer(GetPlayerOfficerIndex()) == nullptr || !IsOfficer(ruler)) return false;
  return ResolveMessage(context, actors, ruler, -1, -1);
}

bool PickActorsIfPlayerFollowsLeader(StrategyEventContext* context, EventActorSlots* actors) {
  // The linked officer serves only as a condition; he is not passed to the resolver.
  if (!IsOfficer(GetOfficerLinkedOfficer(GetPlayerOfficerIndex()))) return false;
  return ResolveMessage(context, actors, -1, -1, -1);
}

// --------------------------------------- message routines that change the realm

bool JoinMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  ChangeOfficerInfluence(GetPlayerOfficerIndex(), GetOfficerInfluence(GetEventOfficerSlot(context, 0)), -1);
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

bool TakePost2InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return TakePostInMainOfficerInfluence(context, actors, JoinedPost::kPost2);
}

bool TakePost3InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return TakePostInMainOfficerInfluence(context, actors, JoinedPost::kPost3);
}

bool DefectToMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return Defect(context, actors, JoinedPost::kNone);
}

bool DefectAsLeaderToMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return Defect(context, actors, JoinedPost::kLeader);
}

bool DefectToPost2InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return Defect(context, actors, JoinedPost::kPost2);
}

bool DefectToPost3InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  return Defect(context, actors, JoinedPost::kPost3);
}

// Differs from DefectAsLeaderToMainOfficerInfluence in what it leaves out: the score gain, the
// explicit release, gathering the household and trimming the members.
bool JoinAsLeaderInMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetOfficerInfluence(GetEventOfficerSlot(context, 0));
  ChangeOfficerInfluence(player, influence, -1);
  TakePost(player, influence, JoinedPost::kLeader);
  return ResolveMessage(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

bool BringInOfficer1700WithThird(StrategyEventContext* context, EventActorSlots* actors) {
  return BringInOfficer1700(context, actors, false);
}

bool BringInOfficer1700WithSecondAndThird(StrategyEventContext* context, EventActorSlots* actors) {
  return BringInOfficer1700(context, actors, true);
}

// ----------------------------------------------------------- scene routines

bool PickSceneActorsFromParamSlot(StrategyEventContext* context, EventActorSlots* actors) {
  context->state.officerSlots[0] = ParamOfficer(context, 0);
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  return ResolveScene(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

bool PickSceneActorsFromParamPair(StrategyEventContext* context, EventActorSlots* actors) {
  // Both slots are written before either is tested, so after a refusal the event state holds the
  // parameter officers, including a -1.
  context->state.officerSlots[0] = ParamOfficer(context, 0);
  context->state.officerSlots[1] = ParamOfficer(context, 1);
  if (!IsOfficer(GetEventOfficerSlot(context, 0)) || !IsOfficer(GetEventOfficerSlot(context, 1))) return false;
  return ResolveScene(context, actors, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1), -1);
}

bool PickSceneActorsFromMainOfficer(StrategyEventContext* context, EventActorSlots* actors) {
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  return ResolveScene(context, actors, GetEventOfficerSlot(context, 0), -1, -1);
}

// Only slot 0 has to be an officer; an empty slot 1 is passed on as -1 and the scene still goes
// ahead.
bool PickSceneActorsFromMainPair(StrategyEventContext* context, EventActorSlots* actors) {
  if (!IsOfficer(GetEventOfficerSlot(context, 0))) return false;
  return ResolveScene(context, actors, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1), -1);
}

bool PickSceneActorsUnlessBattlePending(StrategyEventContext* context, EventActorSlots* actors) {
  // A battle request that is still pending keeps the scene from being shown. Otherwise all three
  // slots go to the resolver without an officer test.
  if (GetBattleRequest()->pendingFlag != 0) return false;
  return ResolveScene(context, actors, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1), GetEventOfficerSlot(context, 2));
}
