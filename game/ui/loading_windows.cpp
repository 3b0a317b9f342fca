/*
 * Runs the gauge, input and pages of the windows shown while data is saved or loaded. A load job
 * stores a target fraction, each update moves the shared window's gauge towards it, and the first
 * full frame either begins closing or waits for the player's button. The pad step switches between
 * the dictionary, the chronology and the music list through the flags and links in g_loadingState,
 * which is made anew with each window CreateLoadingWindow allocates. That window has to be created
 * or installed before it is shown, and closing it deletes it.
 */
#include "game/ui/loading_windows.h"

#include <atomic>
#include <climits>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/running_mode_hook.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/loading_bgm_list.h"
#include "game/ui/pad_event.h"
#include "sound/managers/bgm_manager.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

CProgressWin* g_progressWindow = nullptr;
CLoadingWin* g_loadingWindow = nullptr;

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
constexpr int32_t kWaitCursorCycle = 120;

}  // namespace

// ------------------------------------------------------------ the gauge windows ---

void CProgressWin::Reset() {
  phase = 0;
  target = 0.0f;
  value = 0;
}

// With value 0 and target 0.5 the goal is 5000 and the first tick adds 50. The step shrinks with
// the gap, and integer division makes it 0 once fewer than 100 remain, so with single ticks the
// value rests at 4901. A target well below the value makes the step negative and the gauge runs
// back.
int32_t CProgressWin::ProgressStep(int32_t value, float target, int32_t ticks) {
  int64_t next = value;
  if (target < 1.0f) {
    // The target as a gauge value, kept in range so that a wild target
    // cannot overflow the step.
    const float clamped = target > 0.0f ? target : 0.0f;
    const auto goal = static_cast<int64_t>(clamped * static_cast<float>(kProgressFull));
    next += static_cast<int64_t>(ticks) * ((goal - value) / 100);
  } else {
    next += static_cast<int64_t>(ticks) * 100;
  }
  if (next > kProgressFull) next = kProgressFull;
  if (next < 0) next = 0;
  return static_cast<int32_t>(next);
}

void CProgressWin::AfterUpdate() {
  const int32_t ticks = GetStepTicks();
  // The sum is widened because a phase near INT32_MAX plus the ticks would overflow 32 bits; the
  // remainder then fits again.
  phase = static_cast<int32_t>((static_cast<int64_t>(phase) + ticks) % INT32_MAX);
  value = ProgressStep(value, target, ticks);
}

void CProgressWin::LayOutGauge() {
  SetupProgressGauge(&gaugeFrame, &gaugeFill, Point2D{kGaugeX, kGaugeY}, kGaugeWidth,
                     static_cast<float>(value) / static_cast<float>(kProgressFull), phase);
}

// One range covers both primitives, from gaugeFrame to one past gaugeFill, so the two must stay
// declared next to each other and in this order.
void CProgressWin::QueueContents() { PushDrawEntry(&gaugeFrame, &gaugeFill + 1, kDrawLayerAll); }

CLoadingWin::CLoadingWin() {
  backdrop.x0 = 0.0f;
  backdrop.y0 = 0.0f;
  backdrop.x1 = kScreenWidth;
  backdrop.y1 = kScreenHeight;
}

void CLoadingWin::QueueContents() {
  PushDrawEntry(&backdrop, &backdrop + 1, kDrawLayerAll);
  PushDrawEntry(&gaugeFrame, &gaugeFill + 1, kDrawLayerAll);
}

void CLoadingWin::Prepare() {
  backdrop.x0 = 0.0f;
  backdrop.y0 = 0.0f;
  backdrop.x1 = kScreenWidth;
  backdrop.y1 = kScreenHeight;
  backdrop.SetHidden(false);
  if (hideGauge != 0) {
    gaugeFrame.SetHidden(true);
    gaugeFill.SetHidden(true);
  } else {
    LayOutGauge();
    gaugeFrame.SetHidden(false);
    gaugeFill.SetHidden(false);
  }
  QueueContents();
}

// Takes the first member off again and again until the chain is empty, which relies on
// RemoveFromChain moving next on to the following window.
void CLoadingWin::Release() {
  while (next != nullptr) RemoveFromChain(this, next);
}

