#pragma once
// The items page beside a land map: the two equipment items and four
// stratagems a land offers, which the owner sets (from the land's side
// record). CDominyRegionInfoWindow_C draws it at its fixed place beside
// the land-selection maps and consumes decide and cancel;
// CDominyLandInfoCWindow holds the same values and draws nothing.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/realm/strategy/region_info_base.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kRegionInfoCX = 97.0f;
inline constexpr float kRegionInfoCY = 376.0f;
inline constexpr float kRegionItemsWidth = 424.0f;
inline constexpr float kRegionItemsHeight = 248.0f;
inline constexpr int32_t kRegionItemSlots = 2;
inline constexpr int32_t kRegionStratagemSlots = 4;
inline constexpr int32_t kRegionItemRows = kRegionItemSlots + kRegionStratagemSlots;
// Items with a row of their own (the names run further).
inline constexpr int32_t kRegionShownItems = 46;

struct RegionItemRowPrims {
  CPrimSprt icon;
  CPrimFont name;
  CPrimFont tag;
  CPrimFont label;
  CPrimFont number;
};

// The page's primitives in draw order; queued as one range.
struct LandInfoCPrims {
  CPrimStretch9 frame;
  CPrimStretch9 panel;
  CPrimSprt separators[kRegionItemRows];
  CPrimFont title;
  RegionItemRowPrims rows[kRegionItemRows];
};

// The ids and codes the items page shows; every id -1 (none) at first.
struct RegionItemsData {
  int32_t items[kRegionItemSlots] = {-1, -1};
  int32_t stratagems[kRegionStratagemSlots] = {-1, -1, -1, -1};
  int32_t stratagemIcons[kRegionStratagemSlots] = {};

  // An index past the slots writes slot 0.
  void SetItem(int32_t index, int32_t id);
  void SetStratagem(int32_t index, int32_t id);
  void SetStratagemIcon(int32_t index, int32_t code);
};

// The items page of land `land` from its side record: its two equipment
// items, its four stratagems and each stratagem's icon code (255 for an
// id outside 0..127). Every id -1 for a land without a side record.
void FillRegionItems(RegionItemsData* data, int32_t land);

// Lays out the items page at `origin` and queues it whole (nothing when
// the draw list is full).
void DrawRegionItemsContents(LandInfoCPrims* prims, Point2D origin, const RegionItemsData& data);
// Every primitive of the page back to its empty state: the tear-down of a
// window that embeds the page. Nothing for null.
void ReleaseLandInfoCPrims(LandInfoCPrims* prims);

class CDominyLandInfoCWindow : public CDominyWindowBase {
 public:
  ~CDominyLandInfoCWindow() override { ReleaseLandInfoCPrims(&prims); }
  void DrawContents() override {}

  RegionItemsData data;
  LandInfoCPrims prims;
};

class CDominyRegionInfoWindow_C : public CDominyRegionWindowBase {
 public:
  CDominyRegionInfoWindow_C() : CDominyRegionWindowBase(kRegionInfoCX, kRegionInfoCY) {}
  ~CDominyRegionInfoWindow_C() override { ReleaseLandInfoCPrims(&prims); }

  void DrawContents() override;

  RegionItemsData data;
  LandInfoCPrims prims;
};
