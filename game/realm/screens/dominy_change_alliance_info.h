#pragma once
// CDominyChangeAllianceInfo: the turn start's notices of the alliances
// with the player's influence that have just run out, one notice per
// influence: the land map with that influence's lands lit and a message in
// the current frame's message window. The turn start fills the list and
// gives the control the focus; each answered message closes the map and
// shows the next notice, and after the last the control calls its accept
// listener.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

inline constexpr int32_t kAllianceNoticeCapacity = 40;
inline constexpr float kAllianceMapX = 364.0f;
inline constexpr float kAllianceMapY = 100.0f;
// The notice's text: the influence's name in a row of the system texts.
inline constexpr int32_t kAllianceNoticeText = 2254;
inline constexpr int32_t kAllianceNoticeTextBytes = 512;

class CDominyChangeAllianceInfo : public CCtrlWindow {
 public:
  CDominyChangeAllianceInfo();
  CDominyChangeAllianceInfo(const CDominyChangeAllianceInfo&) = delete;
  CDominyChangeAllianceInfo& operator=(const CDominyChangeAllianceInfo&) = delete;

  // Slot 14: the land map set up and added as a window (once), at
  // (364, 100) in its rectangle and both channels.
  void SetUp() override;

  // The list replaced by the first `n` (at most 40) of `ids`; the
  // notices start again from its first entry.
  void SetList(const int32_t* ids, int32_t n);
  // The next notice of the list: the map lit with the lands whose holder
  // serves that influence and opened, the message opened with this
  // control's answer callback. Entries outside 0..39 are passed over.
  // False, with nothing shown, once the list is exhausted.
  bool ShowNextNotice();
  // The message's callback: the map closed (13), then the next notice, or
  // the accept listener after the last.
  static void OnNoticeAnswered(void* control);

  CLandMap landMap;
  int32_t count = 0;
  int32_t next = 0;
  int32_t influences[kAllianceNoticeCapacity];
  // The shown notice's text: the message window reads it back, so it
  // lives as long as the control.
  char noticeText[kAllianceNoticeTextBytes] = {};
};
