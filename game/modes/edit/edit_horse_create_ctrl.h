#pragma once
// The horse designer's screen: the menu controller with its status panel
// and the three page controllers (the name keyboard, the type-and-coat
// page with its type list and palette, the ability page with its list and
// skill detail panel). The menu controller carries out the designer's
// rules (edit_horse_create.h) on these windows, the frame messages and
// the screen guide.
//
// The status panels keep the horse they show and a frame counter and draw
// its name and skill names; the status values are the shared horse-status
// drawer's (the in-battle info menu's) and the skill frames and icons the
// list icons' drawer's, neither of them part of this library.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_color_palette.h"
#include "game/modes/edit/edit_horse_create.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/command_menus.h"
#include "game/ui/keyboard_win.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

class CEditHorseMenuCtrl;

inline constexpr float kEditHorseMenuX = 91.0f;
inline constexpr float kEditHorseMenuY = 123.0f;
inline constexpr float kEditHorseStatusX = 954.0f;
inline constexpr float kEditHorseStatusY = 184.0f;
inline constexpr float kEditHorseDetailX = 379.0f;
inline constexpr float kEditHorseDetailY = 209.0f;
inline constexpr float kEditHorseColourY = 175.0f;
inline constexpr float kEditHorseFirstSliderY = 213.0f;
inline constexpr float kEditHorseColorBodyCompletionY = 493.0f;
inline constexpr float kEditHorseAbilityCompletionY = 189.0f;
inline constexpr int32_t kEditHorseListLines = 10;
inline constexpr int32_t kEditHorseBlinkPeriod = 60;
// The skill detail panel's backdrop: the whole screen at alpha 128.
inline constexpr int32_t kEditHorseBackdropAlpha = 128;
inline constexpr float kEditHorseSkillRowStep = 66.0f;
inline constexpr int32_t kEditHorseSkillNameRow = 13446;

// ================================================================ the panels

// The horse's name and status values: the record it is given (none for
// null) with its slot, and a frame counter running 0..59.
class CEditHorseInfoStatusWin : public CDominyWindowBase {
 public:
  void SetUp() override;  // record, slot and counter cleared
  void OnUpdate() override;
  // The name the panel shows: the slot's name, or edit-data row 225 for a
  // slot not in use; the empty text without a record.
  // The answer lives in the panel and the next call overwrites it.
  const char* ShownName();
  // The name at the panel's top; the values are the status drawer's.
  void DrawContents() override;

  const EditHorseRecord* record = nullptr;
  int32_t slot = -1;
  int32_t blink = 0;

 private:
  CPrimFont name_;
  char shownName_[kHorseNameBytes] = {};
};

// The horse's four skills: a row for each skill id of 0..34 (a larger id
// hides its row); opening lays a full-screen backdrop behind the panel.
class CEditHorseInfoStatusDetailWin : public CDominyWindowBase {
 public:
  void SetUp() override;
  void OnActivate() override { backdrop = 1; }
  void OnDeactivate() override { backdrop = 0; }
  void OnUpdate() override;
  // Decide and cancel both close the panel.
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Whether skill row `row` (0..3) is shown, and the name it shows: row
  // 13446 + skill of the main text table (empty for a hidden row).
  bool IsSkillRowShown(int32_t row) const;
  const char* SkillName(int32_t row) const;
  // The shown rows' names, 66 pixels apart; the frames and skill icons
  // are the list icons' drawer's.
  void DrawContents() override;

  const EditHorseRecord* record = nullptr;
  int32_t blink = 0;
  uint8_t backdrop = 0;

 private:
  CPrimFont names_[4];
};

// ================================================================= the lists

// A type line is a simple line of the type's name (GetHorseTypeName),
// centred; an ability line likewise of its preset's name
// (GetEditHorseAbilityName).
class CUiSimpleLineHorseType : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
};
class CUiSimpleLineAbilityType : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
};

inline constexpr int32_t kEditHorseTypeListLayout = 9;
inline constexpr int32_t kEditHorseAbilityListLayout = 9;
using EditHorseTypeList = CListMVCTmpl<kHorseTypeItems, kEditHorseListLines, CUiSimpleLineHorseType,
                                       CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<kEditHorseTypeListLayout>,
                                       HorseTypeFiltering, EditUnsortedSorting>;
using CUiHorseTypeListWin = CListWindow<EditHorseTypeList, int32_t>;
using EditHorseAbilityList = CListMVCTmpl<kEditHorseAbilityPresets, kEditHorseListLines, CUiSimpleLineAbilityType,
                                          CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<kEditHorseAbilityListLayout>,
                                          AbilityTypeFiltering, EditUnsortedSorting>;
// The ability list takes no category keys and reports the detail key.
class CUiHorseAbilityListWin : public CListWindow<EditHorseAbilityList, int32_t> {
 public:
  bool OnPrevCategory(bool) override { return false; }
  bool OnNextCategory(bool) override { return false; }
  bool OnPadBit23(bool) override { return true; }
};

// ================================================================= the pages

class CEditHorseColorBodyWin : public CEditPageWin {
 public:
  CEditHorseColorBodyWin();
  ~CEditHorseColorBodyWin() override;
  CEditHorseColorBodyWin(const CEditHorseColorBodyWin&) = delete;
  CEditHorseColorBodyWin& operator=(const CEditHorseColorBodyWin&) = delete;

