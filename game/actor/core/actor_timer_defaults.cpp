/*
 * Fills an actor's timer record from a fixed table in which entry i is the start count of word i.
 */
#include "game/actor/core/actor_timer_defaults.h"

namespace {

constexpr int32_t kTimerStart[kActorTimerWords] = {
    450, 450, 0, 0, 450, 0, 0, 450, 450, 50, 450, 20, 450, 450, 450,
    450, 0, 600, 0, 0, 0, 0, 450, 0, 1800, 0, 0, 0, 0};

}  // namespace

void InitActorTimerDefaults(ActorTimerRecord* record) {
  if (record == nullptr) return;
  for (int32_t i = 0; i < kActorTimerWords; ++i) record->ticks[i] = kTimerStart[i];
}
