/*
 * Drives a game screen from start to finish: Begin resets its state, UpdateStep advances windows,
 * messages, input and indicators, CheckEnd decides whether it is over, and End takes its shared
 * displays down. Two message windows take turns as the current one, with currentMessage_ as index
 * for the windows and their times; a text whose window is still in use waits in the reopen members
 * until StepMessageWindows opens it. The speaker panel is shared between the screen's message
 * owner and the system message, arbitrated by owned, messageOwnerId and overrideMessageId. The
 * free functions near the end act on the current frame and do nothing or return a fixed value when
 * there is none.
 */
#include "game/app/frame.h"

// Sections: construction, runner steps, window chains, message windows,
// indicators, input, current-frame wrappers, the draw step.

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/pad_state_block.h"
#include "game/app/game_system.h"
#include "game/app/graphics_startup.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/loading_windows.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

namespace {

constexpr float kDesignWidth = 1280.0f;
constexpr float kDesignHeight = 720.0f;

CUIWindow** CurrentFocusSlot() {
  // The result is the address of the frame's own member, so callers can change the focus through
  // it, but it must not be kept beyond the frame's life.
  CFrame* frame = CurrentFrame();
  return frame != nullptr ? &frame->focusWindow : nullptr;
}

// A loaded system message runs from its start, and the speaker panel names
// the system as the speaker.
void StartSystemMessage(SystemMessageWindow* window) {
  window->progressState = kSystemMessageRunning;
  window->count = 0;
  window->value = 0;
  // Only the panel's owner changes here; messageOwnerId keeps the screen's speaker, so
  // FinishSystemMessage can bring it back.
  if (GuideBar* panel = GetGuideBar()) {
    panel->ownerId = kSystemMessageSpeaker;
    ShowUiRecord(&panel->state, &panel->counter, false);
  }
}

}  // namespace

// ------------------------------------------------------------ construction ---

CFrame::CFrame() {
  // The button mask is compared once, and both windows get the same layout from it.
  const bool confirmLayout = GetButtonMaskA(GetPadStateBlock()) == kDefaultButtonMaskA;
  for (CFreeWin& window : messageWindows_) {
    window.Place(FrameRect{});
    window.confirmLayout = confirmLayout ? 1 : 0;
    window.drawn = 0;
    window.cancelAllowed = 0;
  }
}

CFrame::~CFrame() = default;

// ------------------------------------------------------------- runner steps ---

void CFrame::Begin() {
  resultCode.store(kFrameRunning);
  drawSuspended = 0;
  focusWindow = nullptr;
  saveIndicator = SaveIndicator{};
  infoIndicator = InfoIndicator{};
  pictureLock_ = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  // The screen's own set-up comes last: it finds the lock and the cleared members ready, and
  // whatever it sets is not overwritten.
  OnEnter();
}

void CFrame::End() {
  // The screen leaves while its picture lock still exists; releasing the lock first would take it
  // away from OnLeave.
  OnLeave();
  ReleaseAndClear(&pictureLock_);
  pictureCount_ = 0;
  CloseScreenGuide(true);
  // The states are written directly instead of starting a closing, so no half-finished animation
  // carries over once the screen has ended.
  if (GuideBar* panel = GetGuideBar()) panel->state = kUiHidden;
  if (SystemMessageWindow* window = GetSystemMessageWindow()) window->transitionState = kUiHidden;
}

void CFrame::CountPicture() {
  EnterLockOrGlobal(pictureLock_);
  // The counter skips 2^64 - 1: it wraps from 2^64 - 2 to 0.
  pictureCount_ = pictureCount_ + 1 == UINT64_MAX ? 0 : pictureCount_ + 1;
  LeaveLockOrGlobal(pictureLock_);
}

uint64_t CFrame::GetPictureCount() {
  // The count is copied under the lock that CountPicture holds while writing, and returned after
  // the lock is left.
  EnterLockOrGlobal(pictureLock_);
  const uint64_t count = pictureCount_;
  LeaveLockOrGlobal(pictureLock_);
  return count;
}

