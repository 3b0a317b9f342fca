/*
 * Starts timed effect emitters from stratagem records or from a direct call. A record's entries
 * are turned into half size, duration in ticks, interval and mode, packed into an
 * EffectEmitterStart and given to the first free emitter of the manager. InitEffectEmitter then
 * fixes the origin, lets ChooseEmitterCentre pick the place and, where a base was chosen, sizes
 * the emitter from it. The code here only fills the emitter's fields; spawning is left to the
 * stepping.
 */
#include "game/actor/core/actor_effect_emitters.h"

#include <cmath>

#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

constexpr int32_t kBaseCount = 20;
constexpr float kTicksPerSecond = 60.0f;

hxgl::S_VECTOR4 OnGround(hxgl::S_VECTOR4 point) {
  point.y = StageGroundHeight(&point);
  return point;
}

hxgl::S_VECTOR4 PickSideBase(int32_t spawnType, int32_t side, const hxgl::S_VECTOR4& origin, int32_t* base) {
  const ActorServices& services = GetActorServices();
  int32_t candidates[kBaseCount];
  hxgl::S_VECTOR4 places[kBaseCount];
  uint32_t count = 0;
  for (int32_t b = 0; b < kBaseCount; ++b) {
    ActorBasePlace place;
    if (!services.basePlace(b, &place)) continue;
    if (!IsInBattleWorldBounds(place.position) || place.side != side) continue;
    const bool flagged = (place.flags & 0x200u) != 0;
    if ((spawnType == 3 && !flagged) || (spawnType == 4 && flagged)) continue;
    // Places and candidates are filled in step, so one random index serves both and the picked
    // base need not be queried a second time.
    places[count] = place.position;
    candidates[count++] = b;
  }
  // Returning here also keeps RandomInt from being called with a range of 0, and no random number
  // is used up.
  if (count == 0) {
    *base = -1;
    return origin;
  }
  // Every candidate can be picked, the last one too.
  const uint32_t pick = RandomInt(count);
  *base = candidates[pick];
  return places[pick];
}

}  // namespace

hxgl::S_VECTOR4 ChooseEmitterCentre(int32_t spawnType, int32_t count, int32_t side, const hxgl::S_VECTOR4& origin,
                                    int32_t* base) {
  const ActorServices& services = GetActorServices();
  switch (spawnType) {
    case -1:
      *base = -1;
      return origin;
    case 0:
    case 2: {
      const int32_t nearest = services.nearestBaseByRoute(services.gridCellInfluence(&origin));
      ActorBasePlace place;
      if (nearest < 0 || nearest >= kBaseCount || !services.basePlace(nearest, &place)) {
        *base = -1;
        return origin;
      }
      *base = nearest;
      return place.position;
    }
    case 3:
    case 4:
    case 5:
      return PickSideBase(spawnType, side, origin, base);
    case 1:
      return count <= 0 ? origin : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    default:
      return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  }
}

bool InitEffectEmitter(TimedEffectEmitter* emitter, const EffectEmitterStart& start) {
  const ActorServices& services = GetActorServices();
  ActorArmyPlace army;
  // A negative interval would leave the emitter spawning on every step.
  if (!(start.interval >= 0.0f)) return false;
  if (start.army < 0 || start.army >= 250 || !services.armyPlace(start.army, &army)) return false;
  CActDataBase* actor = start.actor;
  // Only an actor with a player bit is followed. Any other actor still gives the origin, but the
  // direction falls back to +x and no link is made.
  const bool following = actor != nullptr && (actor->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0;
  const hxgl::S_VECTOR4 origin = actor != nullptr ? actor->GetPosition()->Position : OnGround(army.position);
  hxgl::S_VECTOR4 direction =
      following ? FacingOfYaw(actor->GetPosition()->Rotation.y) : hxgl::S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  if (start.mode == 2) direction.y = -3.0f;
  emitter->direction = direction;
  emitter->sideMode = army.side == 0 ? 3 : 2;
  emitter->ownSide = army.side == 0 ? 1 : 0;
  // Types that choose no base (1 and the unknown ones) keep the emitter's
  // base index; only a base chosen now sizes the emitter.
  int32_t base = emitter->baseIndex;
  // The old base index goes in and comes back unchanged for type 1, so a reused emitter can carry
  // an earlier base through this call.
  const hxgl::S_VECTOR4 centre = ChooseEmitterCentre(start.spawnType, start.count, army.side, origin, &base);
  const bool choosesBase = start.spawnType == 0 || (start.spawnType >= 2 && start.spawnType <= 5);
  emitter->baseIndex = base;
  emitter->centreX = centre.x;
  emitter->centreZ = centre.z;
  // A positive value here is what marks the emitter as taken for StartEffectEmitter; a duration of
  // 0 or less leaves it free.
  emitter->remaining = start.duration;
  emitter->intervalTimer = 0.0f;
  emitter->secondTimer = 0.0f;
  emitter->interval = start.interval;
  emitter->linkedActor = ActorLink{kNoActorHandle, nullptr};
  if (following) MakeActorHandle(actor, &emitter->linkedActor);
  emitter->effectEntry = start.effectEntry;
  emitter->mode = start.mode;
  emitter->spawnType = start.spawnType;
  emitter->count = start.count;
  emitter->armyIndex = start.army;
  emitter->rate = 1.0f;
  emitter->halfSize = start.halfSize;
  ActorBasePlace place;
  // The choosesBase test guards against a kept index: under type 1 base may still be an old one of
  // 0 or above, which must not resize the area.
  if (choosesBase && base >= 0 && services.basePlace(base, &place)) {
    const int32_t node = place.routeNode >= 0 && place.routeNode < 128 ? place.routeNode : 0;
    const int32_t cells = services.routeNodeCellCount(node);
    if (cells > 0) {
      // Both values follow the node's size: 100 cells give rate 100 / 20 = 5 and half size 10 x
      // 1,000 = 10,000, replacing start.halfSize.
      emitter->rate = static_cast<float>(cells) / 20.0f;
      emitter->halfSize = std::sqrt(static_cast<float>(cells)) * 1000.0f;
    }
  }
  return true;
}

bool StartEffectEmitter(ActorTimedEffects* effects, const EffectEmitterStart& start) {
  for (TimedEffectEmitter& emitter : effects->emitters) {
    // The first free emitter settles the result. If its start is refused, later ones are not
    // tried, since the refusal depends on the request and not on the emitter.
    if (emitter.remaining <= 0.0f) return InitEffectEmitter(&emitter, start);
  }
  return false;
}

bool StartAreaEffect(CActDataBase* actor, float radius, float duration, float value, int32_t valueA, int32_t valueB,
                     int32_t mode, int32_t code, int32_t army) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return false;
  EffectEmitterStart start;
  start.actor = actor;
  start.halfSize = radius;
  start.duration = duration;
  start.interval = value;
  start.spawnType = valueA;
  start.count = valueB;
  start.mode = mode;
  start.effectEntry = code;
  start.army = army;
  return StartEffectEmitter(&manager->timedEffects, start);
}

