#pragma once
// The land page beside a land map: who holds the land (with the capital or
// residence mark), its trend and band, its three land values, its two
// features and the influence that targets it. CDominyLandInfoAWindow is
// the page the damage-prediction and invasion windows place themselves;
// CDominyRegionInfoWindow_A is the same page at its fixed place beside the
// land-selection maps, which consumes decide and cancel.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/realm/strategy/region_info_base.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kLandInfoWidth = 424.0f;
inline constexpr float kLandInfoHeight = 244.0f;
inline constexpr float kRegionInfoAX = 97.0f;
inline constexpr float kRegionInfoAY = 136.0f;
inline constexpr int32_t kLandInfoLabels = 5;
inline constexpr int32_t kLandInfoSeparators = 4;

// The page's primitives in draw order; queued as one range.
struct LandInfoAPrims {
  CPrimStretch9 frame;
  CPrimStretch9 panel;
  CPrimSprt separators[kLandInfoSeparators];
  CPrimStretch9 featureBoxes[2];
  CPrimFont landName;
  CPrimSprt homeMark;
  CPrimSprt trendMark;
  CPrimSprt bandIcon;
  CPrimFont bandNumber;
  CPrimFont labels[kLandInfoLabels];
  CPrimFont holderName;
  CPrimSprt valueIcons[3];
  CPrimFont values[3];
  CPrimFont features[2];
  CPrimFont influenceRows[2];
};

// Lays out land `land`'s page at `origin` and queues it whole (nothing
// when the draw list is full). A land outside 0..23 lays out and queues
// nothing.
void DrawLandInfoContents(LandInfoAPrims* prims, Point2D origin, int32_t land);
// Every primitive of the page back to its empty state: the tear-down of a
// window that embeds the page. Nothing for null.
void ReleaseLandInfoAPrims(LandInfoAPrims* prims);

class CDominyLandInfoAWindow : public CDominyWindowBase {
 public:
  ~CDominyLandInfoAWindow() override { ReleaseLandInfoAPrims(&prims); }
  void DrawContents() override;

  // 0..23 selects a land; anything else shows none.
  void SetLand(int32_t shown) { land = shown; }

  int32_t land = -1;
  LandInfoAPrims prims;
};

class CDominyRegionInfoWindow_A : public CDominyRegionWindowBase {
 public:
  CDominyRegionInfoWindow_A() : CDominyRegionWindowBase(kRegionInfoAX, kRegionInfoAY) {}
  ~CDominyRegionInfoWindow_A() override { ReleaseLandInfoAPrims(&prims); }

  void DrawContents() override;

  void SetLand(int32_t shown) { land = shown; }

  int32_t land = -1;
  LandInfoAPrims prims;
};
