#pragma once
// The officer editor's actions page: the edited officer's weapon type, Ex
// type and four special moves (first, second, aerial, awakening), each
// chosen from its list and previewed on the officer at once, and the
// recommended sets, which copy the kit of one of the 83 named officers.
//
// Sections: fighting values, the lists, the recommended sets, the action
// window, the page controller.
//
// The edited officer is the selected edit officer (edit_items.h); its kit
// lives in its master row. Commit and cancel go through the record copies
// (edit_officer_look.h).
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
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/simple_tab_weapon_type.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ========================================================= fighting values

inline constexpr int32_t kActionItemButtons = 6;  // items 21..26
inline constexpr int32_t kActionFirstItemKind = 21;
inline constexpr int32_t kActionCompletionButton = 6;
inline constexpr int32_t kActionMoveLists = 4;
inline constexpr int32_t kActionGuide = 101;

// The page's lists in button order: button 0 the weapon type, 1 the Ex
// type, 2..5 the moves.
enum EDIT_ACTION_LIST_ID : int32_t {
  EDIT_ACTION_NO_LIST = -1,
  EDIT_ACTION_WEAPON_LIST = 0,
  EDIT_ACTION_EX_LIST = 1,
  EDIT_ACTION_FIRST_MOVE_LIST = 2,
  EDIT_ACTION_SECOND_MOVE_LIST = 3,
  EDIT_ACTION_AIR_MOVE_LIST = 4,
  EDIT_ACTION_AWAKE_MOVE_LIST = 5,
  EDIT_ACTION_RECOMMEND = 6,
};

// The help text of the focused button: 354 the weapon type, 380 the
// completion, 355 any other.
int32_t GetActionPageHelp(int32_t button);
// The screen guide of the list button b opens: 116, 112, 130, 132, 131,
// 133 for b = 0..5; -1 for another b.
int32_t GetActionListGuide(int32_t button);
// The master-row word of move list m (0 first, 1 second, 2 aerial, 3
// awakening): 0, 2, 1, 3 (row half-words 16, 20, 18, 22); -1 for another
// m. The word is also the move kind the information window shows.
int32_t GetActionMoveWord(int32_t list);
// The category of weapon type t (its record's byte B, 0..8); -1 for
// another value or a type outside 0..124.
int32_t GetWeaponTypeCategory(int32_t type);

// The edited officer's weapon type (-1 above 124 or without the row), Ex
// type and move of list m (-1 above 467).
int32_t GetActionWeaponType();
int32_t GetActionExType();
int32_t GetActionMove(int32_t list);
// The Ex type list's cursor: the index of the officer's Ex type among the
// five of its weapon type, 0 when it is none of them.
int32_t GetActionExTypeIndex();

// Previews of the list under the cursor, written into the master row:
// weapon type f (0..124 or -1) with its type's weapon and first Ex type;
// Ex type of index i of the weapon type's five (i below 0 as 0); move f
// (0..467 or -1) of list m. True when a value was written; nothing out of
// range or without the row.
bool ApplyActionWeaponType(int32_t type);
bool ApplyActionExTypeIndex(int32_t index);
bool ApplyActionMove(int32_t list, int32_t move);

// The Ex type description page after a page key: with two pages it wraps
// (0 <-> 1), with one or none it stays 0.
int32_t StepExTypeInfoPage(int32_t exType, int32_t page, bool forward);

// What the information window is to show (mode 0 weapon type, 1 Ex type
// with its page, 2 a move of a kind); `shown` 0 while it is hidden (the
// focus on the awakening move or the completion button).
struct ActionInfoRequest {
  int32_t mode = -1;
  int32_t value = -1;
  int32_t kind = 0;
  int32_t page = 0;
  uint8_t shown = 0;
};

// ================================================================ the lists

// Weapon type line: large text row 12638 + type; move line: row 16665 +
// move; Ex type line: row 18069 + the Ex type of index i of the officer's
// weapon type. Empty for items out of range.
const char* GetWeaponTypeLineText(int32_t type);
const char* GetRanbuLineText(int32_t move);
const char* GetExTypeLineText(int32_t index);

// The weapon type whose icon move line m shows: the move's special-move
// icon byte for a move 0..467 (-1 past the weapon types), -1 otherwise.
int32_t GetRanbuLineIconType(int32_t move);