namespace {

// A screen that ends by a soft reset or a quit silences everything at
// once: both music tracks without a fade, every sound-effect group and
// both voice channels, then one sound-library frame so the stops take
// effect now.
void StopAllSounds() {
  StopBgm(0);
  StopSecondBgm(0);
  StopAllSe();
  StopAllVoices();
  StepSoundDevice();
}

}  // namespace

// A soft reset wins over a quit, and both win over the screen's own end. Only the first two write
// resultCode here and stop the sounds; an end through IsDone leaves the code as it stands.
bool CFrame::CheckEnd() {
  if (softResetAllowed != 0 && IsCombinationLatched(GetPadStateBlock())) {
    StopAllSounds();
    resultCode.store(kFrameSoftReset);
    return true;
  }
  if (GetGameSystem()->IsQuitting()) {
    StopAllSounds();
    resultCode.store(kFrameQuit);
    return true;
  }
  return IsDone();
}

void CFrame::UpdateStep() {
  // The ticks are read once, so everything stepped with them below advances by the same amount.
  const int32_t ticks = GetStepTicks();
  // The screen's windows do not animate under a global message.
  CFreeWin* global0 = GetGlobalMessageWindow(0);
  CFreeWin* global1 = GetGlobalMessageWindow(1);
  // Global window 1 ranks above global window 0, which ranks above the screen's pair. Each rank is
  // tested for hidden after its own update, so a lower one can move on in the very step in which
  // the upper one becomes hidden.
  if (global1 != nullptr) global1->Update(ticks);
  if (global1 == nullptr || global1->IsHidden()) {
    if (global0 != nullptr) global0->Update(ticks);
    if (global0 == nullptr || global0->IsHidden()) {
      messageWindows_[0].Update(ticks);
      messageWindows_[1].Update(ticks);
    }
  }

  UpdateItemPictureViewer();

  // Input is handled before the fade, system message and indicators are stepped, so its checks
  // read those states as the previous step left them. The message windows above have already had
  // their chance to update.
  DispatchIdleInput();

  StepScreenGuide(ticks);
  if (GuideBar* panel = GetGuideBar()) StepUiOpenClose(&panel->state, &panel->counter, ticks);
  if (SystemMessageWindow* window = GetSystemMessageWindow()) window->Update(ticks);
  StepScreenFade(ticks);

  StepWindowRecord(&saveIndicator, ticks);
  StepWindowRecord(&infoIndicator, ticks);

  StepMessageWindows(ticks);

  // StepMessageWindows covers just the screen's own pair, so a finished wait of a global window is
  // closed here. Clearing waitMode keeps the closing from being started again on the next step.
  for (CFreeWin* global : {global0, global1}) {
    if (global != nullptr && global->waitMode == 3) {
      global->StartClosing();
      global->waitMode = 0;
    }
  }

  // This runs after the window's update and before the screen's, so Update already sees the
  // override removed and the panel handed back.
  if (SystemMessageWindow* window = GetSystemMessageWindow();
      window != nullptr && window->progressState == kSystemMessageDone) {
    FinishSystemMessage();
  }

  Update();
  for (CWindow* head : windows_) {
    // The link is read after the window's update, so a window must still exist when its own Update
    // returns.
    for (CWindow* window = head; window != nullptr; window = window->next) window->Update();
  }
}

