#pragma once
// CDominyInfoWindow: the information strip across the top of the residence
// screen: the realm date, the player officer (position, name, level, land),
// the player's purse, the player's influence (name, lands, officers) with
// the player's virtue band, and, while the player serves a regular
// influence, the months left before the next council. Everything is read
// afresh from the realm records at each draw, so the strip holds no copy of
// realm data. It takes no input but cancel. Windows that need the whole
// screen hide it through the base's hidden byte.
//
// Sections: the pure decisions, the window.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// The strip does not move: its primitives sit at absolute positions from
// this origin.
inline constexpr float kInfoWindowX = 369.0f;
inline constexpr float kInfoWindowY = 49.0f;
inline constexpr float kInfoWindowWidth = 822.0f;
inline constexpr float kInfoWindowHeight = 84.0f;

// ------------------------------------------------------- the pure decisions ---

struct InfoDate {
  int32_t year = 0;
  int32_t month = 1;
};

// The date shown for a calendar's start year and month counter (1 = the
// first month): month (counter + 11) mod 12 + 1 of year start + (counter -
// 1) / 12; counter 0 stays in the start year. Without a calendar year 0,
// month 1.
InfoDate ComputeInfoDate(bool haveCalendar, int32_t startYear, int32_t monthCounter);

// The virtue band's mark: the first realm icon sheet's pictogram (5 for
// bands 0 and 1, 6 for band 2, 7 for bands 3 and 4) and the strength shown
// beside it (2 for bands 0 and 4, 1 for bands 1 and 3, 0: no digit).
struct VirtueBandMark {
  int32_t icon = 6;
  int32_t strength = 0;
};
VirtueBandMark GetVirtueBandMark(int32_t band);

// ------------------------------------------------------------- the window ---

class CDominyInfoWindow : public CDominyWindowBase {
 public:
  CDominyInfoWindow();

  // Slot 14: nothing to prepare.
  void SetUp() override {}
  // Slot 19: the window rectangle and both channels held at (0, 0), then
  // the five blocks.
  void DrawContents() override;
  bool OnCancel() override { return true; }

  // The blocks; each is queued only when the draw list has room for all
  // of its entries. Without a player officer only the date is drawn.
  void DrawInfoDateBlock();
  void DrawInfoPlayerBlock(int32_t officer, int32_t position);
  void DrawInfoPurseBlock();
  void DrawInfoInfluenceBlock(int32_t officer);
  // Only for a player of position 0..6.
  void DrawInfoCountdownBlock(int32_t position);

  struct DatePrims {
    CPrimStretch9 frame;
    CPrimFont yearLabel;
    CPrimFont year;
    CPrimFont monthLabel;
    CPrimFont month;
  };
  struct PlayerPrims {
    CPrimStretch9 plate;
    CPrimSprt position;
    CPrimFont name;
    CPrimFont level;
    CPrimSprt levelMark;
    CPrimFont land;
  };
  struct PursePrims {
    CPrimStretch9 plates[3];
    CPrimSprt pictograms[3];
    CPrimFont values[3];
  };
  struct InfluencePrims {
    CPrimStretch9 plate;
    CPrimSprt landMark;
    CPrimSprt officerMark;
    CPrimSprt virtueMark;
    CPrimFont name;
    CPrimFont lands;
    CPrimFont officers;
    CPrimFont strength;
  };
  struct CountdownPrims {
    CPrimFont label;
    CPrimFont unit;
    CPrimFont value;
  };

  DatePrims date;
  PlayerPrims player;
  PursePrims purse;
  InfluencePrims influence;
  CountdownPrims countdown;
};
