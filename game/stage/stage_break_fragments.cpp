#include "game/stage/stage_break_fragments.h"

#include <algorithm>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/scene/model_data.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"

namespace {

struct PieceParameters {
  float a;
  float b;
  float c;
};

constexpr PieceParameters kPieceParameters[kStagePieceParamCount] = {
    {0.001f, 0.9f, 0.0f},   {0.003f, 0.9f, 0.05f},  {0.003f, 0.9f, 0.0f},   {0.003f, 0.8f, 0.0f},
    {0.003f, 0.9f, 0.1f},   {0.0006f, 0.9f, 0.0f},  {0.0006f, 0.9f, 0.0f},  {0.0004f, 0.9f, 0.0f},
    {0.0015f, 0.9f, 0.0f},  {0.0006f, 0.9f, 0.0f},  {0.0009f, 0.9f, 0.1f},  {0.0007f, 0.9f, 0.2f},
    {0.0008f, 0.9f, 0.2f},  {0.003f, 0.9f, 0.05f},  {0.003f, 0.9f, 0.05f},  {0.001f, 0.9f, 0.05f},
};

// Collision ids beyond the world's table are never queued.
constexpr int32_t kReleasableBodyIds = 1024;

// A piece's body is never thinner than this on any side.
constexpr float kPieceMinHalfExtent = 5.0f;

bool IsVariantModel(int32_t variant) { return variant >= 0 && variant < kStagePieceVariantCount; }

// The index wrapped over the descriptor's run: the entry it names, or -1
// for a run with no pieces or an entry outside 0..INT32_MAX.
int32_t DescriptorEntry(const StagePieceDescriptor* descriptor, int32_t index) {
  // A descriptor naming no pieces has nothing to wrap the index around.
  if (descriptor->pieceCount <= 0) return -1;
  const int64_t entry = static_cast<int64_t>(descriptor->firstPiece) + index % descriptor->pieceCount;
  return entry < 0 || entry > INT32_MAX ? -1 : static_cast<int32_t>(entry);
}

// The model of piece `index` when the group's pieces are models (its own
// or the model set's entries); null for a variant group, whose pieces are
// a stage model's texture entries.
hxgl::CModelData* PieceModel(int32_t index, const StagePieceGroup* group) {
  if (index < 0) return nullptr;
  const StagePieceDescriptor* descriptor = group->descriptor;
  if (descriptor == nullptr) return index < kStagePieceMax ? group->creation.pieces[index] : nullptr;
  if (IsVariantModel(group->variant)) return nullptr;
  const int32_t entry = DescriptorEntry(descriptor, index);
  const StageModelSet* set = GetCurStageSetSlot5();
  if (entry < 0 || set == nullptr || set->models == nullptr || entry >= set->modelCount) return nullptr;
  return set->models[entry].model;
}

// A dynamic box over the model's bounds (at least kPieceMinHalfExtent a
// side), placed at the break offset by the bounds' middle, unturned, with
// density A and the surface values B and C of the parameter row. Its
// collision id, or -1 when the world refused it; the box's centre in
// `outCentre`.
int32_t MakePieceBody(const hxgl::CModelData& model, const hxgl::S_VECTOR4& at, int32_t row,
                      hxgl::S_VECTOR4* outCentre) {
  const hxgl::S_VECTOR4& lo = model.boundsMin;
  const hxgl::S_VECTOR4& hi = model.boundsMax;
  const hxgl::S_VECTOR4 half{std::max((hi.x - lo.x) * 0.5f, kPieceMinHalfExtent),
                             std::max((hi.y - lo.y) * 0.5f, kPieceMinHalfExtent),
                             std::max((hi.z - lo.z) * 0.5f, kPieceMinHalfExtent), 0.0f};
  const hxgl::S_VECTOR4 centre{at.x + (lo.x + hi.x) * 0.5f, at.y + (lo.y + hi.y) * 0.5f,
                               at.z + (lo.z + hi.z) * 0.5f, 1.0f};
  const hxgl::S_VECTOR4 unturned{0.0f, 0.0f, 0.0f, 1.0f};
  const int32_t id = AddPhysicsBox(&half, &unturned, &centre);
  if (id < 0) return -1;
  SetPhysicsMaterial(id, GetPieceParameterA(row), GetPieceParameterB(row), GetPieceParameterC(row));
  *outCentre = centre;
  return id;
}

}  // namespace

