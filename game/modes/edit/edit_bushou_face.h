#pragma once
// The officer editor's face page: the face template's parts, the part
// lists' preview writes into the edited record, the overview window with
// its buttons by gender, and the page controller with the face-template
// list.
//
// Sections: face template parts, part-list previews, the overview layout,
// the overview window, the page controller.
//
// The edited officer is the selected edit officer (edit_items.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_bushou_lists.h"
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

struct EditFaceTemplate;
struct EditOfficerData;
struct EditOfficerRecord;

// ===================================================== face template parts

// From face template `t` (0..255) into the edited record: the part numbers
// and part bytes of parts 0..4 and 10..13, record bytes 60..69 and the 27
// face sliders (each within its cap). Parts 5..9, the body shape and the
// body sliders stay. Nothing for another t or without the record.
void ApplyFaceTemplateParts(int32_t t);
// The template's face into `data` as above; with `wholeLook` also parts
// 5..9, the body shape (entry byte 2) and the 6 body sliders. Nothing for
// a null data or entry.
void CopyFaceTemplate(EditOfficerData* data, const EditFaceTemplate* entry, bool wholeLook);

// ======================================================= part-list previews

// The part lists of the face page, in the page's order.
enum EDIT_FACE_LIST_ID : int32_t {
  EDIT_FACE_LIST_HAIR = 0,
  EDIT_FACE_LIST_ACCESSORY1 = 1,
  EDIT_FACE_LIST_ACCESSORY2 = 2,
  EDIT_FACE_LIST_OUTLINE = 3,
  EDIT_FACE_LIST_EYEBROW = 4,
  EDIT_FACE_LIST_EYE = 5,
  EDIT_FACE_LIST_NOSE = 6,
  EDIT_FACE_LIST_MOUTH = 7,
  EDIT_FACE_LIST_MUSTACHE = 8,
  EDIT_FACE_LIST_BEARD = 9,
  EDIT_FACE_LIST_MAKEUP = 10,
};
inline constexpr int32_t kEditFaceLists = 11;

// Part n (0..13) of the record: record word 9 + n. Nothing for another n
// or a null record.
void SetEditPartNumber(EditOfficerRecord* record, int32_t part, int32_t value);
// The item under list `list`'s cursor written into the edited record:
// hair part 4, outline 0, eye 1, nose 2 and mouth 3 take the item; the
// accessories (parts 10, 11), mustache (12) and beard (13) the item - 1,
// their lists' item 0 being "none" (-1); the eyebrow byte 62 and the
// make-up byte 64 the item. False, nothing written, for another list, an
// item outside -1..32767 (-1..255 for the two bytes) or without the
// record.
bool WriteFacePartPreview(int32_t list, int32_t item);

// The item list `list`'s cursor opens on: the current part's model id
// (GetBodyPartModelId), plus 1 where the list's item 0 is none, item 0
// for a part of -1; the eyebrow and make-up bytes as stored. A stored
// value past the list's items opens on item 0. -1 for another list or
// without the record.
int32_t GetFacePartListCursor(int32_t list);

// ========================================================= the part pages

// The seven face-part pages, in the overview's order.
enum EDIT_FACE_PAGE_ID : int32_t {
  EDIT_FACE_PAGE_HAIR_AND_ACCESSORY = 0,
  EDIT_FACE_PAGE_OUTLINE = 1,
  EDIT_FACE_PAGE_EYEBROW = 2,
  EDIT_FACE_PAGE_EYE = 3,
  EDIT_FACE_PAGE_NOSE = 4,
  EDIT_FACE_PAGE_MOUTH = 5,
  EDIT_FACE_PAGE_MUSTACHE_AND_BEARD = 6,
};
inline constexpr int32_t kFacePartPages = 7;

// One control of a part page: a select button of an item kind with the
// code its decide reports (-1 none), a slider of a slider kind, or the
// completion button (item kind 58).
struct EditFacePageControl {
  int32_t itemKind;    // -1 for a slider
  int32_t sliderKind;  // -1 for a button
  int32_t code;        // -1: its decide reports nothing
};
inline constexpr int32_t kFacePageControlLimit = 14;

