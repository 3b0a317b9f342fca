#pragma once
// The officer editor's body page (the body shape and six body sliders of
// the edited officer) and the three-choice gender window the officer file
// list asks with when it blends two officers.
//
// Sections: body values, the shape list, the page window, the page
// controller, the gender window.
//
// The edited officer is the selected edit officer (edit_items.h). The page
// changes the record only through its items and sliders; commit and cancel
// go through the record copies (edit_officer_look.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_list_configs.h"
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

// ============================================================ body values

inline constexpr int32_t kBodyShapeItemKind = 14;
inline constexpr int32_t kBodyShapeDefault = 2;
inline constexpr int32_t kBodySliderCount = 6;
inline constexpr int32_t kBodyFirstSliderKind = 27;  // kinds 27..32
// The chest slider (kind 32) exists for a female record only.
inline constexpr int32_t kBodyChestSlider = 5;

// Button ids of the page: the shape button, the sliders, the completion.
inline constexpr int32_t kBodyShapeButton = 0;
inline constexpr int32_t kBodyFirstSliderButton = 1;
inline constexpr int32_t kBodyCompletionButton = 7;

// The page window's events to its controller.
enum EDIT_BODY_EVENT_ID : int32_t {
  EDIT_BODY_NONE = 0,
  EDIT_BODY_DECIDE = 1,
  EDIT_BODY_CANCEL = 2,
  EDIT_BODY_RESET = 3,
  EDIT_BODY_FOCUS_JUMP = 11,
  EDIT_BODY_UP = 13,
  EDIT_BODY_DOWN = 14,
  EDIT_BODY_LEFT = 15,
  EDIT_BODY_RIGHT = 16,
};

// The help text of the focused button: 349 the shape button, 348 the
// completion button, 351 a slider (any other id).
int32_t GetBodyPageHelp(int32_t buttonId);

// ========================================================== the shape list

// The edit-data text row of shape s's line: shapes 0..4 rows 196..200,
// 6..9 rows 196..199, 10 row 201, 5 and 11 row 202; -1 for another s.
int32_t GetBushouShapeTypeRow(int32_t shape);

class CUiSimpleLineBushouShapeType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

using BushouShapeTypeList =
    CListMVCTmpl<kBushouShapeTypeItems, 10, CUiSimpleLineBushouShapeType, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                 CListLayout<9>, BushouShapeTypeFiltering, EditUnsortedSorting>;
using CBushouShapeTypeListWin = CListWindow<BushouShapeTypeList, int32_t>;

// ======================================================== the page window

class CEditBushouBodyWin : public CDominyWindowBase {
 public:
  CEditBushouBodyWin();
  ~CEditBushouBodyWin() override;
  CEditBushouBodyWin(const CEditBushouBodyWin&) = delete;
  CEditBushouBodyWin& operator=(const CEditBushouBodyWin&) = delete;

  // Lays the rows out and chains them the first time only; the shape
  // button takes the focus.
  void SetUp() override;
  // Button manager running and shown; the shape item, the six sliders and
  // the completion caption filled from the record.
  void OnActivate() override;
  // Button manager stopped (input state done, locked).
  void OnDeactivate() override;
  // The rows stepped, then the write-back.
  void OnUpdate() override;
  void DrawContents() override;
  // The page's input: the button manager's dispatch (focus moves, slider
  // steps), then the event (EDIT_BODY_...) delivered to the listener.
  // Nothing while frozen or not shown. True when an event was delivered.
  bool Input() override;

  // The input step without delivery: the event of this frame's pad, with
  // its sound; EDIT_BODY_NONE for none.
  int32_t ReadBodyInput();
  // The shape item applied with a look refresh, the sliders written back,
  // the chest slider enabled for a female record only.
  void WriteBack();
  // The shape and every slider back to their defaults (written back by
  // the next WriteBack).
  void ResetToDefaults();
  // The focused button's id, -1 without a focus.
  int32_t FocusedId() const;

  CEditSelectTButton shapeButton;
  CEditSlider sliders[kBodySliderCount];
  CEditCompletionButton completionButton;
  CButtonManager buttons;
  EditParamDesc shapeItem;
  EditParamDesc completionItem;
  EditSliderDesc sliderValues[kBodySliderCount];
  uint8_t laidOut = 0;
  // The chest slider's look: 1 for a male record, 2 for a female one.
  int32_t chestStyle = 1;
};

// ====================================================== the page controller

class CEditBushouBodyCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouBodyCtrl();
  ~CEditBushouBodyCtrl() override;

  // The window and the shape list as children with their listeners, both
  // set up; the list at the shared list position (97, 136).
  void SetUp() override;
  void TearDown() override;

  // The menu's open and close steps: camera preset 8 with no flags, guide
  // 138 and help 235, the window activated with the shape button focused;
  // on close the guide and help hidden and the window deactivated.
  void OpenBodyPage();
  void CloseBodyPage();

  // The window's and the list's events (see the .cpp for each).
  void OnWindowEvent(int32_t event);
  void OnShapeListEvent(int32_t event);

  CEditBushouBodyWin window;
  CBushouShapeTypeListWin shapeList;
  uint8_t listOpen = 0;
};

// ======================================================= the gender window

inline constexpr int32_t kMixSexChoices = 3;

// The load window's short choice list with three choices, captioned by
// system texts 580, 581 and 579 (values 0, 1, 2); the owner callback pair
// reports the decision, and the owner reads `cursor` and `decided`.
class CUiEditBushouMixSexSelWin : public CEditBushouLoadSelWin {
 public:
  // Cursor, blink and decided cleared; the three captions fetched.
  void SetUp() override;
};
