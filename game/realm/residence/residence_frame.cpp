#include "game/realm/residence/residence_frame.h"

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_release.h"
#include "game/app/auto_fetch.h"
#include "game/app/game_system.h"
#include "game/app/render_systems.h"
#include "game/app/save_requests.h"
#include "game/app/scene_common.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_reinit.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/archive/back_readers.h"
#include "game/data/save/save_request.h"
#include "game/data/state/battle_request.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_scene_resources.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_loading.h"
#include "game/event/scene/demo_queries.h"
#include "game/event/scene/demo_release.h"
#include "game/event/scene/demo_system.h"
#include "game/event/scene/world_scene_frame.h"
#include "game/realm/residence/tutorial_triggers.h"
#include "game/realm/screens/select_castle_window.h"
#include "game/realm/strategy/talk_event_choise_window.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_restart.h"
#include "game/stage/stage_root.h"
#include "game/actor/core/actor_removal.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/screen_draw_utils.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/loading_windows.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

// The frame's jobs go on reader 0 with this priority.
constexpr uint32_t kResidenceJobPriority = 32;
// The loading window's target once the first load is done: two quarters.
constexpr int32_t kLoadingQuartersAfterFirst = 2;
constexpr int32_t kLoadingQuartersAtStart = 1;
// The game-mode flags (word A, word B) under which the set-up job loads the
// stage of the battle request.
constexpr uint32_t kResidenceEventStageFlagsA = 0x1000u;
constexpr uint32_t kResidenceEventStageFlagsB = 0x102u;
constexpr float kLoadingFadeInSeconds = 0.25f;

constexpr int32_t kLastCharacter = kSceneCharacters - 1;
constexpr int32_t kLastPose = kScenePoses - 1;

constexpr int32_t kPlaceDefaultStage[kResidenceStageSets] = {32, 7, 41};
constexpr int32_t kPlaceFixedSet[kResidenceStageSets] = {36, 43, 77};
constexpr int32_t kFirstContentStage = 52;
constexpr int32_t kLastStage = 80;
constexpr int32_t kContentStageSetBase = 98;
constexpr int32_t kStageSetBase = 33;

// The residence's pictures: the twelve portrait slots from 14 and the
// residence panel's slot, each with its resource image.
constexpr int32_t kFirstPortraitSlot = 14;
constexpr int32_t kPortraitSlots = 12;
constexpr int32_t kFirstPortraitResource = 28556;
constexpr int32_t kResidencePanelSlot = 30;
constexpr int32_t kResidencePanelResource = 29444;

// The paused picture: drawn opaque from the capture, under the windows of
// the screen layer, on the 2D layer of the screens' backgrounds.
constexpr int32_t kPausedPictureLayer = 7;
// Over the still, the black half-alpha overlay, blended.
constexpr uint32_t kPausedOverlayOutputPreset = 0;

uint32_t FlagsA() { return GetGameModeState()->flagsA.load(std::memory_order_relaxed); }

// Pads after the scene's input owner changes: the next read starts from
// rest and each held key is read again rather than repeated.
void ResetPadsForPhase() {
  if (PadStateBlock* pads = GetPadStateBlock()) {
    ResetPads(pads);
    ClearPressedAll(pads);
  }
}

void ClearPadDirections() {
  if (PadStateBlock* pads = GetPadStateBlock()) ClearAllDirectionBits(pads);
}

bool IsValidPair(int32_t character, int32_t pose) {
  const bool characterOk = character == -1 || (character >= 0 && character <= kLastCharacter);
  const bool poseOk = pose == -1 || (pose >= 0 && pose <= kLastPose);
  return characterOk && poseOk;
}

// A slot's new texture is blank: its image is asked for again even when
// the slot still names it from an earlier screen (the loader would
// otherwise take the request as already met).
void FillPictureSlot(int32_t slot, int32_t resource) {
  SetResourceSlot(slot, -1);
  SetResourceSlot(slot, resource);
}

