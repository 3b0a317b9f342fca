/*
 * Turns the event scene's answers, asked afresh from the actor services on each call, into an
 * event actor's talk state, turn range and parameter; nothing is stored here.
 */
#include "game/actor/status/act_func_status_talk_actor.h"

#include "game/actor/core/actor_services.h"

namespace {
constexpr int32_t kTalkNone = 0;
constexpr int32_t kTalkFirstStage = 1;
constexpr int32_t kTalkSecondStage = 2;
}  // namespace

int32_t CActFuncStatusTalkActor::GetTalkState(int32_t index) {
  const ActorServices& services = GetActorServices();
  // Talking is tested first, so the second-stage answer counts only while the actor talks.
  if (!services.isEventActorTalking(index)) return kTalkNone;
  return services.isEventActorTalkSecondStage(index) ? kTalkSecondStage : kTalkFirstStage;
}

float CActFuncStatusTalkActor::GetTalkTurnRange(int32_t index) { return GetActorServices().eventActorTurnValue(index); }

int32_t CActFuncStatusTalkActor::GetTalkParam(int32_t index) { return GetActorServices().eventActorTalkValue(index); }
