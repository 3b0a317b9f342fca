#pragma once
// The soldier designer's two pages: the body page (shape and five
// proportions, with the shape list) and the armour page (armour, colour
// set, tint, emblem kind, emblem and emblem colour, with their five pick
// lists, the colour palette, the emblem keyboard and the picture
// import's two lists). The menu controller opens one page at a time and
// gets it back through OnSoldierPageEnded; the record rules are
// edit_soldier_create.h's.
//
// A pick opens with the pick copy taken (the soldier's copy 3); a cursor
// move in it stores the value under the cursor at once, decide keeps it
// and cancel puts the pick copy back. A page's completion keeps its
// changes in the page copy, its cancel restores the page copy.
//
// Sections: the body page, the armour page.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_color_palette.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/modes/edit/edit_flag_string.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_soldier_create.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/window.h"

// The pages' owner: the designer's menu controller.
class IEditSoldierPageOwner {
 public:
  virtual ~IEditSoldierPageOwner() = default;
  virtual void SetSoldierGuide(int32_t guide) = 0;
  virtual void SetSoldierMessageOwner(int32_t owner) = 0;
  // An emblem or colour changed: the shown soldier is redrawn after the
  // delay.
  virtual void RequestSoldierRefresh() = 0;
  // The open page completed (true) or was cancelled.
  virtual void OnSoldierPageEnded(bool completed) = 0;
};

inline constexpr int32_t kEditSoldierBodyGuide = 138;
inline constexpr int32_t kEditSoldierArmourGuide = 111;
inline constexpr int32_t kEditSoldierPickOwner = 105;
inline constexpr float kEditSoldierBodyCompletionY = 379.0f;
inline constexpr float kEditSoldierArmourCompletionY = 379.0f;
inline constexpr float kEditSoldierPaletteX = 91.0f;
inline constexpr float kEditSoldierPaletteY = 123.0f;

// ============================================================ the body page

class CEditSoldierBodyWin : public CEditPageWin {
 public:
  CEditSoldierBodyWin();
  ~CEditSoldierBodyWin() override;
  CEditSoldierBodyWin(const CEditSoldierBodyWin&) = delete;
  CEditSoldierBodyWin& operator=(const CEditSoldierBodyWin&) = delete;

  // Lays the items out once (x 76: the shape at y 137, the proportions
  // from 175 every 38, completion at 379); the shape takes the focus.
  void SetUp() override;
  void OnActivate() override;
  // Decide on the shape and completion only, cancel, the reset key (3),
  // start (11, the focus to completion) and the four directions (13..16).
  int32_t ReadPageInput() override;
  // The shape (0..5) and the proportions (clamped) written into the
  // record; a change re-poses the soldier.
  void WriteBack() override;
  void Describe();

  CEditSelectTButton shapeButton;
  CEditSlider sliders[kEditSoldierBodySliders];
  CEditCompletionButton completionButton;
  EditParamDesc shapeItem;
  EditSliderDesc sliderItems[kEditSoldierBodySliders];
  EditParamDesc completionItem;
  int32_t slot = -1;
  uint8_t laidOut = 0;
};

class CEditSoldierBodySelCtrl : public CCtrlWindow {
 public:
  // Slot 14: the window and the shape list (at (97, 136)) as children
  // with their listeners.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero takes the page copy and shows the window on
  // the current soldier; zero puts the page and its list away.
  void Open(int32_t open, int32_t, int32_t) override;

  void OnWindowEvent(int32_t event);
  void OnShapeListEvent(int32_t event);

  CEditSoldierBodyWin window;
  CSoldierShapeTypeListWin shapeList;
  IEditSoldierPageOwner* owner = nullptr;
  uint8_t listOpen = 0;

 private:
  void CloseShapeList();
};

// =========================================================== the armour page

