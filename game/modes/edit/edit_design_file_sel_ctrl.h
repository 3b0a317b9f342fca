#pragma once
// The soldier, horse and banner entries of the edit menu: the list of the
// kind's design slots with the preview of the design under the cursor,
// the designer opened on a slot, and the command window of copy and swap.
// The rules are edit_design_files' (EditDesignFileSel); this controller is
// their window shell (IEditDesignFileOwner): it shows the texts, moves the
// list, the command window and the designer in and out of focus, and
// shows the previews. It ends through the owner callback the edit menu
// installs (SetWindowCallback), after the save when anything changed.
//
// The start button of the list opens the command window in browse mode,
// as it does on the officer list.
//
// Sections: the list windows, the controllers.
//
// Threads: the thread that steps the edit screens; the save manager is
// polled once per frame, never waited on.

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/modes/edit/designer_list_predicates.h"
#include "game/modes/edit/edit_army_select_windows.h"
#include "game/modes/edit/edit_design_files.h"
#include "game/modes/edit/edit_flag_create_ctrl.h"
#include "game/modes/edit/edit_horse_create_ctrl.h"
#include "game/modes/edit/edit_soldier_create_ctrl.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/window.h"

// ============================================================ the list windows

// One design list: every slot of the kind, used or not. Delete (event 3)
// and mark (event 4) are offered only on a fresh press over a used slot
// (held, they would toggle the mark every few frames), the command window
// (event 11) only while browsing (OffersEditDesignFileEvent of `sel`, none
// without it); the lines show the first pick of `sel` (BindRules). The
// controller plays the decide sounds itself.
template <class TList>
class CEditDesignFileListWin : public CListWindow<TList, int32_t> {
 public:
  void SetUp() override {
    CListWindow<TList, int32_t>::SetUp();
    this->RebuildList();
  }
  bool OnPadBit20(bool fresh) override { return fresh && Offers(3); }
  bool OnPadBit23(bool fresh) override { return fresh && Offers(4); }
  bool OnPadBit3() override { return Offers(11); }
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetPadBit3Sound(int32_t* sound) override { *sound = -1; }
  void BindRules(const EditDesignFileSel* rules) {
    sel = rules;
    for (auto& line : this->listObject.lines) line.picks = rules;
  }

  const EditDesignFileSel* sel = nullptr;

 private:
  bool Offers(int32_t event) const { return OffersEditDesignFileEvent(sel, event, this->GetCurrentItem()); }
};

using CEditSoldierFileListWin = CEditDesignFileListWin<
    EditArmyDesignList<CUiLineEditSoldierFileSel, kEditSoldierCount, &UiFilteringFunc::Soldier::IsMatchCategory>>;
using CEditHorseFileListWin = CEditDesignFileListWin<
    EditArmyDesignList<CUiLineEditHorseFileSel, kEditHorseCount, &UiFilteringFunc::Horse::IsMatchCategory>>;
using CEditFlagFileListWin = CEditDesignFileListWin<
    EditArmyDesignList<CUiLineEditFlagFileSel, kEditFlagCount, &UiFilteringFunc::Flag::IsMatchCategory>>;

// ============================================================ the controllers

// The family's window shell; the list and the designer are the derived
// controller's members.
class CEditDesignFileSelCtrl : public CCtrlWindow, public IEditDesignFileOwner {
 public:
  explicit CEditDesignFileSelCtrl(int32_t kind_) : kind(kind_) {}
  CEditDesignFileSelCtrl(const CEditDesignFileSelCtrl&) = delete;
  CEditDesignFileSelCtrl& operator=(const CEditDesignFileSelCtrl&) = delete;
  // The frame forgets the answers still addressed to this controller.
  ~CEditDesignFileSelCtrl() override;

