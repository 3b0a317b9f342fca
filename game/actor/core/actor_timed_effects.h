#pragma once
// The manager's battlefield effects that run on their own for a time: four
// timed area effects and four effect emitters. A record is free while its
// remaining time is not positive. All on the scene-stepping thread, after
// the parallel action pass.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_link.h"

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
  // The actor the emitter follows (a player's, for many frames): held by
  // handle, so one released meanwhile is no longer followed.
  ActorLink linkedActor;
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

// Starts an area effect of type 0..10 between two ground points in the first
// free record; no free record or another type: nothing (false). Its looping
// sound (none for type 3) plays at the start point.
bool StartTimedAreaEffect(ActorTimedEffects* effects, const hxgl::S_VECTOR4* source, const hxgl::S_VECTOR4* target,
                          float duration, int32_t type, int32_t sideMode);
// StartTimedAreaEffect on the global manager's records from the caller's
// source point; false without a manager.
bool StartTimedAreaEffectInManager(const hxgl::S_VECTOR4* source, const hxgl::S_VECTOR4* target, float duration,
                                   int32_t type, int32_t sideMode);
// Steps each running area record, then each running emitter, by `step`
// ticks.
void StepTimedEffects(ActorTimedEffects* effects, float step);
// The two-bit side mask of a side mode (1 both, 2 outside the battle side
// mask, 3 inside it, other values none). The battle side mask is side 0's
// hostile mask (ActorServices::sideHostileMask); the damage collisions
// read an object's side codes 0..3 through here too.
uint32_t SideModeMask(int32_t sideMode);
// The actor's side number: kinds 0..46 their Status side, objects 107..121
// their owner's, every other kind 2 (never counted).
int32_t ActorSideNumber(CActDataBase* actor);
// The actor the emitter follows while it is still in play in its slot;
// null otherwise.
CActDataBase* EmitterLinkedActor(const TimedEffectEmitter* emitter);
// Steps one emitter: its timers, then by mode a random point of its area
// (0), a unit target now and then (1) or points ahead of the players (2, 3).
// The points ahead of the players (here and for area type 8) are taken for
// one view in the mount mode (game-mode flag 0x800000), else for each of
// the battle's players, 2,000 ahead along the view's horizontal direction
// (from its camera eye towards the point the camera looks at; the
// actor's facing without a camera or when it looks straight down). A
// followed actor that has left play is dropped from the emitter first.
void StepEffectEmitter(TimedEffectEmitter* emitter, float step);
