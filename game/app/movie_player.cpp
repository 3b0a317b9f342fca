/*
 * Plays a movie file through a filter graph, with a slot holding the player and the bytes that
 * tell how far it has come. The expected order is create, open, start, stop, destroy: opening
 * builds the graph and sets the opened byte, without which starting does nothing, and destroying
 * stops the movie first if that has not happened. Control calls write the player's state directly,
 * while the end of the movie is noticed only when the event queue is polled, so callers must keep
 * querying the state for a movie to finish or loop.
 */
#include "game/app/movie_player.h"

#include <cmath>
#include <cstdio>

#include "engine/core/memory/program_heap.h"
#include "game/app/display_modes.h"
#include "game/app/frame_runner.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/video_texture_renderer.h"
#include "game/data/state/game_progress_data.h"
#include "pf/os/file.h"
#include "pf/os/time.h"

using pf::E_FAIL;
using pf::HResult;
using pf::S_OK;
namespace movie = pf::movie;

namespace {

// "MovieMode" 2: movies are switched off.
bool MoviesOff() { return GetGameSettings().movieMode.load(std::memory_order_relaxed) == kMovieModeOff; }

// Drops one reference and clears the pointer, so a second call on the same member does nothing.
template <typename T>
void ReleaseInterface(T** p) {
  if (*p != nullptr) (*p)->Release();
  *p = nullptr;
}

// The rectangle the movie fills: the configured screen's width and its
// render height, the game picture's own size. Not the back buffer's: a
// resolution whose picture is shorter than the screen (1280 x 1024 draws
// 720 lines) would stretch the movie over the letterbox bands.
void ScreenSize(int64_t* width, int64_t* height) {
  *width = GetScreenWidth();
  *height = GetRenderHeight();
}

// 100 ns units per second.
constexpr double kTimeUnits = 10'000'000.0;

}  // namespace

// -------------------------------------------------------------------- the slot ---

MovieSlot& GetMovieSlot() {
  static MovieSlot slot;
  return slot;
}

// ----------------------------------------------------------------------- files ---

bool FormatMoviePath(int32_t movie, char* path, uint32_t size) {
  // A number out of range falls back to movie 0. For movie 7 in mode 0 the pattern gives
  // ./RES/H00007.bin; any other mode picks the M files.
  if (movie < 0 || movie >= kMovieCount) movie = 0;
  const char* pattern =
      GetGameSettings().movieMode.load(std::memory_order_relaxed) == 0 ? "%s/RES/H%05d.bin" : "%s/RES/M%05d.bin";
  const int written = std::snprintf(path, size, pattern, ".", movie);
  // snprintf returns the length without the terminator, so a result equal to the size is already
  // cut off: that 16-character path needs 17 bytes. A cut path is emptied rather than handed on.
  if (written < 0 || static_cast<uint32_t>(written) >= size) {
    if (size > 0) path[0] = '\0';
    return false;
  }
  return true;
}

// Tests the file by opening it. With movies switched off, an existing file is still recorded as
// seen and the answer is false, so this query can change the progress data.
bool IsMovieAvailable(int32_t movie) {
  char path[kMoviePathChars];
  if (!FormatMoviePath(movie, path, sizeof(path))) return false;
  std::FILE* file = pf::os::FOpen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  if (MoviesOff()) {
    MarkMovieSeen(movie);
    return false;
  }
  return true;
}

void MarkMovieSeen(int32_t movie) {
  GameProgressData* table = GetGameProgressData();
  SetMovieFlag(SelectProgressCopy(table, false), movie);
  SetMovieFlag(SelectProgressCopy(table, true), movie);
}

// ------------------------------------------------------------------- lifecycle ---

void InitMoviePlayer(MoviePlayer* player) { *player = MoviePlayer{}; }

// Does nothing while a player exists, which keeps the bytes of a movie in use intact.
void CreateMoviePlayer(MovieSlot& slot) {
  if (MoviesOff() || slot.player != nullptr) return;
  // The slot's bytes describe this player's movie only: a previous movie's
  // stop would otherwise end the next one at once.
  slot.opened = 0;
  slot.started = 0;
  slot.stopped = 0;
  slot.released = 0;
  slot.player = NewOnProgramHeap<MoviePlayer>();
  if (slot.player != nullptr) InitMoviePlayer(slot.player);
}

