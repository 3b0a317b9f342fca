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

// ---------------------------------------------------- the loading-music items ---

// An item of the loading-music list: the music numbers 0..849, then the
// two fixed items.
enum LOADING_BGM_ID : int32_t {};
inline constexpr int32_t kLoadingBgmDefaultItem = 850;
inline constexpr int32_t kLoadingBgmRandomItem = 851;
inline constexpr int32_t kLoadingBgmItems = 852;
inline constexpr int32_t kLoadingBgmVisibleLines = 10;
inline constexpr int32_t kLoadingBgmLayout = 62;
// The categories the list's filter steps through.
inline constexpr int32_t kLoadingBgmLastCategory = 17;
// The system text rows of the two fixed items.
inline constexpr int32_t kLoadingBgmDefaultTextRow = 474;
inline constexpr int32_t kLoadingBgmRandomTextRow = 473;
inline constexpr float kLoadingBgmLineWidth = 472.0f;

class CDMYLoadingBgmLine : public CUiSimpleLineTmpl<LOADING_BGM_ID> {
 public:
  // The music's title (the fixed items their system rows, a line without
  // an item the empty text); the line always spans the list, unfitted.
  void Update() override;
};

namespace CUiSortFunc {
// The loading-music list's key: 850 first, then 851, then the music by
// the display order of its BGM row (a missing row counts as order 1).
// True when `a` goes after `b`.
bool SoundTestPosition(int32_t a, int32_t b);
}  // namespace CUiSortFunc

// The music numbers the player may pick, in number order, into `out`
// (850 entries, the unused ones -1); returns their count. Only unlocked
// music counts (the saved progress copy while game-mode bit 0x2000000 is
// set, else the live one). With `listedOnly` (outside a realm game) only
// music whose BGM row has its listed byte set; without it, music that has
// a file, whose listed byte is clear and that is none of the realm's
// event pieces.
int32_t CollectPlayableBgm(int32_t out[850], bool listedOnly);

// One of `count` music numbers at random, stepping the shared generator
// once when there are at least two; the only one without a step; -1 when
// there is none.
int32_t PickRandomBgm(const int32_t* tracks, int32_t count);
// A random music number from those CollectPlayableBgm offers with
// `listedOnly`, or -1 when none is playable.
int32_t PickPlayableBgm(bool listedOnly);