  // Slot 14: the words reset for the kind, the list (in front, listened
  // to) and the command window (hidden) registered; the designer is
  // registered while it is open.
  void SetUp() override;
  // Slot 15: the designer closed, the preview's pose-cache reference
  // released, the children removed, the answers still addressed to the
  // controller or its designer forgotten.
  void TearDown() override;
  // Slot 9: true opens the list on the kind's current slot with its help,
  // guide 117, screen message 117 and preview; false closes the list.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: the save's wait, else the resting preview.
  void OnUpdate() override;

  // The list's events (window codes) on the slot under its cursor.
  void OnListEvent(int32_t event);
  // The command window decided or cancelled (`commands.result`).
  void OnCommandChosen();
  // The designer ended through its owner callback.
  void OnDesignerEnded();
  // The frame's message closed: the answer of a question, or a warning
  // confirmed.
  void OnMessageClosed();
  // The slot under the list's cursor, -1 for none.
  int32_t CurrentSlot() { return ListItem(); }

  // IEditDesignFileOwner
  void PlayDesignSound(int32_t sound) override;
  void ShowDesignNotice(const EditDesignText& text) override;
  void ShowDesignWarning(const EditDesignText& text) override;
  void AskDesignQuestion(const EditDesignText& text) override;
  void CloseDesignMessage() override;
  void SetDesignGuide(int32_t guide) override;
  void SetDesignHelp(int32_t line) override;
  void EnterDesignScreen() override;
  void LeaveDesignScreen() override;
  void OpenDesignList(int32_t slot) override;
  void CloseDesignList() override;
  void SetDesignListActive(bool active) override;
  void OpenDesignCommands() override;
  void ShowDesignPreview(int32_t slot) override;
  void HideDesignPreview() override;
  bool IsDesignPreviewLoading() override;
  void OpenDesigner(int32_t slot) override;
  int32_t GetDesignTimeStep() override;
  void EndDesignFiles() override;

  virtual CDominyWindowBase& ListWindow() = 0;
  virtual int32_t ListItem() = 0;
  virtual CUiListBase* ListData() = 0;
  virtual void RebuildDesignList() = 0;
  virtual void BindListToRules() = 0;
  // The kind's designer; null while the kind has none.
  virtual CCtrlWindow* Designer() = 0;

  int32_t kind;
  EditDesignFileSel sel;
  CEditFileCommandSelectWin commands;
  // The slot the list's preview holds a pose-cache reference for.
  int32_t shownSlot = -1;
  uint8_t designerOpen = 0;

 private:
  void CloseDesigner();
  void ReleasePreview();
};

template <class ListWin, int32_t Kind>
class CEditDesignFileSelCtrlTmpl : public CEditDesignFileSelCtrl {
 public:
  CEditDesignFileSelCtrlTmpl() : CEditDesignFileSelCtrl(Kind) {}
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t ListItem() override { return list.GetCurrentItem(); }
  CUiListBase* ListData() override { return list.Data(); }
  void RebuildDesignList() override { list.RebuildList(); }
  void BindListToRules() override { list.BindRules(&sel); }

  ListWin list;
};

class CEditSoldierFileSelCtrl : public CEditDesignFileSelCtrlTmpl<CEditSoldierFileListWin, EDIT_KIND_SOLDIER> {
 public:
  CEditSoldierFileSelCtrl();
  ~CEditSoldierFileSelCtrl() override;
  CCtrlWindow* Designer() override { return &designer; }

  CEditSoldierMenuCtrl designer;
};

class CEditHorseFileSelCtrl : public CEditDesignFileSelCtrlTmpl<CEditHorseFileListWin, EDIT_KIND_HORSE> {
 public:
  CEditHorseFileSelCtrl();
  ~CEditHorseFileSelCtrl() override;
  CCtrlWindow* Designer() override { return &designer; }

  CEditHorseMenuCtrl designer;
};

class CEditFlagFileSelCtrl : public CEditDesignFileSelCtrlTmpl<CEditFlagFileListWin, EDIT_KIND_FLAG> {
 public:
  CEditFlagFileSelCtrl();
  ~CEditFlagFileSelCtrl() override;
  CCtrlWindow* Designer() override { return &designer; }

  CEditFlagCreateCtrl designer;
};
