#include "game/event/scene/demo_event_run.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/loading_pictures.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/param_block.h"
#include "game/data/state/stage_info_record.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/scene/demo_event_frame.h"
#include "game/event/scene/demo_release.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/loading_windows.h"

namespace {

// The battle request of a demo.
constexpr int16_t kDemoRequestKind = 2;
constexpr int16_t kDemoDifficulty = 5;
constexpr uint32_t kDemoSeedRange = 10000;
constexpr int32_t kLastCastOfficer = 2102;
constexpr int32_t kLastDemoRunId = 39;
constexpr int32_t kLastVariant = 7;

// The progress flag that carries the replay option.
constexpr int32_t kReplayProgressFlag = 1;

// The frame's flag bit cleared at its end.
constexpr uint32_t kFrameFlagScene = 0x2u;

// Result codes after which a sequence does not go on.
constexpr int32_t kFrameResultNone = 6;

constexpr int32_t kBlankFramesAfterRun = 2;

GameProgressCopy* LiveProgress() {
  GameProgressData* data = GetGameProgressData();
  return data != nullptr ? SelectProgressCopy(data, false) : nullptr;
}

// The blank pictures and the device's bound objects after a run.
void FinishRun() {
  if (GameSystem* system = GetGameSystem()) PresentBlankFrames(system, kBlankFramesAfterRun);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
}

// One frame of a run: the request filled, the replay option held in the
// progress flag, the frame built, hosted and destroyed; the flag and the
// replay byte restored. Kept as a value the caller keeps on missing
// frames: -1 when the heap could not hold the frame.
int32_t RunOneFrame(int32_t demoId, const int32_t officerIds[kDemoRunOfficers], bool replayOption, uint32_t modeFlags,
                    DemoFrameHost host) {
  DemoGalleryReplay = 1;
  FillDemoBattleRequest(demoId, officerIds);
  GameProgressCopy* progress = LiveProgress();
  const bool kept = progress != nullptr && TestProgressFlag(progress, PROGRESS_SET_128, kReplayProgressFlag);
  if (progress != nullptr) SetProgressFlag(progress, PROGRESS_SET_128, kReplayProgressFlag, replayOption);
  int32_t result = -1;
  if (CDemoEventFrame* frame = NewOnProgramHeap<CDemoEventFrame>()) {
    result = host(frame, modeFlags);
    DeleteOnProgramHeap(frame);
  }
  DemoGalleryReplay = 0;
  // The demo may have changed the flag; the player's own value comes back.
  if (GameProgressCopy* after = LiveProgress()) SetProgressFlag(after, PROGRESS_SET_128, kReplayProgressFlag, kept);
  return result;
}

bool EndsSequence(int32_t result) { return result == kFrameSoftReset || result == kFrameQuit || result < 0; }

}  // namespace

// ------------------------------------------------------- the run functions ---

int32_t HostDemoEventFrame(CDemoEventFrame* frame, uint32_t modeFlagsB) {
  StartThreadRegisterStg(frame);
  // After the scene's set-up, which must not see them yet.
  GetGameModeState()->flagsB.fetch_or(modeFlagsB, std::memory_order_relaxed);
  const int32_t result = RunFrame(GetGameSystem(), frame);
  EndDemoEventFrame(frame);
  return result;
}

bool RunDemoEventFrame(const int32_t officerLists[kDemoRunSequence][kDemoRunOfficers],
                       const int32_t demoIds[kDemoRunSequence], bool replayOption, DemoFrameHost host) {
  int32_t last = kFrameResultNone;
  for (int32_t i = 0; i < kDemoRunSequence; ++i) {
    const int32_t id = demoIds[i];
    if (id < 0 || id > kLastDemoRunId) continue;
    last = RunOneFrame(id, officerLists[i], replayOption, kModeBDemoRun | kModeBGallerySequence, host);
    // A frame the heap could not hold ends the run as a failure: the
    // sequence would otherwise skip a scene without telling anyone.
    if (EndsSequence(last)) {
      FinishRun();
      return false;
    }
  }
  FinishRun();
  return last == kDemoFrameEnded;
}