// The textures of the residence's windows: the portraits, the residence
// panel, the life title, the two way-of-life pictures, the small picture
// (the month banner) and the castle picture.
void PrepareWindowTextures() {
  if (SetupPictureSlots(PICTURE_SLOT_SET_PORTRAITS)) {
    for (int32_t i = 0; i < kPortraitSlots; ++i) FillPictureSlot(kFirstPortraitSlot + i, kFirstPortraitResource + i);
  }
  if (SetupPictureSlots(PICTURE_SLOT_SET_RESIDENCE)) FillPictureSlot(kResidencePanelSlot, kResidencePanelResource);
  (void)SetupPictureSlots(PICTURE_SLOT_SET_LIFE_TITLE);
  (void)SetupPictureSlots(PICTURE_SLOT_SET_WAY_OF_LIFE, kWayoflifePictureSlots);
  (void)SetupPictureSlots(PICTURE_SLOT_SET_SMALL_PICTURE);
  (void)SetupPictureSlots(PICTURE_SLOT_SET_CASTLE);
}

void ReleaseWindowTextures() {
  ReleaseResourceSlot35();
  ReleaseResourceSlot34();
  ReleaseResourceSlots32To33();
  ReleaseResourceSlot31();
  ReleaseResourceSlot30();
  ReleaseResourceSlots14To25();
}

// The music the residence starts with: the music word of the battle
// request's row of the stage table (0..255), -1 for a row outside it or
// without the table (the residence's own request names no row).
int32_t ResidenceStartMusic() { return GetStageMusic(GetStageInfoTable(), GetBattleRequest()->battleId); }

// Does nothing: the council reports its end through the turn's council
// sequence, which polls it, not through its listener.
void IgnoreCouncilListener(void*) {}

// The actor the pause's screen held in the focus slot leaves with the
// pause.
void TakeFocusActorOutOfPlay() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  CActDataBase* actor = manager->actors[0];
  if (actor == nullptr) return;
  ClearActorGroupSlot(actor);
  QueueActorDeletion(actor, manager);
}

}  // namespace

// --------------------------------------------------------- the pure decisions ---

int32_t ComputeResidencePhase(int32_t phase, int32_t requested, uint32_t modeFlags, bool demoFinished) {
  const bool paused = (modeFlags & kResidencePauseFlags) != 0;
  switch (phase) {
    case kResidenceRunning:
      if (paused) return kResidencePaused;
      if ((modeFlags & kResidenceDemoHeld) != 0 && demoFinished) return kResidenceDemoFinished;
      return kResidenceRunning;
    case kResidencePaused: return paused ? kResidencePaused : kResidenceRunning;
    default: return requested;
  }
}

int32_t ResidenceStageSetId(int32_t place, int32_t value, bool contentPresent) {
  if (place < 0 || place >= kResidenceStageSets) return -1;
  if (value >= kFirstContentStage && value <= kLastStage && !contentPresent) value = kPlaceDefaultStage[place];
  if (value < 0 || value > kLastStage) return kPlaceFixedSet[place];
  if (value >= kFirstContentStage) return value + kContentStageSetBase;
  return value + kStageSetBase;
}

// ------------------------------------------------------------------ the class ---

CDominyResidenceFrame::CDominyResidenceFrame() {
  for (CPrimSprt& sprite : pictureSprites) sprite.SetHidden(true);
}

CDominyResidenceFrame::~CDominyResidenceFrame() {
  // A frame deleted without its shutdown (a failed start) still leaves the
  // controller without pointers into it.
  if (windowsAttached_ != 0) TearDownWindows();
}

void CDominyResidenceFrame::Update() {
  ChangePhase(GetRequestedPhase());
  switch (GetPhase()) {
    case kResidenceFirstLoad: WaitResidenceSetUpJob(this); break;
    case kResidenceSecondLoad: WaitResidenceTearDownJob(this); break;
    case kResidenceFadeIn: StepFadeIn(); break;
    case kResidenceRunning: StepRunning(); break;
    case kResidencePaused: StepPaused(); break;
    default: break;
  }
}