// The weapon type and move lines: the type's icon at (+42, +10) beside
// the text. The icon group's second and third sprites (the own-weapon
// mark and the spare) stay hidden: these lines name no officer.
class CUiSimpleLineWeaponType : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt icons[3];

 private:
  CPrimFont name_;
};
class CUiSimpleLineRanbu : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt icons[3];

 private:
  CPrimFont name_;
};
class CUiSimpleLineExType : public CUiLineTmpl<UNITTYPE_ID> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

using EditWeaponTypeList = CListMVCTmpl<kEditWeaponTypeItems, 6, CUiSimpleLineWeaponType, CUiSimpleTabWeaponType,
                                        CUiIndexTmpl<0>, CListLayout<24>, EditWeaponTypeFiltering, EditUnsortedSorting>;
using CUiWeaponTypeListWin = CListWindow<EditWeaponTypeList, int32_t>;
using ExTypeList = CListMVCTmpl<kExTypeItems, 5, CUiSimpleLineExType, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                CListLayout<0>, ExTypeFiltering, EditUnsortedSorting>;
// The Ex type list's filter never moves: its category keys turn the
// information page instead, so they answer (a fresh press only) whether
// the officer's Ex type has a second page. Pad bit 20 answers a fresh
// press. The page turn plays its own cursor sound.
class CUiExTypeListWin : public CListWindow<ExTypeList, UNITTYPE_ID> {
 public:
  bool OnPrevCategory(bool fresh) override { return fresh && HasSecondInfoPage(); }
  bool OnNextCategory(bool fresh) override { return fresh && HasSecondInfoPage(); }
  void GetPrevCategorySound(int32_t* sound) override { *sound = -1; }
  void GetNextCategorySound(int32_t* sound) override { *sound = -1; }
  bool OnPadBit20(bool fresh) override { return fresh; }

 private:
  static bool HasSecondInfoPage();
};
template <class Filtering>
using RanbuList = CListMVCTmpl<kRanbuItems, 6, CUiSimpleLineRanbu, CUiSimpleTabWeaponType, CUiIndexTmpl<0>,
                               CListLayout<24>, Filtering, EditUnsortedSorting>;
// A move list: pad bit 20 answers a fresh press.
template <class Filtering>
class CUiRanbuListWin : public CListWindow<RanbuList<Filtering>, int32_t> {
 public:
  bool OnPadBit20(bool fresh) override { return fresh; }
};
class CUiRanbuFstListWin : public CUiRanbuListWin<RanbuFstFiltering> {};
class CUiRanbuScdListWin : public CUiRanbuListWin<RanbuScdFiltering> {};
class CUiRanbuAirListWin : public CUiRanbuListWin<RanbuAirFiltering> {};
class CUiRanbuAwakeListWin : public CUiRanbuListWin<RanbuAwakeFiltering> {};

// ==================================================== the recommended sets

// Copies named officer b's (0..82) kit onto the edited officer: its
// weapon type (-1 above 124) with that type's weapon, its Ex type and its
// four moves (-1 above 467); the look is then stored and the model
// reloaded. False, nothing changed, for another b or without either row.
bool ApplyRecommendedSet(int32_t officer);

// The line of a named officer: a simple line whose text is the name of
// officer `item` (0..2,102; any other id leaves the line as it was), laid
// out without a fit width.
class CUiSimpleLineBushou : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
};
using RecommendBushouList = CListMVCTmpl<kKingdomBushouItems, 10, CUiSimpleLineBushou, CUiSimpleKingdomTab,
                                         CUiIndexTmpl<0>, CListLayout<0>, KingdomBushouFiltering, EditUnsortedSorting>;
using CUiRecommendBushouListWin = CListWindow<RecommendBushouList, int32_t>;

// The list of the named officers with the kit of the one under the cursor
// beside it: a cursor move is previewed once its key is released and the
// viewer is idle; decide keeps the set, cancel reverts; both report to
// the owner, who opens and closes the list and its kit window.
class CEditBushouRecommendCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // The model wait, then the officer under the cursor to the kit window
  // and a pending move applied once its keys are released and the viewer
  // is idle.
  void OnUpdate() override;
  void OnListEvent(int32_t event);

  CUiRecommendBushouListWin list;
  CEditRecommendInfo infoWindow;
  int32_t shownOfficer = -1;
  uint8_t pending = 0;
  uint32_t heldAtMove = 0;
  // The answer of the last decide (1) or cancel (2) the owner reads.
  int32_t result = 0;
  EditModelWait wait;
};

