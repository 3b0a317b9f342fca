#pragma once
// The realm's store of an officer into an edit officer slot: the officer
// file list, the sheet of the slot under the cursor and a one-line help,
// opened by the game-clear screen. Deciding a slot hands it to the screen
// (`storeSlot`, then the owner callback), which runs the realm's store
// step on it: the army check, the overwrite question and the write.
//
// Threads: the thread that steps the realm screens; the model viewer is
// polled once per frame, never waited on.

#include <cstdint>

#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_bushou_file_sel.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

inline constexpr float kStoreListX = 97.0f;
inline constexpr float kStoreListY = 136.0f;
inline constexpr float kStorePanelX = 842.0f;
inline constexpr float kStorePanelY = 122.0f;
inline constexpr float kStoreHelpX = 88.0f;
inline constexpr float kStoreHelpY = 599.0f;

class CDominyStoreEditBushouCtrl : public CCtrlWindow {
 public:
  // Out of line: the game-clear screen that holds one would otherwise
  // build its list window and officer sheet in each of its units.
  CDominyStoreEditBushouCtrl();
  ~CDominyStoreEditBushouCtrl() override;
  // Slot 14: the words reset; only the list (in front), the sheet and the
  // help entered and set up, placed, the list's events to
  // OnStoreListEvent.
  void SetUp() override;
  // Slot 15: the preview dropped, the three children removed, the input
  // child cleared.
  void TearDown() override;
  // The pending preview (StepFilePreview), shown once the viewer is done.
  void OnUpdate() override;

  // The list and sheet in front on the current slot, message owner 11,
  // first pick `value`, mode 4, help text 3370.
  void BeginStoreEditOfficer(int32_t value);
  // A list event (ApplyStoreListEvent carried out).
  void OnStoreListEvent(int32_t event);

  // The list's current slot; -1 for none.
  int32_t CurrentSlot() const;

  EditBushouFileSel sel;
  CEditBushouFileListWin list;
  CEditBushouInfoAllWin panel;
  CSubOneLineHelpMessageWindow help;
  // The slot decided for the store (-1 before a decision).
  int32_t storeSlot = -1;

 private:
  // ShowFileSelectList on the officer list: the sheet and the edit
  // table's current officer follow the slot; with `refresh` the preview
  // too.
  void ShowStoreSlot(bool refresh);
};
