// Sections: the running copy, creation, the window procedure, the pump,
// geometry, destruction.

#include "game/app/main_window.h"

#include "game/app/device_lost_resolver.h"
#include "game/app/frame.h"
#include "game/app/menu_background_cycle.h"
#include "game/app/mode_services.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/ranking_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/text_tables.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/manager/shadow_views.h"
#include "pf/com.h"
#include "pf/os/time.h"

using pf::wnd::HInstance;
using pf::wnd::HWnd;
using pf::wnd::LParam;
using pf::wnd::LResult;
using pf::wnd::WParam;
namespace wnd = pf::wnd;

namespace {

constexpr uint32_t kWindowedStyle = wnd::kWsVisible | wnd::kWsCaption | wnd::kWsSysMenu | wnd::kWsMinimizeBox;
constexpr uint32_t kFullScreenStyle = wnd::kWsPopup | wnd::kWsVisible | wnd::kWsSysMenu;
constexpr uint32_t kBlackBrush = 4;
// The system's own bits of a WM_SYSCOMMAND code.
constexpr WParam kSysCommandMask = 0xFFF0;

}  // namespace

// --------------------------------------------------------- the running copy ---

bool ActivateExistingInstance() {
  const HWnd window = wnd::FindWindow(kMainWindowClassName, nullptr);
  if (!window) return true;
  const HWnd popup = wnd::GetLastActivePopup(window);
  if (wnd::IsIconic(window)) wnd::Restore(window);
  wnd::SetForeground(window);
  if (popup && popup != window) wnd::SetForeground(popup);
  return false;
}

// ------------------------------------------------------------------ creation ---

bool CreateMainWindow(HInstance instance, CDeviceLostResolver* context) {
  const pf::HResult result = pf::com::Initialize(false);
  if (result != pf::S_OK && result != pf::S_FALSE) return false;
  context->instance = instance;
  context->windowedStyle = kWindowedStyle;

  if (!wnd::FindClassInfo(instance, kMainWindowClassName)) {
    wnd::WindowClassDesc windowClass;
    windowClass.name = kMainWindowClassName;
    windowClass.proc = &WndProc;
    windowClass.instance = instance;
    windowClass.iconResource = kWindowIconResource;
    windowClass.cursor = wnd::Cursor::kArrow;
    windowClass.background = kBlackBrush;
    wnd::RegisterClass(windowClass);
  }

  wnd::WindowDesc desc;
  desc.exStyle = wnd::kWsExClientEdge;
  desc.className = kMainWindowClassName;
  desc.title = GetBuiltinSettingText(kWindowTitleTextRow);
  desc.style = context->windowed != 0 ? kWindowedStyle : kFullScreenStyle;
  desc.instance = instance;
  context->window = wnd::CreateWindow(desc);

  RunOneMessagePass();
  // The probe's result only shapes the device made later; a machine
  // without one still opens its window.
  CreateD3DDevice(context);
  AdjustResolutionForDesktop(context);
  LoadRegistrySettings(true);
  return true;
}

// -------------------------------------------------------- the window procedure ---

