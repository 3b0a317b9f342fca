#pragma once
// Two small pieces of the realm commands' influence choice: the panel that
// shows one influence's funds, ruler, officer count and alliance term with
// the player's influence (CDominyInfluenceInfo), and the selection list's
// line (CUiLineInfluence), one influence name per line.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kInfluenceInfoPanelX = 496.0f;
inline constexpr float kInfluenceInfoPanelY = 148.0f;

// Draws only what its owner stored; nothing while `influence` is -1. It
// takes no input.
class CDominyInfluenceInfo : public CDominyWindowBase {
 public:
  // At (496, 148); funds, officer count and term 0, the ruler's name
  // empty. The influence is the owner's to set before opening.
  CDominyInfluenceInfo();

  // The panel while an influence is stored; nothing for -1.
  void DrawContents() override;
  // At the window position: frame, plate and the four labels; the funds
  // (counters 0, 2, 1) as "%4d" beside their pictograms, so longer values
  // are drawn whole; the ruler's name, the officer count and the term as
  // "%2d" before its unit text.
  void DrawInfluenceInfoPanel();

  // Every field at once.
  void SetData(int32_t shown, const CounterBlock& shownFunds, const char* ruler, int32_t officers, int32_t term);

  CPrimStretch9 frame;
  CPrimStretch9 plate;
  CPrimSprt pictograms[3];
  CPrimFont labels[4];
  CPrimFont amounts[3];
  CPrimFont ruler;
  CPrimFont officers;
  CPrimFont term;
  CPrimFont termUnit;
  int32_t influence = -1;
  // In the funds record's order (counters 0, 1, 2); shown 0, 2, 1.
  CounterBlock funds{0, 0, 0};
  const char* rulerName = "";
  int32_t officerCount = 0;
  int32_t allianceTerm = 0;
};

// The selection list's line: for an influence 0..39 its name, colour 5
// while disabled, else the line's default; any other item leaves the line
// as it was. The name is copied into the line, so the text stays valid as
// long as the line whatever the name tables do.
class CUiLineInfluence : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;

  char name[64] = {};
};
