/*
 * Turns an effect id into a playing effect object on an effect root. Binding picks the id's
 * textures and mesh, builds the engine object inside a reserved allocator block and resets the
 * game object around it. Acquisition then either reuses the object at the head of the id's chain
 * or creates a fresh one, depending on the id's kind. The play functions acquire or create first,
 * then pass the object to a start operation; the free functions do the same on the global root and
 * fail quietly when there is none.
 */
#include <cstdint>

#include "engine/core/shared_random.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system.h"
#include "game/effect/effect_id_groups.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/normal_effect_object.h"

// Sections: the resources of an id, binding, acquisition, playing on a
// root, playing on the global root.

namespace Effect {

namespace {

// These 40 ids share four texture lists and four meshes, ten ids to each.
constexpr int32_t kGroupFirst = 2004;
constexpr int32_t kGroupLast = 2043;
// The two screen ranges hold 30 ids each at five ids per list: the first uses lists 0 to 5, the
// second lists 6 to 11.
constexpr int32_t kScreenFirst0 = 1934;
constexpr int32_t kScreenLast0 = 1963;
constexpr int32_t kScreenFirst1 = 2651;
constexpr int32_t kScreenLast1 = 2680;
constexpr int32_t kResidenceFirst = 2645;
constexpr int32_t kResidenceLast = 2650;
// Stage pack ids whose single objects are played however their attribute
// reads.
constexpr int32_t kAlwaysAcquiredFirst = 1820;
constexpr int32_t kAlwaysAcquiredLast = 1919;
constexpr int32_t kAttachedEffect48 = 48;

constexpr bool In(int32_t id, int32_t first, int32_t last) { return InIdRange(id, first, last); }

}  // namespace

// The w of the position is ignored and replaced by 1.
hxgl::S_MATRIX44 TranslationOf(const hxgl::S_VECTOR4& position) {
  hxgl::S_MATRIX44 m{};
  const hxgl::S_VECTOR4 t{position.x, position.y, position.z, 1.0f};
  hxgl::MatrixTranslation(&m, &t);
  return m;
}

// --------------------------------------------------- the resources of an id ---

hxgl::CDX9TexContext* SEffectRoot::TextureContextOf(int32_t id) const {
  // Event set ids are tested first, so they win over the numeric ranges below.
  if (IsEventSetId(id)) return resources.EventTextures;
  if (In(id, kGroupFirst, kGroupLast)) return resources.GroupTextureLists[(id - kGroupFirst) / 10];
  if (In(id, kScreenFirst0, kScreenLast0)) return resources.ScreenTextureLists[(id - kScreenFirst0) / 5];
  // For example, id 2660 gives 6 + 9 / 5 = list 7.
  if (In(id, kScreenFirst1, kScreenLast1)) return resources.ScreenTextureLists[6 + (id - kScreenFirst1) / 5];
  if (In(id, kResidenceFirst, kResidenceLast)) return resources.ResidenceTextureList;
  return resources.MainTextureList;
}

// Screen and residence ids have texture lists of their own but no mesh of their own, so they fall
// through to the common mesh.
hxgl::CEffectMeshContainer* SEffectRoot::MeshContainerOf(int32_t id) const {
  if (IsEventSetId(id)) return resources.EventEffectMesh;
  if (In(id, kGroupFirst, kGroupLast)) return resources.GroupEffectMesh[(id - kGroupFirst) / 10];
  return resources.CommonEffectMesh;
}

// ------------------------------------------------------------------ binding ---

bool SEffectRoot::BindEffectResources(CNormalEffectObject* object, int32_t id) {
  // The range check must come before the id indexes the effect data table.
  if (object == nullptr || id < 0 || id > kMaxEffectId) return false;
  if (!BindEffectData(object, id, resources.EffectDataTable[id], TextureContextOf(id))) return false;
  // The mesh and channel are set after BindEffectData because that call creates the engine object.
  // An id without a mesh container still binds.
  if (hxgl::CEffectMeshContainer* mesh = MeshContainerOf(id)) object->engineObject->SetMeshContainer(mesh);
  object->channel = ChannelOf(id);
  return true;
}

bool SEffectRoot::BindEffectData(CNormalEffectObject* object, int32_t id, const hxgl::CEffectData* data,
                                 hxgl::CDX9TexContext* textures) {
  if (object == nullptr || id < 0 || id > kMaxEffectId || data == nullptr || engineSystem == nullptr) return false;
  // The block has to be reserved before the engine object is created, since the allocator refuses
  // requests while its current block is not reserved. When no block is free the bind fails with
  // the game object untouched.
  if (!blocks.BeginBlock()) return false;
  hxgl::CEffectObject* engine = hxgl::CEffectSystem::CreateEffectObject(engineSystem, data, textures, &blocks);
  if (engine == nullptr) {
    // Without this the block would stay reserved with no object in it, and the arena would have
    // one block fewer for later effects.
    blocks.EndBlock();
    return false;
  }
  // A new effect waits stopped until an operation starts it.
  for (uint32_t g = 0; g < engine->GetGroupCount(); ++g) {
    hxgl::CEffectContainer* group = engine->GetGroup(g);
    group->stateFlags &= ~hxgl::kEffectGroupPlaying;
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) group->GetEmitter(e)->SetActive(false);
  }
  // The object may already stand in its chain and on the pending list
  // (made while deferring): its links and its handle stay.
  object->engineObject = engine;
  // The fields from here on may hold values of an earlier use of the object, so they return to
  // their starting values.
  object->ClearReleaseStamp();
  object->flags = 0;
  object->viewMask = 0;
  object->attachment = nullptr;
  object->nodeIndex = 0;
  object->pendingAdvance = 0.0f;
  object->visibility = EVS_NEAR;
  object->detailSkipping = IsDetailSkipped(id) ? 1 : 0;
  object->spare = 0;
  // The low two bits give a random starting phase from 0 to 3, so objects bound together need not
  // share one.
  object->stepPhase = static_cast<uint8_t>(NextRandom() & 3u);
  return true;
}

