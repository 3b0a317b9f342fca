#pragma once
// CBattleMain: the screen on which one battle is loaded, played and left.
// A CSceneMain run by RunFrame like every screen; its life is a phase
// machine (BattlePhase) that Update advances once per frame step, through
// four loading jobs on background reader 0, the running battle (stepped
// on the "FrameStepLoop" worker) and the suspended states.
//
// Sections: the class (slots in order), the factories and their steps,
// the loading jobs, the process-wide bytes.
//
// Life: a factory makes the scene on the program heap, StartBattleThreads
// (the scene's set-up, the workers, phase 0), RunFrame, FinishBattleScene
// (slots 31, 29, 27 and the workers stopped), then the scene is deleted.
//
// Threads. Update and the phase handlers run on whichever thread steps the
// frame: the main thread in every phase but 5, the worker in phase 5. The
// phase words are the scene-state words of CSceneMain (current phase =
// scene state, requested phase = worker scene state), so CanStep hands the
// frame to the worker on the step after phase 5 is requested, and the
// worker hands it back by ending its loop on the step whose latch leaves
// phase 5 (PollTransition). The loading
// jobs run on background reader 0 and only call the slots that touch no
// window nor draw state.
//
// The loading: the wait cursor (the frame's message-owner record) stands
// over the stage load; the shared loading window comes up over the
// resource load, its gauge follows the jobs in quarters, and the battle's
// start waits until it closes, taking the music the player chose in it.
//
// The phase changes put both pads at rest on the way into and out of the
// suspended states; the info menu's pre-battle set-up, opening and close
// go through BattleSceneServices, whose members wait for the menu.
//
// Not built yet, so their steps are skipped where the slots name them:
// the battle characters' resource requests (43) and most of the battle's
// start (44: battle_start.h), parts of the HUD's per-frame update (37), the
// captured picture its cover sprite shows and phase 1's loading picture, the battle map window's update and pad input (the
// HUD table holds the window and each view's layer draws it), the algorithm worker's
// tick before its route-table step and group results, the sides' battle
// point lists that the simulation phase's side requests read (32,
// game/battle/behaviour/simulation_step.h), the battle systems update's stratagem and vision-map steps
// (35), the info menu, the battle sound's music start from the battle
// request's realm battle record and its halt and unhalt (the event
// scenes), the event and demo layer and the game-mode state's per-step
// update. The stage switch (phase 9) switches nothing
// yet: StageSwitchJob makes no switch of the stage root's set
// (SetActiveStageSet), so phase 9 only fades back in on the same stage (and nothing sets flag 0x40000
// that asks for it before the battle rules exist); its reset sets the
// battle records up again (SetupBattleRecords, battle_records_setup.h).
// A change of the view mode before the preparation job does the same
// (ResetBattleForRequest).
//
// The battle's sound queries are installed while the scene is set up, but
// most of the battle's sound stays silent: the players' units and actors
// in the player records are written by the unit binding when the battle
// begins, which binds nothing while no army has its groups deployed.

#include <cstdint>

#include "game/app/scene_main.h"
#include "game/battle/mode/battle_end_sequence.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_start.h"
#include "game/battle/scene/battle_systems_update.h"
#include "game/ui/prim_sprt.h"

struct BattlePlayerBlock;
struct BattleRequest;

// The HUD sprites drawn with the tint sprite over a suspended battle.
inline constexpr int32_t kBattleHudSprites = 16;

class CBattleMain : public CSceneMain {
 public:
  CBattleMain() = default;
  ~CBattleMain() override = default;

