#pragma once
// The soldier designer's menu controller: the command menu of three items
// over the current soldier, its armour and body pages, the save's poll
// and the delayed redraw of the shown soldier. The rules are
// edit_soldier_create.h's.

#include <cstdint>

#include "game/modes/edit/edit_soldier_create.h"
#include "game/modes/edit/edit_soldier_pages.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

inline constexpr float kEditSoldierMenuX = 91.0f;
inline constexpr float kEditSoldierMenuY = 123.0f;

class CEditSoldierMenuCtrl : public CCtrlWindow, public IEditSoldierCreateOwner, public IEditSoldierPageOwner {
 public:
  CEditSoldierMenuCtrl() = default;
  ~CEditSoldierMenuCtrl() override = default;
  CEditSoldierMenuCtrl(const CEditSoldierMenuCtrl&) = delete;
  CEditSoldierMenuCtrl& operator=(const CEditSoldierMenuCtrl&) = delete;

  // Slot 14: the menu (active), placed and listened to; both pages
  // (inactive).
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero opens the designer on the current soldier;
  // zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: the save's poll and the refresh timer.
  void OnUpdate() override;

  void OnMenuEvent(int32_t event);
  void OnMessageAnswer(int32_t answer);

  // IEditSoldierCreateOwner
  void SetSoldierGuide(int32_t guide) override;
  void SetSoldierMessageOwner(int32_t owner) override;
  void AskSoldierQuestion(int32_t row) override;
  // The menu put away and the page opened with the input.
  bool OpenSoldierPage(int32_t page) override;
  void ShowSoldierMenu() override;
  void SetSoldierMenuCursor(int32_t item) override;
  bool StartSoldierSave() override;
  int32_t StepSoldierSave() override;
  bool RedrawSoldier() override;
  void CloseSoldierDesigner(int32_t slot) override;

  // IEditSoldierPageOwner
  void RequestSoldierRefresh() override;
  void OnSoldierPageEnded(bool completed) override;

  EditSoldierCreate state;
  CEditSoldierMenu menu;
  CEditSoldierProtectorSelCtrl protector;
  CEditSoldierBodySelCtrl body;
  uint8_t saving = 0;
  uint8_t saved = 0;

 private:
  void MenuInFront(bool shown);
  // The open page (state.page) put away.
  void ClosePages();
};
