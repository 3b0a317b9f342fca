#pragma once
// The invader policy windows of the war council: the notice of the player
// influence's planned invasion (who leads it, when, and which land it
// targets) and the control that shows it beside a land map.
//
// Sections: the notice's contents, the notice, the control.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

// --------------------------------------------------------- the notice's contents ---

// Planned months 1..900 are invasions; 0 or anything above is none.
inline constexpr int32_t kInvasionPlanLastMonth = 900;

struct InvaderNoticeContent {
  int32_t officer = -1;
  int32_t year = 0;
  int32_t month = 0;
  int32_t land = -1;
};

// The planned invasion of influence `influence` (its campaign: the planned
// month m, the leader and the target land): the year is the calendar's
// base year + (m - 1) / 12, the month (m + 11) mod 12 + 1. The empty form
// for an influence outside 0..39 or without a planned month 1..900.
InvaderNoticeContent GetInvaderNoticeContent(int32_t influence);

// ------------------------------------------------------------------ the notice ---

inline constexpr int32_t kInvaderNoticeFonts = 9;
inline constexpr int32_t kInvalidNameRow = 23;

struct InvaderNoticePrims {
  CPrimStretch9 frames[2];
  CPrimFont fonts[kInvaderNoticeFonts];
};
// Every primitive of the set back to its empty state, last first: a
// notice torn down keeps no hold on the frame's text arena.
void ReleaseInvaderNoticePrims(InvaderNoticePrims* prims);

class CDominyInvaderPolicyNoticeWindow : public CDominyWindowBase {
 public:
  ~CDominyInvaderPolicyNoticeWindow() override { ReleaseInvaderNoticePrims(&prims); }
  // Slot 14: placed at (10, 142).
  void SetUp() override;
  // Slot 19: the planned invasion of the player officer's influence: the
  // leader's name (system text row 23 for none), the year and month, and
  // the target land's name (row 23 for none); without a planned invasion
  // the frame alone.
  void DrawContents() override;
  bool OnDecide() override { return true; }

  InvaderNoticeContent shown;
  InvaderNoticePrims prims;
};

// ----------------------------------------------------------------- the control ---

inline constexpr float kInvaderPolicyMapX = 632.0f;
inline constexpr float kInvaderPolicyMapY = 166.0f;
inline constexpr float kInvaderPolicyNoticeX = 97.0f;
inline constexpr float kInvaderPolicyNoticeY = 136.0f;

class CDominyInvaderPolicyCtrlWindow : public CCtrlWindow {
 public:
  // Slot 14: the land map at (632, 166) and the notice at (97, 136), the
  // notice taking the input with NoticeInput as its listener.
  void SetUp() override;
  // Slot 9: with `show` the notice is reset and both windows open (at once
  // for a window built without animation), the map showing every land in
  // its holder's colour, none lit, and the player influence's invasion as
  // its arrow; without it both close (at once for such a window, else
  // fading).
  void Open(int32_t show, int32_t, int32_t) override;

  // The notice's decide (1) goes on to the owner's accept listener.
  static void NoticeInput(void* control, int32_t code);

  CDominyInvaderPolicyNoticeWindow notice;
  CLandMap landMap;
};
