#pragma once
// Effect::SEffectRoot: the one object through which the game owns its
// visual effects: per effect id (0..2680) the chain of its effect objects,
// the memory they live in (the effect heap and the block allocator), the
// engine effect system that builds and draws them with its two work
// channels, the action, stage and weather effect managers and the two
// operate queues. Reached through Effect::g_pEffectRoot.
//
// Life: created once at the first loading (CreateEffectRoot); per scene
// SetUp (memory, engine system, cameras) when the scene frame loads,
// StartScene / BeginScene when it starts its frames, ResetAll when it ends,
// ReleaseEngine when the frame is released; destroyed at shutdown.
//
// Sections: constants, helper records, the root, operations on the global
// root. The chains and handles are in effect_handles.h, the operations on
// objects in effect_operations.h.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/camera.h"
#include "game/effect/action_effect_manager.h"
#include "game/effect/eff_fixed_size_allocator.h"
#include "game/effect/effect_ids.h"
#include "game/effect/effect_operate_manager.h"
#include "game/effect/effect_packs.h"
#include "game/effect/effect_resources.h"
#include "game/effect/stage_effect_manager.h"
#include "game/effect/weather_effect_manager.h"

namespace hxgl {
class CDX9CriticalSection;
class CDX9TexContext;
class CDX9Texture;
class CEffectChannel;
class CEffectData;
class CEffectMeshContainer;
class CEffectSystem;
class IModelAttachment;
}  // namespace hxgl

namespace Effect {

class CNormalEffectObject;

// -------------------------------------------------------------- constants ---

inline constexpr uint32_t kNoEffectHandle = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxSerials = 30;

enum EFFECT_ROOT_FLAG_ID : uint32_t {
  ERF_SCENE_RUNNING = 0x02,   // objects advance in the work channels
  ERF_SET_UP_PENDING = 0x08,  // cleared when SetUp completes (clear from creation on)
  ERF_TEXTURE_BOUNDS = 0x10,  // while the main texture range ends are set
  ERF_OBJECT_PASS = 0x20,     // while the per-frame object pass runs
  ERF_DATA_LOADED = 0x80,     // the scene's effect data are loaded
};

enum EFFECT_UPDATE_PHASE_ID : uint8_t {
  EUP_UPDATE = 0,     // the effect update runs: nothing is deferred
  EUP_DRAW = 1,       // the draw hand-over runs
  EUP_OUTSIDE = 2,
};

// Memory of a scene (SetUpMemory).
inline constexpr uint32_t kEffectHeapArenaBytes = 8084320;
inline constexpr uint32_t kEffectHeapBytes = 8084288;
inline constexpr uint32_t kBlockArenaBytes = 0x400020;
inline constexpr uint32_t kEngineEffectHeapBytes = 0x200000;

// Work channels (StartScene).
inline constexpr uint32_t kWorkChannelCapacity = 256;
inline constexpr int32_t kWorkChannelPriority = 3;
// Item capacities of the render queue's effect display lists, by class.
inline constexpr uint32_t kEffectListCapacities[3] = {4000, 100, 512};
inline constexpr uint32_t kSceneTexContextSlots = 255;

// Handle cells (see EffectHandleTable).
inline constexpr uint32_t kHandleCellCount = 4096;

// ---------------------------------------------------------- helper records ---

// Effect drawing's texture context helper: embedded in the root, never freed.
// It starts with two uses, so a holder's release never takes it to 0.
class CTexContextHelper : public hxgl::CSafeResource {
 public:
  CTexContextHelper() { SetRefCount(2); }
  void Destroy() override {}
  void* words[2] = {};
};

// One draw id list of a draw class: the ids listed by the last object
// pass, -1 past the count. Room for every id: one pass may list them all.
struct EffectDrawIdList {
  int32_t ids[kEffectIdCount];
  uint32_t count = 0;

