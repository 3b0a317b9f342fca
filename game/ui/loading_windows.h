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
  float target = 0.0f;  // 0..1; load jobs set it from their reader (atomic_ref)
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

  // Slot 15 of the shared window: the loading gauge's step and its first
  // full frame (StepLoadingWindow); any other steps as a progress window.
  void AfterUpdate() override;
  // Slot 6: the pad step of the shared window (HandleLoadingInput).
  bool Input() override;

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

// ------------------------------------------------- the loading window's life ---

// The game-mode bits the loading window reads (first word unless said).
inline constexpr uint32_t kLoadingModeRealm = 0x1000;         // a realm game
inline constexpr uint32_t kLoadingModeNoConfirm = 0x800000;   // closes by itself
inline constexpr uint32_t kLoadingModeBlockFirst = 0x2;
inline constexpr uint32_t kLoadingModeBlockSecond = 0x1000 | 0x100;
inline constexpr uint32_t kLoadingModeAutoPageSecond = 0x1000;
inline constexpr uint32_t kLoadingModeInteractive = 0x800 | 0x200 | 0x1000;
inline constexpr uint32_t kLoadingMusicButton = 0x100000;
inline constexpr uint32_t kLoadingPageButton = 0x800000;
inline constexpr int32_t kLoadingConfirmSe = 147;
inline constexpr int32_t kLoadingDeactivateKind = 17;
inline constexpr int32_t kLoadingFoldKind = 13;

// The player may act in the loading window: no event scene, no battle
// request holding it, none of the blocking game-mode bits, and one of the
// interactive ones (0x800, 0x200, 0x1000 of the first word).
bool CanUseLoadingMenu();

// The step of the loading window's gauge: from a fraction of 1.0 up 100 per
// tick; below it a hundredth of the gap per tick, at least 1, but never
// past the fraction's value, so that a full gauge always means a finished
// load. Never above 10,000.
int32_t LoadingProgressStep(int32_t progress, float fraction, int32_t ticks);

// The help line (frame message owner) of the loading window, -1 to release
// it: 74..81, 396 and 397 by the page shown, the player's say and the
// progress.
int32_t LoadingHelpLine(bool dictionaryShown, bool canUse, bool realmGame, bool full, bool noConfirm);

// Creates the shared loading window once (a CLoadingWin made with new) and
// keeps it; one found closed (idle) is reset for reuse. Returns it, null
// when there is no memory.
CLoadingWin* CreateLoadingWindow();
// Shows it over the running screen: counters, fraction and flags cleared,
// moved to the end of the screen's window slots, focused, its help line
// set, its opening started unless it is opening, the dictionary page shown.
void ShowLoadingWindow();
// Hides it: closed at once, unfocused, the help line released.
void HideLoadingWindow();

// The loading window's play of the decided music: a music number 0..849
// becomes the chosen loading music and plays; -1 in a realm game stops the
// music. Returns the chosen music (-1 none).
int32_t GetChosenLoadingBgm();
void SetChosenLoadingBgm(int32_t music);

// The state of the loading window's interaction, kept apart from the gauge
// so that the shared window of older callers keeps its layout.
struct LoadingWinState {
  uint8_t closing = 0;
  uint8_t dictionaryHidden = 0;
  uint8_t chronologyShown = 0;
  uint8_t musicListOpen = 0;
  uint8_t musicPlaying = 0;
  uint8_t wasFull = 0;
  // The windows the loading window leads; null ones are passed over. The
  // music selection, its list and the realm's chronology live with the
  // screens that build them and are linked by them.
  CLoadingDictWin* dictionary = nullptr;
  CDominyWindowBase* chronology = nullptr;
  CDominyWindowBase* musicSelection = nullptr;
  CDominyWindowBase* musicList = nullptr;
  // The chronology's cursor onto its last line, when it is shown again.
  void (*showChronologyEnd)(CDominyWindowBase* chronology) = nullptr;
  // The music list's category filter to 15 and the list rebuilt.
  void (*openMusicList)(CDominyWindowBase* list) = nullptr;
};

LoadingWinState& GetLoadingWinState();
// One frame of the shown loading window: the gauge step (and on the frame
// it first fills: closing by itself or sound 147, and the help line).
void StepLoadingWindow();
// The loading window's pad step; nothing while closing.
void HandleLoadingInput(uint32_t trigger);
// The music list's reports: its decision (the item) and its closing.
void OnLoadingMusicDecided(int32_t item);
void OnLoadingMusicClosed();
// The help line for the window's state now.
void RefreshLoadingHelpLine();