void CFrame::StepMessageWindows(int32_t ticks) {
  CFreeWin& window = CurrentMessageWindow();
  const int32_t index = currentMessage_;
  // While a reopening is pending nothing else is handled. The parked callback is installed only
  // once the old text is hidden, because until then the window may still carry the callback of the
  // message that is closing.
  if (reopenPending_ != 0) {
    if (window.IsHidden()) {
      reopenPending_ = 0;
      window.StartOpening();
      window.SetCloseCallback(reopenCallbackObject_, reopenCallback_);
      reopenCallbackObject_ = nullptr;
      reopenCallback_ = nullptr;
    }
    return;
  }
  if (!window.IsWaiting()) return;
  // Time counts only in steps where the window is waiting. With a time of 60 and 2 ticks per step,
  // elapsed_ reaches 60 on the 30th such step and the message closes.
  if (autoCloseTime_[index] > 0) {
    elapsed_[index] += ticks;
    if (elapsed_[index] >= autoCloseTime_[index]) CloseWaitingMessage();
    return;
  }
  // A finished wait closes with the decide sound; a result of 2, 3 or 4 closes without one being
  // played here.
  if (window.waitMode == 3) {
    PlayUiSe(kUiSeDecide);
    CloseWaitingMessage();
  } else if (window.result >= 2 && window.result <= 4) {
    CloseWaitingMessage();
  }
}

void CFrame::CloseWaitingMessage() {
  // The times are cleared first, while currentMessage_ still names this window: the callback run
  // by HandBackSpeakerPanel may open another message, which switches the index and sets times of
  // its own.
  autoCloseTime_[currentMessage_] = 0;
  elapsed_[currentMessage_] = 0;
  CurrentMessageWindow().StartClosing();
  HandBackSpeakerPanel(false);
}

// Without an owned message the panel is left alone. Otherwise a registered callback takes over
// from showing the owner again.
void CFrame::HandBackSpeakerPanel(bool immediate) {
  if (owned == 0) return;
  if (closeCallback_ != nullptr) {
    messageOwnerId = -1;
    // The callback is copied and cleared before the call, so it runs once and may register a
    // successor without having it wiped afterwards.
    Callback callback = closeCallback_;
    void* object = closeCallbackObject_;
    closeCallback_ = nullptr;
    closeCallbackObject_ = nullptr;
    callback(object);
  } else {
    ShowGuideBar(messageOwnerId, immediate);
  }
}

// ------------------------------------------------------------ window chains ---

int32_t CFrame::AttachWindow(CWindow* window) {
  for (int32_t slot = 0; slot < kFrameWindowSlots; ++slot) {
    if (windows_[slot] == nullptr) {
      windows_[slot] = window;
      return slot;
    }
  }
  return kFrameWindowSlots;
}

void CFrame::DetachWindow(CWindow* window) {
  for (int32_t slot = 0; slot < kFrameWindowSlots; ++slot) {
    if (windows_[slot] != window) continue;
    // Closing the gap keeps the remaining order, which is also the update and draw order: A, B, C
    // without A becomes B, C, empty.
    for (int32_t later = slot; later + 1 < kFrameWindowSlots; ++later) windows_[later] = windows_[later + 1];
    windows_[kFrameWindowSlots - 1] = nullptr;
    return;
  }
}

// Only the heads in the slots are compared; a window linked further down a chain is not found.
bool CFrame::FindWindow(const CWindow* window) const {
  for (const CWindow* slot : windows_) {
    if (slot != nullptr && slot == window) return true;
  }
  return false;
}

// An index out of range gives the same null as an empty slot.
CWindow* CFrame::GetWindowSlot(int32_t slot) const {
  return slot >= 0 && slot < kFrameWindowSlots ? windows_[slot] : nullptr;
}

bool CFrame::IsAnyWindowBusy() const {
  for (CWindow* head : windows_) {
    for (CWindow* window = head; window != nullptr; window = window->next) {
      if (window->IsInTransition()) return true;
    }
  }
  return false;
}

bool CFrame::IsUiBusy() const {
  if (IsAnyWindowBusy()) return true;
  // Only the current message window counts; its partner may still be closing when this function
  // returns false.
  if (IsUiInTransition(CurrentMessageWindow().state)) return true;
  if (const ScreenGuide* guide = GetScreenGuide(); guide != nullptr && IsUiInTransition(guide->state)) return true;
  if (const GuideBar* panel = GetGuideBar(); panel != nullptr && IsUiInTransition(panel->state)) {
    return true;
  }
  if (const SystemMessageWindow* window = GetSystemMessageWindow();
      window != nullptr && IsUiInTransition(window->transitionState)) {
    return true;
  }
  if (const ScreenFade* fade = GetScreenFade(); fade != nullptr && fade->IsRunning()) return true;
  return IsUiInTransition(saveIndicator.state) || IsUiInTransition(infoIndicator.state);
}

