#pragma once
// CFrame: the base of every screen. A mode builds a screen and hands it to
// RunFrame (frame_runner.h), which steps and draws it until its result code
// is set. The base holds what every screen shares: the result code, 20
// window chains, two alternating message windows with their auto-close
// timers, the owner of the shared speaker panel, the focus window, the
// save/load and info indicators and the picture counter with its lock.
//
// Sections: the indicators, the class (construction, runner steps, window
// chains, message windows, indicators, input), the current-frame wrappers,
// the draw step.
//
// Threads. A screen is stepped by the main thread or by the "FrameStepLoop"
// worker, never both at once (RunFrame hands it over only through the
// worker's idle state). The result code is read across that hand-over and
// the picture counter from both sides (under the picture lock); everything
// else belongs to the stepping thread. Times are ticks of 1/60 s; a step
// advances by the frame's ticks (1, or 2 at 30 frames per second).

#include <atomic>
#include <cstdint>

#include "game/ui/frame_indicators.h"
#include "game/ui/free_win.h"

namespace hxgl {
class CDX9CriticalSection;
}

class CWindow;
class CUIWindow;

// Result codes that the base and the runner set.
inline constexpr int32_t kFrameRunning = 0;
inline constexpr int32_t kFrameSoftReset = 4;
inline constexpr int32_t kFrameQuit = 5;

inline constexpr int32_t kFrameWindowSlots = 20;
inline constexpr uint32_t kFrameClearFlags = 63;
inline constexpr uint32_t kFrameClearColor = 0xFF000000u;
// Speaker id the panel shows while a system message runs.
inline constexpr int32_t kSystemMessageSpeaker = 4;

// ----------------------------------------------------------- the indicators ---

// The save/load indicator is the corner indicator; the info indicator is
// the wait cursor, whose kind 1 takes the speaker panel away while shown.
using SaveIndicator = FrameIndicator;
using InfoIndicator = FrameIndicator;

// ---------------------------------------------------------------- the class ---

class CFrame {
 public:
  using Callback = void (*)(void* object);

  CFrame();
  // Slot 0. Does not free the picture lock: End must have run.
  virtual ~CFrame();
  CFrame(const CFrame&) = delete;
  CFrame& operator=(const CFrame&) = delete;

  virtual void Update() = 0;       // slot 1: per-step logic; sets the result code
  virtual void PrepareDraw() = 0;  // slot 2: queues the 2D ranges
  virtual bool IsDone() = 0;       // slot 3: what FrameStep reports through CheckEnd
  virtual void Draw() = 0;         // slot 4: renders between BeginScene and the 2D flush
  virtual uint32_t GetClearFlags() { return kFrameClearFlags; }  // slot 5
  virtual uint32_t GetClearColor() { return kFrameClearColor; }  // slot 6
  virtual float GetClearDepth() { return 1.0f; }                 // slot 7
  virtual uint32_t GetClearStencil() { return 0; }               // slot 8
  virtual void FlipBuffer(int32_t) {}                            // slot 9
  virtual int32_t GetBufferSide(int32_t) { return 0; }           // slot 10
  virtual void OnIdle() {}                                       // slot 11
  // Slot 12: true while the screen is to be stepped on the main thread
  // (asked with sync true); while the worker steps it, true for sync false
  // brings it back.
  virtual bool CanStep(bool) { return true; }
  virtual bool IsEnded() { return false; }         // slot 13
  virtual void OnStepLoopEnd() {}                  // slot 14
  virtual bool IsPictureReady() { return false; }  // slot 15
  virtual void OnPictureShown() {}                 // slot 16
  virtual void AfterPresent() {}                   // slot 17
  virtual void OnSyncResume() {}                   // slot 18
  virtual void OnSyncEnd() {}                      // slot 19
  virtual bool WantsExtraPass() { return false; }  // slot 20
  virtual bool IsStepAsync() { return false; }     // slot 21
  virtual void OnEnter() {}                        // slot 22
  virtual void OnLeave() {}                        // slot 23
  virtual void HandleInput() {}                    // slot 24
  virtual void ClearBuffer(int32_t) {}             // slot 25

