#pragma once
// Starting the manager's effect emitters: the start routine that fills a
// taken emitter from an army, an actor and a spawn type, the choice of the
// centre the emitter spawns around, and the emitters of a stratagem that an
// army uses while its unit has no actor on the field. The stepping is with
// the timed area effects (actor_timed_effects.h).

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
struct ActorTimedEffects;
struct StratagemEffectRecord;
struct TimedEffectEmitter;

// What an emitter is started with.
struct EffectEmitterStart {
  CActDataBase* actor = nullptr;  // followed when it carries a side bit
  float halfSize = 0.0f;
  float duration = 0.0f;          // ticks
  float interval = 0.0f;          // ticks between spawns at rate 1
  int32_t spawnType = -1;         // how the centre is chosen
  int32_t count = 0;
  int32_t mode = 0;               // 0..3 (actor_timed_effects.h)
  int32_t effectEntry = -1;
  int32_t army = -1;              // 0..249
};

// Fills the emitter. The origin is the actor's position, else the army's
// on the ground; the army's side gives the side mode (side 0: mode 3 and
// own side 1; else mode 2 and own side 0). With a chosen base the rate is
// its route node's cell count / 20 and the half size sqrt(cells) x 1,000;
// without one (spawn type -1, 1 or unknown, no base found, a node without
// cells) rate 1 and the given half size. Types 1 and the unknown ones keep
// the emitter's base index. False, the emitter untouched, without the army's
// record or with a negative interval (one that is not a number too).
bool InitEffectEmitter(TimedEffectEmitter* emitter, const EffectEmitterStart& start);
// The centre for a spawn type: -1 the origin; 1 the origin when count is 0
// or less, else (0, 0, 0, 0); 0 and 2 the base nearest to the origin along
// the routes; 3, 4, 5 one base of the side inside the battle world (3 with
// base flag 0x200, 4 without, 5 any), picked with one draw of RandomInt(n)
// over the n candidates; other types (0, 0, 0, 0). `base` gets the chosen
// base; -1 when type -1 or a search found none (the centre is then the
// origin); types 1 and the unknown ones leave it as it was.
hxgl::S_VECTOR4 ChooseEmitterCentre(int32_t spawnType, int32_t count, int32_t side, const hxgl::S_VECTOR4& origin,
                                    int32_t* base);
// Takes the first emitter whose remaining time is not positive and starts
// it; false when none is free or the start refused.
bool StartEffectEmitter(ActorTimedEffects* effects, const EffectEmitterStart& start);
// StartAreaEffect: one effect entry of an effect record on the manager's
// four emitters, from the actor (may be null) for the army: the radius is
// the half size, the value the interval, valueA the spawn type, valueB the
// count, the code the effect entry. False when there is no manager, no
// emitter is free or the army has no record.
bool StartAreaEffect(CActDataBase* actor, float radius, float duration, float value, int32_t valueA, int32_t valueB,
                     int32_t mode, int32_t code, int32_t army);
// The record's bonus percentage for the game mode's current situation
// (0..20); 0 for any other situation.
int32_t EffectRecordConditionBonus(const StratagemEffectRecord* record);
// The interval of the around-the-players entries (types 54 and 56):
// value / (1 + bonus / 100). False for a negative value, and for a bonus
// of -100 or below, which leaves no divisor above zero.
bool ScaledAreaInterval(int32_t value, int32_t bonus, float* interval);
// One area entry of a record from `actor` (may be null) for the army:
// types 0 and 1 over the record's own area (the entry's interval and half
// size, the record's spawn type and count, for its first duration), types
// 54 and 56 around the players with the situation's condition bonus
// shortening the interval (a bonus of -100 or below starts nothing), for
// its second duration. Durations are seconds, kept as float frames so a
// long one cannot wrap. Any other type starts nothing.
void StartRecordAreaEntry(CActDataBase* actor, const StratagemEffectRecord* record, const int16_t (&entry)[4],
                          int32_t army);
// The three effect entries of a stratagem for an army on the manager's
// emitters: types 0 and 1 (0 needs an interval or a half size) over the
// record's spawn type, types 54 and 56 around the players with the
// situation's condition bonus shortening the interval (a bonus of -100 or
// below starts nothing). Without a manager nothing starts.
void StartStratagemEmitters(const StratagemEffectRecord* stratagem, int32_t army);
void StartStratagemEmittersForArmy(int32_t army, const StratagemEffectRecord* stratagem);
// The cast of stratagem `stratagem` (its row of the effect record table)
// shown at army `army` whose current group has no unit on the field: the
// row's emitters started for the army. An id without a row starts nothing.
void PlayStratagemAtArmy(int32_t stratagem, int32_t army);
