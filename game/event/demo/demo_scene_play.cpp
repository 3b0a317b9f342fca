/*
 * Steps a playing event scene and handles the skip question over it. UpdateDemoPlaying plays the
 * entry and its subtitle at the stored position, then advances the position, applies the cuts and
 * looks at the skip button and the end fade. Opening the question moves control to
 * UpdateDemoSkipConfirm, which either returns to playing or ends the entry. SetDemoFrameRateStep
 * brackets this by switching the frame rate before an entry and restoring it afterwards.
 */
#include "game/event/demo/demo_scene_play.h"

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/ui/subtitle.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/voice_manager.h"

namespace {

constexpr uint32_t kSkipButton = 0x8;
constexpr int32_t kSkipAnswerYes = 2;
constexpr int32_t kSkipAnswerNo = 3;
constexpr int32_t kSkipQuestionClosed = -1;
// The realm player's first-cast wait keeps the camera for itself.
constexpr int32_t kRealmWaitFirstCast = 4;
constexpr int32_t kSkipStopSecondMs = 500;
constexpr float kEndFadeSeconds = 0.5f;
constexpr float kEndFadeLead = 60.0f;
constexpr float kShortEndFadeLead = 30.0f;
// Two ticks per frame, which with the halving of playStep moves the play position by one unit each
// frame.
constexpr int32_t kDemoFramesPerSecondTicks = 2;

float FrameTicks() { return static_cast<float>(GetCurrentTicksPerFrame()); }

bool SkipPressed() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr && (pads->pads[0].pressed & kSkipButton) != 0;
}

// Demos 24 to 26 fade out over their last 30 frames, the others over 60.
float EndFadeLead(int32_t demoId) { return demoId >= 24 && demoId <= 26 ? kShortEndFadeLead : kEndFadeLead; }

// The play position is left alone, so the entry goes on from where the question stopped it.
void ResumePlay(DemoEventScene* scene) {
  scene->playStep = FrameTicks();
  ResumeDemoSounds();
  scene->state = kDemoScenePlaying;
}

}  // namespace

void UpdateDemoPlaying(DemoEventScene* scene, IDemoEntryHost* host) {
  DemoSceneEntry* entry = DemoSceneCurrentEntry(scene);
  if (entry == nullptr) return;
  const float t = scene->playPosition;
  // When the entry reports its end, the position is not advanced and neither cuts, skip button nor
  // fade are looked at.
  if (!PlayDemoEntry(entry, t, scene->playStep / 2.0f, host)) {
    scene->state = kDemoSceneEntryEnded;
    return;
  }
  if (CSubtitle* subtitle = scene->subtitles[scene->currentEntry]) {
    subtitle->Update(t, scene->playStep / 2.0f, DemoGalleryReplay != 0);
  }
  // Renewed only after the entry and subtitle have used the old step. With 2 ticks per frame,
  // position 100 becomes 101.
  scene->playStep = FrameTicks();
  scene->playPosition = t + scene->playStep / 2.0f;
  // Cuts may move the position or end the entry, so they come before the skip and fade tests that
  // read both.
  ApplyDemoSceneCuts(scene, scene->playStep / 2.0f);
  // A cut that ended the entry leaves nothing to skip.
  if (scene->state == kDemoScenePlaying && scene->skipOff == 0 && SkipPressed()) {
    GetDemoServices().openSkipQuestion();
    PauseDemoSounds();
    scene->state = kDemoSceneSkipQuestion;
  }
  const float lead = EndFadeLead(scene->entryDemoIds[scene->currentEntry]);
  // With an end at 900 the fade starts once the position passes 840, or 870 for demos 24 to 26.
  // The active test keeps a running fade from being started again on each following frame.
  if (entry->endPosition - lead < scene->playPosition && gDemoFade != nullptr && !IsDemoFadeActive()) {
    gDemoFade->Start(kEndFadeSeconds);
  }
}

void UpdateDemoSkipConfirm(DemoEventScene* scene, IDemoEntryHost* host) {
  if (scene == nullptr) return;
  const DemoServices& services = GetDemoServices();
  const int32_t answer = services.skipQuestionAnswer();
  if (answer == kSkipQuestionClosed) {
    ResumePlay(scene);
    return;
  }
  if (answer == kSkipAnswerNo) {
    ResumePlay(scene);
    services.closeSkipQuestion();
    return;
  }
  // Any other answer means none has been given yet; the state stays and the next call asks again.
  if (answer != kSkipAnswerYes) return;
  if (gDemoFade != nullptr) gDemoFade->Start(0.0f);
  // UpdateDemoPlaying ignores the skip button while this is set.
  scene->skipOff = 1;
  if (host != nullptr) host->StopSecondBgm(kSkipStopSecondMs);
  DemoSceneEntry* entry = DemoSceneCurrentEntry(scene);
  if (entry != nullptr) scene->playPosition = entry->endPosition;
  StopDemoEntry(entry, host);
  if (services.realmRequestState() != kRealmWaitFirstCast) services.restorePlayerView();
  if (DemoGalleryReplay == 0) services.pauseSe(false);
  scene->state = kDemoSceneEntryEnded;
  services.closeSkipQuestion();
}

void PauseDemoSounds() {
  GetDemoServices().pauseSe(true);
  if (CBGMManager* bgm = GetBgmManager()) bgm->Pause();
  PauseVoicePlayer(true);
}

void ResumeDemoSounds() {
  GetDemoServices().pauseSe(false);
  if (CBGMManager* bgm = GetBgmManager()) bgm->Resume();
  PauseVoicePlayer(false);
}

void SetDemoFrameRateStep(DemoEventScene* scene) {
  if (scene == nullptr) return;
  if (scene->state == kDemoSceneReady) {
    // Must be read before SetFrameRate changes it; the second branch restores the rate from this
    // value.
    scene->savedTickDivisor = GetCurrentTicksPerFrame();
    SetFrameRate(kDemoFramesPerSecondTicks);
    scene->playPosition = 0.0f;
    scene->playStep = 2.0f;
    scene->state = kDemoSceneStarting;
  } else if (scene->state == kDemoSceneRestoreRate) {
    SetFrameRate(scene->savedTickDivisor);
    scene->state = kDemoSceneWaitJob;
  }
}