void CDominyResidenceFrame::LateUpdate() {
  const int32_t phase = GetPhase();
  if (phase != kResidenceRunning && phase != kResidencePaused) return;
  // The places a request set are taken by this step's scene.
  scene.ready = 1;
  // Only a running scene begins a frame: a paused one opens no block, and
  // its follow lights would run out while its actors and effects stand.
  if (phase == kResidenceRunning) {
    ReleaseModeSharedResources();
    // The demo's 2D layers (a realm event's talk window, the subtitles,
    // the demo fade the residence fades with) are queued before the
    // frame's block takes the draw list's ranges.
    DemoSystem::Draw2D();
  }
  PrepareViews();
  EndFrameBlock();
  // After the views' submission: the stage objects' owners follow this
  // step's actors, then the model objects given up five frames ago go and
  // the character-resource loader steps (the paused picture still
  // releases and loads).
  if (phase == kResidenceRunning) (void)RefreshStageObjectOwners(GetCurStageSetSlot5());
  if (ActorManager* manager = GetActorManager()) StepActorRscRelease(&manager->releaseQueue);
  if (phase == kResidencePaused) LateStepResidencePicture();
}

void CDominyResidenceFrame::LateStepResidencePicture() {
  // The still is dimmed so that the pause's windows stand out over it; both
  // stay hidden without a capture of the scene picture rather than dim a
  // cleared screen.
  CPrimSprt& picture = pictureSprites[kPausedPictureSprite];
  LayOutSceneCopyStill(&picture);
  CPrimSprt& overlay = pictureSprites[kPausedOverlaySprite];
  LayOutSceneCopyVeil(&overlay);
  overlay.texture = picture.texture;
  overlay.header = WithOutputPreset(overlay.header, kPausedOverlayOutputPreset);
  overlay.u0 = overlay.v0 = 0.0f;
  overlay.u1 = overlay.v1 = 1.0f;
  overlay.SetHidden(picture.IsHidden());
}

bool CDominyResidenceFrame::IsDone() {
  if (resultCode.load() != kFrameRunning) return true;
  if (GetPhase() == kResidenceRunning) {
    StepCameras();
    const int32_t next = ComputeRequestedPhase();
    SetWorkerSceneState(next);
    return next != kResidenceRunning;
  }
  SetWorkerSceneState(ComputeRequestedPhase());
  return false;
}

void CDominyResidenceFrame::Draw() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  if (GetPhase() == kResidenceRunning) {
    RenderQueue* queue = GetRenderQueue();
    SceneRenderSystems* systems = GetSceneRenderSystems();
    if (queue != nullptr) DrawRenderQueueItems(queue, device, systems);
    // The 3D picture, without the demo's 2D layers and the windows, is kept
    // for a pause: the paused phase draws no scene, and its back buffer is
    // cleared before its Draw, so its still is the last running picture.
    if (hxgl::CDX9Texture* capture = GetSceneCopyTexture()) {
      if (hxgl::CDX9Surface* surface = capture->LevelSurface(0)) (void)device->StretchRect(nullptr, surface, nullptr);
    }
    if (queue != nullptr) {
      DemoSystem::DrawLate2D();
      FlushRenderQueueItems(queue, systems);
    }
    ApplyOverlayDeviceStates(device);
    return;
  }
  if (GetPhase() == kResidencePaused) {
    // The pause's still is taken: no running picture is drawn until the
    // pause ends (entering 6 clears the byte).
    pictureCaptured = 1;
    ApplyOverlayDeviceStates(device);
    Flush2DDrawList(kPausedPictureLayer);
    (void)PushDrawEntry(&pictureSprites[0], &pictureSprites[2], kPausedPictureLayer);
    Flush2DDrawList(kPausedPictureLayer);
  }
}