  // --- runner steps
  // Result 0, drawing on, no focus, indicators cleared, a new picture lock;
  // then OnEnter.
  void Begin();
  // OnLeave; the picture lock released; counter 0; the screen guide, the
  // speaker panel and the system message window hidden at once.
  void End();
  void UpdateStep();
  // Soft reset (when allowed) ends the screen with 4, quit with 5; else
  // IsDone.
  bool CheckEnd();
  // Counter + 1 modulo 2^64 - 1, under the picture lock.
  void CountPicture();
  uint64_t GetPictureCount();
  // For tests of the wrap.
  void SetPictureCount(uint64_t count) { pictureCount_ = count; }
  hxgl::CDX9CriticalSection* GetPictureLock() const { return pictureLock_; }

  // --- window chains
  // The first empty slot's index; 20 (nothing stored) when all are taken.
  int32_t AttachWindow(CWindow* window);
  // The window's slot is removed and the later slots move down one.
  void DetachWindow(CWindow* window);
  bool FindWindow(const CWindow* window) const;
  bool IsAnyWindowBusy() const;
  bool IsUiBusy() const;
  // Only for an idle window: attached and reset, then its open slot.
  void OpenWindow(CWindow* window);
  // Only for an idle window: appended to the chain from `head`, then its
  // open slot.
  void LinkWindow(CWindow* window, CWindow* head);
  CWindow* GetWindowSlot(int32_t slot) const;

  // --- message windows
  void OpenMessage(const char* text, int32_t a, int32_t b, const FrameRect* position);
  void OpenMessageAndWait(const char* text, int32_t time, int32_t value, const FrameRect* position);
  void CloseMessage(bool immediate);
  void DropMessage(bool immediate);
  void SetMessageOwner(int32_t id, bool immediate);
  int32_t ReleaseMessage(bool immediate);
  int32_t GetMessageWaitState() const;
  bool IsMessageOpen() const;
  void ResetMessageState(bool all);
  // --- the tutorial pages (the system message window is the manager)
  // Entry 0..255 shown at once: it becomes the manager's one page and the
  // screen's tutorial request, the manager's request runs with its
  // counters cleared and the speaker panel names the system (opening, or
  // kept shown; counter 0). False, nothing changed, for an entry outside
  // 0..255, without the window or while nothing can draw its pages
  // (UiServices::showsTutorialPages). The second form also stores `value`
  // in the window.
  bool ShowSystemMessage(int32_t entry, int32_t a);
  bool ShowSystemMessageWithValue(int32_t entry, int32_t value);
  // The same for a list: the entries 0..255 of `entries` (others skipped,
  // at most kSystemMessagePages) become the manager's pages and the first
  // the screen's tutorial request. False, nothing changed, when none is
  // valid, the window does not exist or nothing can draw its pages.
  bool QueueMessage(const int32_t* entries, int32_t count);
  // The player has confirmed the pages: the window goes down, the pages
  // and the tutorial request are cleared and the speaker panel goes back
  // to the screen's owner.
  void FinishSystemMessage();
  void SetCloseCallback(void* object, Callback function);
  // The (object, function) pair run when the current message closes. A
  // message still waiting for its window (the one before is closing in it)
  // gets the pair when it opens: the closing text keeps its own.
  void SetMessageCallback(void* object, Callback function);
  // Forgets every stored pair (either message window's, the one waiting
  // for a reopen, the speaker panel's) whose object is `object`: an owner
  // that goes away with a question open must not be called back after.
  void DropCallbacksOf(const void* object);
  CFreeWin& CurrentMessageWindow() { return messageWindows_[currentMessage_]; }
  const CFreeWin& CurrentMessageWindow() const { return messageWindows_[currentMessage_]; }
  CFreeWin& MessageWindow(int32_t index) { return messageWindows_[index & 1]; }
  int32_t GetCurrentMessageIndex() const { return currentMessage_; }
  int32_t GetAutoCloseTime(int32_t index) const { return autoCloseTime_[index & 1]; }
  int32_t GetElapsed(int32_t index) const { return elapsed_[index & 1]; }
  bool IsReopenPending() const { return reopenPending_ != 0; }

  // --- indicators
  void ShowSaveIndicator(bool immediate);
  void HideSaveIndicator(bool immediate);
  void SetInfoIndicatorKind(int32_t kind) { infoIndicator.kind = kind; }
  void ShowInfoIndicator(int32_t kind, bool immediate);
  void HideInfoIndicator(bool immediate);

  // --- input
  void DispatchIdleInput();