  // --- 1-4
  // ChangePhase (requested phase), then the current phase's handler
  // (phase 7 steps the demo system while an event scene plays), then the
  // info menu's close check (BattleSceneServices).
  void Update() override;
  // LateUpdate: in phase 1 the cover sprite from the loading picture; in
  // phase 5 the views prepared (PrepareViews) and the frame's block handed
  // to the render side (EndFrameBlock); in phases 6 and 7 the full-screen
  // sprites.
  void PrepareDraw() override { LateUpdate(); }
  // PollTransition: while the frame has no result code, the latch's answer
  // becomes the requested phase. True once a result code is set (but not
  // while the open info menu's leave, code 2 or 3, still fades out), and in
  // phase 5 when the latch leaves it (the worker's loop ends and the main
  // thread takes the scene back); false otherwise.
  bool IsDone() override { return PollTransition(); }
  // Phase 1: the cover sprite in one entry, then the 2D draw list flushed;
  // phase 5: the render queue's picture drawn (picture passes, views) and
  // the device states reset for the 2D layer; phases 6, 7 and 10: the
  // device states reset.
  void Draw() override;

  // --- 26-31
  void SceneSetUp() override { OnSceneEnter(); }                 // 26
  void SceneRelease() override { OnSceneLeave(); }               // 27
  void SceneTearDown() override { ApplyBattleRequest(); }        // 28
  void SceneFlush() override { FlushSceneSystems(); }            // 29
  void SceneStart() override { OnBattleBegin(); }                // 30
  void SceneUnload() override { ReleaseRenderResources(); }      // 31
  // --- 32, 33, 34, 35, 36, 38, 39, 43, 44, 52, 53
  void StepHook32() override { UpdateSimulationPhase(); }
  void StepHook33() override { BeginFrameJobs(); }
  void StepHook34() override { EndFrameJobs(); }
  void StepHook35() override { UpdateBattleSystems(); }
  void StepHook36() override { CollectSortResults(); }
  void StepHook39() override { KickSortWorker(); }
  void Hook43() override { PrepareBattleCharacters(); }
  // Slot 44: the battle's start prepared (PrepareBattleStart, run by the
  // preparation job).
  void Hook44() override { PrepareBattleStart(); }
  // Slot 37: the HUD's per-frame update (hud_update.h).
  void StepHook37() override { UpdateHud(); }
  void StepHook38() override { UpdateModeRequests(); }
  void Hook40(int32_t view) override { DrawHudLayer(view); }
  void Hook41(int32_t view) override { FlushHudLayer(view); }
  // Slot 45: the HUD's battle-start state (ResetHudElements, run by the
  // stage load job and again by the preparation job when the view mode
  // changed).
  void OnBattleStagesLoaded() override { LoadHudResources(); }
  // Slot 47: the HUD's battle preparation (PrepareHudForBattle, run by
  // the preparation job).
  void Hook47() override { PrepareHud(); }
  void Hook52(int32_t phase) override { ChangePhase(phase); }
  void Hook53() override { UpdatePads(); }

