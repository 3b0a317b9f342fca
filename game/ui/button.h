#pragma once
// Buttons: the focusable, decidable widgets of the software keyboard, the
// input display and the edit-mode button rows. A button is a member of its
// window; a button manager (button_manager.h) chains, steps, draws and
// focuses it, and the manager's notification pair is what its `link`
// names. Only the manager moves the focus, so bit 4 of `flags` and the
// manager's `focused` agree.
//
// Sections: the header, text button, cover buttons, panel button.
//
// Counters advance by the frame's ticks (1/60 s each). Everything runs on
// the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

class CButtonManagerBase;

// ---------------------------------------------------------------- the header ---

// The flag bits a button adds to those of CPadEvent (pad_event.h).
inline constexpr uint32_t kButtonDecided = kPadEventDecided;  // kept with keepDecided
inline constexpr uint32_t kButtonFocused = 0x10;
inline constexpr uint32_t kButtonSkipped = 0x40;  // never focused by moves

class CButton : public CPadEvent {
 public:
  CButton() = default;
  ~CButton() override = default;

  // Slot 2: input that is neither a focus move nor decide or cancel (the
  // edit buttons step their value with it); true when taken.
  virtual bool HandleOtherInput() { return false; }
  // Slot 3: both state floats and the three bytes.
  virtual void Reset();
  virtual void Update() = 0;  // slot 4: lays the look out
  virtual void Draw() = 0;    // slot 5: queues it
  virtual void SetPosition(Point2D) {}  // slot 6

  // A detached button: the constructor's values and no owner.
  void ResetHeader();
  // Stores the id, clears link, owner and position, then Reset.
  void Setup(int32_t id);
  // Keeps exactly one of the disabled and enabled bits.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return (flags & kPadEventDisabled) == 0; }
  bool HasFocus() const { return (flags & kButtonFocused) != 0; }
  // Plays and clears the pending sound (Dispatch). After a decide the
  // decided bits are cleared unless `keep`, and an enabled button calls its
  // manager's notification pair.
  void Notify(bool keep);

  // Per-class state; [0] is the cover buttons' inset (0 focused, 5 not).
  float state[2] = {0.0f, 0.0f};
  CButtonManagerBase* owner = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  // Set when the focus arrives or leaves; derived buttons rebuild on it.
  uint8_t changed = 0;
  // Freezes the button's own counters while its manager is locked.
  uint8_t paused = 0;
  // Set by the manager's update pass, cleared by its draw pass.
  uint8_t updated = 0;
};

// ---------------------------------------------------------------- text button ---

inline constexpr int32_t kButtonGlyphs = 20;

// A line of up to 20 glyphs whose colour tells focus and state apart. The
// owner lays the text out into `glyphs`.
class CTxtButton : public CButton {
 public:
  void Update() override;
  void Draw() override;
  // Moves the glyphs so that the first starts at `point`; the others keep
  // their offsets to it.
  void SetPosition(Point2D point) override;

  CPrimSprt glyphs[kButtonGlyphs];
  // Dark text for light backgrounds when neither focused nor disabled.
  uint8_t dark = 0;
};

// ------------------------------------------------------------- cover buttons ---

inline constexpr float kButtonRowHeight = 52.0f;
inline constexpr int32_t kCoverButtonTicks = 12;
inline constexpr float kCoverButtonInset = 5.0f;

// A row frame that blinks while focused; `counter` restarts at every focus
// change and runs up to 12, for the looks derived buttons build on it.
class CCoverButton : public CButton {
 public:
  // Width, counter 12, a refresh pending, then CButton::Setup.
  void Setup(uint32_t width, int32_t id);
  void Update() override;
  void Draw() override;

  float width = 0.0f;
  int32_t counter = 0;
  uint8_t lastFocus = 0;
  // The next update takes the focus as it is without restarting `counter`.
  uint8_t refresh = 0;
  CPrimStretch9 frames[3];
};

// A cover button with a centred caption: the owner points `text` at its
// text, which must outlive the button's draws.
class CCoverTxtBtn : public CCoverButton {
 public:
  // The frame, then the caption laid out into the glyphs.
  void Draw() override;

  int32_t glyphCount = 0;
  const char* text = nullptr;
  CPrimSprt glyphs[kButtonGlyphs];
};

// ------------------------------------------------------------- panel button ---

inline constexpr int32_t kPanelButtonPhaseTicks = 60;

// A row frame that blinks while focused on its own 60-tick phase.
class CPanelButton : public CButton {
 public:
  void Update() override;
  void Draw() override;

  float width = 0.0f;
  int32_t phase = 0;
  CPrimStretch9 frames[3];
};