void CFrame::OpenWindow(CWindow* window) {
  // A window that is busy or already heads a slot is refused, which keeps it from being updated
  // and drawn twice.
  if (window == nullptr || !window->IsIdle() || FindWindow(window)) return;
  AttachWindow(window);
  // The window is attached and reset before OnOpen, so what OnOpen sets up survives.
  window->ResetForOpen();
  window->OnOpen();
}

void CFrame::LinkWindow(CWindow* window, CWindow* head) {
  // A linked window takes no slot of its own: it is updated and drawn through the head's chain.
  // Unlike OpenWindow, this does not call ResetForOpen.
  if (window == nullptr || head == nullptr || !window->IsIdle()) return;
  AppendToChain(head, window);
  window->OnOpen();
}

// ---------------------------------------------------------- message windows ---

void CFrame::PrepareMessageWindow(const char* text, const FrameRect* position, float width, float height,
                                  bool clearTimes) {
  CFreeWin& current = CurrentMessageWindow();
  // A timed message still on display is sent into closing, so it can fade away in its own window
  // while the new text uses the other.
  if (autoCloseTime_[currentMessage_] > 0 && !current.IsHidden()) {
    current.state = kUiClosing;
    current.counter = 0;
  }
  // The index flips between 0 and 1. From here on the current window and its times are those of
  // the new message.
  currentMessage_ ^= 1;
  CFreeWin& window = CurrentMessageWindow();
  // This is read before StartClosing changes the state, because the decision to open further down
  // needs the earlier answer.
  const bool inUse = window.IsInUse();
  reopenCallbackObject_ = nullptr;
  reopenCallback_ = nullptr;
  if (inUse) {
    // The old text keeps its window until its closing has ended; the update
    // step opens the new one then.
    window.StartClosing();
    // OpenMessageAndWait passes false, as it writes both times itself right after this call.
    if (clearTimes) {
      autoCloseTime_[currentMessage_] = 0;
      elapsed_[currentMessage_] = 0;
    }
    reopenPending_ = 1;
  }
  // The window is centred by default: 640 by 200 lands at x = 320 and y = 260.
  FrameRect frame{(kDesignWidth - width) * 0.5f, (kDesignHeight - height) * 0.5f, width, height};
  if (position != nullptr) {
    // Each axis is judged by itself, and a coordinate at or past the design size keeps the centred
    // value. A position of (1280, 100) is centred across and placed at y = 100.
    if (position->x < kDesignWidth) frame.x = position->x;
    if (position->y < kDesignHeight) frame.y = position->y;
  }
  window.Place(frame);
  window.SetText(text);
  // A window in use is opened later by StepMessageWindows, and one already shown needs no opening.
  if (!inUse && window.state != kUiShown) window.StartOpening();
  // The new message starts without a speaker panel, and the previous close callback is dropped
  // without being called. A caller that wants one must set it after opening the message.
  if (owned != 0) CloseGuideBar();
  closeCallback_ = nullptr;
  closeCallbackObject_ = nullptr;
}

// The window is the text laid out at size 22 in lines of 640, plus its
// margins: with the choice area (at least 462 wide) for a message that
// waits for an answer, 80 wider without it for one that closes by itself.
void CFrame::OpenMessage(const char* text, int32_t a, int32_t b, const FrameRect* position) {
  TextPoint size{};
  CalcMessageBoxLayout(text, true, nullptr, &size);
  PrepareMessageWindow(text, position, size.x, size.y, true);
  CFreeWin& window = CurrentMessageWindow();
  // The choices are laid out after the preparation, since that step is what selects the new
  // window.
  window.MakeChoiceLayout(a, b);
  window.cancelAllowed = 0;
}