// ======================================================== the action window

class CEditBushouActionWin : public CEditPageWin {
 public:
  CEditBushouActionWin();
  ~CEditBushouActionWin() override;
  CEditBushouActionWin(const CEditBushouActionWin&) = delete;
  CEditBushouActionWin& operator=(const CEditBushouActionWin&) = delete;

  void SetUp() override;
  // Items 21..26 and the completion described; the page waits for the
  // model first.
  void OnActivate() override;

  // This frame's event (EDIT_ACTION_...) with its sound. Decide on the Ex
  // type button is refused (UI sound 7) while the weapon type offers one
  // Ex type or none; start jumps to the completion button. Swallowed
  // while the model wait runs.
  int32_t ReadPageInput() override;
  // While enabled and not waiting: items 21..26 applied, a change noted
  // as pending; a pending change goes to the model once its left or right
  // key is released and the viewer is idle.
  void WriteBack() override;
  // Whether the Ex type button opens a list: its weapon type offers more
  // than one Ex type.
  bool ExTypeOpensList() const;

  CEditSelectWeaponTypeButton itemButtons[kActionItemButtons];
  CEditCompletionButton completionButton;
  EditParamDesc items[kActionItemButtons];
  EditParamDesc completionItem;
  uint8_t laidOut = 0;
  uint8_t enabled = 1;
  uint8_t pending = 0;
  uint32_t heldAtChange = 0;
  EditModelWait wait;
};

// ====================================================== the page controller

class CEditBushouActionCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouActionCtrl();
  ~CEditBushouActionCtrl() override;

  // The window, the information window at (97, 462), the six lists and
  // the recommended sets as children with their listeners; the lists at
  // (97, 136).
  void SetUp() override;
  void TearDown() override;
  // The model wait; a pending list change to the model once its keys are
  // released; the window enabled while the viewer is idle; the
  // information window filled from the focused button, its texts drawn
  // only while the viewer is idle.
  void OnUpdate() override;

  // The menu's open and close steps: the information window and the
  // window opened, camera preset 8, guide 101, the weapon type button
  // focused quietly with its help and described; on close the guide and
  // help hidden, the officer back in his neutral stance, the windows and
  // any list closed.
  void OpenActionPage();
  void CloseActionPage();

  void OnWindowEvent(int32_t event);
  void OnListEvent(int32_t event);
  // The recommended sets ended (decide or cancel): back to the window.
  void OnRecommendEnded();

  // The list window of list id (EDIT_ACTION_WEAPON_LIST..AWAKE); null for
  // another id.
  CDominyWindowBase* ListWindow(int32_t id);
  CUiListBase* ListData(int32_t id) const;
  // The item under list id's cursor; -1 for another id or an empty list.
  int32_t ListCursorItem(int32_t id) const;

  CEditBushouActionWin window;
  // Describes what the focused button, or the list open from it, holds;
  // it stays up while a list is open and closes with the recommended sets.
  CEditBushouActionInfo infoWindow;
  CUiWeaponTypeListWin weaponList;
  CUiExTypeListWin exList;
  CEditBushouRecommendCtrl recommend;
  CUiRanbuFstListWin firstMoveList;
  CUiRanbuScdListWin secondMoveList;
  CUiRanbuAirListWin airMoveList;
  CUiRanbuAwakeListWin awakeMoveList;
  int32_t openList = EDIT_ACTION_NO_LIST;
  // The change code of a list preview not yet shown (-1 none) and the keys
  // held when it was made.
  int32_t pendingCode = -1;
  uint32_t heldAtChange = 0;
  EditModelWait wait;
  ActionInfoRequest info;

 private:
  void OpenList(int32_t id);
  void CloseList();
  // The Ex type's description page turned, with the page sound when it
  // changes.
  void TurnInfoPage(bool forward);
  // List id's cursor on the value the officer has.
  void CursorOnOfficersValue(int32_t id);
  // `info` from the focused button, then into the information window
  // with the viewer's readiness.
  void FollowFocusInInfo(bool ready);
};
