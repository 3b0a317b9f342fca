#pragma once
// CLandMap: the realm's map of the 24 lands as a window, with the land
// under its cursor highlighted. Built so far in the form the free battle's
// land choice drives: the owner points the cursor at a land and switches
// the highlight; the map keeps its highlight set on that land. Colours,
// markers, routes and the drawing come with the realm's strategy screens.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"

inline constexpr int32_t kLandMapLands = 24;
inline constexpr int32_t kLandMapBlinkTicks = 60;

// What the map shows; the owners fill it through the map's fields.
struct LandMapViewData {
  // The land the cursor is drawn on, -1 none.
  int32_t cursorLandToDraw = -1;
  // Bit i: land i is highlighted.
  uint32_t highlightLands = 0;
  int32_t blinkCounter = 0;
  uint8_t scalePercent = 100;
  uint8_t showMarkers = 0;
  uint8_t showLegend = 0;
  uint8_t showArrows = 0;
  uint8_t showHighlight = 1;
};

// Cursor none, no land highlighted, scale 100, markers and arrows off,
// highlight on; the legend flag is the map's set-up's to set.
void InitLandMapViewData(LandMapViewData* view);

class CLandMap : public CDominyWindowBase {
 public:
  CLandMap();

  // Slot 14: cursor on land 0, large layout, blinking, cursor shown, the
  // view data re-initialised with markers and legend shown, display mode.
  void SetUp() override;
  // Slot 18: the blink, then in highlight mode 0 the highlight set holds
  // just the cursor land (nothing for -1), and the cursor is drawn in
  // selection mode only.
  void OnUpdate() override;
  bool OnCancel() override { return true; }
  // The cursor to the land's neighbour in that direction (the land side
  // record's up, down, left and right bytes); true, with the blink
  // restarted, only when it lands on another land 0..23.
  bool OnUp(bool) override { return MoveCursor(0); }
  bool OnDown(bool) override { return MoveCursor(1); }
  bool OnLeft(bool) override { return MoveCursor(2); }
  bool OnRight(bool) override { return MoveCursor(3); }
  // A fresh press while `padBit20Enabled`; never on the auto-repeat.
  bool OnButton20(bool fresh) override { return padBit20Enabled != 0 && fresh; }

  // 0 display only, 1 selection, 2 power view.
  int32_t mode = 0;
  // 0: the highlight follows the cursor land; otherwise the owner keeps it.
  int32_t highlightMode = 0;
  int32_t trendMode = 0;
  // -1..23.
  int32_t cursorLand = 0;
  int32_t blinkCounter = 0;
  uint8_t largeMap = 1;
  uint8_t keepColours = 0;
  uint8_t padBit3Enabled = 0;
  uint8_t blinkEnabled = 0;
  uint8_t cursorShown = 1;
  LandMapViewData view;
  uint8_t padBit20Enabled = 0;
  uint8_t markAdjacentToPlayer = 0;

 private:
  bool MoveCursor(int32_t direction);
};

// Every land in (or out of) the highlight set.
void SetLandMaskAll(CLandMap* map, bool on);
