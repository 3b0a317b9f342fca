/*
 * Runs the battlefield effects that last for a while: a fixed pool of area effects and emitters,
 * where a positive remaining time marks a record as in use. StartTimedAreaEffect claims a free
 * area record, and StepTimedEffects then counts every running record down, spawns effects whenever
 * its timers reach zero and resets it when its time is up. Area effects also strike the officers
 * near their start point, while emitters choose random points, units or points ahead of the
 * players. Placement and target choice draw on random numbers, so the order of the steps affects
 * the outcome.
 */
#include "game/actor/core/actor_timed_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/battle/mode/game_mode_state.h"

void ResetTimedAreaEffect(TimedAreaEffect* record) {
  // Handle 0 means no sound. The release follows only when the stop call returns 0, and the handle
  // is cleared below so that a second reset does not touch the sound again.
  if (record->soundHandle != 0) {
    const ActorServices& services = GetActorServices();
    if (services.stopLoopingSound(record->soundHandle) == 0) services.releaseLoopingSound(record->soundHandle);
  }
  record->start = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  record->end = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  record->direction = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  record->type = -1;
  record->sideMode = -1;
  record->remaining = 0.0f;
  record->total = 0.0f;
  record->hitTimer = 0.0f;
  record->spawnTimer = 0.0f;
  record->soundHandle = 0;
}

void ResetEffectEmitter(TimedEffectEmitter* emitter) {
  *emitter = TimedEffectEmitter{};
  emitter->linkedActor = ActorLink{kNoActorHandle, nullptr};
  // Zero would be a usable entry or index in these fields, so they need -1 after the zeroing above
  // to read as unset.
  emitter->effectEntry = -1;
  emitter->spawnType = -1;
  emitter->armyIndex = -1;
  emitter->baseIndex = -1;
  emitter->sideMode = -1;
}

void ResetTimedEffects(ActorTimedEffects* effects) {
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    // Idle records are skipped, so only running ones go through the sound stop and the field
    // reset.
    if (effects->areas[i].remaining > 0.0f) ResetTimedAreaEffect(&effects->areas[i]);
    if (effects->emitters[i].remaining > 0.0f) ResetEffectEmitter(&effects->emitters[i]);
  }
}

// ------------------------------------------------------- starting and stepping

