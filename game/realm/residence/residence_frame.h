#pragma once
// CDominyResidenceFrame: the realm mode's home screen, the 3D residence on
// which every window of the realm turn is shown. The realm mode's residence
// step builds one for every visit, runs it with RunFrame until its result
// code is set and deletes it; the turn itself lives in the
// ResidenceTurnController, which outlives the frames and is stepped once per
// frame step while the frame is in its residence phase.
//
// Sections: the phases and codes, the pure decisions, the class (slots,
// the phase operations, the turn's view of the frame), the load jobs.
//
// The phase words are CSceneMain's scene-state words: the phase is the
// scene state, the requested phase the worker scene state, so CanStep hands
// the frame to the "FrameStepLoop" worker once phase 5 is entered, and the
// worker gives it back by ending its loop on the step whose decision leaves
// 5 (IsDone). Every phase change therefore runs on the main thread.
//
// Threads: Update, PrepareDraw and IsDone on whichever thread steps the
// frame (the main thread in phases 2, 3, 4, 6 and 7, the worker in 5); Draw
// on the main thread under the render lock. The controller and the windows
// are touched by the stepping thread only.

#include <cstdint>

#include "game/app/scene_main.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/residence/objection_ctrl_window.h"
#include "game/realm/battle/screens/level_up_bushou_ctrl.h"
#include "game/realm/battle/screens/promotion_bushou_window.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/battles/npc_btl_process.h"
#include "game/realm/direction/strategy_direction_mgr.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/screens/dominy_change_alliance_info.h"
#include "game/realm/screens/dominy_incomes_ctrl.h"
#include "game/realm/screens/dominy_info_window.h"
#include "game/realm/screens/lifetitle_ctrl_window.h"
#include "game/realm/screens/political_target_windows.h"
#include "game/realm/screens/strategic_plan_windows.h"
#include "game/realm/strategy_ctrl/strategy_ctrl_window.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_mask_window.h"

namespace hxgl {
class CSafeResource;
}

// ------------------------------------------------------- the phases and codes ---

enum ResidencePhase : int32_t {
  kResidenceFirstLoad = 2,
  kResidenceSecondLoad = 3,
  kResidenceFadeIn = 4,
  kResidenceRunning = 5,     // stepped on the "FrameStepLoop" worker
  kResidencePaused = 6,      // a quick save holds the scene still
  kResidenceDemoFinished = 7,
};

// Result codes: the turn leaves the residence (kResidenceLeave, 1), the
// realm system window returns to the title, a load job vanished from its
// reader (as a soft reset, 4), the program quits (5).
inline constexpr int32_t kResidenceToTitle = 3;
inline constexpr int32_t kResidenceJobMissing = 4;

// Game-mode flags (word A) the phases read and ask cleared.
inline constexpr uint32_t kResidencePauseFlags = 0x20u | 0x40u;
inline constexpr uint32_t kResidenceDemoHeld = 0x80000u;
inline constexpr uint32_t kResidenceSceneLoading = 0x100u;
inline constexpr uint32_t kResidenceReturnOwner = 0x400u;
// Set by the tear-down job once the scene has been prepared to run.
inline constexpr uint32_t kResidenceScenePrepared = 0x10000u;

inline constexpr int32_t kResidenceSceneKind = 3;
inline constexpr int32_t kResidencePlaces = 8;
inline constexpr int32_t kResidenceStageSets = 3;
// Help message owners of the residence.
inline constexpr int32_t kResidenceHelpOwner = 329;
inline constexpr int32_t kResidenceHelpOwnerAlt = 327;
// The residence's music: the plain choice (music choice word 0) and the
// other one.
inline constexpr int32_t kResidenceMusic = 329;
inline constexpr int32_t kResidenceMusicAlt = 327;
// A music lock word of 0..255 names music that must keep running.
inline constexpr int32_t kResidenceMusicLockLast = 255;

// --------------------------------------------------------- the pure decisions ---

