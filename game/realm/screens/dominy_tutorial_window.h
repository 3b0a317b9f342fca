#pragma once
// CDominyTutorialWindow: the tutorial reference. Its topics are listed in
// four tabs (topics 0..49, 50..99, 100..149, 150..199) beside a page,
// CTutorialInfoDetail, that shows the topic under the cursor: a title, an
// explanation and, for most topics, a picture. The realm's system window
// and the info menu's configuration command each own one and open it over
// their menus; it tells its owner through the owner callback (userData,
// callback) when the player leaves it with cancel.
//
// Sections: the list filter, the line and the tab, the page drawers, the
// page, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kTutorialTopics = 256;
inline constexpr int32_t kTutorialCategories = 4;
inline constexpr int32_t kTutorialTopicsPerCategory = 50;
inline constexpr int32_t kTutorialVisibleLines = 10;
// The topic whose page is taller and whose explanation names the picture
// import folder; it needs no table entry.
inline constexpr int32_t kTutorialImportTopic = 166;
// Topic pictures 0..49 are resources 27,865 + picture, shown from UI
// resource slot 12.
inline constexpr int32_t kTutorialPictureCount = 50;
inline constexpr int32_t kTutorialPictureResource = 27865;
inline constexpr int32_t kTutorialPictureSlot = 12;
// Explanations follow the 256 titles in the main text table.
inline constexpr int32_t kTutorialExplanationRow = 256;
inline constexpr int32_t kTutorialTabTextRow = 909;
inline constexpr int32_t kTutorialGuideEntry = 28;
inline constexpr int32_t kTutorialMessageOwner = 1;
// Game-mode flags (first word) under which the reference opens on tab 2.
inline constexpr uint32_t kTutorialTab2Modes = 512 | 2048;
inline constexpr int32_t kTutorialTab2 = 2;

// ---------------------------------------------------------- the list filter ---

namespace UiFilteringFunc {
namespace Tutorial {
// Topic `topic` stays in tab `category` (0..3) when it lies in the tab's
// range, exists in the topic table (or is the import topic) and its seen
// bit is set in the live progress data. Topics 200..255 are in no tab.
bool IsMatchCategory(int32_t topic, int32_t category);
}  // namespace Tutorial
}  // namespace UiFilteringFunc

// The topic's picture 0..49, or -1 for none (no topic table, a topic
// outside 0..255, a picture byte outside 0..49).
int32_t GetTutorialPicture(int32_t topic);

// ----------------------------------------------------- the line and the tab ---

class CUiSimpleLineTutorial : public CUiSimpleLineTmpl<int32_t> {
 public:
  // Each frame, the title of the topic the line shows.
  void Update() override { SetLineItem(item); }
  // The topic's title (main text row = topic; empty while the tables are
  // not loaded), 346 wide, not fitted; a topic outside 0..255 leaves the
  // line as it was.
  void SetLineItem(int32_t topic);
};

class CUiSimpleTabTutorial : public CUiSimpleTabTmpl<int32_t> {
 public:
  void Update() override { SetTabItem(value); }
  // The tab's name (system text row 909 + tab; empty outside 0..3), 336
  // wide.
  void SetTabItem(int32_t tab);
};

using CTutorialFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Tutorial::IsMatchCategory, 0, kTutorialCategories - 1, 0>>;
using CTutorialListMVC = CListMVCTmpl<kTutorialTopics, kTutorialVisibleLines, CUiSimpleLineTutorial,
                                      CUiSimpleTabTutorial, CUiIndexTmpl<0>, CListLayout<34>, CTutorialFiltering,
                                      CSortingManagerTmpl<>>;
// The reference only browses: decide is never taken (no code, no sound).
class CTutorialListWindow : public CListWindow<CTutorialListMVC> {
 public:
  bool OnDecide() override { return false; }
};

// -------------------------------------------------------- the page drawers ---

