#pragma once
// The banner designer's keyboard: the software keyboard in its
// one-character input kind. Opening clears its text; the keyboard's
// confirm hands the typed text to the owner, its cancel hands a null
// text (the flag text stays as it was).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/ui/keyboard_win.h"
#include "game/ui/window.h"

// The keyboard's input kind of one character (3 bytes with the zero).
inline constexpr int32_t kEditFlagKeyboardKind = 1;

class CEditFlagStringCtrl : public CCtrlWindow {
 public:
  using EndedCallback = void (*)(void* owner, const char* typed);

  // Slot 14: the keyboard set to the one-character kind, registered, and
  // its end reported here.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero clears the keyboard's text and opens it with
  // the input; zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;

  // The keyboard ended: confirmed with its text, or cancelled (null).
  void OnKeyboardEnded();

  CKeyboardCtrl keyboard;
  void* owner = nullptr;
  EndedCallback onEnded = nullptr;
};