  // The named operations behind the slots.
  void LateUpdate();
  bool PollTransition();
  // The frame ends with the quit code (5) unless the battle is held
  // (game-mode flag 0x80000000). False when held.
  bool EndBattleUnlessHeld();
  // Asks for the pause (game-mode flags 0x60) unless the info menu is open
  // or the battle is held (0x80000000). False when nothing was asked.
  bool RequestPauseFlags();
  // The common scene set-up (SetupSceneCommon), the officers' name glyphs
  // (RefreshEditNameGlyphCache), the battle systems (the
  // battle data block, the static player block made current, the actors'
  // view of the players and of the sides' hostile masks installed), then
  // the stage load job queued on reader 0.
  void OnSceneEnter();
  // Device bindings and the queue's draw items dropped, the actors'
  // services put back, the battle data block released (the player block
  // forgotten), the common release
  // (CSceneMain::ReleaseCommon), then the render systems the stage load
  // made released.
  void OnSceneLeave();
  // Slot 42: the battle data preparation, then the players bound (run by
  // the stage load job on background reader 0).
  void StepBattleData() override;
  // Under game-mode flag 0x400 the request's player officers stored in the
  // battle slot (StoreRequestOfficersInBattleSlot); when the one-view flag
  // changed: device bindings and draw items dropped, the records set up
  // again and the characters' loader and actors reset
  // (ResetBattleForRequest); then the preparation job queued.
  void ApplyBattleRequest();
  void FlushSceneSystems() { FlushCommon(); }
  // The simulation block set up for the battle (SetupSimulation; run by
  // the resource load job). The soldiers' resource requests join here with
  // their owner.
  void PrepareBattleCharacters();
  // StartCommon; unless the application is busy or the battle resumes,
  // the switches synced (SyncSwitchStates); then (unless quitting)
  // BuildRenderResources and the players' units; begun set; the begin
  // events unless resuming; bit 0x20000 removed from the current flags.
  void OnBattleBegin();
  // Nothing before the battle began; then UnloadCommon.
  void ReleaseRenderResources();
  // Slot 38, once a running frame: the demo battle's exits; an online
  // battle's fall back to one player (FallBackToOnePlayer); the pause
  // asked for by a start button (PlayUiSe3 and game-mode flags 0x60).
  void UpdateModeRequests();
  // Slot 40: HUD layer n + 1 for view n: unless the HUD is hidden (game-
  // mode flag 0x80000, an event scene of type 1 or 2), the view's name
  // plates, focus sprite and the battle map window; the layer override
  // cleared afterwards.
  void UpdateHud();
  void DrawHudLayer(int32_t view);
  // Slot 41: unless the HUD is hidden (as for slot 40), the 2D draw list's
  // layer n + 1 of view n flushed.
  void FlushHudLayer(int32_t view);
  void LoadHudResources();
  void PrepareHud();
  // Slot 36: the sort worker's results of the last frame taken over (the
  // unit binding, unit_binding.h), once the worker has finished its round.
  void CollectSortResults();
  // Slot 32: the main-thread simulation phase on the battle's simulation
  // block (UpdateSimulationMainThread), before the algorithm worker is
  // kicked.
  void UpdateSimulationPhase();
  // Slots 33 and 34: the algorithm worker kicked after the actors' action
  // phase, and waited for before the collision and physics step, so one
  // algorithm step runs per frame beside the model, stage and pre-physics
  // phases.
  void BeginFrameJobs();
  void EndFrameJobs();
  // Slot 39: the sort worker kicked (KickSortGroupUnit) at the end of the
  // frame; its results are taken over in the next frame's slot 36.
  void KickSortWorker();
  // Run by the preparation job: when the one-view flag (ComputeOneViewFlag)
  // differs from the latched one or the mode-changed byte is set, the
  // battle's resources are reloaded for the new view mode
  // (RebuildBattleSceneSystems), the flag latched and the byte cleared.
  void RefreshOnModeChange();
  int32_t LatchModeFlags();
  void ChangePhase(int32_t requested);
  void UpdatePads();

  int32_t GetPhase() const { return GetSceneState(); }
  int32_t GetRequestedPhase() const { return GetWorkerSceneState(); }
  void RequestPhase(BattlePhase phase) { SetWorkerSceneState(static_cast<int32_t>(phase)); }
  bool HasBegun() const { return begun_ != 0; }

  // 0 none; 1 the demo battle ended by time or by flags; 2 by a button.
  int32_t ExitRequestCode = 0;
  // The pad that pressed start for the menu; -1 none.
  int32_t pausePad = -1;
  // The battle's end sequence and the result banner it shows: stepped once
  // a frame in phase 5 while game-mode flag 8 is set (RunEndSequence). The
  // battle end books the result kind (SetBattleOutcome) and raises flag 8;
  // the sequence then ends the frame with code 1 once its end byte is set.
  BattleEndSequence endSequence;
  ResultBannerRecord resultBanner;
  void RunEndSequence();

