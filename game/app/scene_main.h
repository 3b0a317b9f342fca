#pragma once
// CSceneMain: the base of the 3D scenes (battle, event and demo scenes, the
// residence). Its game step runs on the "FrameStepLoop" worker while the
// main thread only draws finished pictures: every step fills one of the
// render queue's three blocks, and the drawer takes the newest finished
// block, draws it and presents it.
//
// Sections: the class (overrides of the screen base,
// added operations, the hand-over, channels), the current scene, the world
// step.
//
// Threads. The scene-state words are read by RunFrame on the main thread
// while the worker steps the scene, so they are relaxed atomics; the ended
// flag changes only under the scene lock (or the global resource lock
// before the lock exists). The channel slots are written by the stepping
// side; FlipBuffer takes the render lock once before it clears a slot the
// drawer might still read.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"
#include "game/app/frame.h"
#include "game/ui/list_element.h"

namespace hxgl {
class CDX9CriticalSection;
}

// The part of the mode's scene control record that the scene touches: the
// three bytes it clears when it starts.
struct SceneControlBlock {
  uint8_t startBytes[3];
};

inline constexpr int32_t kSceneElements = 12000;
inline constexpr int32_t kSceneChannels = 4;
// Scene state: loading on the main thread.
inline constexpr int32_t kSceneStateLoading = 2;
// Scene state: stepped by the worker.
inline constexpr int32_t kSceneStateWorker = 5;
inline constexpr int32_t kSceneKindBase = 13;
// The stage worker's thread.
inline constexpr const char* kStageWorkerName = "ThreadRegisterStg";
inline constexpr int32_t kStageWorkerPriority = 4;
inline constexpr uint32_t kStageWorkerStack = 0x20000;
// The screen flag value a 3D scene runs under.
inline constexpr uint32_t kSceneFrameFlags = 2;

class CSceneMain : public CFrame {
 public:
  // Publishes the scene as the current scene.
  CSceneMain();
  // Clears the current scene; stops the stage worker, then the algorithm
  // worker; frees the scene lock.
  ~CSceneMain() override;

  // --- overrides of the screen base
  uint32_t GetClearFlags() override { return kFrameClearFlags; }
  uint32_t GetClearColor() override { return kFrameClearColor; }
  float GetClearDepth() override { return 1.0f; }
  uint32_t GetClearStencil() override { return 0; }
  // side := (side - 1) & 1; a non-empty slot on the new side is cleared
  // after the render lock was taken and released once, so a draw that
  // still reads it finishes first. An empty slot takes no lock.
  void FlipBuffer(int32_t channel) override;
  int32_t GetBufferSide(int32_t channel) override;
  void OnIdle() override {}
  // Sync: scene state != 5; else worker scene state != 5.
  bool CanStep(bool sync) override;
  bool IsEnded() override;
  // A non-zero result code sets the ended flag.
  void OnStepLoopEnd() override;
  // The render queue's hand-over: the newest published block, never one
  // drawn before nor one being written.
  bool IsPictureReady() override;
  void OnPictureShown() override;
  void AfterPresent() override {}
  // Main-thread stepping resumes: every effect list the worker wrote is
  // waited for (under the effect root's lock when a root exists), so none
  // is half written when the main thread steps.
  void OnSyncResume() override;
  // P = W, R = D = W + 2: no picture until the worker ends its first block.
  void OnSyncEnd() override;
  // Block R's one-shot byte.
  bool WantsExtraPass() override;
  bool IsStepAsync() override { return !CanStep(true); }
  void OnEnter() override {}
  void OnLeave() override {}
  void HandleInput() override {}
  void ClearBuffer(int32_t channel) override;

