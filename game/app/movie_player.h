#pragma once
// The movie player: one filter graph at a time (held by the process-wide
// MovieSlot) that decodes movie n of the "RES" folder into the
// CVideoTextureRenderer's texture.
//
// Sections: the player and the slot, files, lifecycle, control, queries.
//
// Every operation runs on the thread that steps the movie screen. With
// "MovieMode" 2 movies are off: no player is created, and every operation
// on the slot then finds none and returns at once.

#include <cstdint>

#include "pf/movie.h"

class CVideoTextureRenderer;

// ---------------------------------------------------- the player and the slot ---

enum MOVIE_STATE : int32_t {
  MOVIE_STATE_STOPPED = 0,  // stopped, or played to its end
  MOVIE_STATE_BUILT = 1,
  MOVIE_STATE_RUNNING = 2,
  MOVIE_STATE_PAUSED = 3,
  MOVIE_STATE_RELEASED = 4,
};

inline constexpr int32_t kMovieCount = 10;
inline constexpr float kMovieInitFramesPerSecond = 30.0f;
inline constexpr float kMovieFramesPerSecond = 59.94f;
// Hundredths of a decibel: the graph's volume once a movie is opened.
inline constexpr int32_t kMovieOpenVolume = -800;
inline constexpr uint32_t kMoviePathChars = 260;

struct MoviePlayer {
  int32_t state = MOVIE_STATE_RELEASED;
  // The graph and the three interfaces taken from it each hold their own
  // reference (one object in the platform layer).
  pf::movie::CPlayer* graph = nullptr;
  pf::movie::CPlayer* control = nullptr;
  pf::movie::CPlayer* seeking = nullptr;
  pf::movie::CPlayer* events = nullptr;
  pf::movie::CBaseVideoRenderer* rendererFilter = nullptr;  // one added reference
  CVideoTextureRenderer* renderer = nullptr;                // the object's own reference
  float framesPerSecond = kMovieInitFramesPerSecond;
  uint32_t words[4] = {};
  // The video's size from the renderer, then the screen's once opened.
  int64_t width = 0;
  int64_t height = 0;
  float aspect = 0.0f;
  uint8_t looping = 0;  // a finished movie is rewound and run again
};

struct MovieSlot {
  MoviePlayer* player = nullptr;
  uint8_t opened = 0;    // OpenMovie built the graph
  uint8_t started = 0;   // StartMovie ran it
  uint8_t stopped = 0;   // stopped or finished
  uint8_t released = 0;  // the player was destroyed
};

// The process's slot.
MovieSlot& GetMovieSlot();

// -------------------------------------------------------------------- files ---

// Movie n (0..9, any other number is 0) as "%s/RES/H%05d.bin" for
// "MovieMode" 0 and "%s/RES/M%05d.bin" otherwise, "%s" being ".". False
// when it does not fit `size` bytes.
bool FormatMoviePath(int32_t movie, char* path, uint32_t size);
// True when movie n's file can be opened and "MovieMode" is not 2; with
// "MovieMode" 2 an existing movie counts as seen and the answer is false.
bool IsMovieAvailable(int32_t movie);
// Sets bit n of the movie set in both progress copies, each reporting its
// achievement event.
void MarkMovieSeen(int32_t movie);

// ---------------------------------------------------------------- lifecycle ---

// A player (state 4, 30 frames per second) unless "MovieMode" is 2 or a
// player exists; nothing when the program heap has no room.
void CreateMoviePlayer(MovieSlot& slot);
void InitMoviePlayer(MoviePlayer* player);
// Marks the movie seen, mutes the graph, builds it for movie n and, when
// that worked, takes the screen's size, sets the volume to -800 and shows
// one blank frame; opened when no quit was asked meanwhile.
void OpenMovie(MovieSlot& slot, int32_t movie);
// Builds the graph: the renderer, the file's reader and the connection of
// its "Output" pin (or the whole file with its sound); the first failure
// ends the build with its code, releasing what it took.
pf::HResult BuildMovieGraph(MoviePlayer* player, const char* path, float framesPerSecond);
// Stops the graph when there is one, state 4, releases every interface.
void ReleaseMovieGraph(MoviePlayer* player);
// Stops unless stopped, then releases the graph and frees the player.
void DestroyMoviePlayer(MovieSlot& slot);

// ------------------------------------------------------------------ control ---

// Runs an opened movie and waits (one blank frame a try) until it runs,
// has already ended, or a quit is asked.
void StartMovie(MovieSlot& slot);
// Stops a movie not yet stopped; stopped = 1.
void StopMovie(MovieSlot& slot);
// Asks the graph for its state without waiting, yielding between tries,
// until a change has settled; true on a plain success.
bool WaitMovieSettled(MovieSlot& slot);
// Takes one event: at the end, a looping movie is rewound and run, any
// other stops (state 0). Without an event interface: state 4.
void PollMovieEvents(MoviePlayer* player);
pf::HResult RewindMovie(MoviePlayer* player);
pf::HResult RunMovieGraph(MoviePlayer* player);
pf::HResult PauseMovieGraph(MoviePlayer* player);
pf::HResult StopMovieGraph(MoviePlayer* player);
// Volume level 0..14 (silence up to -50 hundredths of a decibel); any
// other level is full volume.
int32_t MovieVolumeOfLevel(int32_t level);
pf::HResult SetMovieVolume(MoviePlayer* player, int32_t level);
// A second file's sound for the movie; while the graph is built only
// (E_FAIL otherwise).
pf::HResult AddMovieAudioSource(MoviePlayer* player, const char* path);

// ------------------------------------------------------------------ queries ---

// The frame now shown, rounded to the nearest; -1 without seeking or on
// failure.
int32_t GetMovieFrame(MoviePlayer* player);
// Polls, then 1 built, 2 running, 4 paused, 7 released, else 0.
int32_t GetMoviePlayState(MoviePlayer* player);
// Polls, then true when stopped.
bool IsMovieStopped(MoviePlayer* player);
