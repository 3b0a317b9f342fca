#pragma once
// CUiFreeRequestBattleSelectWin: the request battle select window, the
// event battle select window's twin (free_battle_select.h): a list of the
// request battles played in the realm game (40..81) and an explanation
// panel with the request's text.
//
// Sections: the request list, the explanation, the window.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_battle_select.h"

// ------------------------------------------------------------- the request list ---

// A request line's text: system text row id + 2850 for 40..103, the empty
// text otherwise.
const char* GetFreeRequestLineText(int32_t id);

// A simple line whose update widens it to 260, its list's frame, so the
// name is centred there.
class CUiLineFreeRequestBattle : public CUiSimpleLineTmpl<SCENARIO_ID> {
 public:
  void Update() override;
};

using CUiFreeRequestBattleList =
    CListMVCTmpl<kFreeScenarioItems, kFreeListLines, CUiLineFreeRequestBattle, CUiTabTmpl<int>, CUiIndexTmpl<0>,
                 CListLayout<kFreeSelectLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Free::IsFreeRequestBattle, 0, 0, 0>>,
                 CSortingManagerTmpl<>>;
using CUiFreeRequestBattleListWin = CListWindow<CUiFreeRequestBattleList, SCENARIO_ID>;

// --------------------------------------------------------------- the explanation ---

// The explanation of a request 40..119: system text row id + 2914 for
// 40..103, the empty text for 104..119; null for any other item (no
// explanation: the panel closes).
const char* GetFreeRequestExplainText(int32_t id);

class CUiFreeRequestExplainWin : public CDominyWindowBase {
 public:
  // Slot 19: DrawRequestExplain of `text`.
  void DrawContents() override;

  const char* text = "";
  CPrimStretch9 frame;
  CPrimStretch9 inner;
  CPrimFont font;
};

// A framed 398 x 130 panel at (x, y) with an inner panel 366 x 98 inset by
// 16; the text at an inset of 24, glyphs of 22, wrapped at 330 with a line
// gap of 6.
void DrawRequestExplain(CUiFreeRequestExplainWin* window, const char* text, float x, float y);

// -------------------------------------------------------------------- the window ---

class CUiFreeRequestBattleSelectWin : public CCtrlWindow {
 public:
  // Slot 9: open focuses and activates the list and the explanation, and
  // updates the explanation; close deactivates the list, and the
  // explanation when the item under the cursor is a request (40..119).
  // With `guide` the running screen's help owner becomes 17.
  void Open(int32_t open, int32_t guide, int32_t) override;
  // Slot 14: the list and the explanation set up, attached and placed; the
  // list the input child with its listener; nothing chosen.
  void SetUp() override;
  // Slot 15.
  void TearDown() override;

  CUiFreeRequestBattleListWin list;
  CUiFreeRequestExplainWin explain;
  // The text the explanation shows.
  const char* explainText = "";
  // The explanation panel is activated.
  uint8_t explainOpen = 0;
  // The request battle the player decided on, -1 after backing out.
  int32_t chosenScenario = -1;
};

// The item under the cursor (the one a running scroll carries it to): a
// request 40..119 shows its explanation (the panel activated), any other
// item closes the panel. Answers the item; -1 without a window.
int32_t UpdateFreeRequestExplain(CUiFreeRequestBattleSelectWin* window);
// The list's listener: decide (1) chooses the item under the cursor (the
// battle request's scenario id with it) and calls the owner; cancel (2)
// chooses -1 the same way; cursor moves (13..16) update the explanation.
void OnRequestListEvent(void* window, int32_t event);
