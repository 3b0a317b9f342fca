// The scene: creation and release, attaching and switching light sets,
// draw targets, scene nodes.

#include "engine/scene/scene.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/scene/model_data.h"

namespace hxgl {

namespace {

constexpr AllocTag kSceneTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);  // kind 7: scene resources

// Clearing the pointer makes a repeated call do nothing; detaching, unbinding a target and
// replacing a node object all go through here.
void ReleaseDrawCache(CScene* scene) {
  if (scene->drawCache != nullptr) scene->drawCache->Release();
  scene->drawCache = nullptr;
}

// Keeps the camera twice: as given, and in the layout shaders read. The light state is pointed at
// the scene's own copy, so the caller's camera need not outlive the call. Each 64-byte copy is one
// 4x4 float matrix.
void CopyCamera(CScene* scene, const S_CAMERA& camera) {
  scene->camera = camera;
  S_SHADER_SCENE_CAMERA& c = scene->shaderCamera;
  c.eye[0] = camera.eye.x;
  c.eye[1] = camera.eye.y;
  c.eye[2] = camera.eye.z;
  c.eye[3] = camera.eye.w;
  std::memcpy(c.worldToView, &camera.view, 64);
  std::memcpy(c.worldToProjection, &camera.viewProjection, 64);
  c.nearDistance = camera.nearPlane;
  c.farDistance = camera.farPlane;
  // The camera-facing accessories and the terrain's depth bias read these.
  c.target[0] = camera.target.x;
  c.target[1] = camera.target.y;
  c.target[2] = camera.target.z;
  c.target[3] = camera.target.w;
  std::memcpy(c.viewToProjection, &camera.projection, 64);
  scene->lightState.camera = &scene->shaderCamera;
}

// Needs scene->manager set. The scene is handed over first so that SetupFrame already works with
// this scene's state.
void PointManagerAtScene(CScene* scene) {
  scene->manager->SetScene(&scene->lightState);
  scene->manager->SetupFrame();
}

// Limits the lights in use to the context's capacity: 5 in use with room for 4 gives 4. A null
// context has none.
uint32_t UsedLights(const CSceneContext* context, uint32_t kind) {
  if (context == nullptr) return 0;
  const uint32_t used = SceneLightCount(context->useWord, kind);
  const uint32_t room = SceneLightCount(context->capacityWord, kind);
  return used < room ? used : room;
}

// Both the flag and the data must be there, so callers may read Ambient() after a true result
// without another check.
bool HasAmbient(const CSceneContext* context) {
  return context != nullptr && (context->useWord & kSceneAmbientBit) != 0 && context->Ambient() != nullptr;
}

// The manager is told rows, not lights: 3 lights of a kind with 4 rows each would mark 12.
void MarkLights(CShaderStateManager* manager, uint32_t kind, uint32_t count) {
  const uint32_t rows = count * kShaderLightRows[kind];
  switch (kind) {
    case SHADER_LIGHT_DIRECTIONAL: manager->SetDirLights(rows); break;
    case SHADER_LIGHT_POINT: manager->SetPointLights(rows); break;
    case SHADER_LIGHT_SPOT: manager->SetSpotLights(rows); break;
    default: manager->SetHemiLights(rows); break;
  }
}

// Unlike MarkLights this passes the number of lights. RemoveLights uses a count of 0 with null
// records to clear a kind.
void SetExtraLights(CShaderStateManager* manager, uint32_t kind, uint32_t count, const float* records) {
  switch (kind) {
    case SHADER_LIGHT_DIRECTIONAL: manager->SetExtraDirLights(count, records); break;
    case SHADER_LIGHT_POINT: manager->SetExtraPointLights(count, records); break;
    case SHADER_LIGHT_SPOT: manager->SetExtraSpotLights(count, records); break;
    default: manager->SetExtraHemiLights(count, records); break;
  }
}

// The new context's lights over the previous one's.
void ApplyLights(CScene* scene, const CSceneContext* next, const CSceneContext* previous) {
  // `next` must not be null, `previous` may be. A kind neither context uses is left alone; one
  // only the previous used is stored with count 0, so its lights go out. Going from 2 point lights
  // to none therefore still marks the kind.
  for (uint32_t k = 0; k < kSceneLightKinds; ++k) {
    const uint32_t count = UsedLights(next, k);
    if (count == 0 && UsedLights(previous, k) == 0) continue;
    scene->lightState.lightCounts[k] = count;
    // Points at the context's own records instead of copying them, so the context has to stay
    // alive while it is in use.
    scene->lightState.lights[k] = next->Lights(k);
    MarkLights(scene->manager, k, count);
  }
  // Ambient is copied, unlike the light records, and set to zero when only the previous context
  // had one.
  if (HasAmbient(next) || HasAmbient(previous)) {
    if (HasAmbient(next)) {
      std::memcpy(scene->lightState.ambient, next->Ambient(), 16);
    } else {
      std::memset(scene->lightState.ambient, 0, 16);
    }
  }
}

// Additive lights go to the manager's extra sets and leave the counts in lightState as they are.
// Ambient has no extra set and is summed in place: 0.25 plus 0.5 gives 0.75.
void AddLights(CScene* scene, const CSceneContext* additive) {
  for (uint32_t k = 0; k < kSceneLightKinds; ++k) {
    const uint32_t count = UsedLights(additive, k);
    if (count != 0) SetExtraLights(scene->manager, k, count, additive->Lights(k));
  }
  if (HasAmbient(additive)) {
    const float* add = additive->Ambient();
    for (uint32_t i = 0; i < 4; ++i) scene->lightState.ambient[i] += add[i];
  }
}

// Undoes AddLights. The ambient is copied back from the attached context rather than subtracted,
// which avoids rounding drift but requires that the additive lights lay over the attached set and
// that scene->attached is still held.
void RemoveLights(CScene* scene, const CSceneContext* additive) {
  for (uint32_t k = 0; k < kSceneLightKinds; ++k) {
    if (UsedLights(additive, k) != 0) SetExtraLights(scene->manager, k, 0, nullptr);
  }
  if (HasAmbient(additive)) {
    if (HasAmbient(scene->attached)) {
      std::memcpy(scene->lightState.ambient, scene->attached->Ambient(), 16);
    } else {
      std::memset(scene->lightState.ambient, 0, 16);
    }
  }
}

// Returns the first slot with this hash, or -1.
int32_t FindNode(const CScene* scene, uint32_t hash) {
  for (uint32_t i = 0; i < kSceneNodes; ++i) {
    if (scene->nodeIds[i] == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------- creation and release ---

CScene* CScene::Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device) {
  if (allocator == nullptr) {
    CDX9System* system = GetGlobalSystem();
    if (system == nullptr) return nullptr;
    allocator = system->GetAllocator();
  }
  // The raw block is aligned to 16 bytes, and the scene is constructed in it by placement new;
  // Destroy mirrors this with an explicit destructor call and Free on the same allocator.
  void* block = allocator->AllocAligned(sizeof(CScene), 16, kSceneTag);
  if (block == nullptr) return nullptr;
  auto* scene = new (block) CScene();
  scene->allocator = allocator;
  scene->device = device;
  if (device != nullptr) device->AddRef();
  // Points into the scene itself, so a scene must not be copied or moved as bytes.
  scene->cameraPointer = &scene->camera;
  scene->refCount_ = 1;
  return scene;
}

void CScene::Destroy() {
  if (listener != nullptr) listener->Release();
  // Has to come before the device is released, because closing an open shadow pass uses it.
  ReleaseSceneShadowCascade(this);
  ReleaseAndClear(&shadowMapper);
  for (uint32_t i = 0; i < kSceneNodes; ++i) {
    ReleaseAndClear(&nodeObjects[i]);
    ReleaseAndClear(&secondTable[i]);
    ReleaseAndClear(&directShaders[i]);
  }
  // The manager must not keep reading a freed block.
  CShaderStateManager* live = CShaderStateManager::Current();
  // Another scene may have taken over the manager since; its pointer must stay.
  if (live != nullptr && live->Scene() == &lightState) live->SetScene(nullptr);
  ReleaseAndClear(&device);
  IMemoryAllocator* owner = allocator;
  this->~CScene();
  owner->Free(this);
}

// ------------------------------------------------------------ light sets ---

bool AttachSceneContext(CScene* scene, const S_CAMERA* camera, const float* matrixBlock,
                        CSceneContext* context) {
  // All checks, the manager's included, come before the first change, so a false return leaves the
  // scene untouched. A scene takes one ordinary context at a time and must be detached before the
  // next.
  if (scene == nullptr || camera == nullptr || scene->attached != nullptr || context == nullptr ||
      context->Kind() != SCENE_CONTEXT_ORDINARY) {
    return false;
  }
  CShaderStateManager* manager = CShaderStateManager::Current();
  if (manager == nullptr) return false;
  manager->AddRef();
  context->AddRef();
  scene->manager = manager;
  CopyCamera(scene, *camera);
  BuildLightState(&scene->lightState, context);
  if (matrixBlock != nullptr) {
    std::memcpy(scene->matrixBlock, matrixBlock, sizeof scene->matrixBlock);
  } else {
    // Without a block only element 4 is reset; the others keep their earlier values.
    scene->matrixBlock[4] = 0.0f;
  }
  // The context's one reference belongs to `attached`. `current` is a plain pointer, which is why
  // detaching clears it without a Release.
  scene->attached = context;
  scene->current = context;
  PointManagerAtScene(scene);
  scene->redraw = 1;
  scene->redrawWord = 0;
  // Called last, so the listener sees the scene fully attached.
  if (scene->listener != nullptr) scene->listener->OnSceneAttach(scene);
  return true;
}

void DetachSceneContext(CScene* scene) {
  if (scene == nullptr || scene->attached == nullptr) return;
  ReleaseDrawCache(scene);
  // The extra lights have to go while the manager and the attached context are still held, since
  // RemoveLights uses both.
  if (scene->current != nullptr && scene->current->Kind() == SCENE_CONTEXT_ADDITIVE) {
    RemoveLights(scene, scene->current);
  }
  scene->current = nullptr;
  ReleaseAndClear(&scene->attached);
  ReleaseAndClear(&scene->manager);
  // By now context and manager are gone from the scene, so the listener cannot reach them through
  // it.
  if (scene->listener != nullptr) scene->listener->OnSceneDetach(scene);
  scene->detachByte = 0;
}

// Switches lights within an attached scene. Take A attached, B ordinary, X and Y additive. A to B
// lays B's lights over A's. B to X first brings A back, then adds X. X to Y removes X and adds Y.
// X to B removes X, which leaves A, then applies B. No reference is taken, so the caller keeps the
// context alive while it is current.
void SetSceneContext(CScene* scene, CSceneContext* context) {
  if (scene == nullptr || context == nullptr || context == scene->current || scene->manager == nullptr) {
    return;
  }
  CSceneContext* current = scene->current;
  const bool currentAdditive = current != nullptr && current->Kind() == SCENE_CONTEXT_ADDITIVE;
  if (context->Kind() == SCENE_CONTEXT_ORDINARY) {
    if (currentAdditive) {
      RemoveLights(scene, current);
      // Removing the additive lights leaves the attached set in effect; recording that here makes
      // the early return for a switch back to it correct.
      scene->current = scene->attached;
      current = scene->attached;
    }
    if (context == scene->attached) return;
    ApplyLights(scene, context, current);
  } else if (context->Kind() == SCENE_CONTEXT_ADDITIVE) {
    // Additive lights lie over the attached set, so another ordinary context is replaced by it
    // first.
    if (!currentAdditive && current != scene->attached) ApplyLights(scene, scene->attached, current);
    if (currentAdditive) RemoveLights(scene, current);
    AddLights(scene, context);
  } else {
    return;
  }
  scene->current = context;
}

// ---------------------------------------------------------- draw targets ---

bool BindSceneDrawTarget(CScene* scene, ISceneDrawTarget* target, void* argument) {
  if (scene == nullptr || target == nullptr || scene->target != nullptr) return false;
  CShaderStateManager* live = CShaderStateManager::Current();
  // The target's camera is taken over only when the manager is working for another scene or none;
  // otherwise the scene keeps its camera.
  if (live != nullptr && live->Scene() != &scene->lightState) {
    CopyCamera(scene, target->camera);
    live->SetScene(&scene->lightState);
    live->SetupFrame();
  }
  // Only the first user begins the target. When Begin fails, neither count has changed and the
  // scene stays without a target.
  if (target->useCount == 0 && !target->Begin(scene->device, argument)) return false;
  ++target->useCount;
  if (target->backPointer != nullptr) *target->backPointer = target;
  scene->target = target;
  // Two counts: useCount pairs Begin with End over all users, refCount decides when the target is
  // destroyed.
  ++target->refCount;
  scene->redraw = 1;
  scene->redrawWord = 0;
  scene->boundWord = -1;
  scene->boundFlags[0] = 1;
  scene->boundFlags[1] = 1;
  return true;
}

void UnbindSceneDrawTarget(CScene* scene) {
  if (scene == nullptr || scene->target == nullptr) return;
  ISceneDrawTarget* target = scene->target;
  ReleaseDrawCache(scene);
  // With two scenes on one target the first unbind takes useCount from 2 to 1 and leaves it open;
  // the second reaches 0 and ends it. End comes before the reference is dropped, as that may
  // destroy the target.
  if (--target->useCount == 0) {
    target->End(scene->device);
    if (target->backPointer != nullptr) *target->backPointer = nullptr;
  }
  if (--target->refCount == 0) target->Destroy();
  if (scene->releasedOnUnbind != nullptr) {
    ReleaseAndClear(&scene->releasedOnUnbind);
    scene->redraw = 1;
  }
  scene->target = nullptr;
  scene->redrawWord = 0;
  scene->boundWord = 0;
  scene->boundFlags[0] = 0;
  scene->boundFlags[1] = 0;
}

// ----------------------------------------------------------- scene nodes ---

namespace {

// The begun shader may be the one a table entry drops.
void EndCurrentShader(CScene* scene) {
  if (scene->currentShader == nullptr) return;
  scene->currentShader->ReleaseRenderStates();
  scene->currentShader = nullptr;
}

}  // namespace

// A null object empties the slot. The draw cache and the begun shader are let go before the table
// changes, and the new reference is taken before the old is dropped, so setting the same object
// again keeps it alive.
void SetSceneNodeObject(CScene* scene, CShader* object, uint32_t index) {
  if (scene == nullptr || index >= kSceneNodes) return;
  ReleaseDrawCache(scene);
  EndCurrentShader(scene);
  if (object != nullptr) object->AddRef();
  ReleaseAndClear(&scene->nodeObjects[index]);
  scene->nodeObjects[index] = object;
}

// Works like SetSceneNodeObject on the direct shader table, but keeps the draw cache.
void SetSceneDirectShader(CScene* scene, CShader* shader, uint32_t index) {
  if (scene == nullptr || index >= kSceneNodes) return;
  EndCurrentShader(scene);
  if (shader != nullptr) shader->AddRef();
  ReleaseAndClear(&scene->directShaders[index]);
  scene->directShaders[index] = shader;
}

void EndSceneCurrentShader(CScene* scene) {
  if (scene != nullptr) EndCurrentShader(scene);
}

void SetSceneShadowMapper(CScene* scene, CShadowMapper* mapper) {
  if (scene == nullptr) return;
  if (mapper != nullptr) mapper->AddRef();
  ReleaseAndClear(&scene->shadowMapper);
  scene->shadowMapper = mapper;
}

bool BeginSceneShadowCascade(CScene* scene, CShadowMapper* mapper, uint32_t cascade) {
  if (scene == nullptr || mapper == nullptr || scene->cascadeMapper != nullptr) return false;
  mapper->BeginPass(scene->device, cascade);
  // BeginPass is judged by whether a pass is open afterwards; the reference and the scene's fields
  // follow only then.
  if (!mapper->PassOpen()) return false;
  mapper->AddRef();
  scene->cascadeMapper = mapper;
  scene->rowStride = 1;
  scene->rowColumn = 0;
  return true;
}

// Does nothing without an open cascade, so Destroy can call it unconditionally. The begun shader
// is ended while the pass is still open.
void ReleaseSceneShadowCascade(CScene* scene) {
  if (scene == nullptr || scene->cascadeMapper == nullptr) return;
  EndCurrentShader(scene);
  CShadowMapper* mapper = scene->cascadeMapper;
  scene->cascadeMapper = nullptr;
  // The pass may have been closed through the mapper already; the scene's reference is dropped
  // either way.
  if (mapper->PassOpen()) mapper->EndPass(scene->device);
  mapper->Release();
  scene->rowStride = 1;
  scene->rowColumn = 0;
}

void BindMaterialSet(CScene* scene, CDX9TexContext* set) {
  // No reference is taken: the set has to outlive its use here, or be replaced by null.
  if (scene != nullptr) scene->currentMaterialSet = set;
}

// Writes each named mesh's scene slot and returns true only when every one has a slot holding an
// object. A miss does not stop the walk, so the rest still resolve, and a later call can fill the
// gaps.
bool ResolveNodeIds(CScene* scene, CModelData* model) {
  if (scene == nullptr || model == nullptr || model->meshGroups == nullptr) return false;
  bool all = true;
  S_MESH_GROUP_LIST* list = model->meshGroups;
  // Kind 0 groups are handled before kind 1, whatever their order in the list. Groups of another
  // kind are skipped and do not affect the result.
  for (uint32_t kind = 0; kind < 2; ++kind) {
    for (uint32_t g = 0; g < list->total; ++g) {
      S_MESH_GROUP& group = list->groups[g];
      if (group.kind != kind) continue;
      for (uint32_t k = 0; k < group.c1 + group.c2; ++k) {
        S_NAMED_MESH& mesh = group.meshes[k];
        int32_t slot = FindNode(scene, mesh.hash);
        // The callback gets one chance to register the missing id, so the search runs again after
        // it.
        if (slot < 0 && scene->nodeMiss != nullptr) {
          scene->nodeMiss(mesh.hash, kind, scene->nodeMissArgument);
          slot = FindNode(scene, mesh.hash);
        }
        if (slot < 0) {
          mesh.sceneNode = kSceneNodeUnresolved;
          all = false;
          continue;
        }
        mesh.sceneNode = static_cast<uint16_t>(slot);
        CShader* object = scene->nodeObjects[slot];
        // The slot number is kept even without an object; just the result turns false.
        if (object == nullptr) {
          all = false;
          continue;
        }
        // Parameter handles are resolved for kind 0 alone, against the object in the mesh's slot.
        // A part or parameter set that is not found is passed over without changing the result.
        if (kind != 0 || model->meshParts == nullptr || model->paramSets == nullptr) continue;
        for (uint32_t p = 0; p < mesh.partCount; ++p) {
          const S_MODEL_MESH_PART* part = model->meshParts->Get(mesh.parts[p]);
          S_MODEL_PARAM_SET* set = part == nullptr ? nullptr : model->paramSets->Get(part->words[MESH_PART_PARAM_SET]);
          if (set != nullptr) object->ResolveParameterHandles(set);
        }
      }
    }
  }
  return all;
}

}  // namespace hxgl
