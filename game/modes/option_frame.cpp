#include "game/modes/option_frame.h"

#include <array>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/front_end_resources.h"
#include "game/app/input_maps.h"
#include "game/app/save_requests.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/modes/shop/trade_rules.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr uint32_t kOptionPadUp = 0x10;
constexpr uint32_t kOptionPadDown = 0x40;
// The system data's save request: kind 0, slot 0, silent (the fade
// record's busy sign shows instead of the indicator).
constexpr int32_t kSystemDataRequest = 0;
constexpr int32_t kSystemDataSlot = 0;
// The help pages shown once the special-point shop has closed.
constexpr int32_t kShopClosedHelpEntry = 26105;

void MenuEvent(void* target, int32_t event) { static_cast<COptionBGWin*>(target)->OnMenuEvent(event); }

// Opens `window` for the sub-window cycle: reset, prepared, shown. The
// cycle hands it the pad (HandleInput); the screen's focus stays with the
// background window, so the pad reaches every window once a step.
void OpenSubWindow(CUIWindow* window) {
  window->Reset();
  window->OnWindowHook1();
  window->Open(1, 0, 1);
}

// The sub-window cycle shared by the background window and the controller
// selection; true when it went back to its menu this step.
bool StepSubWindow(int32_t* subState, CUIWindow* window, int32_t guide) {
  switch (*subState) {
    case kOptionSubOpening:
      if (window == nullptr) {
        *subState = kOptionSubClosing;
        return false;
      }
      OpenSubWindow(window);
      *subState = kOptionSubRunning;
      return false;
    case kOptionSubRunning:
      if (window != nullptr && window->HandleInput() != 1) return false;
      if (window != nullptr) window->Open(0, 0, 0);
      UpdateScreenGuide(guide, 0);
      SetCurFrameMessageOwner(kOptionMessageOwner, false);
      *subState = kOptionSubClosing;
      return false;
    case kOptionSubClosing:
      // A save the window started has ended with its request: soft reset
      // is allowed again.
      if (PadStateBlock* pads = GetPadStateBlock()) pads->saveBusy = 0;
      *subState = kOptionSubMenu;
      return true;
    default: return false;
  }
}

}  // namespace

// ------------------------------------------------------- the save decision ---

bool OptionsNeedSave(const OptionChanges& changes) {
  return changes.pointsChanged || changes.padSettingsChanged || changes.blockChanged || changes.windowChanged;
}

// -------------------------------------------------- the controller selection ---

void COptionControllerSelectWin::SetUp() {
  state = kOptionSubMenu;
  cursor = 0;
}

int32_t COptionControllerSelectWin::StepMenu(uint32_t trigger, uint32_t repeat, uint32_t decide, uint32_t cancel,
                                             bool secondPadThere) {
  secondPad = secondPadThere ? 1 : 0;
  // A pad that goes away takes its item with it.
  if (secondPad == 0 && cursor == 1) cursor = 0;
  if (decide != 0 && (trigger & decide) != 0) {
    PlayUiSe(kUiSeDecide);
    chosenPad = (cursor == 1 && secondPad != 0) ? 1 : 0;
    controller.pad = chosenPad;
    controller.padIndex = chosenPad;
    state = kOptionSubOpening;
    return 0;
  }
  if (cancel != 0 && (trigger & cancel) != 0) {
    PlayUiSe(kUiSeCancel);
    return 1;
  }
  if (secondPad != 0 && (repeat & (kOptionPadUp | kOptionPadDown)) != 0) {
    cursor = cursor == 0 ? 1 : 0;
    PlayUiSe(kUiSeCursor);
  }
  return 0;
}

int32_t COptionControllerSelectWin::HandleInput() {
  if (state != kOptionSubMenu) {
    StepSubWindow(&state, &controller, kOptionControllerGuide);
    return 0;
  }
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return 0;
  return StepMenu(GetPressed(pads, 0), GetRepeat(pads, 0), GetButtonMaskA(pads), GetButtonMaskB(pads),
                  IsPadConnected(pads));
}

// ------------------------------------------------------ the background window ---

void COptionBGWin::SetUp() {
  topMenu.SetUp();
  topMenu.eventTarget = this;
  topMenu.eventHandler = &MenuEvent;
  if (const SystemOptionRecord* record = GetSystemOptionRecord()) settingsCopy = *record;
  display.Reset();
  sound.Reset();
  acceptBushou.Reset();
  controllerSelect.SetUp();
  shop.SetUp();
  graphics.Reset();
  pointsCopy = GetSpecialPoints();
  changed = 0;
  subState = kOptionSubMenu;
  chosen = nullptr;
}

bool COptionBGWin::BlockChanged() const {
  const SystemOptionRecord* record = GetSystemOptionRecord();
  return record != nullptr && std::memcmp(record, &settingsCopy, sizeof(settingsCopy)) != 0;
}

void COptionBGWin::Open(int32_t show, int32_t, int32_t) {
  if (show != 0) {
    topMenu.m_cursor[0] = rememberedCursor;
    topMenu.Activate(kTransitionFadeIn);
    SetCurFrameMessageOwner(kOptionMessageOwner, false);
    UpdateScreenGuide(kOptionGuide, 0);
  } else {
    ReleaseCurFrameMessage(false);
    topMenu.Deactivate(kTransitionFadeOut);
  }
}

