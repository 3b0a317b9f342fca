#pragma once
// The officer editor's face page: the face template's parts, the part
// lists' preview writes into the edited record, the overview window with
// its buttons by gender, and the page controller with the face-template
// list.
//
// Sections: face template parts, part-list previews, the part pages, the
// part page windows, the overview layout, the overview window, the page
// controller.
//
// The edited officer is the selected edit officer (edit_items.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_bushou_lists.h"
#include "game/modes/edit/edit_color_palette.h"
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
// The page plays the decide and cancel sounds of its part lists.
template <int32_t Items, class Filtering>
using FaceHairTypeListWin = CSilentChoiceListWin<CListWindow<FaceHairTypeList<Items, Filtering>, int32_t>>;
using CEditHairListWin = FaceHairTypeListWin<kHairItems, HairFiltering>;
using CEditOutLineListWin = FaceHairTypeListWin<kOutLineItems, OutLineFiltering>;
using CEditEyebrowListWin = FaceHairTypeListWin<kEyebrowItems, EyebrowFiltering>;
using CEditEyeListWin = FaceHairTypeListWin<kEyeItems, EyeFiltering>;
using CEditNoseListWin = FaceHairTypeListWin<kNoseItems, NoseFiltering>;
using CEditMouthListWin = FaceHairTypeListWin<kMouthItems, MouthFiltering>;

// The lines of the lists whose items name parts (accessory 1 and 2,
// mustache, beard): item 0 the none text (edit-data text 0), item i row
// i - 1 of the name table of `partType` (GetEditPartNameText), the same
// for both genders; an empty line for a negative item.
const char* GetFacePartNameLineText(int32_t partType, int32_t item);
// The make-up list's line: the make-up item's own text (item 0 none,
// GetEditItemValueText of kind 37); an empty line for a negative item.
// The make-ups have no part names: a line of the second accessory's
// class would name accessories on them.
const char* GetMakeUpLineText(int32_t item);

template <int32_t PartType>
class CUiSimpleLinePartNameType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};
using CUiSimpleLineAccessory1Type = CUiSimpleLinePartNameType<10>;
using CUiSimpleLineAccessory2Type = CUiSimpleLinePartNameType<11>;
using CUiSimpleLineMustacheType = CUiSimpleLinePartNameType<12>;
using CUiSimpleLineBeardType = CUiSimpleLinePartNameType<13>;

class CUiSimpleLineMakeUpType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

template <int32_t Items, class Line, class Filtering>
using FacePartNameList = CListMVCTmpl<Items, 10, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<9>,
                                      Filtering, EditUnsortedSorting>;
template <int32_t Items, class Line, class Filtering>
using FacePartNameListWin = CSilentChoiceListWin<CListWindow<FacePartNameList<Items, Line, Filtering>, int32_t>>;
using CEditAccessory1ListWin =
    FacePartNameListWin<kAccessoryItems, CUiSimpleLineAccessory1Type, Accessory1TypeFiltering>;
using CEditAccessory2ListWin =
    FacePartNameListWin<kAccessoryItems, CUiSimpleLineAccessory2Type, Accessory2TypeFiltering>;
using CEditMustacheListWin = FacePartNameListWin<kMustacheItems, CUiSimpleLineMustacheType, MustacheTypeFiltering>;
using CEditBeardListWin = FacePartNameListWin<kBeardItems, CUiSimpleLineBeardType, BeardTypeFiltering>;
using CEditMakeUpListWin = FacePartNameListWin<kMakeUpItems, CUiSimpleLineMakeUpType, MakeUpFiltering>;

// ==================================================== the part page windows

