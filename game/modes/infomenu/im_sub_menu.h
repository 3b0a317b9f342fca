#pragma once
// CIMSubMenu: the base of the info menu's command windows (and of the realm
// player information's life-title page, which is opened the same way). The
// owner (the info menu, or the realm screen) opens a command, polls its
// state word and takes the focus back once the word reads 0; the command
// asks to go back through the owner callback of CUIWindow (userData and
// callback), and to leave the whole menu through the close-all byte.
//
// State word: 0 closed, 1 opening, 2 closing, 3 open and idle; commands use
// 4..9 for their own pages (4 and 7 idle, 5, 6, 8 and 9 transitions).

#include <cstdint>

#include "game/ui/ui_state.h"
#include "game/ui/window.h"

struct PadStateBlock;

// The shared UI numbering, so that the shared open/close step runs them.
inline constexpr int32_t kSubMenuClosed = kUiHidden;
inline constexpr int32_t kSubMenuOpening = kUiOpening;
inline constexpr int32_t kSubMenuClosing = kUiClosing;
inline constexpr int32_t kSubMenuOpen = kUiShown;

// The game-mode flag (first word) of the battle's preparation phase.
inline constexpr uint32_t kModePreparation = 0x80;
// Whether the battle is in its preparation phase.
bool InPreparation();

// The buttons pressed on pad-state entry `entry`: pad 0 or 1 alone, any
// other entry (2) both pads together.
uint32_t GetEntryPressed(const PadStateBlock* pads, int32_t entry);
// The way back of a page window that reads the pad itself, on the buttons
// `pressed` of `pads`: cancel calls the page's owner back; the pause button
// (trigger bit 8) does so with `*closeAll` set, for the owner to leave the
// whole menu. Either with the cancel sound. True when one was pressed.
bool RunPageReturn(CUIWindow* page, const PadStateBlock* pads, uint32_t pressed, uint8_t* closeAll);

class CIMSubMenu : public CUIWindow {
 public:
  CIMSubMenu() = default;

  // Slot 4: states 1, 2, 5, 6, 8 and 9 move; the owner hands the pad over
  // only while this is false.
  bool IsInTransition() override;
  // Slot 9 (open, immediate, flag) is every command's own; slot 15 closes
  // the command at once, without its closing animation, through it.
  virtual void CloseNow() { Open(0, 1, 0); }
  // Slot 13: once per battle by the menu's set-up, and by the menu again
  // before every opening (the configuration command and the purpose
  // window are opened their own ways).
  virtual void SetUp() {}

  int32_t menuState = kSubMenuClosed;
  // Set by a command whose close should close the whole info menu.
  uint8_t closeAll = 0;
  // Ticks of the running opening, closing or page switch; the owner clears
  // it before every opening.
  int32_t timer = 0;
  // The pad that opened the command (0 or 1).
  int32_t pad = 0;

 protected:
  // The plain opening and closing of a command without pages of its own:
  // opening from closed enters 1 (3 at once with `immediate`) and clears
  // the close-all byte; closing from open enters 2; closing at once enters
  // 0 from any state; anything else is left alone, so a repeated open or
  // close does nothing.
  void OpenOrClose(int32_t open, int32_t immediate);
  // One frame of that opening or closing (12 and 8 ticks).
  void StepOpenClose();
  // The way back of a command while it is open: cancel from the
  // controlling pad asks the owner to go back; the pause button (trigger
  // bit 8) asks it to leave the whole menu, except in the battle's
  // preparation phase, where it goes back too. True when one was pressed.
  bool RunReturnInput();
  // Asks the owner to leave the whole menu; in the battle's preparation
  // phase, which the menu must not leave that way, to go back instead.
  void AskLeaveMenu();
  // The way back of a command whose pages read the pad themselves, on the
  // buttons `pressed` of `pads`: cancel asks the owner to go back, else the
  // pause button (trigger bit 8) asks it to leave the whole menu
  // (AskLeaveMenu); either with the cancel sound. True when one was pressed.
  bool RunCancelOrLeave(const PadStateBlock* pads, uint32_t pressed);
};

// A command whose pages have not joined yet: the plain opening and closing
// and the way back on cancel or the pause button, nothing more.
class CIMPlainSubMenu : public CIMSubMenu {
 public:
  // Slot 1: the opening and closing run their ticks.
  void Update() override { StepOpenClose(); }
  // Slot 6, while open: cancel and the pause button.
  bool Input() override { return RunReturnInput(); }
  // Slot 9 (open, immediate, flag): the plain opening and closing.
  void Open(int32_t open, int32_t immediate, int32_t) override { OpenOrClose(open, immediate); }
};