namespace {

// Shortest horizontal length that is still divided by; anything shorter takes a fallback
// direction.
constexpr float kStartEpsilon = 1.1920929e-5f;
// Applied to x and z separately, so the area is a square: a unit 600 away on both axes, about 849
// in a straight line, is still hit.
constexpr float kHitRange = 700.0f;
constexpr int32_t kPlacementTries = 100;

int32_t EffectEntryOfType(int32_t type) {
  // Types 6 to 8 share one entry and so do 9 and 10; what separates them is their placement,
  // timing and hits elsewhere in this code.
  static constexpr int32_t kEntries[11] = {9, 10, 11, 12, 68, 69, 70, 70, 70, 97, 97};
  return type >= 0 && type <= 10 ? kEntries[type] : -1;
}

int32_t LoopingSoundOfType(int32_t type) {
  if (type == 3) return -1;
  return type >= 6 ? 64 : 63;
}

float SpawnIntervalOfType(int32_t type) {
  switch (type) {
    case 2: return 6.0f;
    case 3: return 30.0f;
    case 7:
    case 10: return 12.0f;
    case 9: return 20.0f;
    default: return type > 10 ? 60.0f : 4.0f;
  }
}

float HitIntervalOfType(int32_t type) {
  // Types 7 and 8 have an interval here, but StepAreaRecord leaves them out of the hit pass, so it
  // goes unused for them.
  if (type >= 4 && type <= 8) return 30.0f;
  if (type == 9 || type == 10) return 120.0f;
  return 60.0f;
}

float GroundHeight(const hxgl::S_VECTOR4& point) { return StageGroundHeight(&point); }

// One draw for the direction, one for the distance.
hxgl::S_VECTOR4 RandomPointAround(const hxgl::S_VECTOR4& centre, float radius) {
  const float angle = RandomFloat(hxgl::kTwoPi);
  // The distance is drawn directly, not corrected for area, so points gather towards the centre.
  // The height stays that of the centre, and callers that need ground level set it themselves.
  const float distance = RandomFloat(radius);
  return hxgl::S_VECTOR4{centre.x + std::sin(angle) * distance, centre.y, centre.z + std::cos(angle) * distance,
                         1.0f};
}

bool CountedBySide(CActDataBase* actor, uint32_t mask) {
  const int32_t side = ActorSideNumber(actor);
  // ActorSideNumber gives 2 for kinds without a side; the range test rejects that before the
  // shift, so only mask bits 0 and 1 are ever tested.
  return side >= 0 && side < 2 && (mask & (1u << side)) != 0;
}

void SpawnAreaEffect(const TimedAreaEffect* record, hxgl::S_VECTOR4 point) {
  if (record->type != 9 && record->type != 10) {
    const float top = GetActorServices().topCollisionHeightAt(&point);
    const float cap = point.y + 1500.0f;
    // The effect starts at the top collision height, but at most 1,500 above the point. For a
    // point at 100, a top of 300 gives 300 and a top of 5,000 gives 1,600. The point is a by-value
    // copy, so the caller's stays unchanged.
    point.y = top < cap ? top : cap;
  }
  GetActorServices().spawnActorEffectAt(&record->direction, EffectEntryOfType(record->type), &point,
                                        record->sideMode);
}

void HitUnitsInArea(const TimedAreaEffect* record) {
  const uint32_t mask = SideModeMask(record->sideMode);
  for (int32_t i = 0; i < kUnitActorLimit; ++i) {
    CActDataBase* actor = ActorAt(i);
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    if ((status->FirstFlags() & kStatusOfficer) == 0 || !IsCharacterActorKind(status->kind)) continue;
    if (!CountedBySide(actor, mask)) continue;
    const hxgl::S_VECTOR4& p = actor->GetPosition()->Position;
    // Measured from the start point only; the end point plays no part in hits.
    if (std::fabs(p.x - record->start.x) > kHitRange || std::fabs(p.z - record->start.z) > kHitRange) continue;
    if (record->type == 9 || record->type == 10) {
      GetActorServices().spawnActorEffectAt(&record->direction, EffectEntryOfType(record->type), &p,
                                            record->sideMode);
    } else {
      SpawnAreaEffect(record, p);
    }
  }
}

// The number of player views: one in the mount mode (game-mode flag
// 0x800000), else the battle's player count (at most two).
int32_t PlayerViewCount() {
  if (TestGameModeFlags(0x800000, 0)) return 1;
  return std::clamp(GetActorServices().playerCount(), 0, 2);
}

// The ground-plane direction player view `p` looks along: its camera
// slot's eye towards the point the camera looks at. The actor's facing
// when the view has no camera or looks straight down.
void PlayerViewDirection(int32_t p, const CActModulePositionBase* position, float* dx, float* dz) {
  const ActorServices& services = GetActorServices();
  hxgl::S_VECTOR4 eye{};
  hxgl::S_VECTOR4 target{};
  if (services.cameraEye(p, &eye) && services.cameraTarget(p, &target)) {
    const float x = target.x - eye.x;
    const float z = target.z - eye.z;
    const float length = std::sqrt(x * x + z * z);
    // The finite test turns away a broken camera position, so the division below cannot pass
    // infinities or NaN on into placements.
    if (length >= kStartEpsilon && std::isfinite(length)) {
      *dx = x / length;
      *dz = z / length;
      return;
    }
  }
  // Facing 0 looks along positive z, as sine goes to x and cosine to z.
  const float facing = position->Rotation.y;
  *dx = std::sin(facing);
  *dz = std::cos(facing);
}

// The point `distance` ahead of each player view along its horizontal
// direction, and a placement around it that avoids blocked cells (up to
// 100 tries); `place` gets each point.
template <typename Place>
void ForEachPlayerViewPoint(float distance, float radius, Place place) {
  const int32_t views = PlayerViewCount();
  for (int32_t p = 0; p < views; ++p) {
    CActDataBase* player = ActorAt(GetPlayerActorIndex(p));
    if (player == nullptr) continue;
    const CActModulePositionBase* position = player->GetPosition();
    float dx = 0.0f;
    float dz = 1.0f;
    PlayerViewDirection(p, position, &dx, &dz);
    const hxgl::S_VECTOR4 ahead{position->Position.x + dx * distance, position->Position.y,
                                position->Position.z + dz * distance, 1.0f};
    for (int32_t t = 0; t < kPlacementTries; ++t) {
      const hxgl::S_VECTOR4 point = RandomPointAround(ahead, radius);
      // A blocked cell costs one try. If all tries fail, this view gets no point this time, so
      // `place` runs at most once per view.
      if (GetActorServices().isEffectCellBlocked(point.x, point.z)) continue;
      place(point);
      break;
    }
  }
}

void StepAreaRecord(TimedAreaEffect* record, float step) {
  // Time is taken off first, so a record that runs out in this step is reset without a last hit or
  // spawn.
  record->remaining = std::max(0.0f, record->remaining - step);
  if (record->remaining <= 0.0f) {
    ResetTimedAreaEffect(record);
    return;
  }
  if (record->type != 7 && record->type != 8) {
    record->hitTimer = std::max(0.0f, record->hitTimer - step);
    if (record->hitTimer <= 0.0f) {
      HitUnitsInArea(record);
      // The timer restarts at the full interval and any overshoot is lost. With an interval of 30
      // and a step of 4, the next hit comes after 8 steps, or 32 ticks.
      record->hitTimer = HitIntervalOfType(record->type);
    }
  }
  record->spawnTimer = std::max(0.0f, record->spawnTimer - step);
  if (record->spawnTimer > 0.0f) return;
  if (record->type == 7) {
    // Along the line from the end point back towards the start as the time
    // runs out, kept 400..4,000 along it.
    const float dx = record->start.x - record->end.x;
    const float dz = record->start.z - record->end.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // The share of time left gives the distance from the end point, so the effect travels from the
    // start to the end. On a line of 3,000 with a total of 600, 450 ticks left give 2,250 from the
    // end and 150 left give 750. On a line of 6,000 the upper clamp holds it at 4,000 until two
    // thirds of the time remain.
    float along = record->total > 0.0f ? record->remaining / record->total * length : 0.0f;
    along = std::clamp(along, 400.0f, 4000.0f);
    // When both points coincide the direction is zero, and the effect stays around the end point.
    const float ux = length > kStartEpsilon ? dx / length : 0.0f;
    const float uz = length > kStartEpsilon ? dz / length : 0.0f;
    const hxgl::S_VECTOR4 onLine{record->end.x + ux * along, record->end.y, record->end.z + uz * along, 1.0f};
    SpawnAreaEffect(record, RandomPointAround(onLine, 100.0f));
  } else if (record->type == 8) {
    ForEachPlayerViewPoint(2000.0f, 2500.0f, [record](const hxgl::S_VECTOR4& point) { SpawnAreaEffect(record, point); });
  } else {
    // The remaining types scatter around the start point, up to 1,000 away, wider than the 700
    // used for hits.
    SpawnAreaEffect(record, RandomPointAround(record->start, 1000.0f));
  }
  record->spawnTimer = SpawnIntervalOfType(record->type);
}

void SpawnEmitterEffect(const TimedEffectEmitter* emitter, const hxgl::S_VECTOR4& point) {
  const ActorServices& services = GetActorServices();
  // With a linked actor the effect is spawned through that actor, and the emitter's own direction
  // and side mode are not used. StepEffectEmitter validates the link before this is reached.
  if (emitter->linkedActor.actor != nullptr) {
    services.spawnActorEffectDirected(emitter->effectEntry, &point, emitter->linkedActor.actor);
  } else {
    services.spawnActorEffectAt(&emitter->direction, emitter->effectEntry, &point, emitter->sideMode);
  }
}

void SpawnAtRandomAreaPoint(const TimedEffectEmitter* emitter) {
  const hxgl::S_VECTOR4 centre{emitter->centreX, 0.0f, emitter->centreZ, 1.0f};
  for (int32_t t = 0; t < kPlacementTries; ++t) {
    // halfSize serves as a radius here, whereas SpawnAtUnitTarget uses it as half the side of a
    // square.
    hxgl::S_VECTOR4 point = RandomPointAround(centre, emitter->halfSize);
    if (GetActorServices().isEffectCellBlocked(point.x, point.z)) continue;
    // The centre has height 0, so the point needs its ground height before the effect is placed.
    point.y = GroundHeight(point);
    SpawnEmitterEffect(emitter, point);
    return;
  }
}

void SpawnAtUnitTarget(const TimedEffectEmitter* emitter) {
  const uint32_t mask = SideModeMask(emitter->sideMode);
  CActDataBase* units[kUnitActorLimit];
  uint32_t count = 0;
  for (int32_t i = 0; i < kUnitActorLimit; ++i) {
    CActDataBase* actor = ActorAt(i);
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    const bool officer = IsCharacterActorKind(status->kind) && (status->FirstFlags() & kStatusOfficer) != 0;
    if (!officer && !IsArmsKind(status->kind)) continue;
    if (!CountedBySide(actor, mask)) continue;
    const hxgl::S_VECTOR4& p = actor->GetPosition()->Position;
    if (std::fabs(p.x - emitter->centreX) > emitter->halfSize || std::fabs(p.z - emitter->centreZ) > emitter->halfSize) {
      continue;
    }
    units[count++] = actor;
  }
  // The five extra numbers stand for no unit: with 3 units in the area, 3 draws of 8 pick a unit
  // and 5 go to a random point. They also keep the divisor above zero when the area is empty.
  const uint32_t pick = NextRandom() % (count + 5);
  if (pick < count) {
    SpawnEmitterEffect(emitter, units[pick]->GetPosition()->Position);
  } else {
    SpawnAtRandomAreaPoint(emitter);
  }
}

}  // namespace

