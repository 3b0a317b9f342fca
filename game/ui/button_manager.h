#pragma once
// Button managers: a singly linked chain of buttons (button.h) that a
// window steps and draws once a frame, the focus that up and down move
// along it, and three handler pairs the owning window registers: the
// notification every button's `link` names, cancel and decide. The chain
// does not own its buttons; they are members of the owning window, which
// clears the chain before it is destroyed.
//
// Sections: the manager, focus, pad input.
//
// Everything runs on the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/button.h"
#include "game/ui/window.h"

// ---------------------------------------------------------------- the manager ---

// Handler pairs.
inline constexpr int32_t kButtonNotifyPair = 0;
inline constexpr int32_t kButtonCancelPair = 1;
inline constexpr int32_t kButtonDecidePair = 2;
inline constexpr int32_t kButtonHandlerPairs = 3;

// inputState values.
inline constexpr int32_t kButtonInputRunning = 0;
inline constexpr int32_t kButtonInputDone = 2;

class CButtonManagerBase {
 public:
  CButtonManagerBase() = default;
  virtual ~CButtonManagerBase() = default;
  CButtonManagerBase(const CButtonManagerBase&) = delete;
  CButtonManagerBase& operator=(const CButtonManagerBase&) = delete;

  // Empty chain, counter 0, input done, built, decides not kept, no focus,
  // unlocked. The handler pairs stay.
  void Init();
  // Appends `button` at the end of the chain and attaches it (its `link`
  // names the notification pair). False, nothing changed, for a null
  // button or one already in a chain or owned by a manager: linking it
  // twice would loop the chain or join two chains.
  bool Link(CButton* button);
  // Link; the first button of an unlocked manager also takes the focus
  // silently.
  bool Append(CButton* button);
  // Detaches every button (CButton::ResetHeader), empties the chain and
  // drops the focus, which would otherwise name a detached button.
  void Clear();
  int32_t CountButtons() const;
  // False, nothing stored, for an index outside 0..2.
  bool SetHandler(int32_t index, void* object, void (*function)(void*));
  // Also freezes or frees the focused button's counters.
  void SetLocked(bool value);

  // The update and draw passes for one button: an active button (bit 28)
  // is updated and marked; a marked active button is drawn; the mark is
  // cleared either way.
  static void UpdateButton(CButton* button);
  static void DrawButton(CButton* button);

  // ------------------------------------------------------------------- focus ---

  // Nothing while locked. Otherwise the old focus loses bits 4 and 5, the
  // new one gains both (bit 5 not when `silent`) and is notified, both get
  // `changed`; a null button leaves no focus.
  void SetFocus(CButton* button, bool silent);
  // The button the direction in `mask` leads to from `current`, or null
  // when neither `fresh` nor `repeat` holds it. Buttons with bit 6 are
  // passed over; at the end of the chain a fresh press wraps round and an
  // auto-repeat stays on `current`.
  CButton* FindNextFocus(uint32_t mask, CButton* current, uint32_t fresh, uint32_t repeat, bool forward) const;
  // False for a null target, one with bit 6 or one that has the focus.
  // True, nothing changed, while locked. Else the focus moves with the
  // cursor sound.
  bool MoveFocus(CButton* target);
  bool StepFocus(uint32_t mask, uint32_t fresh, uint32_t repeat, bool forward);

  uint8_t built = 0;
  // Passed to CButton::Notify: decided buttons keep bit 2.
  uint8_t keepDecided = 0;
  uint32_t frameCounter = 0;
  int32_t inputState = kButtonInputDone;
  CButton* head = nullptr;
  WindowHandler handlers[kButtonHandlerPairs];
  CButton* focused = nullptr;
  uint8_t locked = 0;
};

class CButtonManager : public CButtonManagerBase {
 public:
  // Advances the frame counter by the frame's ticks, then the update pass
  // over the chain.
  void Update();
  // The draw pass over the chain.
  void Draw();
};

// The focus move between two buttons without a manager: the bits and the
// notification of SetFocus, no `changed`. Either button may be null.
void SetButtonFocus(CButton* from, CButton* to, bool silent, bool keep);

// --------------------------------------------------------------- pad input ---

// One pad step of pad 0 for the manager: false and nothing for a null or
// locked manager or one without a focus. Up (0x10) and down (0x40) among
// the pressed-or-repeated bits step the focus back and on (true); any other
// input goes to HandleButtonDecide with the bits pressed this frame.
bool DispatchWindowInput(CButtonManagerBase* manager);
// The pad's decide mask among `fresh` decides `button`: it is notified and,
// when enabled, the decide pair runs (true). Else the cancel mask with a
// cancel pair plays the cancel sound and runs it (true). Else the button's
// HandleOtherInput answers.
bool HandleButtonDecide(CButton* button, CButtonManagerBase* manager, uint32_t fresh);
