#pragma once
// CGalleryFrame: the one screen of the gallery mode. Every gallery window
// lives on it: the main window with its menu and sub-screens over a tiled
// background, the menu model scene behind them. It ends with 1 when a
// request waits for the mode to play it, else with 2 (back to the main
// menu), after saving the system data when the visit changed the progress
// data.
//
// States (galleryState): 0 fading in, 1 focus, 3 running, 5 saving, 4
// fading out and ending (2 is not used).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/app/frame.h"
#include "game/modes/gallery/screens/gallery_main_win.h"
#include "game/ui/list_element.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kGalleryBackgroundFile = 26389;
inline constexpr int32_t kGalleryMusic = 65;
inline constexpr uint32_t kGalleryListPoolSize = 20000;
inline constexpr int32_t kGalleryScreenFlagCount = 83;
inline constexpr int32_t kGalleryEndedForRequest = 1;
inline constexpr int32_t kGalleryEndedToMenu = 2;

inline constexpr int32_t kGalleryStateFadeIn = 0;
inline constexpr int32_t kGalleryStateFocus = 1;
inline constexpr int32_t kGalleryStateRunning = 3;
inline constexpr int32_t kGalleryStateFadeOut = 4;
inline constexpr int32_t kGalleryStateSaving = 5;

class CGalleryFrame : public CFrame {
 public:
  CGalleryFrame() = default;
  ~CGalleryFrame() override;

  // Slot 1: one step of the state word.
  void Update() override;
  // Slot 2: the menu scene's draw set-up and the background on layer 7.
  void PrepareDraw() override;
  // Slot 3: false while running, then true once the fade has finished.
  bool IsDone() override;
  // Slot 4: the menu model scene, layer 7, the character loader's job.
  void Draw() override;
  // Slot 22: the shared state reset, the tables, texture slots and
  // background loaded, the list pool lent, the edit work table's officers
  // rebuilt from the stored edit block, the main window linked and
  // opened, the music and the fade-in started.
  void OnEnter() override;
  // Slot 23: everything the set-up made given back.
  void OnLeave() override;

  int32_t galleryState = kGalleryStateFadeIn;
  // Set once the save of state 5 was started.
  uint8_t saveStarted = 0;
  hxgl::CDX9TexContext* background = nullptr;
  CGalleryMainWin mainWin;
  CPrimSprt backgroundSprites[kTiledBackgroundTiles];
  uint8_t screenFlags[kGalleryScreenFlagCount] = {};
  uint8_t extraFlag = 0;
  CListElement listPool[kGalleryListPoolSize];
};

// The main window's end callback (owner: the frame): with a request
// pending the screen fades out; else, when the live progress data differs
// from its saved copy, the system data is saved first.
void OnGalleryMainWinEnd(void* frame);
// Whether the live progress copy differs from the saved one (false
// without progress data).
bool HasGalleryProgressChanged();