// -------------------------------------------------------------- acquisition ---

bool SEffectRoot::IsPackStillOwned(int32_t id) const {
  // A shared group needs an owner; an actor group needs both an owner and a pack class. Ids in
  // neither group count as owned.
  const int32_t shared = SharedGroupIndex(id);
  if (shared >= 0) return packs.SharedOwner[shared] != kNoOwner;
  const int32_t actor = ActorGroupIndex(id);
  if (actor >= 0) return packs.ActorOwner[actor] != kNoOwner && packs.ActorPackClass[actor] != kNoOwner;
  return true;
}

CNormalEffectObject* SEffectRoot::AcquireEffectObject(int32_t id) {
  if (id < 0 || id > kMaxEffectId) return nullptr;
  // Other ids must go through CreateFreshEffectObject, because handing out the chain head would
  // take over an instance that may already be playing.
  if (!IsEventSetId(id) && !In(id, kAlwaysAcquiredFirst, kAlwaysAcquiredLast) && !IsSingleInstanceEffect(id)) {
    return nullptr;
  }
  // An object already in the chain is reused even while it plays, so repeated calls for an id
  // return the chain head instead of adding instances.
  CNormalEffectObject* object = chainHeads[id];
  if (object != nullptr) {
    if (object->IsReleased()) {
      // Waiting for destruction: it comes back only while its effect data
      // are still loaded.
      if (!IsPackStillOwned(id)) return nullptr;
      // Clearing the stamp takes back the pending release.
      object->ClearReleaseStamp();
    }
  } else {
    object = CreateEffectObject(id);
    if (object == nullptr) return nullptr;
  }
  // Reused and new objects alike are marked in use before the caller gets them.
  object->SetInUse();
  return object;
}

// The counterpart of AcquireEffectObject: single-instance ids are refused so that a second object
// is not made, while event set ids are accepted by both.
CNormalEffectObject* SEffectRoot::CreateFreshEffectObject(int32_t id) {
  if (id < 0 || id > kMaxEffectId) return nullptr;
  if (!IsEventSetId(id) && IsSingleInstanceEffect(id)) return nullptr;
  CNormalEffectObject* object = CreateEffectObject(id);
  if (object != nullptr) object->SetInUse();
  return object;
}

// --------------------------------------------------------- playing on a root ---

bool SEffectRoot::AcquireAndStart(int32_t id, const hxgl::S_MATRIX44& matrix, uint32_t mode, uint32_t flag) {
  // A false result means that no object could be had and nothing was started.
  CNormalEffectObject* object = AcquireEffectObject(id);
  if (object == nullptr) return false;
  StartEffectObject(object, matrix, nullptr, mode, flag);
  return true;
}