bool RunOneDemoEventFrame(uint32_t demoId, const int32_t officerIds[kDemoRunOfficers], bool replayOption,
                          DemoFrameHost host) {
  if (demoId > static_cast<uint32_t>(kLastDemoRunId)) return false;
  const int32_t result = RunOneFrame(static_cast<int32_t>(demoId), officerIds, replayOption, kModeBDemoRun, host);
  FinishRun();
  return result == kDemoFrameEnded;
}

// ----------------------------------------------------- the frame's start and end ---

void StartThreadRegisterStg(CDemoEventFrame* frame) {
  static SceneControlBlock control{};
  frame->InitScene(&control);
  Character::RestoreDefaults(GetCharacterTable());
  // The loading window is made (once) before the scene's set-up; while it
  // exists a newly chosen loading picture covers the screen as the scene
  // loads on the main thread.
  if (CreateLoadingWindow() != nullptr) {
    if (LoadingRecord* record = GetLoadingRecord()) {
      DrawLoadingScreen(record);
    } else {
      DrawLoadingPicture();
    }
  }
  frame->SetUpScene();
  if (const GameSystem* system = GetGameSystem(); system != nullptr && system->IsQuitting()) return;
  frame->CreateSceneLock();
  frame->stageWorker.Start(&ThreadRegisterStg, kStageWorkerPriority, kStageWorkerStack, kStageWorkerName);
  frame->ClearChannels();
  ResetDemoFramePads();
  frame->SetSceneState(kDemoFrameLoading);
  frame->SetWorkerSceneState(kDemoFrameLoading);
  GameModeState* state = GetGameModeState();
  state->flagsA.fetch_or(kDemoModeSceneRunning, std::memory_order_relaxed);
  state->flagsB.fetch_or(kDemoModeSceneRunning, std::memory_order_relaxed);
}

void EndDemoEventFrame(CDemoEventFrame* frame) {
  // A job still on reader 0 is waited for, not cut: it writes into the
  // scene the release below frees.
  DrainBackReads(0, &DemoSceneLoadJob, &DemoEntryLoadJob);
  frame->SceneUnload();
  frame->SceneFlush();
  frame->SceneRelease();
  // The stage worker reads nothing the release freed; it stops after it.
  // The scene lock goes with the frame.
  frame->stageWorker.Stop();
  CloseLoadingWindow();
  Character::RestoreDefaults(GetCharacterTable());
  frame->flags &= ~kFrameFlagScene;
  GetGameModeState()->flagsB.fetch_and(~kDemoModeSceneRunning, std::memory_order_relaxed);
}

// ---------------------------------------------------------- the battle request ---

void FillDemoBattleRequest(int32_t demoId, const int32_t officerIds[kDemoRunOfficers]) {
  const int32_t season = GetSeason();
  BattleRequest* request = ResetBattleRequest();
  request->requestKind = kDemoRequestKind;
  request->pendingFlag = 0;
  request->timeLimitSeconds = -1;
  request->influenceIndex = static_cast<int16_t>(demoId);
  for (int32_t k = 0; k < kDemoRunOfficers; ++k) {
    const int32_t officer = officerIds[k];
    request->entryOfficers[k] = static_cast<int16_t>(officer >= 0 && officer <= kLastCastOfficer ? officer : -1);
    request->entryOfficersB[k] = -1;
  }
  const int32_t stage = demoId >= 0 && demoId <= kLastDemoRunId ? GetDemoParamWord(GetDemoParamBlock(), demoId) : -1;
  request->stageId = static_cast<int16_t>(stage);
  const StageInfoRecord* first = GetStageInfoRecord(GetStageInfoTable(), 0);
  const int32_t variant = first != nullptr ? first->bytes16[0] : -1;
  request->environmentRow = static_cast<int16_t>(variant >= 0 && variant <= kLastVariant ? variant : -1);
  request->season = static_cast<int16_t>(season);
  request->battleLevel = kDemoDifficulty;
  request->seed = static_cast<int32_t>(RandomInt(kDemoSeedRange));
}
