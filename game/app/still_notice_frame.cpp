#include "game/app/still_notice_frame.h"

// Sections: the program-wide picture, the window, the screen, the run.

#include <atomic>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr uint32_t kStillMusicFadeMs = 500;
constexpr float kStillFadeInSeconds = 0.5f;
constexpr float kStillFadeOutSeconds = 1.0f;
// Part-window motions: fade in on opening, fade out on closing.
constexpr int32_t kMotionFadeIn = 0;
constexpr int32_t kMotionFadeOut = 1;
constexpr int32_t kBlankPictures = 2;

// Written by the reader's job, read and given back by the stepping thread.
std::atomic<int32_t> g_stillId{kNoStillPicture};
std::atomic<hxgl::CDX9TexContext*> g_stillTexture{nullptr};
// The id the context (or the failure) came from: a read an earlier notice
// left running finishes under the next notice's request.
std::atomic<int32_t> g_stillTextureId{kNoStillPicture};

void DropStillTexture() {
  hxgl::CDX9TexContext* context = g_stillTexture.exchange(nullptr);
  hxgl::HoldTexContext(&context, nullptr);
}

}  // namespace

// ----------------------------------------------------- the program-wide picture ---

int32_t GetStillNoticeId() { return g_stillId.load(); }
hxgl::CDX9TexContext* GetStillNoticeTexture() { return g_stillTexture.load(); }

void LoadStillPicture() {
  const int32_t id = g_stillId.load();
  hxgl::CDX9TexContext* context = LoadTextureFromMemory(id);
  g_stillTextureId.store(id);
  // A context the stepping side has not taken back yet would be lost:
  // the newer read replaces it.
  hxgl::CDX9TexContext* old = g_stillTexture.exchange(context);
  hxgl::HoldTexContext(&old, nullptr);
}

// ------------------------------------------------------------------ the window ---

void CStillNoticeWin::SetPicture(hxgl::CDX9TexContext* context) { textures = context; }

void CStillNoticeWin::ResetTimer() {
  timer = 0;
  callbackDone = 0;
}

void CStillNoticeWin::OnUpdate() {
  timer += GetStepTicks();
  if (timer >= kStillNoticeShowTicks && callbackDone == 0) {
    callbackDone = 1;
    CallWindowCallback(this);
  }
}

void CStillNoticeWin::OnDraw() {
  picture.texture = textures != nullptr && textures->GetSlotCount() > 0 ? textures->GetSlot(0) : nullptr;
  picture.u0 = picture.v0 = 0.0f;
  picture.u1 = picture.v1 = 1.0f;
  picture.x0 = picture.y0 = 0.0f;
  picture.x1 = kStillPictureWidth;
  picture.y1 = kStillPictureHeight;
  PushDrawEntry(&picture, &picture + 1, kDrawLayerAll);
}

void CStillNoticeWin::ResetForReuse() {
  Release();
  state = kWindowIdle;
  motion = kWindowNoMotion;
  counter = 0;
  duration = 0;
  dimCounter = 0;
  dimKind = kNormal;
  ResetTimer();
}

// ------------------------------------------------------------------ the screen ---

void StartStillNotice(CStillNoticeFrame* screen, int32_t stillId) {
  if (screen == nullptr) return;
  screen->ResetMessageState(true);
  // A context an earlier notice left would pass for this one's picture.
  CancelBackRead(kStillNoticeReader, &LoadStillPicture);
  DropStillTexture();
  // The id is in place before the reader can run the job.
  g_stillId.store(stillId);
  RequestBackRead(kStillNoticeReader, &LoadStillPicture, nullptr, kStillNoticeReadPriority);
  screen->state = kStillLoading;
  if (IsBgmPlaying()) StopBgm(kStillMusicFadeMs);
}

bool PollStillPicture(CStillNoticeFrame* screen) {
  const uint32_t read = GetBackReadResult(kStillNoticeReader, &LoadStillPicture);
  if (read == kBackReadQueued || read == kBackReadRunning) return false;
  const bool ran = read == kBackReadDone;
  if (ran) CancelBackRead(kStillNoticeReader, &LoadStillPicture);
  if (g_stillTextureId.load() != g_stillId.load()) {
    // The read that finished was an earlier notice's, still running when
    // this one asked (a running job is not queued twice): its picture is
    // not this notice's, so read again.
    DropStillTexture();
    if (ran && RequestBackRead(kStillNoticeReader, &LoadStillPicture, nullptr, kStillNoticeReadPriority)) return false;
  } else if (g_stillTexture.load() != nullptr) {
    return true;
  }
  // No picture will come: a failed read, or a request the reader dropped
  // (all slots taken, or a stop). Waiting would hold the screen for good.
  screen->resultCode.store(kStillNoticeFailed);
  return false;
}

void StillTimeoutCallback(void* object) {
  auto* screen = static_cast<CStillNoticeFrame*>(object);
  if (screen == nullptr) return;
  ClosePartWindow(&screen->window, kMotionFadeOut, false);
  if (GetScreenFade() != nullptr) SetFadeOut(kStillFadeOutSeconds);
  screen->state = kStillTimedOut;
}

void CStillNoticeFrame::Update() {
  switch (state) {
    case kStillLoading:
      if (!PollStillPicture(this)) return;
      window.ResetForReuse();
      window.SetPicture(g_stillTexture.load());
      SetWindowCallback(&window, this, &StillTimeoutCallback);
      AttachWindow(&window);
      if (GetScreenFade() != nullptr) SetFadeIn(kStillFadeInSeconds);
      state = kStillShowing;
      OpenPartWindow(&window, kMotionFadeIn, false);
      openFlags[0] = openFlags[1] = 0;
      return;
    case kStillTimedOut:
      if (!IsFadeDone()) return;
      SetPartWindowShown(&window, false);
      state = kStillClosing;
      return;
    case kStillClosing:
      if (!IsPartWindowShown(&window)) resultCode.store(kStillNoticeShown);
      return;
    default: return;
  }
}

void ReleaseStillNotice(CStillNoticeFrame* screen) {
  if (screen == nullptr) return;
  screen->DetachWindow(&screen->window);
  CancelBackRead(kStillNoticeReader, &LoadStillPicture);
  screen->window.SetPicture(nullptr);
  screen->window.picture.texture = nullptr;
  DropStillTexture();
  screen->ResetMessageState(false);
}

// --------------------------------------------------------------------- the run ---

int32_t RunStillNoticeScreen(int32_t stillId) {
  auto* screen = NewOnProgramHeap<CStillNoticeFrame>();
  if (screen == nullptr) return -1;
  GameSystem* system = GetGameSystem();
  StartStillNotice(screen, stillId);
  const int32_t result = RunFrame(system, screen);
  ReleaseStillNotice(screen);
  DeleteOnProgramHeap(screen);
  PresentBlankFrames(system, kBlankPictures);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  return result;
}