void CDominyResidenceFrame::SceneSetUp() {
  SetUpWorldSceneFrame(this, &ResidenceSetUpJob, kResidenceJobPriority);
}

void CDominyResidenceFrame::SceneRelease() {
  ReleaseWorldSceneFrame();
  // After the device has dropped what it had bound.
  Effect::ReleaseResidenceTextures();
  ResetPadsForPhase();
}

void CDominyResidenceFrame::OnFirstLoadDone() {
  // The officers' master rows show the costumes stored for them before the
  // tear-down job and the cast below read them.
  (void)CountEligibleUnitRows();
  RequestBackRead(0, &ResidenceTearDownJob, nullptr, kResidenceJobPriority);
  ResidenceTurnController* c = GetResidenceTurnController();
  if (c != nullptr && (c->exitCode == kExitResidence || c->exitCode == kExitResidencePlayer)) {
    // Back from a command's scene: the residence shows the cast it had.
    const int32_t* cast = c->eventCast;
    ApplyEventSceneCast(c, this, cast, c->eventScene);
    return;
  }
  GetResidenceTurnRules().buildPlayerResultSlots(1);
}

void CDominyResidenceFrame::SceneReload() { FlushCommon(); }

void CDominyResidenceFrame::LoadStepA() {
  StepBattleFrameIfReady(GetBattleDataBlock());
  (void)TestAppBusyState();
  CStatusCtrlWindow& status = strategy.statusCtrl;
  (void)status.variousSetting.LoadLightPresets();
  (void)LoadProtectorCameraTargets(&status.variousSetting.armourSelect.entrance.targets);
}

void CDominyResidenceFrame::SceneStart() {
  SetUpWindows();
  StartWorldSceneFrame(this);
  sceneStarted_ = 1;
}

void CDominyResidenceFrame::SceneShutdown() {
  if (sceneStarted_ != 0) UnloadCommon();
  TearDownWindows();
}

void CDominyResidenceFrame::StepCameras() { UpdateActiveCameras(); }

void CDominyResidenceFrame::StepInput() {
  if (PadStateBlock* pads = GetPadStateBlock()) {
    UpdateInput(pads);
    BuildPadStates(pads);
  }
}

int32_t CDominyResidenceFrame::ComputeRequestedPhase() {
  CommitGameModeRequests();
  const int32_t phase = GetPhase();
  const uint32_t flags = FlagsA();
  // Only asked when a held demo could end the residence.
  const bool finished = phase == kResidenceRunning && (flags & kResidenceDemoHeld) != 0 && DemoSystem::Finish();
  return ComputeResidencePhase(phase, GetRequestedPhase(), flags, finished);
}

void CDominyResidenceFrame::ChangePhase(int32_t phase) {
  const int32_t from = GetPhase();
  if (phase == from) return;
  if (from == kResidenceFirstLoad && phase == kResidenceSecondLoad) {
    OnFirstLoadDone();
  } else if (from == kResidenceFadeIn && phase == kResidenceRunning) {
    SceneStart();
    ResetPadsForPhase();
    // Asked for before the battle sound runs again, so that its first
    // update chooses it at once.
    SetBattleBgmRequest(ResidenceStartMusic());
    ResumeBattleSound();
    ClearPadDirections();
  } else if (from == kResidenceRunning && phase == kResidencePaused) {
    ResetPadsForPhase();
    SuspendBattleSound();
    pictureCaptured = 0;
  } else if (from == kResidencePaused && phase == kResidenceRunning) {
    ClearPadDirections();
    ResumeBattleSound();
    TakeFocusActorOutOfPlay();
  }
  SetSceneState(phase);
}

bool CDominyResidenceFrame::JobFinished(void (*job)()) {
  const uint32_t state = TakeFinishedBackRead(0, job);
  if (state == kBackReadFree) resultCode.store(kResidenceJobMissing);
  return state == kBackReadDone;
}

