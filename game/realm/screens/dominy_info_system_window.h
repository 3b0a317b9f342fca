#pragma once
// CDominyInfoSystemWindow: the system entry of the status control. An
// eight-item menu (items 5 and 6 are never offered) from which the player
// saves the realm game (0), loads one of the two saved games (1, 2), opens
// the system settings (3) or the tutorial (4), or returns to the title
// screen (7). While it is open the residence's information strip is not
// drawn; the owner hands the strip over (null: there is none).
//
// States: the menu (focused), a save or a load running (the menu frozen
// until the save request or the save manager is idle again), the settings
// or the tutorial open (the menu closed until they report back), and the
// return-to-title question in the screen's message window. Cancel in the
// menu tells the owner, which closes the window.
//
// Threads: the thread that steps the screen; the save thread only does the
// save manager's work, which this window polls.

#include <cstdint>

#include "game/realm/screens/dominy_system_setting_window.h"
#include "game/realm/screens/dominy_tutorial_window.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

inline constexpr int32_t kSystemWindowGuideEntry = 24;
inline constexpr int32_t kSystemWindowMessageOwner = 8;
// The question of item 7 (system text row) and the screen's result code a
// yes gives: the realm mode leaves the residence for the title.
inline constexpr int32_t kReturnToTitleText = 1158;
inline constexpr int32_t kReturnToTitleResult = 3;
// The realm save: the shell's request kind and its file number; the load:
// the save manager's operation (confirm, then read) on save type 1 or 2.
inline constexpr int32_t kRealmSaveRequestKind = 2;
inline constexpr int32_t kRealmSaveSlot = 1;
inline constexpr int32_t kRealmLoadOperation = 3;
// The failed load's message, row 12 of text table 1.
inline constexpr int32_t kRealmLoadFailureText = 12;

class CDominyInfoSystemWindow : public CCtrlWindow {
 public:
  CDominyInfoSystemWindow() = default;
  CDominyInfoSystemWindow(const CDominyInfoSystemWindow&) = delete;
  CDominyInfoSystemWindow& operator=(const CDominyInfoSystemWindow&) = delete;

  // Slot 9 (open, a, b; a and b unused). Opening: the menu shown (kind 0)
  // and focused, the strip hidden, help owner 8 and screen guide 24.
  // Closing: the strip shown again, the menu closed (13), help owner 8.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the menu (a window, focused, reporting here), the settings
  // and the tutorial (sub-controllers, reporting here) set up and made
  // children; no save or load running. Safe to call again.
  void SetUp() override;
  // Slot 15: the settings and the tutorial torn down, the children gone.
  void TearDown() override;
  // Slot 17: watches a running save or load.
  void OnUpdate() override;

  // The menu's listener: 2 tells the owner; 1 acts on the item under the
  // cursor.
  void OnMenuEvent(int32_t code);
  // The settings or the tutorial reported back: it closes and the menu
  // comes back.
  void OnSubWindowClosed(CCtrlWindow* sub);
  // Item 0: the realm game saved, one save at a time.
  void StartRealmSave();
  // Items 1 and 2: saved game `item` loaded; a save manager busy with
  // something else starts no load, and the menu only waits for it.
  void StartRealmLoad(int32_t item);
  // Item 7: the question, answered to OnReturnToTitleAnswer.
  void AskReturnToTitle();

  CDominySystemMenu menu;
  CDominySystemSettingWindow systemSettings;
  CDominyTutorialWindow tutorial;
  // A save started by item 0 runs; `saveStarted` once the shell's request
  // took it (a request still ending refuses it until a later step).
  uint8_t saving = 0;
  uint8_t saveStarted = 0;
  // A load started by item 1 or 2 runs; `loadBegun` once the save manager
  // took it (a busy manager refuses it, and the menu only waits).
  uint8_t loading = 0;
  uint8_t loadBegun = 0;
  // The residence's information strip; not owned.
  CDominyWindowBase* infoStrip = nullptr;

 private:
  void GiveMenuBack();
};

// The question's answer: a yes (2) makes the screen's result code 3; any
// other answer leaves the player in the menu. `window` is not read.
void OnReturnToTitleAnswer(void* window);
