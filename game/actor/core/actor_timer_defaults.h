#pragma once
// The timer record an actor starts with: 29 tick counts (1/60 s) that the
// actor's rules count down. Most restart at 450 (7.5 s); a few are shorter
// (50, 20), one is 600 and one 1800 (30 s); the rest start stopped at 0.

#include <cstdint>

inline constexpr int32_t kActorTimerWords = 29;

struct ActorTimerRecord {
  int32_t ticks[kActorTimerWords];
};
static_assert(sizeof(ActorTimerRecord) == 116);

// Every word to its start value; nothing for null.
void InitActorTimerDefaults(ActorTimerRecord* record);