namespace {

// Game-mode flags that the focus handling reads: screens that end when the
// window loses focus, the pause, the pause requests and a pause that must
// not be entered.
constexpr uint32_t kModeFlagEndOnFocusLoss = 0x2;
constexpr uint32_t kModeFlagPaused = 0x100;
constexpr uint32_t kModeFlagsPauseRequest = 0x60;
constexpr uint32_t kModeFlagNoPause = 0x80;
// The screen flag value of the 3D scenes.
constexpr uint32_t kFrameFlagScene = 0x2;
constexpr int32_t kFocusLossResult = 2;

// Under game-mode flag 2 the current screen ends with result 2.
bool EndScreenOnFocusLoss(GameSystem* system) {
  if (!TestGameModeFlags(kModeFlagEndOnFocusLoss, 0)) return false;
  if (CFrame* frame = system->currentFrame.load(std::memory_order_acquire)) frame->resultCode.store(kFocusLossResult);
  return true;
}

constexpr int32_t kDemoEventPlaying = 6;
constexpr int32_t kDemoEventSkipQuestion = 7;

// A demo event that plays (its skip question not yet open) stops drawing
// and pauses when the window is minimised; true when it did.
bool PauseDemoEventOnMinimise(GameSystem* system) {
  const ModeServices& services = GetModeServices();
  if (!services.demoEventIsType(kDemoEventPlaying) || services.demoEventIsType(kDemoEventSkipQuestion)) return false;
  if (CFrame* frame = system->currentFrame.load(std::memory_order_acquire)) frame->drawSuspended = 1;
  services.pauseDemoEvent();
  return true;
}

// A running demo event losing the full-screen window: one already asking
// whether to skip only keeps its targets; one that plays pauses first and
// keeps its last picture for the question. True when an event runs.
bool PauseDemoEventOnDeactivation(CDeviceLostResolver* context) {
  const ModeServices& services = GetModeServices();
  if (!services.demoEventIsType(kDemoEventPlaying)) return false;
  if (!services.demoEventIsType(kDemoEventSkipQuestion)) {
    services.pauseDemoEvent();
    TakePauseSnapshot(context);
  }
  SaveRenderTargetContents(context);
  return true;
}

// A 3D scene losing the full-screen window pauses; the render targets are
// saved because the device is about to be lost.
void PauseScreenOnDeactivation(CDeviceLostResolver* context) {
  if (!IsCurrentFrameFlag(kFrameFlagScene)) return;
  if (TestGameModeFlags(kModeFlagPaused | kModeFlagsPauseRequest, 0)) {
    SaveRenderTargetContents(context);
    return;
  }
  if (TestGameModeFlags(kModeFlagNoPause, 0)) return;
  SetGameFlags(kModeFlagsPauseRequest, 0);
  // The pause shows the scene's last picture behind its windows.
  TakePauseSnapshot(context);
  SaveRenderTargetContents(context);
}

}  // namespace

LResult WndProc(HWnd window, uint32_t message, WParam wParam, LParam lParam) {
  CDeviceLostResolver* context = GetDeviceContext();
  GameSystem* system = GetGameSystem();
  switch (message) {
    case wnd::kWmDestroy:
      context->destroyed = 1;
      system->RequestQuit();
      wnd::PostQuitMessage(0);
      pf::os::Sleep(100);
      break;

    case wnd::kWmSize:
      if (wParam == wnd::kSizeMinimized) {
        context->active = 0;
        if (!EndScreenOnFocusLoss(system)) PauseDemoEventOnMinimise(system);
      } else if ((wParam == wnd::kSizeRestored || wParam == wnd::kSizeMaximized) && context->windowed != 0) {
        context->active = 1;
      }
      break;

    case wnd::kWmActivate: {
      const WParam state = wParam & 0xFFFF;
      if (state == wnd::kWaActive || state == wnd::kWaClickActive) {
        context->active = 1;
      } else if (state == wnd::kWaInactive && context->windowed == 0) {
        context->active = 0;
        if (!EndScreenOnFocusLoss(system) && !PauseDemoEventOnDeactivation(context)) {
          PauseScreenOnDeactivation(context);
        }
      }
      break;
    }

    case wnd::kWmKillFocus:
      ClearInputStates();
      if (TestGameModeFlags(kModeFlagPaused, 0)) SaveRenderTargetContents(context);
      break;

    case wnd::kWmClose:
      if (system->IsQuitting()) return 0;
      if (context->windowed != 0 &&
          wnd::MessageBox(window, GetBuiltinSettingText(kCloseQuestionTextRow),
                     GetBuiltinSettingText(kWindowTitleTextRow), wnd::kMbYesNo) != wnd::kIdYes) {
        return 0;
      }
      wnd::DestroyWindow(window);
      context->window = HWnd{};
      // The window is gone; its default handling would only destroy it
      // again.
      return 0;

    case wnd::kWmSetCursor:
      if (context->windowed == 0) {
        wnd::SetCursor(wnd::Cursor::kNone);
        return 1;
      }
      break;

    case wnd::kWmSysCommand: {
      const WParam command = wParam & kSysCommandMask;
      // The screen saver and monitor power-down never start while the game
      // runs.
      if (command == wnd::kScScreenSave || command == wnd::kScMonitorPower) return 1;
      break;
    }

    default:
      break;
  }
  return wnd::DefWindowProc(window, message, wParam, lParam);
}

