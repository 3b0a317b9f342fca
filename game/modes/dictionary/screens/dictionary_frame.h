#pragma once
// CDictionaryFrame: the one screen of the dictionary mode: the background
// and the menu with its entry windows. Its start queues the loading of the
// dictionary's data and pictures on background reader 0; once they are in
// it opens the windows. Cancelling in the menu closes both windows and
// ends the screen with 1 (back to the main menu); a load that leaves the
// pictures or the data missing ends it with 2.
//
// Phases: 4 constructed, 0 loading, 1 running, 2 closing, 3 ended.
//
// Threads: the thread that steps the screen, except LoadDictionaryResources
// (background reader 0, while the screen polls in phase 0).

#include <cstdint>

#include "game/app/frame.h"
#include "game/modes/dictionary/screens/dict_bg_win.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/window_open_record.h"

inline constexpr int32_t kDictPhaseLoading = 0;
inline constexpr int32_t kDictPhaseRunning = 1;
inline constexpr int32_t kDictPhaseClosing = 2;
inline constexpr int32_t kDictPhaseEnded = 3;
inline constexpr int32_t kDictPhaseConstructed = 4;
inline constexpr int32_t kDictEndedToMenu = 1;
inline constexpr int32_t kDictEndedLoadFailed = 2;
inline constexpr int32_t kDictMusic = 64;

class CDictionaryFrame : public CFrame {
 public:
  CDictionaryFrame() = default;

  // Slot 1: one step of the phase.
  void Update() override;
  void PrepareDraw() override {}
  // Slot 3: true once the result code is set.
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override {}
  // Slot 22: the load queued, phase 0, the message owner saved.
  void OnEnter() override;
  // Slot 23: the music stopped, the owner given back, the windows made
  // idle and detached, every loaded resource released.
  void OnLeave() override;

  // True once the load is no longer held by the reader, both picture
  // textures exist and the data file was accepted; a load that is over (or
  // never ran) without them ends the screen with 2.
  bool IsDictionaryLoaded();

  WindowOpenRecord messageRecord;
  // Ticks spent loading; cleared once the windows run.
  int32_t elapsedTicks = 0;
  CDictMenuWin menuWin;
  CDictBgWin bgWin;
  int32_t phase = kDictPhaseConstructed;
};

// The background request: the data object with its file and map table,
// the picture holder, the related-entries window, texture set 23.
void LoadDictionaryResources();
// The menu's back callback (owner: the frame): both windows close with a
// fade-out and the screen ends once they are closed.
void CloseDictionaryMenu(void* frame);