  std::atomic<int32_t> resultCode{kFrameRunning};
  uint32_t flags = 0;
  uint8_t softResetAllowed = 1;
  uint8_t drawSuspended = 0;
  uint8_t owned = 0;
  int32_t messageOwnerId = -1;
  // The tutorial request word: the entry (0..255) the system message
  // window shows for this screen, -1 none. While it is set the speaker
  // panel keeps naming the system when the screen's owner changes.
  int32_t overrideMessageId = -1;
  CUIWindow* focusWindow = nullptr;
  SaveIndicator saveIndicator;
  InfoIndicator infoIndicator;
  // Set by RunFrame when it takes the screen back from the worker.
  uint8_t resumedFromAsync = 0;
  // The one-shot frame byte: set by a scene for one picture that wants the
  // extra pass; the frame's submission (SubmitSceneFrame) copies it into
  // the block's clear record and clears it.
  uint8_t extraPassRequest = 0;

 private:
  friend void FrameDrawStep(CFrame* frame);
  friend int32_t FinishCurFrameMessage();

  void StepMessageWindows(int32_t ticks);
  // The current window's close by time or answer.
  void CloseWaitingMessage();
  // When the screen owns the speaker panel: the close callback once (owner
  // -1), or the owner shown again.
  void HandBackSpeakerPanel(bool immediate);
  void PrepareMessageWindow(const char* text, const FrameRect* position, float width, float height,
                            bool clearTimes);

  CWindow* windows_[kFrameWindowSlots] = {};
  CFreeWin messageWindows_[2];
  int32_t currentMessage_ = 0;
  uint8_t reopenPending_ = 0;
  void* reopenCallbackObject_ = nullptr;
  Callback reopenCallback_ = nullptr;
  int32_t autoCloseTime_[2] = {};
  int32_t elapsed_[2] = {};
  void* closeCallbackObject_ = nullptr;
  Callback closeCallback_ = nullptr;
  uint64_t pictureCount_ = 0;
  hxgl::CDX9CriticalSection* pictureLock_ = nullptr;
};

// The shown loading window's gauge step (its fill and its closing by
// itself once full) when no window slot of `frame` holds it (all taken),
// so that it moves once a frame: else its gauge would never fill, it would
// never close by itself and the last load would wait for it for ever.
// Nothing while it is hidden or absent.
void StepLoadingWindowOutsideFrame(const CFrame* frame);

// ------------------------------------------------------ current-frame wrappers ---
// Each acts on the main object's current frame; without one it does nothing
// and returns the value given.

// The main object's current frame; null between screens.
CFrame* CurrentFrame();

void SetFrameMessageOverride(CFrame* frame, int32_t id);
int32_t GetCurFrameMessageOwner();                    // -1
bool IsCurFrameMessageOwned();                        // false
int32_t ReleaseCurFrameMessage(bool immediate);       // 1
void SetCurFrameMessageOwner(int32_t id, bool immediate);
void SetCurFrameMessageCallback(void* object, CFrame::Callback function);
void DropCurFrameCallbacksOf(const void* object);
int32_t GetCurFrameMessageResult();                   // 0
// The current message window's result word back to 0 (answer taken).
void ClearCurFrameMessageResult();
int32_t GetCurFrameMessageWaitState();                // 0
int32_t CloseCurFrameMessage(bool immediate);         // 1
int32_t DropCurFrameMessage(bool immediate);          // 1
int32_t FinishCurFrameMessage();                      // 1
void OpenFrameMessage(const char* text, int32_t a, int32_t b, const FrameRect* position);
int32_t OpenFrameMessageAndWait(const char* text, int32_t time, int32_t value, const FrameRect* position);  // 1
int32_t GetCurFrameGuideEntry();                      // -1
bool IsCurFrameGuideShown();                          // false
void CloseCurFrameScreenGuide(bool immediate);
void SetCurFrameFadeOut(float seconds);
bool IsCurrentFrameFlag(uint32_t mask);               // false
// The current frame's focus-window field, null without a frame: the
// shell's answer to the window bases' focus question.
CUIWindow** GetCurrentFrameFocusSlot();

// ---------------------------------------------------------------- the draw step ---

// Unless the screen's drawing is suspended, with the 2D layer override at
// 0: the draws of every window in the chains, the screen guide, the guide
// bar, the fade, the save/load indicator and (while that is hidden) the
// wait cursor (the system message window's and the message windows' draws
// join with the 2D primitives); override -1; then PrepareDraw.
void FrameDrawStep(CFrame* frame);

// Screen-guide entry `entry` with `flag`, the pad stored for its pad mark
// (-1 any), while a screen runs; nothing between screens.
void SetScreenGuide(int32_t entry, int32_t flag, int32_t pad);
