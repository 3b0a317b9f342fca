#pragma once
// The aftermath of a realm battle: up to three items the result screen
// presents after the result windows, each a message, a message over the
// land map with marked lands, or a strategy event; and the control that
// shows the message items (CDominyBattleResultInfoCtrl).
//
// Threads: the thread that steps the result screen or the residence.

#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

// ---------------------------------------------------------------- the items ---

inline constexpr int32_t kAftermathItems = 3;
inline constexpr int32_t kAftermathTextBytes = 1024;
inline constexpr int32_t kAftermathItemNone = -1;
inline constexpr int32_t kAftermathItemMessage = 0;
inline constexpr int32_t kAftermathItemMapMessage = 1;
inline constexpr int32_t kAftermathItemEvent = 2;

struct BattleAftermathItems {
  char texts[kAftermathItems][kAftermathTextBytes];
  // Byte i of land l: land l is marked for item i.
  uint8_t landMarks[kLandMapLands][kAftermathItems];
  // Strategy-event id, then three parameter words.
  int32_t events[kAftermathItems][4];
  int32_t kinds[kAftermathItems];
};

// The process-wide record.
BattleAftermathItems* GetBattleAftermathItems();
// Every item none, every text empty, no land marked.
void ClearBattleAftermathItems(BattleAftermathItems* items);

// ---------------------------------------------------------- the info control ---

enum BattleResultInfoState : int32_t {
  kResultInfoIdle = -1,
  kResultInfoStart = 0,
  kResultInfoShowing = 1,
  kResultInfoClosed = 2,
};

class CDominyBattleResultInfoCtrl : public CCtrlWindow {
 public:
  // Slot 14: the land map set up, added as the child and placed.
  void SetUp() override;
  // Slot 17: the info steps: state 0 opens the first message item (a map
  // message with every land of the map shown and its marked lands lit) and
  // marks it done, 2 goes back to idle.
  void OnUpdate() override;

  CLandMap landMap;
  // The colour shown per land: the colour of the holder's influence, -1
  // none.
  int32_t landColours[kLandMapLands] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t highlightLands = 0;
  int32_t state = kResultInfoIdle;
};

// The message's close: state 2; after a map message the map goes away.
void OnResultInfoMessageClosed(void* ctrl);
void OnResultInfoMapMessageClosed(void* ctrl);
