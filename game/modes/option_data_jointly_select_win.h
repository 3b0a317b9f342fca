#pragma once
// COptionDataJointlySelectWin: the data-link choice of the options and the
// realm's system screen. The link carries no transfer here: each of the
// two commands answers with one message that changes nothing, and the
// window stays on its menu until cancelled.
//
// Input (its menu step): decide plays the decide sound and shows the
// command's message (short text 3 for command 0, 2 for command 1) with an
// answer handler that does nothing; cancel plays the cancel sound, calls
// the owner callback and reports 1; up and down wrap between the two
// commands, with the cursor sound, and the menu's cursors follow.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/data_jointly_win.h"
#include "game/ui/command_menus.h"
#include "game/ui/free_win.h"
#include "game/ui/window.h"

inline constexpr int32_t kDataJointlyItems = 2;
inline constexpr int32_t kDataJointlyStateMenu = 0;
// The caption and the two commands' messages: short-text rows.
inline constexpr int32_t kDataJointlyCaptionRow = 0;
inline constexpr int32_t kDataJointlyLinkMessageRow = 2;
inline constexpr int32_t kDataJointlyOtherMessageRow = 3;
inline constexpr int32_t kDataJointlyGuide = 212;

// The short-text row of command `item`'s message; -1 for no command.
int32_t DataJointlyMessageRow(int32_t item);

class COptionDataJointlySelectWin : public CUIWindow {
 public:
  // Slot 13: the menu set up and focused, back on the menu; the data-link
  // window reset and set up; the frame placed and captioned.
  void SetUp();
  // Slot 1: the frame, then the menu.
  void Update() override;
  // Slot 2: the menu, the frame, the menu's late draw.
  void Draw() override;
  // Slot 7, once a frame while it has the pad: 1 when it closed.
  int32_t HandleInput() override;
  // Slot 9. Opening: the menu's cursors on the window's cursor, the menu
  // and its cursor active, guide 212 with `showGuide` (else the guide
  // closes), the frame opening unless open. Closing: the menu and its
  // cursor inactive, the frame closing unless closed.
  void Open(int32_t open, int32_t unused, int32_t showGuide) override;
  // The menu step on this frame's trigger and repeat words.
  int32_t StepMenu(uint32_t trigger, uint32_t repeat, uint32_t decide, uint32_t cancel);

  CUIWindow* focus = nullptr;
  int32_t state = kDataJointlyStateMenu;
  int32_t cursor = 0;
  CFreeWin frame;
  CDataJointlyMenu menu;
  CDataJointlyWin linkWindow;

 private:
  void SetCursor(int32_t value);
};
