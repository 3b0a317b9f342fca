#pragma once
// The gallery's event sub-screen: the list of the event scenes the gallery
// can replay, the cast positions of the chosen event and the officers that
// can be cast into a position, with a still of the event under the cursor.
// Starting an event leaves an event request (the event and its nine cast
// officers) for the mode and ends the sub-screen; the mode plays the scene
// and a new gallery screen reopens this sub-screen on the played event.
//
// List states: 0 titles, 1 positions, 2 officers. Titles -> decide -> the
// positions of that event -> decide on a castable row -> the officers ->
// decide (cast) or cancel -> positions -> cancel -> titles -> cancel ->
// the sub-screen ends. The start action works on titles and positions.
//
// Sections: item ids, lines and tab, the lists, the window.
//
// Threads: the thread that steps the gallery screen (the main thread).

#include <cstdint>

#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_still_win.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

// --------------------------------------------------------------- item ids ---

// A gallery event: 0..39.
enum EVENT_ID : int32_t {};
// A row of an event's cast positions: 0..8.
enum POSITION_ID : int32_t {};
// An officer tab of the event officer list: 0..23.
enum UI_SIMPLE_EVENT_BUSHOU_TAB_ID : int32_t {};

inline constexpr int32_t kGalleryEventTitleLines = 10;
inline constexpr int32_t kGalleryEventPositionLines = 9;
inline constexpr int32_t kGalleryEventOfficerLines = 9;
inline constexpr int32_t kGalleryEventTitleLayout = 52;
inline constexpr int32_t kGalleryEventPositionLayout = 53;
inline constexpr int32_t kGalleryEventOfficerLayout = 54;
inline constexpr int32_t kGalleryEventMessage = 115;
inline constexpr int32_t kGalleryEventPositionMessage = 278;
inline constexpr int32_t kGalleryEventOfficerMessage = 279;
inline constexpr int32_t kGalleryEventGuideRow = 181;
inline constexpr int32_t kGalleryEventStateTitles = 0;
inline constexpr int32_t kGalleryEventStatePositions = 1;
inline constexpr int32_t kGalleryEventStateOfficers = 2;
// Pad actions of the sub-screen.
inline constexpr uint32_t kGalleryEventStartAction = 0x8;
inline constexpr uint32_t kGallerySceneFlagAction = 0x100000;

// ---------------------------------------------------------- lines and tab ---

// An event's title (the locked row for a locked event), centred on the
// 278-wide line.
class CUiGalleryLineEventTitle : public CUiSimpleLineTmpl<EVENT_ID> {
 public:
  CUiGalleryLineEventTitle() { width = 278.0f; }
  // Items outside 0..39 leave the line as it is.
  void Update() override;
};

// An officer's name centred on the 262-wide line; created officers by
// their shown name, an id outside 0..2,102 the empty text.
class CUiGalleryLineEventBushou : public CUiSimpleLineTmpl<BUSHOU_ID> {
 public:
  CUiGalleryLineEventBushou() { width = 262.0f; }
  void Update() override;
};

// A cast position row of an event: the role's name centred at x + 70 and
// the cast officer's centred at x + 214 (empty without a position or
// without an officer). The event comes from EventOfRow.
class CUiGalleryLinePositionBase : public CUiSimpleLineTmpl<POSITION_ID> {
 public:
  // Items outside 0..9, and an event outside 0..39, leave it as it is.
  void Update() override;
  void Draw() override;

  CPrimFont labelFont;
  CPrimFont nameFont;
  const char* label = "";

 protected:
  // The event shown and the tables it reads; -1 for none.
  virtual int32_t EventOfRow() const = 0;
  virtual const GalleryCastTables* Tables() const = 0;
};

class CUiGalleryLineEventPosition : public CUiGalleryLinePositionBase {
 protected:
  int32_t EventOfRow() const override { return GetGalleryCurrentEvent(); }
  const GalleryCastTables* Tables() const override { return GetGalleryEventCastTables(); }
};

// The officer list's tab: its label follows the chosen tab.
class CUiSimpleAssignTab : public CUiSimpleTabTmpl<UI_SIMPLE_EVENT_BUSHOU_TAB_ID> {
 public:
  CUiSimpleAssignTab() { width = 252.0f; }
  // A value outside 0..23 leaves the label as it is.
  void Update() override;
};