// The primitives of one tutorial page, queued as one range in this order.
struct TutorialPagePrims {
  CPrimStretch9 outerFrame;
  CPrimStretch9 pictureFrame;
  CPrimStretch9 textFrame;
  CPrimFont title;
  CPrimFont text;
  CPrimSprt leftArrow;
  CPrimSprt rightArrow;
  CPrimSprt picture;
};

inline constexpr float kTutorialPageWidth = 596.0f;
inline constexpr float kTutorialPicturePageHeight = 492.0f;
inline constexpr float kTutorialTextPageHeight = 302.0f;
inline constexpr float kTutorialImportPageHeight = 452.0f;

// Lays out the page of topic `topic` with a picture at (x, y); a topic
// above 255 hides every primitive. The arrows show where there is a
// previous or a next page; the picture shows once slot 12 holds it.
void DrawTutorialPicturePage(TutorialPagePrims* prims, float x, float y, int32_t topic, bool previous, bool next);
// The page without a picture: shorter, its text higher; the import topic's
// page is taller and its explanation is a format whose argument is the
// import folder.
void DrawTutorialTextPage(TutorialPagePrims* prims, float x, float y, int32_t topic, bool previous, bool next);

// The import folder as the import topic's explanation names it,
// "\maker\product\Import\", into `out` (at most `size` bytes with the
// terminator); false, with `out` empty, when it does not fit.
bool FormatTutorialImportFolder(char* out, uint32_t size);
// The import topic's explanation with `folder` in place of its one "%s",
// into `out`. The explanation comes from the text tables, so any other
// directive ("%d", a width, a second "%s") would read arguments that are
// not there: such a text, or one that does not fit, is left as it is and
// `explanation` is the answer; otherwise `out`.
const char* FormatTutorialImportText(char* out, uint32_t size, const char* explanation, const char* folder);

// ----------------------------------------------------------------- the page ---

class CTutorialInfoDetail : public CDominyWindowBase {
 public:
  // The picture page for a topic with a picture, the text page otherwise,
  // both without arrows; then the primitives queued (dropped while the 2D
  // draw list is full).
  void DrawContents() override;

  int32_t topic = 0;
  TutorialPagePrims prims;
};

// --------------------------------------------------------------- the window ---

class CDominyTutorialWindow : public CCtrlWindow {
 public:
  CDominyTutorialWindow() = default;

  // Slot 14: the list and the page set up and made children, the list
  // focused and reporting here, placed at (97, 136) and (591, 136); the
  // control closed with no viewer pad. Safe to call again.
  void SetUp() override;
  // Slot 9 (open, instant, guide). Opening picks tab 2 under game-mode
  // flag 512 or 2048 (else tab 0), rebuilds the list, opens the list and
  // the page and shows the topic under the cursor (its picture asked for
  // in slot 12). Closing closes both and gives the help message up. With
  // `guide`, either way, screen guide 28 and help message owner 1.
  void Open(int32_t open, int32_t instant, int32_t guide) override;
  // Slot 4: opening or closing.
  bool IsInTransition() override;
  // The control's own open and close timing (12 and 8 ticks).
  void OnUpdate() override;
  // Slot 6: input is swallowed while the control opens or closes, and not
  // taken while it is closed; at rest the list takes it.
  bool Input() override;

  // The list's listener: cancel tells the owner; tab changes and cursor
  // moves show the topic under the cursor.
  void OnTopicEvent(int32_t code);
  // The topic under the cursor into the page, its picture asked for.
  void ShowCurrentTopic();

  CTutorialListWindow list;
  CTutorialInfoDetail page;
  int32_t currentTopic = 0;
  // Per pad: the pad reads this window (the list's pads while open). With
  // neither set, the list keeps the pads it has.
  uint8_t viewer[2] = {};
  int32_t windowState = 0;  // 0 closed, 1 opening, 2 closing, 3 open
  int32_t timer = 0;
};

// The list's event handler (target: the window).
void OnTutorialTopicEvent(void* window, int32_t code);