HResult BuildMovieGraph(MoviePlayer* player, const char* path, float framesPerSecond) {
  if (player == nullptr || path == nullptr) return pf::E_POINTER;
  // A second build on one player starts from nothing.
  ReleaseMovieGraph(player);
  ReleaseInterface(&player->renderer);
  player->state = MOVIE_STATE_BUILT;
  HResult hr = movie::CPlayer::Create(&player->graph);
  if (pf::Failed(hr)) {
    player->graph = nullptr;
    return hr;
  }
  CVideoTextureRenderer* renderer = CVideoTextureRenderer::Create();
  if (renderer == nullptr) {
    ReleaseMovieGraph(player);
    return pf::E_OUTOFMEMORY;
  }
  // Two references: the player's own keeps the renderer beyond ReleaseMovieGraph, until the next
  // build or the destruction; the filter's goes with the graph.
  player->renderer = renderer;
  player->rendererFilter = renderer;
  renderer->AddRef();
  hr = player->graph->AddVideoRenderer(renderer, "VideoTextureRenderer");
  if (pf::Succeeded(hr)) hr = player->graph->OpenSource(path);
  if (pf::Succeeded(hr)) {
    hr = player->graph->RenderOutput(movie::kPinOutput);
    // A file whose pictures and sound come on two pins: render the whole
    // file, its sound at full volume.
    if (hr == movie::VFW_E_NOT_FOUND) {
      hr = player->graph->RenderOutput(nullptr);
      if (pf::Succeeded(hr)) player->graph->SetVolume(movie::kVolumeFull);
    }
  }
  if (pf::Failed(hr)) {
    ReleaseMovieGraph(player);
    return hr;
  }
  // These are further views of the same graph object, each with its own reference because
  // ReleaseMovieGraph releases each separately.
  player->control = player->graph;
  player->control->AddRef();
  player->seeking = player->graph;
  player->seeking->AddRef();
  uint32_t capabilities = 0;
  player->seeking->GetCapabilities(&capabilities);
  player->events = player->graph;
  player->events->AddRef();

  player->framesPerSecond = framesPerSecond;
  player->width = renderer->GetVideoWidth();
  player->height = renderer->GetVideoHeight();
  // A height of 0 would make the aspect division meaningless; 1280 x 720 stands in, giving about
  // 1.78.
  if (player->height == 0) {
    player->width = 1280;
    player->height = 720;
  }
  player->aspect = static_cast<float>(player->width) / static_cast<float>(player->height);
  return S_OK;
}

// Stops playback before dropping the references. Works on a part-built graph too, since members
// not yet set are null, and leaves the renderer member to the caller.
void ReleaseMovieGraph(MoviePlayer* player) {
  if (player->control != nullptr) player->control->Stop();
  player->state = MOVIE_STATE_RELEASED;
  ReleaseInterface(&player->control);
  ReleaseInterface(&player->events);
  ReleaseInterface(&player->seeking);
  ReleaseInterface(&player->graph);
  ReleaseInterface(&player->rendererFilter);
}

void OpenMovie(MovieSlot& slot, int32_t movie) {
  MoviePlayer* player = slot.player;
  if (player == nullptr) return;
  MarkMovieSeen(movie);
  SetMovieVolume(player, 0);
  char path[kMoviePathChars];
  if (!FormatMoviePath(movie, path, sizeof(path))) return;
  if (pf::Failed(BuildMovieGraph(player, path, kMovieFramesPerSecond))) return;
  for (uint32_t& word : player->words) word = 0;
  // Replaces the file's picture size by the screen area to fill; the aspect keeps the file's own
  // shape.
  ScreenSize(&player->width, &player->height);
  player->graph->SetVolume(kMovieOpenVolume);
  // A true answer from the frame presenter leaves the movie unopened, and StartMovie then does
  // nothing.
  if (!PresentBlankFrames(GetGameSystem(), 1)) slot.opened = 1;
}

void DestroyMoviePlayer(MovieSlot& slot) {
  if (slot.stopped == 0) StopMovie(slot);
  slot.released = 1;
  MoviePlayer* player = slot.player;
  if (player == nullptr) return;
  ReleaseMovieGraph(player);
  ReleaseInterface(&player->renderer);
  DeleteOnProgramHeap(player);
  slot.player = nullptr;
}

// --------------------------------------------------------------------- control ---

bool WaitMovieSettled(MovieSlot& slot) {
  if (MoviesOff() || slot.player == nullptr || slot.player->control == nullptr) return false;
  HResult hr;
  // A timeout of 0 makes GetState answer at once; the loop yields the processor until the pending
  // state change has ended.
  while ((hr = slot.player->control->GetState(0, nullptr)) == pf::VFW_S_STATE_INTERMEDIATE) {
    pf::os::Sleep(0);
  }
  return hr == S_OK;
}