void WaitResidenceSetUpJob(CDominyResidenceFrame* frame) {
  if (frame == nullptr) return;
  // A job the reader no longer holds ends the frame before anything is
  // shown: a loading window opened now, or left showing from an earlier
  // step, would outlive the residence, and the next one would take it as
  // already up and never put it in its own window slots.
  if (GetBackReadResult(0, &ResidenceSetUpJob) == kBackReadFree) {
    frame->resultCode.store(kResidenceJobMissing);
    if (IsLoadingShown()) HideLoadingWindow();
    return;
  }
  // The loading window comes up over the fade-in while the scene loads; one
  // the player already sees (opening, open, closing) is left as it is.
  CLoadingWin* loading = GetLoadingWindow();
  if (loading == nullptr || !IsLoadingShown()) {
    if (loading != nullptr) ShowLoadingWindow();
    SetFadeIn(kLoadingFadeInSeconds);
  }
  StepLoadingWindowOutsideFrame(frame);
  if (!frame->JobFinished(&ResidenceSetUpJob)) return;
  // Here rather than in the job: the battle sound manager is stepped by the
  // scene's thread without a lock.
  RestartBattleSound();
  frame->SetWorkerSceneState(kResidenceSecondLoad);
  RequestClearGameModeFlags(kResidenceSceneLoading, 0);
  if ((FlagsA() & kResidenceReturnOwner) != 0) frame->HideInfoIndicator(false);
  SetLoadingProgress(kLoadingQuartersAfterFirst);
}

void WaitResidenceTearDownJob(CDominyResidenceFrame* frame) {
  if (frame == nullptr) return;
  StepLoadingWindowOutsideFrame(frame);
  if (!EndLoadBehindLoadingWindow(frame, &ResidenceTearDownJob, kResidenceJobMissing)) return;
  // On this thread for the same reason as the restart after the set-up job.
  (void)LoadAmbientTable();
  CancelBackRead(0, &ResidenceTearDownJob);
  frame->SetWorkerSceneState(kResidenceFadeIn);
  RequestClearGameModeFlags(kResidenceSceneLoading, 0);
}

void CDominyResidenceFrame::StepFadeIn() {
  RequestClearGameModeFlags(kResidenceSceneLoading, 0);
  SetWorkerSceneState(kResidenceRunning);
  SetCountdownSeconds(0.0f);
  if (gDemoFade != nullptr) gDemoFade->Start(0.0f);
}

void CDominyResidenceFrame::StepRunning() {
  if (ResidenceTurnController* c = GetResidenceTurnController()) StepResidenceTurnController(c);
  // The world step moves the scene the turn stands on; the exchange
  // fetches step once per residence step.
  StepWorldSceneFrame(this);
  AutoFetchOfficerStep();
  AutoFetchArmyStep();
}

void CDominyResidenceFrame::StepPaused() {
  // Only a quick save that has handed its request over ends the pause; a
  // pause it did not start is another owner's to end. The pause ends at the
  // next commit, the help line comes back and the residence's music is
  // settled again.
  if (strategy.saveDone != 0 && !StepSaveRequest(GetSaveRequest())) {
    RequestClearGameModeFlags(kResidencePauseFlags, 0);
    strategy.saveDone = 0;
    SetMessageOwner(strategy.displayMode != kStrategyShowMap ? kResidenceHelpOwnerAlt : kResidenceHelpOwner, false);
    SettleResidenceMusic();
  }
}

void CDominyResidenceFrame::SettleResidenceMusic() {
  const int32_t music = musicChoice == 0 ? kResidenceMusic : kResidenceMusicAlt;
  if (music != currentMusic) {
    currentMusic = music;
    // A locked piece keeps playing; the residence's choice is still
    // recorded as its current music.
    const bool locked = musicLock >= 0 && musicLock <= kResidenceMusicLockLast;
    if (!locked) {
      if (void (*post)(int32_t) = GetResidenceTurnRules().postMusicRequest) post(music);
    }
  }
  musicChanged = 1;
}