// The requested phase: phases 2, 3 and 4 keep what their step requested;
// 5 asks 6 under a pause flag, else 7 when a held demo has finished, else
// 5; 6 stays while a pause flag is set, else 5. Other phases keep
// `requested`.
int32_t ComputeResidencePhase(int32_t phase, int32_t requested, uint32_t modeFlags, bool demoFinished);

// The stage set loaded into place 0 (residence), 1 (sky) or 2 (exterior)
// for the stage value `value`: an additional-content value (52..80) whose
// content is absent falls back to the place's default (32, 7, 41); then
// values 52..80 map to value + 98, values 0..51 to value + 33, anything
// else (no stage recorded) to the place's fixed set (36, 43, 77). -1 for
// another place.
int32_t ResidenceStageSetId(int32_t place, int32_t value, bool contentPresent);

// ------------------------------------------------------------------ the class ---

// One place of the residence scene: a character id (0..2359, -1 empty) and
// its pose (0..12, -1 none).
struct ResidencePlace {
  int32_t character = -1;
  int32_t pose = -1;
};

// What the residence scene shows: its backdrop, the eight places, whether
// it is ready (the placed characters have been taken) and shown, and the
// stage sets.
struct ResidenceSceneRecord {
  int32_t backdrop = -1;
  ResidencePlace places[kResidencePlaces];
  uint8_t ready = 0;
  uint8_t shown = 1;
  int32_t activeStageSet = 0;
  int32_t pendingStageSet = -1;
  int32_t stageSets[kResidenceStageSets] = {-1, -1, -1};
};

class CDominyResidenceFrame : public CSceneMain, public IResidenceScene {
 public:
  CDominyResidenceFrame();
  ~CDominyResidenceFrame() override;
  CDominyResidenceFrame(const CDominyResidenceFrame&) = delete;
  CDominyResidenceFrame& operator=(const CDominyResidenceFrame&) = delete;

  // --- 1-4
  // ChangePhase (requested phase), then the phase's step.
  void Update() override;
  void PrepareDraw() override { LateUpdate(); }
  // True once a result code is set. Otherwise the requested phase is
  // recomputed; in phase 5 true when it leaves 5 (after the cameras were
  // updated), which ends the worker's loop.
  bool IsDone() override;
  void Draw() override;

  // --- 26-31
  void SceneSetUp() override;                        // 26
  void SceneRelease() override;                      // 27
  void SceneTearDown() override { OnFirstLoadDone(); }  // 28
  void SceneFlush() override { SceneReload(); }      // 29
  // 30: the windows' picture slots made (portraits 14..25 and the
  // residence panel 30 asked for their pictures; 31..35 for the windows
  // that fill them), the windows set up and attached, the common start.
  void SceneStart() override;
  void SceneUnload() override { SceneShutdown(); }   // 31
  void StepHook35() override { StepCameras(); }
  void Hook43() override { LoadStepA(); }
  void Hook52(int32_t phase) override { ChangePhase(phase); }
  void Hook53() override { StepInput(); }
  int32_t GetSceneKind() override { return kResidenceSceneKind; }

  // --- the named operations
  // Phases 5 and 6: the places taken, (5) the actors' frame begun
  // (ReleaseModeSharedResources) and the demo's 2D layers queued
  // (DemoSystem::Draw2D), the views prepared and submitted,
  // then (5) the stage objects' owners refreshed and the actors' release
  // queue and the character loader stepped; in 6 the picture sprites laid
  // (LateStepResidencePicture).
  void LateUpdate();
  // The paused picture laid over the screen: the captured scene still
  // (full screen, drawn opaque) and over it a black overlay of alpha 128;
  // both hidden while no capture exists.
  void LateStepResidencePicture();
  // The officers' rows given their stored costumes (CountEligibleUnitRows),
  // the tear-down job queued; the scene set up again from the stored
  // event cast when the residence is re-entered after a command's scene
  // (exit code 1 or 3), else the player's result slots built.
  void OnFirstLoadDone();
  void SceneReload();
  // The set-up job's step of the frame (on background reader 0, while
  // the main thread only waits for the job): the battle's records stepped
  // once and the application's busy test, then the appearance tables:
  // records 0, 2 and 4 of the light-preset file into the appearance
  // window's three presets and the 30 records of the camera-target file
  // into the armour entrance's targets. A file that cannot be read whole
  // leaves the defaults the windows were built with.
  void LoadStepA();
  // Detaches and tears down every window and gives back the picture
  // slots the start made (14..25, 30..35); the controller's window
  // pointers cleared.
  void SceneShutdown();
  void StepCameras();
  void StepInput();
  int32_t ComputeRequestedPhase();
  // Nothing when `phase` is the phase; else the change's actions (2 -> 3,
  // 4 -> 5, 5 -> 6, 6 -> 5), then the phase word takes `phase`.
  void ChangePhase(int32_t phase);