uint32_t SideModeMask(int32_t sideMode) {
  // The battle side mask is side 0's hostile mask.
  const uint32_t sides = GetActorServices().sideHostileMask(0) & 0x3u;
  switch (sideMode) {
    case 1: return 0x3u;
    // The complement sets the high bits as well, so it is masked again. If side 0's hostile mask
    // is binary 10, mode 2 gives 01 and mode 3 gives 10.
    case 2: return ~sides & 0x3u;
    case 3: return sides;
    default: return 0;
  }
}

int32_t ActorSideNumber(CActDataBase* actor) {
  const int32_t kind = actor->GetStatus()->kind;
  if (IsCharacterActorKind(kind) || IsObjectKind(kind)) return actor->GetStatus()->GetSide();
  return 2;
}

bool StartTimedAreaEffect(ActorTimedEffects* effects, const hxgl::S_VECTOR4* source, const hxgl::S_VECTOR4* target,
                          float duration, int32_t type, int32_t sideMode) {
  if (type < 0 || type > 10) return false;
  TimedAreaEffect* record = nullptr;
  for (TimedAreaEffect& candidate : effects->areas) {
    if (candidate.remaining <= 0.0f) {
      record = &candidate;
      break;
    }
  }
  if (record == nullptr) return false;
  const float dx = target->x - source->x;
  const float dz = target->z - source->z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // The downward part is added after x and z are normalised, so the vector is not of unit length:
  // it falls 3 for each 1 forward. Points lying together get a nearly vertical direction instead
  // of a division by zero.
  record->direction = length < kStartEpsilon ? hxgl::S_VECTOR4{0.1f, -1.0f, dz, 0.0f}
                                             : hxgl::S_VECTOR4{dx / length, -3.0f, dz / length, 0.0f};
  record->start = *source;
  record->start.y = GroundHeight(*source);
  record->end = *target;
  record->end.y = GroundHeight(*target);
  record->remaining = duration;
  record->total = duration;
  record->type = type;
  record->sideMode = sideMode;
  // Both timers start at zero, so the first step spawns at once, and hits at once for the types
  // that hit.
  record->hitTimer = 0.0f;
  record->spawnTimer = 0.0f;
  // A record taken over from an ended effect holds no sound any more.
  record->soundHandle = 0;
  const int32_t sound = LoopingSoundOfType(type);
  uint32_t handle = 0;
  // The handle is kept only when the call reports success; otherwise the record stays at 0 and its
  // reset has no sound to stop.
  if (sound >= 0 && GetActorServices().playPositionalSe(sound, &record->start, &handle)) record->soundHandle = handle;
  return true;
}

