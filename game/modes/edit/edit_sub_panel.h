#pragma once
// EditSubPanel: the child panel an edit window opens over itself and
// closes again (a pick list, a palette, a keyboard), with the cursor look
// the window shows while the panel is open or closed.
//
// The look follows the window's mode byte as the command menus' does, but
// the mode-0 kinds are the plain fades: open 0 / 0x0C00, closed 13 /
// 0x0800 and shown. With a non-zero mode the panel opens at once (11,
// 0x0C0C, shown) and closes at once (24, 8, hidden). The look's kind is
// the transition the panel is activated or deactivated with.

#include <cstdint>

class CDominyWindowBase;

struct EditSubPanelLook {
  int32_t kind = 0;
  uint16_t colour = 0;
  uint8_t shown = 0;
};

// The look for `mode` while the panel is open (`active`) or closed.
EditSubPanelLook GetEditSubPanelLook(uint8_t mode, bool active);

// What an edit window keeps about its child panel.
struct EditSubPanel {
  CDominyWindowBase* panel = nullptr;
  uint8_t mode = 1;  // the edit window's mode byte
  uint8_t closed = 1;
  EditSubPanelLook look = GetEditSubPanelLook(1, false);
  // Two words the window keeps for the open panel; every opening starts
  // them at 0.
  int32_t words[2] = {0, 0};
};

// Closes the panel: the closed look for the mode byte, the panel
// deactivated with its kind (the panel's OnDeactivate, slot 17, runs
// first), the closed byte set. Nothing for a null host or panel.
void DeactivateEditSubPanel(EditSubPanel* host);
// Opens it: the two words cleared, the open look, the panel activated
// with its kind (OnActivate, slot 16, first) and made the focus window;
// the closed byte cleared. Nothing for a null host or panel.
void ActivateEditSubPanel(EditSubPanel* host);
