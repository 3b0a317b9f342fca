#pragma once
// CDemoEventFrame: the 3D scene frame that hosts an event scene when no
// other scene frame does (the gallery's replays, the shell's sequences).
// RunFrame drives it like every scene; its life is the phase machine of
// DemoFramePhase: the stage and the demo load on two jobs of background
// reader 0 while the loading screen shows, the demo starts, plays with the
// scene stepped on the "FrameStepLoop" worker, and may hold a frozen
// picture while a held event (game-mode flag 0x80000) asks its skip
// question.
//
// Sections: the phases, the class (slots in order, the phase operations),
// the load jobs, the shared steps.
//
// The phase words are CSceneMain's scene-state words: the phase is the
// scene state, the next phase the worker scene state, so CanStep hands
// the frame to the worker once phase 5 is entered and the worker gives it
// back by ending its loop on the step whose decision leaves 5 (IsDone).
//
// Threads: Update, LateUpdate (PrepareDraw) and IsDone run on whichever
// thread steps the frame (the main thread in phases 2-4 and 7, the worker
// in 5); Draw on the main thread under the render lock.

#include <cstdint>

#include "game/app/scene_main.h"
#include "game/ui/prim_sprt.h"

// ------------------------------------------------------------- the phases ---

// The values of the phase and next-phase words; 0, 1 and 6 are not used.
enum DemoFramePhase : int32_t {
  kDemoFrameLoading = 2,       // the scene load job runs behind the loading screen
  kDemoFrameEntryLoading = 3,  // the entry load job runs
  kDemoFrameStarting = 4,      // the fade starts; 5 on the next update
  kDemoFramePlaying = 5,       // stepped on the "FrameStepLoop" worker
  kDemoFrameHolding = 7,       // a frozen picture; only the demo system steps
};

// Result codes the frame sets: the demo ran to its end, a load job
// vanished from the reader (a reset, the readers stopped).
inline constexpr int32_t kDemoFrameEnded = 1;
inline constexpr int32_t kDemoFrameJobMissing = 4;

// Game-mode flags of word 1 (flagsA) the frame reads. 0x100 is set
// directly by the frame's start and asked cleared by each load phase that
// ends (it goes at the next commit), as the battle scene does with its own.
inline constexpr uint32_t kDemoModeSceneRunning = 0x100u;
inline constexpr uint32_t kDemoModeReturnOwner = 0x400u;

inline constexpr int32_t kDemoFrameSprites = 18;

// ---------------------------------------------------------------- the class ---

class CDemoEventFrame : public CSceneMain {
 public:
  CDemoEventFrame() = default;
  ~CDemoEventFrame() override = default;

  // --- 1-4
  // ChangePhase (next phase), then the (new) phase's update.
  void Update() override;
  // The phase's late update.
  void PrepareDraw() override { LateUpdate(); }
  // True once a result code is set. Otherwise the next phase is decided
  // (NextPhase); in phase 5 true when it leaves 5, so the worker's loop
  // ends and the main thread takes the frame back.
  bool IsDone() override;
  void Draw() override;

  // --- 26-31
  void SceneSetUp() override { SetUpScene(); }              // 26
  void SceneRelease() override { ReleaseScene(); }          // 27
  void SceneTearDown() override { BeginEntryLoading(); }    // 28
  void SceneFlush() override { LoadScene(); }               // 29
  void SceneStart() override { BeginScene(); }              // 30
  void SceneUnload() override { RenderScene(); }            // 31
  // --- 35, 43, 52, 53 (44, 46, 47 and 49 stay empty)
  void StepHook35() override { UpdateCameras(); }
  void Hook43() override { StepBattleHook(); }
  void Hook52(int32_t phase) override { ChangePhase(phase); }
  void Hook53() override { PollPads(); }

  // --- the named operations behind the slots
  void LateUpdate();
  // The common scene set-up, the battle data block made and set up, the
  // scene load job queued on reader 0.
  void SetUpScene();
  // The device's bound objects and the queue's draw items dropped, the
  // world systems released, the battle data block with its work and
  // tables freed, the common release, the render systems of the scene
  // load job released, the pads reset.
  void ReleaseScene();
  // The officers' stored costumes into their rows, then the entry load
  // job queued on reader 0.
  void BeginEntryLoading();
  void LoadScene();
  // The scene's start (the shared start and, unless quitting, its render
  // resources); begun set; the pads' bindings on unless an event of type
  // 1 or 2 keeps the owner.
  void BeginScene();
  // Nothing before the scene began; then the shared unload.
  void RenderScene();
  void UpdateCameras();
  void StepBattleHook();
  void PollPads();

  // The game-mode requests committed (CommitGameModeRequests, which also
  // drops a pause under flags 0x6 / B 0x1000); then phases 2-4 answer
  // the next-phase word, 5 answers 7 while flag 0x80000 is set and the
  // skip question is open, 7 answers 5 once the question is closed under
  // that flag, any other phase itself.
  int32_t NextPhase();
  // Nothing when `phase` is the phase. Otherwise the transition's step
  // (2 -> 3 BeginEntryLoading, 4 -> 5 BeginPlay, 7 -> 5 ResumePlay,
  // 5 -> 7 BeginHold), then the phase word takes `phase`.
  void ChangePhase(int32_t phase);

  // 2: the loading window shown when it is not; once the scene load job
  // has finished (its slot given back), 3 asked for and the gauge at half.
  void UpdateLoading();
  // 3: once the entry load job has finished, the gauge full; while the
  // loading window shows and has not begun to close the phase waits with
  // the job left in its slot; then the window hidden, the slot given back
  // and 4 asked for.
  void UpdateEntryLoading();
  void UpdateStarting();      // 4
  void UpdatePlaying();       // 5
  void UpdateHolding();       // 7
  void LateUpdatePlaying();
  void LateUpdateHolding();
  void DrawPlaying();
  void DrawHolding();
  void BeginPlay();
  void ResumePlay();
  void BeginHold();

  int32_t GetPhase() const { return GetSceneState(); }
  int32_t GetNextPhase() const { return GetWorkerSceneState(); }
  bool HasBegun() const { return begun_ != 0; }

  // Sprite 0 the held picture, 1 the veil over it, 2 hidden while they
  // show; 3..17 stay as constructed.
  CPrimSprt sprites[kDemoFrameSprites];

 private:
  // True when `job` has finished on reader 0 (its slot is then given
  // back); false while it runs. A job in no slot ends the frame with 4.
  bool JobFinished(void (*job)());

  uint8_t begun_ = 0;
};

// ------------------------------------------------------------- the load jobs ---

// The frame's two jobs on background reader 0, found again by their
// functions: the scene load (the scene's render systems, the battle
// request's stage into set 0, the scene's effects started and loaded
// (Effect::LoadSceneEffects), then the demo's load entry) and the entry
// load (the event scene started again from entry 0, then the realm
// event's requested scene).
void DemoSceneLoadJob();
void DemoEntryLoadJob();

// ------------------------------------------------------------ the shared steps ---

// The pads after a phase change: the right stick read as direction buttons
// again (each pad's device marked for a new set-up when that changes).
void ResetDemoFramePads();
