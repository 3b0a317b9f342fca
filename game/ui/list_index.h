#pragma once
// What can stand beside a generic list: the index control (a strip of
// column heads over the lines, the list's `header`) and the plate, a frame
// behind a list.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"

class CListBase;

// The list's header object: it tells its size, is placed against the list
// whenever the lines are laid out, and is stepped and drawn with it.
class CListIndexBase {
 public:
  CListIndexBase() = default;
  CListIndexBase(const CListIndexBase&) = delete;
  CListIndexBase& operator=(const CListIndexBase&) = delete;

  virtual Point2D GetSize() const = 0;  // slot 0
  virtual void Place(CListBase* list) = 0;  // slot 1
  virtual void Clear() = 0;             // slot 2
  virtual void Update() {}              // slot 3
  virtual void Draw() {}                // slot 4
  virtual ~CListIndexBase() = default;
};

inline constexpr float kListIndexHeight = 36.0f;

class CListIndexCtrl : public CListIndexBase {
 public:
  Point2D GetSize() const override { return Point2D{width, kListIndexHeight}; }
  // Over the lines: (left + 2, top - 30), as wide as the first line less 4
  // (-4 without lines).
  void Place(CListBase* list) override;
  // The placement of lists whose tab strip stands beside the index:
  // (left + 19, top - 40); the width stays.
  void PlaceBesideTabs(const CListBase* list);
  void Clear() override { width = 0.0f; }
  // The strip along the width.
  void Update() override;
  void Draw() override;

  float x = 0.0f;
  float y = 0.0f;
  void* extra = nullptr;
  float width = 0.0f;
  CPrimStretch3 strip;
};

// Nine pieces of a frame behind a list; the screen sets them up.
class CListPlate {
 public:
  void Draw();

  CPrimSprt pieces[9];
};
