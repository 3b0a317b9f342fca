#pragma once
// The army editor's controller: the six-item menu over the army's panel.
// The rules of each event are edit_army_menu's; this controller carries
// out the outcomes on its windows, runs the save and asks its questions.
//
// Threads: the thread that steps the edit screens; the save manager is
// polled once per frame, never waited on.

#include <cstdint>

#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_army_select_windows.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct EditArmyRecord;

inline constexpr int32_t kArmyInfoLabelCount = 6;
// Name, ten slots, banner, horse, soldier.
inline constexpr int32_t kArmyInfoValueCount = 14;

// The army's panel: the record it shows (none for null) and a frame
// counter running 0..59.
class CEditArmyInfoWin : public CDominyWindowBase {
 public:
  CEditArmyInfoWin();
  void SetUp() override;     // record and counter cleared
  void Rebuild() override;   // the same
  void OnUpdate() override;  // the counter, modulo 60
  // The frame, labels 571..576 and the army's texts
  // (GetArmyInfoPanelTexts) from the panel's origin; queued unless the 2D
  // draw list is full. Without a record only the frame and labels show.
  void DrawContents() override;

  const EditArmyRecord* record = nullptr;
  int32_t blink = 0;
  // Queued as one range, in this order.
  CPrimStretch9 frame;
  CPrimFont labels[kArmyInfoLabelCount];
  CPrimFont values[kArmyInfoValueCount];
  ArmyInfoPanelTexts texts;
};

// The army's name on the keyboard of names (mode 0). Decide stores the
// typed name (edit text 287 for an empty one) and takes the page copy;
// cancel restores the page copy; both end through the window callback.
class CEditArmyNameStringCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero shows the army's name on the keyboard and opens
  // it, guide 142 and help 339; zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  // The keyboard ended (confirmed or cancelled).
  void OnKeyboardEnded();

  CKeyboardCtrl keyboard;
};

class CEditArmyMenuCtrl : public CCtrlWindow {
 public:
  // Slot 14: both flags cleared, the menu and the panel registered, set
  // up and placed (the panel at (890, 92)), the menu listened to.
  void SetUp() override;
  void TearDown() override;
  // The save step while saving.
  void OnUpdate() override;

  // The army file list made an army current: the menu focused and active
  // on item 0, the panel on the current army, guide 141 and the help.
  void ShowArmyEditorMenu();
  // The controller has ended: unless saving, guide and help hidden and the
  // menu and panel inactive; the panel on the current army; the display
  // off and the viewer's officer (EDIT_CURRENT_OFFICER) none.
  void CloseArmyEditorMenu();

  // The menu's events (1 decide, 2 cancel, 3 clear, 11 jump, 13/14 moves).
  void OnMenuEvent(int32_t event);
  // The answer to the question asked.
  void OnMessageAnswer(int32_t answer);
  // A sub-editor ended: the menu and panel in front, the sub-editor
  // closed, the viewer's camera request cleared and the model display
  // and gallery camera refreshed, guide 141 and the help of the item
  // under the cursor.
  void OnArmySubEditorClosed();

  EditArmyMenu state;
  CEditArmyMenu menu;
  CEditArmyInfoWin info;
  CEditArmyNameStringCtrl name;
  CEditArmyBushouSlotCtrl officers;
  CEditArmyFlagSelCtrl flag;
  CEditArmyHorseSelCtrl horse;
  CEditArmySoldierSelCtrl soldier;

 private:
  // The design selector of menu item 2..4; null for the other items.
  CEditArmyDesignSelCtrl* DesignSelector(int32_t item);
  void Apply(const EditArmyOutcome& out);
  void MenuInFront(bool shown);
};