// A positive time closes the message by itself, and zero starts a wait on the pad. A negative time
// starts neither: GetMessageWaitState then reports 1, and DispatchIdleInput lets input through
// although the message is visible.
void CFrame::OpenMessageAndWait(const char* text, int32_t time, int32_t value, const FrameRect* position) {
  TextPoint size{};
  CalcMessageBoxLayout(text, false, nullptr, &size);
  PrepareMessageWindow(text, position, size.x, size.y, false);
  autoCloseTime_[currentMessage_] = time;
  elapsed_[currentMessage_] = 0;
  CFreeWin& window = CurrentMessageWindow();
  window.cancelAllowed = 0;
  // The value is the pad the wait reads.
  if (time == 0) window.StartWait(value);
}

// The times are cleared whether or not the window is visible, unlike in DropMessage, which leaves
// them untouched and skips a hidden window. Both then hand the speaker panel back.
void CFrame::CloseMessage(bool immediate) {
  autoCloseTime_[currentMessage_] = 0;
  elapsed_[currentMessage_] = 0;
  CFreeWin& window = CurrentMessageWindow();
  if (immediate) {
    window.state = kUiHidden;
  } else {
    window.StartClosing();
  }
  HandBackSpeakerPanel(immediate);
}

void CFrame::DropMessage(bool immediate) {
  CFreeWin& window = CurrentMessageWindow();
  if (!window.IsHidden()) {
    window.state = immediate ? kUiHidden : kUiClosing;
    if (!immediate) window.counter = 0;
  }
  HandBackSpeakerPanel(immediate);
}

void CFrame::SetMessageOwner(int32_t id, bool immediate) {
  if (id != messageOwnerId) {
    messageOwnerId = id;
    // An override from 0 to 255 means the system message holds the panel, so the new owner is only
    // remembered. With override 12, setting owner 5 leaves the panel as it is; FinishSystemMessage
    // later shows 5, unless a close callback is registered.
    if (overrideMessageId < 0 || overrideMessageId > 255) ShowGuideBar(id, immediate);
  }
  owned = 1;
}

int32_t CFrame::ReleaseMessage(bool immediate) {
  owned = 0;
  messageOwnerId = -1;
  if (GuideBar* panel = GetGuideBar()) {
    // A second release during the closing hides the panel at once instead of restarting the
    // animation.
    if (immediate || panel->state == kUiClosing) {
      panel->state = kUiHidden;
    } else {
      panel->state = kUiClosing;
      panel->counter = 0;
    }
  }
  return 0;
}

// The timer comes before the window's own state: a negative time gives 1, and a time that has run
// out gives 3, the value StepMessageWindows treats as a finished wait.
int32_t CFrame::GetMessageWaitState() const {
  const int32_t time = autoCloseTime_[currentMessage_];
  if (time < 0) return 1;
  if (time > 0 && elapsed_[currentMessage_] >= time) return 3;
  return CurrentMessageWindow().waitMode;
}

bool CFrame::IsMessageOpen() const {
  const int32_t state = CurrentMessageWindow().state;
  // This holds for states 1, 3, 4, 5, 7, 8, 10 and 11; zero, negative values and anything above 11
  // are not open.
  return state >= 1 && state <= 11 && state != 2 && state != 6 && state != 9;
}

void CFrame::ResetMessageState(bool all) {
  if (all) {
    if (CFreeWin* global = GetGlobalMessageWindow(0)) global->ResetFrame();
  }
  if (SystemMessageWindow* window = GetSystemMessageWindow()) {
    window->pendingValue = 0;
    window->flagA = 0;
    window->flagB = 0;
  }
  CurrentMessageWindow().ResetFrame();
  if (GuideBar* panel = GetGuideBar()) panel->state = kUiHidden;
  owned = 0;
  messageOwnerId = -1;
  // All: a finished fade-out (black); else a finished fade-in (no fade).
  if (all) {
    SetFadeOut(0.0f);
  } else {
    SetFadeIn(0.0f);
  }
  // An indicator that is already closing is left to finish its animation; in any other visible
  // state it is cut off.
  if (saveIndicator.state != kUiHidden && saveIndicator.state != kUiClosing) {
    saveIndicator.state = kUiHidden;
    saveIndicator.counter = 0;
    saveIndicator.blink = 0;
  }
  if (infoIndicator.state != kUiHidden && infoIndicator.state != kUiClosing) {
    infoIndicator.state = kUiHidden;
    infoIndicator.counter = 0;
    infoIndicator.blink = 0;
    // A saved owner of -1 means nothing was saved. The restore must follow the clearing of owned
    // and messageOwnerId above, or the returned owner would be lost again.
    if (infoIndicator.savedOwnerId != -1) {
      owned = infoIndicator.savedOwned;
      messageOwnerId = infoIndicator.savedOwnerId;
      infoIndicator.savedOwnerId = -1;
    }
  }
}

