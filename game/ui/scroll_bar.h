#pragma once
// The scroll bar beside a generic list: a track and a thumb laid out from
// the list's position each time it is drawn. The owning list writes the
// geometry (position, length) and the numbers (total, visible, thumb).

#include <cstdint>

#include "game/ui/prim_stretch3.h"

class CScrollBarBase {
 public:
  CScrollBarBase() = default;
  CScrollBarBase(const CScrollBarBase&) = delete;
  CScrollBarBase& operator=(const CScrollBarBase&) = delete;

  virtual void UpdateHook() {}  // slot 0
  virtual void Draw() {}        // slot 1
  virtual ~CScrollBarBase() = default;
};

class CScrollBar : public CScrollBarBase {
 public:
  // Lays the track and the thumb out (SetupScrollBar) and queues both.
  void Draw() override;

  CPrimStretch3 bars[2];
  float x = 0.0f;
  float y = 0.0f;
  uint32_t total = 0;
  uint32_t visible = 0;
  float length = 16.0f;
  // The first entry shown, in entries; fractional while the list scrolls.
  float thumb = 0.0f;
};