// A face-part page: its controls in one column (x 76, one every 38 pixels
// from y 137, the eye page's from 134; the completion button 52 below the
// last control the record's gender has), each select button bound to
// items[id] and each slider to sliders[id]. Decide on a control with a
// code keeps the code for the controller (TakePressedCode); the page
// writes its items and sliders back every frame and asks the viewer for
// the changed look once the side key that stepped a part is released.
class CEditFacePartWin : public CEditPageWin {
 public:
  explicit CEditFacePartWin(int32_t pageId) : page(pageId) {}
  CEditFacePartWin(const CEditFacePartWin&) = delete;
  CEditFacePartWin& operator=(const CEditFacePartWin&) = delete;

  // The reload wait, the look request and the pressed code cleared; the
  // chain laid out on first use with the first control focused.
  void SetUp() override;
  // The chain laid out for the record's gender (keeping the focus the
  // gender still has), every item and slider described from the record,
  // the buttons running.
  void OnActivate() override;
  // A look change still waiting for its side key goes to the model at
  // once: a page left (or covered by a list) with the key held would
  // otherwise keep the change out of the viewer until it opens again.
  void OnDeactivate() override;

  // Nothing while the reload wait runs. Decide on a control with a code
  // (UI sound 3), cancel (UI sound 5), the reset key (0x100000), on the
  // eyebrow and mustache pages the copy key (0x800000) on a colour
  // button; start moves the focus to the completion button (UI sound 3).
  // The help follows the focus.
  int32_t ReadPageInput() override;
  // The items applied (a part and its colour together on the eye, mouth
  // and mustache pages; elsewhere the colour only in a frame no part
  // changed, with its look refresh at once), the sliders written, the
  // enabling rules, then a requested look refresh once its side key is
  // released and the viewer idle, which starts the reload wait.
  void WriteBack() override;
  // The code of the last decide, cleared; -1 for none.
  int32_t TakePressedCode();
  // The chain of the gender's controls; the focused control kept when
  // the gender has it, else the first.
  void LayOut(bool female);
  // Whether the record's gender has control `id` on this page.
  bool HasControl(int32_t id) const;

  const int32_t page;
  CButton* controls[kFacePageControlLimit] = {};
  EditParamDesc items[kFacePageControlLimit];
  EditSliderDesc sliders[kFacePageControlLimit];
  int32_t pressedCode = -1;
  uint8_t refreshRequested = 0;
  uint32_t refreshHeld = 0;
  EditModelWait wait;

 protected:
  void BindControl(int32_t id, CEditSelectButton* button);
  void BindControl(int32_t id, CEditSlider* slider);

 private:
  void RequestRefresh(uint32_t held);
  void StepLookRefresh(uint32_t held);
  bool female_ = false;
};

class CEditBushouHairAndAccessoryWin : public CEditFacePartWin {
 public:
  CEditBushouHairAndAccessoryWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouHairAndAccessoryWin() override { buttons.Clear(); }
  CEditSelectTButton hairButton;
  CEditColorSelectButton hairColourButton;
  CEditSelectTButton accessoryButtons[2];
  CEditCompletionButton completionButton;
};

class CEditBushouOutLineWin : public CEditFacePartWin {
 public:
  CEditBushouOutLineWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouOutLineWin() override { buttons.Clear(); }
  CEditSelectTButton outlineButton;
  CEditColorSelectButton skinColourButton;
  CEditSlider shapeSliders[8];
  CEditCompletionButton completionButton;
};

class CEditBushouEyebrowWin : public CEditFacePartWin {
 public:
  CEditBushouEyebrowWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouEyebrowWin() override { buttons.Clear(); }
  CEditSelectTButton eyebrowButton;
  CEditColorSelectButton colourButton;
  CEditSlider shapeSliders[2];
  CEditCompletionButton completionButton;
};

class CEditBushouEyeWin : public CEditFacePartWin {
 public:
  CEditBushouEyeWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouEyeWin() override { buttons.Clear(); }
  CEditSelectTButton eyeButton;
  CEditSelectEyeButton eyeColourButton;
  CEditSlider shapeSliders[6];
  CEditSelectTButton item15Button;
  CEditSlider lowerSliders[2];
  CEditSelectTButton makeUpButton;
  CEditColorSelectButton makeUpColourButton;
  CEditCompletionButton completionButton;
};