// The second parameter is ignored; the entry is queued as a list of one page.
bool CFrame::ShowSystemMessage(int32_t entry, int32_t) { return QueueMessage(&entry, 1); }

bool CFrame::ShowSystemMessageWithValue(int32_t entry, int32_t value) {
  if (!ShowSystemMessage(entry, 0)) return false;
  // The window needs no null test here, because QueueMessage returns true only when it exists.
  GetSystemMessageWindow()->pendingValue = value;
  return true;
}

bool CFrame::QueueMessage(const int32_t* entries, int32_t count) {
  SystemMessageWindow* window = GetSystemMessageWindow();
  // The order of the tests matters: pages are set only when the window exists and tutorial pages
  // are shown. If no page results, nothing is started.
  if (window == nullptr || !GetUiServices().showsTutorialPages() || window->SetPages(entries, count) == 0) {
    return false;
  }
  // The override takes the value Load returns, not the page entry itself.
  overrideMessageId = window->Load(window->pages[0]);
  StartSystemMessage(window);
  return true;
}

void CFrame::FinishSystemMessage() {
  if (SystemMessageWindow* window = GetSystemMessageWindow()) {
    window->StartClosing();
    // Leaving the done state keeps UpdateStep from finishing the same message again on the next
    // step.
    window->progressState = kSystemMessageIdle;
    window->pageCount = 0;
  }
  // The override is removed before the panel is handed back, so a callback run there can already
  // show a new owner through SetMessageOwner.
  overrideMessageId = -1;
  if (owned != 0) {
    HandBackSpeakerPanel(false);
  } else {
    CloseGuideBar();
  }
}

void CFrame::SetMessageCallback(void* object, Callback function) {
  // While a reopening is pending, the window still belongs to the old message. The callback is
  // parked, and StepMessageWindows installs it when the new text opens.
  if (reopenPending_ != 0) {
    reopenCallbackObject_ = object;
    reopenCallback_ = function;
    return;
  }
  CurrentMessageWindow().SetCloseCallback(object, function);
}

// An object must be dropped here before it is destroyed, since callbacks keep its bare pointer.
// All three places are searched: both windows, the parked callback and the close callback; none is
// called.
void CFrame::DropCallbacksOf(const void* object) {
  if (object == nullptr) return;
  for (CFreeWin& window : messageWindows_) {
    if (window.callbackObject == object) window.SetCloseCallback(nullptr, nullptr);
  }
  if (reopenCallbackObject_ == object) {
    reopenCallbackObject_ = nullptr;
    reopenCallback_ = nullptr;
  }
  if (closeCallbackObject_ == object) {
    closeCallbackObject_ = nullptr;
    closeCallback_ = nullptr;
  }
}

// This callback belongs to the panel hand-over, not to a message window: HandBackSpeakerPanel runs
// it in place of showing the owner.
void CFrame::SetCloseCallback(void* object, Callback function) {
  closeCallbackObject_ = object;
  closeCallback_ = function;
}

void SetFrameMessageOverride(CFrame* frame, int32_t id) {
  // An unchanged id returns early, so calling this on every step does not restart a running
  // message. A new id is stored even when no system message window exists.
  if (frame == nullptr || id == frame->overrideMessageId) return;
  frame->overrideMessageId = id;
  SystemMessageWindow* window = GetSystemMessageWindow();
  if (window == nullptr) return;
  window->Load(id);
  StartSystemMessage(window);
}

