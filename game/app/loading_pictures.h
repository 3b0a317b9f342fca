#pragma once
// Loading pictures: before a 3D scene loads on the main thread, a gallery
// picture the player has unlocked is shown so that the screen does not
// freeze. The picture is chosen among the unlocked ones, loaded from the
// archive and drawn straight into the back buffer, then presented.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
}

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

// The loading record: what the mode starting a 3D scene shows while the
// scene loads on the main thread.
inline constexpr int32_t kLoadingTileKinds = 6;
inline constexpr int32_t kLoadingTileSprites = 3;
// Tile i is placed at x = 210 i.
inline constexpr float kLoadingTileStride = 210.0f;
struct LoadingRecord {
  // 0..6 officer kinds to show, each 0..82 (a kind above 82 leaves its
  // tile without a picture).
  int32_t kindCount = 0;
  int32_t kinds[kLoadingTileKinds] = {};
  // The officer picture sheet, loaded by the mode: the backing and the
  // name plate of every tile. The tiles draw nothing while it is null, and
  // DrawLoadingTiles releases it.
  hxgl::CDX9TexContext* sheet = nullptr;
};
// The record of the scene being started, or null (no loading screen). The
// mode that starts the scene holds it for the begin step.
LoadingRecord* GetLoadingRecord();
void SetLoadingRecord(LoadingRecord* record);

// Picks, loads and shows one loading picture: the candidates, the choice,
// the texture of the chosen resource id (a gallery still that cannot be
// loaded falls back to the default picture unless the program is quitting;
// any other failure draws nothing), its 15 tiles queued on the 2D draw list
// and drawn into the cleared back buffer under the render lock (nothing
// while the device is lost or a scene is open), for two frames, each
// presented and followed by one message pass, stopping before a frame when
// the quit flag is set; then the texture is released. Main thread, before
// the scene's workers exist.
void DrawLoadingPicture();
// Only with the record's sheet: the officer picture of each of its kinds
// (at most 6) loaded; when one cannot be loaded, the pictures taken so far
// and the sheet are released and nothing is drawn. Tile i at x = 210 i,
// y = 0: the sheet's backing (slot 0, 210 x 720), the officer's picture
// (210 x 210 at the top) and the sheet's name plate (slot 1, 210 x 60
// under it). Under the render lock the scene begins with the whole target
// cleared black; unless the device is lost or resetting the tiles are
// drawn; the scene ends; two frames are presented (each followed by a
// message pass, as the picture's); the pictures and the sheet are
// released. A record with no kinds shows a black screen.
void DrawLoadingTiles(LoadingRecord* record);
// DrawLoadingPicture, then DrawLoadingTiles (record).
void DrawLoadingScreen(LoadingRecord* record);