  int32_t GetPhase() const { return GetSceneState(); }
  int32_t GetRequestedPhase() const { return GetWorkerSceneState(); }
  bool HasSceneStarted() const { return sceneStarted_ != 0; }

  // --- what the turn asks of the frame (IResidenceScene)
  bool IsSceneReady() override;
  int32_t GetSceneStateWord() override;
  void SetSceneShown(bool shown) override { scene.shown = shown ? 1 : 0; }
  void EndFrame(int32_t code) override { resultCode.store(code); }
  void OpenMessage(const char* text, float y, void* object, void (*continuation)(void*)) override;
  bool IsMessageFinished() override;
  bool CanChangeScene() override;
  bool HasCurrentFrame() override;
  int32_t GetActiveStageSet() override { return scene.activeStageSet; }
  int32_t GetMainOfficerLook() override { return mainOfficerLook; }
  void SetActiveStageSet(int32_t set, bool immediate) override;
  void StartFade(bool out, float seconds) override;
  void ApplySceneRequest(const ResidenceSceneRequest& request) override;
  // The realm's tutorials go to the frame's tutorial manager (the system
  // message window): busy while a shown entry waits for the player, and
  // its queue is empty once the player has confirmed what it showed.
  bool IsTutorialQueueEmpty() override;
  bool IsTutorialBusy() override;
  bool QueueTutorials(const int32_t* tutorials, int32_t count) override;
  bool ShowTutorialNow(int32_t tutorial) override;

  // The members, in the order the windows attach. The talk-event choice
  // window is not a member: it lives on the program heap while the windows
  // are set up, and attaches last.
  CUiMaskWindow maskWindow;
  CDominyInfoWindow information;
  CStrategyCtrlWindow strategy;
  // Plays the direction scenes of the month's strategy events; the
  // current direction manager while the frame lives.
  CStrategyDirectionMgr direction;
  CDominyLifetitleCtrlWindow lifeTitles;
  CDominyStrategyEventInvadeWin invasion;
  CDominyIncomesCtrl incomes;
  CDominyLevelUpBushouCtrl levelUp;
  CDominyChangeAllianceInfo allianceChange;
  // The council's promotion choice and level-up window, which the council
  // hosts, and the council itself; its other part windows attach to it as
  // they are built.
  CDominyPromotionBushouWindow councilPromotion;
  CDominyLevelUpBushouWindow councilLevelUp;
  CDominyObjectionCtrlWindow councilObjection;
  CDominyPoliticalTargetSelectCtrlWindow councilTargets;
  CDominyStrategicPlanCtrlWindow councilPlan;
  CDominyEvaluationWindow councilEvaluation;
  CWarCouncilCtrlWindow council;
  // The computer-run battles the turn end sweeps.
  CNpcBtlProcess computerBattles;
  // The battle result controller and the control that shows the battle's
  // aftermath messages over the land map, attached after the computer
  // battles.
  CDominyBattleResultCtrl battleResult;
  CDominyBattleResultInfoCtrl battleResultInfo;
  // The captured residence picture shown while the scene is paused: the
  // still and its dimming overlay.
  static constexpr int32_t kPausedPictureSprite = 0;
  static constexpr int32_t kPausedOverlaySprite = 1;
  CPrimSprt pictureSprites[2];
  uint8_t pictureCaptured = 0;
  ResidenceSceneRecord scene;
  // The look value of the scene's main officer, stored by the scene
  // requests that change it.
  int32_t mainOfficerLook = 0;
  // The scene's shared resource and the word kept with it; the release
  // after the frame has run gives the frame's reference back
  // (ReleaseResidenceFrame).
  hxgl::CSafeResource* sceneResource = nullptr;
  int32_t sceneResourceWord = 0;
  // The residence's music: the choice word (0 the plain music, any other
  // value the other one), the music the residence last chose (-1 none),
  // the lock word (a music id 0..255 keeps that music running; -1 none)
  // and the byte raised whenever the residence has settled its music.
  int32_t musicChoice = 0;
  int32_t currentMusic = -1;
  int32_t musicLock = -1;
  uint8_t musicChanged = 0;