// --------------------------------------------------------------- indicators ---

void CFrame::ShowSaveIndicator(bool immediate) { OpenWindowRecord(&saveIndicator, 0, immediate); }

void CFrame::HideSaveIndicator(bool immediate) { CloseWindowRecord(&saveIndicator, immediate); }

// Kind 1 takes the current screen's message owner while it is shown and
// gives it back when it hides (the open record's hand-over).
void CFrame::ShowInfoIndicator(int32_t kind, bool immediate) { OpenWindowRecord(&infoIndicator, kind, immediate); }

void CFrame::HideInfoIndicator(bool immediate) { CloseWindowRecord(&infoIndicator, immediate); }

// -------------------------------------------------------------------- input ---

void CFrame::DispatchIdleInput() {
  if (const ScreenFade* fade = GetScreenFade(); fade != nullptr && fade->IsRunning()) return;
  const int32_t save = saveIndicator.state;
  // Input passes only in save indicator states 0, 4 and above 10; 1 to 3 and 5 to 10 hold it back.
  if (!(save == 0 || save == 4 || save > 10)) return;
  if (IsUiInTransition(infoIndicator.state)) return;
  if (IsGlobalMessageActive()) return;
  if (const SystemMessageWindow* window = GetSystemMessageWindow();
      window != nullptr && IsUiInTransition(window->transitionState)) {
    return;
  }
  if (!CurrentMessageWindow().IsHidden() && autoCloseTime_[currentMessage_] >= 0) return;
  // A focused window takes the input alone. While it is in transition the input is dropped, not
  // passed on to the screen.
  if (focusWindow != nullptr) {
    if (!focusWindow->IsInTransition()) focusWindow->Input();
  } else {
    HandleInput();
  }
}

void StepLoadingWindowOutsideFrame(const CFrame* frame) {
  // A loading window that heads one of the frame's slots is already updated by UpdateStep, so it
  // is skipped here. The frame must not be null while loading is shown.
  if (IsLoadingShown() && !frame->FindWindow(GetLoadingWindow())) StepLoadingWindow();
}

// ------------------------------------------------------ current-frame wrappers ---

CFrame* CurrentFrame() { return GetGameSystem()->currentFrame.load(std::memory_order_acquire); }

int32_t GetCurFrameMessageOwner() {
  CFrame* frame = CurrentFrame();
  // With no frame the answer is -1, the same as for a frame without an owner.
  return frame != nullptr ? frame->messageOwnerId : -1;
}

bool IsCurFrameMessageOwned() {
  CFrame* frame = CurrentFrame();
  return frame != nullptr && frame->owned != 0;
}

int32_t ReleaseCurFrameMessage(bool immediate) {
  CFrame* frame = CurrentFrame();
  // The value 1 reports that there was no frame; ReleaseMessage itself returns 0.
  return frame != nullptr ? frame->ReleaseMessage(immediate) : 1;
}

void SetCurFrameMessageOwner(int32_t id, bool immediate) {
  if (CFrame* frame = CurrentFrame()) frame->SetMessageOwner(id, immediate);
}

void SetCurFrameMessageCallback(void* object, CFrame::Callback function) {
  if (CFrame* frame = CurrentFrame()) {
    frame->SetMessageCallback(object, function);
  }
}

void DropCurFrameCallbacksOf(const void* object) {
  if (CFrame* frame = CurrentFrame()) frame->DropCallbacksOf(object);
}

int32_t GetCurFrameMessageResult() {
  CFrame* frame = CurrentFrame();
  return frame != nullptr ? frame->CurrentMessageWindow().result : 0;
}

void ClearCurFrameMessageResult() {
  if (CFrame* frame = CurrentFrame()) frame->CurrentMessageWindow().result = 0;
}

