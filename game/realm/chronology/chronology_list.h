#pragma once
// The realm chronology's list: up to 1,998 chronology entries shown ten
// lines at a time, counted in by a filter that keeps the first n ids (n
// being the number of entries the chronology holds), in their stored
// order, with the title block above the lines.
//
// What is here is the list's model, its title tab and its line objects
// with their drawing, and its viewer, a list view laid out by list layout
// 59; the display windows bind the model to the pad.
//
// Sections: the counting filter, the title tab, the line, the model.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstddef>
#include <cstdint>

#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_model_ctrl.h"
#include "game/ui/list_model/ui_list_tmpl.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_sort/sorting_manager.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"

struct PlayerBlock;

namespace dominy::chronology::list {

inline constexpr int32_t kItemCount = 1998;
inline constexpr int32_t kLineCount = 10;
inline constexpr int32_t kLayoutNumber = 59;

// ------------------------------------------------------- the counting filter

// Keeps an item whose id is below the parameter (signed): with the
// parameter at n, ids 0..n - 1.
bool CountFilterPredicate(int32_t item, int32_t parameter);

// Range 0..1,998, fixed (the category keys never step it).
class CCountFilter : public CFilter {
 public:
  CCountFilter() : CFilter(&CountFilterPredicate, 0, kItemCount, true) {}
};

// The counting filter in the first slot, enabled with its parameter at 0
// (nothing counted in yet), and 15 empty slots after it.
class CFilteringManager : public CFilteringManagerBase {
 public:
  CFilteringManager();
  CFilteringManager(const CFilteringManager&) = delete;
  CFilteringManager& operator=(const CFilteringManager&) = delete;

  CCountFilter count;
  CFilter empty[kFilterSlotCount - 1];
};

// ----------------------------------------------------------- the title tab

// The title block above the list: a frame, two sprites and three texts,
// every one in its constructed state (the texts of kind 4 with no string,
// no quads and alpha 255). The draw mode -1 is what the chronology's tab
// drawing is told.
//
// Drawn: the layout bar 706 wide at the tab's place, system text 577
// right-aligned at (539, 6) and, for a way of life 0..99 in `word`, its
// name right-aligned at (689, 6); the frame to the last text queued as one
// range.
class CTab : public CUiTabBase {
 public:
  void Draw() override;

  int32_t word = 0;
  CPrimStretch9 frame;
  CPrimSprt sprites[2];
  CPrimFont texts[3];
  int32_t drawMode = -1;
};

// ------------------------------------------------------------------ the line

// One chronology entry slot of the list: four words the chronology fills.
struct ChronologyItem {
  uint32_t words[4];
};
static_assert(sizeof(ChronologyItem) == 16);

// One chronology entry on screen: its year (right-aligned ending at x + 94)
// and year mark, its month (ending at x + 166) and month mark, and the
// entry's text at x + 214, all at y + 14, colour 0 on the cursor line and 4
// on the others, the five texts queued as one range. The viewer gives the
// line its entry each step; a line without one, or with an entry without a
// format, draws nothing.
inline constexpr int32_t kLineTexts = 5;
inline constexpr uint32_t kLineTextBytes = 512;
class CLine : public CUiLineBase {
 public:
  void Draw() override;

  CPrimFont texts[kLineTexts];
  const ChronologyItem* entry = nullptr;
  const PlayerBlock* block = nullptr;
  char text[kLineTextBytes] = {};
};

class CMVC;

// The viewer part over the model: the list view of the title block and
// the M + 1 line objects, chained in order (the last one's link null). The
// model sets the view up once its links are made.
class CViewer : public CListViewBase {
 public:
  explicit CViewer(CMVC* model_) : model(model_) {
    for (int32_t i = 0; i + 1 < kLineObjects; ++i) lines[i].next = &lines[i + 1];
  }
  ~CViewer() override = default;
  CViewer(const CViewer&) = delete;
  CViewer& operator=(const CViewer&) = delete;

  static constexpr int32_t kLineObjects = kLineCount + 1;

  // Each line object takes the entry of the id its visible line shows
  // (none for an empty line or an id past the entries) and the model's
  // block.
  void UpdateLines();
  // Each frame: the lines' entries, every line shown exactly when its
  // visible id is one, and the title kept at the view's top edge.
  void UpdateView() override;

  CMVC* model = nullptr;
  CTab tab;
  CLine lines[kLineObjects];
  CPrimVSTrans2D linePushStore[kLineObjects];
  CPrimVSTrans2D linePopStore[kLineObjects];
  CPrimStretch9 frameStore[kLineObjects * 3];
};

// ---------------------------------------------------------------- the model

// The list's model and viewer in one object. Construction points the three
// model pointers at the list data, the filtering manager and the sorting
// manager (no sort key, no disable predicate), clears the model's count,
// builds the parts in that order, the viewer last with the model (then set
// up over the list data), and clears every entry slot. The list data is not bound to the managers
// here: the display window's set-up binds and rebuilds it.
//
// Tens of kilobytes: made on a heap or inside its window, not on the stack.
class CMVC : public CListModelCtrlBase {
 public:
  CMVC();
  ~CMVC() override = default;
  CMVC(const CMVC&) = delete;
  CMVC& operator=(const CMVC&) = delete;

  int32_t count = 0;
  CUiListTmpl<kItemCount, kLineCount> listData;
  CFilteringManager filteringManager;
  CSortingManagerBase sortingManager;
  CViewer viewer;
  ChronologyItem items[kItemCount];
  // The block the entries were built from (its names are read when the
  // lines draw); null before the first build.
  const PlayerBlock* block = nullptr;
};

}  // namespace dominy::chronology::list
