#pragma once
// IOfficerDetailPanel: the info menu's officer detail panel as the realm's
// information windows show it beside their officer lists. The panel lives
// in the library above the realm screens, so a window asks for one
// through RealmServices::createOfficerDetailPanel at its set-up and gives
// it back through destroyOfficerDetailPanel when it goes; without one the
// window runs its list alone.
//
// Threads: the thread that steps the screen.

#include <cstdint>

class CDominyWindowBase;

class IOfficerDetailPanel {
 public:
  virtual ~IOfficerDetailPanel() = default;

  // The panel window, which the owner places, opens, closes, steps and
  // draws; never null.
  virtual CDominyWindowBase* Window() = 0;
  // The panel on `officer` with its pad word `pad` and its mode word
  // `mode`; an officer outside 0..2102 leaves the panel on the officer it
  // showed (the words are still taken).
  virtual void ShowOfficer(int32_t officer, int32_t pad, int32_t mode) = 0;
};