  void Clear();
  void Add(int32_t id) {
    if (count < static_cast<uint32_t>(kEffectIdCount)) ids[count++] = id;
  }
};

enum EFFECT_DRAW_CLASS_ID : uint32_t {
  EDC_MAIN = 0,     // drawn into the scene with its lights and the view's camera
  EDC_OVERLAY = 1,  // ids 2645..2650 and 1920..1933
  EDC_SCREEN = 2,   // ids 1934..1963 and 2651..2680, with the root's own cameras
};
inline constexpr uint32_t kEffectDrawClassCount = 3;
// The draw class of an id.
uint32_t DrawClassOf(int32_t id);
// The ids whose data come from the actors' effect packs: 522..1393,
// 2294..2440 and 2450..2644 (ActorGroupIndex).
bool IsEffectIdClassA(int32_t id);
// The weather effects, the ones a demo lets through beside its event set:
// 1459, 1460, 1477..1496, 1608..1610, 1620, 2089.
bool IsEffectIdClassB(int32_t id);
// The ids a demo lets through its filter: the event set (1964..2003) and
// the weather effects.
bool IsEffectIdClassC(int32_t id);

// The cells that hold the handles of effect objects. A holder of a stored-
// handle reference may keep it after the object is destroyed and its memory
// reused, so the handle cannot live in the object: each object takes a cell
// here, a destroyed object's cell reads -1 and joins the back of a FIFO,
// and new objects take cells from its front. A cell is therefore reused
// only after every other free cell has been, about 4,000 objects later, far
// more than the effects alive at once (one per block of the block
// allocator, 136, plus those waiting for their engine object); a holder
// that reads its reference at least once in that span never reads the
// handle of a later object.
class EffectHandleTable {
 public:
  EffectHandleTable() { Reset(); }
  // Every cell -1 and free.
  void Reset();
  // A free cell (reading -1), null when all are in use.
  uint32_t* Take();
  // Writes -1 and frees the cell; a pointer outside the table is ignored.
  void Give(uint32_t* cell);
  uint32_t GetFreeCount() const { return count_; }

 private:
  uint32_t cells_[kHandleCellCount];
  uint16_t fifo_[kHandleCellCount];
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

// ---------------------------------------------------------------- the root ---

struct SEffectRoot {
  SEffectRoot();
  ~SEffectRoot();
  SEffectRoot(const SEffectRoot&) = delete;
  SEffectRoot& operator=(const SEffectRoot&) = delete;

  // --- scene set-up and release (effect_root.cpp)
  void SetUp();
  bool SetUpMemory();
  bool CreateEngineSystem();
  void ReleaseEngine();
  bool ReleaseMemory();
  void StartScene();
  void BeginScene();
  bool CreateWorkChannels();
  bool CreateDrawResources();
  void ResetAll();
  // Also destroys the objects retired while in a channel.
  void ClearChannelFlags();
  float LatchTimeStep();
  float GetTimeStepSeconds() const { return timeStep / 60.0f; }
  void LinkAttached(CNormalEffectObject* object);
  void UnlinkAttached(CNormalEffectObject* object);
  bool ResetObjectLists();
  void ReleaseTables();
  // The channel that advances objects of `id` (even ids 0, odd ids 1).
  hxgl::CEffectChannel* ChannelOf(int32_t id) const { return channels[id & 1]; }

  // --- chains and handles (effect_handles.cpp)
  CNormalEffectObject* CreateEffectObject(int32_t id);
  bool InsertInChain(CNormalEffectObject* object, int32_t id);
  bool RemoveFromChain(int32_t id, CNormalEffectObject* object);
  CNormalEffectObject* Find(uint32_t handle) const;
  void DestroyEffectByHandle(uint32_t handle);
  void DestroyEffectsOfId(int32_t id);
  void ReleaseEffectByHandle(uint32_t handle);
  void ReleaseEffectsOfId(int32_t id);
  // Builds the engine effect object of `object` from the loaded data of
  // `id` with the texture context and mesh container of the id's group
  // (TextureContextOf, MeshContainerOf) and sets its work channel. False
  // (the block given back) when there are no data, no free block or the
  // build fails.
  bool BindEffectResources(CNormalEffectObject* object, int32_t id);
  // The engine object of `data` in a block of the block allocator, every
  // group and emitter stopped, and the game object's fields of a new
  // effect (id, release stamp, flags, attachment, detail skipping, step
  // phase). False for an id above 2680, no data, engine system or block.
  bool BindEffectData(CNormalEffectObject* object, int32_t id, const hxgl::CEffectData* data,
                      hxgl::CDX9TexContext* textures);
  // The texture context and mesh container by the id's group: the event
  // set (1964..2003), the group lists (2004..2043, by tens), the screen
  // lists (1934..1963 and 2651..2680, by fives, the second view's from
  // list 6), the residence list (2645..2650) and the main list; the common
  // mesh outside the event set and the group meshes.
  hxgl::CDX9TexContext* TextureContextOf(int32_t id) const;
  hxgl::CEffectMeshContainer* MeshContainerOf(int32_t id) const;
  // Builds the engine objects of the pending-create list in order, each put
  // in use; an object whose build fails leaves its chain and is deleted.
  void ProcessPendingCreates();
  // Takes an object off the pending-create list; false when not on it.
  bool RemovePending(CNormalEffectObject* object);

