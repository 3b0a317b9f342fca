#pragma once
// Loading pictures: before a 3D scene loads on the main thread, a gallery
// picture the player has unlocked is shown so that the screen does not
// freeze. This file holds the choice of that picture; the draws that show
// it join here with the texture loading of the loading screen.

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
