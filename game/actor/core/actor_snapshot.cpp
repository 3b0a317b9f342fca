/*
 * Moves actor state between the running battle and the actor part of a snapshot block. Each save
 * function copies the whole part out, rewrites only its own section and stores the whole part
 * back, so the sections can be saved in any order without disturbing one another. The restore
 * functions work from such a copy too and apply it to live actors and timed effects, skipping
 * absent actors and entries that fail their checks. Stage objects are the exception: their entries
 * are only filtered and handed to the caller.
 */
#include "game/actor/core/actor_snapshot.h"

#include <cmath>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_timed_effects.h"

namespace {

// Marks an unused stage object entry. Its low 30 bits are far above the type count, so
// ReadStageObjectEntries drops it without a separate test.
constexpr uint32_t kNoObject = 0xFFFFFFFFu;
// Exclusive upper bound for object types, applied both when saving and when reading back.
constexpr int32_t kObjectTypeCount = 83;

// Zero would be a valid state, type or mode, so a zeroed record alone would not read as empty. The
// markers make the restore functions skip the entry: state 255 becomes -1 as a signed byte, and
// area type -1 and emitter mode -1 fall outside their accepted ranges.
ActorSnapshotPart EmptyPart() {
  ActorSnapshotPart part{};
  for (ActorSnapshotStatusEntry& entry : part.status) entry.state = 255;
  for (ActorSnapshotStageObject& object : part.stageObjects) object.typeWord = kNoObject;
  for (ActorSnapshotArea& area : part.areas) {
    area.type = -1;
    area.sideMode = -1;
  }
  for (ActorSnapshotEmitter& emitter : part.emitters) {
    emitter.linkedActor = -1;
    emitter.effectEntry = -1;
    emitter.mode = -1;
    emitter.spawnType = -1;
    emitter.armyIndex = -1;
    emitter.baseIndex = -1;
    emitter.sideMode = -1;
  }
  return part;
}

// The part's record, copied out of the block's bytes; false without a block.
bool LoadPart(BattleSnapshotBlock* block, ActorSnapshotPart* out) {
  const uint8_t* bytes = GetBattleSnapshotPart(block, BATTLE_SNAPSHOT_PART_ACTOR);
  // Testing the manager here as well lets the callers use GetActorManager() without a check of
  // their own.
  if (bytes == nullptr || GetActorManager() == nullptr) return false;
  memcpy(out, bytes, sizeof *out);
  return true;
}

// Does not test for a missing part: call it only after LoadPart has succeeded on the same block.
void StorePart(BattleSnapshotBlock* block, const ActorSnapshotPart& part) {
  memcpy(GetBattleSnapshotPart(block, BATTLE_SNAPSHOT_PART_ACTOR), &part, sizeof part);
}

// Drops w. ReadPoint puts it back from its argument, 1 for positions and 0 for directions.
void CopyPoint(float out[3], const hxgl::S_VECTOR4& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

hxgl::S_VECTOR4 ReadPoint(const float in[3], float w) { return hxgl::S_VECTOR4{in[0], in[1], in[2], w}; }

// False for infinities as well as NaN.
bool IsNumber(float v) { return std::isfinite(v); }

bool AreNumbers(const float* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!IsNumber(v[i])) return false;
  }
  return true;
}

}  // namespace

void InitActorSnapshotPart(uint8_t* part, uint32_t bytes) {
  if (part == nullptr || bytes < sizeof(ActorSnapshotPart)) return;
  // Clears every byte of the part, including those beyond the record when the part is larger than
  // it.
  memset(part, 0, bytes);
  const ActorSnapshotPart empty = EmptyPart();
  memcpy(part, &empty, sizeof empty);
}

void SavePlayerAddedStates(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  const ActorServices& services = GetActorServices();
  const int32_t players = services.playerCount();
  for (int32_t p = 0; p < 2; ++p) {
    CActDataBase* actor = ActorAt(GetPlayerActorIndex(p));
    for (int32_t kind = 0; kind < 3; ++kind) {
      ActorSnapshotAddedState& triple = part.addedStates[p][kind];
      if (p >= players) {
        // A player slot beyond the current player count loses its saved state. A duration of 0 or
        // less already means no state on restore, so such a triple can stay.
        if (triple.duration > 0.0f) triple = ActorSnapshotAddedState{};
        continue;
      }
      float values[3] = {0.0f, 0.0f, 0.0f};
      // The null test comes first because the action is taken from the actor. With no state to
      // save the triple is zeroed, and its duration of 0 makes the restore pass over it.
      if (actor == nullptr || !services.savePlayerAddedState(actor->GetAction(), kind, values)) {
        triple = ActorSnapshotAddedState{};
        continue;
      }
      triple = ActorSnapshotAddedState{{values[0], values[1]}, values[2]};
    }
  }
  StorePart(block, part);
}

