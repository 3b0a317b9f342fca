#pragma once
// IStratagemGetWindow: the stratagem announcement that the life-title
// control opens when a new way of life grants a stratagem. The window
// itself (a stratagem panel with its banner) lives above the realm
// screens, so the control asks for one through
// RealmServices::createStratagemGetWindow when the control is made and
// gives it back through destroyStratagemGetWindow; without one the
// stratagem is granted unannounced. No product window implements it yet,
// so nothing installs those two members.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/dominy_window.h"

class IStratagemGetWindow {
 public:
  virtual ~IStratagemGetWindow() = default;

  // The window the control adds as its child and gives the input to.
  virtual CUIWindow* Window() = 0;
  // Its origin (and the animation's).
  virtual void Place(float x, float y) = 0;
  // Who hears its result codes (1 on decide).
  virtual void SetListener(void* target, DominyEventHandler handler) = 0;
  // Shows stratagem `stratagem` in style 9 and opens (kind 0).
  virtual void Show(int32_t stratagem) = 0;
  // Closes it (kind 13).
  virtual void Close() = 0;
  // Whether it is shown: opening, open or closing.
  virtual bool IsShown() const = 0;
};