void CDominyResidenceFrame::SetUpWindows() {
  PrepareWindowTextures();
  // The council first, with the part windows it hosts, then the other
  // controls.
  councilPromotion.SetUp();
  council.AttachControlPart(kCouncilPartPromotion, &councilPromotion);
  councilObjection.SetUp();
  councilObjection.outcome = &council.objection;
  council.AttachControlPart(kCouncilPartObjection, &councilObjection);
  councilTargets.SetUp();
  council.AttachControlPart(kCouncilPartPoliticalTarget, &councilTargets);
  councilPlan.SetUp();
  council.AttachControlPart(kCouncilPartStrategicPlan, &councilPlan);
  council.AttachWindowPart(kCouncilPartEvaluation, &councilEvaluation);
  council.AttachWindowPart(kCouncilPartLevelUp, &councilLevelUp);
  council.prepareLevelUp = WindowHandler{this, &PrepareCouncilLevelUp};
  council.SetUp();
  strategy.SetUp();
  information.SetUp();
  direction.SetUp();
  lifeTitles.SetUp();
  invasion.SetUp();
  incomes.SetUp();
  levelUp.SetUp();
  allianceChange.SetUp();
  battleResult.SetUp();
  battleResultInfo.SetUp();
  computerBattles.SetUp();
  AttachWindow(&maskWindow);
  AttachWindow(&computerBattles);
  AttachWindow(&battleResult);
  AttachWindow(&battleResultInfo);
  AttachWindow(&council);
  AttachWindow(&strategy);
  AttachWindow(&direction);
  AttachWindow(&lifeTitles);
  AttachWindow(&invasion);
  AttachWindow(&incomes);
  AttachWindow(&levelUp);
  AttachWindow(&allianceChange);
  ResidenceTurnController* c = GetResidenceTurnController();
  if (c != nullptr) AttachWindow(&c->commandHost);
  // Last, so the strip is drawn over the scene's other windows.
  AttachWindow(&information);
  if (c != nullptr) {
    ResidenceWindows& w = c->windows;
    w = ResidenceWindows{};
    w.mask = &maskWindow;
    w.information = &information;
    w.strategy = &strategy;
    w.lifeTitles = &lifeTitles;
    w.invasion = &invasion;
    w.incomes = &incomes;
    w.levelUp = &levelUp;
    w.allianceChange = &allianceChange;
    w.council = &council;
    w.computerBattles = &computerBattles;
    w.battleResultInfo = &battleResultInfo;
    council.acceptListener = WindowHandler{c, &IgnoreCouncilListener};
    strategy.acceptListener = WindowHandler{c, &OnStrategyCtrlDone};
    strategy.viewStep = WindowHandler{c, &StepResidenceView};
    w.frame = this;
    // Called again after the controller's pointers are filled in, as the
    // set-up order has it; the information window's SetUp does nothing yet.
    information.SetUp();
    if (c->exitCode != kExitStartFrame && c->exitCode != kExitResidencePlayer) c->exitCode = kExitNone;
  }
  // The talk events' question window is the scene's one allocation; it
  // comes last so a question is drawn over every other window.
  if (CreateTalkEventChoiseWindow()) AttachWindow(GetTalkEventChoiseWindow());
  windowsAttached_ = 1;
}

void CDominyResidenceFrame::PrepareCouncilLevelUp(void* object) {
  auto* frame = static_cast<CDominyResidenceFrame*>(object);
  const CWarCouncilCtrlWindow& council = frame->council;
  if (council.levelUpOfficer < 0 || council.levelUpOfficer > kLastOfficer) return;
  frame->councilLevelUp.SetOfficer(council.levelUpOfficer, council.levelUpMode, council.levelUpPage);
}