// The rows stand at x 76, y 137 + 38 x item, the completion at 379; the
// armour row takes the focus.
class CEditSoldierArmorWin : public CEditRowPageWin<kEditSoldierArmourValueItems> {
 public:
  CEditSoldierArmorWin();
  ~CEditSoldierArmorWin() override;
  CEditSoldierArmorWin(const CEditSoldierArmorWin&) = delete;
  CEditSoldierArmorWin& operator=(const CEditSoldierArmorWin&) = delete;

  // Decide on every item, cancel, the import key (4) on the emblem of a
  // picture, the shoulder keys (5..8), start (11) and the four
  // directions (13..16).
  int32_t ReadPageInput() override;
  // Items 0..5 written into the record (ApplyEditSoldierItem); a new
  // emblem kind refills the emblem and emblem colour rows; then the
  // emblem colour row is enabled for text and symbol emblems only.
  void WriteBack() override;
  void Describe() override;
  void DescribeRow(int32_t item);
  void UpdateEmblemColourRow();

  CEditSelectTButton armourButton;
  CEditColorSelectButton colourSetButton;
  CEditColorSelectButton tintButton;
  CEditSelectTButton emblemKindButton;
  CEditSelectTButton emblemButton;
  CEditColorSelectButton emblemColourButton;
};

// The emblem keyboard: one character (the flag keyboard's kind).
class CEditSoldierEmblemStringCtrl : public CEditFlagStringCtrl {};

class CEditSoldierProtectorSelCtrl : public CCtrlWindow, public IEmblemImportOwner {
 public:
  CEditSoldierProtectorSelCtrl() = default;
  CEditSoldierProtectorSelCtrl(const CEditSoldierProtectorSelCtrl&) = delete;
  CEditSoldierProtectorSelCtrl& operator=(const CEditSoldierProtectorSelCtrl&) = delete;

  // Slot 14: the window, the five pick lists, the palette (at (91, 123)),
  // the keyboard and the two import lists (at (97, 136), 300 x 600) as
  // children with their listeners.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero shows the window on the current soldier; zero
  // ends a running import and puts the page and its picks away.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: the import's step while one runs.
  void OnUpdate() override;

  void OnWindowEvent(int32_t event);
  // A pick list's event: a cursor move stores the item under the cursor,
  // decide and cancel end the pick; event 4 of the stored-picture list
  // imports onto the picture under the cursor.
  void OnPickListEvent(int32_t event);
  void OnPaletteEvent(int32_t event);
  void OnKeyboardEnded(const char* typed);
  void OnImportListEvent(int32_t event);
  // The pick list of `item` for an emblem of `kind`; null where none.
  CDominyWindowBase* PickListFor(int32_t item, int32_t kind);
  // The list data behind one of the page's list windows; null for another
  // window.
  CUiListBase* ListDataOf(const CDominyWindowBase* list);
  int32_t EmblemKind() const;

  // IEmblemImportOwner
  void OpenImportDeviceList() override;
  void OpenImportFileList() override;
  bool ShowImportResult(int32_t row) override;
  void CloseImportLists() override;
  int32_t GetStillListCursor() override;
  void OnImportEnded(int32_t cursor, int32_t result) override;

  CEditSoldierArmorWin window;
  CSoldierProtectorListWin armourList;
  SoldierEmblemLists::KindList kindList;
  SoldierEmblemLists::SymbolList symbolList;
  SoldierEmblemLists::LogoList logoList;
  SoldierEmblemLists::StillList stillList;
  CEditSoldierEmblemStringCtrl keyboard;
  CEditNewColorPalettWin palette;
  SoldierEmblemLists::DeviceList deviceList;
  SoldierEmblemLists::FileList imageList;
  IEditSoldierPageOwner* owner = nullptr;
  // The pick open (a list or the palette) and the item it was opened for;
  // null and -1 while the window has the focus.
  CDominyWindowBase* openPick = nullptr;
  int32_t pickItem = -1;
  uint8_t keyboardOpen = 0;
  EmblemImportRun importRun;
  CDominyWindowBase* openImportList = nullptr;

 private:
  void OpenPick(int32_t item);
  void EndPick(bool decided);
  void StartImport(int32_t target);
  void ShowFocusOwner();
};
