#pragma once
// CInfoMissionWin: the info menu's mission command. Three panels open
// together over the paused battle: the member bonuses, the base
// information and the running battle's missions (up to four, by ascending
// time, with their time, text and status). The command has no cursor: it
// shows, and goes back on cancel or leaves the menu on the pause button.
// The menu builds it and sets it up with its other commands; no command
// of the top menu opens it.
//
// Sections: the missions as the panel reads them, the panels, the
// command.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct BattleMissionEntry;

// ---------------------------------------------- the missions as read here ---

inline constexpr int32_t kMissionPanelSlots = 4;
// A mission slot that shows nothing.
inline constexpr int32_t kMissionSlotEmpty = 4;
// Times from this many ticks on (100 minutes) show "--".
inline constexpr int32_t kMissionTimeShownLimit = 360000;

// A mission as the panel reads it: valid while the key is 0..31; state 0
// empty, 1 hidden, 2 running, 3 and 4 finished; phase 0 not started, 1
// running, 2 ended; the time in ticks.
struct MissionPanelEntry {
  int32_t key = -1;
  uint8_t state = 0;
  int32_t phase = 0;
  int32_t time = 0;
};

// The battle's mission `entry` as the panel reads it: the kind is the
// key (-1, invalid, for a kind that names no mission); running gives state 2 and phase 1, achieved state 3 and phase 2,
// failed state 4 and phase 2; any other state an empty entry; the time is
// the time limit in ticks (capped at the largest 32-bit value).
MissionPanelEntry ReadMissionPanelEntry(const BattleMissionEntry& entry);
// The four missions of the running battle; every entry empty without a
// battle data block.
void ReadBattleMissions(MissionPanelEntry out[kMissionPanelSlots]);

bool IsMissionEntryValid(const MissionPanelEntry& entry);
// -1 invalid; 0 running (state 2, phase 1); 1 state 3 and phase 2; 2
// state 4 and phase 2; -1 for anything else. -1 for an index outside 0..3.
int32_t GetMissionStatus(const MissionPanelEntry entries[kMissionPanelSlots], int32_t index);
// The comb sort's swap test on two slots: true when `a` must follow `b`.
// An empty slot or an invalid entry counts as the largest time.
bool CompareMissionTime(const MissionPanelEntry entries[kMissionPanelSlots], int32_t a, int32_t b);

// The panel's three figures of a time: minutes (capped at 99), seconds
// and hundredths, two digits each; all three "--" for an invalid entry or a
// time of 360,000 ticks or more (or below 0).
struct MissionTimeFigures {
  char minutes[8];
  char seconds[8];
  char hundredths[8];
};
MissionTimeFigures FormatMissionTime(const MissionPanelEntry& entry);
// The same three figures of any time in ticks ("--" below 0 or from
// 360,000 on); the battle history lines show their times with them too.
MissionTimeFigures FormatTimeFigures(int64_t time);

// A member bonus id 0..8 and its status: 0, except id 5, whose status is
// 2 once the battle's frame counter is above 7,200 ticks. -1 for another id.
inline constexpr int32_t kMemberBonusIds = 9;
int32_t GetMemberBonusStatus(int32_t bonus);

// The status icon of a mission or bonus row at (x, y): one mark-sheet
// entry for each status 0, 1 and 2; hidden for any other value.
void DrawMissionStatusIcon(CPrimSprt* icon, int32_t status, float x, float y);

// -------------------------------------------------------------- the panels ---

inline constexpr int32_t kPanelStyleDefault = 3;

// The panels' common part: the position, the transition style word with
// its companion, and their opening and closing.
class CInfoMissionPanel : public CPartWindow {
 public:
  // Slot 9: with the immediate flag straight to open (or closed);
  // otherwise a 12-tick opening (8-tick closing) unless one runs already.
  virtual void OpenPanel(int32_t open, int32_t immediate);
  // Slot 13.
  virtual void SetUpPanel() {}

  float x = 0.0f;
  float y = 0.0f;
  int32_t style = kPanelStyleDefault;
  int32_t styleCompanion = 0;