// --- the pool ---

void InitPieceGroupPool(StagePieceGroupPool* pool) {
  if (pool == nullptr) return;
  for (StagePieceGroup& group : pool->groups) InitPieceGroup(&group);
  pool->serialCounter = 0;
  pool->lock = nullptr;
}

void ResetPieceGroupPool(StagePieceGroupPool* pool) {
  if (pool == nullptr) return;
  for (StagePieceGroup& group : pool->groups) ResetPieceGroup(&group);
  pool->serialCounter = 0;
  pool->lock = nullptr;
}

void ReleasePieceGroupPool(StagePieceGroupPool* pool) {
  if (pool == nullptr) return;
  // The count drops under the global resource lock (CSafeResource), and
  // the lock object is destroyed after it when this was the last holder.
  ReleaseAndClear(&pool->lock);
  ResetPieceGroupPool(pool);
}

void ReleaseObjectSetPieceGroups(StageObjectSet* set) {
  if (set != nullptr) ReleasePieceGroupPool(set->pieceGroups);
}

void RecreatePieceGroupPoolLock(StagePieceGroupPool* pool) {
  if (pool == nullptr) return;
  ReleasePieceGroupPool(pool);
  pool->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
}

void InitPieceGroup(StagePieceGroup* group) { ResetPieceGroup(group); }

void ResetPieceGroup(StagePieceGroup* group) {
  if (group == nullptr) return;
  // The creator's word survives a reset; everything else goes back.
  const int32_t word = group->creation.word;
  group->position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  for (hxgl::S_VECTOR4& centre : group->pieceCentres) centre = hxgl::S_VECTOR4{};
  for (int32_t& id : group->bodyIds) id = -1;
  group->creation = StagePieceCreation{};
  group->creation.word = word;
  group->serial = kStagePieceGroupFree;
  group->descriptor = nullptr;
  group->value = 0.0f;
  group->life = 0.0f;
  group->bodyCount = 0;
  group->variant = kStagePieceVariantNone;
}

bool IsPieceGroupInUse(const StagePieceGroup* group) {
  return group != nullptr && group->serial < kStagePieceGroupFree;
}

// --- a group's pieces ---

int32_t GetPieceGroupPieceCount(const StagePieceGroup* group) {
  if (group == nullptr) return 0;
  return group->descriptor != nullptr ? group->descriptor->pieceCount : group->creation.pieceCount;
}

int32_t GetPieceGroupParamIndex(const StagePieceGroup* group) {
  if (group == nullptr) return 0;
  return group->descriptor != nullptr ? group->descriptor->paramIndex : group->creation.paramIndex;
}

void* GetPieceGroupPiece(int32_t index, const StagePieceGroup* group) {
  if (group == nullptr || index < 0) return nullptr;
  if (group->descriptor == nullptr || !IsVariantModel(group->variant)) return PieceModel(index, group);
  const int32_t entry = DescriptorEntry(group->descriptor, index);
  if (entry < 0) return nullptr;
  const StageTextureEntry* texture = GetStageModelTexture(group->variant, GetCurStageSetSlot5(), entry);
  return texture != nullptr ? static_cast<void*>(texture->texture) : nullptr;
}

hxgl::CDX9TexContext* GetPieceGroupTextures(const StagePieceGroup* group) {
  if (group == nullptr) return nullptr;
  if (group->descriptor == nullptr) return group->creation.textures;
  const StageModelSet* set = GetCurStageSetSlot5();
  if (IsVariantModel(group->variant)) return GetStageModelTextures(group->variant, set);
  return set != nullptr ? set->textureContext : nullptr;
}

// --- the piece parameters ---