// Control `id` of page `page` into `out`; the eye page's make-up buttons
// (ids 11, 12) exist for a female record only. False, `out` untouched, for
// a control the page has not, another page or a null out.
bool GetFacePageControl(int32_t page, int32_t id, bool female, EditFacePageControl* out);
// The id of page `page`'s completion button; -1 for another page.
int32_t GetFacePageCompletionId(int32_t page);

// The page's reset: each select button's item (items[id]) back to its
// kind's defaults (ResetEditItemToDefault) and each slider
// (sliders[id]) given its kind and that kind's default
// (ResolveEditParamValue); the completion and the controls the gender
// has not are left. Both arrays hold kFacePageControlLimit entries
// indexed by control id. Nothing for another page or a null array.
void ResetFacePageToDefaults(int32_t page, bool female, EditParamDesc* items, EditSliderDesc* sliders);

// Whether control `id` of page `page` may be used this frame (items
// indexed by control id as the page holds them): the eye page's make-up
// button for a female record only and its colour button only while a
// make-up other than 0 is chosen; the mustache and beard colour buttons
// only while their colour item's value is not below 0. Every other
// control of the page is usable; false for a control the page has not or
// a null items.
bool IsFacePageControlEnabled(int32_t page, int32_t id, bool female, const EditParamDesc* items);

// The part list a decide code opens: 29 hair, 12 and 46 accessory 1, 13
// and 47 accessory 2, 31 outline, 33 eyebrow, 35 eye, 8 nose, 40 mouth,
// 42 mustache, 44 beard, 37 make-up; -1 for another code.
int32_t GetFaceCodeList(int32_t code);
// Whether a decide code opens the colour palette (30, 32, 34, 36, 38, 41,
// 43, 45).
bool IsFaceColourCode(int32_t code);
// Whether list `list` filters by the record's gender (all but the
// mustache, beard and make-up lists).
bool IsFaceListGendered(int32_t list);
// The screen guide a list or colour code shows: hair and hair colour 123,
// accessory 1 107, accessory 2 108, eye and eye colours 113, make-up and
// its colour 126; -1 where the page's own guide stays.
int32_t GetFaceCodeGuide(int32_t code);

// The help text of page `page`'s focused control `control`: 235 the
// completion button, 349, 350, 352 or 353 the select buttons that name
// them, 351 any other control (the sliders). -1 for another page or a
// negative control.
int32_t GetFacePageHelp(int32_t page, int32_t control);

// The line of the lists whose items are named by edit-data rows (hair,
// outline, eyebrow, eye, nose, mouth): row 300 + item, an empty line for
// a negative item.
const char* GetHairTypeLineText(int32_t item);

class CUiSimpleLineHairType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

template <int32_t Items, class Filtering>
using FaceHairTypeList = CListMVCTmpl<Items, 10, CUiSimpleLineHairType, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                      CListLayout<9>, Filtering, EditUnsortedSorting>;
using CEditHairListWin = CListWindow<FaceHairTypeList<kHairItems, HairFiltering>, int32_t>;
using CEditOutLineListWin = CListWindow<FaceHairTypeList<kOutLineItems, OutLineFiltering>, int32_t>;
using CEditEyebrowListWin = CListWindow<FaceHairTypeList<kEyebrowItems, EyebrowFiltering>, int32_t>;
using CEditEyeListWin = CListWindow<FaceHairTypeList<kEyeItems, EyeFiltering>, int32_t>;
using CEditNoseListWin = CListWindow<FaceHairTypeList<kNoseItems, NoseFiltering>, int32_t>;
using CEditMouthListWin = CListWindow<FaceHairTypeList<kMouthItems, MouthFiltering>, int32_t>;

// ===================================================== the overview layout

inline constexpr int32_t kFaceOverviewButtons = 10;  // 0..8 parts, 9 completion
inline constexpr int32_t kFaceOverviewCompletion = 9;
inline constexpr float kFaceOverviewX = 76.0f;