  // --- acquisition and play (effect_acquisition.cpp; free forms on the
  // global root in effect_play.h)
  // The object to play for a single-instance effect (any effect of
  // 1964..2003 and 1820..1919): the head of the id's chain, revived when it
  // was released while its pack still holds the id's data, else a new
  // object; its in-use flag set. Null for another id, a released head whose
  // pack is gone, or when no object can be made.
  CNormalEffectObject* AcquireEffectObject(int32_t id);
  // A new object, in use, for an effect that is not single-instance (or
  // one of 1964..2003); null otherwise or when none can be made.
  CNormalEffectObject* CreateFreshEffectObject(int32_t id);
  // Whether a released head of `id` may come back: its pack still owns it.
  bool IsPackStillOwned(int32_t id) const;
  bool AcquireAndStart(int32_t id, const hxgl::S_MATRIX44& matrix, uint32_t mode, uint32_t flag);
  void PlayEffectAtPosition(int32_t id, const hxgl::S_VECTOR4& position, uint32_t mode);
  bool AcquireAndRestart(int32_t id, uint32_t value);
  const uint32_t* CreateAndRestart(int32_t id, float scale, uint32_t flag);
  const uint32_t* CreateAndPlayAt(int32_t id, const hxgl::S_MATRIX44& matrix, float scale);
  const uint32_t* CreateAndPlayAtPosition(int32_t id, const hxgl::S_VECTOR4& position, float scale);
  // Null without a model.
  const uint32_t* CreateAttached(hxgl::IModelAttachment* model, int32_t id, uint32_t node,
                                 const hxgl::S_MATRIX44& matrix, float scale, uint32_t flag);
  // At `position` (null: the model node itself).
  const uint32_t* CreateAttachedAtPosition(const hxgl::S_VECTOR4* position, int32_t id,
                                           hxgl::IModelAttachment* model, uint32_t node, float scale);

  // --- resources and packs of the scene (effect_scene_resources.cpp)
  // The scene's load sequence: the effect shader, the common mesh, then
  // (flag 0x80 set) the resident table, the fixed ranges, the screen and
  // residence effects, the stage's pack, the common stage pack and the
  // textures.
  bool LoadEffects();
  bool LoadEffectTables() { return resources.LoadEffectTables(); }
  // The range ends from the tables, with flag 0x10 set while they change.
  void SetMainTextureBounds();
  bool IsSingleInstanceEffect(int32_t id) const { return resources.IsSingleInstanceEffect(id); }
  // The state byte of an effect id; null outside 0..2680.
  uint8_t* GetIdStateByte(int32_t id) { return id >= 0 && id <= kMaxEffectId ? &idStates[id] : nullptr; }
  // Destroys every object of the ids first..last, or of one id.
  void DestroyObjectRange(int32_t last, int32_t first);
  void DestroyObjectChain(int32_t id) { DestroyEffectsOfId(id); }
  bool LoadEventEffectSet(int32_t n);
  void UnloadEventEffectSet();
  bool ReleasePack(int32_t n);
  bool ReleaseSharedPack(int32_t n);
  // End of a scene: every pack reference, every loaded range, the
  // textures, the common mesh and the effect shader.
  void ReleaseResources();

  // --- the frame update (effect_update.cpp)
  // Once a frame on the stepping thread, with the update phase 0 (nothing
  // deferred) throughout: waits for the drawer and the work channels, builds
  // the objects made while deferring, updates the two effect cameras,
  // replays queue B, steps the action, stage and weather effect managers,
  // replays queue A and runs the object pass. Always true.
  bool Update();
  // The object pass: steps every object in use (its advance posted to the
  // work channel of its id's parity while the scene runs), releases the
  // finished ones, destroys the settled ones and lists the ids drawn.
  void UpdateObjects();
  // Under the root lock, until no effect list of the render queue is being
  // filled.
  void WaitRenderIdle();
  // Until both work channels have run every batch handed to them.
  void WaitChannelsIdle();
  // View, rolled view, projection and their product of both effect cameras
  // from their parameters; their change bytes 0.
  void UpdateEffectCameras();

