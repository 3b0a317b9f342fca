/*
 * Plays one movie over the whole screen: PlayMovie puts a CMoviePlayFrame on the program heap,
 * runs it through RunFrame and turns its result code into a bool. The frame's window steps the
 * playing, paused, asking and ended states in Update, while DrawMovie polls the graph and draws
 * the video. The two meet in the process-wide MovieSlot: drawing sets its stopped byte, and the
 * next window Update reads it to end the movie. The player has to be created and opened before
 * StartMovie, and the movie closed before the player is destroyed.
 */
#include "game/app/movie_window.h"

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/company_logo.h"
#include "game/app/frame_runner.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/graphics_startup.h"
#include "game/app/movie_player.h"
#include "game/app/video_texture_renderer.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

namespace {

// A movie takes over from the music with a short fade.
constexpr uint32_t kMovieMusicFadeMs = 500;

// A missing pad block counts as no press.
bool SkipPressed() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr && (pads->pads[0].pressed & kMovieSkipButtons) != 0;
}

MoviePlayer* Player() { return GetMovieSlot().player; }

}  // namespace

// -------------------------------------------------------------------- the window ---

void CMovieWindow::Setup(int32_t n, bool skip, bool withSubtitles, bool pause) {
  movie = n;
  skippable = skip ? 1 : 0;
  subtitles = withSubtitles ? 1 : 0;
  pausable = pause ? 1 : 0;
  state = MOVIE_WINDOW_IDLE;
  started = 0;
  paused = 0;
  skipped = 0;
  elapsed = 0.0f;
  countdown = 0;
  guideText = GetSystemText(kMovieGuideText);
  MovieSlot& slot = GetMovieSlot();
  // OpenMovie works on the slot's player, so the player has to be there first; a player that
  // already exists is kept.
  CreateMoviePlayer(slot);
  OpenMovie(slot, n);
}

bool CMovieWindow::PauseMovie() {
  MoviePlayer* player = Player();
  // The started test keeps a movie that never ran, or was closed already, from being marked as
  // paused.
  if (player == nullptr || paused != 0 || state == MOVIE_WINDOW_ENDED || started == 0) return false;
  PauseMovieGraph(player);
  paused = 1;
  return true;
}

bool CMovieWindow::ResumeMovie() {
  MoviePlayer* player = Player();
  if (player == nullptr || paused == 0 || state == MOVIE_WINDOW_ENDED) return false;
  RunMovieGraph(player);
  paused = 0;
  return true;
}

void CMovieWindow::CloseMovie() {
  if (paused != 0) {
    if (MoviePlayer* player = Player()) RunMovieGraph(player);
    paused = 0;
  }
  StopMovie(GetMovieSlot());
  started = 0;
  // With started cleared, the countdown alone keeps IsBusy true. When Update closes the movie, its
  // last line already takes 3 to 2; the next Update leaves 1 and the one after leaves 0, which is
  // when the screen stores its result.
  countdown = kMovieCloseCountdown;
}

void CMovieWindow::AskToSkip() {
  PauseMovie();
  if (owner_ == nullptr) {
    // Nobody to ask: the pause alone.
    state = MOVIE_WINDOW_PAUSED;
    return;
  }
  owner_->OpenMessage(GetSystemText(kMovieSkipQuestionText), 1, 0, nullptr);
  // Cleared after opening, so that a yes or no left from an earlier message is not taken as the
  // answer to this one.
  owner_->CurrentMessageWindow().result = 0;
  state = MOVIE_WINDOW_ASKING;
}