void CDominyResidenceFrame::TearDownWindows() {
  if (CTalkEventChoiseWindow* talk = GetTalkEventChoiseWindow()) DetachWindow(talk);
  DestroyTalkEventChoiseWindow();
  if (ResidenceTurnController* c = GetResidenceTurnController()) {
    DetachWindow(&c->commandHost);
    c->windows = ResidenceWindows{};
    // The turn-end record keeps copies of the pointers.
    c->turnEnd.frame = nullptr;
    c->turnEnd.lifeTitles = nullptr;
    c->turnEnd.computerBattles = nullptr;
    c->turnStart.incomes = nullptr;
    c->turnStart.levelUp = nullptr;
    c->turnStart.allianceChange = nullptr;
  }
  DetachWindow(&maskWindow);
  DetachWindow(&strategy);
  DetachWindow(&direction);
  DetachWindow(&lifeTitles);
  DetachWindow(&invasion);
  DetachWindow(&incomes);
  DetachWindow(&levelUp);
  DetachWindow(&allianceChange);
  DetachWindow(&council);
  DetachWindow(&information);
  DetachWindow(&computerBattles);
  DetachWindow(&battleResult);
  DetachWindow(&battleResultInfo);
  council.acceptListener = WindowHandler{};
  strategy.acceptListener = WindowHandler{};
  strategy.viewStep = WindowHandler{};
  if (windowsAttached_ != 0) {
    levelUp.TearDown();
    strategy.TearDown();
    lifeTitles.TearDown();
    incomes.TearDown();
    councilPromotion.TearDown();
    battleResult.TearDown();
    ReleaseWindowTextures();
  }
  windowsAttached_ = 0;
}

// ---------------------------------------------- what the turn asks of the frame ---

bool CDominyResidenceFrame::IsSceneReady() { return GetStageRoot() == nullptr || scene.ready != 0; }

int32_t CDominyResidenceFrame::GetSceneStateWord() { return GetPhase(); }

void CDominyResidenceFrame::OpenMessage(const char* text, float y, void* object, void (*continuation)(void*)) {
  FrameRect place;
  place.y = y;
  // The turn's messages have no choices: each waits for pad 0's press, and
  // its close is what the turn waits for.
  CFrame::OpenMessageAndWait(text != nullptr ? text : "", 0, 0, y >= 0.0f ? &place : nullptr);
  if (continuation != nullptr) SetMessageCallback(object, continuation);
}

bool CDominyResidenceFrame::IsMessageFinished() { return !IsMessageOpen(); }

bool CDominyResidenceFrame::CanChangeScene() { return HasCurrentFrame() && !IsLoadingShown(); }

bool CDominyResidenceFrame::HasCurrentFrame() { return CurrentFrame() != nullptr; }

void CDominyResidenceFrame::SetActiveStageSet(int32_t set, bool immediate) {
  if (set < 0 || set >= kResidenceStageSets) return;
  if (immediate) {
    scene.activeStageSet = set;
    scene.pendingStageSet = -1;
    (void)::SetActiveStageSet(set, true);
    return;
  }
  scene.pendingStageSet = set;
  if (::SetActiveStageSet(set, false) || GetStageRoot() == nullptr) scene.activeStageSet = set;
}

void CDominyResidenceFrame::StartFade(bool out, float seconds) {
  if (gDemoFade == nullptr) return;
  if (out) {
    gDemoFade->Start(seconds);
  } else {
    gDemoFade->StartFadeIn(seconds);
  }
}

void CDominyResidenceFrame::ApplySceneRequest(const ResidenceSceneRequest& request) {
  if (request.scene >= 0 && request.scene < kResidenceScenes) scene.backdrop = request.scene;
  scene.ready = 0;
  for (int32_t i = 0; i < kResidencePlaces; ++i) {
    const int32_t character = request.actors[2 * i];
    const int32_t pose = request.actors[2 * i + 1];
    if (!IsValidPair(character, pose)) continue;
    scene.places[i].character = character;
    scene.places[i].pose = pose;
  }
}

bool CDominyResidenceFrame::IsTutorialQueueEmpty() { return !IsSystemMessageBusy(); }

