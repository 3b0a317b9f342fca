#pragma once
// The window bases: CWindow (chain link and the open/close state that
// screens rely on), CUIWindow (owner callback pair, focus, the input
// slots), CPartWindow (the open/close slide and the dim animation around the
// window's own contents) and CCtrlWindow (a controller over 20 child
// entries).
//
// Sections: the classes, chains and callbacks, part-window state, pad
// dispatch.
//
// Virtual slots (numbered as the screens know them): CWindow 1-4 and the
// open/close pair 13-14; CUIWindow 5-12; CPartWindow's hooks 15-17;
// CCtrlWindow's hooks 13-20. Times are ticks of 1/60 s; each update advances by the
// frame's ticks (1, or 2 at 30 frames per second). All window operations
// run on the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_vs_trans_2d.h"

// ------------------------------------------------------------- the classes ---

// Part-window states, as screens store and compare them. Closed and idle
// windows are neither stepped nor drawn; opening, closing and busy ones take
// no input. A window is open (2) from the first draw at or after the end of
// its opening, and closed (0) likewise after its closing.
inline constexpr int32_t kWindowClosed = 0;
inline constexpr int32_t kWindowOpening = 1;
inline constexpr int32_t kWindowOpen = 2;
inline constexpr int32_t kWindowClosing = 3;
inline constexpr int32_t kWindowBusy = 4;  // set only by derived windows
inline constexpr int32_t kWindowIdle = 6;  // constructed, never opened, or reset

inline constexpr int32_t kWindowNoMotion = 6;
inline constexpr int32_t kWindowOpenTicks = 12;
inline constexpr int32_t kWindowCloseTicks = 8;
inline constexpr int32_t kWindowDimTicks = 8;

// Dim kinds.
inline constexpr int32_t kDimming = 0;
inline constexpr int32_t kBrightening = 1;
inline constexpr int32_t kDim = 2;
inline constexpr int32_t kNormal = 3;

class CWindow {
 public:
  CWindow() = default;
  virtual ~CWindow() = default;       // slot 0
  virtual void Update() {}            // slot 1
  virtual void Draw() {}              // slot 2
  virtual void DrawLate() {}          // slot 3
  virtual bool IsInTransition() { return false; }  // slot 4
  virtual void OnOpen() {}            // slot 13
  virtual void OnClose() {}           // slot 14

  // Slot 14, then idle and still: no motion, counters 0, normal.
  void CloseToIdle();
  // An idle window is reset as CFrame::OpenWindow does and opened (slot
  // 13); returns 0, or 6 (nothing done) for a window that is not idle.
  int32_t RestartFromIdle();
  // Closed, still, counters 0, normal (the reset before an open).
  void ResetForOpen();
  bool IsIdle() const { return state == kWindowIdle; }

  CWindow* next = nullptr;
  int32_t state = kWindowIdle;
  int32_t motion = kWindowNoMotion;
  int32_t counter = 0;
  int32_t duration = 0;
  int32_t dimCounter = 0;
  int32_t dimKind = kNormal;
};

// Window flag bits.
inline constexpr uint32_t kWindowFlagSelectable = 0x1;
inline constexpr uint32_t kWindowFlagDecideA = 0x4;
inline constexpr uint32_t kWindowFlagDecided = 0x8;
inline constexpr uint32_t kWindowFlagHeld = 0x100;

class CUIWindow : public CWindow {
 public:
  using Callback = void (*)(void* userData);

  CUIWindow() = default;
  // Slot 5: with `set` the window becomes the running screen's focus
  // window; without, it stops being it when it is.
  virtual void SetFocusWindow(bool set);
  // Whether this window is the running screen's focus window (false while
  // no screen runs).
  bool IsFocus() const;
  // Slot 6: the input step of the focus window, or of a controller's input
  // child; true when the window took the input (a plain window takes none).
  virtual bool Input() { return false; }
  virtual int32_t HandleInput() { return 0; }                  // slot 7
  virtual void Reset() {}                                      // slot 8
  virtual void Open(int32_t, int32_t, int32_t) {}              // slot 9
  virtual void OnMessageState(int32_t, int32_t) {}             // slot 10
  virtual void OnWindowHook1() {}                              // slot 11
  virtual void OnWindowHook2(int32_t) {}                       // slot 12
  // The selection step that a decided window runs; the window bases give
  // it its list behaviour.
  virtual void StepSelection() {}