 protected:
  // The slide of the panel's opening and closing.
  int32_t openMotion = 2;
  int32_t closeMotion = 3;
};

// The frame and inner panel every panel draws first.
struct MissionPanelFrame {
  CPrimStretch9 frame;
  CPrimStretch9 inner;
};

// The rows a list panel draws (four missions, three bonuses), 70 pixels
// apart.
inline constexpr int32_t kMissionPanelRows = 4;
struct MissionPanelRow {
  CPrimSprt separator;
  CPrimFont time;
  CPrimFont text;
  CPrimSprt icon;
};

class CMissionInfoDetail : public CInfoMissionPanel {
 public:
  CMissionInfoDetail() {
    openMotion = 4;
    closeMotion = 5;
  }
  // Collects the missions on every opening.
  void OpenPanel(int32_t open, int32_t immediate) override;
  void Prepare() override;
  void QueueContents() override;

  // CollectActiveMissions over the battle's missions.
  void CollectActiveMissions();
  // Every entry that is valid, neither empty nor hidden and started, in
  // entry order, then sorted by ascending time when two or more.
  void CollectActiveMissions(const MissionPanelEntry entries[kMissionPanelSlots]);
  // The frame's height: 178 for one mission, 70 more per further one.
  float FrameHeight() const;

  int32_t count = 0;
  int32_t slots[kMissionPanelSlots] = {kMissionSlotEmpty, kMissionSlotEmpty, kMissionSlotEmpty,
                                       kMissionSlotEmpty};
  // What the last collection read, which the drawing shows.
  MissionPanelEntry entries[kMissionPanelSlots];

  MissionPanelFrame frame;
  CPrimFont header;
  MissionPanelRow rows[kMissionPanelRows];
};

inline constexpr int32_t kMemberBonusSlots = 3;
inline constexpr int32_t kMemberBonusEmpty = 9;

class CMemberBonusDetail : public CInfoMissionPanel {
 public:
  // The three slots empty again on every opening and on set-up.
  void OpenPanel(int32_t open, int32_t immediate) override;
  void SetUpPanel() override { ClearSlots(); }
  void Prepare() override;
  void QueueContents() override;
  void ClearSlots();

  int32_t slots[kMemberBonusSlots] = {kMemberBonusEmpty, kMemberBonusEmpty, kMemberBonusEmpty};

  MissionPanelFrame frame;
  CPrimFont header;
  MissionPanelRow rows[kMemberBonusSlots];
};

class CBaseInfoDetail : public CInfoMissionPanel {
 public:
  void Prepare() override;
  void QueueContents() override;

  MissionPanelFrame frame;
  CPrimFont header;
  CPrimSprt separators[2];
  // Per row: the two labels, the two-figure text and the one figure.
  struct Row {
    CPrimFont leftLabel;
    CPrimFont rightLabel;
    CPrimFont pair;
    CPrimFont figure;
  } rows[2];
};

// ------------------------------------------------------------- the command ---

class CInfoMissionWin : public CIMSubMenu {
 public:
  // Slot 1: the opening ends once no panel moves, and so does the closing.
  void Update() override;
  void Draw() override;
  // Slot 4: any panel moving, else the base's answer.
  bool IsInTransition() override;
  // Slot 6: cancel goes back to the top menu, the pause button (trigger
  // bit 8) leaves the whole menu, or goes back before the battle begins.
  bool Input() override;
  // Slot 9: see the source.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 10: with `take`, the frame's message window for owner `owner`;
  // without, the message released.
  void OnMessageState(int32_t take, int32_t owner) override;
  // Slot 13: closed, finished panels reset and set up, positions stored,
  // the windows chained (command, bonuses, bases, missions).
  void SetUp() override;
  // Slot 14: every panel's style word, and its companion word: 0 with
  // `first` (2 with `second` too), else 1 (3 with `second`).
  void ResetPanels(int32_t style, bool first, bool second);

  CMemberBonusDetail memberBonus;
  CBaseInfoDetail baseInfo;
  CMissionInfoDetail missions;

 private:
  CInfoMissionPanel* Panels(int32_t i);
};