 private:
  friend void WaitResidenceSetUpJob(CDominyResidenceFrame* frame);
  friend void WaitResidenceTearDownJob(CDominyResidenceFrame* frame);
  void StepFadeIn();
  void StepRunning();
  void StepPaused();
  // The music the choice word names becomes the residence's (posted to
  // the shared music request unless it already is the current one or the
  // lock word keeps the music running), and the changed byte is raised.
  void SettleResidenceMusic();
  // True when `job` has finished on reader 0 (its slot given back); a job
  // the reader no longer holds ends the frame with 4.
  bool JobFinished(void (*job)());
  void SetUpWindows();
  void TearDownWindows();
  // The council's level-up window shown on the officer the council names.
  static void PrepareCouncilLevelUp(void* frame);

  uint8_t sceneStarted_ = 0;
  uint8_t windowsAttached_ = 0;
};

// -------------------------------------------------------------- the load jobs ---

// The frame's jobs on background reader 0: the first builds the scene's
// render systems (split as the battle request's players ask), loads the officer line tables not loaded yet and the
// three stage sets of the residence (another current scene, under
// game-mode flag 0x1000 or 0x2 or 0x100 of the second word, runs its
// LoadStage instead); it sets the loading fade to one quarter, runs the
// stage's and actors' re-initialisation (ResetSceneStageAndActors), the
// current scene's hook 43, starts and loads the scene's effects
// (Effect::LoadSceneEffects), runs hooks 49 and 46, the battle effects' and events' re-initialisation
// (PrepareSceneEffectsAndEvents), and loads the residence's effect
// textures (which the frame's release gives back). The second runs the
// current scene's hook 48, the scene lighting's shader load
// (IDeferredLighting::LoadShaders, nothing without a manager), hook 44,
// restarts a running event scene
// (RestartDemoScene) and starts an active realm event's requested scene
// (StartRealmEventScene), culls the loaded stage sets' objects by the
// cameras (CullStageObjectSets), sets game-mode flag 0x10000
// and runs hook 47.
// The battle sound's restart and its ambient table follow each job on the
// main thread (in the wait steps below).
void ResidenceSetUpJob();
void ResidenceTearDownJob();
// The set-up job's parts.
void LoadResidenceGameTables();
void LoadResidenceStageSets(ResidenceSceneRecord* record);
// The frame's steps in phases 2 and 3, on the main thread, while its job
// is on reader 0. A job the reader no longer holds ends the frame with 4
// (and takes a loading window down). The set-up wait shows a loading
// window that is not up and fades in over 0.25 s while the job runs;
// once the job has finished it gives the slot back, asks phase 3 and the
// scene-loading flag cleared, closes the wait cursor under flag 0x400
// and sets the loading fade to two quarters. The tear-down wait, once its
// job has finished, sets the fade full and waits for the player (or the
// window) to close the loading window; then the wait cursor closes unless
// an event keeps the owner, the window goes down, the slot is given back
// last, and phase 4 and the flag's clear are asked.
void WaitResidenceSetUpJob(CDominyResidenceFrame* frame);
void WaitResidenceTearDownJob(CDominyResidenceFrame* frame);
