#pragma once
// The movie screen: CMovieWindow plays one movie of the movie slot, draws
// its texture over the screen and handles pausing and skipping by pad;
// CMoviePlayFrame runs it with RunFrame; PlayMovie is what the modes call.
//
// Sections: the window, the drawing, the screen, playing a movie.
//
// Window states: 0 idle, 1 playing, 2 paused, 3 asking whether to skip,
// 4 ended. Result codes of the screen: 1 the movie played to its end (or
// never started), 2 skipped.

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame.h"
#include "game/ui/prim_quad.h"
#include "game/ui/window.h"

struct MoviePlayer;
class CVideoTextureRenderer;

enum MOVIE_WINDOW_STATE : int32_t {
  MOVIE_WINDOW_IDLE = 0,
  MOVIE_WINDOW_PLAYING = 1,
  MOVIE_WINDOW_PAUSED = 2,
  MOVIE_WINDOW_ASKING = 3,
  MOVIE_WINDOW_ENDED = 4,
};

// System texts: the line shown over the half-transparent quad, and the
// question whether to skip.
inline constexpr int32_t kMovieGuideText = 268;
inline constexpr int32_t kMovieSkipQuestionText = 1074;
// The sound effect of a skip without question.
inline constexpr int32_t kMovieSkipSound = 5;
// Skip buttons: bits of the first pad's pressed word.
inline constexpr uint32_t kMovieSkipButtons = (1u << 3) | (1u << 22);
// Frames the window stays busy after the movie was closed.
inline constexpr int32_t kMovieCloseCountdown = 3;
// Answers of the yes/no message.
inline constexpr int32_t kMessageAnswerYes = 2;
inline constexpr int32_t kMessageAnswerNo = 3;

// ------------------------------------------------------------------ the window ---

class CMovieWindow : public CWindow {
 public:
  // `owner` is the screen whose message window asks the skip question.
  // The two black quads cover the 1280 x 720 screen and start hidden.
  explicit CMovieWindow(CFrame* owner = nullptr);
  ~CMovieWindow() override = default;  // slot 0
  void Update() override;              // slot 1
  void DrawLate() override;            // slot 3
  // Slot 4: busy while the movie is started or the countdown runs.
  bool IsInTransition() override { return IsBusy(); }
  bool IsBusy() const { return started != 0 || countdown != 0; }

  // Stores the choices, clears the state and opens movie n in the slot.
  void Setup(int32_t movie, bool skippable, bool subtitles, bool pausable);
  // Resumes when paused, stops the movie; busy for the countdown more.
  void CloseMovie();
  // Pause and resume of a playing window's player: false, nothing done,
  // while the window is already paused (for PauseMovie), not paused (for
  // ResumeMovie), or ending.
  bool PauseMovie();
  bool ResumeMovie();

  int32_t movie = 0;
  uint8_t skippable = 0;
  uint8_t subtitles = 0;
  uint8_t pausable = 0;
  int32_t state = MOVIE_WINDOW_IDLE;
  uint8_t started = 0;
  uint8_t paused = 0;
  uint8_t skipped = 0;
  float elapsed = 0.0f;  // seconds played
  int32_t countdown = 0;
  // The guide line's text (system text 268) over the half-transparent
  // quad, and the opaque quad; the window's two primitive ranges. The
  // movie itself is drawn straight onto the device before the 2D flush, so
  // both stay hidden while nothing shows them: the opaque quad would cover
  // the movie.
  const char* guideText = nullptr;
  CPrimQuad dimQuad;
  CPrimQuad blackQuad;

 private:
  void AskToSkip();
  CFrame* owner_;
};

// ----------------------------------------------------------------- the drawing ---

// The movie's quad: the rectangle of the player's width and height, with
// texture coordinates up to video size / texture size. False without a
// texture.
bool GetMovieQuad(const MoviePlayer* player, const CVideoTextureRenderer* renderer,
                  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F corners[4],
                  hxgl::CDX9GraphicsDevice::S_DX9_GD_POINT_F texcoords[4]);
// With a started player: polls (a stop sets the slot's stopped byte), and
// while it runs or is paused draws the texture over the movie rectangle
// inside the renderer's lock.
void DrawMovie();

// ------------------------------------------------------------------ the screen ---

class CMoviePlayFrame : public CFrame {
 public:
  CMoviePlayFrame() = default;
  // Closes the movie, destroys the player and the window.
  ~CMoviePlayFrame() override;
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // The window's late draw, then the 2D draw list.
  void Draw() override;

  // Makes the window when missing, sets it up, plays: false when the
  // program heap had no room for the window.
  bool Setup(int32_t movie, bool skippable, bool subtitles, bool pausable);
  // Destroys the window (closing its movie) and the player.
  void DestroyWindow();

  CMovieWindow* window = nullptr;
  int32_t movie = -1;
  uint8_t active = 1;
};

// ------------------------------------------------------------ playing a movie ---

// Plays movie n on a CMoviePlayFrame when it is available: true when the
// screen ended otherwise than by the movie's end (skipped, quit, reset).
// False at once for a movie that is missing or switched off.
bool PlayMovie(int32_t movie, bool skippable, bool confirm);
