#pragma once
// The progress and loading windows that show a gauge while data is saved
// or loaded, the dictionary page that cycles through entries during a
// load, and the wait cursor overlay. One progress window and one loading
// window are shared process-wide through the pointers below; every
// operation on an absent window does nothing (or answers false).
//
// Sections: the gauge windows, the shared windows, the dictionary page, the
// wait cursor.
//
// Stepped and drawn by the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/window.h"

// ---------------------------------------------------------- the gauge windows ---

inline constexpr int32_t kProgressFull = 10000;
inline constexpr float kGaugeX = 260.0f;
inline constexpr float kGaugeY = 566.0f;
inline constexpr float kGaugeWidth = 760.0f;

class CProgressWin : public CPartWindow {
 public:
  // Slot 8: phase, target and value back to 0.
  void Reset() override;
  // Slot 15, each update: the phase runs on and the value moves towards
  // the target (see ProgressStep).
  void AfterUpdate() override;
  // Slot 16: the gauge laid out for the value and the phase; the
  // part-window draw then queues it inside the window's slide and fade.
  void Prepare() override { LayOutGauge(); }
  // Slot 17: queues the gauge block on the layer override, else -1.
  void QueueContents() override;

  // The value after one step of `ticks` towards `target`: below 1.0 a
  // hundredth of the distance left per tick, from 1.0 up 100 per tick;
  // never above 10,000 nor below 0.
  static int32_t ProgressStep(int32_t value, float target, int32_t ticks);

  CPrimStretch3 gaugeFrame;
  CPrimSprt gaugeFill;
  int32_t phase = 0;
  float target = 0.0f;  // 0..1
  int32_t value = 0;    // 0..10,000

 protected:
  void LayOutGauge();
};

// The loading window: a full-screen backdrop under the gauge; its member
// windows (the dictionary page, the music selection) hang in its chain.
class CLoadingWin : public CProgressWin {
 public:
  CLoadingWin();

  // The backdrop over the whole screen, then the gauge unless hideGauge
  // (its primitives hidden then); the part-window draw queues them, so an
  // animated opening or closing ends like any other window's.
  void Prepare() override;
  void QueueContents() override;
  // Unlinks every member window from the window's own chain.
  void Release();

  uint8_t loadingFlag = 0;
  uint8_t hideGauge = 0;
  CPrimSprt backdrop;
};

// ---------------------------------------------------------- the shared windows ---

// The shared windows, installed by the screens that create them; null
// clears. The loading window is handed over made with new:
// CloseLoadingWindow deletes it.
void SetProgressWindow(CProgressWin* window);
CProgressWin* GetProgressWindow();
void SetLoadingWindow(CLoadingWin* window);
CLoadingWin* GetLoadingWindow();

// Resets the progress window's counters, moves it to the end of the running
// screen's window slots and starts its opening unless it is opening.
void ShowProgressWindow();
void HideProgressWindow();
void SetProgressWindowVisible(bool show);
// The value has reached 10,000.
bool IsProgressDone();
// Open at once with the flag, closed at once without.
void SetProgressState(bool flag);
// The loading window's target: quarters / 4, clamped to 0..1.
void SetLoadingProgress(int32_t quarters);
// The loading window exists and is neither closed nor idle.
bool IsLoadingShown();
bool GetLoadingFlag();
// Releases the loading window's members, makes it idle, deletes it and
// clears the pointer.
void CloseLoadingWindow();

// ---------------------------------------------------------- the dictionary page ---

inline constexpr int32_t kLoadingDictEntries = 6;
inline constexpr int32_t kLoadingDictPageTicks = 420;
// Dictionary ids 0..849; the officer-kind entries are 0..82, and the others
// a page may show 100..837.
inline constexpr int32_t kDictIds = 850;
inline constexpr int32_t kDictOfficerKinds = 83;

// Fills `entries` with up to six dictionary ids: first those of `preferred`
// that are officer kinds (0..82, no repeats), then a shuffle of every other
// id that `exists` names among 0..82 and 100..837; when none of these
// gave an id, six shuffled officer kinds. The rest stay -1. Returns the
// number chosen. A null `exists` names none.
int32_t ChooseLoadingDictEntries(const int32_t* preferred, int32_t preferredCount, bool (*exists)(int32_t id),
                                 int32_t entries[kLoadingDictEntries]);

class CLoadingDictWin : public CDominyWindowBase {
 public:
  // Slot 18: the page turns every 420 ticks, back to the first after the
  // last.
  void OnUpdate() override;
  // Takes `count` entries (at most six) and shows the first page.
  void SetEntries(const int32_t* ids, int32_t count);

  int32_t entries[kLoadingDictEntries] = {-1, -1, -1, -1, -1, -1};
  int32_t entryTicks = 0;  // 0..420
  int32_t entryIndex = 0;
  int32_t entryCount = 0;
};

// ---------------------------------------------------------- the wait cursor ---

// Lays the shared wait cursor out at its phase, advances the phase by the
// step's ticks (modulo 120) and queues its sprites on the layer override,
// else -1.
void StepWaitCursor();
// The phase the next StepWaitCursor lays out (0..119).
int32_t GetWaitCursorPhase();