  // --- the draw hand-over (effect_draw_submit.cpp), stepping thread, after
  // the update; the update phase is 1 while it runs.
  // Classes main, overlay and screen of `view`; during a demo event of
  // type 6 or 7 only the weather effects (SubmitAllWeatherDraws).
  void SubmitEffectDraws(uint32_t view);
  void SubmitClassDraws(uint32_t view, uint32_t drawClass);
  // Opens the render queue's effect list of the frame being written for
  // the class and view with the class's camera: handed to both work
  // channels while the scene runs, else the engine system's current list.
  // False without a list, a camera or when the list will not open.
  bool BeginClassDraw(uint32_t view, uint32_t drawClass);
  // The object's draw items into the open list: through its work channel
  // (the object then in it) while the scene runs, else directly. Nothing
  // for an object skipping this draw or bound to the other view.
  void SubmitObjectDraw(uint32_t view, CNormalEffectObject* object);
  // Closes what BeginClassDraw opened and marks the list written, so the
  // next wait for the render queue waits for it.
  void EndClassDraw(uint32_t drawClass, uint32_t view);
  void SubmitMainDraws(uint32_t view);
  void SubmitOverlayDraws(uint32_t view);
  void SubmitScreenDraws(uint32_t view);
  // The touched weather effects of every id into the main class; the other
  // two classes opened and closed empty.
  void SubmitAllWeatherDraws(uint32_t view);

  // --- drawing (effect_draw.cpp), drawing thread under the render lock:
  // the list of the class and view in the render queue's block being
  // drawn, handed over under the root lock, drawn with the effect shader
  // and `lights` (the view's light descriptor, may be null) and the camera
  // the list took when it was opened (the frame's camera of the view, the
  // root's own effect camera for the screen class). The effect system's
  // camera is left alone: the stepping thread sets it for the next frame's
  // objects meanwhile, and the channels advance them with it. A list
  // handed over is drawn from the device's default states with depth
  // writes off; the overlay class turns them on again after, and every
  // class leaves clockwise culling (cull mode 2). The caller applies the
  // view's lights and scene context around it. False when
  // nothing was drawn; the overlay and screen classes draw only when their
  // draw-ready byte of that block is set.
  bool DrawClassList(uint32_t view, uint32_t drawClass, const void* lights);
  // The effect shader's textures for the frame's draws: the scene colour
  // target the distorting effects sample and the deferred lighting source
  // (each held by the shader; null drops it). Nothing without a shader.
  void SetEffectShaderSources(hxgl::CDX9Texture* source, hxgl::CDX9Texture* lighting);
  // The screen class's pass into `target` (the device's screen effect
  // target): pushed and cleared to opaque black with depth 1, view 0's
  // screen list drawn, then view 1's when the second view is on and not
  // hidden, each under the render lock; popped, then laid over the picture
  // as a screen-space quad. False, nothing drawn, without a target, a
  // device or a push the device takes.
  bool DrawScreenEffectPass(hxgl::CDX9Texture* target, const void* lights);
  bool DrawMainEffects(uint32_t view, const void* lights) { return DrawClassList(view, EDC_MAIN, lights); }
  bool DrawOverlayEffects(uint32_t view, const void* lights);
  bool DrawScreenEffects(uint32_t view, const void* lights);

  // --- operations (effect_operations.cpp)
  bool IsDeferring() const;
  void DetachEffectsFromModel(hxgl::IModelAttachment* attachment);

