#pragma once
// CInfoMenuWin: the battle's pause menu window, one per battle, made on the
// program heap when a battle starts and deleted by the battle's teardown.
// This holds what the hand-off with the battle scene works on (open and
// closing flags, the close stage, the reload requests, the top menu's open
// state and cursor look); the command windows, drawing and input join it
// with their owners.
//
// Sections: the top menu; the window; the process-wide window.

#include <atomic>
#include <cstdint>

#include "game/modes/infomenu/detail_panel_texts.h"
#include "game/ui/command_menu_window.h"

// ------------------------------------------------------------ the top menu ---

// The command ids of the menu (0..15); 5 is the army-order command.
inline constexpr int32_t kInfoMenuCommands = 16;
inline constexpr int32_t kInfoComOrderArmy = 5;

// The command menu at the top of the info menu. Its states are the command
// windows' states: 0 closed, 3 open. The cursor sprite has two looks, the
// active one while the menu takes input and the idle one while it is closed
// or covered; both depend on the window's mode byte (1 for the top menu).
class CIMTopMenu {
 public:
  static constexpr int32_t kClosed = 0;
  static constexpr int32_t kOpen = 3;

  // Slot 14: the chain link forgotten and the shown commands rebuilt from
  // the game mode, the battle set-up and the battle request
  // (IsInfoComItemShown): every command not offered refused, the others
  // not, both cursors on the first command.
  void Reset();
  // Slot 16: activated, then open.
  void Open() {
    OnActivate();
    state = kOpen;
  }
  // Slot 17.
  void Close() { state = kClosed; }
  // The cursor sprite's look for the window's mode byte: active is state
  // 11, colour 0x0C0C, shown (mode 0: 1, 0x0C00); idle is state 24, colour
  // 8, hidden (mode 0: 14, 0x0800, shown).
  void SetCursorLook(bool active);

  int32_t state = kClosed;
  uint8_t mode = 1;
  int32_t cursorState = 0;
  uint16_t cursorColour = 0;
  uint8_t cursorShown = 0;
  // The command window the top menu hands its input to, when one is open.
  void* chainLink = nullptr;

  // The command menu's activation: the slide counter back to 0, and the
  // army-order command refused while no army of side 0 can take an order
  // (AnyStageEntryActive).
  void OnActivate();
  // Whether a decide on the item under the cursor is refused: in mode word
  // 1 when an item of the list is 0 or 2 and equals the marked item word;
  // otherwise the refusal byte of the command under the cursor (none for a
  // cursor off the list or a command id of 16 or more).
  bool OnDecideRefused() const;

  // The shown command ids in menu order, with their count (0..16).
  int32_t items[kInfoMenuCommands] = {};
  int32_t itemCount = 0;
  // Position in `items`.
  int32_t cursor = 0;
  // Set by the command-menu code; read by OnDecideRefused in mode word 1.
  int32_t markedItem = 0;
  int32_t modeWord = 0;
  // One per command id: a decide on it is refused.
  uint8_t refused[kInfoMenuCommands] = {};
  // The opening slide, 0..50.
  int32_t slideCounter = 0;
};

// -------------------------------------------------------------- the window ---

// Close stages of the two-stage close.
inline constexpr int32_t kInfoMenuCloseNone = 0;
inline constexpr int32_t kInfoMenuCloseWaiting = 1;  // reload jobs queued
inline constexpr int32_t kInfoMenuCloseReloaded = 2;  // jobs finished

// The last command the preparation phase reads: 15 starts the battle, 16 is
// an ordinary close.
inline constexpr int32_t kInfoComStartBattle = 15;
inline constexpr int32_t kInfoComClose = 16;

class CInfoMenuWin {
 public:
  // Once a frame: drives the two-stage close. In stage 1 it waits for the
  // reload jobs (AreInfoMenuReloadsDone), then moves to stage 2; in stage 2
  // it runs CloseInfoMenu's second half and finishes the close.
  void Update();
  // Slot 5: the window takes (or gives up) the input focus.
  void SetFocusWindow(bool focus) { focused = focus ? 1 : 0; }
  // The end of a close: the open flag cleared, the current command window
  // and the top menu's chain link forgotten.
  void FinishClose();

  // Read by the character-resource loader's thread (through the actors'
  // isInfoMenuOpen) while the main thread opens and closes the menu.
  std::atomic<uint8_t> open{0};
  // 1 from the start of a close until the next opening.
  int32_t closing = 0;
  int32_t closeStage = kInfoMenuCloseNone;
  // The command window shown in place of the top menu, or null.
  void* currentCommand = nullptr;
  int32_t lastCommand = 0;
  uint8_t twoPads = 0;
  uint8_t joinPending = 0;
  // Set by command windows whose changes need resources reloaded before
  // the battle resumes: A the officers' resources, B a character-resource
  // release, C a character-resource load, D the loader's refresh.
  uint8_t reloadA = 0;
  uint8_t reloadB = 0;
  uint8_t reloadC = 0;
  uint8_t reloadD = 0;
  uint8_t focused = 0;
  CIMTopMenu topMenu;
  // Per pad: the start-battle command was chosen on that pad.
  uint8_t padReady[2] = {0, 0};
  // The online sub-command word and the word pending beside it; the
  // menu's reset clears both.
  int32_t onlineSubCommand = 0;
  int32_t pendingWord = 0;
  // The officer command's detail panel, emptied by the menu's reset.
  DetailPanelPrims detailPanel;
};

// ---------------------------------------------------- the process-wide window ---

// Makes the window on the program heap (nothing when it exists); null when
// the heap has no room.
CInfoMenuWin* CreateInfoMenuWin();
// Deletes the window; nothing when there is none.
void DeleteInfoMenuWin();
// The window, or null outside a battle.
CInfoMenuWin* GetInfoMenuWin();