// ------------------------------------------------------------ the shared windows ---

void SetProgressWindow(CProgressWin* window) { g_progressWindow = window; }
CProgressWin* GetProgressWindow() { return g_progressWindow; }
void SetLoadingWindow(CLoadingWin* window) { g_loadingWindow = window; }
CLoadingWin* GetLoadingWindow() { return g_loadingWindow; }

void ShowProgressWindow() {
  CProgressWin* window = g_progressWindow;
  if (window == nullptr) return;
  window->phase = 0;
  window->target = 0.0f;
  window->value = 0;
  const UiServices& services = GetUiServices();
  services.detachFrameWindow(window);
  services.attachFrameWindow(window);
  OpenPartWindow(window, window->motion, false);
}

void HideProgressWindow() {
  if (g_progressWindow != nullptr) SetPartWindowShown(g_progressWindow, false);
}

void SetProgressWindowVisible(bool show) {
  if (g_progressWindow == nullptr) return;
  if (show) {
    ShowProgressWindow();
  } else {
    HideProgressWindow();
  }
}

bool IsProgressDone() { return g_progressWindow != nullptr && g_progressWindow->value > kProgressFull - 1; }

void SetProgressState(bool flag) {
  if (g_progressWindow != nullptr) SetPartWindowShown(g_progressWindow, flag);
}

void SetLoadingProgress(int32_t quarters) {
  if (g_loadingWindow == nullptr) return;
  float target = static_cast<float>(quarters) / 4.0f;
  if (target < 0.0f) target = 0.0f;
  if (target > 1.0f) target = 1.0f;
  // The scenes' load jobs set the target from their reader while the main
  // thread steps the gauge towards it.
  std::atomic_ref<float>(g_loadingWindow->target).store(target, std::memory_order_relaxed);
}

bool IsLoadingShown() { return g_loadingWindow != nullptr && IsPartWindowShown(g_loadingWindow); }

bool GetLoadingFlag() { return IsLoadingShown() && g_loadingWindow->loadingFlag != 0; }

void CloseLoadingWindow() {
  CLoadingWin* window = g_loadingWindow;
  if (window == nullptr) return;
  window->Release();
  window->state = kWindowIdle;
  window->counter = 0;
  window->dimCounter = 0;
  window->duration = 3;
  // A window still in the screen's slots must not be drawn once freed, nor
  // still hold the focus that the screen hands its pad input to.
  GetUiServices().detachFrameWindow(window);
  window->SetFocusWindow(false);
  delete window;
  g_loadingWindow = nullptr;
}

// ------------------------------------------------------------ the dictionary page ---

namespace {

constexpr int32_t kDictOtherFirst = 100;
constexpr int32_t kDictOtherLast = 837;

bool IsPageId(int32_t id) {
  return (id >= 0 && id < kDictOfficerKinds) || (id >= kDictOtherFirst && id <= kDictOtherLast);
}

bool Contains(const int32_t* ids, int32_t count, int32_t id) {
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == id) return true;
  }
  return false;
}

}  // namespace

// Works in stages that share count. With preferred ids 5, 90, 5 and 12, the first takes 5 and 12,
// since 90 is past the officer kinds and the second 5 is a repeat; the next then fills the four
// free places from the shuffled candidates. Preferred ids are not put to exists, so that check is
// left to the caller.
int32_t ChooseLoadingDictEntries(const int32_t* preferred, int32_t preferredCount, bool (*exists)(int32_t id),
                                 int32_t entries[kLoadingDictEntries]) {
  for (int32_t i = 0; i < kLoadingDictEntries; ++i) entries[i] = -1;
  int32_t count = 0;
  for (int32_t i = 0; preferred != nullptr && i < preferredCount && count < kLoadingDictEntries; ++i) {
    const int32_t id = preferred[i];
    if (id >= 0 && id < kDictOfficerKinds && !Contains(entries, count, id)) entries[count++] = id;
  }
  if (count < kLoadingDictEntries && exists != nullptr) {
    int32_t candidates[kDictIds];
    int32_t n = 0;
    for (int32_t id = 0; id < kDictIds; ++id) {
      if (IsPageId(id) && !Contains(entries, count, id) && exists(id)) candidates[n++] = id;
    }
    ShuffleIds(n, candidates);
    for (int32_t i = 0; i < n && count < kLoadingDictEntries; ++i) entries[count++] = candidates[i];
  }
  // Entered with nothing chosen, so kinds can be indexed by count from 0. As there are 83 kinds
  // for 6 places, the result is then full, and the function never returns 0.
  if (count == 0) {
    int32_t kinds[kDictOfficerKinds];
    for (int32_t id = 0; id < kDictOfficerKinds; ++id) kinds[id] = id;
    ShuffleIds(kDictOfficerKinds, kinds);
    for (; count < kLoadingDictEntries; ++count) entries[count] = kinds[count];
  }
  return count;
}