  void* userData = nullptr;
  Callback callback = nullptr;
  uint32_t flags = 0;
};

// Whether `window` is the running screen's focus window.
bool IsCurFrameFocusWindow(const CUIWindow* window);

class CPartWindow : public CUIWindow {
 public:
  // Slot 1: nothing while closed or idle; the dim counter runs up to 8
  // while dimming or brightening; the open/close counter runs up to its
  // duration while opening or closing; then slot 15.
  void Update() override;
  // Slot 2: nothing while closed or idle; else Prepare, the transform set
  // from the slide and the dim and queued, QueueContents, the closing
  // transform that pops it, and the end of a finished opening, closing or
  // dim fade. A resting, undimmed window queues no transform at all.
  void Draw() override;
  // Slot 4: opening, closing or busy.
  bool IsInTransition() override;
  virtual void AfterUpdate() {}    // slot 15: the end of every running Update
  virtual void Prepare() {}        // slot 16: lays out texts and sprites
  virtual void QueueContents() {}  // slot 17: queues the window's primitives

  // The alpha 0..255 of the dim animation at its counter (whole numbers).
  float DimAlpha() const;
  // Sets the transform from the state (no draw).
  void ApplyMotion();

  // Left disabled: queued after the contents, it pops the transform.
  CPrimVSTrans2D closeTransform;
  CPrimVSTrans2D transform;
};

// An owner's callback pair, called without an argument.
struct WindowHandler {
  void* object = nullptr;
  void (*function)(void* object) = nullptr;

  // Runs the function on the object; nothing for a pair without a
  // function. Callers that also refuse a pair without an object check
  // that themselves.
  void Call() const {
    if (function != nullptr) function(object);
  }
};

// A controller window: up to 20 child entries (each may head a chain through
// `next`), the child that takes its input, and its hooks. It runs its own
// hook first, then its children; it never deletes a child (children are
// members or belong to the screen).
inline constexpr int32_t kCtrlChildSlots = 20;
// Child kinds.
inline constexpr int32_t kCtrlChildCtrl = 0;
inline constexpr int32_t kCtrlChildDominy = 1;
inline constexpr int32_t kCtrlChildOther = 2;
inline constexpr int32_t kCtrlChildFree = 3;

class CCtrlWindow : public CUIWindow {
 public:
  CCtrlWindow();
  // A controller torn down while its question is open takes its
  // message-close pair with it (UiServices::dropFrameMessageCallbacks).
  ~CCtrlWindow() override;
  // Nothing while suspended or paused; else OnUpdate, then every child
  // entry's chain in entry order.
  void Update() override;
  // Nothing while suspended; else OnDraw (OnDrawLate), then every child's
  // chain. Pausing does not stop drawing.
  void Draw() override;
  void DrawLate() override;
  // Slot 6: swallowed (true) while suspended; else true when OnInput took
  // it, else the input child's result, false without one.
  bool Input() override;

  // Slot 13: hands the layer (nesting depth) down: nested controllers get
  // layer + 1, windows take the layer itself, entries of the other kind are
  // passed over; only each entry's head is visited.
  virtual void SetLayer(int32_t layer);
  virtual void SetUp() {}                          // slot 14: builds the children
  virtual void TearDown() {}                       // slot 15
  virtual bool OnInput() { return false; }         // slot 16: true = consumed
  virtual void OnUpdate() {}                       // slot 17
  virtual void OnDraw() {}                         // slot 18
  virtual void OnDrawLate() {}                     // slot 19
  virtual bool IsSuspended() { return false; }     // slot 20