int32_t GetCurFrameMessageWaitState() {
  CFrame* frame = CurrentFrame();
  return frame != nullptr ? frame->GetMessageWaitState() : 0;
}

int32_t CloseCurFrameMessage(bool immediate) {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return 1;
  frame->CloseMessage(immediate);
  return 0;
}

int32_t DropCurFrameMessage(bool immediate) {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return 1;
  frame->DropMessage(immediate);
  return 0;
}

int32_t FinishCurFrameMessage() {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return 1;
  CFreeWin& window = frame->CurrentMessageWindow();
  // The result and the hidden state are set before the callback, which therefore sees a finished
  // message. The panel is handed back after it, without animation.
  window.result = 3;
  window.state = kUiHidden;
  window.CallCallback();
  frame->HandBackSpeakerPanel(true);
  return 0;
}

void OpenFrameMessage(const char* text, int32_t a, int32_t b, const FrameRect* position) {
  if (CFrame* frame = CurrentFrame()) frame->OpenMessage(text, a, b, position);
}

int32_t OpenFrameMessageAndWait(const char* text, int32_t time, int32_t value, const FrameRect* position) {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return 1;
  frame->OpenMessageAndWait(text, time, value, position);
  return 0;
}

int32_t GetCurFrameGuideEntry() {
  const ScreenGuide* guide = GetScreenGuide();
  return CurrentFrame() != nullptr && guide != nullptr ? guide->entry : -1;
}

bool IsCurFrameGuideShown() {
  const ScreenGuide* guide = GetScreenGuide();
  return CurrentFrame() != nullptr && guide != nullptr && guide->state != kUiHidden;
}

void CloseCurFrameScreenGuide(bool immediate) {
  // The guide is not a member of the frame, yet the request is ignored unless a frame is current.
  if (CurrentFrame() != nullptr) CloseScreenGuide(immediate);
}

void SetCurFrameFadeOut(float seconds) {
  if (CurrentFrame() != nullptr) SetFadeOut(seconds);
}

bool IsCurrentFrameFlag(uint32_t mask) {
  CFrame* frame = CurrentFrame();
  // One shared bit is enough: flags 6 and mask 3 share bit 2, so the answer is true. A mask of 0
  // gives false.
  return frame != nullptr && (frame->flags & mask) != 0;
}

// -------------------------------------------------------------- the draw step ---

void FrameDrawStep(CFrame* frame) {
  // Suspending stops the drawing only; PrepareDraw below still runs.
  if (frame->drawSuspended == 0) {
    Set2DLayerOverride(0);
    for (CWindow* head : frame->windows_) {
      for (CWindow* window = head; window != nullptr; window = window->next) window->Draw();
    }
    // Over the screen's windows: its guide panel, the item picture viewer
    // and the guide bar, under the fade.
    DrawScreenGuide();
    DrawItemPictureViewer();
    DrawGuideBar();
    // The system message window draws here with the 2D primitives.
    DrawScreenFade();
    // The wait cursor gives way to the save/load indicator.
    DrawCornerIndicator(&frame->saveIndicator);
    if (frame->saveIndicator.state == kUiHidden) DrawWaitCursorWindow(&frame->infoIndicator);
    // The screen's windows, then the global ones over them.
    for (CFreeWin& window : frame->messageWindows_) window.Draw();
    // Window 1 is drawn last and so lies on top, matching its priority in UpdateStep.
    for (int32_t i = 0; i < 2; ++i) {
      if (CFreeWin* global = GetGlobalMessageWindow(i)) global->Draw();
    }
    Set2DLayerOverride(kDrawLayerAll);
  }
  frame->PrepareDraw();
}

CUIWindow** GetCurrentFrameFocusSlot() { return CurrentFocusSlot(); }

void SetScreenGuide(int32_t entry, int32_t flag, int32_t pad) {
  // Any non-zero flag becomes 1 before the narrowing to 8 bits; a plain cast would turn 256 into
  // 0.
  if (CurrentFrame() != nullptr) SetScreenGuideEntry(static_cast<uint8_t>(flag != 0), entry, pad);
}
