#pragma once
// HudObjectTable: the battle HUD's elements, one pointer per element and
// two for the per-view ones (index = view: view 0 is player 1, view 1
// player 2). Every element is made on the program heap (16-byte aligned)
// at scene entry and freed at scene exit; a missing element (null) is
// skipped by every operation. The notice banners and the timer window are
// made and freed through their own operations (HudElementOps).

#include <cstdint>

#include "game/battle/hud/action_palette.h"
#include "game/battle/hud/action_prompt.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/count_display.h"
#include "game/battle/hud/fade_timers.h"
#include "game/battle/hud/fading_sprite.h"
#include "game/battle/hud/focus_sprite.h"
#include "game/battle/hud/hud_counters.h"
#include "game/battle/hud/ko_counter.h"
#include "game/battle/hud/large_overlay.h"
#include "game/battle/hud/mini_map.h"
#include "game/battle/hud/name_plate_area.h"
#include "game/battle/hud/number_box.h"
#include "game/battle/hud/portrait_slots.h"
#include "game/battle/hud/pulsing_prompt.h"
#include "game/battle/hud/radar.h"
#include "game/battle/hud/result_boxes.h"
#include "game/battle/hud/scene_block.h"
#include "game/battle/hud/score_counter.h"
#include "game/battle/hud/slider_marker.h"
#include "game/battle/hud/sliding_panel.h"
#include "game/battle/hud/status_panel.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/battle/hud/three_slot_strip.h"
#include "game/battle/hud/timed_banner.h"
#include "game/battle/hud/title_box.h"
#include "game/battle/hud/title_wipe.h"
#include "game/battle/hud/unit_panel.h"

class CNoticeWin;
struct BattleMessageWindow;
struct BattleTimerWindow;
struct HudTargetPart;

inline constexpr int32_t kHudViews = 2;

struct HudObjectTable {
  StatusPanel* statusPanels[kHudViews] = {};
  UnitPanel* unitPanels[kHudViews] = {};
  ScoreCounter* scoreCounters[kHudViews] = {};
  CountDisplay* countDisplays[kHudViews] = {};
  ActionPrompt* actionPrompts[kHudViews] = {};
  SliderMarker* sliderMarkers[kHudViews] = {};
  TitleBox* titleBoxes[kHudViews] = {};
  NumberBox* numberBoxes[kHudViews] = {};
  FadingSprite* fadingSprites[kHudViews] = {};
  ThreeSlotStrip* threeSlotStrips[kHudViews] = {};
  TimedBanner* timedBanners[kHudViews] = {};
  CNoticeWin* noticeBanners[kHudViews] = {};
  BattleTimerWindow* timerWindow = nullptr;
  // One per side.
  TalkLineWindow* talkLineWindows[2] = {};
  // The words of the event script's message lines, which show in the
  // talk-line windows.
  BattleMessageWindow* messageWindow = nullptr;
  TitleWipe* titleWipe = nullptr;
  SlidingPanel* slidingPanel = nullptr;
  LargeOverlay* largeOverlay = nullptr;
  MiniMapManager* miniMapManager = nullptr;
  MiniMap* miniMaps[kHudViews] = {};
  NamePlateWorkArea* namePlateAreas[kHudViews] = {};
  FocusSprite* focusSprites[kHudViews] = {};
  FadeTimers* fadeTimers[kHudViews] = {};
  ResultBoxes* resultBoxes = nullptr;
  PulsingPrompt* pulsingPrompt = nullptr;
  PortraitSlots* portraitSlots = nullptr;
  HudSceneBlock* sceneBlock = nullptr;
  // The battle map window: one for the scene, drawn on each view's layer
  // and stepped once a frame by the HUD update.
  CInfoMap* infoMap = nullptr;
  // Each player's KO counter (with its milestone) and combo counter, and
  // the radars with the renderer they share (index = player).
  KoCounter* koCounters[kHudViews] = {};
  ComboCounter* comboCounters[kHudViews] = {};
  RadarRenderer* radarRenderer = nullptr;
  Radar* radars[kHudViews] = {};
  // The players' HUD records and the stratagems' count-down displays
  // (hud_counters.h).
  PlayerHudRecord* playerHuds[kPlayerHuds] = {};
  CountDownDisplays* countDownDisplays = nullptr;
  // The start targets' markers and the views' target panel flags.
  HudTargetPart* targetPart = nullptr;
  // Each view's action palette.
  ActionPalette actionPalettes[kHudViews];
};

// The process-wide table, or null outside a battle scene.
HudObjectTable* GetHudObjectTable();
// The table's talk-line window of talk side `side` (its low bit); null
// without the table or the window.
TalkLineWindow* GetTalkLineWindow(int32_t side);
// Makes the table and every element (scene entry). An element the program
// heap has no room for stays null; the rest are made. False only when the
// table itself cannot be made. A table that exists is kept.
bool AllocHudParts();
// Frees every element (the notice banners and timer window through their
// operations) and the table (scene exit); the portraits are released
// first. Nothing without a table.
void ReleaseHudParts();
