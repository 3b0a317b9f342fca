#pragma once
// CDominyCharacterSelectWindow: the choice of the officer to play in every
// scenario but the hero scenario. The officers of the prepared realm are
// listed under two tab rows (influence above, position below); the officer
// under the cursor is previewed on a land map at once, and in the
// information window and the model viewer once the cursor has rested for
// 16 frames. Deciding stores the officer as the realm player's and reports
// him, cancelling reports -1.
//
// The officer information window and the officer names of the list lines
// are also the hero set-up's.
//
// Sections: constants, the list filters, the tabs and the line, the list,
// the previews, the window.
//
// The window works out the colour of every land (-1 hidden) beside the
// map and hands it to the map, as the scenario select does.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

#include "game/realm/realm_list_predicates.h"
#include "game/realm/startup/scenario_select_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_model/two_row_list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_two_tab_tmpl.h"
#include "game/realm/startup/startup_ctrl_window.h"
#include "game/ui/window.h"
#include "game/ui/window_open_record.h"

// ------------------------------------------------------------------ constants

inline constexpr int32_t kCharacterSelectItems = 2103;
inline constexpr int32_t kCharacterSelectLines = 10;
inline constexpr int32_t kCharacterPreviewFrames = 16;
inline constexpr int32_t kCharacterSelectCancelled = -1;
// Filter slots of the list: the influence row, the position row.
inline constexpr int32_t kCharacterInfluenceSlot = 0;
inline constexpr int32_t kCharacterPositionSlot = 1;
// The influence and position tabs (kInfluenceTab..., kPositionTab...)
// are realm_list_predicates'.
inline constexpr float kCharacterTabWidth = 294.0f;

// ------------------------------------------------------------- the list filters

// The influence and position tabs' filters are realm_list_predicates'.
namespace UiFilteringFunc {
namespace DominyCharacterSelect {

// The officers that may be played: 0..82 and 100..837 in play; the edit
// officers 850..1699 whose edit record is in use; 1702..2007 in play with
// their edit record in use. No other id.
bool IsMatchBushou(int32_t officer, int32_t parameter);
// Not a member of a vagabond band (position 8); ids above 2102 pass.
bool IsNotVagavondMember(int32_t officer, int32_t parameter);
// The start record's officer settings: officers 0..82 while word 5 is 0,
// 100..837 while word 6 is 0, edit officers 850..1699 with their record in
// use by word 7 (0 all, 1 none, 2 the marked ones); nobody else, and
// nobody without the start record.
bool IsMatchCampaignSetting(int32_t officer, int32_t parameter);

}  // namespace DominyCharacterSelect
}  // namespace UiFilteringFunc

// ------------------------------------------------------------ the tabs and the line

// The shown name of influence 0..39: its name id 0..57 names it, a larger
// id by its ruler's name; the empty text when the ruler is not an officer
// with a person, and for any other id.
const char* GetRealmInfluenceName(int32_t influence);
// Tab -3 system text row 71, -2 row 852, -1 row 319, 0..39 the influence's
// name; the empty text otherwise.
const char* GetCharacterInfluenceTabTitle(int32_t tab);
// Tab 0 system text row 70, 1..10 the name of position tab - 1, 11..27 the
// custom position name 0..16 kept in the live progress data; the empty
// text otherwise.
const char* GetCharacterPositionTabTitle(int32_t tab);

class CDominyCharacterSelectListInfluenceTab : public CUiSimpleTabTmpl<int32_t> {
 public:
  CDominyCharacterSelectListInfluenceTab() { width = kCharacterTabWidth; }
  // The width is set again every frame: the list hands its tabs the line
  // width before their updates run.
  void Update() override {
    width = kCharacterTabWidth;
    title = GetCharacterInfluenceTabTitle(value);
  }
};

class CDominyCharacterSelectListPositionTab : public CUiSimpleTabTmpl<DOMINY_CHARACTER_SELECT_LIST_TAB_ID> {
 public:
  CDominyCharacterSelectListPositionTab() { width = kCharacterTabWidth; }
  void Update() override {
    width = kCharacterTabWidth;
    title = GetCharacterPositionTabTitle(value);
  }
};

// The name an officer list shows: officers in the edit range given by the
// caller by their edit record (GetEditOfficerName), every other officer by
// GetOfficerName. `copies` tells whether the edit record copies another
// officer (his name is then drawn in colour 11).
struct CharacterLineName {
  const char* text = "";
  bool copies = false;
};
CharacterLineName GetCharacterLineName(int32_t officer, bool editRecord);
// The list's edit-officer ranges: 850..1699 and 1702..2007.
bool IsCharacterSelectEditName(int32_t officer);
// Line colour: 5 on a marked line, else 0 under the cursor and 4 elsewhere;
// 11 for the name of an edit record that copies another officer.
int32_t CharacterLineColour(bool marked, bool cursor, bool copies);

class CDominyCharacterSelectLine : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

// ------------------------------------------------------------------ the list

using DominyCharacterFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchInfluence, kInfluenceTabMain, kInfluenceTabLast, 0>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchPosition, kPositionTabAll, kPositionTabLast, 0>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchBushou, 0, 0, 1>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsNotVagavondMember, 0, 0, 1>>;
using DominyCharacterList =
    CListMVCTmpl<kCharacterSelectItems, kCharacterSelectLines, CDominyCharacterSelectLine,
                 CUiTwoTabTmpl<int32_t, DOMINY_CHARACTER_SELECT_LIST_TAB_ID, CDominyCharacterSelectListInfluenceTab,
                               CDominyCharacterSelectListPositionTab>,
                 CUiIndexTmpl<0>, CListLayout<29>, DominyCharacterFiltering,
                 CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouRuby, 0>>>;

