#pragma once
// hxgl::CScene: the drawing scene: 256 named scene nodes with the shaders
// bound to them, the camera block of the view being drawn, the scene
// context (light set) in force with the light state the shader state
// manager reads, and the draw target being drawn.
//
// Per drawn view: AttachSceneContext -> BindSceneDrawTarget -> draw, with
// SetSceneContext switching to additive light sets per object ->
// UnbindSceneDrawTarget -> DetachSceneContext.
//
// The listener, the draw cache and the draw target are engine interfaces
// that the game's rendering implements; the scene coordinators are the
// game's drawers of primitive sets.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_context.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CModelData;
class CScene;
class CShader;
class CShadowMapper;
class IMemoryAllocator;

inline constexpr uint32_t kSceneNodes = 256;

// Told when a context is attached and detached; held by the scene and
// released with it.
class ISceneListener {
 public:
  virtual ~ISceneListener() = default;
  virtual void OnSceneAttach(CScene* scene) = 0;
  virtual void OnSceneDetach(CScene* scene) = 0;
  virtual void Release() = 0;
};

// What the game's drawing cached for the current nodes, context and
// target; released whenever one of them changes.
class ISceneDrawCache {
 public:
  virtual ~ISceneDrawCache() = default;
  virtual void Release() = 0;
};

// A render target set the scene draws into. Begun when its first binding
// comes and ended when its last goes; destroyed when its count drops to 0.
class ISceneDrawTarget {
 public:
  virtual ~ISceneDrawTarget() = default;
  virtual bool Begin(CDX9GraphicsDevice* device, void* argument) = 0;
  virtual void End(CDX9GraphicsDevice* device) = 0;
  virtual void Destroy() = 0;

  S_CAMERA camera{};        // copied in when the manager is not on the scene
  int32_t useCount = 0;
  int32_t refCount = 1;
  ISceneDrawTarget** backPointer = nullptr;  // where a bound target records itself
};

// One per draw set of the game's rendering: draws its primitive sets while
// a context is attached.
class ISceneCoordinator {
 public:
  virtual ~ISceneCoordinator() = default;
  virtual void DrawSets(CScene* scene, CDX9GraphicsDevice* device) = 0;
};

// Called with (name hash, group kind, argument) when ResolveNodeIds meets
// an id the scene does not have; it may add the node.
using SceneNodeMissFn = void (*)(uint32_t hash, uint32_t groupKind, void* argument);

class CScene : public CResource {
 public:
  // Count 1, the device referenced; null when allocation fails. Null
  // allocator: the system's.
  static CScene* Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  IMemoryAllocator* allocator = nullptr;
  CDX9GraphicsDevice* device = nullptr;  // referenced
  uint32_t nodeIds[kSceneNodes] = {};    // HashModelName of each node's name
  CShader* nodeObjects[kSceneNodes] = {};  // referenced
  CSafeResource* releasedOnUnbind = nullptr;
  ISceneDrawCache* drawCache = nullptr;
  CSafeResource* secondTable[kSceneNodes] = {};  // released with the scene
  uint32_t redraw = 0;
  uint32_t redrawWord = 0;
  S_CAMERA camera{};
  CSceneContext* attached = nullptr;  // referenced while attached
  S_SHADER_SCENE lightState{};
  float matrixBlock[16] = {};
  S_CAMERA* cameraPointer = nullptr;
  ISceneListener* listener = nullptr;
  int32_t boundWord = 0;    // -1 while a target is bound
  uint8_t boundFlags[2] = {};
  uint8_t detachByte = 0;
  ISceneDrawTarget* target = nullptr;
  CShaderStateManager* manager = nullptr;  // referenced while attached
  CSceneContext* current = nullptr;
  SceneNodeMissFn nodeMiss = nullptr;
  void* nodeMissArgument = nullptr;
  // The shader-side view of the camera block.
  S_SHADER_SCENE_CAMERA shaderCamera{};

  // Draw-run state of the game's shader-grouped runs. The runs address
  // nodeObjects as rows: shader = nodeObjects[slot x rowStride +
  // rowColumn]; direct runs take directShaders[slot]. currentShader is the
  // shader begun last (no reference of its own): it stays begun from one
  // run to the next and is ended and forgotten whenever a node's or a
  // direct shader changes.
  CShader* currentShader = nullptr;
  CShader* directShaders[kSceneNodes] = {};  // referenced; SetSceneDirectShader
  uint32_t rowStride = 1;
  uint32_t rowColumn = 0;
  uint32_t savedCullMode = 0;
  // Material state the runs read per entry: the set bound for a model
  // object that has none (currentMaterialSet, BindMaterialSet). Only
  // stored: the mesh draw hands the shader the model object's own texture
  // set, and no shader reads the bound one yet; it waits for the shader
  // side that takes a scene-bound set. Non-zero overrides keep the entry's material
  // set, colour multiplier, or option and blend mode from being applied;
  // a zero option enable switches the per-mesh option off for every entry.
  CDX9TexContext* defaultMaterialSet = nullptr;
  CDX9TexContext* currentMaterialSet = nullptr;
  uint32_t optionEnable = 1;
  uint32_t materialOverride = 0;
  uint8_t colourOverride = 0;
  uint8_t stateOverride = 0;
  // The shadow side: the mapper of the frame being drawn (referenced; its
  // casters' shaders read it) and the mapper whose cascade is begun now
  // (referenced while bound).
  CShadowMapper* shadowMapper = nullptr;
  CShadowMapper* cascadeMapper = nullptr;

 private:
  CScene() = default;
  ~CScene() override = default;
};

// False (nothing changed) when a context is attached, `context` is null or
// not ordinary, or there is no shader state manager.
bool AttachSceneContext(CScene* scene, const S_CAMERA* camera, const float* matrixBlock,
                        CSceneContext* context);
void DetachSceneContext(CScene* scene);
void SetSceneContext(CScene* scene, CSceneContext* context);
bool BindSceneDrawTarget(CScene* scene, ISceneDrawTarget* target, void* argument);
void UnbindSceneDrawTarget(CScene* scene);
// Indices from 256 are ignored.
void SetSceneNodeObject(CScene* scene, CShader* object, uint32_t index);
// The shader direct runs draw slot `index` with (a reference is taken, the
// previous one released, the begun shader ended). Indices from 256 are
// ignored.
void SetSceneDirectShader(CScene* scene, CShader* shader, uint32_t index);
// The material set the next entries draw with (no reference is taken).
// Stored only: nothing reads it yet (see currentMaterialSet).
void BindMaterialSet(CScene* scene, CDX9TexContext* set);
// Ends the shader begun last (its render states released) and forgets it.
void EndSceneCurrentShader(CScene* scene);
// The scene's shadow mapper: a reference taken on `mapper`, the previous
// one dropped. Null clears it.
void SetSceneShadowMapper(CScene* scene, CShadowMapper* mapper);
// Begins cascade `cascade` of the mapper's pass and binds the mapper
// (referenced) with the draw runs' stride 1 and column 0. False, with
// nothing bound, when a cascade is bound already or the mapper does not
// open the pass.
bool BeginSceneShadowCascade(CScene* scene, CShadowMapper* mapper, uint32_t cascade);
// When a cascade is bound: ends the current shader, ends the mapper's
// pass, drops the binding; stride 1 and column 0 again.
void ReleaseSceneShadowCascade(CScene* scene);
// True when every named mesh found its node and the node a shader.
bool ResolveNodeIds(CScene* scene, CModelData* model);

}  // namespace hxgl