  // The full-screen sprites of the suspended phases (6 menu, 7 event): the
  // cover shows the captured battle picture, the tint darkens it under an
  // event scene; the tint and the HUD sprites after it are one draw-list
  // entry, so they stay declared together in this order.
  CPrimSprt ScreenCoverSprite;
  CPrimSprt ScreenTintSprite;
  CPrimSprt HudSprites[kBattleHudSprites];
  // LateUpdate of phases 6 and 7: the cover over the whole screen with the
  // captured picture (hidden without one), the tint shown black at half
  // alpha only in phase 7 under game-mode flag 0x80000, the first HUD
  // sprite hidden, then the demo layer's sprite step.
  void SetupSuspendedSprites();
  // LateUpdate of phase 1: the cover set from the texture context's
  // loading-picture entry (BattleSceneServices::loadingPictureEntry) at
  // (0, 0) and shown; hidden while there is no such entry.
  void SetupLoadingCoverSprite();
  // Draw of phases 6 and 7: the cover, then the tint with the HUD sprites,
  // as two entries of the layer that is flushed at once. False when the
  // list took neither.
  bool QueueSuspendedSprites();

 private:
  void RunPhaseHandler();
  // Phase 0, 2, 3, 4: a demo battle left by a button during loading.
  bool DemoExitCheck();
  // The reader-0 request of `job`: true when it finished (and is removed);
  // false while it runs or waits; the frame ends with 4 when it is gone.
  bool JobFinished(void (*job)());
  // Phase 3's end: once the preparation job has finished, the loading
  // window's gauge full; while the window shows and has not begun to
  // close, false (the job is left in its slot). Then the music the window
  // chose (0..849) asked of the battle sound, the wait cursor closed
  // (unless a demo scene opens the battle), the window hidden and the job
  // removed: true. A job gone from the reader ends the frame with 4.
  bool EndPreparationBehindLoadingWindow();
  void ResetForStageSwitch();

  uint8_t begun_ = 0;
};

// The request's player officers (players below its player count, at most
// two) handed to BattleSceneServices::storeBattleSlotOfficer in player
// order; nothing without a request or that member.
void StoreRequestOfficersInBattleSlot(const BattleRequest* request);

// An online battle (game-mode flag 0x800000) that lost its second player
// goes on with one: when the request still names a second player officer,
// the request's second-player byte is cleared, that officer becomes -1 and
// the player count 1 in the request and in `players` (when given); the
// second view's other parts go with BattleSceneServices::dropSecondPlayer.
// True when it fell back; false without a request or with no second
// player officer.
bool FallBackToOnePlayer(BattleRequest* request, BattlePlayerBlock* players);

// ------------------------------------------------------------- the factories ---

// The scene's start: InitScene, the exit words, the front end's work area
// (ModeServices::allocFrontWorkArea), slot 26; then, unless the
// program quits, the scene lock, the "ThreadUpdateAlgo" and
// "ThreadRegisterStg" workers, the scene's channels cleared, the pads'
// right stick as direction buttons, phase and requested phase 0 and flags
// 0x100 and 0x80 set in the current game-mode flags.
void StartBattleThreads(SceneControlBlock* start, CBattleMain* scene);
// After the frame loop (main thread): the battle recorded and, when it
// ran to its end, settled; WaitForBackgroundReads; the algorithm worker
// stopped; the realm's records put back.
void FinishBattleScene(CBattleMain* scene);
// The loading jobs cancelled once the reader is done with them (polled
// with a yield), the algorithm and sort workers' rounds waited for, slots
// 31, 29 and 27 in this order, then the stage worker stopped.
void WaitForBackgroundReads(CBattleMain* scene);
// A battle run whole: made on the program heap, started, run (with
// `screenFlags` added to the scene's flags while it runs: the free mode's
// battle carries the menu-screen flag 0x20 as its other screens do),
// finished, deleted, two blank frames and the device's bindings dropped.
// The frame's result code; 5 when the program heap has no room for the
// scene.
int32_t RunBattleSceneFrame(uint32_t screenFlags = 0);
// The realm flow's battle: the process-wide request filled from `fill`
// (FillRealmBattleRequest, game/data/state/battle_request.h), then the
// battle run whole (RunBattleSceneFrame). The game-mode words the battle
// takes from the request are its caller's to set, as for every flow.
// Answers RealmBattleResult of the frame's result.
struct RealmBattleRequestFill;
int32_t RunRealmBattleSceneFrame(const RealmBattleRequestFill& fill);
// The realm flow's answer for a battle frame's result: 5 when the frame
// ended with 4 (a loading job missing) or 5 (quit, or no room for the
// scene), 2 for every other result.
inline constexpr int32_t kRealmBattleEnded = 2;
inline constexpr int32_t kRealmBattleAbandoned = 5;
int32_t RealmBattleResult(int32_t frameResult);
// The opening's attract battle: a demo battle (game-mode flag 2 requested
// for its run and its clear latched after it, its frame count from 0),
// built by the mode services' buildOpeningDemoBattle between two returns
// of the tables to their saved state; the demo count advances after it.
void RunBattleScene();

