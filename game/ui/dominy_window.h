#pragma once
// CDominyWindowBase: the window of the realm screens, the list windows,
// the command menus, the edit screens and most menus. On top of CUIWindow
// it keeps two animation channels (CWindowAnim) that animate the window in
// 3D (the show part opens and closes it; the freeze part sends it back
// while another window works on top of it), an optional full-screen shade
// behind it, and a pad dispatcher that turns up to two pads' words into
// calls of 19 input handlers, plays the sound the accepting handler's query
// names and reports the input as an event index to a listener.
//
// Sections: animation channels, the window, pad dispatch.
//
// Derived windows fill in the handlers, the sound queries and the hooks;
// the base does the timing, the transforms and the routing. Transition
// counters are ticks of 1/60 s advanced by the frame's ticks. Everything
// runs on the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"
#include "game/ui/window.h"

// ----------------------------------------------------- animation channels ---

// Kinds 0..12 open over 12 ticks and hold the open pose; 13..25 close over
// 8 and end the part. Kinds 4 and 11 open and 17 and 24 close at once.
inline constexpr int32_t kTransitionFadeIn = 0;
inline constexpr int32_t kTransitionOpenAtOnce = 11;
inline constexpr int32_t kTransitionReturn = 10;  // the freeze part's return
inline constexpr int32_t kTransitionFirstClosing = 13;
inline constexpr int32_t kTransitionFadeOut = 13;
inline constexpr int32_t kTransitionRecede = 23;  // the freeze part's send-back
inline constexpr int32_t kTransitionCloseAtOnce = 24;
inline constexpr int32_t kTransitionLastClosing = 25;
inline constexpr int32_t kTransitionNone = 26;

inline constexpr int32_t kTransitionOpenTicks = 12;
inline constexpr int32_t kTransitionCloseTicks = 8;

// The depth the moving kinds travel (negative comes towards the viewer),
// and the tilt of the tilting kinds.
inline constexpr float kTransitionDepth = 74.87799f;
inline constexpr float kTransitionTilt = -0.2617994f;

// One animation channel of a window; every window has two (the show part
// opens and closes it, the freeze part sends it back and returns it).
class CWindowAnim {
 public:
  // Stores the kind. 4 and 11: the open pose at once; 17 and 24: gone at
  // once; any other kind restarts at frame 0 with its length (12 for 0..12,
  // 8 for 13..25, kept for 26 and above) and runs.
  void Start(int32_t kind);
  // One update: while active the frame advances by `ticks` up to the length;
  // a closing kind ends the part when it gets there.
  void Step(int32_t ticks);
  // Poses `begin` and `end` for the part's kind and frame. Kinds without an
  // animation hide both, so queuing them pushes and pops nothing. A kind sets
  // only its own fields of `begin`: the alignment, tilt and eye height that
  // an earlier kind left stay.
  void Apply();

  // Queued before the window's contents.
  CPrimVSTrans2D begin;
  // Queued after them, always disabled: it pops what `begin` pushed.
  CPrimVSTrans2D end;
  int32_t kind = kTransitionNone;
  int8_t frame = 0;
  int8_t frames = 0;
  // Running or holding its end pose; for the show part, whether the window
  // is shown.
  uint8_t active = 0;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float pivotWidth = 0.0f;
  float pivotHeight = 0.0f;
  float pivotDepth = 0.0f;
  float spare = 0.0f;
};

// ------------------------------------------------------------- the window ---

// The listener: called with the target and the event index 0..18.
using DominyEventHandler = void (*)(void* target, int32_t event);

// Pads the dispatcher reads.
inline constexpr int32_t kDominyPadCount = 2;
// Events a derived window may store in lastEvent (the dispatcher itself
// produces 0..16).
inline constexpr int32_t kDominyLastEvent = 18;
// Sound codes the dispatcher plays; anything else is silence.
inline constexpr int32_t kDominyLastSound = 7559;

class CDominyWindowBase : public CUIWindow {
 public:
  // With `instant`, Activate and Deactivate skip the animation whatever
  // kind they are given.
  explicit CDominyWindowBase(bool instant = false);

  // Slot 1: nothing while hidden by the show part. Otherwise the show
  // part pivots on the window rectangle, both parts step (show, then
  // freeze) and, unless frozen, OnUpdate.
  void Update() override;
  // Slot 2: nothing while `hidden` or not shown. Otherwise the shade (when
  // shown), the freeze transform around the show transform around
  // DrawContents: the contents lie inside both.
  void Draw() override;
  // Slot 3: DrawLateContents while shown and not `hidden`.
  void DrawLate() override;
  // Slot 6: the pad dispatch unless frozen; true when an event was
  // delivered (never while frozen).
  bool Input() override;

  virtual bool IsInputLocked() { return false; }  // slot 13: no handler runs while true
  virtual void SetUp() {}                         // slot 14: list windows set themselves up
  virtual void Rebuild() {}                       // slot 15: and rebuild; the base never calls either
  virtual void OnActivate() {}                    // slot 16
  virtual void OnDeactivate() {}                  // slot 17
  virtual void OnUpdate() {}                      // slot 18
  virtual void DrawContents() {}                  // slot 19
  virtual void DrawLateContents() {}              // slot 20