class CEditBushouNoseWin : public CEditFacePartWin {
 public:
  CEditBushouNoseWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouNoseWin() override { buttons.Clear(); }
  CEditSelectTButton noseButton;
  CEditSlider shapeSliders[5];
  CEditCompletionButton completionButton;
};

class CEditBushouMouthWin : public CEditFacePartWin {
 public:
  CEditBushouMouthWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouMouthWin() override { buttons.Clear(); }
  CEditSelectTButton mouthButton;
  CEditColorSelectButton colourButton;
  CEditSlider shapeSliders[4];
  CEditCompletionButton completionButton;
};

class CEditBushouMustacheAndBeardWin : public CEditFacePartWin {
 public:
  CEditBushouMustacheAndBeardWin();
  // The chain names this page's buttons; it goes before they do.
  ~CEditBushouMustacheAndBeardWin() override { buttons.Clear(); }
  CEditSelectTButton mustacheButton;
  CEditColorSelectButton mustacheColourButton;
  CEditSelectTButton beardButton;
  CEditColorSelectButton beardColourButton;
  CEditCompletionButton completionButton;
};

// The y of control `id` of page `page` for the gender; -1 for a control
// the gender's page has not.
float GetFacePageControlY(int32_t page, int32_t id, bool female);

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
  void OnUpdate() override {
    buttons.Update();
    StepLookRefresh();
  }
  void DrawContents() override { buttons.Draw(); }
  // The overview's input, its event delivered to the listener; nothing
  // while frozen or not shown. True when an event was delivered.
  bool Input() override;

  // The event of this frame's pad, with its sound: decide (refused with
  // UI sound 7 on a button showing a locked part), cancel, the focus jump
  // to the completion button (pad bit 0x8), up and down.
  int32_t ReadOverviewInput();
  // The chain of the gender's buttons at their places.
  void LayOut(bool female);
  // Whether a part the button answers for is marked locked in the part
  // cells: each part it shows, but only the make-up on the female eye
  // button (5) and only the beard on the mustache and beard button (8).
  bool IsButtonLocked(int32_t button) const;
  int32_t FocusedId() const;
  // The reset key: the twelve items back to their defaults and applied,
  // the mustache and beard colours shown as none; a change schedules the
  // look refresh. Nothing, false, while a refresh or the reload wait
  // runs. True when an item changed.
  bool ResetOverviewItems();
  // A scheduled refresh once the viewer is idle: the look stored and
  // shown anew, the reload wait started.
  void StepLookRefresh();

  CEditSelectTypeButton_TypeB partButtons[kFacePartButtons];
  CEditCompletionButton completionButton;
  CButtonManager buttons;
  EditParamDesc items[kFaceOverviewItems];
  EditParamDesc completionItem;
  uint8_t refreshScheduled = 0;
  EditModelWait wait;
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
// Its cursor must not move while the viewer loads the template shown; the
// page plays its decide and cancel sounds.
using CPresetEditBushouSelListWin = CSilentChoiceListWin<CViewerGatedListWin<PresetEditBushouSelList>>;

// The part page overview button `button` opens: buttons 1..8 open the hair, outline, eyebrow, eye (4 and 5),
// nose, mouth and mustache pages; -1 for another button.
int32_t GetFaceButtonPage(int32_t button);
// The screen guide overview button 1..8 shows with its page: 167, 115,
// 114, 113, 162, 136, 128, 163; -1 for another button.
int32_t GetFaceButtonGuide(int32_t button);