  // Into the first free entry with its kind; the entry index, or 20 (nothing
  // stored) when all are taken.
  int32_t AddCtrlChild(CWindow* window) { return AddChildOfKind(window, kCtrlChildCtrl); }
  int32_t AddChild(CWindow* window) { return AddChildOfKind(window, kCtrlChildDominy); }
  int32_t AddOtherChild(CWindow* window) { return AddChildOfKind(window, kCtrlChildOther); }
  bool IsChild(const CWindow* window) const;
  // The later entries and their kinds move down one; the last becomes free.
  // Nothing for a window that is not a child.
  void RemoveChild(CWindow* window);
  // Every entry null; the kinds stay (they are read only for set entries).
  void ClearChildren();
  void SetInputChild(CUIWindow* window) { inputChild = window; }
  void ClearInputChild() { inputChild = nullptr; }

  CWindow* children[kCtrlChildSlots] = {};
  CUIWindow* inputChild = nullptr;
  int32_t childKind[kCtrlChildSlots];
  uint8_t paused = 0;
  // Kept for the derived control; the base never reads them. The step of
  // its own state machine (CWindow::state is the open/close state and
  // stays the base's), a flag a control may answer IsSuspended with, and
  // its owner's two listeners for a control with two outcomes.
  int32_t ctrlState = 0;
  uint8_t ctrlFlag = 0;
  WindowHandler acceptListener;
  WindowHandler cancelListener;

 private:
  int32_t AddChildOfKind(CWindow* window, int32_t kind);
};

// ------------------------------------------------------ chains and callbacks ---

// Appends `window` at the end of the chain from `head` unless it is in the
// chain already.
void AppendToChain(CWindow* head, CWindow* window);
// Unlinks `window` from the chain from `head` and clears its next.
void RemoveFromChain(CWindow* head, CWindow* window);
bool IsInChain(const CWindow* head, const CWindow* window);

void CallWindowCallback(CUIWindow* window);
void SetWindowCallback(CUIWindow* window, void* data, CUIWindow::Callback function);
void ClearWindowCallback(CUIWindow* window);

// ----------------------------------------------------------- part-window state ---

// Unless opening already: opening with `motion`, counter 12 when immediate
// else 0, duration 12, normal.
void OpenPartWindow(CWindow* window, int32_t motion, bool immediate);
// Unless closing already: closing with `motion`, counter 8 when immediate
// else 0, duration 8.
void ClosePartWindow(CWindow* window, int32_t motion, bool immediate);
// Dim counter 0; dimming (dim at once when immediate), or brightening
// (normal at once when immediate).
void SetPartWindowDim(CWindow* window, bool dim, bool immediate);
// Open or closed at once, without animation.
void SetPartWindowShown(CWindow* window, bool open);
// Not idle: opened at least once since construction or the last reset.
bool IsPartWindowActive(const CWindow* window);
// Open and at rest.
bool IsPartWindowOpen(const CWindow* window);
// Stepped and drawn: neither closed nor idle.
bool IsPartWindowShown(const CWindow* window);

// --------------------------------------------------------------- pad dispatch ---

// A screen's window manager: the focused window and its input handlers.
struct WindowManager {
  CUIWindow* focused = nullptr;
  // The chain the focus moves along.
  CWindow* chainHead = nullptr;
  int32_t result = 0;  // 2 after each dispatch
  WindowHandler cancel;
  WindowHandler afterDecide;
  uint8_t handled = 0;
};

// Cursor codes of the focus move.
inline constexpr uint32_t kCursorUp = 0x10;
inline constexpr uint32_t kCursorDown = 0x40;

// Moves the focus one window back (up) or on (down, `forward`) along the
// manager's chain, to the next CUIWindow; stays at the ends. True when it
// moved.
bool MoveWindowFocus(WindowManager* manager, uint32_t code, bool forward);
// One pad dispatch: a cursor move beats decide, decide beats cancel.
bool DispatchWindowInput(WindowManager* manager);
bool HandleDecideCancel(CUIWindow* window, WindowManager* manager, uint32_t buttons);
// The variant that first clears the window's held bit (0x100).
bool HandleDecideCancelClearHeld(CUIWindow* window, WindowManager* manager, uint32_t buttons);
