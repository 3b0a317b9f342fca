#pragma once
// The pieces of the loading-music list that the list templates and the
// realm's settings screen share: the music-source tab, the list window's
// cancel and the reset of the list's nine rows.
//
// The list window is built here in its least form (its cancel and the rows
// its owner resets); its line class, viewer and drawing come with the list
// window template.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_sprt.h"

// Where a piece of music comes from; the tab steps through the sources
// and the list keeps the pieces of the chosen one.
enum BGM_SOURCE_ID : int32_t {};

// The first of the source names in the system text table.
inline constexpr int32_t kLoadingBgmSourceTextRow = 881;

class CDMYLoadingBgmTab : public CUiSimpleTabTmpl<BGM_SOURCE_ID> {
 public:
  // The tab runs the width of the list: the viewer sets its width each
  // frame.
  static constexpr bool kSpansList = true;
  // The caption: the source's name, empty while the text tables are not
  // loaded or for a source past the table.
  void Update() override;
};

inline constexpr int32_t kLoadingBgmRows = 9;
inline constexpr int32_t kLoadingBgmRowPrims = 6;
// The height a row takes back after a reset.
inline constexpr int32_t kLoadingBgmRowReset = 12;

struct LoadingBgmRow {
  CPrimSprt prims[kLoadingBgmRowPrims];
  int32_t size = 0;
};

class CDMYLoadingBgmListWin : public CDominyWindowBase {
 public:
  // Leaving the list is always accepted: the owner learns of it through the
  // window callback.
  bool OnCancel() override;

  // The row the list stands on.
  int32_t row = 0;
  LoadingBgmRow rows[kLoadingBgmRows];
};

// Row 0, every primitive of the nine rows hidden, every row size 12.
void ResetLoadingBgmRows(CDMYLoadingBgmListWin* list);