// The face page: the overview, the face-template list (button 0) and the
// seven part pages (buttons 1..8) with their eleven part lists, and the
// live colour palette a colour code opens. The hair and accessory lists
// are children only while the hair page is the last one opened, the
// mustache and beard lists only while the mustache page is. The page's
// colour buttons also step their colours in place.
// The completion button commits and cancel restores the committed copy,
// both ending the page through the owner callback.
class CEditBushouGenderFaceCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouGenderFaceCtrl();
  ~CEditBushouGenderFaceCtrl() override;
  void SetUp() override;
  void TearDown() override;
  // The open page's reload wait, then a pending list preview: once the
  // cursor keys that moved the list are released and the viewer is idle,
  // the item under the cursor written into the record, the look shown
  // anew and the page's reload wait started. A preview that finds the
  // viewer still loading is dropped.
  void OnUpdate() override;

  // The menu's open and close steps: camera preset 2 (flags 257), the
  // overview in front with button 0 focused, guide 164 and its help; on
  // close the guide and help hidden, the overview and the list closed.
  void OpenGenderFacePage();
  void CloseGenderFacePage();

  void OnOverviewEvent(int32_t event);
  void OnTemplateListEvent(int32_t event);
  // The open part page's events: a list code opens its part list on the
  // record's part with the list backup taken, completion keeps the page
  // (a new page backup) and cancel reverts to it, both back to the
  // overview; reset, and the copy of the hair colour. Nothing while the
  // page's reload wait runs; the mustache page of a female record does
  // nothing.
  void OnPartPageEvent(int32_t event);
  // The open part list's events: decide keeps the list's choice, cancel
  // reverts to the list backup, both back to the page; a cursor or page
  // move asks for a preview. Nothing while no list is open; decide and
  // cancel wait for the page's reload wait and a pending preview.
  void OnPartListEvent(int32_t event);
  // The palette's events: decide keeps the colours the palette applied
  // (a new list backup), cancel reverts to the list backup and shows the
  // look again; both back to the page. The palette itself refuses both
  // while its preview is being rebuilt.
  void OnPaletteEvent(int32_t event);

  // Page `page` (EDIT_FACE_PAGE_...); null for another id.
  CEditFacePartWin* Page(int32_t page);
  // Part list `list`'s window and its list data; both null for another
  // list.
  struct FaceList {
    CDominyWindowBase* window = nullptr;
    CUiListBase* data = nullptr;
  };
  FaceList List(int32_t list);
  CDominyWindowBase* ListWindow(int32_t list) { return List(list).window; }
  CUiListBase* ListData(int32_t list) { return List(list).data; }

  CEditBushouGenderFaceWin overview;
  CPresetEditBushouSelListWin templateList;
  CEditBushouHairAndAccessoryWin hairPage;
  CEditBushouOutLineWin outlinePage;
  CEditBushouEyebrowWin eyebrowPage;
  CEditBushouEyeWin eyePage;
  CEditBushouNoseWin nosePage;
  CEditBushouMouthWin mouthPage;
  CEditBushouMustacheAndBeardWin mustachePage;
  CEditHairListWin hairList;
  CEditOutLineListWin outlineList;
  CEditEyebrowListWin eyebrowList;
  CEditEyeListWin eyeList;
  CEditNoseListWin noseList;
  CEditMouthListWin mouthList;
  CEditAccessory1ListWin accessory1List;
  CEditAccessory2ListWin accessory2List;
  CEditMustacheListWin mustacheList;
  CEditBeardListWin beardList;
  CEditMakeUpListWin makeUpList;
  uint8_t listOpen = 0;
  int32_t openPage = -1;
  int32_t openList = -1;
  uint8_t previewPending = 0;
  // A list move's preview was dropped: the record is behind the cursor.
  uint8_t previewDropped = 0;
  uint8_t applyAtOnce = 0;
  uint32_t previewHeld = 0;
  CEditNewColorPalettWin palette;
  uint8_t paletteOpen = 0;

 private:
  void OpenPartPage(int32_t button);
  void OpenPalette(CEditFacePartWin* page, int32_t code);
  void BackToOverview();
  void ClosePartList(bool keep);
};