float GetPieceParameterA(int32_t paramIndex) {
  return paramIndex >= 0 && paramIndex < kStagePieceParamCount ? kPieceParameters[paramIndex].a : 0.0f;
}

float GetPieceParameterB(int32_t paramIndex) {
  return paramIndex >= 0 && paramIndex < kStagePieceParamCount ? kPieceParameters[paramIndex].b : 0.0f;
}

float GetPieceParameterC(int32_t paramIndex) {
  return paramIndex >= 0 && paramIndex < kStagePieceParamCount ? kPieceParameters[paramIndex].c : 0.0f;
}

// --- creation ---

int32_t CreatePieceGroup(StagePieceGroupPool* pool, const hxgl::S_VECTOR4* position,
                         const StagePieceCreation* creation, const StagePieceDescriptor* descriptor, int32_t variant,
                         float value, float life) {
  if (pool == nullptr || position == nullptr || creation == nullptr) return kStagePieceGroupNone;
  LockOrGlobalScope hold(pool->lock);
  StagePieceGroup* group = nullptr;
  for (StagePieceGroup& candidate : pool->groups) {
    if (!IsPieceGroupInUse(&candidate)) {
      group = &candidate;
      break;
    }
  }
  if (group == nullptr) return kStagePieceGroupNone;
  group->position = *position;
  group->value = value;
  group->life = life;
  // A counter damaged outside 0..65535 must still never hand out the free
  // marker.
  group->serial = pool->serialCounter & 0xFFFF;
  pool->serialCounter = (group->serial + 1) & 0xFFFF;
  group->bodyCount = 0;
  group->creation = *creation;
  group->descriptor = descriptor;
  group->variant = variant;
  const int32_t pieces = GetPieceGroupPieceCount(group);
  const int32_t count = pieces < 0 ? 0 : (pieces > kStagePieceMax ? kStagePieceMax : pieces);
  const int32_t row = GetPieceGroupParamIndex(group);
  for (int32_t i = 0; i < count; ++i) {
    const hxgl::CModelData* model = PieceModel(i, group);
    if (model == nullptr) continue;
    hxgl::S_VECTOR4 centre{};
    const int32_t id = MakePieceBody(*model, group->position, row, &centre);
    if (id < 0) continue;
    group->bodyIds[group->bodyCount] = id;
    group->pieceCentres[group->bodyCount] = centre;
    ++group->bodyCount;
  }
  if (group->bodyCount == 0) {
    ResetPieceGroup(group);
    return kStagePieceGroupNone;
  }
  return group->serial;
}

// --- release and ticking ---

void ReleasePieceGroup(StagePieceGroup* group) {
  if (!IsPieceGroupInUse(group)) return;
  // A count beyond the id table would read past it.
  const int32_t count = group->bodyCount < 0 ? 0 : (group->bodyCount > kStagePieceMax ? kStagePieceMax : group->bodyCount);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = group->bodyIds[i];
    if (id >= 0 && id < kReleasableBodyIds) QueueCollisionRelease(id);
  }
  ResetPieceGroup(group);
}

void ReleasePieceGroupsBySerial(StagePieceGroupPool* pool, int32_t serial) {
  if (pool == nullptr) return;
  LockOrGlobalScope hold(pool->lock);
  for (StagePieceGroup& group : pool->groups) {
    if (group.serial == serial) ReleasePieceGroup(&group);
  }
}

void ReleaseActivePieceGroupsBySerial(int32_t serial) {
  StageObjectSet* set = GetCurStageSetSlot6();
  if (set != nullptr) ReleasePieceGroupsBySerial(set->pieceGroups, serial);
}

void TickPieceGroups(StagePieceGroupPool* pool, float step) {
  if (pool == nullptr) return;
  LockOrGlobalScope hold(pool->lock);
  for (StagePieceGroup& group : pool->groups) {
    if (!IsPieceGroupInUse(&group)) continue;
    group.life -= step;
    if (group.life <= 0.0f) ReleasePieceGroup(&group);
  }
}
