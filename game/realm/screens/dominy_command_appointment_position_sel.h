#pragma once
// CDominyCommandAppointmentPositionSel: the appointment window's post
// list. Seven rows (marshal, strategist, five member posts) drawn from
// the window's AppointmentPostRows; the cursor reaches rows 0..count
// (at most 6), so a member post beyond what the influence's lands allow
// is shown but never chosen. It changes nothing itself: it reports to
// its owner decide 1, cancel 2, remove the row's officer 3 (pad bit 20),
// his followers 4 (pad bit 23, member posts only), done 11 (pad bit 3)
// and the moves 13 and 14.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/prefect_appointment.h"
#include "game/ui/dominy_window.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// The appointment windows' text: `text` (null as empty) at `at` in 24-point
// glyphs, shown.
void LayAppointmentText(CPrimFont* font, Point2D at, int32_t colour, const char* text);
// An officer's name as the appointment windows show it: created officers
// by their created record; the empty text outside 0..2102.
const char* GetAppointmentOfficerName(int32_t officer);

// The post list's header, queued as one range: the panel and the
// headings of the land, followers and lands columns.
struct AppointmentPostHeaderPrims {
  CPrimStretch9 frame;
  CPrimFont headings[3];
};
// The header at the window position (x, y): a 542 x 36 panel of window
// frame record 152 at (x + 5, y), system text rows 932, 951 and 952 at
// (x + 276, y + 6), (x + 366, y + 6) and (x + 456, y + 6), colour 14.
void DrawAppointmentPostHeader(AppointmentPostHeaderPrims* prims, float x, float y);

// One row's primitives, queued as one range.
struct AppointmentPostRowPrims {
  // The row panel: a base frame, and on the cursor row two more, the top
  // one pulsing.
  CPrimStretch9 frames[3];
  CPrimSprt positionIcon;
  CPrimFont name;
  CPrimFont land;
  CPrimFont minions;
  CPrimFont lands;
};

class CDominyCommandAppointmentPositionSel : public CDominyWindowBase {
 public:
  CDominyCommandAppointmentPositionSel() : CDominyWindowBase(false) {}

  // Cursor on row 0, the row kinds 2, 3, 4, 4, 4, 4, 4.
  void SetUp() override;
  // The cursor row's pulse moves on by the frame ticks, round 60.
  void OnUpdate() override;
  // The header, then the seven rows below it.
  void DrawContents() override;

  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // One row up or down within the reachable rows; round the ends only on
  // a fresh press. True when the row changed.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // The row under the cursor holds an officer.
  bool OnPadBit20(bool fresh) override;
  // ... and is a member post.
  bool OnPadBit23(bool fresh) override;
  bool OnPadBit3() override { return true; }

  // Rows the cursor reaches: count + 1, at most 7 (1 without rows).
  int32_t ReachableRows() const;
  // The officer of the cursor row, -1 when vacant or without rows.
  int32_t CursorOfficer() const;

  int32_t cursorRow = 0;
  int32_t blink = 0;
  CSubStrKeyHelpMessageWindow* help = nullptr;
  int32_t rowKinds[kAppointmentPostRows] = {};
  const AppointmentPostRows* rows = nullptr;
  AppointmentPostHeaderPrims header;
  AppointmentPostRowPrims rowPrims[kAppointmentPostRows];
  // The texts each row shows, kept while its primitives show them.
  char minionText[kAppointmentPostRows][16] = {};
  char landCountText[kAppointmentPostRows][16] = {};
};
