#pragma once
// The council: what the residence runs in its council state when the
// player's strategic plan has run out. It evaluates the player's goals,
// shows the levels gained, offers a promotion with its event, then by the
// player's position lets the player set the plan (rulers), object to the
// influence's invasion (marshal, strategist, prefect) or hear the invader
// policy (plain officers), and ends with the choice of the next political
// targets. Between the windows the residence scene changes to a backdrop
// and cast that depend on the player's position.
//
// CouncilStep is one resumable procedure: the controller calls it once per
// frame step; it keeps its label in the war council window, returns after
// every wait (a part open, an event running, a scene requested, the pause)
// and falls through the labels that wait for nothing. A battle that one of
// its events starts ends the frame; the label is kept in the CouncilRecord
// and the council resumes there in the next residence frame.
//
// Sections: labels and scenes, the procedure, its steps.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct CouncilRecord;
struct ResidenceTurnController;
class CWarCouncilCtrlWindow;

// --------------------------------------------------------- labels and scenes ---

enum COUNCIL_LABEL_ID : int32_t {
  kCouncilLabelStart = 0,
  kCouncilLabelLevelUp = 2308,
  kCouncilLabelPromotion = 2314,
  kCouncilLabelPromotionAccepted = 2335,
  kCouncilLabelPromotionEnded = 2339,
  kCouncilLabelPostAccepted = 2351,
  kCouncilLabelPostEnded = 2356,
  kCouncilLabelMeritCheck = 2360,
  kCouncilLabelPlan = 2371,
  kCouncilLabelSceneB = 2416,
  kCouncilLabelPlanChoice = 2418,
  kCouncilLabelPlanScene = 2428,
  kCouncilLabelInvasion = 2452,
  kCouncilLabelObjection = 2483,
  kCouncilLabelObjectionHeard = 2504,
  kCouncilLabelHeardShown = 2508,
  kCouncilLabelObjectionRefused = 2513,
  kCouncilLabelRefusedShown = 2517,
  kCouncilLabelPayFunds = 2524,
  kCouncilLabelFinalView = 2534,
  kCouncilLabelTargets = 2536,
  kCouncilLabelFinished = 2542,
};

inline constexpr int32_t kCouncilPauseTicks = 180;
inline constexpr int32_t kCouncilGoalIds = 32;

// The scene requests of the council, each a row of scene indices by the
// player's position (CouncilSceneIndex).
enum COUNCIL_SCENE_ID : int32_t {
  kCouncilSceneA = 0,        // the plan cleared
  kCouncilSceneB = 1,        // before the plan's choice
  kCouncilSceneMeeting = 2,  // RequestCouncilScene(true)
  kCouncilSceneQuiet = 3,    // RequestCouncilScene(false)
  kCouncilSceneHall = 4,     // RequestCouncilSceneB
  kCouncilSceneFinal = 5,    // the final view before the targets
};

// The residence scene of `request` for a player of `position`; `direct`:
// the player's lord rules the player's influence. -1 for no scene.
int32_t CouncilSceneIndex(int32_t request, int32_t position, bool direct);

// ------------------------------------------------------------- the procedure ---

// The council's words and the record's council fields back at their start
// (the controller's entry into the council state).
void ResetCouncilSequence(CWarCouncilCtrlWindow* council);

// One step; true when the council is finished. Without the war council
// window nothing can be shown and the council is finished at once.
bool CouncilStep(ResidenceTurnController* controller, CWarCouncilCtrlWindow* council);

// ----------------------------------------------------------------- its steps ---

// Parts 0..6: the part opened with the focus and `waiting` stored; parts 7
// and 8: system text row 1,322 or 1,323 in the frame's message window, the
// council's close call queued behind it. False when nothing was opened
// (the part has no window, or there is no frame).
bool OpenCouncilPart(ResidenceTurnController* controller, int32_t part, CWarCouncilCtrlWindow* council,
                     int32_t waiting);

// Scene 0..399 resolved through the residence scene table and started as
// the controller's scene request; false when nothing was started.
bool RequestResidenceScene(ResidenceTurnController* controller, int32_t scene);
bool RequestCouncilScene(ResidenceTurnController* controller, bool flag);
bool RequestCouncilSceneB(ResidenceTurnController* controller);

// The goals the goal rule reports achieved are paid and rewarded and
// marked in the record; the merit sum is added to the player officer's
// three experience counters.
void EvaluateCouncilGoals(CouncilRecord* record);

// A promotion of kind 1..5 may be offered: the kind's last promotion
// month is 0 (never) or more than realm parameter row 149 months back.
bool IsPromotionOfferOpen(int32_t kind);

// Row `influence` of the influence affinities: 120 towards itself, else
// (30 - A) x 4 - 50 x |w - l| (A: the distance of the player's plan levels
// from the personal values of the other influence's ruler; w, l: the
// virtue bands of that ruler and of the player officer). False for an
// influence outside 0..39.
bool ComputeCouncilAffinities(int32_t influence, int32_t affinities[40]);

// The plan's two fund amounts added to the purse of the player
// influence's army leader.
void PayPlanFundsToLeader();

// The invasion of a subordinate's council: the planning rule's best target
// (the first of equal scores), the land next to the influence's own that
// the target holds with the fewest of its officers, a commander drawn from
// the influence's three leaders and the holders of its lands beside that
// land, and the land he starts from; into the influence's army record,
// with the plan's term running to three months past the planned one and
// the goal rewards cleared. Nothing without a target.
void PlanCouncilInvasion(int32_t influence);

// A heard objection: the invasion dropped (`drop`: planned month 999), or
// led by `officer` against `land` from the land he governs or from one of
// the land's neighbours the influence holds.
void ApplyCouncilObjection(int32_t influence, int32_t land, int32_t officer, bool drop);
