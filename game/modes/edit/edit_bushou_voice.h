#pragma once
// The officer editor's voice and ability page: the edited officer's voice
// among the 40 of its gender, the voice pitch and the ability type, with
// sample lines of the chosen voice at the chosen pitch.
//
// Sections: voice values, the lists, the page window, the page
// controller, the voice page.
//
// The edited officer is the selected edit officer (edit_items.h); its
// voice bank lives in its master row. Commit and cancel go through the
// record copies (edit_officer_look.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/button_manager.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ============================================================ voice values

inline constexpr int32_t kVoiceSampleCount = 12;
inline constexpr int32_t kFirstVoiceListBank = 149;
inline constexpr int32_t kAbilityVoiceKind = 27;
inline constexpr int32_t kAbilityTypeKind = 28;
inline constexpr int32_t kAbilityPitchSliderKind = 33;

// Buttons of the page: voice, pitch, ability type, completion.
inline constexpr int32_t kAbilityVoiceButton = 0;
inline constexpr int32_t kAbilityPitchButton = 1;
inline constexpr int32_t kAbilityTypeButton = 2;
inline constexpr int32_t kAbilityCompletionButton = 3;
inline constexpr int32_t kAbilityPageGuide = 165;

// The item kind on button b: 27, -1 (the pitch slider), 28, 58; -1 for
// another b.
int32_t GetAbilityButtonKind(int32_t button);
// The help text of the focused button: 357, 358, 356, 105; 357 for any
// other.
int32_t GetAbilityPageHelp(int32_t button);
// The cue of sample n (0..11) of a voice's bank: 2, 3, 6, 7, 8, 9, 10,
// 11, 12, 17, 26, 27; -1 for another n.
int32_t GetVoiceSampleCue(int32_t sample);
// Voice list item e (bank e + 149) as a voice index of the gender: the
// items come in blocks of ten, male and female in turn; -1 for an item of
// the other gender or outside 0..79.
int32_t GetVoiceListIndex(int32_t item, bool female);
// Plays the sample at `*sample` of the edited officer's voice at its
// pitch when the voice's bank is loaded and no bank switch waits or
// loads (IsVoiceTypeBankBusy); the index moves on (modulo 12)
// whether or not a line was played. True when one was. Nothing for a
// null index.
bool PlayEditVoiceSample(int32_t* sample);
// Asks the voice system to switch to bank `bank` (an edit voice bank
// 149..228 only, and only when the voice system exists).
void RequestEditVoiceBank(int32_t bank);
// The edited officer's voice bank as its master row holds it; -1 without
// the row or for a value outside 0..238.
int32_t GetEditVoiceBank();

// ================================================================ the lists

// Voice list item i: edit text i + 247 for i below 40 or from 80 on, else
// the voice name of bank 149 + i.
const char* GetVoiceTypeLineText(int32_t item);
// Ability type list item i: system text 3341 + i; empty for a negative i.
const char* GetStatusTypeLineText(int32_t item);

class CUiSimpleLineVoiceType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};
class CUiSimpleLineStatusType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

using VoiceTypeList = CListMVCTmpl<kVoiceTypeItems, 10, CUiSimpleLineVoiceType, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                   CListLayout<9>, VoiceTypeFiltering, EditUnsortedSorting>;
using StatusTypeList = CListMVCTmpl<kStatusTypeItems, 10, CUiSimpleLineStatusType, CUiTabTmpl<int32_t>,
                                    CUiIndexTmpl<0>, CListLayout<9>, StatusTypeFiltering, EditUnsortedSorting>;

// The voice list passes the sample key (0x100000) on to its handler.
class CUiVoiceTypeListWinEnable3KAKU : public CListWindow<VoiceTypeList, int32_t> {
 public:
  bool OnPadBit20(bool fresh) override { return fresh; }
  void GetPadBit20Sound(int32_t* sound) override { *sound = -1; }
};
using CUiStatusTypeListWin = CListWindow<StatusTypeList, int32_t>;

// The voice list opened on the edited officer's gender with the cursor
// on its voice; false (nothing changed) without the officer's record.
bool PrepareVoiceList(CUiVoiceTypeListWinEnable3KAKU* list);
// One event of an open voice list: a cursor move applies the voice under
// the cursor at once, the sample key plays a line of it (moving
// `*sample` on), decide keeps it as the page backup and cancel reverts to
// the voice the list opened on with the matching bank asked for. True
// when the list is to close (decide or cancel).
bool StepVoiceListEvent(CUiVoiceTypeListWinEnable3KAKU* list, int32_t event, int32_t* sample);

// ========================================================= the page window

class CEditBushouAbilityWin : public CEditPageWin {
 public:
  CEditBushouAbilityWin();
  ~CEditBushouAbilityWin() override;
  CEditBushouAbilityWin(const CEditBushouAbilityWin&) = delete;
  CEditBushouAbilityWin& operator=(const CEditBushouAbilityWin&) = delete;