void CLoadingDictWin::SetEntries(const int32_t* ids, int32_t count) {
  if (ids == nullptr || count < 0) count = 0;
  if (count > kLoadingDictEntries) count = kLoadingDictEntries;
  for (int32_t i = 0; i < kLoadingDictEntries; ++i) entries[i] = i < count ? ids[i] : -1;
  entryCount = count;
  entryIndex = 0;
  entryTicks = 0;
}

void CLoadingDictWin::OnUpdate() {
  entryTicks += GetStepTicks();
  if (entryTicks < kLoadingDictPageTicks) return;
  // The surplus is dropped, not carried over: at 415 a step of 10 gives 425, turns the page and
  // starts the next from 0.
  entryTicks = 0;
  entryIndex = entryIndex + 1 < entryCount ? entryIndex + 1 : 0;
}

// ------------------------------------------------------------ the wait cursor ---

namespace {

struct WaitCursorOverlay {
  CPrimSprt sprites[3];
  int32_t phase = 0;
};

WaitCursorOverlay& WaitCursor() {
  static WaitCursorOverlay overlay;
  return overlay;
}

}  // namespace

void StepWaitCursor() {
  WaitCursorOverlay& cursor = WaitCursor();
  DrawWaitCursor(0, cursor.sprites, cursor.phase);
  cursor.phase = StepPhase(cursor.phase, kWaitCursorCycle);
  PushDrawEntry(&cursor.sprites[0], &cursor.sprites[3], kDrawLayerAll);
}

int32_t GetWaitCursorPhase() { return WaitCursor().phase; }

// ------------------------------------------------- the loading window's life ---

namespace {

LoadingWinState g_loadingState;
int32_t g_chosenLoadingBgm = -1;
// The dictionary page the shared window leads, at (350, 106).
CLoadingDictWin g_loadingDictionary;
constexpr float kLoadingDictX = 350.0f;
constexpr float kLoadingDictY = 106.0f;

// Leaves the links other than the dictionary null, so a screen has to link its chronology, music
// windows and callbacks after CreateLoadingWindow has made a new window; links set earlier are
// lost. The dictionary object is reused, and only its position is set here.
LoadingWinState FreshLoadingState() {
  LoadingWinState st;
  g_loadingDictionary.x = kLoadingDictX;
  g_loadingDictionary.y = kLoadingDictY;
  st.dictionary = &g_loadingDictionary;
  return st;
}

constexpr uint32_t kFlagsNone = 0;

uint32_t FirstModeWord() { return GetGameModeState()->flagsA.load(std::memory_order_relaxed); }
uint32_t SecondModeWord() { return GetGameModeState()->flagsB.load(std::memory_order_relaxed); }

void FocusLoadingWindow(bool set) {
  if (g_loadingWindow != nullptr) g_loadingWindow->SetFocusWindow(set);
}

// Pages turn by themselves while a realm screen loads without a player's say
// about the chronology.
bool IsAutoPage() {
  // The bit tested is also among kLoadingModeBlockSecond, so CanUseLoadingMenu answers false
  // whenever this holds. The chronology test ends the automatic turning once the chronology has
  // been shown.
  return (SecondModeWord() & kLoadingModeAutoPageSecond) != 0 && !GetUiServices().eventSceneRunning() &&
         g_loadingState.chronologyShown == 0;
}

void ActivateWindow(CDominyWindowBase* window, int32_t kind) {
  if (window != nullptr) window->Activate(kind);
}
void DeactivateWindow(CDominyWindowBase* window, int32_t kind) {
  if (window != nullptr) window->Deactivate(kind);
}

void ShowChronologyAtEnd() {
  LoadingWinState& st = g_loadingState;
  if (st.chronology == nullptr) return;
  st.chronology->Activate(kTransitionFadeIn);
  if (st.showChronologyEnd != nullptr) st.showChronologyEnd(st.chronology);
}

}  // namespace