// The y of overview button `button` for a male or female record; -1 for a
// button the gender has not (4 and 8 female, 5 male) or another id.
float GetFaceOverviewButtonY(int32_t button, bool female);
// The help text of the focused overview button: 349 for button 0, 235
// otherwise.
int32_t GetFaceOverviewHelp(int32_t button);

// ====================================================== the overview window

inline constexpr int32_t kFaceOverviewItems = 12;
inline constexpr int32_t kFacePartButtons = 9;

// The overview's events to its controller.
enum EDIT_FACE_EVENT_ID : int32_t {
  EDIT_FACE_NONE = 0,
  EDIT_FACE_DECIDE = 1,
  EDIT_FACE_CANCEL = 2,
  EDIT_FACE_FOCUS_JUMP = 11,
  EDIT_FACE_UP = 13,
  EDIT_FACE_DOWN = 14,
};

// The item kind of overview item i (0..11): 1, 2, 12, 13, 3, 4, 6, 7, 8,
// 9, 10, 11; -1 for another i.
int32_t GetFaceOverviewItemKind(int32_t index);

class CEditBushouGenderFaceWin : public CDominyWindowBase {
 public:
  CEditBushouGenderFaceWin();
  ~CEditBushouGenderFaceWin() override;
  CEditBushouGenderFaceWin(const CEditBushouGenderFaceWin&) = delete;
  CEditBushouGenderFaceWin& operator=(const CEditBushouGenderFaceWin&) = delete;

  // The twelve items filled from the record and the buttons laid out for
  // its gender, keeping the focused button when the gender has it, else
  // focusing button 0; the button manager running.
  void OnActivate() override;
  void OnDeactivate() override;
  void OnUpdate() override { buttons.Update(); }
  void DrawContents() override { buttons.Draw(); }
  // The overview's input, its event delivered to the listener; nothing
  // while frozen or not shown. True when an event was delivered.
  bool Run() override;

  // The event of this frame's pad, with its sound: decide (refused with
  // UI sound 7 on a button showing a locked part), cancel, the focus jump
  // to the completion button (pad bit 0x8), up and down.
  int32_t ReadOverviewInput();
  // The chain of the gender's buttons at their places.
  void LayOut(bool female);
  // Whether a part the button shows is marked locked in the part cells.
  bool IsButtonLocked(int32_t button) const;
  int32_t FocusedId() const;

  CEditSelectTypeButton_TypeB partButtons[kFacePartButtons];
  CEditCompletionButton completionButton;
  CButtonManager buttons;
  EditParamDesc items[kFaceOverviewItems];
  EditParamDesc completionItem;
};

// ====================================================== the page controller

// The face-template list's line: the face template's text (item kind 1).
class CUiSimpleLinePresetEditBushouSel : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

using PresetEditBushouSelList =
    CListMVCTmpl<kPresetEditBushouSelItems, 10, CUiSimpleLinePresetEditBushouSel, CUiSimpleTabPresetEditBushouSel,
                 CUiIndexTmpl<0>, CListLayout<11>, PresetEditBushouSelFiltering, EditUnsortedSorting>;
// Its cursor must not move while the viewer loads the template shown.
using CPresetEditBushouSelListWin = CViewerGatedListWin<PresetEditBushouSelList>;

// The face page: the overview and the face-template list (button 0). The
// completion button commits and cancel restores the committed copy, both
// ending the page through the owner callback. The part pages of buttons
// 1..8 are not part of the page yet: those buttons refuse.
class CEditBushouGenderFaceCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;

  // The menu's open and close steps: camera preset 2 (flags 257), the
  // overview in front with button 0 focused, guide 164 and its help; on
  // close the guide and help hidden, the overview and the list closed.
  void OpenGenderFacePage();
  void CloseGenderFacePage();

  void OnOverviewEvent(int32_t event);
  void OnTemplateListEvent(int32_t event);

  CEditBushouGenderFaceWin overview;
  CPresetEditBushouSelListWin templateList;
  uint8_t listOpen = 0;
};
