#pragma once
// The diplomacy command: a mission from the player's side to another
// influence in one of four modes (kinds 10..13: alliance, a requested
// attack, tribute, submission). Its controller plays the mission as
// strategy events (the envoy's report, or the player's own talk with an
// optional gift chosen in the diplomacy window), rolls the success and
// hands back to the command, which applies the mode's result to the two
// influences, shows it on the land map and then runs the usual success
// effects. The cost is paid when the mission starts.
//
// Sections: the tables, the step look-ups, the controller, the command,
// the results.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/screens/dominy_diplomacy_ctrl_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

inline constexpr int32_t kCommandKindDiplomacyFirst = 10;
inline constexpr int32_t kCommandKindDiplomacyLast = 13;
inline constexpr int32_t kDiplomacyModes = 4;
inline constexpr int32_t kDiplomacyNoEvent = 577;
inline constexpr int32_t kDiplomacyNameBytes = 64;
// Where the controller window and the land map stand.
inline constexpr float kDiplomacyWindowX = 364.0f;
inline constexpr float kDiplomacyWindowY = 100.0f;
// Realm parameter rows: the alliance term of a made alliance and the
// tribute in percent of the target's purse (both in thousandths).
inline constexpr int32_t kParamAllianceTerm = 6;
inline constexpr int32_t kParamTributePercent = 7;
// The success messages of modes 0..3 (system text rows).
inline constexpr int32_t kDiplomacySuccessText[kDiplomacyModes] = {2287, 2289, 2290, 2291};

// ------------------------------------------------------------------ the tables
// The envoy's report event of `mode` 0..3 by outcome; 577 for another mode.
int32_t DiplomacyEnvoyEvent(int32_t mode, bool success);
// The talk class of a mode and gift class: modes 0, 1 and 3 give 0, 1, 1,
// 2, 2, 0 for classes 0..5; mode 2 gives 0, -1, 1, 2, 2, 0. -1 outside.
int32_t DiplomacyTalkClass(int32_t mode, int32_t giftClass);
// The gift's event of talk class 0..2 (449, 450, 454); 577 outside.
int32_t DiplomacyGiftEvent(int32_t talkClass);
// The talk event of talk class 0..2 by outcome; 577 outside.
int32_t DiplomacyTalkEvent(int32_t talkClass, bool success);
// False for gifts 5, 7, 9 and 11 (the stronger forms are not offered).
bool IsDiplomacyGiftAllowed(int32_t gift);

// ------------------------------------------------------------ the step look-ups
// The officer of the first step of descriptor kind 3, else the player's
// officer.
int32_t GetCommandEnvoyOfficer(const CDominyCmdBase* command);
// The influence of the first step of descriptor kind 4; -1 without one.
int32_t GetCommandTargetInfluence(const CDominyCmdBase* command);
// The ruler of that influence; -1 without one or for an influence above 39.
int32_t GetCommandTargetRuler(const CDominyCmdBase* command);
// The influence of the holder of the land of the first step of descriptor
// kind 5; -1 without one.
int32_t GetCommandLandHolderInfluence(const CDominyCmdBase* command);
// The land of that step; -1 without one.
int32_t GetCommandResultLand(const CDominyCmdBase* command);

// -------------------------------------------------------------- the controller
// Mission states: 0 start; the player in person 1, then 2 (the gift
// window) or 3, then 4; the envoy 0 -> 4; then 5 (hand back) and 6 done.
inline constexpr int32_t kMissionStart = 0;
inline constexpr int32_t kMissionChoices = 1;
inline constexpr int32_t kMissionGiftWindow = 2;
inline constexpr int32_t kMissionTalk = 3;
inline constexpr int32_t kMissionReport = 4;
inline constexpr int32_t kMissionHandBack = 5;
inline constexpr int32_t kMissionDone = 6;

class CDominyCmdDiplomacyCtrl : public CCtrlWindow {
 public:
  CDominyCmdDiplomacyCtrl();
  CDominyCmdDiplomacyCtrl(const CDominyCmdDiplomacyCtrl&) = delete;
  CDominyCmdDiplomacyCtrl& operator=(const CDominyCmdDiplomacyCtrl&) = delete;

  // The window set up and made the child; its listener FinishDiplomacyGift.
  void SetUp() override;
  // One mission step while the residence is in its command state; a
  // waiting state moves on only once the strategy event has finished.
  void OnUpdate() override;
  // The window closed after the player's choice: the roll with the gift's
  // bonus, the gift's costs paid and its event started.
  void FinishDiplomacyGift();

  // Stored in the controller and in its window.
  void SetMode(int32_t mode);
  void SetPersonalEventId(int32_t id) { personalEventId = id; }
  // Whether the player goes in person (the envoy is the player's officer).
  bool IsPersonal() const;
  // Some gift 0..11 is offered (allowed, and with a bonus for the grade).
  bool HasOfferedGift() const;

  CDominyDiplomacyCtrlWindow window;
  int32_t envoy = -1;
  int32_t ctrlMode = -1;
  int32_t personalEventId = kDiplomacyNoEvent;
  int32_t targetRuler = -1;
  int32_t targetInfluence = -1;
  // The mission state (CWindow::state is the window's open state).
  int32_t missionState = kMissionStart;
  int32_t nextState = -1;
  // The gift the player chose, -1 none.
  int32_t chosenGift = -1;
  uint8_t succeeded = 1;
  // Called in state 5: the command and FinishDiplomacy.
  WindowHandler owner;

 private:
  // Steps the strategy-event context once: the started event has not
  // finished yet.
  bool IsEventPlaying() const;
  void StartTalkEvent();
};

// ------------------------------------------------------------------ the command
struct DiplomacyResult {
  int32_t amounts[3];
  int32_t playerInfluence;
  int32_t targetInfluence;
  int32_t resultLand;
  char names[3][kDiplomacyNameBytes];
  uint32_t landMask;
  uint8_t success;
};

class CDominyCmdDiplomacy : public CDominyCmdBase {
 public:
  explicit CDominyCmdDiplomacy(int32_t kind_);
  ~CDominyCmdDiplomacy() override;

  void Execute() override;
  // The five success effects in order, whatever the outcome, without the
  // cost (paid when the mission started).
  void Resolve() override;
  bool IsSucceeded() const override { return ctrl.succeeded != 0; }
  // One generator step; the rate truncated (not clamped) and given to the
  // window as its base rate; success when the draw 0..99 is below it.
  bool RollSuccess(float rate) override;

  CDominyCmdDiplomacyCtrl ctrl;
  int32_t mode = -1;
  CLandMap landMap;
  DiplomacyResult result = {};
};

template <int32_t Kind>
class CDominyCmdDiplomacyOfKind : public CDominyCmdDiplomacy {
 public:
  CDominyCmdDiplomacyOfKind() : CDominyCmdDiplomacy(Kind) {}
};

// The controller's callback (object = the command): the controller closed
// and taken off the frame, the result applied and shown.
void FinishDiplomacy(void* command);
// The success message's callback: ended, the land map closed.
void CloseDiplomacyResult(void* command);

// ------------------------------------------------------------------ the results
// The mode's result for the two influences of the command; fills `result`.
void ApplyDiplomacyResult(CDominyCmdDiplomacy* command);