bool CDominyResidenceFrame::IsTutorialBusy() { return IsSystemMessageBusy(); }

// A due list the manager cannot hold whole would lose its last tutorials.
static_assert(kTutorialDueCapacity <= kSystemMessagePages);

bool CDominyResidenceFrame::QueueTutorials(const int32_t* tutorials, int32_t count) {
  return QueueMessage(tutorials, count);
}

bool CDominyResidenceFrame::ShowTutorialNow(int32_t tutorial) { return ShowSystemMessageWithValue(tutorial, 0); }

// -------------------------------------------------------------- the load jobs ---

void ResidenceSetUpJob() {
  // The views are split as the battle request's players ask, as in the
  // battle's own load: the residence shares the camera slots' set-up.
  CreateSceneRenderSystems(GetRequestSplitView(*GetBattleRequest()));
  LoadResidenceGameTables();
  CSceneMain* current = GetCurrentScene();
  // The residence's stage step is its own three sets; the base step would
  // load the battle request's stage over the first of them, and the
  // residence always loads under the realm flag 0x1000 (its begin sets it).
  if (current != nullptr && current->GetSceneKind() == kResidenceSceneKind) {
    LoadResidenceStageSets(&static_cast<CDominyResidenceFrame*>(current)->scene);
  } else if (current != nullptr && TestGameModeFlags(kResidenceEventStageFlagsA, kResidenceEventStageFlagsB)) {
    current->LoadStage();
  }
  SetLoadingProgress(kLoadingQuartersAtStart);
  ResetSceneStageAndActors();
  if (current != nullptr) current->Hook43();
  // The scene's effects start with its render queue and load for the
  // residence's stage; the residence's own effects draw with its textures.
  (void)Effect::LoadSceneEffects();
  if (current != nullptr) {
    current->Hook49();
    current->Hook46();
  }
  PrepareSceneEffectsAndEvents();
  (void)Effect::LoadResidenceTextures();
}

void ResidenceTearDownJob() {
  CSceneMain* current = GetCurrentScene();
  // The deferred lighting's shaders are read between the scene's unload
  // and load hooks, so that the start's stage material binding finds them.
  if (current != nullptr) current->Hook48();
  (void)SceneLightingOf(GetSceneRenderSystems())->LoadShaders();
  if (current != nullptr) current->Hook44();
  // The event scene and the realm event that the residence goes on with
  // read their data for it now that its scene is in place.
  if (IsDemoSceneRunning(gDemoEventScene)) RestartDemoScene(gDemoEventScene);
  if (IsRealmEventActive()) (void)StartRealmEventScene(gDemoRequest);
  // With the scene's cameras in place: the first frame after the load
  // then draws and collides with the near objects only.
  CullStageObjectSets();
  GetGameModeState()->flagsA.fetch_or(kResidenceScenePrepared, std::memory_order_relaxed);
  if (current != nullptr) current->Hook47();
}

void LoadResidenceGameTables() {
  MessageTextStore* store = GetMessageTextStore();
  if (store == nullptr) return;
  // Loading a table makes it the current one; the residence keeps the
  // current table it had.
  const int32_t current = store->currentLineTable.load();
  for (int32_t n = 0; n < static_cast<int32_t>(kOfficerLineTableCount); ++n) (void)LoadOfficerLineTable(store, n);
  store->currentLineTable.store(current);
}

void LoadResidenceStageSets(ResidenceSceneRecord* record) {
  StageRoot* root = GetStageRoot();
  for (int32_t place = 0; place < kResidenceStageSets; ++place) {
    // The player's castle already reads as the place's default when its
    // additional content is absent.
    const int32_t value = GetPlayerCastle(place);
    const int32_t set = ResidenceStageSetId(place, value, true);
    if (record != nullptr) record->stageSets[place] = set;
    if (root != nullptr) (void)root->LoadSet(set, place);
  }
}