bool CanUseLoadingMenu() {
  const uint32_t first = FirstModeWord();
  if ((SecondModeWord() & kLoadingModeBlockSecond) != 0 || (first & kLoadingModeBlockFirst) != 0) return false;
  const UiServices& services = GetUiServices();
  if (services.eventSceneRunning() || services.battleRequestHoldsLoading()) return false;
  return (first & kLoadingModeInteractive) != kFlagsNone;
}

int32_t LoadingProgressStep(int32_t progress, float fraction, int32_t ticks) {
  int64_t next = progress;
  if (fraction >= 1.0f) {
    next += static_cast<int64_t>(ticks) * 100;
  } else {
    const float clamped = fraction > 0.0f ? fraction : 0.0f;
    const auto goal = static_cast<int64_t>(clamped * static_cast<float>(kProgressFull));
    int64_t step = (goal - progress) / 100;
    // From 4990 towards a goal of 5000 the gap of 10 divides to 0, so the floor of 1 applies and
    // the gauge still arrives, unlike ProgressStep, which can stop short.
    if (step < 1) step = 1;
    next += static_cast<int64_t>(ticks) * step;
    // The gauge waits for the loader: a full gauge lets the screen go on.
    const int64_t limit = goal > progress ? goal : progress;
    // A target that falls leaves the gauge where it is: at 6000 with a goal of 5000 the floor
    // gives a step of 1, but the limit is 6000.
    if (next > limit) next = limit;
  }
  if (next > kProgressFull) next = kProgressFull;
  if (next < 0) next = 0;
  return static_cast<int32_t>(next);
}

// Lines come in pairs, the first for the dictionary shown and the next for it hidden: a full realm
// gauge the player can act on gives 396 or 397, and an unfinished load without a say gives 78 or
// 79.
int32_t LoadingHelpLine(bool dictionaryShown, bool canUse, bool realmGame, bool full, bool noConfirm) {
  if (noConfirm && full) return -1;
  int32_t line;
  if (canUse && realmGame) {
    line = full ? 396 : 74;
    return dictionaryShown ? line : line + 1;
  }
  line = canUse ? (full ? 76 : 74) : (full ? 80 : 78);
  return dictionaryShown ? line : line + 1;
}

CLoadingWin* CreateLoadingWindow() {
  if (g_loadingWindow == nullptr) {
    g_loadingWindow = new (std::nothrow) CLoadingWin();
    if (g_loadingWindow == nullptr) return nullptr;
    g_loadingState = FreshLoadingState();
    return g_loadingWindow;
  }
  // A window that is neither new nor idle falls through unchanged, so calling this during a load
  // does not disturb it. Setting kWindowClosed also keeps a second call from resetting it again.
  // g_loadingState is not renewed on this path, so its links and flags survive.
  if (g_loadingWindow->state == kWindowIdle) {
    g_loadingWindow->counter = 0;
    g_loadingWindow->dimCounter = 0;
    g_loadingWindow->duration = 3;
    g_loadingWindow->state = kWindowClosed;
    g_loadingWindow->Reset();
  }
  return g_loadingWindow;
}

LoadingWinState& GetLoadingWinState() { return g_loadingState; }

void RefreshLoadingHelpLine() {
  CLoadingWin* window = g_loadingWindow;
  const bool full = window != nullptr && window->value >= kProgressFull;
  const bool shown = g_loadingState.dictionaryHidden == 0;
  const int32_t line = LoadingHelpLine(shown, CanUseLoadingMenu(), (FirstModeWord() & kLoadingModeRealm) != 0, full,
                                       (FirstModeWord() & kLoadingModeNoConfirm) != 0);
  if (line < 0) {
    GetUiServices().releaseCurrentMessage(false);
  } else {
    GetUiServices().setCurrentMessageOwner(line, false);
  }
}