void CMovieWindow::Update() {
  const MovieSlot& slot = GetMovieSlot();
  switch (state) {
    case MOVIE_WINDOW_PLAYING:
      // The end is tested before the pad, so a press in the frame that finds the movie stopped
      // does not count as a skip.
      if (slot.started != 0 && (slot.stopped != 0 || slot.released != 0)) {
        CloseMovie();
        state = MOVIE_WINDOW_ENDED;
        skipped = 0;
      } else if (SkipPressed() && slot.player != nullptr && GetMoviePlayState(slot.player) == 2) {
        // Both choices on: the press pauses and asks. Only pausable: it pauses, and a second press
        // resumes. Only skippable: it skips without a question. Neither: the press has no effect.
        if (pausable != 0 && skippable != 0) {
          AskToSkip();
        } else if (pausable != 0) {
          PauseMovie();
          state = MOVIE_WINDOW_PAUSED;
        } else if (skippable != 0) {
          // The step makes the skip sound sound at once.
          PlaySe(kMovieSkipSound, nullptr, 0, 1.0f, 0.0f, 0.0f);
          StepSoundDevice();
          CloseMovie();
          state = MOVIE_WINDOW_ENDED;
          skipped = 1;
        }
      }
      break;
    case MOVIE_WINDOW_PAUSED:
      if (SkipPressed()) {
        ResumeMovie();
        state = MOVIE_WINDOW_PLAYING;
      }
      break;
    case MOVIE_WINDOW_ASKING: {
      // Any result other than yes or no, such as the 0 set when the question opened, leaves the
      // movie paused and the window asking. Without an owner the answer counts as no, so the movie
      // resumes.
      const int32_t answer = owner_ != nullptr ? owner_->CurrentMessageWindow().result : kMessageAnswerNo;
      if (answer == kMessageAnswerYes) {
        owner_->CloseMessage(false);
        CloseMovie();
        state = MOVIE_WINDOW_ENDED;
        skipped = 1;
      } else if (answer == kMessageAnswerNo) {
        if (owner_ != nullptr) owner_->CloseMessage(false);
        ResumeMovie();
        state = MOVIE_WINDOW_PLAYING;
      }
      break;
    }
    default: break;
  }
  // The subtitles follow the current frame here once they exist.
  if (started != 0 && paused == 0) {
    // Ticks are sixtieths of a second: a frame of 2 ticks adds about 0.033. The clock stands still
    // while the window is paused or the movie is closed.
    elapsed += static_cast<float>(GetCurrentTicksPerFrame()) / 60.0f;
  }
  if (countdown > 0) --countdown;
}

CMovieWindow::CMovieWindow(CFrame* owner) : owner_(owner) {
  // Untextured: shader mode 3 draws the vertex colour alone.
  for (CPrimQuad* quad : {&dimQuad, &blackQuad}) {
    quad->SetRect(0.0f, 0.0f, 1280.0f, 720.0f);
    quad->header = WithShaderMode(quad->header, 3);
    quad->SetHidden(true);
  }
  dimQuad.SetColour(ToLinearColor(0, 0, 0, 128));
  blackQuad.SetColour(ToLinearColor(0, 0, 0, 255));
}

void CMovieWindow::DrawLate() {
  DrawMovie();
  // The half-transparent quad with the guide line, then the opaque quad.
  PushDrawEntry(&dimQuad, &dimQuad + 1, kDrawLayerAll);
  PushDrawEntry(&blackQuad, &blackQuad + 1, kDrawLayerAll);
}

// ------------------------------------------------------------------- the drawing ---

bool GetMovieQuad(const MoviePlayer* player, const CVideoTextureRenderer* renderer,
                  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F corners[4],
                  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F texcoords[4]) {
  float u = 0.0f, v = 0.0f;
  // On false the caller's arrays are left unwritten. The rectangle uses the player's size, which
  // is the screen's once the movie is opened, so the video is stretched to it; u and v cut off the
  // unused part of the texture. A 640 x 480 video in a 1024 x 512 texture would give u 0.625 and v
  // 0.9375.
  if (player == nullptr || renderer == nullptr || !renderer->GetVideoTexExtent(&u, &v)) return false;
  const float w = static_cast<float>(player->width);
  const float h = static_cast<float>(player->height);
  // Top-left, top-right, bottom-left, bottom-right.
  corners[0] = {0.0f, 0.0f};
  corners[1] = {w, 0.0f};
  corners[2] = {0.0f, h};
  corners[3] = {w, h};
  texcoords[0] = {0.0f, 0.0f};
  texcoords[1] = {u, 0.0f};
  texcoords[2] = {0.0f, v};
  texcoords[3] = {u, v};
  return true;
}

