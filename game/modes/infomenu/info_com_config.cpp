/*
 * Runs the configuration command, passing the pad between its menu and one settings window at a
 * time. The menu's listener stores the chosen window in activeWindow and moves subState, and
 * StepSettings then opens the window, runs it and returns to the menu over successive Input calls.
 * The tutorial window can also end through its own callback, which joins the same path at the last
 * sub-state. Leaving the battle bypasses the sub-states: it puts a question in the frame's message
 * window, and the answer arrives in a callback.
 */
#include "game/modes/infomenu/info_com_config.h"

#include "game/app/frame.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "sound/managers/bgm_manager.h"

// Sections: the command, the events.

namespace {

// The battle's preparation phase, where the menu cannot be left at once.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
constexpr float kLeaveFadeSeconds = 0.25f;
// Milliseconds, while the picture's fade above is in seconds: 500 against 0.25, so the music takes
// twice as long to fade.
constexpr uint32_t kLeaveMusicFadeMs = 500;
constexpr int32_t kLeaveFrameResult = 4;

}  // namespace

// --------------------------------------------------------------- the command ---

void CInfoComConfig::ResetSettingsWindows() {
  // The pad is handed over before the resets, so each window resets with its new pad already in
  // place.
  display.pad = pad;
  controller.pad = pad;
  sound.pad = pad;
  display.Reset();
  controller.Reset();
  sound.Reset();
}

// The listener is attached after the menu's own set-up. The tutorial window is not touched here;
// SetUp alone prepares it.
void CInfoComConfig::ResetMenu() {
  subState = kConfigMenuInput;
  activeWindow = nullptr;
  next = &menu;
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = OnConfigMenuEvent;
  ResetSettingsWindows();
}

void CInfoComConfig::SetUp() {
  menuState = kSubMenuClosed;
  ResetMenu();
  tutorial.SetUp();
  SetWindowCallback(&tutorial, this, OnConfigTutorialClosed);
}

void OpenInfoComConfig(CInfoComConfig* config, int32_t pad) {
  if (config == nullptr) return;
  // Stored before ResetMenu, which passes it on to the settings windows.
  config->pad = pad;
  config->ResetMenu();
  // A pad other than 0 or 1 disables both here, whereas Open leaves the flags alone for such a
  // value. menuState does not change either; that is Open's part.
  config->menu.padEnabled[0] = pad == 0 ? 1 : 0;
  config->menu.padEnabled[1] = pad == 1 ? 1 : 0;
}

// The second argument is ignored, since a closing always ends in the next update.
void CInfoComConfig::Open(int32_t show, int32_t, int32_t notify) {
  if (show != 0) {
    menuState = kSubMenuOpening;
    closeAll = 0;
    // Activating restarts the menu's opening from its first frame.
    menu.Activate(kConfigMenuActiveLook);
    menu.SetCursorLook(true);
    if (pad == 0 || pad == 1) {
      menu.padEnabled[pad] = 1;
      menu.padEnabled[1 - pad] = 0;
    }
  } else {
    menuState = kSubMenuClosing;
    menu.Deactivate(kTransitionFadeOut);
    menu.SetCursorLook(false);
  }
  if (notify != 0) OnMessageState(show, 1);
}

void CInfoComConfig::Update() {
  // Never in transition: the states settle in the first update.
  if (menuState == kSubMenuOpening) {
    menuState = kSubMenuOpen;
  } else if (menuState == kSubMenuClosing) {
    menuState = kSubMenuClosed;
  }
  menu.Update();
}

void CInfoComConfig::Draw() { menu.Draw(); }

void CInfoComConfig::OnMessageState(int32_t show, int32_t flag) {
  if (show == 0) {
    ReleaseCurFrameMessage(false);
    return;
  }
  // Help and guide are each set only when another one is showing, so repeated calls do not restart
  // them. Hiding releases the message but leaves the guide.
  if (!IsCurFrameMessageOwned() || GetCurFrameMessageOwner() != kConfigHelp) {
    SetCurFrameMessageOwner(kConfigHelp, flag != 0);
  }
  if (IsCurFrameGuideShown() && GetCurFrameGuideEntry() == kConfigGuide) return;
  SetScreenGuide(kConfigGuide, 0, -1);
}

bool CInfoComConfig::Input() {
  // Unlike a check for the open state, this also lets input through while the command is opening
  // or closing.
  if (menuState == kSubMenuClosed) return false;
  switch (subState) {
    case kConfigMenuInput:
      return menu.Input();
    case kConfigStartWindow:
    case kConfigRunWindow:
    case kConfigEndWindow:
      StepSettings();
      return true;
    default:
      subState = kConfigMenuInput;
      return false;
  }
}