void RestorePlayerAddedStates(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  const ActorServices& services = GetActorServices();
  const int32_t players = services.playerCount();
  for (int32_t p = 0; p < 2 && p < players; ++p) {
    CActDataBase* actor = ActorAt(GetPlayerActorIndex(p));
    if (actor == nullptr) continue;
    for (int32_t kind = 0; kind < 3; ++kind) {
      // The test is written as !(duration > 0) so that a NaN duration is rejected along with zero
      // and negative ones.
      const ActorSnapshotAddedState& triple = part.addedStates[p][kind];
      // A triple that is not made of numbers is corrupt: no state comes
      // back from it (an infinite duration would never end).
      if (!(triple.duration > 0.0f) || !IsNumber(triple.duration) || !IsNumber(triple.values[0]) ||
          !IsNumber(triple.values[1])) {
        continue;
      }
      // The duration goes last, in the order savePlayerAddedState filled the array.
      const float values[3] = {triple.values[0], triple.values[1], triple.duration};
      services.restorePlayerAddedState(actor->GetAction(), kind, values);
    }
  }
}

void SaveActorStatusBytes(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  for (int32_t i = 0; i < kSnapshotStatusEntries; ++i) {
    ActorSnapshotStatusEntry& entry = part.status[i];
    // Reset before the actor lookup, so an index with no actor does not keep the state of an
    // earlier save.
    entry = ActorSnapshotStatusEntry{255, 0, {0, 0}};
    CActDataBase* actor = ActorAt(i);
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    int32_t state = 0;
    status->GetSpiritLevelTo(&state);
    // Only 0 to 127 survive the round trip: the restore reads the byte as signed and ignores
    // anything negative.
    entry.state = static_cast<uint8_t>(state);
    if (IsArmsKind(status->kind) && (status->FirstFlags() & 0x1000u) != 0) entry.armsFlag = 1;
  }
  StorePart(block, part);
}

void RestoreActorStatusBytes(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  for (int32_t i = 0; i < kSnapshotStatusEntries; ++i) {
    CActDataBase* actor = ActorAt(i);
    if (actor == nullptr) continue;
    // The marker 255 turns into -1 here and leaves the actor's level alone, while a stored 3 is
    // set as 3.
    const int8_t state = static_cast<int8_t>(part.status[i].state);
    if (state >= 0) actor->GetStatus()->SetSpiritLevel(state);
    // The flag is only ever switched on: a stored 0 leaves bit 16 of actionFlags as it is.
    if (part.status[i].armsFlag != 0) actor->GetAction()->actionFlags |= uint64_t{1} << 16;
  }
}

void SaveStageObjectEntries(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  const ActorServices& services = GetActorServices();
  int32_t count = 0;
  // Goes up through index 1801 inclusive and stops once the part is full, so when there are too
  // many objects the lowest indices win.
  for (int32_t index = kSnapshotFirstStageObject; index <= 1801 && count < kSnapshotStageObjects; ++index) {
    CActDataBase* actor = ActorAt(index);
    if (actor == nullptr) continue;
    const int32_t type = services.savedObjectType(actor);
    if (type < 0 || type >= kObjectTypeCount) continue;
    const uint32_t flags = actor->GetStatus()->FirstFlags();
    uint32_t word = static_cast<uint32_t>(type);
    // The low 30 bits hold the type and the top two a status flag. Type 5 becomes 0x80000005 with
    // flag 0x1 and 0x40000005 with flag 0x2; if both are set, 0x1 wins.
    if ((flags & 0x1u) != 0) {
      word |= 0x80000000u;
    } else if ((flags & 0x2u) != 0) {
      word |= 0x40000000u;
    }
    const hxgl::S_VECTOR4& p = actor->GetPosition()->Position;
    part.stageObjects[count++] = ActorSnapshotStageObject{word, p.x, p.y, p.z, actor->GetAction()->GetActionTime()};
  }
  // Overwrites the remaining entries, or objects from an earlier, longer save would come back.
  for (; count < kSnapshotStageObjects; ++count) {
    part.stageObjects[count] = ActorSnapshotStageObject{kNoObject, 0.0f, 0.0f, 0.0f, 0.0f};
  }
  StorePart(block, part);
}

// Packs the usable entries at the front of `out` and returns their number; elements from that
// number on are not written. The type word keeps its two flag bits, so the caller has to mask them
// off to get the type.
int32_t ReadStageObjectEntries(BattleSnapshotBlock* block, ActorSnapshotStageObject out[kSnapshotStageObjects]) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return 0;
  int32_t count = 0;
  for (const ActorSnapshotStageObject& object : part.stageObjects) {
    // The mask removes the flag bits before the range test: 0x80000005 is checked as 5.
    if ((object.typeWord & 0x3FFFFFFFu) < static_cast<uint32_t>(kObjectTypeCount) && IsNumber(object.x) &&
        IsNumber(object.y) && IsNumber(object.z)) {
      out[count++] = object;
    }
  }
  return count;
}

