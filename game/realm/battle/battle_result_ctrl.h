#pragma once
// CDominyBattleResultCtrl: the realm battle result screen's controller. A
// state machine over its member windows: the purposes (or the request
// result of a request battle), the privilege points, the booty, the
// allies' results, then each captured enemy officer with his treatment
// when the player decides it, the dismiss or recruit list that keeps the
// player's influence at 60 officers, the settlement of the battle by the
// strategy rules and one message per officer fate. The screen waits for
// state 12.
//
// Sections: the states and records, the pure rules, the class, the
// callbacks.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

#include "game/realm/battle/battle_result_windows.h"
#include "game/ui/window.h"

// ------------------------------------------------------ the states and records ---

enum BattleResultState : int32_t {
  kBattleResultPrepare = 0,
  kBattleResultPurposes = 1,
  kBattleResultRequest = 2,
  kBattleResultBooty = 3,
  kBattleResultAllies = 4,
  kBattleResultCaptive = 5,
  kBattleResultTreatment = 6,
  kBattleResultDismiss = 7,
  kBattleResultRecruit = 8,
  kBattleResultSettle = 9,
  kBattleResultFates = 10,
  kBattleResultFateWait = 11,
  kBattleResultFinished = 12,
  kBattleResultPoints = 13,
  kBattleResultLastState = 14,
};

// One fate per officer, kept for the recruit and dismiss lists and the
// strategy rules.
inline constexpr int32_t kBattleFateNone = -1;
inline constexpr int32_t kBattleFateReleased = 1;
inline constexpr int32_t kBattleFateExecuted = 2;
inline constexpr int32_t kBattleFateRecruitable = 5;
inline constexpr int32_t kBattleFateDismissed = 6;
inline constexpr int32_t kBattleFateOfficers = 2103;
// The process-wide table (kBattleFateOfficers entries).
int32_t* GetOfficerBattleFate();
// The fate of officer 0..2102; kBattleFateNone for any other id.
int32_t GetBattleFate(int32_t officer);
void SetBattleFate(int32_t officer, int32_t fate);

// What the strategy rules' settlement leaves for the fate messages: per
// side the officers, their fate kinds and whether each has been told, and
// each side's commanding officer and influence.
struct AftermathSideRecords {
  int32_t officers[2][20];
  int32_t fates[2][20];
  uint8_t done[2][20];
  int32_t commander[2];
  int32_t influence[2];
  // Set by the settlement after a realm battle of the player, with the
  // battle's land (0..23).
  uint8_t realmBattle;
  int32_t land;
};
// The process-wide record; ResetAftermathSideRecords empties it (every
// slot done, no officers).
AftermathSideRecords* GetAftermathSideRecords();
void ResetAftermathSideRecords();

// The set-up's bytes the result reads beyond its kind and purposes: the
// outcome (0 or 2 won, 1 or 3 lost; 255 none), whether the player may
// execute a captive, the land value the battle's land gains and the event
// battle's number.
int32_t GetSetupOutcome(const struct BattleSetup* setup);
bool IsSetupExecutionAllowed(const struct BattleSetup* setup);
int32_t GetSetupLandIncrement(const struct BattleSetup* setup);
int32_t GetSetupEventBattleNumber(const struct BattleSetup* setup);

// The player's influence is kept at this many officers at most.
inline constexpr int32_t kInfluenceOfficerLimit = 60;

// --------------------------------------------------------------- the pure rules ---

// What the privilege points are computed from.
struct BattlePrivilegeAward {
  int32_t outcome = 255;   // the set-up's outcome byte; 0 and 2 earn points
  int32_t kind = 0;        // the set-up's kind byte; 12 a request battle
  int32_t difficulty = 0;  // the realm's difficulty byte 0..5
  int32_t requestPoints = -1;  // the request kind's points byte; -1 none
  uint32_t score = 0;      // the score of the first side-0 slot of role 1
};

// The points the battle earns; 0 unless the outcome is 0 or 2, and for a
// request battle without a request kind. A difficulty outside 0..5 counts
// as its nearest end.
int32_t ComputeBattlePrivilegePoints(const BattlePrivilegeAward& award);
// The award as the finished battle left it.
BattlePrivilegeAward ReadBattlePrivilegeAward();