  // 1. Every flag clear at creation.
  uint32_t flags = 0;
  // 2-4. References held; null outside a scene.
  hxgl::CEffectSystem* engineSystem = nullptr;
  hxgl::CEffectChannel* channels[2] = {};
  hxgl::CDX9CriticalSection* lock = nullptr;
  // 5-6.
  uint32_t drawWord = 0;
  int32_t renderTarget = -1;
  uint8_t renderTargetByte = 0;
  // 7-9, 11, 17, 25, 27. The effect packs (slots, owners, classes) and the
  // resources of the loaded ids (range ends, textures, meshes, effect data,
  // stage pack use counts, tables). The packs go last: effect data built
  // in their slots' heaps are dropped with the resources first.
  SEffectPacks packs;
  SEffectResources resources;
  // 10.
  CNormalEffectObject* chainHeads[kEffectIdCount] = {};
  // 12. The draw id lists of the draw classes (DrawIdsOf): the main list
  // (every id of neither other class), the overlay ids, the screen ids.
  EffectDrawIdList MainDrawIds;
  EffectDrawIdList OverlayDrawIds;
  EffectDrawIdList ScreenDrawIds;
  EffectDrawIdList& DrawIdsOf(uint32_t drawClass) {
    return drawClass == EDC_SCREEN ? ScreenDrawIds : drawClass == EDC_OVERLAY ? OverlayDrawIds : MainDrawIds;
  }
  const EffectDrawIdList& DrawIdsOf(uint32_t drawClass) const {
    return const_cast<SEffectRoot*>(this)->DrawIdsOf(drawClass);
  }
  void ClearDrawIds() {
    MainDrawIds.Clear();
    OverlayDrawIds.Clear();
    ScreenDrawIds.Clear();
  }
  // 13. Draw-ready bytes by class and frame buffer (1: the overlay or
  // screen class had ids in that frame and its list opened; the main
  // class's row is unused), and the two words after.
  CTexContextHelper texContextHelper;
  uint8_t drawByte = 0;
  uint8_t drawReady[3][3] = {};
  uint32_t drawWords[2] = {};
  // 14-15.
  CNormalEffectObject* attachedHead = nullptr;
  CNormalEffectObject* attachedTail = nullptr;
  CNormalEffectObject* pendingHead = nullptr;
  // 16.
  uint8_t updatePhase = EUP_OUTSIDE;
  // 18-22.
  CActionEffectManager actionManager;
  CStageEffectManager stageManager;
  CWeatherEffectManager weatherManager;
  CEffectOperateManager queueA;  // objects whose advance is in a work channel
  CEffectOperateManager queueB;  // deferred while a scene frame runs
  // 23-24.
  void* heapArena = nullptr;
  hxgl::CMemoryAllocator effectHeap;
  void* blockArena = nullptr;
  CEffFixedSizeAllocator blocks;
  // 26.
  float timeStep = 1.0f;  // ticks of 1/60 s
  // 28.
  hxgl::CCamera cameras[2];
  // The objects' handle cells.
  EffectHandleTable handles;
  // Objects destroyed while in a work channel, linked through their chain
  // link; destroyed when the channels' flags are cleared.
  CNormalEffectObject* retiredHead = nullptr;
  // One byte of state per effect id, cleared with the root.
  uint8_t idStates[kEffectIdCount] = {};
};

// The global root; null until created.
extern SEffectRoot* g_pEffectRoot;

// --------------------------------------------- operations on the global root ---

SEffectRoot* CreateEffectRoot();
void DestroyEffectRoot();
bool HasEffectRoot();
void SetUpEffectRoot();
void ResetEffectRoot();
void ReleaseEffectEngine();
// Waits until both work channels have run every batch handed to them, then
// clears every object's in-channel flag (ClearChannelFlags). A scene's
// release runs it before it drops resources and objects: an object whose
// flag was cleared while a worker still advanced it would be destroyed
// under the worker.
void ClearWorkChannelFlags();
// A scene's effects made ready by its load job, once its render queue and
// stage number are in place: the main texture range ends from the tables,
// the scene start with its work channels (BeginScene), then the load
// sequence (LoadEffects). False without a root or when a required load
// step fails (the scene then runs with what loaded).
bool LoadSceneEffects();
// The end of a scene's effects: every resource of the scene released
// (ReleaseResources), every object reset (ResetAll) and the eight main
// texture range ends back to "no further file". Nothing without a root.
void ReleaseSceneEffects();
// A demo event of `type` (6 or 7) runs under the demo's game flags (2048
// or 512): only the weather effects and the event set play then.
bool IsDemoEventOfType(int32_t type);
// SEffectRoot::Update on the global root; false without one.
bool UpdateEffects();

}  // namespace Effect
