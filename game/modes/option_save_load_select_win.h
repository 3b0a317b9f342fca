#pragma once
// COptionSaveLoadSelectWin: the options screen's system-data window, in
// its least form: the step that runs a save or load of the system data
// once the player chose it. Its menu (save or load), its pictures and its
// data-link window come with the options screens.
//
// The options screen sets the request kind (1 save, 2 load) and opens the
// window (BeginRequest); each step of the screen's input then runs Update:
//   open state 1  the menu is deactivated and a sub-window, when set, is
//                 reset and shown; then 2
//   open state 2  with a sub-window: its HandleInput; 1 closes. Without,
//                 by request kind:
//     1, 2  the question (system text 316 to save, 317 to load); the
//           answer decides: confirmed saving starts a silent-or-not
//           system-data save request (kind 3), confirmed loading reads the
//           system data once the save manager is idle (kind 4); declined
//           closes
//     3     the save runs; once it ended, a successful save copies the
//           system settings into the settings record; closes
//     4     the load runs; once it ended: loaded, the settings are copied
//           into the settings record and the window closes; not loaded,
//           the failure message (system text 12) shows (kind 5)
//     5     closes once the failure message has gone
//   open state 3  closing finished: back to 0
// Closing: the menu is activated again, a shown sub-window hidden, the
// screen guide 216 shown and the screen's message owner set to 17.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/command_menus.h"
#include "game/ui/window.h"

struct SystemOptionRecord;

// Open states.
inline constexpr int32_t kOptionSelectIdle = 0;
inline constexpr int32_t kOptionSelectOpening = 1;
inline constexpr int32_t kOptionSelectRunning = 2;
inline constexpr int32_t kOptionSelectClosing = 3;

// Request kinds.
inline constexpr int32_t kOptionRequestNone = 0;
inline constexpr int32_t kOptionRequestSave = 1;
inline constexpr int32_t kOptionRequestLoad = 2;
inline constexpr int32_t kOptionRequestSaving = 3;
inline constexpr int32_t kOptionRequestLoading = 4;
inline constexpr int32_t kOptionRequestFailure = 5;

class COptionSaveLoadSelectWin : public CUIWindow {
 public:
  // Slot 1: one step of the request (nothing while in transition).
  void Update() override;
  // The menu's choice: request `kind` (1 save, 2 load), the screen's
  // message released, the window opening.
  void BeginRequest(int32_t kind);

  int32_t openState = kOptionSelectIdle;
  CUIWindow* subWindow = nullptr;
  CUIWindow* shownSubWindow = nullptr;
  int32_t requestKind = kOptionRequestNone;
  int32_t savedKind = kOptionRequestNone;
  // The embedded menu takes input only while active.
  uint8_t menuActive = 1;
  uint8_t busy = 0;
  // The copy of the system settings the options screen compares against;
  // a finished save or load brings it up to date. Null: none.
  SystemOptionRecord* settings = nullptr;

 private:
  void StepQuestion();
  void StepLoad();
  void ShowLoadFailure();
  void CloseRequest();
  void CopySettings();

  // The question is up and its answer not taken yet.
  uint8_t asked_ = 0;
};

// The window's menu: save or load.
using COptionSaveLoadMenu = CCommandMenuWindow<OPTION_SAVELOAD_ID, 2>;