// The category keys step the influence row, pad bits 0x10000 / 0x20000
// the position row (CTwoRowListWindow); ignored while the list is locked.
class CDominyCharacterSelectListWin
    : public CTwoRowListWindow<DominyCharacterList, kCharacterInfluenceSlot, kCharacterPositionSlot> {
 public:
  // The base's binding, the list rebuilt, then the position tabs of
  // positions 0 and 8 (tabs 1 and 9) hidden.
  void SetUp() override;
  // Refused until IsCharaLoadSettled: the scene the officer's model loads
  // into must not be left while the load runs.
  bool OnCancel() override { return IsCharaLoadSettled(); }
  // False while the character-resource loader's job is on reader 0 or the
  // loader is between its choice and the job's end (states 2 and 3);
  // true otherwise, also without a loader or with one stopped (state -1),
  // which loads nothing.
  static bool IsCharaLoadSettled();
};

// ---------------------------------------------------------------- the previews

// The scenario shown above the map: its short label and its name.
struct CharacterScenarioTexts {
  const char* label = "";
  const char* name = "";
};
// Ids 0..5 system text rows 3317 + id and 3325 + id; content ids their
// short text and title; edit ids row 3324 and the loaded edit scenario's
// title (`editTitle`, at least 21 bytes; row 3332 when there is none);
// the empty texts for any other id.
CharacterScenarioTexts GetCharacterScenarioTexts(int32_t scenario, char* editTitle, int32_t editTitleBytes);

class CDominyCharacterSelectMapBaseWin : public CDominyWindowBase {
 public:
  void SetUp() override { scenario = -1; }
  // Nothing for an id that names no scenario.
  void DrawContents() override;

  int32_t scenario = -1;

 private:
  CPrimStretch9 frame_;
  CPrimFont label_;
  CPrimFont caption_;
  CPrimFont name_;
  char editTitle_[24] = {};
};

// What the land map shows for an officer: the colour of each land (-1
// hidden) and the highlighted lands (bit n: land n).
struct CharacterMapPreview {
  int32_t colours[kLandMapLands];
  uint32_t highlight = 0;
};
// An officer that is not 0..2102 with a person: every land hidden, nothing
// highlighted. Otherwise his own land is highlighted, and when his
// influence (0..39) has a colour 0..23 every land it holds shows in that
// colour; the other lands are hidden.
CharacterMapPreview PreviewCharacterLandMap(int32_t officer);

// The information panel's texts and values for an officer 0..2102; `shown`
// false for any other id.
struct CharacterInfo {
  bool shown = false;
  int32_t stats[4] = {};  // B, D, C and the fourth scaled stat
  const char* weaponType = "";
  const char* position = "";
  const char* influence = "";
};
// The weapon type is his master row's when it is 0..124 and below level 9,
// else system text row 23; the position his position's name (row 23
// without one); the influence's name (row 23 without one).
CharacterInfo GetCharacterInfo(int32_t officer);

class CDominyCharacterSelectInfoWin : public CDominyWindowBase {
 public:
  void SetUp() override { officer = -1; }
  void DrawContents() override;

  int32_t officer = -1;

 private:
  struct Prims {
    CPrimStretch9 frame;
    CPrimStretch9 gauges[4];
    CPrimFont title;
    CPrimFont caption;
    CPrimFont labels[4];
    CPrimFont values[4];
    CPrimFont weaponCaption;
    CPrimFont weaponType;
    CPrimFont position;
    CPrimFont influence;
  };
  Prims prims_;
};

// The delayed model preview of the officer lists: a move of the cursor
// sets `pending` and starts the wait again; each frame the wait counts up
// by the frame's ticks. True, with both cleared, once it has reached 16
// frames: the officer under the cursor is then to be shown.
bool StepCharacterPreview(uint8_t* pending, uint8_t* delay);
// The officer into the information window and onto the model viewer, its
// display on.
void ShowCharacterPreview(CDominyCharacterSelectInfoWin* info, int32_t officer);
// The model viewer's display off (the model stays loaded).
void HideCharacterModel();
// The frame's wait message follows the viewer: FollowViewerLoading
// (game/modes/edit/model_viewer_context.h).

// ------------------------------------------------------------------ the window

class CDominyCharacterSelectWindow : public CStartupCtrlWindow {
 public:
  // The open flag clear; the four children set up and added (the list
  // first), placed, the list focused and its events taken.
  void SetUp() override;
  // The four children out of the child table.
  void TearDown() override;
  // The delayed preview while open; the wait message while the viewer
  // loads.
  void OnUpdate() override;

  // Open: the list rebuilt on the influence tab -2 (or the next shown one)
  // and the position tab 0, the children shown, the tabs without officers
  // hidden, the officer under the cursor previewed at once.
  void OpenCharacterSelect();
  // Closed: the children hidden, the model off.
  void CloseCharacterSelect();

  // The list's listener.
  void OnListEvent(int32_t event);

  // The owner's message window, shown while the viewer loads; none: none.
  WindowOpenRecord* waitMessage = nullptr;

  uint8_t open = 0;
  uint8_t inputLock = 0;
  uint8_t previewPending = 0;
  uint8_t previewDelay = 0;
  int32_t result = kCharacterSelectCancelled;
  CDominyCharacterSelectListWin list;
  CDominyCharacterSelectMapBaseWin panel;
  CLandMap map;
  CDominyCharacterSelectInfoWin info;
  CharacterMapPreview mapPreview{};

 private:
  void PreviewMap(int32_t officer);
};