// The algorithm worker's body, one step a kick: the battle AI's tick
// (UpdateAlgoTick) over the simulation block, the route tables' step,
// then the group results (UpdateGroupResults). The route-table step is also taken by the
// base control spread of the preparation job (slot 44, reader 0, phase 3),
// so the kick (hook 33) belongs to the running frame only: phase 5 follows
// the finished job and never returns to phase 3.
void ThreadUpdateAlgo();

// ----------------------------------------------------------- the loading jobs ---
// Background reader 0, 32 each. The resource job's stage reset restarts
// every gimmick; the bases' gates then take their battle states again
// (ApplyBaseGimmickStates), as after RebuildBattleSceneSystems' reset.
inline constexpr uint32_t kBattleJobPriority = 32;
// The stage load: the current scene's second stage number asked
// (GetSecondStageNumber), the scene render systems made (split views when
// the request has two players and no held second player: its byte 3 clear
// and its player count 2 or more), the stage sets loaded
// (LoadBattleStageSets, its answer kept for GetBattleStageLoadResult),
// then OnBattleStagesLoaded and StepBattleData of the current scene. Without a current
// scene only the render systems and the sets.
void StageLoadJob();
// What the stage load's sets came to. kNotRun while the job of the scene
// entered last has not loaded yet.
enum class BattleStageLoadResult : uint8_t {
  kNotRun,
  kLoaded,             // the request's stage, and the second stage when one was named
  kNoStageRoot,        // nothing loaded
  kFirstStageFailed,   // the request's stage did not load into set 0
  kSecondStageFailed,  // set 0 loaded, the second stage did not load into set 1
};
// The battle request's stage into set 0; a `second` stage number in
// 0..179 goes into set 1, and then set 0 is
// made the default and the active set of the block being written again
// (SetActiveStageSet, immediate), whether or not set 1 loaded. A set that
// fails keeps what its load left; the answer says which failed (the first
// when both did).
BattleStageLoadResult LoadBattleStageSets(int32_t second);
BattleStageLoadResult GetBattleStageLoadResult();
// Under game-mode flags A 0x1000 or B 0x102 the render systems are made
// again, split by the stage load's rule, and the scene's stage loaded
// again; then the stage objects reset, the battle's characters and the
// scene's effects.
void ResourceLoadJob();
void PreparationJob();
void StageSwitchJob();
// The battle's resources loaded again for a new view mode, on reader 0:
// the stage's objects reset with the fade and the actors' mode and budgets
// (ResetSceneStageAndActors) and the gates put in their battle states,
// then the body of slot 43 (the simulation's set-up) of `scene`, the
// scene's effects started and loaded, the body of slot 45 (the HUD's
// battle-start state), and the battle effects' and events' part
// (PrepareSceneEffectsAndEvents). Only the first part without a scene.
void RebuildBattleSceneSystems(CBattleMain* scene);

// ------------------------------------------------------ the process-wide bytes ---
// 1 for one view: unless game-mode flag 1 is set without 0x800000.
uint8_t ComputeOneViewFlag();
uint8_t GetLatchedOneViewFlag();
void SetModeChangedByte(uint8_t value);
