#pragma once
// CDominyCommandAppointmentLandSel: where a member post's new holder
// governs. The map offers the lands his land states (the prefect
// window's) do not mark foreign, starting on the player's land, and
// reports every decide (1) for the owner to check, cancel 2, pad bits
// 20, 23 and 3 as 3, 4 and 11, and the moves 13..16.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/data/state/land_record.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_info_c_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

inline constexpr float kAppointLandMapX = 632.0f;
inline constexpr float kAppointLandMapY = 166.0f;
inline constexpr float kAppointLandMapWidth = 552.0f;
inline constexpr float kAppointLandMapHeight = 436.0f;
inline constexpr int32_t kAppointLandMapOpenKind = 6;
inline constexpr int32_t kAppointLandMapCloseKind = 19;
inline constexpr int32_t kAppointLandHelp = 262;
inline constexpr int32_t kAppointLandHelpText = 2641;

class CDominyCommandAppointmentLandSel : public CCtrlWindow {
 public:
  // The scenario editor's map without pad bit 0: every decide taken,
  // silently; pad bits 23 and 20 a fresh press, pad bit 3 always.
  class CAppointLandMap : public CEditScenarioLandMap {
   public:
    bool OnPadBit0() override { return false; }
  };

  // Slot 14: the map and both region pages set up and added; the map in
  // selection mode and placed.
  void SetUp() override;
  // Slot 15: the region pages leave the children.
  void TearDown() override;
  // Slot 9: with `open`, the placed officer's land and the holders kept,
  // the cursor on the player's land, the targets from the land states,
  // the map and both region pages opened (the pages on the cursor land),
  // the map with the input and reporting to the listener, help 262 and
  // the help line's text 2641 shown. Without, map, pages and help closed.
  void Open(int32_t open, int32_t, int32_t) override;
  // The map's listener.
  void SetListener(void* target, DominyEventHandler handler);

  CAppointLandMap map;
  CDominyRegionInfoWindow_A regionA;
  CDominyRegionInfoWindow_C regionC;
  CSubStrKeyHelpMessageWindow* help = nullptr;
  int32_t placedOfficer = -1;
  // The prefect window's land states, read at each opening.
  const int32_t* landStates = nullptr;
  int32_t placedLand = -1;
  int32_t holders[kLandCount] = {};
  void* listenerTarget = nullptr;
  DominyEventHandler listenerHandler = nullptr;
};
