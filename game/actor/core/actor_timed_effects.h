#pragma once
// The manager's battlefield effects that run on their own for a time: four
// timed area effects and four effect emitters. A record is free while its
// remaining time is not positive. Starting and stepping them belong to the
// timed-effects issue; the records and their resets are here, since the
// manager's reset clears them.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;

inline constexpr int32_t kTimedEffectCount = 4;

struct TimedAreaEffect {
  hxgl::S_VECTOR4 start;      // x, ground y, z
  hxgl::S_VECTOR4 end;
  hxgl::S_VECTOR4 direction;
  int32_t type;               // 0..10; -1 none
  int32_t sideMode;           // 1 both, 2 not in the side mask, 3 in it
  float remaining;            // ticks
  float total;
  float hitTimer;
  float spawnTimer;
  uint32_t soundHandle;       // the looping sound; 0 none
};

struct TimedEffectEmitter {
  hxgl::S_VECTOR4 direction;
  float remaining;
  CActDataBase* linkedActor;  // the actor the emitter follows, or null
  float centreX;
  float centreZ;
  int32_t effectEntry;
  int32_t mode;               // 0..3
  float halfSize;
  float intervalTimer;
  float interval;
  float rate;
  float secondTimer;
  int32_t spawnType;
  int32_t count;
  int32_t armyIndex;
  int32_t baseIndex;          // the base the centre was chosen from; -1 none
  int32_t sideMode;
  int32_t ownSide;
};

struct ActorTimedEffects {
  TimedAreaEffect areas[kTimedEffectCount];
  TimedEffectEmitter emitters[kTimedEffectCount];
};

// Start point (0, 0, 0, 1), direction 0, times and timers 0, type and side
// mode -1; a looping sound is stopped and, once stopped, released.
void ResetTimedAreaEffect(TimedAreaEffect* record);
void ResetEffectEmitter(TimedEffectEmitter* emitter);
// The manager's reset: each running area effect and emitter back to its
// initial state.
void ResetTimedEffects(ActorTimedEffects* effects);