int32_t EffectRecordConditionBonus(const StratagemEffectRecord* record) {
  const int32_t condition = GetGameModeState()->situation.load(std::memory_order_relaxed);
  // Both ends of the range count: situations 0 to 20 index the 21 values.
  return record != nullptr && condition >= 0 && condition <= 20 ? record->values21[condition] : 0;
}

bool ScaledAreaInterval(int32_t value, int32_t bonus, float* interval) {
  // The divisor is tested, not the bonus: any bonus of -100 or below
  // leaves nothing (or a negative number) to divide by.
  const float divisor = PercentFactor(static_cast<float>(bonus));
  // A value of 120 with a bonus of 50 passes here and gives 120 / 1.5 = 80, so a larger bonus
  // means a shorter wait between spawns.
  if (value < 0 || divisor <= 0.0f) return false;
  *interval = static_cast<float>(value) / divisor;
  return true;
}

void StartRecordAreaEntry(CActDataBase* actor, const StratagemEffectRecord* record, const int16_t (&entry)[4],
                          int32_t army) {
  if (record == nullptr) return;
  const int32_t type = entry[0];
  if (type == 0 || type == 1) {
    // The type doubles as the emitter mode here. The pair value is in seconds, so 10 becomes 600
    // ticks.
    StartAreaEffect(actor, entry[3], static_cast<float>(record->pair[0]) * kTicksPerSecond, entry[2],
                    record->values18[8], record->values18[9], type, entry[1], army);
  } else if (type == 54 || type == 56) {
    float interval = 0.0f;
    if (!ScaledAreaInterval(entry[2], EffectRecordConditionBonus(record), &interval)) return;
    // Spawn type -1 keeps the centre at the origin and chooses no base, so the half size of 2,500
    // is not replaced by the base sizing.
    StartAreaEffect(actor, 2500.0f, static_cast<float>(record->pair[1]) * kTicksPerSecond, interval, -1, 0,
                    type == 54 ? 2 : 3, entry[1], army);
  }
}

void StartStratagemEmitters(const StratagemEffectRecord* stratagem, int32_t army) {
  if (GetActorManager() == nullptr || stratagem == nullptr) return;
  for (const int16_t(&group)[4] : stratagem->groups) {
    // Type 0 needs an interval or a half size.
    if (group[0] == 0 && group[2] == 0 && group[3] == 0) continue;
    // With no actor the origin becomes the army's position put on the ground, and nothing is
    // followed.
    StartRecordAreaEntry(nullptr, stratagem, group, army);
  }
}

void StartStratagemEmittersForArmy(int32_t army, const StratagemEffectRecord* stratagem) {
  StartStratagemEmitters(stratagem, army);
}

void PlayStratagemAtArmy(int32_t stratagem, int32_t army) {
  const StratagemEffectRecord* row = GetStratagemEffectRecord(GetStratagemEffectTable(), stratagem);
  if (row != nullptr) StartStratagemEmitters(row, army);
}