// Unlike AcquireAndStart, a failure here is not reported to the caller.
void SEffectRoot::PlayEffectAtPosition(int32_t id, const hxgl::S_VECTOR4& position, uint32_t mode) {
  if (CNormalEffectObject* object = AcquireEffectObject(id)) {
    StartEffectObject(object, TranslationOf(position), nullptr, mode, 0);
  }
}

bool SEffectRoot::AcquireAndRestart(int32_t id, uint32_t value) {
  CNormalEffectObject* object = AcquireEffectObject(id);
  if (object == nullptr) return false;
  StartEffectObjectValue(object, value, 0);
  return true;
}

// The result refers to the new object's handle, and is null when no object could be created.
const uint32_t* SEffectRoot::CreateAndRestart(int32_t id, float scale, uint32_t flag) {
  CNormalEffectObject* object = CreateFreshEffectObject(id);
  if (object == nullptr) return nullptr;
  RestartEffectObjectScaled(object, scale, flag);
  return object->GetHandleRef();
}

const uint32_t* SEffectRoot::CreateAndPlayAt(int32_t id, const hxgl::S_MATRIX44& matrix, float scale) {
  CNormalEffectObject* object = CreateFreshEffectObject(id);
  if (object == nullptr) return nullptr;
  PlayEffectObjectScaled(matrix, object, scale, 0);
  return object->GetHandleRef();
}

const uint32_t* SEffectRoot::CreateAndPlayAtPosition(int32_t id, const hxgl::S_VECTOR4& position, float scale) {
  return CreateAndPlayAt(id, TranslationOf(position), scale);
}

const uint32_t* SEffectRoot::CreateAttached(hxgl::IModelAttachment* model, int32_t id, uint32_t node,
                                            const hxgl::S_MATRIX44& matrix, float scale, uint32_t flag) {
  // Checked before creating, so that a missing model does not leave behind an object that is never
  // started.
  if (model == nullptr) return nullptr;
  CNormalEffectObject* object = CreateFreshEffectObject(id);
  if (object == nullptr) return nullptr;
  StartEffectObjectAttached(object, model, node, matrix, scale, flag);
  return object->GetHandleRef();
}

const uint32_t* SEffectRoot::CreateAttachedAtPosition(const hxgl::S_VECTOR4* position, int32_t id,
                                                      hxgl::IModelAttachment* model, uint32_t node, float scale) {
  // A null position means no offset: the matrix becomes a translation by zero.
  const hxgl::S_MATRIX44 matrix =
      position != nullptr ? TranslationOf(*position) : TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  return CreateAttached(model, id, node, matrix, scale, 0);
}

// -------------------------------------------------- playing on the global root ---

bool PlayEffectAt(int32_t id, const hxgl::S_MATRIX44& matrix) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->AcquireAndStart(id, matrix, 1, 0);
}

const uint32_t* CreateAndRestartMode(int32_t mode, int32_t id) {
  if (g_pEffectRoot == nullptr || id < 0 || id > kMaxEffectId) return nullptr;
  // Mode 0 gives flag 2, mode 1 gives flag 4, and other modes give no flag.
  const uint32_t flag = mode == 0 ? 2u : mode == 1 ? 4u : 0u;
  return g_pEffectRoot->CreateAndRestart(id, 1.0f, flag);
}

const uint32_t* CreateAndPlayAt(int32_t id, const hxgl::S_MATRIX44& matrix, float scale) {
  return g_pEffectRoot != nullptr ? g_pEffectRoot->CreateAndPlayAt(id, matrix, scale) : nullptr;
}

const uint32_t* CreateAndPlayAtPosition(int32_t id, const hxgl::S_VECTOR4& position, float scale) {
  return g_pEffectRoot != nullptr ? g_pEffectRoot->CreateAndPlayAtPosition(id, position, scale) : nullptr;
}

const uint32_t* CreateAttached(hxgl::IModelAttachment* model, int32_t id, uint32_t node,
                               const hxgl::S_MATRIX44& matrix, float scale) {
  return g_pEffectRoot != nullptr ? g_pEffectRoot->CreateAttached(model, id, node, matrix, scale, 0) : nullptr;
}

const uint32_t* CreateAttachedEffect48(uint32_t node, hxgl::IModelAttachment* model,
                                       const hxgl::S_VECTOR4* position, float scale) {
  return g_pEffectRoot != nullptr
             ? g_pEffectRoot->CreateAttachedAtPosition(position, kAttachedEffect48, model, node, scale)
             : nullptr;
}

}  // namespace Effect