void ShowLoadingWindow() {
  CLoadingWin* window = g_loadingWindow;
  if (window == nullptr) return;
  window->phase = 0;
  window->value = 0;
  std::atomic_ref<float>(window->target).store(0.0f, std::memory_order_relaxed);
  LoadingWinState& st = g_loadingState;
  // musicPlaying and the window links are left alone. The flags and the counters must be cleared
  // before RefreshLoadingHelpLine, which reads dictionaryHidden and the value to choose the line.
  st.closing = st.dictionaryHidden = st.chronologyShown = st.musicListOpen = st.wasFull = 0;
  const UiServices& services = GetUiServices();
  services.detachFrameWindow(window);
  services.attachFrameWindow(window);
  window->SetFocusWindow(true);
  RefreshLoadingHelpLine();
  if (window->state != kWindowOpening) OpenPartWindow(window, window->motion, false);
  ActivateWindow(st.dictionary, kTransitionFadeIn);
}

void HideLoadingWindow() {
  CLoadingWin* window = g_loadingWindow;
  if (window == nullptr) return;
  window->state = kWindowClosed;
  window->SetFocusWindow(false);
  GetUiServices().releaseCurrentMessage(false);
}

void StepLoadingWindow() {
  CLoadingWin* window = g_loadingWindow;
  if (window == nullptr) return;
  LoadingWinState& st = g_loadingState;
  const int32_t ticks = GetStepTicks();
  window->phase = static_cast<int32_t>((static_cast<int64_t>(window->phase) + ticks) % INT32_MAX);
  const float target = std::atomic_ref<float>(window->target).load(std::memory_order_relaxed);
  window->value = LoadingProgressStep(window->value, target, ticks);
  // wasFull lets the part below run once per showing; ShowLoadingWindow clears it. Without it the
  // sound would play again on each later full frame.
  if (window->value < kProgressFull || st.wasFull != 0) return;
  st.wasFull = 1;
  const bool canUse = CanUseLoadingMenu();
  const bool noConfirm = (FirstModeWord() & kLoadingModeNoConfirm) != 0;
  if (!canUse || noConfirm) {
    // closing makes HandleLoadingInput ignore the pad from here on; the window itself is not
    // hidden in this step.
    st.closing = 1;
    DeactivateWindow(st.dictionary, kLoadingDeactivateKind);
    DeactivateWindow(st.chronology, kLoadingDeactivateKind);
  } else {
    PlayUiSe(kLoadingConfirmSe);
  }
  // Without a say and without noConfirm the line on screen stays. With noConfirm the refresh gets
  // -1 and releases it; otherwise the refresh picks the full-gauge text, put off until
  // OnLoadingMusicClosed if the music list is open.
  if (!canUse && !noConfirm) return;
  if (st.musicListOpen == 0) RefreshLoadingHelpLine();
}