void DrawMovie() {
  MovieSlot& slot = GetMovieSlot();
  MoviePlayer* player = slot.player;
  if (player == nullptr || slot.started == 0) return;
  PollMovieEvents(player);
  // Each poll takes one event, so a draw handles up to two. A stop found by the second poll ends
  // this draw below and reaches the slot's byte on the next one.
  if (player->state == MOVIE_STATE_STOPPED) slot.stopped = 1;
  PollMovieEvents(player);
  if (player->state != MOVIE_STATE_RUNNING && player->state != MOVIE_STATE_PAUSED) return;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  CVideoTextureRenderer* renderer = player->renderer;
  if (device == nullptr || renderer == nullptr || !device->Begin2D()) return;
  // A failed lock only leaves the picture out for this frame; End2D still has to close the Begin2D
  // that succeeded above.
  if (LockMovieRenderer(renderer) == pf::S_OK) {
    hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F corners[4], texcoords[4];
    if (GetMovieQuad(player, renderer, corners, texcoords)) {
      const hxgl::S_DX9_GD_COLOR white[4] = {
          {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
      device->SetBatchMode(nullptr, 1);  // the texture times white
      device->SetTexture(0, &renderer->GetTexture()->slot);
      device->DrawQuad(corners, texcoords, white, 0.0f);
      // Drawn before the lock is left: the streaming thread may write the
      // texture again as soon as it is.
      device->FlushBatch();
      device->SetTexture(0, nullptr);
    }
    UnlockMovieRenderer(renderer);
  }
  device->End2D();
}

// -------------------------------------------------------------------- the screen ---

bool CMoviePlayFrame::Setup(int32_t n, bool skippable, bool subtitles, bool pausable) {
  if (window == nullptr) window = NewOnProgramHeap<CMovieWindow>(this);
  if (window == nullptr) return false;
  movie = n;
  window->Setup(n, skippable, subtitles, pausable);
  // The window's own Setup leaves it idle, and in that state Update would look at neither the
  // movie's end nor the pad.
  window->state = MOVIE_WINDOW_PLAYING;
  MovieSlot& slot = GetMovieSlot();
  StartMovie(slot);
  // A movie that never started leaves the window idle, so the screen ends
  // at once.
  window->started = slot.started;
  return true;
}

void CMoviePlayFrame::Update() {
  if (window == nullptr) {
    // Without a window the screen ends at once with 2, which PlayMovie reports as true.
    resultCode.store(2);
    return;
  }
  window->Update();
  if (!window->IsBusy()) resultCode.store(window->skipped != 0 ? 2 : 1);
}

void CMoviePlayFrame::Draw() {
  if (window != nullptr) window->DrawLate();
  // Nothing draws the 2D primitives yet: the ranges are only taken off.
  Flush2DDrawList(kDrawLayerAll);
}

void CMoviePlayFrame::DestroyWindow() {
  // Closing needs the player, since it resumes a paused graph and stops it, so it comes before the
  // player is destroyed.
  if (window != nullptr) window->CloseMovie();
  DestroyMoviePlayer(GetMovieSlot());
  DeleteOnProgramHeap(window);
  // PlayMovie calls this and the destructor calls it again; the null keeps the second call from
  // closing a window already freed.
  window = nullptr;
}

CMoviePlayFrame::~CMoviePlayFrame() { DestroyWindow(); }

// -------------------------------------------------------------- playing a movie ---

bool PlayMovie(int32_t n, bool skippable, bool confirm) {
  // With movies off the opening's first movie gives way to the two company
  // logos; how they ended does not matter to the caller.
  if (n == 0 && GetGameSettings().movieMode.load(std::memory_order_relaxed) == kMovieModeOff) {
    RunCompanyLogo(1);
    RunCompanyLogo(0);
    return false;
  }
  // The check comes before the music is stopped, so a missing movie leaves the music playing. With
  // movies off, a movie other than 0 still gets this far and is counted as seen.
  if (!IsMovieAvailable(n)) return false;
  StopBgm(kMovieMusicFadeMs);
  CMoviePlayFrame* frame = NewOnProgramHeap<CMoviePlayFrame>();
  if (frame == nullptr) return false;
  GameSystem* system = GetGameSystem();
  // If the window cannot be made, the result stays 1 and the caller gets false, as for a movie
  // played to its end.
  int32_t result = 1;
  if (frame->Setup(n, skippable, true, confirm)) result = RunFrame(system, frame);
  frame->DestroyWindow();
  DeleteOnProgramHeap(frame);
  PresentBlankFrames(system, 2);
  return result != 1;
}