  // --- added operations (base behaviour; the scenes give them meaning)
  virtual void SceneSetUp() {}     // 26
  virtual void SceneRelease() {}   // 27
  virtual void SceneTearDown() {}  // 28
  virtual void SceneFlush() {}     // 29
  virtual void SceneStart() {}     // 30
  virtual void SceneUnload() {}    // 31
  // 32-39: the world step's hooks; SceneWorldStep runs them in the order
  // 32, 35, 36, 33, 34, 39, 37, 38.
  virtual void StepHook32() {}
  virtual void StepHook33() {}
  virtual void StepHook34() {}
  virtual void StepHook35() {}
  virtual void StepHook36() {}
  virtual void StepHook37() {}
  virtual void StepHook38() {}
  virtual void StepHook39() {}
  virtual void Hook40(int32_t) {}
  virtual void Hook41(int32_t) {}
  // 42: the battle data stepped once the battle stage load has loaded the
  // stage sets; nothing in the base scene.
  virtual void StepBattleData() {}
  virtual void Hook43() {}
  virtual void Hook44() {}
  // 45: run by the battle stage load once the stage sets are loaded,
  // before StepBattleData; nothing in the base scene.
  virtual void OnBattleStagesLoaded() {}
  virtual void Hook46() {}
  virtual void Hook47() {}
  virtual void Hook48() {}
  virtual void Hook49() {}
  // 50: when the camera view set has cameras but no current one (outside
  // 0..3) and its angle field is 0..179, the stage's camera record reset
  // and camera 0 selected; then the battle request's stage loaded into
  // stage set 0 (nothing without a stage root).
  virtual void LoadStage();
  virtual int32_t GetSceneKind() { return kSceneKindBase; }  // 51
  virtual void Hook52(int32_t) {}
  virtual void Hook53() {}
  virtual int32_t Hook54() { return 1; }
  // 55: the stage number of a second stage that the battle stage load
  // puts into stage set 1; none (-1) in the base scene.
  virtual int32_t GetSecondStageNumber() { return -1; }
  // 56: the world step's last hook; its answer is the step's result.
  virtual bool StepHook56() { return false; }

  // --- set-up
  // Stores the block and clears its start bytes; screen flags 2, result 0,
  // message state reset, nothing built, no lock, channels cleared; the
  // process-wide scene-ready byte cleared and scene-pending set.
  void InitScene(SceneControlBlock* block);
  // The residence scene's begin step, on the main thread: the battle
  // request made the residence's (kind 1, one player, no battle, stage 74,
  // not pending, a new seed 0..9,999 from the shared generator); game-mode
  // flag 0x1000; InitScene; the front end's work area; the loading screen
  // when a loading record exists; SceneSetUp; then, unless the program is
  // quitting, the scene lock, the stage worker started idle, the channels
  // cleared, the pad block's right stick back to direction buttons (each
  // pad marked for a device set-up when that changes), both scene states 2
  // (loading on the main thread), game-mode flag 0x100, the battle notices
  // reset and the input maps made.
  void BeginResidenceScene(SceneControlBlock* block);
  // The scene lock (engine system allocator) and ended 0. False when no
  // lock could be made; the ended flag then falls back on the global lock.
  bool CreateSceneLock();

  // The end of the scenes' fill step, on the thread that steps the scene,
  // after the windows queued their 2D ranges and PrepareViews sorted the
  // views' lists: the frame's submission for this scene
  // (SubmitSceneFrameFor, scene_frame_submission.h): each shown view's
  // actor lists, stage lighting, draw manager lists and viewport, the
  // cameras, the 2D draw list's ranges as copies (the list is emptied), the
  // game-mode flag words and the scene's extra-pass request (which is
  // cleared), and the block closed and published. The drawer's 2D flush
  // then draws the copies of the block it shows. Nothing without a render
  // queue or without an open block (the block before may be published or
  // drawn by then).
  void EndFrameBlock();

  // Once per start (nothing while built): the render queue's frame
  // buffers, the stage objects reset, the actor work buffers and the actor
  // draw command buffer, the battle objects prepared and the effect
  // shader's sources bound (their owners'); render resources built set
  // (scene_resources.cpp).
  void BuildRenderResources();
  // While built: the actor draw command buffer, view and work buffers, the
  // stage objects and the render queue's frame buffers released; built
  // cleared.
  void ReleaseSceneBuffers();
  // The shared part of SceneUnload: the scene buffers released, the stage's
  // materials unbound from the deferred lighting's shader set, the post
  // effects' reference on the screen's scene target dropped, the three
  // frame light blocks back to the default lights, the draw manager's pass
  // textures (the shadow-map targets) released. The stage's stand-alone
  // model list waits for its owner.
  void UnloadCommon();
  // The shared part of SceneFlush: the demo system flushed, the render
  // queue's effect lists waited for, the actor system flushed, the camera
  // view set reset, the deferred lighting's shader set released.
  void FlushCommon();
  // The shared part of SceneStart, before BuildRenderResources: game-mode
  // flag 0x8000 cleared; under flag 1 (two players on one screen) the post
  // effects set up again; the actors' render states; the actor resource
  // set asked whether it is loaded; the stage's shared textures refreshed
  // and its models added to the scene; the stage's materials bound into
  // the deferred lighting's shader set; the edit soldiers' and horses'
  // preview models cached and posed; the collision world updated once
  // (scene_common.cpp).
  void StartCommon();
  // The shared body of the running scenes' PrepareDraw: for view 0, and
  // view 1 when the draw manager prepares it, the stage's view of the
  // block being written, the battle effects' and the event scene's view
  // steps, the draw manager's view start, the actors' lists of the view
  // (filled and sorted), the effect root's lists of the view, the draw
  // manager's view finish
  // (scene_common.cpp). The lists are not put into the render queue's
  // block here: the frame's submission at the step's end does that
  // (EndFrameBlock, SubmitSceneFrame).
  void PrepareViews();