// The captured officers: side-1 slots holding an officer 0..2102 with the
// captured fate bit (condition bit 0), in slot order, then ordered by position byte
// (ascending) and, among equal positions, by id class (0..99, 850..2049,
// the rest), each pass stable. Writes at most 20; returns the count.
int32_t CollectCaptives(const struct BattleSetup* setup, int32_t* captives);

// Whether the player decides the captives' treatment: the first side-0
// slot with bit 1 of its status byte holds the player's officer, and that
// officer's position is 1, 4 or 7 or the set-up kind is 6.
bool PlayerDecidesTreatment(const struct BattleSetup* setup);

// The dismiss list's items: an ally of the player or an officer who may be
// recruited (IsDisableFireBushou of the realm's list predicates greys the
// ones that may not be dismissed).
bool IsFireAllyBushou(int32_t officer);
// The recruit list's items: the officers whose battle fate leaves them to be
// recruited.
bool IsRecruitAllyBushou(int32_t officer);

// --------------------------------------------------------------------- the class ---

class CDominyBattleResultCtrl : public CCtrlWindow {
 public:
  // Slot 14: every window set up, placed, added and wired to its callback;
  // no points, no refusal, treatment kind 3.
  void SetUp() override;
  void TearDown() override {}
  // Slot 17: a requested state is taken over (the windows of the current
  // state closed, the new one's opened); else the current state's step.
  void OnUpdate() override;
  void OnDraw() override {}
  void OnDrawLate() override {}

  // The windows closed and opened for a change to `requested`.
  void CloseResultState(int32_t requested);
  void OpenResultState(int32_t state);
  // State 6 once the event context is idle: the treatment's end.
  void FinishTreatmentStep();
  // The player's answer to the dismiss confirmation: 2 yes, 3 no.
  void DismissStep(int32_t answer);
  // The next fate message, or state 12 when every slot is told.
  void StepFateMessages();

  int32_t currentState = -1;
  int32_t requestedState = -1;
  uint8_t treatmentPending = 0;
  uint8_t recruitRefused = 0;
  int32_t treatmentKind = 3;
  CDominyBushouInfo_2 captiveInfo;
  CDominyBushouInfo_2 listInfo;
  CDominyBattleResultPurposeWindow purposeWindow;
  CDominyBattleResultPurposeStateWindow purposeStateWindow;
  CDominyBattleResultBootyWindow bootyWindow;
  CDominyBattleResultAllyInfoWindow allyInfoWindow;
  CUiBattleResultAllyInfoListWin allyList;
  CDominyBattleResultArrestInfoWindow captiveNotice;
  CDominyBattleResultArrestInfoWindow listNotice;
  CDominyBattleResultArrestShoguuSelWindow treatmentChoice;
  CDominyBattleResultRequestInfo requestWindow;
  CUiFireAllyBushouListWin dismissList;
  CUiRecruitAllyBushouListWin recruitList;
  CDominyBattleResultPrivikegePointWindow pointWindow;
  int32_t earnedPoints = 0;
  int32_t pointBalance = 0;
  int32_t captivesRemaining = 0;
  int32_t captives[20] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t captiveCount = 0;

  // The captive shown now (list entry count - remaining), -1 when none.
  int32_t CurrentCaptive() const;
};

// The screen's step 0: focus on the controller, state 0 requested, a
// quarter-second fade-in while the screen is black, screen guide 247, and
// the achievements of a won battle of kind 4 (30) or 6 (31).
void OpenBattleResult(CDominyBattleResultCtrl* ctrl);

// Grants the battle's points to the live progress data (balance capped at
// 999,999, lifetime total never below 0) and shows them.
void GrantBattlePrivilegePoints(CDominyBattleResultCtrl* ctrl, const BattlePrivilegeAward& award);

// ----------------------------------------------------------------- the callbacks ---

void OnResultWindowInput(void* ctrl, int32_t code);
void OnPurposeStateClosed(void* ctrl, int32_t code);
void OnBootyClosed(void* ctrl, int32_t code);
void OnArrestInfoClosed(void* ctrl, int32_t code);
void OnTreatmentChosen(void* ctrl, int32_t code);
void DismissInput(void* ctrl, int32_t code);
// The dismiss confirmation's close: its answer to DismissStep.
void OnDismissAnswered(void* ctrl);
void OnRecruitListInput(void* ctrl, int32_t code);
void OnAftermathMessageClosed(void* ctrl);
