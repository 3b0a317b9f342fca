#pragma once
// CFreeFrame: the free mode's menu screen. It prepares the free battle's
// data, loads the menu's pictures on background reader 0, then shows the
// background and the main menu window over the menu model scene until the
// main menu window reports back (OnMenuClosed). It ends with 1 when a
// battle follows and with 2 when the player leaves free mode.
//
// States (frameState): 4 constructed, 0 loading, 1 menu, 2 closing, 3 done.
//
// Sections: the frame, the menu's pictures.
//
// Threads: the main thread steps the screen; LoadFreeMenuResources runs on
// background reader 0 and touches only the realm master tables, the
// texture slot, the link texture holders and its own flag; the screen
// reads none of them until the job is done.

#include <atomic>
#include <cstdint>

#include "game/app/frame.h"
#include "game/modes/free/free_bg_win.h"
#include "game/modes/free/free_main_menu_window.h"
#include "game/ui/window_open_record.h"

enum FREE_FRAME_STATE_ID : int32_t {
  kFreeFrameLoading = 0,
  kFreeFrameMenu = 1,
  kFreeFrameClosing = 2,
  kFreeFrameDone = 3,
  kFreeFrameConstructed = 4,
};

// The battle request's kind of a free battle: the menu screen sets it on
// entering, the battle step again after the request's reset.
inline constexpr int16_t kFreeBattleRequestKind = 2;

// The screen's endings.
inline constexpr int32_t kFreeFrameToBattle = 1;
inline constexpr int32_t kFreeFrameLeave = 2;

inline constexpr int32_t kFreeMenuMusic = 603;
inline constexpr float kFreeMenuMusicVolume = 0.5f;
inline constexpr float kFreeMenuFadeSeconds = 0.25f;
inline constexpr uint32_t kFreeMenuMusicFadeMs = 500;

class CFreeFrame : public CFrame {
 public:
  CFreeFrame() = default;
  ~CFreeFrame() override = default;

  // Slot 1: by frameState (see the header).
  void Update() override;
  // Slot 2: the menu model scene's part of the picture.
  void PrepareDraw() override;
  // Slot 3.
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  // Slot 4: the menu model scene, then one step of the character resource
  // loader.
  void Draw() override;
  // Slot 22 (SetUp): the free battle's data prepared (the officers' live
  // blocks reset, the realm tables through
  // ModeServices::prepareFreeRealmTables, the created officers by
  // ResetEditOfficersInRealm, the officers' battle values by
  // SetUpFreeBattleOfficers), the menu model scene's record made, the
  // pictures' read queued; state 0.
  void OnEnter() override;
  // Slot 23 (TearDown): everything OnEnter and the menu made, released;
  // leaving free mode also resets the battle request.
  void OnLeave() override;

  // The main menu window's owner callback: both windows close, the screen
  // fades out, state 2.
  void OnMenuClosed();

  CFreeMainMenuWindow mainMenu;
  CFreeBgWin background;
  int32_t frameState = kFreeFrameConstructed;
  int32_t frameStepCounter = 0;
  // Holds the screen's message owner while the pictures load: opened on
  // entering, closed when the menu shows over an open message window, and
  // on leaving in any case, so a load that fails hands the owner back too.
  WindowOpenRecord loadRecord;

 private:
  void ShowMenu();
};

// ----------------------------------------------------------- the menu's pictures ---

// Background reader 0's job: the realm master tables (file 1), the event
// picture's texture slot and the menu's two link texture holders. Clears
// the pending flag once the holders are there.
void LoadFreeMenuResources();
// True once the job has finished (its reader slot is then given back).
// A job that finished, or was dropped, without its data ends `frame` with
// 2: free mode ends rather than show a menu without its pictures.
bool IsFreeMenuLoaded(CFrame* frame);
// Queues the job and marks the load pending. False when the reader refused
// it.
bool RequestFreeMenuResources();
// The pending flag cleared, the job's pictures released.
void ReleaseFreeMenuResources();