  // Lays the buttons out once; the voice button takes the focus.
  void SetUp() override;
  // Button manager running; the voice, pitch, ability type and completion
  // filled from the officer.
  void OnActivate() override;

  // This frame's event (EDIT_PAGE_...; EDIT_PAGE_EXTRA the sample key)
  // with its sound; decide on the
  // pitch slider gives none; start moves the focus to the completion
  // button. The help follows the focus.
  int32_t ReadPageInput() override;
  // The ability type and the voice applied (with the look refresh), the
  // pitch written back.
  void WriteBack() override;

  CEditSelectTButton voiceButton;
  CEditSlider pitchSlider;
  CEditSelectTButton abilityButton;
  CEditCompletionButton completionButton;
  EditParamDesc voiceItem;
  EditParamDesc abilityItem;
  EditParamDesc completionItem;
  EditSliderDesc pitchValue;
  uint8_t laidOut = 0;
};

// ====================================================== the page controller

enum EDIT_ABILITY_LIST_ID : int32_t {
  EDIT_ABILITY_NO_LIST = -1,
  EDIT_ABILITY_VOICE_LIST = 0,
  EDIT_ABILITY_TYPE_LIST = 1,
};

class CEditBushouAbilityCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouAbilityCtrl();
  ~CEditBushouAbilityCtrl() override;

  // The window, its information window and both lists as children with
  // their listeners; the window at (97, 108), the information window at
  // (97, 462), the lists at (97, 136); no list open, sample 0.
  void SetUp() override;
  void TearDown() override;
  // The information window describes the ability item's type; it is
  // hidden unless the focus is on the ability type button and no list is
  // open.
  void OnUpdate() override;

  // The menu's open and close steps: the window and its information
  // window opened, guide 165, the voice button focused and its help, a
  // switch to the officer's voice requested; on close the guide and help
  // hidden, both windows closed and the voice's sounds released.
  void OpenAbilityPage();
  void CloseAbilityPage();

  void OnWindowEvent(int32_t event);
  void OnVoiceListEvent(int32_t event);
  void OnTypeListEvent(int32_t event);

  CEditBushouAbilityWin window;
  CEditBushouActionInfo infoWindow;
  CUiVoiceTypeListWinEnable3KAKU voiceList;
  CUiStatusTypeListWin typeList;
  int32_t openList = EDIT_ABILITY_NO_LIST;
  int32_t sample = 0;
  // What the page's information window is to show.
  uint8_t infoShown = 0;

 private:
  void OpenList(CDominyWindowBase* list, int32_t id, int32_t guide, int32_t help);
  void CloseList(CDominyWindowBase* list, int32_t help);
};

// ======================================================= the voice page

// The voice alone: a select button for the voice and the pitch slider,
// with the 80-line voice list. The menu owns, sets up and tears it down;
// no menu command opens it, the voice and ability page above being the
// way to the voice. With no completion button, start keeps the change
// (commit) and ends the page.

inline constexpr int32_t kVoicePageVoiceButton = 0;
inline constexpr int32_t kVoicePagePitchButton = 1;

// The help text of the focused button: 357 on the voice, 358 on the
// pitch; 357 for any other.
int32_t GetVoicePageHelp(int32_t button);

class CEditBushouVoiceWin : public CEditPageWin {
 public:
  CEditBushouVoiceWin();
  ~CEditBushouVoiceWin() override;
  CEditBushouVoiceWin(const CEditBushouVoiceWin&) = delete;
  CEditBushouVoiceWin& operator=(const CEditBushouVoiceWin&) = delete;

  // Lays the two buttons out once; the voice button takes the focus.
  void SetUp() override;
  // Button manager running; the voice and pitch filled from the officer.
  void OnActivate() override;
  // This frame's event with its sound: decide on the voice (none on the
  // pitch), cancel, the sample key (EDIT_PAGE_EXTRA), left / right and
  // start (EDIT_PAGE_START). The help follows the focus.
  int32_t ReadPageInput() override;
  // The voice applied (with the look refresh), the pitch written back.
  void WriteBack() override;

  CEditSelectTButton voiceButton;
  CEditSlider pitchSlider;
  EditParamDesc voiceItem;
  EditSliderDesc pitchValue;
  uint8_t laidOut = 0;
};

class CEditBushouVoiceCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouVoiceCtrl();
  ~CEditBushouVoiceCtrl() override;

  // The window and the voice list as children with their listeners; the
  // window at (97, 108), the list at (97, 136); no list open, sample 0.
  void SetUp() override;
  void TearDown() override;

  // The window opened, guide 165, the voice button focused and its help,
  // a switch to the officer's voice requested; on close the guide and
  // help hidden, the window (and an open list) closed and the voice's
  // sounds released.
  void OpenVoicePage();
  void CloseVoicePage();

  void OnWindowEvent(int32_t event);
  void OnVoiceListEvent(int32_t event);

  CEditBushouVoiceWin window;
  CUiVoiceTypeListWinEnable3KAKU voiceList;
  bool listOpen = false;
  int32_t sample = 0;
};