bool StartTimedAreaEffectInManager(const hxgl::S_VECTOR4* source, const hxgl::S_VECTOR4* target, float duration,
                                   int32_t type, int32_t sideMode) {
  ActorManager* manager = GetActorManager();
  // The points are checked here because StartTimedAreaEffect reads them without a test of its own.
  if (manager == nullptr || source == nullptr || target == nullptr) return false;
  return StartTimedAreaEffect(&manager->timedEffects, source, target, duration, type, sideMode);
}

CActDataBase* EmitterLinkedActor(const TimedEffectEmitter* emitter) {
  const ActorLink& link = emitter->linkedActor;
  return link.actor != nullptr && IsActorHandleAlive(link.handle) ? link.actor : nullptr;
}

void StepEffectEmitter(TimedEffectEmitter* emitter, float step) {
  // This has to come before any spawning, since SpawnEmitterEffect uses the link's pointer without
  // looking at its handle.
  ValidateOwnerLink(&emitter->linkedActor);
  emitter->remaining = std::max(0.0f, emitter->remaining - step);
  if (emitter->remaining <= 0.0f) {
    ResetEffectEmitter(emitter);
    return;
  }
  emitter->intervalTimer = std::max(0.0f, emitter->intervalTimer - step);
  if (emitter->intervalTimer > 0.0f) return;
  // A rate that is not a positive number counts as 1 (no division by zero,
  // and an infinite one would leave no interval: a spawn every step), and
  // one so small the share would not fit a percentage counts as that limit.
  const float rate =
      emitter->rate > 0.0f && std::isfinite(emitter->rate) ? std::max(emitter->rate, 0.2f / 100.0f) : 1.0f;
  switch (emitter->mode) {
    case 0:
      SpawnAtRandomAreaPoint(emitter);
      break;
    case 1:
      // The chance falls as the rate rises: rate 2 gives 10 percent and rate 0.5 gives 40. As the
      // interval shrinks by the same factor, unit targets are tried about equally often over time,
      // and a higher rate mainly adds random points.
      if (RandomPercent(static_cast<uint32_t>(static_cast<int32_t>(20.0f / rate)))) {
        SpawnAtUnitTarget(emitter);
      } else {
        SpawnAtRandomAreaPoint(emitter);
      }
      break;
    case 2:
    case 3:
      ForEachPlayerViewPoint(2000.0f, emitter->halfSize,
                             [emitter](const hxgl::S_VECTOR4& point) { SpawnEmitterEffect(emitter, point); });
      break;
    default:
      break;
  }
  // Rate 2 halves the wait and rate 0.5 doubles it. The timer restarts even when no free point was
  // found, so a failed placement waits a whole interval.
  emitter->intervalTimer = emitter->interval / rate;
}

void StepTimedEffects(ActorTimedEffects* effects, float step) {
  // Area and emitter of the same index are stepped together, area first, so their random draws
  // interleave; splitting this into two loops would change which numbers each one gets.
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    if (effects->areas[i].remaining > 0.0f) StepAreaRecord(&effects->areas[i], step);
    if (effects->emitters[i].remaining > 0.0f) StepEffectEmitter(&effects->emitters[i], step);
  }
}