void CInfoComConfig::StepSettings() {
  switch (subState) {
    case kConfigStartWindow:
      // Without a window there is nothing to run, so the menu gets the pad back.
      if (activeWindow == nullptr) {
        subState = kConfigMenuInput;
        return;
      }
      menu.Deactivate(kConfigMenuCoveredLook);
      menu.SetCursorLook(false);
      // The window is reset before it opens, so it starts afresh on each visit.
      activeWindow->Reset();
      // The window hangs off the menu for as long as it is shown; the last sub-state unlinks it.
      menu.next = activeWindow;
      if (activeWindow == &tutorial) {
        tutorial.SetFocusWindow(true);
        if (pad == 0 || pad == 1) tutorial.viewer[pad] = 1;
      }
      activeWindow->Open(1, 0, 1);
      subState = kConfigRunWindow;
      break;
    case kConfigRunWindow:
      // A result of 1 means the window has finished. The menu looks active again at once, but
      // takes input only after the end sub-state has used one more Input call.
      if (activeWindow != nullptr && activeWindow->HandleInput() == 1) {
        activeWindow->Open(0, 0, 0);
        menu.Activate(kConfigMenuActiveLook);
        menu.SetCursorLook(true);
        SetScreenGuide(kConfigGuide, 0, -1);
        SetCurFrameMessageOwner(kConfigHelp, false);
        subState = kConfigEndWindow;
      }
      break;
    case kConfigEndWindow:
      activeWindow = nullptr;
      menu.next = nullptr;
      subState = kConfigMenuInput;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the events ---

void OnConfigMenuEvent(void* object, int32_t code) {
  CInfoComConfig* config = static_cast<CInfoComConfig*>(object);
  if (config == nullptr) return;
  switch (code) {
    case 1:
      // Inside the listener the handled pad is the deciding one.
      switch (config->menu.GetCurrentItem()) {
        case kConfigDisplay:
          config->activeWindow = &config->display;
          break;
        case kConfigController:
          config->activeWindow = &config->controller;
          break;
        case kConfigSound:
          config->activeWindow = &config->sound;
          break;
        case kConfigTutorial:
          config->activeWindow = &config->tutorial;
          break;
        case kConfigLeave:
          AskLeaveFromConfig(config);
          // Returns past the sub-state change below: no window opens, and subState stays at menu
          // input while the question is up.
          return;
        default:
          return;
      }
      // Set only after activeWindow, which the start sub-state needs. Deciding the sound item, for
      // example, stores the sound window here, and the next Input call opens it.
      config->subState = kConfigStartWindow;
      break;
    case 2:
      CallWindowCallback(config);
      break;
    case 11:
      config->AskLeaveMenu();
      break;
    default:
      break;
  }
}

void AskLeaveFromConfig(CInfoComConfig* config) {
  CFrame* frame = CurrentFrame();
  if (config == nullptr || frame == nullptr) return;
  // Any earlier message is cleared before the question opens, and the answer callback is attached
  // once the question is there.
  frame->ResetMessageState(false);
  OpenFrameMessage(GetSystemText(kConfigLeaveQuestionText), 1, 0, nullptr);
  // The question is the deciding pad's to answer, not always the first
  // pad's: in a two-pad battle the other player may have opened the menu.
  if (config->pad == 0 || config->pad == 1) frame->CurrentMessageWindow().pad = config->pad;
  SetCurFrameMessageCallback(config, OnConfigLeaveAnswer);
}

void OnConfigLeaveAnswer(void* object) {
  CInfoComConfig* config = static_cast<CInfoComConfig*>(object);
  if (config == nullptr) return;
  // Results other than yes and no fall through both branches and change nothing.
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerYes) {
    if (CFrame* frame = CurrentFrame()) frame->resultCode.store(kLeaveFrameResult);
    SetCurFrameFadeOut(kLeaveFadeSeconds);
    StopBgm(kLeaveMusicFadeMs);
  } else if (answer == kAnswerNo) {
    config->subState = kConfigMenuInput;
    config->SetFocusWindow(true);
    // The question took over the message window, so a refusal has to bring the help line back as
    // well as the focus.
    SetCurFrameMessageOwner(kConfigHelp, false);
  }
}

void OnConfigTutorialClosed(void* object) {
  CInfoComConfig* config = static_cast<CInfoComConfig*>(object);
  if (config == nullptr) return;
  // Does the work of the run sub-state's ending for a window that reports by callback, and also
  // moves the focus from the window back to the command.
  if (config->activeWindow != nullptr) {
    config->activeWindow->Open(0, 0, 0);
    config->activeWindow->SetFocusWindow(false);
  }
  config->SetFocusWindow(true);
  config->menu.Activate(kConfigMenuActiveLook);
  config->menu.SetCursorLook(true);
  if (!(IsCurFrameGuideShown() && GetCurFrameGuideEntry() == kConfigGuide)) SetScreenGuide(kConfigGuide, 0, -1);
  SetCurFrameMessageOwner(kConfigHelp, false);
  // Leaves the unlinking of the window to StepSettings, as for the other windows.
  config->subState = kConfigEndWindow;
}