  // The release step of the scenes' SceneRelease: every process-wide 3D
  // system a scene built is torn down in a fixed order, each pointer
  // cleared after its object (scene_release.cpp).
  static void ReleaseCommon();

  // --- state words
  int32_t GetSceneState() const { return sceneState_.load(std::memory_order_relaxed); }
  void SetSceneState(int32_t state) { sceneState_.store(state, std::memory_order_relaxed); }
  int32_t GetWorkerSceneState() const { return workerSceneState_.load(std::memory_order_relaxed); }
  void SetWorkerSceneState(int32_t state) { workerSceneState_.store(state, std::memory_order_relaxed); }

  // --- channels
  void* GetChannelSlot(int32_t channel, int32_t side) const { return channelSlots_[channel & 3][side & 1]; }
  void SetChannelSlot(int32_t channel, int32_t side, void* value) { channelSlots_[channel & 3][side & 1] = value; }
  void ClearChannels();

  SceneControlBlock* GetControlBlock() const { return controlBlock_; }
  hxgl::CDX9CriticalSection* GetSceneLock() const { return sceneLock_; }
  CListElement* GetElements() { return elements_; }

  CWorkerThread algorithmWorker;
  CWorkerThread stageWorker;
  uint8_t renderResourcesBuilt = 0;

 private:
  SceneControlBlock* controlBlock_ = nullptr;
  hxgl::CDX9CriticalSection* sceneLock_ = nullptr;
  uint8_t ended_ = 0;
  std::atomic<int32_t> sceneState_{0};
  std::atomic<int32_t> workerSceneState_{0};
  CListElement elements_[kSceneElements];
  void* channelSlots_[kSceneChannels][2] = {};
  int32_t channelSides_[kSceneChannels] = {};
};

// The stage worker's body, one run per kick (the world step kicks it once
// a step), for registration pass 0 and, when the scene draw manager
// prepares view 1, pass 1: the camera chosen from the camera view set (the
// one recorded for the render queue's block being written, else the set's
// current one; the stand-alone camera without a set) becomes the stage's
// culling camera and the stage's visible objects of the pass are
// registered for its view record; then a stage-settings writer with work
// pending is let finish (its lock taken and released once). Nothing is
// registered while the scene has no stage draws or no camera view set
// (SceneRenderSystems).
void ThreadRegisterStg();

// ------------------------------------------------------- the current scene ---

CSceneMain* GetCurrentScene();
// The process-wide bytes InitScene sets: ready cleared, pending set.
bool IsSceneReady();
bool IsScenePending();

// --------------------------------------------------------- the world step ---

// The shared per-step world update of the 3D scenes, run by each scene's
// Update once per step on whichever thread steps it. Hook 32 only while
// none of the game-mode flags 0x44180008 / 0x800 is set; then hooks 35 and
// 36; the demo system's step (ModeServices::updateDemoSystem); the actors'
// action phase; the view modules' frame and the render
// manager's active-camera resets; hook 33; a render-queue block opened
// (retried with a yield while none can be); the light manager's frame;
// the actors' model phase, the stage root's step and the actors'
// pre-physics phase; hook 34; the collision step (released ids, last
// frame's rays) and the physics step over one frame period; the actors'
// post-collision phase; the stage worker kicked; the game-mode frame
// counter advanced by the step's ticks; the actors' finish phase; the
// effect root's update (Effect::UpdateEffects); hooks 39, 37, 38; the
// battle sound's update; answers hook 56. Systems not built yet (battle
// sub-step, post effects, the stage's objects) have no step here.
bool SceneWorldStep(CSceneMain* scene);
