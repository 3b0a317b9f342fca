#include "game/ui/loading_windows.h"

#include <climits>

#include "game/ui/draw_list_2d.h"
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
  phase = static_cast<int32_t>((static_cast<int64_t>(phase) + ticks) % INT32_MAX);
  value = ProgressStep(value, target, ticks);
}

void CProgressWin::LayOutGauge() {
  SetupProgressGauge(&gaugeFrame, &gaugeFill, Point2D{kGaugeX, kGaugeY}, kGaugeWidth,
                     static_cast<float>(value) / static_cast<float>(kProgressFull), phase);
}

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
  g_loadingWindow->target = target;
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
  // A window still in the screen's slots must not be drawn once freed.
  GetUiServices().detachFrameWindow(window);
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