void StartMovie(MovieSlot& slot) {
  MoviePlayer* player = slot.player;
  if (player == nullptr || slot.opened == 0) return;
  WaitMovieSettled(slot);
  RunMovieGraph(player);
  WaitMovieSettled(slot);
  slot.started = 1;
  // Waits for the run only while the graph has not taken it: a short movie
  // may already have ended (state 0) by the first poll, and would never
  // report running again.
  for (;;) {
    PollMovieEvents(player);
    if (player->state != MOVIE_STATE_BUILT && player->state != MOVIE_STATE_PAUSED) return;
    if (PresentBlankFrames(GetGameSystem(), 1)) return;
  }
}

void StopMovie(MovieSlot& slot) {
  if (slot.player == nullptr || slot.stopped != 0) return;
  WaitMovieSettled(slot);
  StopMovieGraph(slot.player);
  WaitMovieSettled(slot);
  slot.stopped = 1;
}

// Takes at most one event, without waiting; with none queued the state stays as it was.
void PollMovieEvents(MoviePlayer* player) {
  if (player->events == nullptr) {
    player->state = MOVIE_STATE_RELEASED;
    return;
  }
  int32_t code = 0;
  intptr_t param1 = 0, param2 = 0;
  if (pf::Failed(player->events->GetEvent(&code, &param1, &param2, 0))) return;
  if (code == movie::kEcComplete) {
    if (player->looping != 0) {
      RewindMovie(player);
      RunMovieGraph(player);
    } else {
      player->state = MOVIE_STATE_STOPPED;
    }
  }
  player->events->FreeEventParams(code, param1, param2);
}

HResult RewindMovie(MoviePlayer* player) {
  if (player->seeking == nullptr) return E_FAIL;
  int64_t position = 0;
  return player->seeking->SetPositions(&position, movie::kSeekingAbsolutePositioning, nullptr,
                                       movie::kSeekingNoPositioning);
}

// The state follows the request, not its outcome: only the returned result tells of a failed Run.
// Pause and stop work alike.
HResult RunMovieGraph(MoviePlayer* player) {
  if (player->control == nullptr) return E_FAIL;
  const HResult hr = player->control->Run();
  player->state = MOVIE_STATE_RUNNING;
  return hr;
}

HResult PauseMovieGraph(MoviePlayer* player) {
  if (player->control == nullptr) return E_FAIL;
  const HResult hr = player->control->Pause();
  player->state = MOVIE_STATE_PAUSED;
  return hr;
}

HResult StopMovieGraph(MoviePlayer* player) {
  if (player->control == nullptr) return E_FAIL;
  const HResult hr = player->control->Stop();
  player->state = MOVIE_STATE_STOPPED;
  return hr;
}

int32_t MovieVolumeOfLevel(int32_t level) {
  static constexpr int32_t kLevels[15] = {-10000, -3000, -2000, -1500, -1000, -800, -600, -500,
                                          -400,   -300,  -250,  -200,  -150,  -100, -50};
  // Level 0 gives -10000 and 14 gives -50; 15 and above, and negative levels, give full volume.
  return level >= 0 && level < 15 ? kLevels[level] : movie::kVolumeFull;
}

HResult SetMovieVolume(MoviePlayer* player, int32_t level) {
  if (player == nullptr || player->graph == nullptr) return E_FAIL;
  return player->graph->SetVolume(MovieVolumeOfLevel(level));
}

HResult AddMovieAudioSource(MoviePlayer* player, const char* path) {
  // Accepted only between the build and the first run, pause or stop, since those leave the built
  // state.
  if (player == nullptr || player->state != MOVIE_STATE_BUILT || player->graph == nullptr) return E_FAIL;
  return player->graph->AddAudioSource(path);
}

// --------------------------------------------------------------------- queries ---

int32_t GetMovieFrame(MoviePlayer* player) {
  if (player == nullptr || player->seeking == nullptr) return -1;
  int64_t position = 0;
  if (pf::Failed(player->seeking->GetCurrentPosition(&position))) return -1;
  // The position is in 100 ns units: at 30 frames per second, 4,900,000 (0.49 s) gives 14.7,
  // rounded to frame 15.
  return static_cast<int32_t>(
      std::lround(static_cast<double>(position) * player->framesPerSecond / kTimeUnits));
}

int32_t GetMoviePlayState(MoviePlayer* player) {
  // Polls first, so a movie that has just ended already answers 0, the value of the default case.
  PollMovieEvents(player);
  switch (player->state) {
    case MOVIE_STATE_BUILT: return 1;
    case MOVIE_STATE_RUNNING: return 2;
    case MOVIE_STATE_PAUSED: return 4;
    case MOVIE_STATE_RELEASED: return 7;
    default: return 0;
  }
}

// False for a released player: only a stop or the movie's end counts.
bool IsMovieStopped(MoviePlayer* player) {
  PollMovieEvents(player);
  return player->state == MOVIE_STATE_STOPPED;
}