// One call acts on at most one button, in the order music, decide, page. A decide press before the
// gauge is full is not consumed and falls through to the page test.
void HandleLoadingInput(uint32_t trigger) {
  CLoadingWin* window = g_loadingWindow;
  LoadingWinState& st = g_loadingState;
  if (window == nullptr || st.closing != 0) return;
  const bool canUse = CanUseLoadingMenu();
  // Without a music list nothing could close it again: the page would stay
  // folded and the open flag set for the rest of the load.
  if ((trigger & kLoadingMusicButton) != 0 && canUse && st.musicList != nullptr) {
    PlayUiSe(kUiSeDecide);
    DeactivateWindow(st.chronologyShown != 0 ? st.chronology : st.dictionary, kLoadingFoldKind);
    ActivateWindow(st.musicSelection, 2);
    st.musicList->Activate(1);
    // Focus passes from this window to the list and comes back in OnLoadingMusicClosed, so the two
    // do not hold it together.
    FocusLoadingWindow(false);
    st.musicList->SetFocusWindow(true);
    if (st.openMusicList != nullptr) st.openMusicList(st.musicList);
    st.musicListOpen = 1;
    return;
  }
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decide = pads != nullptr ? GetButtonMaskA(pads) : 0;
  if ((trigger & decide) != 0 && canUse && window->value >= kProgressFull) {
    DeactivateWindow(st.dictionary, kLoadingDeactivateKind);
    DeactivateWindow(st.chronology, kLoadingDeactivateKind);
    PlayUiSe(kUiSeDecide);
    st.closing = 1;
    return;
  }
  // Kept in a local because setting chronologyShown below makes IsAutoPage answer false, while the
  // branch after it still needs the earlier answer.
  const bool autoPage = IsAutoPage();
  if ((trigger & kLoadingPageButton) == 0 && !autoPage) return;
  if (st.dictionaryHidden != 0) {
    ActivateWindow(st.dictionary, kTransitionFadeIn);
    st.dictionaryHidden = 0;
  } else if (GetRunningMode() == kRunningModeRealm || autoPage) {
    if (st.chronologyShown == 0) {
      DeactivateWindow(st.dictionary, kLoadingFoldKind);
      ShowChronologyAtEnd();
      st.chronologyShown = 1;
      // An automatic turn has no press to answer, so it releases the help line and leaves without
      // the sound.
      if (autoPage) {
        GetUiServices().releaseCurrentMessage(false);
        return;
      }
    } else if (st.musicListOpen == 0) {
      st.dictionaryHidden = 1;
      DeactivateWindow(st.chronology, kLoadingFoldKind);
    }
  } else {
    // Outside a realm the page button only toggles the dictionary: this press folds it, and the
    // next goes through the dictionaryHidden branch above.
    DeactivateWindow(st.dictionary, kLoadingFoldKind);
    st.dictionaryHidden = 1;
  }
  RefreshLoadingHelpLine();
  PlayUiSe(0);
}

int32_t GetChosenLoadingBgm() { return g_chosenLoadingBgm; }
void SetChosenLoadingBgm(int32_t music) { g_chosenLoadingBgm = music; }

// Here -1 stands for no music to play. In a realm game it clears and stores the choice and stops
// the music; elsewhere it changes nothing, so an unknown item or an empty random pick leaves the
// current music as it was.
void OnLoadingMusicDecided(int32_t item) {
  const bool realm = (FirstModeWord() & kLoadingModeRealm) != 0;
  int32_t music = -1;
  if (item == kLoadingBgmDefaultItem) {
    music = realm ? -1 : GetUiServices().defaultBattleBgm();
  } else if (item == kLoadingBgmRandomItem) {
    music = PickPlayableBgm(!realm);
  } else if (item >= 0 && item < kBgmTrackCount) {
    music = item;
  }
  LoadingWinState& st = g_loadingState;
  if (music >= 0 && music < kBgmTrackCount) {
    g_chosenLoadingBgm = music;
    if (realm) GetUiServices().storeRealmLoadingBgm(music);
    PlayBgm(music, 1, nullptr, 0.5f);
    st.musicPlaying = 1;
  } else if (realm) {
    g_chosenLoadingBgm = -1;
    GetUiServices().storeRealmLoadingBgm(-1);
    StopBgm(500);
    st.musicPlaying = 0;
  }
}

void OnLoadingMusicClosed() {
  LoadingWinState& st = g_loadingState;
  DeactivateWindow(st.musicList, kLoadingFoldKind);
  DeactivateWindow(st.musicSelection, kLoadingFoldKind);
  if (st.musicList != nullptr) st.musicList->SetFocusWindow(false);
  FocusLoadingWindow(true);
  st.musicListOpen = 0;
  RefreshLoadingHelpLine();
  // The page folded when the list opened comes back: the chronology if it has been shown, else the
  // dictionary unless it was hidden before.
  if (st.chronologyShown != 0) {
    ShowChronologyAtEnd();
  } else if (st.dictionaryHidden == 0) {
    ActivateWindow(st.dictionary, kTransitionFadeIn);
  }
}

void CLoadingWin::AfterUpdate() {
  // StepLoadingWindow works on the shared pointer, not on this object, so another instance calling
  // it would advance the wrong window.
  if (this != g_loadingWindow) {
    CProgressWin::AfterUpdate();
    return;
  }
  StepLoadingWindow();
}

bool CLoadingWin::Input() {
  if (this != g_loadingWindow) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads != nullptr) HandleLoadingInput(GetPressed(pads, 0));
  return false;
}
