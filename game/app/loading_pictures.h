#pragma once
// Loading pictures: before a 3D scene loads on the main thread, a gallery
// picture the player has unlocked is shown so that the screen does not
// freeze. The picture is chosen among the unlocked ones, loaded from the
// archive and drawn straight into the back buffer, then presented.

#include <cstdint>

inline constexpr int32_t kLoadingPictureCount = 1000;
// The default loading picture's resource id, shown when nothing else is.
inline constexpr int32_t kDefaultLoadingPicture = 26388;

// Every usable, unlocked gallery picture index in index order (the saved
// progress copy while game-mode flag 0x2000000 is set); at most 1,000,
// written to `out`. 0 without `out` or without the game-state tables.
int32_t CollectLoadingTipCandidates(int32_t* out);

struct LoadingPictureChoice {
  int32_t resourceId;
  // A picture of the upper ranges that passed its table check: a failed
  // load falls back to the default picture.
  bool galleryStill;
};

// The picture index's resource id; -1 for an index outside 0..999.
int32_t GetLoadingPictureResourceId(int32_t index);

// Picks one of `candidates` with the shared generator (no step for a
// single candidate). Upper-range indices whose table record is not usable,
// and indices outside 0..999, are removed (every copy) and the choice
// repeats; with nothing left, the default picture. `candidates` is
// changed in place.
LoadingPictureChoice ChooseLoadingPicture(int32_t* candidates, int32_t count);

// Picks, loads and shows one loading picture: the candidates, the choice,
// the texture of the chosen resource id (a gallery still that cannot be
// loaded falls back to the default picture unless the program is quitting;
// any other failure draws nothing), its 15 tiles queued on the 2D draw list
// and drawn into the cleared back buffer under the render lock (nothing
// while the device is lost or a scene is open), for two frames, each
// presented and followed by one message pass, stopping before a frame when
// the quit flag is set; then the texture is released. Not built yet: the
// tiled loading screen (DrawLoadingTiles, DrawLoadingScreen). Main thread,
// before the scene's workers exist.
void DrawLoadingPicture();
