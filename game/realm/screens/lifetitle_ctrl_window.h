#pragma once
// CDominyLifetitleCtrlWindow: the turn end's chain of life-title reports.
// Each newly earned title gets a report; confirming it applies the title.
// When the titles now held open a better way of life, the change window
// follows, and when that way of life grants a stratagem the player lacks,
// its announcement; then the next title, until none is left.
//
// Exactly one of the three windows has the input at a time. The running
// byte stays set once a report was shown, so every later call that finds
// no title marks the refresh flag again.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/screens/lifetitle_report_window.h"
#include "game/realm/screens/modify_wayoflife_window.h"
#include "game/ui/window.h"

class IStratagemGetWindow;

inline constexpr float kLifetitleReportX = 350.0f;
inline constexpr float kLifetitleReportY = 205.0f;
inline constexpr float kModifyWayoflifeX = 371.0f;
inline constexpr float kModifyWayoflifeY = 148.0f;
inline constexpr float kStratagemGetX = 332.0f;
inline constexpr float kStratagemGetY = 284.0f;
// The open and close kinds of the chain's windows.
inline constexpr int32_t kLifetitleOpenKind = 0;
inline constexpr int32_t kLifetitleCloseKind = 13;
// The result code the chain acts on (decide).
inline constexpr int32_t kLifetitleConfirmed = 1;

class CDominyLifetitleCtrlWindow : public CCtrlWindow {
 public:
  // Asks RealmServices for the stratagem announcement.
  CDominyLifetitleCtrlWindow();
  ~CDominyLifetitleCtrlWindow() override;
  CDominyLifetitleCtrlWindow(const CDominyLifetitleCtrlWindow&) = delete;
  CDominyLifetitleCtrlWindow& operator=(const CDominyLifetitleCtrlWindow&) = delete;

  // Slot 14: places the windows, makes this control their listener and
  // adds them; not running.
  void SetUp() override;
  // Slot 15: removes the change window, then the report.
  void TearDown() override;

  // The next newly earned title's report (EvaluateTurnLifeTitle); with
  // none, the input goes nowhere and, once a report was shown, the
  // refresh flag's life-title bit is set.
  void ShowNextReport();

  // The listeners of the three windows (code 1 only).
  void OnLifetitleReportConfirmed(int32_t code);
  void OnWayoflifeChangeConfirmed(int32_t code);
  void OnStratagemGetConfirmed(int32_t code);

  CDominyLifetitleReportWindow report;
  CDominyModifyWayoflifeWindow modify;
  // Null while the realm has none to give.
  IStratagemGetWindow* stratagem = nullptr;
  uint8_t running = 0;
};

// None of the control's three windows is shown (opening, open or
// closing), so the turn may go on; true for a null control.
bool AreLifeTitleWindowsClosed(const CDominyLifetitleCtrlWindow* control);