void SaveTimedEffects(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  const ActorTimedEffects& effects = GetActorManager()->timedEffects;
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    const TimedAreaEffect& area = effects.areas[i];
    ActorSnapshotArea& a = part.areas[i];
    CopyPoint(a.start, area.start);
    CopyPoint(a.end, area.end);
    CopyPoint(a.direction, area.direction);
    a.type = area.type;
    a.sideMode = area.sideMode;
    a.remaining = area.remaining;
    a.total = area.total;
    a.hitTimer = area.hitTimer;
    a.spawnTimer = area.spawnTimer;
    const TimedEffectEmitter& emitter = effects.emitters[i];
    ActorSnapshotEmitter& e = part.emitters[i];
    CopyPoint(e.direction, emitter.direction);
    e.remaining = emitter.remaining;
    // A handle is not stored. The followed actor's index goes into the part instead, or -1 for
    // none, and the restore makes a new handle from it.
    CActDataBase* followed = EmitterLinkedActor(&emitter);
    e.linkedActor = followed != nullptr ? followed->GetStatus()->index : -1;
    e.centreX = emitter.centreX;
    e.centreZ = emitter.centreZ;
    e.effectEntry = emitter.effectEntry;
    e.mode = emitter.mode;
    e.halfSize = emitter.halfSize;
    e.intervalTimer = emitter.intervalTimer;
    e.interval = emitter.interval;
    e.rate = emitter.rate;
    e.secondTimer = emitter.secondTimer;
    e.spawnType = emitter.spawnType;
    e.count = emitter.count;
    e.armyIndex = emitter.armyIndex;
    e.baseIndex = emitter.baseIndex;
    e.sideMode = emitter.sideMode;
    e.ownSide = emitter.ownSide;
  }
  StorePart(block, part);
}

void RestoreTimedEffects(BattleSnapshotBlock* block) {
  ActorSnapshotPart part;
  if (!LoadPart(block, &part)) return;
  ActorTimedEffects& effects = GetActorManager()->timedEffects;
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    TimedAreaEffect& area = effects.areas[i];
    // Resetting before the check means a rejected or empty entry ends the effect now running in
    // this slot instead of leaving it active.
    ResetTimedAreaEffect(&area);
    const ActorSnapshotArea& a = part.areas[i];
    if (a.type >= 0 && a.type <= 10 && IsNumber(a.remaining) && IsNumber(a.total) && AreNumbers(a.start, 3) &&
        AreNumbers(a.end, 3) && AreNumbers(a.direction, 3)) {
      // w is not in the part: positions get 1 and the direction 0.
      area.start = ReadPoint(a.start, 1.0f);
      area.end = ReadPoint(a.end, 1.0f);
      area.direction = ReadPoint(a.direction, 0.0f);
      area.type = a.type;
      area.sideMode = a.sideMode;
      area.remaining = a.remaining;
      area.total = a.total;
      area.hitTimer = a.hitTimer;
      area.spawnTimer = a.spawnTimer;
    }
    TimedEffectEmitter& emitter = effects.emitters[i];
    ResetEffectEmitter(&emitter);
    const ActorSnapshotEmitter& e = part.emitters[i];
    // A negative interval would spawn on every step for the rest of the
    // emitter's time; a new emitter refuses it, so a stored one is dropped.
    if (e.mode < 0 || e.mode > 3 || !IsNumber(e.remaining) || !IsNumber(e.interval) || !(e.interval >= 0.0f) ||
        !AreNumbers(e.direction, 3) || !IsNumber(e.centreX) || !IsNumber(e.centreZ) || !IsNumber(e.halfSize)) {
      // Empty entries leave here too, through their mode of -1, and the emitter stays as the reset
      // left it.
      continue;
    }
    emitter.direction = ReadPoint(e.direction, 0.0f);
    emitter.remaining = e.remaining;
    // The actors must exist again before this runs, since the link is made only if ActorAt finds
    // one at the saved index. Otherwise the emitter is still restored, but without a new link.
    if (CActDataBase* followed = ActorAt(e.linkedActor)) MakeActorHandle(followed, &emitter.linkedActor);
    emitter.centreX = e.centreX;
    emitter.centreZ = e.centreZ;
    emitter.effectEntry = e.effectEntry;
    emitter.mode = e.mode;
    emitter.halfSize = e.halfSize;
    emitter.intervalTimer = e.intervalTimer;
    emitter.interval = e.interval;
    emitter.rate = e.rate;
    emitter.secondTimer = e.secondTimer;
    emitter.spawnType = e.spawnType;
    emitter.count = e.count;
    emitter.armyIndex = e.armyIndex;
    emitter.baseIndex = e.baseIndex;
    emitter.sideMode = e.sideMode;
    emitter.ownSide = e.ownSide;
  }
}
