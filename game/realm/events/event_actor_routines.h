#pragma once
// The event-specific routines that decide who takes part in a strategy
// event's message or scene: each fills the actor pairs from the message or
// scene record's actor codes, naming up to three officers, and may refuse
// when an officer the event needs is missing (the event run then ends). A
// few message routines also carry out the realm change the message
// announces (the player's officer joins, takes a post in or defects to
// the main officer's influence; officer 1700 enters play), so that the
// message and its consequence happen in one step. The key tables of
// strategy_event_actions.cpp say which event uses which routine.
//
// Sections: resolving, plain message routines, message routines that
// change the realm, scene routines.
//
// Officer slot 0 of the event state is the main officer, slot 1 the
// second, slot 2 the third; the main influence is slot 0's influence and
// the player's officer the realm player record's. Every routine answers
// true when it filled the pairs.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/events/strategy_event_actions.h"

struct StrategyEventContext;

// ------------------------------------------------------------------ resolving
// The pairs emptied, then filled from the actor codes of the current
// action's message (scene) with officers a, b and c named (-1 none).
void ResolveMessageActors(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b,
                          int32_t c);
void ResolveSceneActors(const StrategyEventContext* context, EventActorSlots* actors, int32_t a, int32_t b,
                        int32_t c);

// ---------------------------------------------------- plain message routines
// The generic keys: every participant comes from the actor codes.
bool PickActorsWithNoOfficer(StrategyEventContext* context, EventActorSlots* actors);
// Officer slot 0 becomes the current parameter slot's first officer (also
// when it is none); refuses unless that is an officer. (slot 0)
bool PickActorsFromParamSlot(StrategyEventContext* context, EventActorSlots* actors);
// (slot 0); the checked form refuses without an officer in slot 0.
bool PickActorsFromMainOfficer(StrategyEventContext* context, EventActorSlots* actors);
bool PickActorsFromMainOfficerUnchecked(StrategyEventContext* context, EventActorSlots* actors);
// (slot 1).
bool PickActorsFromSecondOfficer(StrategyEventContext* context, EventActorSlots* actors);
// (slot 0, slot 1); the checked form refuses unless both are officers.
bool PickActorsFromOfficerPair(StrategyEventContext* context, EventActorSlots* actors);
bool PickActorsFromOfficerPairUnchecked(StrategyEventContext* context, EventActorSlots* actors);
// (slot 0, slot 1), turned round to (slot 1, slot 0) when slot 0's gender
// is not 0, except in event 22; refuses unless both are officers.
bool PickActorsFromCouple(StrategyEventContext* context, EventActorSlots* actors);
// (the ruler of the player's influence); refuses unless the player's
// officer has a person and an influence whose ruler is an officer.
bool PickActorsFromPlayerRuler(StrategyEventContext* context, EventActorSlots* actors);
// No officer named; refuses unless the player's officer follows an officer.
bool PickActorsIfPlayerFollowsLeader(StrategyEventContext* context, EventActorSlots* actors);

// --------------------------------------- message routines that change the realm
// These never refuse; each resolves with (slot 0) unless it says otherwise.
// The player's officer joins the main influence.
bool JoinMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
// The player's officer joins slot 0's influence and takes its post 2 (3):
// its position and the post word; achievement flag 28.
bool TakePost2InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
bool TakePost3InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
// The player's officer defects: its band value moves by the band gain of
// command definition row 7 (within -9,999..9,999), it leaves its influence,
// joins the main influence with no post, as a leader, or in post 2 or 3,
// its household follows and the influence is cut back to its limit.
bool DefectToMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
bool DefectAsLeaderToMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
bool DefectToPost2InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
bool DefectToPost3InMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
// The player's officer joins the main influence and becomes a leader on
// one of its lands with followers.
bool JoinAsLeaderInMainOfficerInfluence(StrategyEventContext* context, EventActorSlots* actors);
// Officer 1700 enters play. A player without influence (position 9) sees
// slot 0 found a new influence (position 7) with the companions (slot 2,
// or slots 1 and 2) as members of position 8; otherwise the third officer
// joins the player's influence, which is then cut back to its limit.
// Resolves with (slot 2), or (slot 1, slot 2).
bool BringInOfficer1700WithThird(StrategyEventContext* context, EventActorSlots* actors);
bool BringInOfficer1700WithSecondAndThird(StrategyEventContext* context, EventActorSlots* actors);

// ----------------------------------------------------------- scene routines
// Officer slot 0 becomes the parameter slot's first officer (refuses
// unless it is an officer) (slot 0); the pair form copies the first two
// into slots 0 and 1 and refuses unless both are officers (slot 0, slot 1).
bool PickSceneActorsFromParamSlot(StrategyEventContext* context, EventActorSlots* actors);
bool PickSceneActorsFromParamPair(StrategyEventContext* context, EventActorSlots* actors);
// (slot 0) and (slot 0, slot 1); both refuse without an officer in slot 0.
bool PickSceneActorsFromMainOfficer(StrategyEventContext* context, EventActorSlots* actors);
bool PickSceneActorsFromMainPair(StrategyEventContext* context, EventActorSlots* actors);
// (slot 0, slot 1, slot 2); refuses while a battle request is pending.
bool PickSceneActorsUnlessBattlePending(StrategyEventContext* context, EventActorSlots* actors);
