#pragma once
// The battles free mode offers for replay, and the event battle select
// window. Two twin windows list them: CUiFreeEventBattleSelectWin the event
// battles (here) and CUiFreeRequestBattleSelectWin the request battles
// (free_request_battle_select.h). Each is a scenario list over the 256
// scenario ids with an explanation panel beside it; the player's choice
// goes to the main menu window in the owner callback (`chosenScenario`, -1
// after backing out) and into the battle request's scenario id.
//
// Which battles are listed: those whose bit is set in the scenario set of
// the live progress data (the battle's wind-down sets it for battles
// fought in the realm game): request battles 40..81; event battles 10..39
// fought on a stage (their stage information record's stage below 180),
// and the additional-content event battles 120..255 whose content item is
// registered.
//
// Sections: scenario ranges and numbers, the list filters, the event list,
// the explanation, the window.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ------------------------------------------------- scenario ranges and numbers ---

inline constexpr int32_t kFreeScenarioItems = 256;
inline constexpr int32_t kFreeListLines = 10;
inline constexpr int32_t kFreeSelectLayout = 44;
// The help owner while a select window has the guide.
inline constexpr int32_t kFreeSelectHelp = 17;
// The additional-content item of event battle id is this base + id.
inline constexpr int32_t kFreeEventContentItemBase = 6353;
inline constexpr int32_t kFreeFirstContentEvent = 120;
// The request battles the list offers (names and explanations exist up to
// 103).
inline constexpr int32_t kFreeFirstRequest = 40;
inline constexpr int32_t kFreeLastListedRequest = 81;

// Event battles are the scenarios 10..39 and 120..255 (the latter
// additional content); request battles are 40..119.
inline constexpr bool IsFreeEventScenario(int32_t id) {
  return (id >= 10 && id <= 39) || (id >= 120 && id <= 255);
}
inline constexpr bool IsFreeRequestScenario(int32_t id) { return id >= 40 && id <= 119; }

// The number the event battle's texts are kept under: 10 -> 40, 12 -> 1,
// 14 -> 6, 16 -> 23, 17 -> 9, 30 -> 75, 120..255 -> the id itself; -1 for
// every other id.
int32_t GetEventBattleNumber(int32_t id);
// Bit `id` (0..255) of the live progress data's scenario set; false
// without the data or for another id.
bool IsFreeScenarioPlayed(int32_t id);

// ------------------------------------------------------------- the list filters ---

namespace UiFilteringFunc {
namespace Free {
bool IsFreeEventBattle(int32_t id, int32_t parameter);
bool IsFreeRequestBattle(int32_t id, int32_t parameter);
}  // namespace Free
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- the event list ---

// An event battle line's text: the stage name (second form) of the
// battle's number, so the additional-content name for 120..255 (the empty
// text without it) and main text row 14651 + number below; row 14650 for
// the ids without a number.
const char* GetFreeEventLineText(int32_t id);

// A simple line whose update widens it to 260, its list's frame, so the
// name is centred there.
class CUiLineFreeEventBattle : public CUiSimpleLineTmpl<SCENARIO_ID> {
 public:
  void Update() override;
};

using CUiFreeEventBattleList =
    CListMVCTmpl<kFreeScenarioItems, kFreeListLines, CUiLineFreeEventBattle, CUiTabTmpl<int>, CUiIndexTmpl<0>,
                 CListLayout<kFreeSelectLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Free::IsFreeEventBattle, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CUiFreeEventBattleListWin = CListWindow<CUiFreeEventBattleList, SCENARIO_ID>;

// --------------------------------------------------------------- the explanation ---

// The explanation text of an event battle number: the stage text of the
// number, so main text row 15251 + number below 120 and the
// additional-content explanation for 120..255; the empty text for any
// other number (the ids without one among them).
const char* GetEventExplainText(int32_t number);
// The picture of the free menu's picture sheet an event battle below 120
// shows: 12 -> 1, 14 -> 2, 16 and 17 -> 3, 30 -> 4, every other 0.
int32_t GetEventPictureIndex(int32_t id);
// The archive picture of an additional-content event battle.
inline constexpr int32_t kFreeEventPictureFileBase = 73550;
// The texture slot those pictures are drawn from: the menu screen makes it
// when it loads and gives it back when it leaves.
inline constexpr int32_t kFreeMenuPictureSlot = 14;

class CUiFreeEventExplainWin : public CDominyWindowBase {
 public:
  // Slot 19: DrawEventExplain of the shown scenario.
  void DrawContents() override;

  int32_t shownScenario = -1;
  CPrimStretch9 frame;
  CPrimSprt picture;
  CPrimFont text;
};

// A 520 x 342 panel at (x, y); at an inset of 20 the battle's picture (the
// picture sheet's for ids below 120, the archive picture asked for in
// texture slot 14 and shown once it is there for the 120..255 the event
// list would offer; none is asked for another); at (40, 270)
// the explanation, wrapped at 440 with a line gap of 6. Nothing for an id
// outside 0..255.
void DrawEventExplain(CUiFreeEventExplainWin* window, int32_t scenario, float x, float y);

// -------------------------------------------------------------------- the window ---

class CUiFreeEventBattleSelectWin : public CCtrlWindow {
 public:
  // Slot 9: open focuses and activates the list and the explanation, and
  // updates the explanation; close deactivates both. With `guide` the
  // running screen's help owner becomes 17.
  void Open(int32_t open, int32_t guide, int32_t) override;
  // Slot 14: the list and the explanation set up, attached and placed; the
  // list the input child with its listener; nothing chosen.
  void SetUp() override;
  // Slot 15.
  void TearDown() override;

  CUiFreeEventBattleListWin list;
  CUiFreeEventExplainWin explain;
  // The event battle the explanation shows, -1 before the first.
  int32_t shownScenario = -1;
  // The battle the player decided on, -1 after backing out.
  int32_t chosenScenario = -1;
};

// The item under the cursor (the one a running scroll carries it to); an
// event battle becomes the shown scenario, any other item leaves it.
// Answers the item; -1 without a window.
int32_t UpdateFreeEventExplain(CUiFreeEventBattleSelectWin* window);
// The list's listener: decide (1) chooses the item under the cursor (the
// battle request's scenario id with it) and calls the owner; cancel (2)
// chooses -1 the same way; cursor moves (13..16) update the explanation.
void OnEventListEvent(void* window, int32_t event);

// ------------------------------------------ steps both select windows share ---
// The event and the request window differ only in their list, their
// explanation and where it stands.

// The list and the explanation set up and attached to `window`; the list
// its input child with `handler` listening, at (97, 136); the explanation
// at (explainX, explainY).
void SetUpFreeSelectChildren(CCtrlWindow* window, CDominyWindowBase* list, CDominyWindowBase* explain,
                             DominyEventHandler handler, float explainX, float explainY);
// Both detached again and the list's listener removed.
void TearDownFreeSelectChildren(CCtrlWindow* window, CDominyWindowBase* list, CDominyWindowBase* explain);
// Decide (1) or cancel (2) from the list: `scenario` (-1 on cancel) becomes
// `*chosen` and the battle request's scenario id, and the owner is called;
// true for those two events.
bool ChooseFreeScenario(CCtrlWindow* window, int32_t* chosen, int32_t event, int32_t scenario);
// A cursor move of the list (13..16), after which the explanation follows.
bool IsFreeListCursorMove(int32_t event);
// The help owner 17 made current when the window opens or closes with the
// guide.
void ShowFreeSelectHelp(int32_t guide);
