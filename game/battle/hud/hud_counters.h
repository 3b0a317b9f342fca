#pragma once
// The HUD's small per-player records beside its primitive groups: lagging
// gauges, flag timers, the count-down displays, the panel layout of a
// player view and the player HUD records, with their per-frame steps and
// set-up; and placing a sprite from a sheet record. Every step advances by
// the frame's ticks and every count-down stops at 0.
//
// Sections: gauges and timers, count-down displays, panel layout, player
// HUD records, sheet sprites, side lists.

#include <cstdint>

#include "game/battle/sim/key_list.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim.h"
#include "game/ui/sprite_sheet.h"

class CPrimSprt;

// ------------------------------------------------------- gauges and timers ---

// Two phase counters run modulo this.
inline constexpr int32_t kLaggingGaugePhases = 12;

// A gauge whose drop shows for a while: `lag` holds what the shown value
// lost and drains by two a tick.
struct LaggingGauge {
  int32_t shownValue = 0;
  int32_t newValue = 0;
  int32_t lag = 0;
  int32_t phases[2] = {};
};
// A changed value adds shown - new to the lag (a rise lowers it, not below
// 0); a positive lag drains by 2 x ticks, not below 0; the shown value
// takes the new one and both phases advance by `ticks` modulo 12.
void StepLaggingGauge(LaggingGauge* gauge, int32_t ticks);

inline constexpr int32_t kFlagTimerCount = 6;
struct FlagTimers {
  uint16_t count[kFlagTimerCount] = {};
  uint8_t active[kFlagTimerCount] = {};
};
// Each active timer counts down by `ticks`; at 0 it goes inactive.
void StepFlagTimers(FlagTimers* timers, int32_t ticks);

// ------------------------------------------------------ count-down displays ---

inline constexpr int32_t kCountDownDisplays = 3;
struct CountDownDisplay {
  int32_t value = 0;
  uint8_t visible = 0;
  uint8_t highlight = 0;
};
struct CountDownDisplays {
  CountDownDisplay entries[kCountDownDisplays];
};
// From the three count-down words of the battle's stratagems: a word of -1
// or 0 hides its entry (value 0); any other word shows its value,
// highlighted below 6 and on every multiple of 30.
void SetCountDownDisplays(CountDownDisplays* displays, const int32_t words[kCountDownDisplays]);

// ----------------------------------------------------------- panel layout ---

struct PanelLayout {
  int32_t player = 0;
  float panelWidth = 0.0f;
  float scaledWidth = 0.0f;
  // The sheet record's size and texture place.
  float sheetWidth = 0.0f, sheetHeight = 0.0f;
  float sheetX = 0.0f, sheetY = 0.0f;
  float panelX = 0.0f, panelY = 0.0f;
};
// The width and its copy at the HUD scale, the record's size and place; the
// panel centred under the radar at x 1049, its top 81 plus 317 a player
// (310 in split view).
void SetPanelLayout(PanelLayout* panel, float width, const SpriteSheetRecord& record, bool splitView);

// -------------------------------------------------------- player HUD records ---

inline constexpr int32_t kPlayerHuds = 2;
inline constexpr int32_t kPlayerHudBlocks = 3;
inline constexpr int32_t kPlayerHudColours = 6;
inline constexpr int32_t kPlayerHudNoPerson = 2270;

struct PlayerHudMarker {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  int32_t heightWord = 0;
  uint8_t flag = 0;
};
struct PlayerHudBlock {
  int32_t person = kPlayerHudNoPerson;
  int32_t mode = 3;
  int32_t words[2] = {};
  PlayerHudMarker markers[2];
  PrimColor colours[kPlayerHudColours];
};
struct PlayerHudRecord {
  int32_t words[5] = {};
  int32_t pending = 0;
  PlayerHudBlock blocks[kPlayerHudBlocks];
};
// Each block: no person (2,270), mode 3, its words 0, both markers 320 x 4
// at (width, height) of the HUD sheet's default record with height word 52
// and the flag set, and its six colours the battle's second colour.
void InitPlayerHudBlocks(PlayerHudRecord* record);
// The first five words and the pending word cleared, then the blocks.
void ResetPlayerHud(PlayerHudRecord* record);
// Both players' records that exist (the HUD table's).
void ResetAllPlayerHuds();

// ---------------------------------------------------------- sheet sprites ---

// The sprite takes the texture the record names in `context` (none for an
// index past the context's count) and the record's texture rectangle; it
// spans from `position` to position + (extent, record height) when
// `vertical`, else position + (record width, extent).
void PlaceSheetSprite(CPrimSprt* sprite, const hxgl::CDX9TexContext* context, const SpriteSheetRecord& record,
                      Point2D position, float extent, bool vertical);

// -------------------------------------------------------------- side lists ---

// A HUD record's two sorted key lists (key_list.h).
struct HudSideLists {
  KeyList lists[2];
};
// The key inserted into the first or the second list; its position, or -1
// when that list is full (or there is no record).
int32_t AddKeyToSideList(uint32_t key, HudSideLists* record, bool first);