// -------------------------------------------------------------- the lists ---

using CGalleryEventTitleList =
    CListMVCTmpl<kGalleryCatalogueEvents, kGalleryEventTitleLines, CUiGalleryLineEventTitle, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryEventTitleLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EventTitle::IsMatchCategory, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CGalleryEventPositionList =
    CListMVCTmpl<kGalleryCastRows, kGalleryEventPositionLines, CUiGalleryLineEventPosition, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryEventPositionLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EventPosition::IsOwn, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CGalleryEventOfficerList = CListMVCTmpl<
    kGalleryOfficerItems, kGalleryEventOfficerLines, CUiGalleryLineEventBushou, CUiSimpleAssignTab, CUiIndexTmpl<0>,
    CListLayout<kGalleryEventOfficerLayout>,
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EventBushou::IsMatchCategory, 0, kGalleryOfficerTabs - 1, 0>>,
    CSortingManagerTmpl<>>;

// The title list refuses a decide on a locked event (with its refusal
// sound) and on anything above 39.
class CUiGalleryEventTitleListWin : public CListWindow<CGalleryEventTitleList, EVENT_ID> {
 public:
  bool IsDecideRefused() override;
  bool OnDecide() override;
};
using CGalleryEventPositionListWin = CListWindow<CGalleryEventPositionList, POSITION_ID>;
// The ending sub-screen shows the same officer list.
using CGalleryEventOfficerListWin = CListWindow<CGalleryEventOfficerList, BUSHOU_ID>;

// ------------------------------------------------------------- the window ---

class CGalleryEventWin : public CGallerySubMenuWin {
 public:
  CGalleryEventWin();
  ~CGalleryEventWin() override = default;

  // Slot 6: the input step of the list state.
  bool Input() override;
  // Slot 13: slide, message and guide; the three lists set up, placed,
  // listened to and linked; list state 0 on event 0; the casting tables
  // built once per visit; the still linked.
  void LinkChildren() override;
  void TearDown() override;
  // Slots 15 and 17 are empty: the children step and draw themselves.
  void UpdateContents() override {}
  void DrawContents() override {}
  // Slot 18: the title list active, the still opening; back from a played
  // event, the cursor on it and the request cleared; the still and guides.
  void Open(bool immediate) override;
  // Slot 19: guides hidden, the still settled and closing, every list
  // inactive.
  void Close(bool immediate) override;

  CUiGalleryEventTitleListWin titleList;
  CGalleryEventPositionListWin positionList;
  CGalleryEventOfficerListWin officerList;
  CGalleryEventStillWin still;
  // The event ids the title list draws from: 0..39 once linked.
  int32_t titleIds[kGalleryEventIds] = {};
  int32_t listState = kGalleryEventStateTitles;
};

// The event under the title cursor with its nine cast officers becomes a
// pending event request and the sub-screen ends. False, nothing done, for
// an event outside 0..39.
bool StartGalleryEvent(CGalleryEventWin* window);
// The lists' listeners (target: the sub-screen).
void OnGalleryEventTitleEvent(void* window, int32_t event);
void OnGalleryEventPositionEvent(void* window, int32_t event);
void OnGalleryEventOfficerEvent(void* window, int32_t event);

// Shared with the ending sub-screen: the request's scene flag flipped
// (0 <-> 1) with UI sound effect 3; nothing without a request.
void FlipGallerySceneFlag();
// Lays `text` out centred on (x, y) in the lines' glyphs (24) and shadow
// colour, shown but not queued: the line queues its primitives as one range.
void LayGalleryLineText(CPrimFont* font, float x, float y, int32_t colour, const char* text);
// The actions pressed on pad 0 this frame; 0 without the pad block.
uint32_t GetGalleryPressedActions();
// Places a list at the sub-screens' list position with `handler` and links
// it into `owner`'s chain.
void LinkGalleryList(CGallerySubMenuWin* owner, CDominyWindowBase* list, DominyEventHandler handler);
// The officer list's tab filter switched on and the list rebuilt.
void RebuildGalleryOfficerList(CGalleryEventOfficerListWin* list);