// ------------------------------------------------------------------ the pump ---

void RunOneMessagePass() {
  wnd::Msg msg;
  if (wnd::PeekMessage(&msg, HWnd{}, 0, 0, wnd::kPmRemove)) {
    wnd::TranslateMessage(msg);
    wnd::DispatchMessage(msg);
  }
}

void PumpMessages() {
  RunOneMessagePass();
  FinishDeviceReset(GetDeviceContext());
  // The cross-fade keeps moving on every present, also while a loading
  // loop waits.
  AdvanceMenuBackgroundCycle(GetMenuBackgroundCycle());
  PumpStoreCallbacks();
}

void FinishDeviceReset(CDeviceLostResolver* context) {
  if (context->resetPending == 0) return;
  // Without a Direct3D device the byte stays set and the next pass tries
  // again.
  if (!RestoreSavedTargets(context)) return;
  // A built post-effect path starts over on the reset device, over the
  // engine's default allocator.
  ReleasePostEffectTargets();
  RecreatePostEffectTargets();
  // The shadow maps' depth surfaces come back without contents.
  ClearShadowTargets();
  context->resetPending = 0;
}

// ------------------------------------------------------------------ geometry ---

void ResizeAndCentreWindow(int32_t width, int32_t height, uint32_t flags) {
  CDeviceLostResolver* context = GetDeviceContext();
  if (context->windowed == 0 || !context->window) return;
  wnd::Rect outer;
  wnd::Rect client;
  if (!wnd::GetWindowRect(context->window, &outer) || !wnd::GetClientRect(context->window, &client)) return;
  const wnd::Size desktop = wnd::GetDesktopSize();
  uint32_t fullWidth = static_cast<uint32_t>(width) +
                       static_cast<uint32_t>((outer.right - outer.left) - (client.right - client.left));
  uint32_t fullHeight = static_cast<uint32_t>(height) +
                        static_cast<uint32_t>((outer.bottom - outer.top) - (client.bottom - client.top));
  // Unsigned, as the size words are: a negative size clamps to the desktop.
  if (fullWidth > static_cast<uint32_t>(desktop.width)) fullWidth = static_cast<uint32_t>(desktop.width);
  if (fullHeight > static_cast<uint32_t>(desktop.height)) fullHeight = static_cast<uint32_t>(desktop.height);
  const int32_t x = static_cast<int32_t>((static_cast<uint32_t>(desktop.width) - fullWidth) / 2);
  const int32_t y = static_cast<int32_t>((static_cast<uint32_t>(desktop.height) - fullHeight) / 2);
  wnd::SetStyle(context->window, context->windowedStyle);
  wnd::SetWindowPos(context->window, wnd::InsertAfter::kNoTopMost, x, y, static_cast<int32_t>(fullWidth),
               static_cast<int32_t>(fullHeight), flags);
}

// --------------------------------------------------------------- destruction ---

void DestroyMainWindow(CDeviceLostResolver* context) {
  if (context->window) {
    wnd::DestroyWindow(context->window);
    context->window = HWnd{};
  }
  if (context->instance) {
    wnd::UnregisterClass(kMainWindowClassName, context->instance);
    pf::com::Uninitialize();
    context->instance = HInstance{};
  }
  ReleaseDirectInput(context);
}