  // Input handlers, slots 21-39, declared in slot order; the dispatcher
  // tries them in its own order (kDispatchRows in the .cpp). True accepts
  // the input. `fresh` is true for a press in this frame, false for the
  // auto-repeat of a held button. Each comment gives the pad bit and the
  // result code the listener hears.
  virtual bool IsDecideRefused() { return false; }           // decide mask: code 0
  virtual bool IsPadBit23Refused(bool) { return false; }     // 0x800000: no code
  virtual bool IsPadBit20Refused(bool) { return false; }     // 0x100000: no code
  virtual bool OnDecide() { return false; }                  // decide mask: 1
  virtual bool OnCancel() { return false; }                  // cancel mask: 2
  virtual bool OnUp(bool) { return false; }                  // 0x10: 13
  virtual bool OnDown(bool) { return false; }                // 0x40: 14
  virtual bool OnLeft(bool) { return false; }                // 0x80: 15
  virtual bool OnRight(bool) { return false; }               // 0x20: 16
  virtual bool OnPrevCategory(bool) { return false; }        // 0x40000: 5
  virtual bool OnNextCategory(bool) { return false; }        // 0x80000: 6
  virtual bool OnPadBit16(bool) { return false; }            // 7
  virtual bool OnPadBit17(bool) { return false; }            // 8
  virtual bool OnPadBit1(bool) { return false; }             // 9
  virtual bool OnPadBit2(bool) { return false; }             // 10
  virtual bool OnPadBit23(bool) { return false; }            // 4
  virtual bool OnPadBit20(bool) { return false; }            // 3
  virtual bool OnPadBit3() { return false; }                 // fresh press only: 11
  virtual bool OnPadBit0() { return false; }                 // fresh press only: 12

  // Sound queries, slots 40-58, asked after the matching handler accepted:
  // each writes the code to play (-1 or anything above 7,559: silence).
  virtual void GetDecideRefusedSound(int32_t* sound) { *sound = 7; }
  virtual void GetPadBit23RefusedSound(int32_t* sound) { *sound = 7; }
  virtual void GetPadBit20RefusedSound(int32_t* sound) { *sound = 7; }
  virtual void GetDecideSound(int32_t* sound) { *sound = 3; }
  virtual void GetCancelSound(int32_t* sound) { *sound = 5; }
  virtual void GetUpSound(int32_t* sound) { *sound = 1; }
  virtual void GetDownSound(int32_t* sound) { *sound = 1; }
  virtual void GetLeftSound(int32_t* sound) { *sound = 1; }
  virtual void GetRightSound(int32_t* sound) { *sound = 1; }
  virtual void GetPrevCategorySound(int32_t* sound) { *sound = 1; }
  virtual void GetNextCategorySound(int32_t* sound) { *sound = 1; }
  virtual void GetPadBit16Sound(int32_t* sound) { *sound = 1; }
  virtual void GetPadBit17Sound(int32_t* sound) { *sound = 1; }
  virtual void GetPadBit1Sound(int32_t* sound) { *sound = 1; }
  virtual void GetPadBit2Sound(int32_t* sound) { *sound = 1; }
  virtual void GetPadBit23Sound(int32_t* sound) { *sound = 3; }
  virtual void GetPadBit20Sound(int32_t* sound) { *sound = 3; }
  virtual void GetPadBit3Sound(int32_t* sound) { *sound = 3; }
  virtual void GetPadBit0Sound(int32_t* sound) { *sound = 3; }

  // OnActivate, then the show part: open pose at once when instant, else
  // the kind's animation.
  void Activate(int32_t kind);
  // OnDeactivate, then the show part: gone at once when instant, else the
  // kind's animation.
  void Deactivate(int32_t kind);
  // Sends the window back (kind 23) and stops its updates and input.
  void Freeze();
  // Brings it forward again (kind 10) and lets it run.
  void Unfreeze();
  // The freeze part without a pose (kind 26), still active.
  void ClearFreeze();
  // Whether the show part is shown (opening, open or closing).
  bool IsShown() const { return showPart.active != 0; }
  // Whether the dispatcher reads pad `pad`; false for pads other than 0, 1.
  bool IsPadAccepted(int32_t pad) const;

  // One pad dispatch (the input step while not frozen): true when an event
  // was delivered.
  bool DispatchPadInput();

  // The window rectangle in the layout space; the show part pivots on it.
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  // The listener; nothing is delivered without a target.
  void* eventTarget = nullptr;
  DominyEventHandler eventHandler = nullptr;
  CWindowAnim freezePart;
  CWindowAnim showPart;
  // Per pad, the event waiting for delivery (-1 none). Handlers may store
  // one for pad 0 themselves.
  int32_t lastEvent[kDominyPadCount] = {-1, -1};
  // The nesting depth a controller stores; the base only keeps it.
  int32_t depth = 0;
  uint8_t instant = 0;
  uint8_t hidden = 0;  // suppresses drawing, not the animation
  uint8_t frozen = 0;
  uint8_t padEnabled[kDominyPadCount] = {1, 0};
  // The pad being examined, -1 when the last input step accepted nothing;
  // handlers read it to keep per-pad cursors.
  int32_t currentPad = -1;
  // Black at alpha 128 over the whole layout space, untextured.
  CPrimSprt shade;
  uint8_t shadeShown = 0;
};

// The window rectangle's origin and both parts' pivots at (x, y): where
// an owner puts a window it places.
void PlaceDominyWindow(CDominyWindowBase* window, float x, float y);