  // Lays the items out once (x 76: type y 137, colour 175, the sliders
  // from 213 every 38, completion 493); the type item takes the focus.
  void SetUp() override;
  void OnActivate() override;
  // Decide on the type, colour and completion only, cancel, the reset key
  // (3), start (11, the focus to completion), up and down (13, 14).
  int32_t ReadPageInput() override;
  // The items written into the record (WriteBackEditHorseColorBody); a
  // new type describes the type item again and re-evaluates the limited
  // slider.
  void WriteBack() override;

  void Describe();
  // The kind-40 slider disabled and skipped for types 5..57.
  void UpdateLimitedSlider();

  CEditSelectTButton typeButton;
  CEditColorSelectButton colourButton;
  CEditSlider sliders[kEditHorseCoatSliders];
  CEditCompletionButton completionButton;
  EditParamDesc typeItem;
  EditParamDesc colourItem;
  EditSliderDesc sliderItems[kEditHorseCoatSliders];
  EditParamDesc completionItem;
  const EditHorseCreate* designer = nullptr;
  int32_t slot = -1;
  uint8_t laidOut = 0;
};

class CEditHorseAbilityWin : public CEditPageWin {
 public:
  CEditHorseAbilityWin();
  ~CEditHorseAbilityWin() override;
  CEditHorseAbilityWin(const CEditHorseAbilityWin&) = delete;
  CEditHorseAbilityWin& operator=(const CEditHorseAbilityWin&) = delete;

  // x 76: the preset at y 137, completion at 189; the preset focused.
  void SetUp() override;
  void OnActivate() override;
  // Decide on both items, cancel, the detail key (4, decide sound), start
  // (11, the focus to completion), the four directions (13..16).
  int32_t ReadPageInput() override;
  // A new preset stored with its status values and skills.
  void WriteBack() override;
  void Describe();

  CEditSelectTButton abilityButton;
  CEditCompletionButton completionButton;
  EditParamDesc abilityItem;
  EditParamDesc completionItem;
  int32_t slot = -1;
  uint8_t laidOut = 0;
};

// ========================================================= the controllers

// The name on the keyboard of names (mode 0: six characters, 13 bytes).
class CEditHorseNameCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero opens the keyboard; zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  // The keyboard's text replaced (the name shown on opening or after a
  // cancel).
  void Fill(const char* text);
  void OnKeyboardEnded();

  CKeyboardCtrl keyboard;
  CEditHorseMenuCtrl* menu = nullptr;
};

class CEditHorseColorBodyCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero shows the page window on the current horse;
  // zero puts the page and its picks away.
  void Open(int32_t open, int32_t, int32_t) override;
  void OnWindowEvent(int32_t event);
  void OnTypeListEvent(int32_t event);
  void OnPaletteEvent(int32_t event);

  CEditHorseColorBodyWin window;
  CEditColorPalettWin palette;
  CUiHorseTypeListWin typeList;
  CDominyWindowBase* openPick = nullptr;
  CEditHorseMenuCtrl* menu = nullptr;
};

class CEditHorseAbilityCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  void Open(int32_t open, int32_t, int32_t) override;
  void OnWindowEvent(int32_t event);
  void OnListEvent(int32_t event);
  void OnDetailEvent(int32_t event);

  CEditHorseAbilityWin window;
  CEditHorseInfoStatusWin status;
  CEditHorseInfoStatusDetailWin detail;
  CUiHorseAbilityListWin list;
  CDominyWindowBase* openPick = nullptr;
  // The window that had the focus before the detail panel opened.
  CDominyWindowBase* focusBeforeDetail = nullptr;
  CEditHorseMenuCtrl* menu = nullptr;
};

class CEditHorseMenuCtrl : public CCtrlWindow, public IEditHorseCreateOwner {
 public:
  CEditHorseMenuCtrl() = default;
  ~CEditHorseMenuCtrl() override = default;
  CEditHorseMenuCtrl(const CEditHorseMenuCtrl&) = delete;
  CEditHorseMenuCtrl& operator=(const CEditHorseMenuCtrl&) = delete;

  // Slot 14: the menu and the status panel (active), the three pages
  // (inactive), placed and listened to.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero opens the designer on the current horse;
  // zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: the save's poll.
  void OnUpdate() override;

  void OnMenuEvent(int32_t event);
  void OnMessageAnswer(int32_t answer);

  // IEditHorseCreateOwner
  void SetHorseGuide(int32_t guide) override;
  void SetHorseMessageOwner(int32_t owner) override;
  void AskHorseQuestion(int32_t row) override;
  void OpenHorsePage(int32_t page) override;
  void CloseHorsePage(int32_t page) override;
  void SetHorseMenuCursor(int32_t item) override;
  void FillHorseKeyboard(const char* text) override;
  void RefreshHorsePage() override;
  void OpenHorseTypeList(int32_t type) override;
  void OpenHorsePalette(EditFlagPaletteCell cell) override;
  void OpenHorseAbilityList(int32_t preset) override;
  void OpenHorseDetail() override;
  void CloseHorsePick() override;
  void ShowHorseStatus() override;
  bool StartHorseSave() override;
  int32_t StepHorseSave() override;
  void CloseHorseDesigner(int32_t slot) override;

  EditHorseCreate state;
  CEditHorseMenu menu;
  CEditHorseNameCtrl name;
  CEditHorseColorBodyCtrl colorBody;
  CEditHorseAbilityCtrl ability;
  CEditHorseInfoStatusWin status;
  uint8_t saving = 0;
  uint8_t saved = 0;

 private:
  void MenuInFront(bool shown);
};