CUIWindow* COptionBGWin::WindowOfItem(int32_t item) {
  switch (item) {
    case 0: return &display;
    case 1: return &controllerSelect;
    case 2: return &sound;
    case 3: return &acceptBushou;
    case 5: return &shop;
    case 6: return &graphics;
    // The system data's window (item 4) steps its own save and load
    // requests; see the file comment.
    default: return nullptr;
  }
}

void COptionBGWin::OnMenuEvent(int32_t event) {
  if (event == kEventDecide) {
    const int32_t item = topMenu.GetCurrentItem();
    chosen = WindowOfItem(item);
    if (chosen == nullptr) return;
    rememberedCursor = topMenu.m_cursor[0];
    topMenu.Deactivate(kTransitionFadeOut);
    subState = kOptionSubOpening;
    return;
  }
  if (event == kEventCancel) {
    Open(0, 0, 0);
    SetFocusWindow(false);
    if (owner != nullptr) owner->OnMenuClosed();
  }
}

bool COptionBGWin::Input() {
  if (subState == kOptionSubMenu) {
    topMenu.Input();
    return true;
  }
  if (chosen == &controllerSelect && subState == kOptionSubOpening) controllerSelect.SetUp();
  const bool wasRunning = subState == kOptionSubRunning;
  if (StepSubWindow(&subState, chosen, kOptionGuide)) topMenu.Activate(kTransitionFadeIn);
  // The help window keeps one entry at a time: it refuses this one while
  // another shows.
  if (wasRunning && subState == kOptionSubClosing && chosen == &shop) {
    GetUiServices().requestHelpEntry(kShopClosedHelpEntry);
  }
  // A window the cycle runs may take the screen's focus for its own lists;
  // the pad still comes through here, so it is taken back.
  SetFocusWindow(true);
  return true;
}

void COptionBGWin::LinkHeldWindows() {
  for (CWindow* window : HeldWindows()) AppendToChain(this, window);
}

void COptionBGWin::UnlinkHeldWindows() {
  for (CWindow* window : HeldWindows()) RemoveFromChain(this, window);
}

std::array<CWindow*, 7> COptionBGWin::HeldWindows() {
  // The system data's window steps its own requests and is not reached
  // from the menu yet (see the file comment).
  return {&topMenu, &display, &controllerSelect.controller, &sound, &acceptBushou, &shop, &graphics};
}

COptionBGWin::~COptionBGWin() { hxgl::HoldTexContext(&backgroundTexture, nullptr); }

void COptionBGWin::Draw() {
  PushDrawEntry(&backgroundTiles[0], &backgroundTiles[kTiledBackgroundTiles], kDrawLayerAll);
}

// ---------------------------------------------------------------- the frame ---

void COptionFrame::OnEnter() {
  ResetMessageState(true);
  InitGameModeStateRecord(GetGameModeState());
  SetListElementPool(listElements, kOptionListElements);
  LoadMenuBackground(background.backgroundTiles, &background.backgroundTexture, kOptionBackgroundFile);
  RequestBackRead(0, &LoadOptionResources, nullptr, kFrontEndReadPriority);
  state = 0;
  background.owner = this;
}

void COptionFrame::OnLeave() {
  ReleaseOptionResources();
  SetListElementPool(nullptr, 0);
  hxgl::HoldTexContext(&background.backgroundTexture, nullptr);
  SetTiledBackground(background.backgroundTiles, nullptr);
  background.SetFocusWindow(false);
  background.UnlinkHeldWindows();
  DetachWindow(&background);
  background.topMenu.SetFocusWindow(false);
  background.owner = nullptr;
}

void COptionFrame::OnMenuClosed() {
  OptionChanges changes;
  changes.blockChanged = background.BlockChanged();
  changes.windowChanged = background.changed != 0;
  changes.padSettingsChanged = GetInputMapsChanged() != 0;
  if (changes.padSettingsChanged) ClearInputMapsChanged();
  changes.pointsChanged = GetSpecialPoints() != background.pointsCopy || background.shop.MadePurchase();
  if (OptionsNeedSave(changes)) {
    state = 4;
    return;
  }
  SetFadeOut(kOptionFadeSeconds);
  state = 6;
}

void COptionFrame::Update() {
  switch (state) {
    case 0:
      if (IsOptionResourceReady(this)) state = 1;
      break;
    case 1:
      SetFadeIn(kOptionFadeSeconds);
      background.SetUp();
      background.Open(1, 0, 0);
      background.SetFocusWindow(true);
      AttachWindow(&background);
      background.LinkHeldWindows();
      StopBgm(500);
      state = 2;
      break;
    case 2:
      if (IsFadeDone()) state = 3;
      break;
    // The frame's step hands the pad to its focus window, the background.
    case 3: break;
    case 4: {
      SaveRequest* record = GetSaveRequest();
      if (!StartSaveRequest(kSystemDataRequest, record, kSystemDataSlot, true)) break;
      state = 5;
      break;
    }
    case 5:
      if (StepSaveRequest(GetSaveRequest())) break;
      ResetMessageState(true);
      SetFadeOut(kOptionFadeSeconds);
      state = 6;
      break;
    case 6:
      if (!IsFadeDone()) break;
      resultCode.store(2);
      state = 7;
      break;
    default: break;
  }
}
